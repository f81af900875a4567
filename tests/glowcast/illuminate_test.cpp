// The fire light at render time: where sublights go, what they are coloured,
// and how a shading sample sums them.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "LightFixture.h"

namespace {

// A light with every flame point a sublight and multiplier 50, so the
// effective multiplier is 0.1.
struct IlluminateTest : LightFixture {
  // The base fixture must run first, since it creates the light whose blocks are set here. Dither
  // 0 makes a sample use every sublight, which expected relies on.
  void SetUp() override {
    LightFixture::SetUp();
    general()->SetValueByID(PG_NTH_FLAME, 0, 1);
    general()->SetValueByID(PG_NTH_POINT, 0, 1);
    general()->SetValueByID(PG_MULTIPLIER, 0, 50.0f);
    general()->SetValueByID(PG_DITHER, 0, 0.0f);
  }
  // What the sum gives for sublights at `lights` with colour K, seen from p
  // with normal n: Σ K c², c the facing term after attenuation.
  static Color expected(const std::vector<Point3>& lights, const Point3& p, const Point3& n, const Color& K,
                        float attenEnd = 1000, bool shade = true) {
    // For p = (0, -10, 1), n = (0, 1, 0) and a light at the origin, the distance is 10.05, the
    // cosine 0.995 and the attenuation 0.990. So c is 0.985, and the light adds 0.970 K before the
    // final 0.1.
    Color sum;
    for (const Point3& s : lights) {
      const Point3 d = p - s;
      const float dist = d.Length();
      // d runs from the light to the point, against a normal that faces the light, hence the minus
      // sign.
      float c = shade ? -DotProd(d, n) / dist : 1.0f;
      // The falloff is linear and reaches zero at attenEnd: with 1000, a light 10 units away keeps
      // 0.99.
      c *= 1 - dist / attenEnd;
      sum += K * (c * c);
    }
    return sum * 0.1f;
  }
};

TEST_F(IlluminateTest, EverySublightCountsWithoutDitheringAndNothingIsDrawn) {
  StandInFire* fire = addFire();
  fire->addFlame(0, 4);
  update();
  ASSERT_EQ(light->sublights.size(), 4u);
  EXPECT_EQ(fire->updates, 1) << "the light runs the fire's update";
  const Point3 p(0, -10, 1), n(0, 1, 0);
  const Color c = illuminate(p, n);
  const Color want = expected({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, p, n, fire->emit);
  EXPECT_NEAR(c.r, want.r, 1e-5f);
  EXPECT_NEAR(c.g, want.g, 1e-5f);
  EXPECT_NEAR(c.b, want.b, 1e-5f);
  // With dither 0 no sublight is left out, so no random choice has to be made.
  EXPECT_EQ(IgnirexLightDesc::LastDraws(), 0);
  // Cached colours: every sample traced once, at the first sample only.
  EXPECT_EQ(fire->shades.load(), 4 * 6);
  // The fire records the screen x it was shaded with, and -1 marks a ray that belongs to no pixel,
  // although this sample was taken at x = 3.
  EXPECT_EQ(fire->lastScreenX, -1) << "light rays are no camera rays of a pixel";
  illuminate(p, n);
  EXPECT_EQ(fire->shades.load(), 4 * 6);
  // A cosine is at most 1, so a sum above 3 needs all four sublights. Here each is at least 0.98.
  EXPECT_GT(lastCosineSum, 3.0f);
}

TEST_F(IlluminateTest, ManySublightsAreColouredOnHelperThreadsEachSampleOnce) {
  StandInFire* fire = addFire();
  // Forty flames on a grid of 8 by 5, with 4 points each, give 160 sublights and 960 traces to
  // share out.
  for (int k = 0; k < 40; ++k) fire->addFlame(k, 4, Point3(float(k % 8), float(k / 8), 0));
  update();
  ASSERT_EQ(light->sublights.size(), 160u);
  GetCOREInterface()->SetProcessorCount(8);
  illuminate(Point3(0, -10, 1), Point3(0, 1, 0));
  EXPECT_EQ(fire->shades.load(), 160 * 6) << "every sample traced once";
  for (const LightPoint& s : light->sublights) {
    EXPECT_EQ(s.color, fire->emit);
    EXPECT_TRUE(s.active);
  }
  // The core interface outlives this test, so the count of 8 must not carry over to the next one.
  GetCOREInterface()->SetProcessorCount(0);
}

// Black through dithering is still an answer: Illuminate returns true, unlike for a light that is
// off or whose colouring was cancelled.
TEST_F(IlluminateTest, FullDitheringGivesBlack) {
  addFire()->addFlame(0, 4);
  general()->SetValueByID(PG_DITHER, 0, 1.0f);
  update();
  bool lit = false;
  EXPECT_EQ(illuminate({0, -10, 1}, {0, 1, 0}, 3, 4, &lit), Color());
  EXPECT_TRUE(lit);
}

TEST_F(IlluminateTest, DitheringOutsideItsRangeCountsAsTheNearerEnd) {
  addFire()->addFlame(0, 4);
  const Point3 p(0, -10, 1), n(0, 1, 0);
  update();
  const Color every = illuminate(p, n);
  // Both ends of the range must differ, or the comparisons below would hold whatever the dither
  // did.
  ASSERT_NE(every, Color());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative values and NaN act as 0, where every sublight counts; values above 1 act as 1, which
  // gives black. Neither end draws.
  for (const auto& [dither, want] : {std::pair{-1.0f, every}, std::pair{-3e38f, every}, std::pair{nan, every},
                                     std::pair{2.0f, Color()}, std::pair{3e38f, Color()}}) {
    general()->SetValueByID(PG_DITHER, 0, dither);
    update();
    EXPECT_EQ(illuminate(p, n), want) << "dither " << dither;
    EXPECT_EQ(IgnirexLightDesc::LastDraws(), 0) << "dither " << dither;
  }
}

TEST_F(IlluminateTest, DitheringDrawsAFunctionOfThePixelNotOfTheThread) {
  StandInFire* fire = addFire(Color(0.01f, 0.01f, 0.01f));
  for (int f = 0; f < 10; ++f) fire->addFlame(f, 10, Point3(float(f) * 3, 0, 0));
  general()->SetValueByID(PG_DITHER, 0, 0.5f);
  update();
  const Point3 p(10, -20, 5), n(0, 1, 0);
  std::vector<Color> first;
  for (int x = 0; x < 16; ++x) first.push_back(illuminate(p, n, x, 7));
  // Ten flames of ten points make 100 sublights, and dither 0.5 draws 50 of them.
  EXPECT_EQ(IgnirexLightDesc::LastDraws(), 50);
  int differ = 0;
  for (int x = 1; x < 16; ++x) differ += first[size_t(x)] == first[0] ? 0 : 1;
  // Two pixels may happen to sum to the same colour, so more than 10 of the other 15 have to
  // differ, not all of them.
  EXPECT_GT(differ, 10) << "each pixel draws its own subset";
  // The same pixels, in another order and on other threads, give the same bits.
  std::vector<Color> again(16);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      ShadeContext own = sc;
      // Thread k takes every fourth pixel downwards from 15 - k: thread 0 does 15, 11, 7, 3 and
      // thread 3 does 12, 8, 4, 0. Each pixel is done once, so the threads write separate elements
      // and need no lock.
      for (int x = 15 - k; x >= 0; x -= 4) {
        own.point = p;
        own.normal = n;
        own.screen = {x, 7};
        Color c;
        Point3 dir;
        float dot = 0, coef = 0;
        desc->Illuminate(own, n, c, dir, dot, coef);
        again[size_t(x)] = c;
      }
    });
  for (std::thread& t : threads) t.join();
  // The comparison is exact, so even adding the same sublights up in another order could break it.
  EXPECT_EQ(again, first);
}

TEST_F(IlluminateTest, OneLightOnTwoNodesColoursItsSublightsOnce) {
  // A fire slow to shade, so that both nodes' first samples overlap the colouring.
  struct SlowFire : StandInFire {
    void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color, Color& trans, bool bg) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      StandInFire::Shade(sc, p0, p1, color, trans, bg);
    }
  };
  auto* fire = new SlowFire;
  ip->AddAtmosphere(fire);
  light->addLightAtmosphere(fire);
  fire->addFlame(0, 4);
  // Both nodes share one light object and so one list of sublights, while each gets a descriptor
  // of its own.
  INode* other = ip->CreateObjectNode(light, "IgnirexLight_02");
  update();
  IgnirexLightDesc second(light, other);
  ASSERT_EQ(second.Update(0, &rgc, true, true), 1);
  second.UpdateViewDepParams(rgc.worldToCam);
  fire->shades = 0;
  std::vector<Color> got(8);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      ShadeContext own = sc;
      own.point = Point3(0, -10, 1);
      own.normal = Point3(0, 1, 0);
      own.screen = {k, 0};
      // A starting gate: each thread spins until all eight have arrived, so that their first
      // samples reach the uncoloured sublights together.
      ++ready;
      while (ready < 8) std::this_thread::yield();
      Color c;
      Point3 dir;
      float dot = 0, coef = 0;
      (k % 2 ? static_cast<ObjLightDesc*>(&second) : desc)->Illuminate(own, own.normal, c, dir, dot, coef);
      got[size_t(k)] = c;
    });
  for (std::thread& t : threads) t.join();
  // Four sublights of six samples make 24 traces; colouring them once per node would make 48.
  EXPECT_EQ(fire->shades.load(), 4 * 6) << "every sample traced once, for both nodes";
  // The threads sample different pixels, but with dither 0 the pixel has no say, and both nodes
  // stand at the same place, so all eight colours must be equal.
  for (const Color& c : got) EXPECT_EQ(c, got[0]);
  EXPECT_GT(got[0].r, 0.0f);
}

// Ray-traced shadows answered as told, the same for every point.
struct FixedShadows : ShadowType {
  struct Gen : ShadowGenerator {
    explicit Gen(float f) : f(f) {}
    int Update(TimeValue, RenderGlobalContext*, const Matrix3&, float, float, float) override { return 1; }
    float Sample(ShadeContext&, const Point3&, const Color&) override { return f; }
    float f;
  };
  // The factor f is what each sample returns: 0 is full shadow, 1 is none.
  explicit FixedShadows(float f) : f(f) {}
  bool CanDoOmni() override { return true; }
  ShadowGenerator* CreateShadowGenerator(ObjLightDesc*) override { return new Gen(f); }
  float f;
};

TEST_F(IlluminateTest, SublightsInFullShadowAreNotTracedAndGiveTheShadowColour) {
  StandInFire* fire = addFire(Color(0.5f, 0.5f, 0.5f));
  fire->addFlame(0, 2);
  general()->SetValueByID(PG_EMITTYPE, 0, EMIT_RAYTRACED);
  shadow()->SetValueByID(PH_CAST, 0, 1);
  shadow()->SetValueByID(PH_COLOR, 0, Color(0.2f, 0.4f, 0.6f));
  std::string reason;
  const Point3 p(0, -10, 0), n(0, 1, 0);
  for (float f : {0.0f, 1.0f}) {
    ASSERT_TRUE(light->SetShadowType(new FixedShadows(f), reason));
    update(TimeValue(f * 160));
    // Sampling another point first gets the colouring traces out of the way, so the count taken
    // next sees only those of the shading sample itself.
    illuminate(p + Point3(0, 0, 100), n);  // colours the sublights
    const int before = fire->shades.load();
    const Color c = illuminate(p, n);
    if (f == 0) {
      EXPECT_EQ(fire->shades.load(), before) << "nothing to trace in full shadow";
      // The shadow colour is added without the facing or attenuation term: 2 sublights * 0.4 * 0.1
      // = 0.08 in green.
      EXPECT_NEAR(c.g, 2 * 0.4f * 0.1f, 1e-6f) << "each sublight's shadow colour";
    } else {
      EXPECT_EQ(fire->shades.load() - before, 2);
      // One sublight alone would give about 0.049, so passing 0.05 takes both.
      EXPECT_GT(c.r, 0.05f);
    }
  }
}

TEST_F(IlluminateTest, LightLimitKeepsOneSublight) {
  StandInFire* fire = addFire();
  fire->addFlame(0, 5);
  fire->addFlame(1, 5);
  general()->SetValueByID(PG_USE_LIMIT, 0, 1);
  general()->SetValueByID(PG_LIMIT, 0, 1);
  update();
  ASSERT_EQ(light->sublights.size(), 1u);
  // Both flames start at the origin, so this shows that a flame's first point was kept, not which
  // flame it came from.
  EXPECT_EQ(light->sublights[0].position, Point3(0, 0, 0));
}

TEST_F(IlluminateTest, NthFlameAndNthPointPickSerialsAndPoints) {
  StandInFire* fire = addFire();
  for (int serial : {4, 5, 6, 7}) fire->addFlame(serial, 4);
  // Every second flame leaves serials 4 and 6. Were the dead one used, its points 0 and 3 would
  // pass (6 + j) mod 3 = 0 and make three sublights instead of one.
  fire->records[2].dead = 1;  // serial 6: a dead flame's points were never grown
  general()->SetValueByID(PG_NTH_FLAME, 0, 2);
  general()->SetValueByID(PG_NTH_POINT, 0, 3);
  update();
  // Serial 4: points j with (4 + j) mod 3 = 0: j = 2.
  ASSERT_EQ(light->sublights.size(), 1u);
  EXPECT_EQ(light->sublights[0].position, Point3(0, 0, 2));
}

TEST_F(IlluminateTest, NonFireEffectGivesTheRingAroundTheLight) {
  // It overrides nothing, so it offers no flames and the light has to place its sublights by
  // itself.
  struct Fog : Atmospheric {};
  auto* fog = new Fog;
  ip->AddAtmosphere(fog);
  light->addLightAtmosphere(fog);
  general()->SetValueByID(PG_LIGHTS, 0, 4);
  general()->SetValueByID(PG_RADIUS, 0, 50.0f);
  node->GetTMController()->SetPosition(0, {10, 0, 0});
  update();
  ASSERT_EQ(light->sublights.size(), 4u);
  // Four lights stand 90 degrees apart, 50 units from the node at x = 10, beginning on the +X
  // side: 10 + 50 = 60, then 10 - 50 = -40 opposite.
  const Point3 want[4] = {{60, 0, 0}, {10, 50, 0}, {-40, 0, 0}, {10, -50, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(light->sublights[size_t(k)].position.x, want[k].x, 1e-4f) << k;
    EXPECT_NEAR(light->sublights[size_t(k)].position.y, want[k].y, 1e-4f) << k;
  }
  // One light sits at the centre.
  general()->SetValueByID(PG_LIGHTS, 0, 1);
  update(160);
  ASSERT_EQ(light->sublights.size(), 1u);
  EXPECT_EQ(light->sublights[0].position, Point3(10, 0, 0));
  // The ring has no fire to colour it: it lights nothing.
  EXPECT_EQ(illuminate({10, -10, 0}, {0, 1, 0}), Color());
}

TEST_F(IlluminateTest, FacingAwayOrOutOfRangeGivesNothingNotEvenTheShadowColour) {
  addFire()->addFlame(0, 1);
  // White makes the difference visible: a rejected sublight that was treated as shadowed would add
  // white instead of nothing.
  shadow()->SetValueByID(PH_COLOR, 0, Color(1.0f, 1.0f, 1.0f));
  general()->SetValueByID(PG_ATTENEND, 0, 50.0f);
  update();
  EXPECT_EQ(illuminate({0, -10, 0}, {0, -1, 0}), Color()) << "facing away";
  EXPECT_EQ(illuminate({0, -60, 0}, {0, 1, 0}), Color()) << "beyond the attenuation end";
  // The first point again with its normal turned to the light, which shows that the black results
  // come from the rejections and not from a dark setup.
  EXPECT_GT(illuminate({0, -10, 0}, {0, 1, 0}).r, 0.0f);
}

TEST_F(IlluminateTest, ShadeOffCountsEveryFacingSublightFully) {
  StandInFire* fire = addFire();
  fire->addFlame(0, 2);
  general()->SetValueByID(PG_SHADE, 0, 0);
  update();
  // The tilted normal tells the two modes apart: for the first sublight c would be 0.8 * 0.99 =
  // 0.792 with shading, and is 0.99 without.
  const Point3 p(0, -10, 0), n(0.6f, 0.8f, 0);
  const Color c = illuminate(p, n);
  const Color want = expected({{0, 0, 0}, {0, 0, 1}}, p, n, fire->emit, 1000, false);
  EXPECT_NEAR(c.r, want.r, 1e-5f);
}

TEST_F(IlluminateTest, ColourCorrectionAndRaytracedEmission) {
  StandInFire* fire = addFire(Color(0.5f, 0.5f, 0.5f));
  fire->addFlame(0, 1);
  const Point3 p(0, -10, 0), n(0, 1, 0);  // c = 0.99 after attenuation
  const float c2 = 0.99f * 0.99f;
  struct Case {
    int correction, emit;
    float want;
  } cases[] = {{CORRECT_ADD, EMIT_CACHED, 0.6f}, {CORRECT_SUB, EMIT_CACHED, 0.4f},
               {CORRECT_MIX, EMIT_CACHED, 0.6f}, {CORRECT_ADD, EMIT_RAYTRACED, 0.6f}};
  general()->SetValueByID(PG_COLOFFSET, 0, Color(0.1f, 0.1f, 0.1f));
  TimeValue t = 0;
  for (const Case& k : cases) {
    general()->SetValueByID(PG_CORRECTION, 0, k.correction);
    general()->SetValueByID(PG_EMITTYPE, 0, k.emit);
    // Each case moves on to a new time, so the sublights are coloured afresh with its settings
    // instead of keeping the colours of the case before.
    update(t += 160);
    const int before = fire->shades.load();
    // Adding the offset to the fire's 0.5 gives 0.6, and 0.6 * 0.9801 * 0.1 is about 0.0588.
    EXPECT_NEAR(illuminate(p, n).r, k.want * c2 * 0.1f, 1e-6f) << k.correction << " " << k.emit;
    if (k.emit == EMIT_RAYTRACED) {
      EXPECT_EQ(fire->shades.load() - before, 6 + 1) << "colouring, then one ray";
    }
  }
}

TEST_F(IlluminateTest, SamplesWithoutRowsLeaveSublightsInactive) {
  addFire()->addFlame(0, 3);
  // Without rows a sublight has no samples to trace. It is still placed, but gets no colour and
  // stays inactive, so it adds nothing.
  sublight()->SetValueByID(PS_ROWS, 0, 0);
  update();
  ASSERT_EQ(light->sublights.size(), 3u);
  EXPECT_EQ(illuminate({0, -10, 0}, {0, 1, 0}), Color());
  EXPECT_FALSE(light->sublights[0].active);
}

// The defaults give 2 rows of 3 segments at radius 10. Row 0 has z = 10 * 0.5 + 2 = 7; sample 3
// opens row 1 at 120 degrees, with z = -5 + 2 = -3.
TEST_F(IlluminateTest, SampleVectorsFollowRowsSegmentsRadiusAndShift) {
  addFire()->addFlame(0, 1);
  general()->SetValueByID(PG_SHIFT, 0, 2.0f);
  update();
  const std::vector<LightSample>& s = light->sublights[0].samples;
  ASSERT_EQ(s.size(), 6u);
  // Row 0 at polar angle 60 degrees, segment 0 at azimuth 90 degrees.
  EXPECT_NEAR(s[0].vector.x, 0.0f, 1e-4f);
  EXPECT_NEAR(s[0].vector.y, 10 * std::sin(PI / 3), 1e-4f);
  EXPECT_NEAR(s[0].vector.z, 10 * std::cos(PI / 3) + 2, 1e-4f);
  EXPECT_NEAR(s[3].vector.z, 10 * std::cos(2 * PI / 3) + 2, 1e-4f);
  // The length is taken after the shift: about 11.14 for this sample, not the radius of 10.
  EXPECT_NEAR(s[0].length, s[0].vector.Length(), 1e-6f);
}

TEST_F(IlluminateTest, CancelledColouringFailsAndTriesAgain) {
  StandInFire* fire = addFire();
  fire->addFlame(0, 2);
  update();
  services.cancelled = true;
  // Starts as true so that the false expected below has to come from Illuminate.
  bool lit = true;
  illuminate({0, -10, 0}, {0, 1, 0}, 3, 4, &lit);
  EXPECT_FALSE(lit);
  // The colour time stays unset after a cancel, which is what makes the next sample start the
  // colouring again instead of using half-finished colours.
  EXPECT_EQ(light->colourTime, SUBLIGHTS_NEVER_COLOURED);
  services.cancelled = false;
  EXPECT_GT(illuminate({0, -10, 0}, {0, 1, 0}, 3, 4, &lit).r, 0.0f);
  EXPECT_TRUE(lit);
  general()->SetValueByID(PG_ONOFF, 0, 0);
  update(160);
  illuminate({0, -10, 0}, {0, 1, 0}, 3, 4, &lit);
  EXPECT_FALSE(lit) << "a light that is off";
}

TEST_F(IlluminateTest, ShadowAtmospheresFilterTheLight) {
  addFire(Color(0.5f, 0.5f, 0.5f))->addFlame(0, 1);
  // A grey veil: black colour, half transparency.
  struct Veil : Atmospheric {
    void Shade(ShadeContext&, const Point3&, const Point3&, Color&, Color& trans, bool) override {
      trans = trans * 0.5f;
    }
  };
  auto* veil = new Veil;
  ip->AddAtmosphere(veil);
  light->addShadowAtmosphere(veil);
  const Point3 p(0, -10, 0), n(0, 1, 0);
  update();
  // The veil is attached but not yet switched on, so this is the unfiltered reference.
  const float open = illuminate(p, n).r;
  shadow()->SetValueByID(PH_ATMOS_ON, 0, 1);
  update(160);
  EXPECT_NEAR(illuminate(p, n).r, open * 0.5f, 1e-6f);
}

TEST(CubeFaces, EachFaceLooksWhereItsDirectionsGo) {
  // One direction per face, in the order +X, -X, +Y, -Y, +Z, -Z; the component of size 5 decides
  // the face and the smaller ones must not.
  const Point3 directions[6] = {{5, 1, -2}, {-5, 2, 1}, {1, 5, 2}, {-2, -5, 1}, {1, -2, 5}, {2, 1, -5}};
  for (int face = 0; face < 6; ++face) {
    EXPECT_EQ(CubeFaceOf(directions[face]), face);
    const Matrix3 frame = CubeFaceFrame(face, {1, 2, 3});
    // The inverse of the frame takes the world point into the face's own space, where the face
    // looks down -Z.
    const Point3 q = (Point3(1, 2, 3) + directions[face]) * Inverse(frame);
    EXPECT_LT(q.z, 0) << "face " << face << " sees it down its -Z axis";
    // Being nearer the axis than its depth on x and y keeps the point inside a view 90 degrees
    // wide, as six faces need to cover all directions.
    EXPECT_LT(std::fabs(q.x), -q.z);
    EXPECT_LT(std::fabs(q.y), -q.z);
    // A determinant of 1 rules out a mirrored or scaled frame.
    EXPECT_NEAR(frame.Determinant(), 1.0f, 1e-5f);
  }
}

TEST_F(IlluminateTest, ShadowGeneratorsPerSublightAndFace) {
  addFire()->addFlame(0, 2);
  shadow()->SetValueByID(PH_CAST, 0, 1);
  update();
  for (const LightPoint& s : light->sublights) {
    EXPECT_TRUE(s.shadows[0]);
    EXPECT_FALSE(s.shadows[1]) << "one ray-traced generator serves every direction";
  }
  std::string reason;
  // A shadow map covers one view, so each sublight now needs a generator for every one of its six
  // faces.
  ASSERT_TRUE(light->SetShadowType(new ShadowMapType(16), reason));
  update(160);
  for (const LightPoint& s : light->sublights)
    for (const auto& g : s.shadows) EXPECT_TRUE(g);
}

}  // namespace
