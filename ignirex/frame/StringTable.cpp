// The fire module's string table, cursor and dialog resources.
#include "effects/MtlEffectDlg.h"
#include "frame/Resources.h"
#include "host/dialog.h"
#include "presets/PresetsDialog.h"
#include "texmap/TexmapParams.h"

namespace {
// Several of these titles are repeated as literal captions in the tables below: the check boxes of
// the presets dialog spell out "Appearance", "Fractal mapping" and others again, so a renamed
// rollout has to be changed in both places. The two category entries carry the same text under
// separate ids and must stay equal if both classes are to share one category. A text over 255
// characters would not fit the buffer of ResourceString.
const StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "Ignirex (v. 1.5f) (https://ignirex.example.org/)"},
    {IDS_SHAPE_CLASS_NAME, "Tarvo Ignirex shape"},
    {IDS_FIRE_CLASS_NAME, "Tarvo Ignirex"},
    {IDS_ROLLOUT_APPEARANCE, "Appearance"},
    {IDS_ROLLOUT_TOPOLOGY, "Topology and dynamics"},
    {IDS_ROLLOUT_PARTICLES, "Particles and viewports"},
    {IDS_ROLLOUT_ABOUT, "About"},
    {IDS_ROLLOUT_FRACTALS, "Fractals"},
    {IDS_ROLLOUT_MAPPING, "Fractal mapping"},
    {IDS_ROLLOUT_PRESETS, "Presets"},
    {IDS_ROLLOUT_MISC, "Miscellaneous"},
    {IDS_XYZ_COORDINATES, "XYZ Coordinates"},
    {IDS_TEXMAP_CLASS_NAME, "Ignirex Fractal"},
    {IDS_VEC_CATEGORY, "Tarvo Group"},
    {IDS_VEC_CLASS_NAME, "Ignirex Vec"},
    {IDS_MAIN_PARAMETERS, "Main Parameters"},
    {IDS_GEN_CLASS_NAME, "Ignirex Gen"},
    {IDS_GEN_CATEGORY, "Tarvo Group"},
    {IDS_ATMOSPHERIC_CATEGORY, "Atmospheric"},
    {IDS_EFFECT_CLASS_NAME, "Ignirex Effect"},
    {IDS_MTL_ID, "Material ID"},
    {IDS_MAT_BRIGHT, "Material brightness threshold"},
    {IDS_MAT_DENSITY, "Material density threshold"},
    {IDS_G_BRIGHT, "G-Buffer brightness threshold"},
    {IDS_G_DENSITY, "G-Buffer density threshold"},
    {IDS_NC_BRIGHT, "Non-clamped brightness threshold"},
    {IDS_NC_DENSITY, "Non-clamped density threshold"},
    {IDS_Z_BRIGHT, "Z-Buffer brightness threshold"},
    {IDS_Z_DENSITY, "Z-Buffer density threshold"},
    {IDS_COL_BRIGHT, "Color brightness threshold"},
    {IDS_COL_DENSITY, "Color density threshold"},
    {IDS_UV_BRIGHT, "UV brightness threshold"},
    {IDS_UV_DENSITY, "UV density threshold"},
    {IDS_COV_BRIGHT, "Coverage brightness threshold"},
    {IDS_COV_DENSITY, "Coverage density threshold"},
};

// The order is the load order, with 113 ahead of 112, so the list must not be sorted by number.
// Cursor 112 and dialog 112 can share a number because they sit in separate lists of the resource
// table.
const int cursors[] = {IDC_LINK_CURSOR, IDC_CURSOR_113, IDC_CURSOR_112, IDC_CURSOR_114, IDC_CURSOR_115};

// The progress window (174 x 28 units). The second bar, "Skip all" and the
// label lie outside the visible area: the template carries them, nothing uses them.
const DialogControl progressControls[] = {
    {1010, DialogControlKind::ProgressBar, "Progress1", 7, 4, 112, 8},
    {1009, DialogControlKind::CustStatus, "Percent", 7, 15, 112, 9},
    {1034, DialogControlKind::Button, "Skip", 125, 5, 44, 16},
    {1011, DialogControlKind::ProgressBar, "Progress1", 7, 40, 112, 8},
    {1035, DialogControlKind::Button, "Skip all", 125, 40, 44, 16},
    {22042, DialogControlKind::Static, "Static", 7, 60, 112, 8},
};

// The presets dialog (264 x 170 units): the name, the blocks to include and the actions.
constexpr int LABEL = -1;  // labels are never addressed
// The four numbers after a caption are x, y, width and height in dialog units. The buttons form
// two columns: 145 + 54 ends at 199, and 203 + 54 ends at 257, which leaves a margin of 7 in the
// width of 264. The nullptr fills the window class field so that a style can follow it. CBS_SIMPLE
// keeps the list permanently open under the name, which is why the combo box is 122 units high.
const DialogControl presetsControls[] = {
    {LABEL, DialogControlKind::Static, "Presets", 7, 7, 130, 8},
    {IDC_PRESET_NAME, DialogControlKind::ComboBox, "", 7, 18, 130, 122, nullptr,
     CBS_SIMPLE | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {LABEL, DialogControlKind::Static, "Include roll-ups", 145, 7, 112, 88},
    {IDC_PRESET_APPEARANCE, DialogControlKind::CheckBox, "Appearance", 151, 19, 100, 10},
    {IDC_PRESET_TOPOLOGY, DialogControlKind::CheckBox, "Topology and dynamics", 151, 31, 100, 10},
    {IDC_PRESET_PARTICLES, DialogControlKind::CheckBox, "Particles and viewports", 151, 43, 100, 10},
    {IDC_PRESET_FRACTALS, DialogControlKind::CheckBox, "Fractals", 151, 55, 100, 10},
    {IDC_PRESET_MAPPING, DialogControlKind::CheckBox, "Fractal mapping", 151, 67, 100, 10},
    {IDC_PRESET_MISC, DialogControlKind::CheckBox, "Miscellaneous", 151, 79, 100, 10},
    {IDC_PRESET_AT_CURRENT_TIME, DialogControlKind::CheckBox, "Load/save at current time", 7, 150,
     130, 10},
    {IDC_PRESET_LOAD, DialogControlKind::Button, "Load", 145, 102, 54, 14, nullptr,
     BS_DEFPUSHBUTTON},
    {IDC_PRESET_SAVE, DialogControlKind::Button, "Save", 203, 102, 54, 14},
    {IDC_PRESET_REMOVE, DialogControlKind::Button, "Remove", 145, 120, 54, 14},
    {IDC_PRESET_IMPORT, DialogControlKind::Button, "Import...", 203, 120, 54, 14},
    {IDC_PRESET_SET_FILE, DialogControlKind::Button, "Set file...", 145, 138, 54, 14},
    {IDC_PRESET_CLOSE, DialogControlKind::Button, "Close", 203, 138, 54, 14},
};

// The import dialog (222 x 140 units).
const DialogControl importControls[] = {
    {LABEL, DialogControlKind::Static, "Choose presets to import", 7, 7, 150, 8},
    {IDC_IMPORT_LIST, DialogControlKind::ListBox, "", 7, 18, 150, 100, nullptr,
     LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_TABSTOP},
    {IDC_IMPORT_OVERWRITE, DialogControlKind::CheckBox, "Overwrite", 7, 124, 80, 10},
    {IDOK, DialogControlKind::Button, "Import", 163, 18, 52, 14, nullptr, BS_DEFPUSHBUTTON},
    {IDCANCEL, DialogControlKind::Button, "Cancel", 163, 36, 52, 14},
};

// The list of the scene's fires that the material-ID effect adds from
// (190 x 98 units; the caption is spelt so).
const DialogControl atmosListControls[] = {
    {0, DialogControlKind::Static, "Available Atmospheres : ", 2, 0, 100, 8},
    {1003, DialogControlKind::ListBox, "", 2, 10, 186, 69, nullptr,
     LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_TABSTOP},
    {IDOK, DialogControlKind::Button, "OK", 37, 81, 50, 14, nullptr, BS_DEFPUSHBUTTON},
    {IDCANCEL, DialogControlKind::Button, "Cancel", 103, 81, 50, 14},
};

// The fractal texture map's rollout "Fractal params" (212 x 320 units): the
// edit fields of its spinners, its radio groups, the background swatch and
// the palette editor. "Base time" lies beyond the right edge, out of sight.
using K = DialogControlKind;
// Expands to two array elements, a label and its edit field 52 units to the right. For
// "Brightness" at x = 4 the label covers 4 to 54 and the field starts at 56. The arguments are
// pasted without parentheses, so pass plain numbers.
#define TEXMAP_FIELD(label, edit, x, y) {LABEL, K::Static, label, x, y, 50, 8}, {edit, K::Edit, "", x + 52, y, 30, 10}
// Expands to three elements: the label and two edit fields at 78 and 118, the same x positions as
// the "At bottom" and "At top" headings. The bottom id comes first; swapping the two ids still
// compiles but puts each field under the wrong heading.
#define TEXMAP_PAIR(label, bottom, top, y) \
  {LABEL, K::Static, label, 4, y, 70, 8}, {bottom, K::Edit, "", 78, y, 30, 10}, {top, K::Edit, "", 118, y, 30, 10}
// Rows made by the macros step down by 14 units within each group. The last pair starts at 292 and
// ends at 302, so one more row at 306 would end at 316 and still fit the height of 320. The
// palette editor is the one custom control and therefore names its window class, where the
// standard kinds leave that field out.
const DialogControl fractalTexmapControls[] = {
    TEXMAP_FIELD("Brightness", 1604, 4, 4),
    TEXMAP_FIELD("Opacity", 1606, 4, 18),
    {LABEL, K::Static, "Background", 4, 32, 50, 8},
    {1101, K::Static, "", 56, 31, 30, 10},
    {LABEL, K::Static, "Show colors", 4, 46, 90, 30},
    {1104, K::Radio, "Emitted", 8, 56, 40, 10},
    {1032, K::Radio, "Subtracted", 50, 56, 46, 10},
    {IDC_TEXMAP_EDITOR, K::Custom, "", 100, 4, 108, 80, "ColorFieldClass"},
    TEXMAP_FIELD("Size", 1532, 4, 92),
    TEXMAP_FIELD("Levels", 1530, 4, 106),
    TEXMAP_FIELD("Level gap", 1562, 4, 120),
    TEXMAP_FIELD("Level smooth", 1564, 4, 134),
    TEXMAP_FIELD("Speed", 1514, 4, 148),
    TEXMAP_FIELD("Shrink fractal", 1493, 4, 162),
    TEXMAP_FIELD("Mapping bias", 1602, 4, 176),
    {LABEL, K::Static, "Fractal type", 110, 160, 90, 30},
    {1102, K::Radio, "Turbulence", 114, 170, 50, 10},
    {1103, K::Radio, "Plasmatic", 114, 180, 50, 10},
    {LABEL, K::Static, "At bottom", 78, 196, 40, 8},
    {LABEL, K::Static, "At top", 118, 196, 40, 8},
    TEXMAP_PAIR("Fractal low bound", 1491, 1508, 208),
    TEXMAP_PAIR("Fractal high bound", 1583, 1511, 222),
    TEXMAP_PAIR("Fractal clamp level", 1574, 1581, 236),
    TEXMAP_PAIR("Fractal tightness", 1492, 1590, 250),
    TEXMAP_PAIR("Color flame edge", 1572, 1592, 264),
    TEXMAP_PAIR("Affect brightness", 1588, 1596, 278),
    TEXMAP_PAIR("Affect color pos", 1598, 1599, 292),
    {LABEL, K::Static, "Base time", 259, 4, 40, 8},
    {1608, K::Edit, "", 301, 4, 52, 10},
};
#undef TEXMAP_FIELD
#undef TEXMAP_PAIR

// The control counts use sizeof on the arrays themselves, so those must stay arrays; on a pointer
// the division would give a wrong count. The material-ID rollout takes its controls from a
// function instead, and its data pointer is kept here, so that container must live as long as this
// table and must not be resized afterwards. The two rollouts carry WS_CHILD because they are
// placed inside a parent window, while the other entries leave the style at its default.
const DialogTemplate dialogs[] = {
    {IDD_ATMOS_LIST, "Atmoshere List", 190, 98, atmosListControls,
     int(sizeof atmosListControls / sizeof atmosListControls[0])},
    {IDD_PROGRESS, "Computing fire", 174, 28, progressControls,
     int(sizeof progressControls / sizeof progressControls[0])},
    {IDD_PRESETS, "Ignirex presets", 264, 170, presetsControls,
     int(sizeof presetsControls / sizeof presetsControls[0])},
    {IDD_IMPORT_PRESETS, "Import presets", 222, 140, importControls,
     int(sizeof importControls / sizeof importControls[0])},
    {IDD_FRACTAL_TEXMAP, "Fractal params", 212, 320, fractalTexmapControls,
     int(sizeof fractalTexmapControls / sizeof fractalTexmapControls[0]), WS_CHILD | WS_VISIBLE},
    {IDD_MTL_EFFECT, "", 211, 191, MtlEffectRolloutControls().data(),
     int(MtlEffectRolloutControls().size()), WS_CHILD | WS_VISIBLE},
};

// Each list is stored as a pointer with its element count. The counts follow the arrays: five
// cursor ids of 4 bytes give 20 / 4 = 5, so a new row needs no other edit here.
const LibResourceTable table = {strings, int(sizeof strings / sizeof strings[0]), cursors,
                                int(sizeof cursors / sizeof cursors[0]), dialogs,
                                int(sizeof dialogs / sizeof dialogs[0])};
}  // namespace

// The table has static storage, so the pointer stays the same on each call and the caller must not
// free it. Call this only after static initialisation, because the material-ID row of dialogs is
// filled in by a function call at that stage.
const LibResourceTable* IgnirexResources() { return &table; }
