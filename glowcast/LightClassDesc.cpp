// The fire light's class descriptor and the descriptions of its three
// parameter blocks.
#include <new>

#include "GlowcastModule.h"
#include "IgnirexLight.h"
#include "LightParams.h"
#include "Resources.h"

namespace {
using C = ParamControl;

// One row of a block table.
ParamDef P(ParamID id, const char* name, int type, bool anim, int localName, Point3 def,
           C control = C::None, std::vector<int> ids = {}, float step = 0) {
  // V spreads a number or flag into three equal parts, while a colour brings its own three, so one
  // Point3 default serves both kinds of row. A row that names no step keeps 0.
  ParamDef d;
  d.id = id;
  d.internalName = name;
  d.type = type;
  d.animatable = anim;
  d.localNameId = localName;
  d.defaultValue[0] = def.x, d.defaultValue[1] = def.y, d.defaultValue[2] = def.z;
  d.control = control;
  d.ctrlIds = std::move(ids);
  d.step = step;
  return d;
}
// Takes the row by value and returns the changed copy, so it can wrap a call of P inside a table.
// Rows left unwrapped keep the range fields as ParamDef sets them.
ParamDef R(ParamDef d, float low, float high) {
  d.hasRange = true;
  d.low = low;
  d.high = high;
  return d;
}
Point3 V(float v) { return Point3(v, v, v); }

// A marks a parameter that can be animated, N one that cannot.
constexpr bool A = true, N = false;
constexpr int F = TYPE_FLOAT, I = TYPE_INT, B = TYPE_BOOL, RGB = TYPE_RGBA, TAB = TYPE_REFTARG_TAB;

// The block descriptions are members that receive this descriptor's address when they are built,
// so the object has to stay where it was made. Describe must run before a caller uses the
// descriptor.
class LightClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  // When there is no memory for the light, nothrow makes this return null instead of throwing.
  Animatable* Create(bool) override { return new (std::nothrow) IgnirexLight; }
  const char* ClassName() override { return Text(IDS_GC_CLASS_NAME); }
  SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
  Class_ID ClassID() override { return IGNIREX_LIGHT_CLASS_ID; }
  const char* Category() override { return Text(IDS_GC_CATEGORY); }
  const char* InternalName() override { return "IgnirexLight"; }
  HINSTANCE HInstance() override { return GlowcastInstance; }
  // Attaches the blocks in the order of their references 0, 1 and 2, which differs from their
  // block ids 0, 3 and 1. The flag lets only the first call add them; later calls return at once.
  void Describe() {
    if (described_) return;
    described_ = true;
    AddParamBlockDesc(&general_);
    AddParamBlockDesc(&sublight_);
    AddParamBlockDesc(&shadow_);
  }

 private:
  // Turns a null from the string table into an empty text, so the name getters always return a
  // readable string.
  static const char* Text(int id) {
    const char* s = GlowcastString(id);
    return s ? s : "";
  }
  bool described_ = false;
  // The control ids must match those of dialog 101. A spinner names two, its number field and the
  // small field beside it; a radio row names one button per value, so "correctiontype" 0, 1, 2 is
  // 1009, 1011, 1012. The defaults repeat the initialisers of LightParamCache: change both
  // together, and effectiveMultiplier too, since 1 × 2 × 4 / 500 gives its 0.016.
  ParamBlockDesc2 general_{PB_GENERAL, "params", 0, this, REF_GENERAL, IDD_GC_GLOBAL,
    IDS_GC_ROLLOUT_GLOBAL, {
    P(PG_ONOFF, "onoff", B, A, IDS_ON, V(1), C::CheckBox, {1008}),
    R(P(PG_MULTIPLIER, "multiplier", F, A, IDS_MULTIPLIER, V(1), C::Spinner, {1027, 1039}, 0.01f), 0, 1000),
    P(PG_SHADE, "shade", B, N, IDS_SHADE, V(1), C::CheckBox, {1013}),
    R(P(PG_SHADE_STRENGTH, "shadestrength", F, A, IDS_SHADE_STRENGTH, V(100), C::Spinner, {1028, 1040}, 1.0f), 0, 1000),
    P(PG_COLOFFSET, "coloffset", RGB, A, IDS_COLOR_OFFSET, V(0), C::ColorSwatch, {1022}),
    P(PG_VIEW_COLOR, "view color", RGB, A, IDS_VIEW_COLOR, Point3(1.0f, 0.7f, 0.0f), C::ColorSwatch, {1023}),
    R(P(PG_CORRECTION, "correctiontype", I, N, IDS_GC_SPIN, V(0), C::Radio, {1009, 1011, 1012}), 0, 2),
    R(P(PG_EMITTYPE, "emittype", I, N, IDS_GC_SPIN, V(1), C::Radio, {1006, 1007}), 0, 1),
    R(P(PG_RADIUS, "radius", F, A, IDS_RADIUS, V(100), C::Spinner, {1029, 1043}, 0.01f), 0, 1000),
    R(P(PG_SHIFT, "shift", F, A, IDS_SHIFT, V(0), C::Spinner, {1031, 1045}, 0.01f), -100000, 100000),
    R(P(PG_LIGHTS, "lights", I, A, IDS_LIGHTS, V(1), C::Spinner, {1026, 1036}, 0.05f), 1, 1000),
    R(P(PG_BLUR, "blur", F, A, IDS_BLUR, V(0), C::Spinner, {1034, 1049}, 0.01f), 0, 1000),
    R(P(PG_SOURCE, "source", I, N, IDS_GC_SPIN, V(1), C::Radio, {1015, 1016}), 0, 1),
    R(P(PG_ATTENSTART, "attenstart", F, A, IDS_ATTEN_START, V(0), C::Spinner, {1038, 1051}, 0.01f), 0, 1e6f),
    R(P(PG_ATTENEND, "attenend", F, A, IDS_ATTEN_END, V(1000), C::Spinner, {1053, 1055}, 0.01f), 0, 1e6f),
    P(PG_LIGHT_ATMOS, "Light atmospherics", TAB, N, IDS_GC_SPIN, V(0)),
    R(P(PG_TRACE_RADIUS, "trace radius", F, A, IDS_TRACE_RADIUS, V(10), C::Spinner, {1033, 1047}, 0.01f), 0, 1e6f),
    R(P(PG_DITHER, "dither lights", F, A, IDS_DITHER_LIGHTS, V(0.05f), C::Spinner, {1035, 1050}), 0, 1),
    R(P(PG_NTH_FLAME, "Nth flame", I, A, IDS_NTH_FLAME, V(2), C::Spinner, {1030, 1044}), 1, 1000000),
    R(P(PG_NTH_POINT, "Nth point", I, A, IDS_NTH_POINT, V(4), C::Spinner, {1032, 1046}), 1, 1000000),
    R(P(PG_LIMIT, "limit lights", I, A, IDS_LIMIT_LIGHTS, V(100), C::Spinner, {1037, 1048}), 1, 1000000),
    P(PG_USE_LIMIT, "usellimit", B, N, IDS_GC_SPIN, V(0), C::CheckBox, {1010}),
    P(PG_SWAP_NAMES, "swapilnames", B, N, IDS_GC_SPIN, V(0), C::CheckBox, {1042}),
    P(PG_AMBIENT_ONLY, "AmbientOnly", B, A, IDS_AMBIENT_ONLY, V(0)),
    P(PG_AFFECT_SPECULAR, "AffectSpecular", B, A, IDS_AFFECT_SPECULAR, V(1)),
    P(PG_AFFECT_DIFFUSE, "AffectDiffuse", B, A, IDS_AFFECT_DIFFUSE, V(1)),
  }};
  // Ids such as 1030 and 1044 also occur in the general block. They do not clash, because each
  // block has its own dialog.
  ParamBlockDesc2 sublight_{PB_SUBLIGHT, "Sub Params", 0, this, REF_SUBLIGHT, IDD_GC_SUBLIGHT,
    IDS_GC_ROLLOUT_SUBLIGHT, {
    R(P(PS_SEGS, "segs", I, A, IDS_SEGMENTS, V(3), C::Spinner, {1030, 1044}, 0.01f), 0, 1000),
    R(P(PS_ROWS, "rows", I, A, IDS_ROWS, V(2), C::Spinner, {1032, 1046}, 0.01f), 0, 1000),
    R(P(PS_COLSTEP, "colstep", F, A, IDS_COLOR_STEP, V(0.1f), C::Spinner, {1033, 1048}, 0.01f), 0, 1000),
  }};
  // The attenuation limits and the effect list name no control here; LightListRollout fills the
  // list box itself.
  ParamBlockDesc2 shadow_{PB_SHADOW, "Shadow Params", 0, this, REF_SHADOW, IDD_GC_SHADOW,
    IDS_GC_ROLLOUT_SHADOW, {
    P(PH_CAST, "CastShadows", B, A, IDS_CAST_SHADOWS, V(0), C::CheckBox, {1023}),
    R(P(PH_DENSITY, "shdensity", F, A, IDS_SHADOW_DENSITY, V(1), C::Spinner, {1014, 1017}, 0.1f), 0, 1),
    P(PH_COLOR, "shadow color", RGB, A, IDS_SHADOW_COLOR, V(0), C::ColorSwatch, {1025}),
    R(P(PH_ATTENSTART, "shattenstart", F, A, IDS_SHAD_ATTEN_START, V(0)), 0, 100000),
    R(P(PH_ATTENEND, "shattenend", F, A, IDS_SHAD_ATTEN_END, V(0)), 0, 100000),
    P(PH_ATMOS_ON, "shaonoff", B, N, IDS_GC_SPIN, V(0), C::CheckBox, {1024}),
    P(PH_ATMOS, "Shadow atmospherics", TAB, N, IDS_GC_SPIN, V(0)),
    P(PH_SWAP_NAMES, "swapshnames", B, N, IDS_GC_SPIN, V(0), C::CheckBox, {1026}),
  }};
};

LightClassDesc lightDesc;
}  // namespace

// Every caller goes through Describe first, so nobody receives the descriptor without its blocks.
// The pointer refers to a static object and must not be deleted.
ClassDesc2* GetIgnirexLightDesc() {
  lightDesc.Describe();
  return &lightDesc;
}
