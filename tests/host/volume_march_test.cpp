// The host's volume fog and the renderer's volume march: the fog's Shade, the
// march reproducing it, and step-wise effects composited in depth order with
// the fog between their steps.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "host/builtin.h"
#include "host/camera.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/fog.h"
#include "host/light.h"
#include "host/node.h"
#include "host/primitives.h"
#include "host/render.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/step_shading.h"

namespace {

// One step per ray at a fixed distance from the ray's origin.
class OneStepAtmos : public Atmospheric, public StepShaderAccess, public StepShader {
 public:
  OneStepAtmos(float distance, Color color, Color trans)
      : distance_(distance), color_(color), trans_(trans) {}
  // The cast to StepShaderAccess comes before the pointer becomes void*: with several base classes
  // each base can lie at its own address, and the caller turns the void* back into exactly that
  // type. Other ids go to the base class.
  void* GetInterface(uint32_t id) override {
    return id == STEP_SHADER_INTERFACE ? static_cast<StepShaderAccess*>(this)
                                       : Atmospheric::GetInterface(id);
  }
  // Composites over what is already there: a colour of 0.5 with transmittance 0.5 and own colour
  // 0.2 becomes 0.45. While the effect is active it returns before counting, so `shades` stays at
  // 0 if just the march has drawn it.
  void Shade(ShadeContext&, const Point3&, const Point3&, Color& color, Color& trans,
             bool) override {
    if (active_) return;
    ++shades;
    color = color * trans_ + color_;
    trans = trans * trans_;
  }
  // Counts switches to active but not back, so one frame that turns the effect on and off again
  // adds one.
  int setActive(int value) override {
    active_ = value != 0;
    if (active_) ++activations;
    return 1;
  }
  int version() override { return 1; }
  StepShader* getStepShader(void*) override { return this; }
  void prepare(RenderGlobalContext* rc) override { prepared = rc; }
  // The state is a flag for the current ray: 0 until its step is shaded, 1 afterwards. It is
  // allocated once per query and merely reset when the query is used for a further ray.
  void beginRay(StepQuery* q) override {
    if (!q->state) q->state = new int;
    *static_cast<int*>(q->state) = 0;
  }
  void endRay(StepQuery*) override {}
  // Offers the step as long as the flag is 0. Once shadeSample has set it, the next call answers
  // invalid, which ends the ray after one step.
  void nextSample(StepQuery* q) override {
    q->valid = *static_cast<int*>(q->state) == 0;
    q->distance = distance_;
  }
  // A shadow ray gets no colour from the step, just its transmittance. Setting the flag here is
  // what makes nextSample stop.
  void shadeSample(StepQuery* q) override {
    *static_cast<int*>(q->state) = 1;
    q->color = q->request->sc->mode == SCMODE_SHADOW ? Color(0, 0, 0) : color_;
    q->transmittance = trans_;
  }
  // Clears the pointer as well, because beginRay takes a non-null state as one it can reuse.
  void freeRay(StepQuery* q) override {
    delete static_cast<int*>(q->state);
    q->state = nullptr;
  }
  // Atomic because the fixture renders with three threads, and Shade may run on any of them.
  std::atomic<int> shades{0};
  int activations = 0;
  RenderGlobalContext* prepared = nullptr;
  bool active() const { return active_; }

 private:
  float distance_;
  Color color_, trans_;
  std::atomic<bool> active_{false};
};

// An 8 × 8 orthographic view from height 100 onto a lit plane of size 50:
// pixels 2 to 5 on both axes see the plane, the others the background.
class VolumeMarchTest : public ::testing::Test {
 protected:
  VolumeMarchTest() {
    RegisterBuiltinClasses();
    core->NewScene();
    auto* plane = new PlaneObject;
    plane->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, 50.0f);
    plane->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, 50.0f);
    // 0x80 is 128 of 255, the 128.0f / 255 that the tests expect for the plane under the white
    // light.
    core->CreateObjectNode(plane, "Plane")->SetWireColor(0x808080);
    auto* cam = new OrthoCamera;
    // 100 units over 8 pixels make 12.5 per pixel. Pixel centres at 6.25 and 18.75 from the axis
    // lie within the plane's half size of 25; those at 31.25 and 43.75 miss it.
    cam->GetParamBlock()->SetValue(OrthoCamera::WIDTH, 0, 100.0f);
    core->CreateObjectNode(cam, "Top")->GetTMController()->SetPosition(0, {0, 0, 100});
    auto* sun = new DirectionalLight;
    sun->GetParamBlock()->SetValue(HostLight::COLOR, 0, Color(1, 1, 1));
    core->CreateObjectNode(sun);
  }
  // The scene belongs to the core interface and outlives the fixture, so the test's objects and
  // effects are cleared out here.
  ~VolumeMarchTest() override { core->NewScene(); }
  // Effects keep the order in which they are added, and for RenderVolumes::Shade that order
  // decides the result.
  VolumeFog* addFog(float density, Color color) {
    auto* fog = new VolumeFog;
    fog->GetParamBlock()->SetValue(VolumeFog::DENSITY, 0, density);
    fog->GetParamBlock()->SetValue(VolumeFog::COLOR, 0, color);
    core->GetScene().AddAtmosphere(fog);
    return fog;
  }
  Bitmap render(RenderVolumes volumes) {
    RenderParams s;
    s.width = s.height = 8;
    s.threads = 3;
    s.background = Color(0.1f, 0.2f, 0.3f);
    s.volumes = volumes;
    Bitmap bm;
    // An EXPECT, since gtest's ASSERT macros need a function returning void. A failed render is
    // reported, and the caller still goes on to compare the bitmap.
    EXPECT_EQ(renderer.Render(core->GetScene(), 0, s, bm), RenderStatus::Done);
    return bm;
  }
  Interface* core = GetCOREInterface();
  Renderer renderer;
};

// The share of light that survives the distance: density 0.005 over 100 units gives exp(-0.5),
// about 0.607.
float fogTrans(float density, float distance) { return std::exp(-density * distance); }
float channel(const RGBA& p, int k) { return k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a; }
}  // namespace

TEST(VolumeFog, ShadeFogsTheSegmentByItsLength) {
  struct Case {
    float density, length;
    bool shadow;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A density of zero, below zero or NaN has to act as no fog at all, leaving colour and
  // transmittance as they were.
  const Case cases[] = {{0.01f, 100, false}, {0.01f, 100, true},
                        {0, 100, false},     {-1, 100, false},
                        {nan, 100, false},   {0.01f, RENDER_BACKGROUND_DISTANCE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("density " + std::to_string(c.density) + " length " + std::to_string(c.length) +
                 (c.shadow ? " shadow" : ""));
    VolumeFog fog;
    fog.GetParamBlock()->SetValue(VolumeFog::DENSITY, 0, c.density);
    fog.GetParamBlock()->SetValue(VolumeFog::COLOR, 0, Color(0.5f, 0.6f, 0.7f));
    Interval valid = FOREVER;
    // Update gives the fog the time to work at, so it follows the SetValue calls and precedes
    // Shade.
    fog.Update(0, valid);
    ShadeContext sc;
    sc.mode = c.shadow ? SCMODE_SHADOW : SCMODE_NORMAL;
    // The green transmittance starts at 0.5 to show that Shade multiplies what it is given instead
    // of overwriting it: at density 0.01 over 100 units it ends near 0.184.
    Color color(1, 0, 0.25f), trans(1, 0.5f, 1);
    fog.Shade(sc, Point3(0, 0, 0), Point3(0, 0, -c.length), color, trans, false);
    // The comparison is false for NaN too, so that case also expects a factor of 1.
    const float tf = c.density > 0 ? fogTrans(c.density, c.length) : 1;
    EXPECT_NEAR(trans.r, tf, 1e-6f);
    EXPECT_NEAR(trans.g, 0.5f * tf, 1e-6f);
    const Color expected = c.shadow ? Color(1, 0, 0.25f)
                                    : Color(1, 0, 0.25f) * tf + Color(0.5f, 0.6f, 0.7f) * (1 - tf);
    EXPECT_NEAR(color.r, expected.r, 1e-6f);
    EXPECT_NEAR(color.g, expected.g, 1e-6f);
    EXPECT_NEAR(color.b, expected.b, 1e-6f);
  }
}

TEST(VolumeFog, IsAnAtmosphericClassByName) {
  RegisterBuiltinClasses();
  ClassDesc* d = TheClassDirectory().FindByName("volume fog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->SuperClassID(), ATMOSPHERIC_CLASS_ID);
  EXPECT_EQ(d->ClassID(), VOLUME_FOG_CLASS_ID);
}

// The fog alone: the march fogs each ray in one stretch, as Shade does.
TEST_F(VolumeMarchTest, FogAloneRendersAlikeBothWays) {
  addFog(0.005f, Color(0.6f, 0.6f, 0.7f));
  const Bitmap shaded = render(RenderVolumes::Shade), marched = render(RenderVolumes::March);
  float worst = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 4; ++k)
        worst = std::max(
            worst, std::fabs(channel(shaded.Pixel(x, y), k) - channel(marched.Pixel(x, y), k)));
  EXPECT_LT(worst, 1e-6f);
  // Comparing the two bitmaps would miss an error they share, so one pixel is also held to the
  // formula: 0.6 * 0.393 + 0.502 * 0.607, about 0.54.
  EXPECT_NEAR(shaded.Pixel(3, 3).r,
              0.6f * (1 - fogTrans(0.005f, 100)) + (128.0f / 255) * fogTrans(0.005f, 100), 1e-5f);
}

// A step 40 units from the camera, in fog, in front of the plane 100 units
// away: fog, step, fog, surface, composited front to back. Shade instead
// puts the effects one after the other over the whole segment.
TEST_F(VolumeMarchTest, StepsMeetTheFogInDepthOrder) {
  const Color stepColor(0.2f, 0.1f, 0.0f), stepTrans(0.5f, 0.25f, 1.0f), fogColor(0.6f, 0.6f, 0.7f);
  const float density = 0.005f;
  auto* step = new OneStepAtmos(40, stepColor, stepTrans);
  core->GetScene().AddAtmosphere(step);
  // Added after the step, so the Shade render below lays the fog over the step's result.
  addFog(density, fogColor);

  const Bitmap marched = render(RenderVolumes::March);
  EXPECT_EQ(step->shades, 0) << "the march quiets the effect's Shade";
  EXPECT_EQ(step->activations, 1);
  EXPECT_FALSE(step->active()) << "the frame gives the Shade back";
  EXPECT_NE(step->prepared, nullptr);

  // The two stretches multiply to the fog of the whole way: exp(-0.2) * exp(-0.3) = exp(-0.5).
  const float near = fogTrans(density, 40), far = fogTrans(density, 60);
  const float surface = 128.0f / 255;
  for (int k = 0; k < 3; ++k) {
    // For red this is 0.109 from the near fog, 0.164 from the step and 0.216 from what shows
    // through it, about 0.488. The Shade render below gives about 0.510, far more than the
    // tolerance apart.
    const float expected = fogColor[k] * (1 - near) + near * stepColor[k] +
                           near * stepTrans[k] * (fogColor[k] * (1 - far) + far * surface);
    EXPECT_NEAR(channel(marched.Pixel(3, 3), k), expected, 1e-5f) << "channel " << k;
  }
  // The same scene is rendered again, which also shows that the effect's Shade works once the
  // march has let go of it.
  const Bitmap shaded = render(RenderVolumes::Shade);
  EXPECT_GT(step->shades, 0);
  const float whole = fogTrans(density, 100);
  for (int k = 0; k < 3; ++k) {
    const float expected =
        (surface * stepTrans[k] + stepColor[k]) * whole + fogColor[k] * (1 - whole);
    EXPECT_NEAR(channel(shaded.Pixel(3, 3), k), expected, 1e-5f) << "channel " << k;
  }
}

// Effects that do not shade step by step keep their Shade, after the march.
TEST_F(VolumeMarchTest, OtherEffectsShadeAfterTheMarch) {
  // Has no GetInterface of its own, so it offers no step shader and the march has to leave it to
  // Shade.
  class Tint : public Atmospheric {
   public:
    void Shade(ShadeContext&, const Point3&, const Point3&, Color& color, Color&, bool) override {
      color = color * 0.5f;
      ++calls;
    }
    std::atomic<int> calls{0};
  };
  auto* tint = new Tint;
  core->GetScene().AddAtmosphere(tint);
  auto* step = new OneStepAtmos(40, Color(0.2f, 0.2f, 0.2f), Color(1, 1, 1));
  core->GetScene().AddAtmosphere(step);
  const Bitmap marched = render(RenderVolumes::March);
  // One call for each of the 8 × 8 pixels, including those that see the background.
  EXPECT_EQ(tint->calls, 64);
  // The tint was added first yet applies last: (0.502 + 0.2) * 0.5 is about 0.351, where scene
  // order would give 0.502 * 0.5 + 0.2, about 0.451.
  EXPECT_NEAR(marched.Pixel(3, 3).r, (128.0f / 255 + 0.2f) * 0.5f, 1e-5f);
}
