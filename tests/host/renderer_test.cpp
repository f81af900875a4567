/*
 * Renders small scenes and checks pixels, channels, reports and extra outputs against values
 * worked out by hand. The fixture builds each scene through the shared core interface, and its
 * Render helper returns the bitmap after checking that the frame ended with Done. Small
 * atmospherics and effects added to the scene record when and with what they are called, or feed
 * in values the renderer must cope with. Many expectations rest on one geometry: an 8 × 8 top view
 * 100 units wide, where a pixel spans 12.5 units. The core outlives each test, so the fixture
 * starts a new scene before and after.
 */
#include "host/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/atmospheric.h"
#include "host/builtin.h"
#include "host/camera.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/effect.h"
#include "host/light.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/pixel_layers.h"
#include "host/render_extras.h"
#include "host/primitives.h"
#include "host/scene.h"

namespace {

// One call of an atmospheric's Shade, as the effect saw it.
struct ShadeCall {
  IPoint2 screen;
  // Both ends are in camera space, where the view runs along negative z: a surface 100 units in
  // front of the camera has z = -100.
  Point3 p0, p1;
  bool isBG;
};

// Adds a constant colour, halves the transmittance and records every call
// and the order of its render calls.
class RecordingAtmos : public Atmospheric {
 public:
  explicit RecordingAtmos(Color add = Color(0.1f, 0.2f, 0.3f)) : add_(add) {}
  int RenderBegin(TimeValue t, unsigned long) override { return Event("begin"); }
  void Update(TimeValue t, Interval&) override { Event("update"); }
  int RenderEnd(TimeValue t) override { return Event("end"); }
  void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color, Color& trans,
             bool isBG) override {
    color += add_;
    trans *= 0.5f;
    // Shade is called from several render threads at once, so both lists are guarded. add_ is only
    // read and needs no lock.
    std::lock_guard lock(mutex);
    // A run of Shade calls leaves a single "shade", so the event list has the same length whatever
    // the number of pixels, and a test can compare it whole.
    if (events.empty() || events.back() != "shade") events.push_back("shade");
    calls.push_back({sc.ScreenCoord(), p0, p1, isBG});
  }
  std::mutex mutex;
  std::vector<std::string> events;
  // One entry per call, in the order in which the threads took the lock. Rows may be interleaved,
  // so tests must not rely on the order across rows.
  std::vector<ShadeCall> calls;

 private:
  // The result 1 is handed on by RenderBegin and RenderEnd as their own return value.
  int Event(const char* what) {
    std::lock_guard lock(mutex);
    events.push_back(what);
    return 1;
  }
  Color add_;
};

// A fog that depends on the segment's length, to make every pixel differ.
class FogAtmos : public Atmospheric {
 public:
  void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color, Color& trans,
             bool isBG) override {
    // The share of light that passes falls with length: 100 units give exp(-0.4), about 0.67, and
    // 250 units give exp(-1), about 0.37. The rest is filled with the fog's own colour.
    float t = std::exp(-0.004f * Length(p1 - p0));
    color = color * t + Color(0.3f, 0.25f, 0.2f) * (1 - t);
    trans *= t;
  }
};

// Asks for an extra channel and records what the frame looked like when it ran.
class RecordingEffect : public Effect {
 public:
  uint32_t GBufferChannelsRequired(TimeValue) override { return GB_CHAN_MTL_ID; }
  void Apply(TimeValue t, Bitmap* bm, RenderGlobalContext* gc, CheckAbortCallback*) override {
    ++applied;
    channels = bm->ChannelsPresent();
    // The number of events at this moment tells whether the atmospherics had already ended. The
    // pointer stays null in tests that do not ask this.
    atmosEventsSeen = atmos ? atmos->events.size() : 0;
    // The channel can be written without a null check because GBufferChannelsRequired asked for
    // it. The test looks for the 7 in the finished bitmap.
    static_cast<uint8_t*>(bm->GetChannel(GB_CHAN_MTL_ID))[0] = 7;
  }
  RecordingAtmos* atmos = nullptr;
  int applied = 0;
  uint32_t channels = 0;
  size_t atmosEventsSeen = 0;
};

class CancelAtOnce : public RenderObserver {
 public:
  bool Cancelled() override { return true; }
};

class RendererTest : public ::testing::Test {
 protected:
  // core is set by its member initialiser before this body runs, so it can be used here although
  // it is declared further down.
  RendererTest() { core->NewScene(); }
  ~RendererTest() override { core->NewScene(); }

  Scene& scene() { return core->GetScene(); }

  // The default wire colour has 128 in each byte, which is where kGrey comes from. The plane is a
  // square centred on the origin, so size 50 reaches from -25 to 25.
  INode* AddPlane(float size, uint32_t wire = 0x808080) {
    auto* plane = new PlaneObject;
    plane->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, size);
    plane->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, size);
    INode* node = core->CreateObjectNode(plane, "Plane");
    node->SetWireColor(wire);
    return node;
  }
  // An orthographic camera at height 100 looking straight down at the XY plane.
  INode* AddTopCamera(float width) {
    auto* cam = new OrthoCamera;
    cam->GetParamBlock()->SetValue(OrthoCamera::WIDTH, 0, width);
    INode* node = core->CreateObjectNode(cam, "Top");
    node->GetTMController()->SetPosition(0, {0, 0, 100});
    return node;
  }
  INode* AddPerspectiveCamera(const Point3& pos, INode* target, float fov = 45) {
    auto* cam = new PerspectiveCamera;
    cam->GetParamBlock()->SetValue(PerspectiveCamera::FOV, 0, fov);
    INode* node = core->CreateObjectNode(cam, "Cam");
    node->GetTMController()->SetPosition(0, pos);
    if (target) node->SetLookAtTarget(target);
    return node;
  }
  // The node stays at the origin with no rotation; callers place or turn it through the returned
  // pointer.
  INode* AddLight(HostLight* light, const Color& color, float multiplier) {
    light->GetParamBlock()->SetValue(HostLight::COLOR, 0, color);
    light->GetParamBlock()->SetValue(HostLight::MULTIPLIER, 0, multiplier);
    return core->CreateObjectNode(light);
  }
  // A directional light whose direction is tilted `degrees` from straight down.
  INode* AddSun(float degrees, const Color& color = Color(1.0f, 0.5f, 0.25f), float multiplier = 2) {
    INode* node = AddLight(new DirectionalLight, color, multiplier);
    node->GetTMController()->SetRotation(0, {degrees, 0, 0});
    return node;
  }
  // The camera is left unset, so the renderer takes the one it finds in the scene. Tests with more
  // than one camera fill in RenderParams themselves.
  Bitmap Render(int w, int h, int threads = 4, Color background = Color(0.05f, 0.1f, 0.15f)) {
    RenderParams s;
    s.width = w;
    s.height = h;
    s.threads = threads;
    s.background = background;
    Bitmap bm;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(renderer.Render(scene(), 0, s, bm), RenderStatus::Done);
    return bm;
  }

  Interface* core = GetCOREInterface();
  Renderer renderer;
};

constexpr float kGrey = 128.0f / 255.0f;

// Pixels 2..5 of an 8 × 8 top view of width 100 fall on a plane of size 50.
struct LambertCase {
  const char* name;
  float sunDegrees;  // tilt from straight down; above 90 the sun is below the plane
  float expectedCos;
};

class Lambert : public RendererTest, public ::testing::WithParamInterface<LambertCase> {};

TEST_P(Lambert, DirectionalLightGivesColourTimesCosine) {
  AddPlane(50);
  AddTopCamera(100);
  AddSun(GetParam().sunDegrees);
  Bitmap bm = Render(8, 8);
  const RGBA& p = bm.Pixel(3, 4);
  // At sixty degrees k is 0.502 * 2 * 0.5 = 0.502, giving about (0.502, 0.251, 0.125). Overhead it
  // is about 1.004, so the red also shows that pixels are not clamped at 1. Below the plane the
  // true cosine is negative and must count as 0.
  float k = kGrey * 2 * GetParam().expectedCos;
  EXPECT_NEAR(p.r, k * 1.0f, 1e-5f);
  EXPECT_NEAR(p.g, k * 0.5f, 1e-5f);
  EXPECT_NEAR(p.b, k * 0.25f, 1e-5f);
  EXPECT_EQ(p.a, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Angles, Lambert,
                         ::testing::Values(LambertCase{"overhead", 0, 1.0f}, LambertCase{"sixty", 60, 0.5f},
                                           LambertCase{"tilted_other_way", -60, 0.5f},
                                           LambertCase{"grazing", 90, 0.0f}, LambertCase{"below", 150, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, OmniLightsAddUpWithTheirOwnDirectionPerPixel) {
  AddPlane(50);
  AddTopCamera(100);
  INode* omni = AddLight(new OmniLight, Color(0.5f, 1.0f, 1.0f), 1);
  omni->GetTMController()->SetPosition(0, {10, -20, 30});
  AddSun(0, Color(0.25f, 0.25f, 0.25f), 1);
  Bitmap bm = Render(8, 8);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) {
      // Turns a pixel centre into a point on the plane. Pixel (2, 2) gives x = (2.5 - 4) * 12.5 =
      // -18.75 and y = 18.75: rows count downwards while y grows upwards.
      Point3 p((x + 0.5f - 4) * 12.5f, -(y + 0.5f - 4) * 12.5f, 0);
      // The plane's normal is (0, 0, 1), so the cosine is simply the z of the unit vector towards
      // the light. No falloff with distance enters the expected value.
      float cos = Normalize(Point3(10, -20, 30) - p).z;
      EXPECT_NEAR(bm.Pixel(x, y).r, kGrey * (0.5f * cos + 0.25f), 1e-5f) << x << "," << y;
      EXPECT_NEAR(bm.Pixel(x, y).g, kGrey * (cos + 0.25f), 1e-5f) << x << "," << y;
    }
}

// The ray library takes no ray from farther than about 1.8e18: such a ray
// starts where it enters the scene's bounds, or misses the scene.
TEST_F(RendererTest, CamerasBeyondTheRayLibrarysReachSeeWhatTheirRaysMeet) {
  AddPlane(50);
  AddSun(0);
  INode* top = AddTopCamera(100);
  const Bitmap near = Render(8, 8);
  // The plane is now 3e18 away, past the reach, but parallel rays still meet it at the same
  // points, so the colours must be equal exactly and not just nearly.
  top->GetTMController()->SetPosition(0, {0, 0, 3e18f});
  const Bitmap far = Render(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(far.Pixel(x, y), near.Pixel(x, y)) << x << "," << y;
  // Without this, two frames that both missed the plane would also compare equal.
  EXPECT_EQ(far.Pixel(3, 3).a, 1.0f) << "the plane is seen";

  top->GetTMController()->SetPosition(0, {0, 0, 100});
  // A pixel is now 1.25e29 units wide, so even the rays nearest the axis start about 6e28 units to
  // the side and miss the plane.
  static_cast<OrthoCamera*>(top->GetObjectRef())->GetParamBlock()->SetValue(OrthoCamera::WIDTH, 0, 1e30f);
  // Squaring a coordinate of 1e30 overflows a float, so a distance worked out carelessly would
  // become infinite. The loop below asks only that the pixels stay finite.
  AddPerspectiveCamera({1e30f, -1e30f, 1e30f}, top);
  for (const char* camera : {"Top", "Cam"}) {
    RenderParams s;
    s.width = s.height = 8;
    // Two cameras are in the scene, so each frame names the one it means.
    s.camera = scene().GetINodeByName(camera);
    Bitmap bm;
    ASSERT_EQ(renderer.Render(scene(), 0, s, bm), RenderStatus::Done) << camera;
    for (const RGBA& p : bm.Pixels()) EXPECT_TRUE(std::isfinite(p.r) && std::isfinite(p.a)) << camera;
  }
}

// The ray library leaves out a triangle with a corner past its reach without
// a word: the frame names each node that loses triangles, and the first value.
TEST_F(RendererTest, TrianglesPastTheRayLibrarysReachAreNamedWithTheirNode) {
  AddPlane(50);
  AddTopCamera(100);
  INode* far = AddPlane(50);
  far->SetName("Far");
  far->GetTMController()->SetPosition(0, {3e18f, 0, 0});
  auto* log = new CylinderObject;
  log->GetParamBlock()->SetValue(CylinderObject::RADIUS, 0, 4.0f);
  // The cylinder starts at z = 0 and ends at 1e21. The side and the top cap have corners out
  // there, while the bottom cap has none.
  log->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 1e21f);
  core->CreateObjectNode(log, "Log");
  auto* within = new CylinderObject;
  // At 1e18 this one is huge but still inside the reach of about 1.8e18, so it must not be
  // reported.
  within->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 1e18f);
  core->CreateObjectNode(within, "Within");
  Render(8, 8);
  const std::vector<UnreachableSurface>& u = renderer.UnreachableSurfaces();
  ASSERT_EQ(u.size(), 2u) << "neither the plane at the origin nor the cylinder within reach";
  EXPECT_EQ(u[0].node, "Far");
  // The plane's nearest corner lies 25 units before its centre. Floats near 3e18 are about 2.7e11
  // apart, so the subtraction rounds back to 3e18 and only shows where the value comes from.
  EXPECT_EQ(u[0].value, 3e18f - 25);
  EXPECT_EQ(u[0].left, u[0].total) << "every corner is past the reach";
  EXPECT_EQ(u[1].node, "Log");
  EXPECT_EQ(u[1].value, 1e21f);
  EXPECT_GT(u[1].left, 0);
  EXPECT_LT(u[1].left, u[1].total) << "the bottom cap stays";
  EXPECT_NE(u[1].Message().find("node 'Log': " + std::to_string(u[1].left) + " of its " +
                                std::to_string(u[1].total) + " triangles have a corner at 1e+21"),
            std::string::npos)
      << u[1].Message();
  core->DeleteNode(scene().GetINodeByName("Log"));
  // The pointer is dead after this call and must not be used for the second frame.
  core->DeleteNode(far);
  Render(8, 8);
  EXPECT_TRUE(renderer.UnreachableSurfaces().empty()) << "each frame tells its own";
}

// The reach named is the library's own: a log lying along X seen from above
// shows its side while its far end is within the reach, and from just past
// it the side is gone and the log is named.
TEST_F(RendererTest, TheReachNamedIsWhereTheRayLibraryLeavesTrianglesOut) {
  AddSun(0);
  AddTopCamera(100);
  auto* log = new CylinderObject;
  log->GetParamBlock()->SetValue(CylinderObject::RADIUS, 0, 10.0f);
  // The turn lays the log along X, so that its side crosses the camera's view at the origin and
  // its length runs out of the picture.
  core->CreateObjectNode(log, "Log")->GetTMController()->SetRotation(0, {0, 90, 0});
  struct Case {
    float length;
    bool within;
  } cases[] = {{1.84e18f, true}, {1.845e18f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    log->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, c.length);
    const Bitmap bm = Render(16, 16);
    int seen = 0;
    // Without an atmospheric the background has alpha 0, so a positive alpha marks a pixel that
    // shows the log. Past the reach only the cap at x = 0 is left, and from above it is seen
    // edge-on and covers no pixel.
    for (const RGBA& p : bm.Pixels()) seen += p.a > 0;
    EXPECT_EQ(seen > 0, c.within) << seen << " pixels show the log";
    EXPECT_EQ(renderer.UnreachableSurfaces().empty(), c.within);
  }
}

// Gives pixel (0, 0) a colour and a transmittance of its own.
class SpoilingAtmos : public Atmospheric {
 public:
  SpoilingAtmos(Color color, Color trans) : color_(color), trans_(trans) {}
  void Shade(ShadeContext& sc, const Point3&, const Point3&, Color& color, Color& trans, bool) override {
    // The other pixels keep their values, so the report must count exactly one colour and name
    // this effect as its source.
    if (sc.ScreenCoord().x != 0 || sc.ScreenCoord().y != 0) return;
    color = color_;
    trans = trans_;
  }
  std::string GetName() override { return "Spoiler"; }

 private:
  Color color_, trans_;
};

// Writes NaN into the red of pixel (0, 0).
class SmudgingEffect : public Effect {
 public:
  void Apply(TimeValue, Bitmap* bm, RenderGlobalContext*, CheckAbortCallback*) override {
    bm->Pixel(0, 0).r = std::nanf("");
  }
  std::string GetName() override { return "Smudge"; }
};

// No NaN or infinity reaches a pixel, whoever makes it: NaN results are left
// out, infinite ones held to 1e30, and the frame says what made the first.
TEST_F(RendererTest, ColoursThatAreNotFiniteNumbersNeverReachAPixel) {
  const float nan = std::nanf(""), inf = INFINITY;
  const Color background(0.05f, 0.1f, 0.15f);
  struct Case {
    const char* name;
    // Run only after NewScene, because it adds to the scene that is current at that moment;
    // anything added while the table is being built would be thrown away.
    std::function<void()> spoil;
    int x, y;
    // A NaN anywhere in an atmospheric's colour or transmittance drops that effect's whole result,
    // so the background stays with alpha 0. A NaN left by a render effect only turns its own
    // component to 0. Infinities keep their sign and become 1e30 or -1e30.
    RGBA expected;
    std::string report;
  } cases[] = {
      {"atmospheric NaN colour", [&] { scene().AddAtmosphere(new SpoilingAtmos({nan, 1, 1}, {1, 1, 1})); },
       0, 0, {background.r, background.g, background.b, 0}, "1 colour was not a finite number (the first from atmospheric effect 'Spoiler')"},
      {"atmospheric NaN transmittance", [&] { scene().AddAtmosphere(new SpoilingAtmos({1, 1, 1}, {0, nan, 0})); },
       0, 0, {background.r, background.g, background.b, 0}, "(the first from atmospheric effect 'Spoiler')"},
      {"atmospheric infinite colour", [&] { scene().AddAtmosphere(new SpoilingAtmos({inf, -inf, 1}, {0, 0, 0})); },
       0, 0, {1e30f, -1e30f, 1, 1}, "infinite ones held to 1e30"},
      {"render effect NaN", [&] { scene().AddEffect(new SmudgingEffect); },
       0, 0, {0, background.g, background.b, 0}, "1 colour was not a finite number (the first from render effect 'Smudge')"},
      {"infinite light", [&] { AddSun(0, Color(1, 1, 1), inf); },
       3, 3, {1e30f, 1e30f, 1e30f, 1}, "16 colours were not a finite number (the first from the lights on node 'Plane')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's spoiler, which would otherwise still be reported.
    core->NewScene();
    AddPlane(50);
    AddTopCamera(100);
    c.spoil();
    const Bitmap bm = Render(8, 8, 4, background);
    EXPECT_EQ(bm.Pixel(c.x, c.y), c.expected);
    // One sum tests all four components: a NaN or an infinity in any of them carries through,
    // while values held to 1e30 add up to far less than the largest float.
    for (const RGBA& p : bm.Pixels()) ASSERT_TRUE(std::isfinite(p.r + p.g + p.b + p.a));
    // Only a part of the message is looked for. In the light's case the count of 16 is the 4 × 4
    // block of pixels that the plane covers.
    EXPECT_NE(renderer.NonFiniteReport().find(c.report), std::string::npos) << renderer.NonFiniteReport();
  }
  core->NewScene();
  AddPlane(50);
  AddTopCamera(100);
  Render(8, 8);
  EXPECT_EQ(renderer.NonFiniteReport(), "") << "each frame tells its own";
}

TEST_F(RendererTest, BackgroundPixelsTakeTheBackgroundColourAndNoSurfaceChannels) {
  AddPlane(50);
  AddTopCamera(100);
  AddSun(0);
  Bitmap bm = Render(8, 8, 2, Color(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(bm.Pixel(0, 0), (RGBA{0.2f, 0.4f, 0.6f, 0.0f}));
  EXPECT_EQ(bm.Pixel(7, 3), (RGBA{0.2f, 0.4f, 0.6f, 0.0f}));
  // Index 0 is the pixel (0, 0), which lies outside the plane: its centre is at x = -43.75.
  EXPECT_EQ(bm.ZChannel()[0], GB_Z_EMPTY);
  EXPECT_EQ(bm.ObjectIdChannel()[0], 0);
  EXPECT_EQ(bm.NormalChannel()[0], Point3());
  // A surface pixel: the plane lies 100 below the camera and faces it.
  size_t i = 4 * 8 + 3;
  EXPECT_FLOAT_EQ(bm.ZChannel()[i], -100.0f);
  // Object ids start at 1, since 0 marks the background.
  EXPECT_EQ(bm.ObjectIdChannel()[i], 1);
  EXPECT_NEAR(bm.NormalChannel()[i].z, 1.0f, 1e-6f);
  EXPECT_EQ(bm.CoverageChannel()[i], 255);
}

TEST_F(RendererTest, AtmosphericsShadeTheCameraToSurfaceSegmentOrTheBackgroundRay) {
  AddPlane(50);
  AddTopCamera(100);
  AddSun(0);
  auto* atmos = new RecordingAtmos;
  auto* off = new RecordingAtmos;
  // A disabled atmospheric must not even get RenderBegin, which its empty event list proves.
  off->SetDisabled(true);
  scene().AddAtmosphere(atmos);
  scene().AddAtmosphere(off);
  Bitmap bm = Render(8, 8, 3, Color(0.2f, 0.4f, 0.6f));

  EXPECT_EQ(atmos->events, (std::vector<std::string>{"begin", "update", "shade", "end"}));
  EXPECT_TRUE(off->events.empty());
  // 8 × 8 pixels with one sample each, so every pixel is shaded once, background included.
  ASSERT_EQ(atmos->calls.size(), 64u);
  for (const ShadeCall& c : atmos->calls) {
    bool onPlane = c.screen.x >= 2 && c.screen.x < 6 && c.screen.y >= 2 && c.screen.y < 6;
    SCOPED_TRACE(std::to_string(c.screen.x) + "," + std::to_string(c.screen.y));
    EXPECT_EQ(c.isBG, !onPlane);
    // Parallel rays start on the camera plane above their pixel.
    EXPECT_FLOAT_EQ(c.p0.x, (c.screen.x + 0.5f - 4) * 12.5f);
    // The sign is turned because screen rows run downwards and camera y runs upwards. Row 0 starts
    // at y = 43.75.
    EXPECT_FLOAT_EQ(c.p0.y, -(c.screen.y + 0.5f - 4) * 12.5f);
    EXPECT_EQ(c.p0.z, 0.0f);
    EXPECT_EQ(c.p1.x, c.p0.x);
    EXPECT_EQ(c.p1.y, c.p0.y);
    // A background ray has no surface to end on, so its segment is cut at a fixed distance and the
    // effect still gets two usable points.
    EXPECT_FLOAT_EQ(c.p1.z, onPlane ? -100.0f : -RENDER_BACKGROUND_DISTANCE);
  }
  // The colour goes through the effect; only background pixels take alpha
  // from the transmittance.
  EXPECT_NEAR(bm.Pixel(0, 0).r, 0.3f, 1e-6f);
  // The blue is the background's 0.6 plus the effect's 0.3. The alpha is one minus the halved
  // transmittance.
  EXPECT_NEAR(bm.Pixel(0, 0).b, 0.9f, 1e-6f);
  EXPECT_NEAR(bm.Pixel(0, 0).a, 0.5f, 1e-6f);
  // The lit grey is about 1.004 and the effect adds 0.1. The surface's alpha stays 1 although the
  // transmittance was halved here too.
  EXPECT_NEAR(bm.Pixel(3, 3).r, kGrey * 2 + 0.1f, 1e-5f);
  EXPECT_EQ(bm.Pixel(3, 3).a, 1.0f);
}

TEST_F(RendererTest, PerspectiveRaysStartAtTheCameraAndReachTheSurface) {
  INode* plane = AddPlane(400);
  AddPerspectiveCamera({0, -100, 100}, plane, 60);
  auto* atmos = new RecordingAtmos;
  scene().AddAtmosphere(atmos);
  Bitmap bm = Render(16, 12);
  // Built with the same node, time and image size as the frame, since otherwise the points would
  // map to other pixels than the ones recorded.
  RenderGlobalContext gc = MakeRenderContext(scene().GetINodeByName("Cam"), 0, 16, 12);
  for (const ShadeCall& c : atmos->calls) {
    // Camera space has its origin at the camera, so all perspective rays start at zero.
    EXPECT_EQ(c.p0, Point3());
    if (c.isBG) continue;
    // p1 is on the plane z = 0 and projects back into its own pixel.
    EXPECT_NEAR((c.p1 * gc.camToWorld).z, 0.0f, 1e-3f);
    Point2 s = gc.MapToScreen(c.p1);
    EXPECT_NEAR(s.x, c.screen.x + 0.5f, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y + 0.5f, 1e-3f);
    // The Z channel must hold the very depth at which the atmospheric's segment ended, or fog and
    // depth would disagree about the surface.
    EXPECT_FLOAT_EQ(bm.ZChannel()[c.screen.y * 16 + c.screen.x], c.p1.z);
  }
}

TEST_F(RendererTest, EveryRowIsShadedLeftToRightOnce) {
  AddPlane(50);
  AddTopCamera(100);
  auto* atmos = new RecordingAtmos;
  scene().AddAtmosphere(atmos);
  // Odd sizes that 8 threads cannot share out evenly, to bring out rows that are skipped or done
  // twice.
  const int w = 37, h = 23;
  Render(w, h, 8);
  std::vector<std::vector<int>> rows(h);
  // The threads' rows are mixed in the list, but sorting them by y keeps the order of the calls
  // within each row.
  for (const ShadeCall& c : atmos->calls) rows[c.screen.y].push_back(c.screen.x);
  std::vector<int> inOrder(w);
  for (int x = 0; x < w; ++x) inOrder[x] = x;
  // Comparing with 0, 1, 2, ... 36 finds a missing pixel, a repeated one and a wrong order all at
  // once.
  for (int y = 0; y < h; ++y) EXPECT_EQ(rows[y], inOrder) << "row " << y;
}

TEST_F(RendererTest, OneAndEightThreadsGiveTheSameBits) {
  INode* target = core->CreateObjectNode(nullptr, "Target");
  AddPlane(300);
  auto* sphere = new SphereObject;
  sphere->GetParamBlock()->SetValue(SphereObject::RADIUS, 0, 30.0f);
  core->CreateObjectNode(sphere)->GetTMController()->SetPosition(0, {0, 0, 30});
  auto* torus = new TorusObject;
  INode* torusNode = core->CreateObjectNode(torus);
  torusNode->GetTMController()->SetPosition(0, {60, 20, 15});
  torusNode->SetWireColor(0x2060C0);
  AddPerspectiveCamera({40, -220, 120}, target, 50);
  AddLight(new OmniLight, Color(1.0f, 0.8f, 0.6f), 1.2f)->GetTMController()->SetPosition(0, {-80, -60, 150});
  AddSun(35);
  scene().AddAtmosphere(new FogAtmos);
  Bitmap one = Render(97, 61, 1);
  Bitmap eight = Render(97, 61, 8);
  ASSERT_EQ(one.Pixels().size(), eight.Pixels().size());
  // memcmp compares bits and not values, so it even tells 0 from -0, which == would let pass.
  EXPECT_EQ(std::memcmp(one.Pixels().data(), eight.Pixels().data(), one.Pixels().size() * sizeof(RGBA)), 0);
  EXPECT_EQ(std::memcmp(one.ZChannel(), eight.ZChannel(), 97 * 61 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(one.NormalChannel(), eight.NormalChannel(), 97 * 61 * sizeof(Point3)), 0);
  // The scene is not trivially uniform: the sphere, torus, plane and background all show.
  std::vector<int> ids(4, 0);
  // Ids of 3 and above share the last slot, which keeps the index inside the vector.
  for (int i = 0; i < 97 * 61; ++i) ids[std::min<int>(one.ObjectIdChannel()[i], 3)]++;
  for (int id = 0; id < 4; ++id) EXPECT_GT(ids[id], 0) << "id " << id;
}

TEST_F(RendererTest, RenderEffectsRunAfterTheFrameEndedWithTheChannelsTheyAskFor) {
  AddPlane(50);
  AddTopCamera(100);
  auto* atmos = new RecordingAtmos;
  scene().AddAtmosphere(atmos);
  auto* effect = new RecordingEffect;
  // Lets the effect count the atmospheric's events at the moment it is applied.
  effect->atmos = atmos;
  auto* disabled = new RecordingEffect;
  disabled->SetDisabled(true);
  scene().AddEffect(effect);
  scene().AddEffect(disabled);
  Bitmap bm = Render(8, 8);
  EXPECT_EQ(effect->applied, 1);
  EXPECT_EQ(disabled->applied, 0);
  EXPECT_EQ(effect->atmosEventsSeen, 4u);  // begin, update, shade, end
  // The standard channels and the requested one, and nothing else: a channel that nobody asked for
  // must not appear.
  EXPECT_EQ(effect->channels, GB_CHAN_RENDERED | GB_CHAN_MTL_ID);
  EXPECT_EQ(static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[0], 7);
}

// Asks for the optional surface channels.
class SurfaceChannelsEffect : public Effect {
 public:
  uint32_t GBufferChannelsRequired(TimeValue) override { return GB_CHAN_UV | GB_CHAN_REALPIX | GB_CHAN_COLOR; }
};

TEST_F(RendererTest, SurfaceChannelsThatEffectsAskForHoldTheShadedSurface) {
  AddPlane(50, 0xFFFFFF);
  AddTopCamera(100);
  // On a white plane this gives a red of 1.5. The atmospheric then adds 0.5 to the blue, so the
  // pixel holds about (1.5, 0.5, 0.75).
  AddSun(0, Color(1.5f, 0.5f, 0.25f), 1);
  scene().AddAtmosphere(new RecordingAtmos(Color(0.0f, 0.0f, 0.5f)));
  scene().AddEffect(new SurfaceChannelsEffect);
  Bitmap bm = Render(8, 8);
  ASSERT_EQ(bm.ChannelsPresent(), GB_CHAN_RENDERED | GB_CHAN_UV | GB_CHAN_REALPIX | GB_CHAN_COLOR);
  const auto* uv = static_cast<const Point2*>(bm.GetChannel(GB_CHAN_UV));
  const auto* real = static_cast<const RealPixel*>(bm.GetChannel(GB_CHAN_REALPIX));
  const auto* col = static_cast<const uint8_t*>(bm.GetChannel(GB_CHAN_COLOR));
  // Pixel centres 4.5 and 2.5 lie 6.25 and -18.75 units from the plane's centre.
  const size_t i = 4 * 8 + 4;
  // The coordinates run from 0 to 1 across the 50-unit plane: 0.5 + 6.25 / 50 = 0.625, and in y
  // 0.5 - 6.25 / 50 = 0.375. Column 2 gives 0.5 - 18.75 / 50 = 0.125.
  EXPECT_NEAR(uv[i].x, 0.625f, 1e-5f);
  EXPECT_NEAR(uv[i].y, 0.375f, 1e-5f);
  EXPECT_NEAR(uv[2 * 8 + 2].x, 0.125f, 1e-5f);
  // The non-clamped colour keeps the red beyond 1 that the atmosphere passed on.
  const RGBA p = bm.Pixel(4, 4);
  // The checks below mean something only if the red really goes beyond 1, so the test ends here if
  // it does not.
  ASSERT_GT(p.r, 1.0f);
  const Color expanded = ExpandRealPixel(real[i]);
  EXPECT_NEAR(expanded.r, p.r, p.r / 128);
  // The tolerance follows the red and not the blue: the precision of a stored colour depends on
  // its largest component.
  EXPECT_NEAR(expanded.b, p.b, p.r / 128);
  EXPECT_EQ(col[3 * i], 255);  // clamped
  // The byte is the upper half of a 16-bit value, not a rounded 8-bit one. For a blue of 0.75 that
  // is 49151 >> 8 = 191.
  EXPECT_EQ(col[3 * i + 2], uint8_t(uint16_t(std::min(p.b, 1.0f) * 65535 + 0.5f) >> 8));
  // The background has none of them.
  EXPECT_EQ(uv[0], Point2());
  EXPECT_EQ(real[0], RealPixel());
  // The bytes are added as ints and cannot wrap, so a sum of 0 means that all three are 0.
  EXPECT_EQ(col[0] + col[1] + col[2], 0);
}

// Writes its tag over the previous effect's, and says what it found.
class OrderEffect : public Effect {
 public:
  explicit OrderEffect(uint8_t tag) : tag_(tag) {}
  uint32_t GBufferChannelsRequired(TimeValue) override { return GB_CHAN_MTL_ID; }
  void Apply(TimeValue, Bitmap* bm, RenderGlobalContext*, CheckAbortCallback* abort) override {
    uint8_t* mtl = static_cast<uint8_t*>(bm->GetChannel(GB_CHAN_MTL_ID));
    // Read before the tag is written, as this is how the effects' order becomes visible.
    found = mtl[0];
    mtl[0] = tag_;
    if (stopHere) {
      stopHere();
      // Asked after the hook has run, so the answer must reflect a stop requested during this very
      // effect. A missing callback counts as not aborted.
      aborted = abort && abort->Progress(0, bm->Height());
    }
  }
  std::function<void()> stopHere;
  // -1 means that the effect has not run, as opposed to 0, which is what an untouched channel
  // holds.
  int found = -1;
  bool aborted = false;

 private:
  uint8_t tag_;
};

// Cancels once the test asks, as Ctrl-C does.
class CancelOnRequest : public RenderObserver {
 public:
  bool Cancelled() override { return requested; }
  // Atomic, so that any thread may ask Cancelled while an effect's hook sets the flag.
  std::atomic<bool> requested{false};
};

TEST_F(RendererTest, RenderEffectsRunInTheScenesOrderAndStopWhenTheirAbortSaysSo) {
  AddPlane(50);
  AddTopCamera(100);
  auto* first = new OrderEffect(3);
  auto* second = new OrderEffect(5);
  auto* third = new OrderEffect(9);
  scene().AddEffect(first);
  scene().AddEffect(second);
  scene().AddEffect(third);
  Bitmap bm = Render(8, 8);
  // The channel starts at 0. Each effect then finds its predecessor's tag, 3 and 5, and the last
  // tag, 9, remains.
  EXPECT_EQ(first->found, 0);
  EXPECT_EQ(second->found, 3);
  EXPECT_EQ(third->found, 5);
  EXPECT_EQ(static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[0], 9);

  // A stop asked for while the second effect runs: its abort callback says
  // so, and the third effect does not run.
  CancelOnRequest observer;
  second->stopHere = [&] { observer.requested = true; };
  // The first frame left 5 here. Without the reset the last check could not tell that the effect
  // was skipped.
  third->found = -1;
  RenderParams s;
  s.width = s.height = 8;
  // The same bitmap is used again, and the frame counts as cancelled although all its pixels were
  // done.
  EXPECT_EQ(renderer.Render(scene(), 0, s, bm, &observer), RenderStatus::Cancelled);
  EXPECT_TRUE(second->aborted);
  EXPECT_EQ(third->found, -1);
}

TEST_F(RendererTest, ACancelledFrameStillEndsItsAtmosphericsAndSkipsTheEffects) {
  AddPlane(50);
  AddTopCamera(100);
  auto* atmos = new RecordingAtmos;
  scene().AddAtmosphere(atmos);
  auto* effect = new RecordingEffect;
  scene().AddEffect(effect);
  RenderParams s;
  s.width = s.height = 64;
  Bitmap bm;
  CancelAtOnce cancel;
  EXPECT_EQ(renderer.Render(scene(), 0, s, bm, &cancel), RenderStatus::Cancelled);
  ASSERT_FALSE(atmos->events.empty());
  // Whether any pixel was shaded is left open. What counts is that an atmospheric that was begun
  // is also ended, so that it can release what it set up.
  EXPECT_EQ(atmos->events.back(), "end");
  EXPECT_EQ(effect->applied, 0);
}

// Offers a layer whose values follow the sample column, to check their averages.
class LayeredAtmos : public Atmospheric, public IAtmosPixelLayers {
 public:
  void* GetInterface(uint32_t id) override {
    // The cast is needed because the result is a void pointer: the layers base lies at another
    // address within the object than the Atmospheric base, and the caller turns the pointer
    // straight back into IAtmosPixelLayers.
    return id == ATMOS_PIXEL_LAYERS_INTERFACE ? static_cast<IAtmosPixelLayers*>(this) : nullptr;
  }
  // 8 pixels times 4 samples: the layer is as large as the grid of samples, not the image.
  int LayerWidth() const override { return 32; }
  int LayerHeight() const override { return 32; }
  void LayerPixel(int x, int y, Color& emitted, Color& opacity) const override {
    emitted = Color(float(x), 2.0f, 0.0f);
    // The blue is 1 in every fourth sample row and 0 in the others, so each pixel averages to
    // 0.25.
    opacity = Color(0.25f, 0.25f, float(y % 4 == 0));
  }
};

struct AntiAliasTest : RendererTest {
  // A 45-unit plane in a 100-unit top view of 8 × 8 pixels: its left edge
  // at -22.5 crosses pixel column 2 ([-25, -12.5)), whose four sample
  // columns lie at -23.4, -20.3, -17.2 and -14.1: three of them on the plane.
  void SetUp() override {
    AddPlane(45, 0xFFFFFF);
    AddTopCamera(100);
    AddSun(0, Color(1, 1, 1), 1);
  }
  RenderParams Params(int samples, int threads) {
    RenderParams s;
    s.width = s.height = 8;
    s.samples = samples;
    s.threads = threads;
    // The plane is white and the background pure blue, so the red of a mixed pixel comes from the
    // plane alone.
    s.background = Color(0.0f, 0.0f, 1.0f);
    return s;
  }
};

TEST_F(AntiAliasTest, EdgePixelsAverageTheirSamplesAndKeepTheNearestSurface) {
  Bitmap bm;
  ASSERT_EQ(renderer.Render(scene(), 0, Params(4, 3), bm), RenderStatus::Done);
  ASSERT_EQ(bm.Width(), 8);
  const RGBA edge = bm.Pixel(2, 4), inside = bm.Pixel(4, 4), outside = bm.Pixel(0, 4);
  // Row 4 lies wholly within the plane's height, so only the columns count: three of four are on
  // the plane, 12 of the 16 samples.
  EXPECT_FLOAT_EQ(edge.r, 0.75f * inside.r);
  EXPECT_FLOAT_EQ(edge.b, 0.75f * inside.b + 0.25f * outside.b);
  EXPECT_FLOAT_EQ(edge.a, 0.75f);  // the background is transparent without atmospherics
  EXPECT_EQ(bm.CoverageChannel()[4 * 8 + 2], 191);  // 0.75 · 255, rounded
  // Depth and id are not averaged. A mean with the empty background's depth would name a place
  // where no surface is.
  EXPECT_EQ(bm.ZChannel()[4 * 8 + 2], bm.ZChannel()[4 * 8 + 4]);
  EXPECT_EQ(bm.ObjectIdChannel()[4 * 8 + 2], 1);
  // Column 1 ends at -25, short of the plane's edge at -22.5, so none of its samples hit.
  EXPECT_EQ(bm.ObjectIdChannel()[4 * 8 + 1], 0);
}

TEST_F(AntiAliasTest, SampledFramesAreTheSameBitsOnAnyThreadCount) {
  scene().AddAtmosphere(new FogAtmos);
  Bitmap one, many;
  ASSERT_EQ(renderer.Render(scene(), 0, Params(3, 1), one), RenderStatus::Done);
  ASSERT_EQ(renderer.Render(scene(), 0, Params(3, 7), many), RenderStatus::Done);
  EXPECT_EQ(std::memcmp(one.Pixels().data(), many.Pixels().data(), one.Pixels().size() * sizeof(RGBA)), 0);
  EXPECT_EQ(std::memcmp(one.ZChannel(), many.ZChannel(), 64 * sizeof(float)), 0);
  // One sample is the plain render.
  Bitmap plain = Render(8, 8, 2, Color(0.0f, 0.0f, 1.0f));
  // Both frames contain the fog and use different numbers of threads, so this compares the sampled
  // path with the default one bit by bit.
  Bitmap single;
  ASSERT_EQ(renderer.Render(scene(), 0, Params(1, 5), single), RenderStatus::Done);
  EXPECT_EQ(std::memcmp(plain.Pixels().data(), single.Pixels().data(), 64 * sizeof(RGBA)), 0);
}

TEST_F(AntiAliasTest, ExtrasNameWhatCoversEachPixel) {
  auto* fog = new RecordingAtmos(Color());  // halves the transmittance: opacity 0.5
  fog->SetInstanceName("Haze");
  scene().AddAtmosphere(fog);
  auto* layered = new LayeredAtmos;
  layered->SetInstanceName("Layered");
  scene().AddAtmosphere(layered);
  RenderParams s = Params(4, 2);
  s.extras = RENDER_EXTRA_COVERAGE | RENDER_EXTRA_ATMOS_LAYERS;
  Bitmap bm;
  RenderExtras extras;
  ASSERT_EQ(renderer.Render(scene(), 0, s, bm, nullptr, &extras), RenderStatus::Done);
  EXPECT_EQ(extras.nodeNames, (std::vector<std::string>{"Plane"}));
  // These ids count from 1, so id 1 is nodeNames[0]. The matte's names below count from 0.
  EXPECT_EQ(extras.id[4 * 8 + 2], 1);
  EXPECT_EQ(extras.id[4 * 8 + 1], 0);
  const CoverageMatte& m = extras.coverage;
  ASSERT_EQ(m.names, (std::vector<std::string>{"Plane", "Haze", "Layered"}));
  // The edge pixel: the haze (in front) holds half of every sample, the
  // plane half of the three quarters it fills; the layered effect is clear.
  const CoverageEntry* e = m.Pixel(2, 4, 8);
  // Entries come with the largest coverage first: name 1 is the haze with 0.5, then name 0, the
  // plane, with 0.5 * 0.75 = 0.375. A name of -1 ends the list.
  EXPECT_EQ(e[0].name, 1);
  EXPECT_FLOAT_EQ(e[0].coverage, 0.5f);
  EXPECT_EQ(e[1].name, 0);
  EXPECT_FLOAT_EQ(e[1].coverage, 0.375f);
  EXPECT_EQ(e[2].name, -1);
  const CoverageEntry* bg = m.Pixel(0, 0, 8);
  // The haze lies over the background too and is the only entry there; the background itself gets
  // none.
  EXPECT_EQ(bg[0].name, 1);
  EXPECT_EQ(bg[1].name, -1);
  // Only the effect that offers layers has them, averaged over the samples.
  ASSERT_EQ(extras.atmosLayers.size(), 1u);
  const AtmosphereLayer& layer = extras.atmosLayers[0];
  EXPECT_EQ(layer.name, "Layered");
  // Pixel 2 takes the sample columns 8, 9, 10 and 11, whose mean is 9.5.
  EXPECT_FLOAT_EQ(layer.emitted[4 * 8 + 2].r, 9.5f);  // sample columns 8..11
  EXPECT_FLOAT_EQ(layer.emitted[4 * 8 + 2].g, 2.0f);
  EXPECT_FLOAT_EQ(layer.opacity[4 * 8 + 2].b, 0.25f);  // one sample row in four
}

TEST_F(AntiAliasTest, SampleCountsOutsideTheRangeAreRefused) {
  Bitmap bm;
  for (int samples : {0, -3, RENDER_MAX_SAMPLES + 1}) {
    try {
      renderer.Render(scene(), 0, Params(samples, 1), bm);
      // Reached only if the frame was accepted. The catch clause takes nothing but RenderError, so
      // another kind of exception fails the test as well.
      ADD_FAILURE() << samples;
    } catch (const RenderError& e) {
      // The message must repeat the refused number, so that a user sees which setting is meant.
      EXPECT_NE(std::string(e.what()).find("samples " + std::to_string(samples)), std::string::npos) << e.what();
    }
  }
}

TEST_F(RendererTest, UnrenderableScenesAreRefused) {
  AddPlane(50);
  RenderParams s;
  Bitmap bm;
  EXPECT_THROW(renderer.Render(scene(), 0, s, bm), RenderError);  // no camera
  AddTopCamera(100);
  s.width = 0;
  EXPECT_THROW(renderer.Render(scene(), 0, s, bm), RenderError);
  s.width = 10;
  // The node exists but holds a plane, so being found in the scene is not enough to serve as a
  // camera.
  s.camera = scene().GetINodeByName("Plane");
  EXPECT_THROW(renderer.Render(scene(), 0, s, bm), RenderError);
  // A frame past the memory budget is refused before anything is allocated.
  s.camera = nullptr;
  s.width = s.height = 30000;
  // 30000 × 30000 pixels with 16 samples are 14.4 billion samples. That is more than 32 bits can
  // count, so the estimate needs wider arithmetic.
  s.samples = 4;
  GetMemoryBudget()->SetLimit(uint64_t(1) << 30);
  try {
    renderer.Render(scene(), 0, s, bm);
    ADD_FAILURE() << "rendered";
  } catch (const RenderError& e) {
    EXPECT_STREQ(
        e.what(),
        "the image of 30000x30000 pixels at 4x4 samples needs about 529 GiB, more than the "
        "memory budget of 1.0 GiB (--max-memory)");
  }
  // The budget is shared by the whole process, so the limit of 1 GiB must not stay in force for
  // later tests.
  GetMemoryBudget()->SetLimit(0);
  EXPECT_FALSE(GetMemoryBudget()->HasRefusal());
}

TEST_F(RendererTest, CameraMappingAndRaysAreInverse) {
  INode* target = core->CreateObjectNode(nullptr, "Target");
  target->GetTMController()->SetPosition(0, {10, 20, 5});
  AddPerspectiveCamera({-50, -100, 80}, target, 90);
  INode* top = AddTopCamera(100);
  for (INode* cam : {scene().GetINodeByName("Cam"), top}) {
    RenderGlobalContext gc = MakeRenderContext(cam, 0, 200, 100);
    // The points include two corners, the centre and one between pixel centres, so a mistake in
    // scale, sign or offset shows in at least one.
    for (Point2 s : {Point2(0, 0), Point2(37.5f, 81.25f), Point2(200, 100), Point2(100, 50)}) {
      Point3 o, d;
      CameraRay(gc, s.x, s.y, o, d);
      // Every point along the ray must map to the same place on the screen; the distance of 40 is
      // arbitrary.
      Point2 back = gc.MapToScreen(o + d * 40.0f);
      EXPECT_NEAR(back.x, s.x, 1e-3f);
      EXPECT_NEAR(back.y, s.y, 1e-3f);
    }
  }
  // A look-at target projects to the centre; a 90° field of view puts the
  // point at 45° to the right on the right edge.
  RenderGlobalContext gc = MakeRenderContext(scene().GetINodeByName("Cam"), 0, 200, 100);
  Point2 centre = gc.MapToScreen(Point3(10, 20, 5) * gc.worldToCam);
  EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
  // At 90° the half width equals the depth, so x = 7 at depth 7 is the right edge: 100 + 100 =
  // 200.
  EXPECT_NEAR(gc.MapToScreen(Point3(7, 0, -7)).x, 200.0f, 1e-3f);
  // The field of view is the horizontal one and pixels are square, so the same offset upwards is
  // also 100 pixels. That lands at -50, above the image, and is not clamped.
  EXPECT_NEAR(gc.MapToScreen(Point3(0, 7, -7)).y, 50.0f - 100.0f, 1e-3f);
}

TEST_F(RendererTest, AnimatedCameraNodesMoveTheView) {
  INode* cam = AddTopCamera(100);
  cam->GetTMController()->SetKey(TransformController::POSITION, 0, {0, 0, 100});
  cam->GetTMController()->SetKey(TransformController::POSITION, 1600, {40, 0, 100});
  // The camera's matrix is worked out for the time passed in, so the same node gives two
  // positions, exactly those of its keys.
  EXPECT_EQ(MakeRenderContext(cam, 0, 10, 10).camToWorld.GetTrans(), Point3(0, 0, 100));
  EXPECT_EQ(MakeRenderContext(cam, 1600, 10, 10).camToWorld.GetTrans(), Point3(40, 0, 100));
}

TEST(RenderClasses, AreRegisteredByName) {
  // This test does not use the fixture, so it registers the classes itself.
  RegisterBuiltinClasses();
  struct Case {
    const char* name;
    SClass_ID sclass;
    Class_ID id;
  };
  for (Case c : {Case{"camera", CAMERA_CLASS_ID, PERSP_CAMERA_CLASS_ID},
                 Case{"ortho camera", CAMERA_CLASS_ID, ORTHO_CAMERA_CLASS_ID},
                 Case{"omni light", LIGHT_CLASS_ID, OMNI_LIGHT_CLASS_ID},
                 Case{"directional light", LIGHT_CLASS_ID, DIR_LIGHT_CLASS_ID}}) {
    ClassDesc* d = TheClassDirectory().FindByName(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    Animatable* a = d->Create(false);
    EXPECT_EQ(a->SuperClassID(), c.sclass) << c.name;
    EXPECT_EQ(a->ClassID(), c.id) << c.name;
    // The object was never put into a scene, so the test has to free it.
    a->DeleteThis();
  }
}

TEST(RealPixel, KeepsColoursBeyondOneWithinItsPrecision) {
  for (Color c : {Color(0, 0, 0), Color(1, 0.5f, 0.25f), Color(40, 3, 0.01f), Color(1e-3f, 2e-3f, 0)}) {
    Color back = ExpandRealPixel(MakeRealPixel(c.r, c.g, c.b));
    // The error is measured against the largest component. For (40, 3, 0.01) it may be 40 / 128 =
    // 0.3125, so the 0.01 can be lost altogether. The tiny addition keeps the tolerance above 0
    // for black.
    float tol = std::max({c.r, c.g, c.b}) / 128.0f + 1e-12f;
    EXPECT_NEAR(back.r, c.r, tol);
    EXPECT_NEAR(back.g, c.g, tol);
    EXPECT_NEAR(back.b, c.b, tol);
  }
  // Negative components cannot be stored and become 0, which gives the same pixel as an empty
  // background.
  EXPECT_EQ(MakeRealPixel(-1, -2, -3), RealPixel{});
}

}  // namespace
