// The fire module's string table, cursor and dialog resources.
#include "frame/Resources.h"
#include "host/dialog.h"

namespace {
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
};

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

const DialogTemplate dialogs[] = {
    {IDD_PROGRESS, "Computing fire", 174, 28, progressControls,
     int(sizeof progressControls / sizeof progressControls[0])},
};

const LibResourceTable table = {strings, int(sizeof strings / sizeof strings[0]), cursors,
                                int(sizeof cursors / sizeof cursors[0]), dialogs,
                                int(sizeof dialogs / sizeof dialogs[0])};
}  // namespace

const LibResourceTable* IgnirexResources() { return &table; }
