// The fire module's string table and cursor resources.
#include "frame/Resources.h"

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

const LibResourceTable table = {strings, int(sizeof strings / sizeof strings[0]), cursors,
                                int(sizeof cursors / sizeof cursors[0])};
}  // namespace

const LibResourceTable* IgnirexResources() { return &table; }
