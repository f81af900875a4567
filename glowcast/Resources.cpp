// The light module's string table and dialog templates.
#include "Resources.h"

#include "host/dialog.h"
#include "shared/ProgressWindow.h"

namespace {
// Pairs each id of Resources.h with its text, in id order from 1 to 36. A new string needs an id
// there and a row here; the number of rows is worked out below. The class descriptor takes its
// class name and category from this table, and the parameter blocks refer to their local names and
// rollout titles by id, so a text can change without touching them. The id IDS_GC_SPIN is shared
// by many parameters.
const StringResource strings[] = {
    {IDS_GC_LIBDESCRIPTION, "Lights based on Ignirex atmosphere"},
    {IDS_GC_CATEGORY, "Tarvo Group"},
    {IDS_GC_CLASS_NAME, "Ignirex Light"},
    {IDS_GC_PARAMETERS, "Parameters"},
    {IDS_GC_SPIN, "Spin"},
    {IDS_GC_ROLLOUT_GLOBAL, "Global parmeters"},
    {IDS_GC_ROLLOUT_SUBLIGHT, "Sublight parameters"},
    {IDS_GC_ROLLOUT_SHADOW, "Shadow parameters"},
    {IDS_ON, "On"},
    {IDS_MULTIPLIER, "Multiplier"},
    {IDS_SHADE, "Shade"},
    {IDS_SHADE_STRENGTH, "Shade strength"},
    {IDS_COLOR_OFFSET, "Color offset"},
    {IDS_VIEW_COLOR, "View color"},
    {IDS_RADIUS, "Radius"},
    {IDS_SHIFT, "Shift"},
    {IDS_LIGHTS, "Lights"},
    {IDS_BLUR, "Blur"},
    {IDS_ATTEN_START, "Atten start"},
    {IDS_ATTEN_END, "Atten end"},
    {IDS_TRACE_RADIUS, "Trace radius"},
    {IDS_DITHER_LIGHTS, "Dither lights"},
    {IDS_NTH_FLAME, "Nth flame"},
    {IDS_NTH_POINT, "Nth point"},
    {IDS_LIMIT_LIGHTS, "Limit lights"},
    {IDS_AMBIENT_ONLY, "AmbientOnly"},
    {IDS_AFFECT_SPECULAR, "AffectSpecular"},
    {IDS_AFFECT_DIFFUSE, "AffectDiffuse"},
    {IDS_SEGMENTS, "Segments"},
    {IDS_ROWS, "Rows"},
    {IDS_COLOR_STEP, "Color step"},
    {IDS_CAST_SHADOWS, "CastShadows"},
    {IDS_SHADOW_DENSITY, "Shadow density"},
    {IDS_SHADOW_COLOR, "Shadow color"},
    {IDS_SHAD_ATTEN_START, "ShadAttenStart"},
    {IDS_SHAD_ATTEN_END, "ShadAttenEnd"},
};

using K = DialogControlKind;
// Style of the three rollouts. WS_CHILD places the dialog inside the panel that
// LightListRollout::Open passes as its parent, and WS_VISIBLE makes it appear on creation, which
// matters because Open never shows the window itself. The list dialog and the progress window name
// no style and take the default of DialogTemplate.
constexpr DWORD ROLLOUT = WS_CHILD | WS_VISIBLE;

// Spinners are shown as a pair of edit fields and colour swatches as buttons
// on this host.
// Rollout 101 (108 units across). The emission, source and ring controls lie
// below the visible 300 units: they exist, nobody reaches them.
const DialogControl globalControls[] = {
    {1008, K::CheckBox, " On ", 4, 4, 30, 10},
    {0, K::Static, " Multiplier :", 4, 18, 50, 8},
    {1027, K::Edit, "", 56, 17, 36, 10},
    {1039, K::Edit, "", 92, 17, 8, 10},
    {1013, K::CheckBox, "", 4, 32, 10, 10},
    {0, K::Static, "Shade strength %", 16, 32, 60, 8},
    {1028, K::Edit, "", 76, 31, 20, 10},
    {1040, K::Edit, "", 96, 31, 8, 10},
    {1022, K::Button, "", 4, 46, 30, 10},
    {0, K::Static, "Viewport :", 40, 47, 36, 8},
    {1023, K::Button, "", 76, 46, 30, 10},
    {0, K::Static, " Color correction ", 4, 60, 100, 8},
    {1009, K::Radio, "Add", 8, 70, 30, 10},
    {1011, K::Radio, "Sub", 40, 70, 30, 10},
    {1012, K::Radio, "Mix", 72, 70, 30, 10},
    {0, K::Static, " Atten Start :", 4, 86, 50, 8},
    {1038, K::Edit, "", 56, 85, 36, 10},
    {1051, K::Edit, "", 92, 85, 8, 10},
    {0, K::Static, " Atten End :", 4, 100, 50, 8},
    {1053, K::Edit, "", 56, 99, 36, 10},
    {1055, K::Edit, "", 92, 99, 8, 10},
    {0, K::Static, "Trace radius:", 4, 114, 50, 8},
    {1033, K::Edit, "", 56, 113, 36, 10},
    {1047, K::Edit, "", 92, 113, 8, 10},
    {0, K::Static, "Dither lights:", 4, 128, 50, 8},
    {1035, K::Edit, "", 56, 127, 36, 10},
    {1050, K::Edit, "", 92, 127, 8, 10},
    {0, K::Static, "Nth flame:", 4, 142, 50, 8},
    {1030, K::Edit, "", 56, 141, 36, 10},
    {1044, K::Edit, "", 92, 141, 8, 10},
    {0, K::Static, "Nth point:", 4, 156, 50, 8},
    {1032, K::Edit, "", 56, 155, 36, 10},
    {1046, K::Edit, "", 92, 155, 8, 10},
    {1010, K::CheckBox, "", 4, 170, 10, 10},
    {0, K::Static, "Lights limit:", 16, 170, 40, 8},
    {1037, K::Edit, "", 56, 169, 36, 10},
    {1048, K::Edit, "", 92, 169, 8, 10},
    {0, K::Static, " Blur rays:", 4, 184, 50, 8},
    {1034, K::Edit, "", 56, 183, 36, 10},
    {1049, K::Edit, "", 92, 183, 8, 10},
    {IDC_GC_ADD, K::Button, "Add", 4, 198, 30, 12},
    {IDC_GC_DEL, K::Button, "Del", 38, 198, 30, 12},
    {1042, K::CheckBox, "<->", 72, 198, 30, 12},
    {IDC_GC_LIST, K::ListBox, "", 4, 214, 100, 50, nullptr, LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL},
    {IDC_GC_EXCLUDE, K::Button, "Exclude...", 4, 268, 100, 12},
    {0, K::Static, "Light emission", 4, 320, 100, 8},
    {1006, K::Radio, "Raytraced", 8, 330, 45, 10},
    {1007, K::Radio, "Cached ", 56, 330, 45, 10},
    {0, K::Static, "Light Source", 4, 344, 100, 8},
    {1015, K::Radio, "Assigned", 8, 354, 45, 10},
    {1016, K::Radio, "Atmospheric", 56, 354, 45, 10},
    {0, K::Static, " Radius :", 4, 368, 50, 8},
    {1029, K::Edit, "", 56, 367, 36, 10},
    {1043, K::Edit, "", 92, 367, 8, 10},
    {0, K::Static, " Shift :", 4, 382, 50, 8},
    {1031, K::Edit, "", 56, 381, 36, 10},
    {1045, K::Edit, "", 92, 381, 8, 10},
    {0, K::Static, " Lights :", 4, 396, 50, 8},
    {1026, K::Edit, "", 56, 395, 36, 10},
    {1036, K::Edit, "", 92, 395, 8, 10},
};

// Rollout 103: segments and rows are visible, the colour step is not.
const DialogControl sublightControls[] = {
    {0, K::Static, " Segments :", 4, 4, 50, 8},
    {1030, K::Edit, "", 56, 3, 36, 10},
    {1044, K::Edit, "", 92, 3, 8, 10},
    {0, K::Static, " Rows :", 4, 18, 50, 8},
    {1032, K::Edit, "", 56, 17, 36, 10},
    {1046, K::Edit, "", 92, 17, 8, 10},
    {0, K::Static, "Color Step :", 4, 80, 50, 8},
    {1033, K::Edit, "", 56, 79, 36, 10},
    {1048, K::Edit, "", 92, 79, 8, 10},
};

// Ids here must agree with the shadow block's description: 1023, 1014 with 1017, 1025, 1024 and
// 1026. Add, Del and the list box use the same ids as in the global rollout, which lets one class
// serve both dialogs. Other ids mean something else there: 1026 is the swap box here but the
// number of lights in dialog 101. The list box needs LBS_EXTENDEDSEL, since deleteSelected asks
// for a selection count, and a single-selection box answers that with an error. Labels have id 0
// because no code looks them up.
const DialogControl shadowControls[] = {
    {0, K::Static, "Shadow-casting objects", 4, 2, 100, 8},
    {1023, K::CheckBox, " On ", 8, 12, 30, 10},
    {0, K::Static, " Density :", 4, 26, 50, 8},
    {1014, K::Edit, "", 56, 25, 36, 10},
    {1017, K::Edit, "", 92, 25, 8, 10},
    {0, K::Static, " Shadow Color :", 4, 40, 50, 8},
    {1025, K::Button, "", 56, 39, 30, 10},
    {0, K::Static, "Shadow-casting atmospherics", 4, 56, 100, 8},
    {1024, K::CheckBox, " On ", 8, 66, 30, 10},
    {IDC_GC_ADD, K::Button, "Add", 4, 80, 30, 12},
    {IDC_GC_DEL, K::Button, "Del", 38, 80, 30, 12},
    {1026, K::CheckBox, "<->", 72, 80, 30, 12},
    {IDC_GC_LIST, K::ListBox, "", 4, 96, 100, 50, nullptr, LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL},
};

// The atmosphere list dialog of this module (231 x 98 units, a horizontal scroll bar too).
const DialogControl atmosListControls[] = {
    {0, K::Static, "Available Atmospheres : ", 2, 0, 120, 8},
    {IDC_GC_ATMOS_LIST, K::ListBox, "", 2, 10, 227, 69, nullptr, LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL},
    {1, K::Button, "OK", 57, 82, 50, 14, nullptr, BS_DEFPUSHBUTTON},
    {2, K::Button, "Cancel", 123, 82, 50, 14},
};

// The progress window of sublight colouring (as the fire's).
const DialogControl progressControls[] = {
    {ProgressWindow::kProgressBar, K::ProgressBar, "Progress1", 7, 4, 112, 8},
    {ProgressWindow::kStatusText, K::CustStatus, "Percent", 7, 15, 112, 9},
    {ProgressWindow::kSkipButton, K::Button, "Skip", 125, 5, 44, 16},
};

// Takes the row count from the array's type, so no length is kept by hand: sublightControls, with
// three labels and six fields, gives 9. Passing a pointer instead of an array does not compile,
// which rules out a wrong count.
template <size_t N>
constexpr int count(const DialogControl (&)[N]) {
  return int(N);
}

// Each row gives the id, the caption, the width and height in dialog units, the controls with
// their count, and for rollouts the style. The heights decide what is visible: dialog 103 is 34
// high, so its Rows field, from 17 to 27, shows, while the colour step at 79 lies outside. Making
// that dialog taller would bring the step into view. In the same way dialog 101 ends at 300, below
// its Exclude button, which ends at 280, and above the first hidden label at 320.
const DialogTemplate dialogs[] = {
    {IDD_GC_GLOBAL, nullptr, 108, 300, globalControls, count(globalControls), ROLLOUT},
    {IDD_GC_ATMOS_LIST, "Atmoshere List", 231, 98, atmosListControls, count(atmosListControls)},
    {IDD_GC_SUBLIGHT, nullptr, 108, 34, sublightControls, count(sublightControls), ROLLOUT},
    {IDD_GC_PROGRESS, "IgnirexLight initialization", 174, 28, progressControls, count(progressControls)},
    {IDD_GC_SHADOW, nullptr, 108, 150, shadowControls, count(shadowControls), ROLLOUT},
};

// Gathers the arrays above by pointer and length, so it has to come after them. Dividing the size
// of an array by the size of its first element gives the row count, here 36 strings and 5 dialogs,
// and follows when rows are added. The null pointer with count 0 between them is a kind of
// resource this module does not supply.
const LibResourceTable table = {strings, int(sizeof strings / sizeof strings[0]), nullptr, 0,
                                dialogs, int(sizeof dialogs / sizeof dialogs[0])};
}  // namespace

// Returns the same static table on every call. Callers only read it and must not free it; the
// strings and controls it points to last as long as the module.
const LibResourceTable* GlowcastResources() { return &table; }
