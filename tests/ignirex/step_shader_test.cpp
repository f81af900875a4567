// The fire's step-wise shading as a volume-marching renderer drives it: the
// steps composited in order give Shade's result, rays without flames end at
// once, shadow rays get black steps, and an active interface quiets Shade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TenFlames.h"
#include "host/step_shading.h"

namespace {
struct StepShaderTest : TenFlames {
  void SetUp() override {
    TenFlames::SetUp();
    access = static_cast<StepShaderAccess*>(fire->GetInterface(STEP_SHADER_INTERFACE));
    ASSERT_NE(access, nullptr);
    shader = access->getStepShader(nullptr);
    ASSERT_NE(shader, nullptr);
    fire->RenderBegin(0, 0);
    shader->prepare(&rc);
    request.sc = &sc;
    request.origin = Point3(0, 0, 0) * rc.camToWorld;
    query.request = &request;
  }
  void TearDown() override {
    shader->freeRay(&query);
    TenFlames::TearDown();
  }
  // The camera-space end of pixel (x, y)'s ray on a wall 60 units away.
  Point3 farPoint(int x, int y) const {
    return Point3((float(x) + 0.5f - rc.xc) / rc.xscale * -60,
                  (float(y) + 0.5f - rc.yc) / rc.yscale * -60, -60);
  }
  struct Steps {
    Color color{0, 0, 0}, trans{1, 1, 1};
    int count = 0;
    float lastDistance = -1;
    bool ordered = true;
  };
  // The caller's loop: every step composited behind the ones before it.
  Steps march(const Point3& p1) {
    request.p0 = Point3(0, 0, 0);
    request.p1 = p1;
    Steps s;
    shader->beginRay(&query);
    for (shader->nextSample(&query); query.valid; shader->nextSample(&query)) {
      s.ordered = s.ordered && query.distance > s.lastDistance;
      s.lastDistance = query.distance;
      shader->shadeSample(&query);
      for (int k = 0; k < 3; ++k) {
        s.color[k] += query.color[k] * s.trans[k];
        s.trans[k] *= query.transmittance[k];
      }
      ++s.count;
    }
    shader->endRay(&query);
    return s;
  }
  StepShaderAccess* access = nullptr;
  StepShader* shader = nullptr;
  StepRequest request;
  StepQuery query;
};
}  // namespace

TEST_F(StepShaderTest, AnswersItsVersionAndReportsSetActive) {
  EXPECT_EQ(access->version(), 1);
  EXPECT_EQ(access->setActive(1), 1);
  EXPECT_EQ(access->setActive(0), 1);
  EXPECT_EQ(shader->reserved(&query), 0);
}

// Over every pixel of the image the composited steps give the colour and
// transmittance of Shade. Shade stops once the fire is opaque, so the rest
// of the ray can add at most what passes the last 0.0001 of transmittance:
// a dense fire shows that difference, a thin one none.
TEST_F(StepShaderTest, CompositedStepsReproduceShade) {
  for (float density : {1.0f, 40.0f}) {
    fire->SetPBValue(PB_DENSITY, 0, density);
    Interval valid = FOREVER;
    fire->Update(0, valid);
    fire->RenderBegin(0, 0);
    shader->prepare(&rc);
    float worstColor = 0, worstTrans = 0;
    int fiery = 0, opaque = 0;
    for (int y = 0; y < rc.devHeight; ++y)
      for (int x = 0; x < rc.devWidth; ++x) {
        sc.screen = {x, y};
        const Steps steps = march(farPoint(x, y));
        ASSERT_TRUE(steps.ordered) << x << "," << y;
        Color color(0, 0, 0), trans(1, 1, 1);
        fire->Shade(sc, Point3(0, 0, 0), farPoint(x, y), color, trans, false);
        fiery += trans.r < 0.99f;
        opaque += trans.r < 0.0001f;
        for (int k = 0; k < 3; ++k) {
          worstColor = std::max(worstColor, std::fabs(std::min(steps.color[k], 1.0f) - color[k]));
          worstTrans = std::max(worstTrans, std::fabs(steps.trans[k] - trans[k]));
        }
      }
    SCOPED_TRACE("density " + std::to_string(density));
    EXPECT_GT(fiery, 100) << "the image must hold fire";
    const bool dense = density > 1;
    EXPECT_EQ(opaque > 0, dense);
    EXPECT_LT(worstColor, dense ? 1e-4f : 1e-6f);
    EXPECT_LT(worstTrans, dense ? 1e-4f : 1e-6f);
    RecordProperty("worst colour difference at density " + std::to_string(int(density)),
                   std::to_string(worstColor));
    RecordProperty("worst transmittance difference at density " + std::to_string(int(density)),
                   std::to_string(worstTrans));
  }
}

TEST_F(StepShaderTest, RayWithoutFlamesEndsAtTheFirstSample) {
  // Up and away from the flames, and a ray that stops before them.
  for (const Point3& p1 : {Point3(0, 60, -10), Point3(0, 0, -10)}) {
    request.p0 = Point3(0, 0, 0);
    request.p1 = p1;
    shader->beginRay(&query);
    query.valid = 1;
    shader->nextSample(&query);
    EXPECT_EQ(query.valid, 0) << p1.y << " " << p1.z;
    shader->endRay(&query);
  }
  EXPECT_GT(march(farPoint(32, 24)).count, 0) << "the centre ray meets the flames";
}

TEST_F(StepShaderTest, ShadowRaysGetBlackStepsWithTheirTransmittance) {
  const Point3 p1 = farPoint(32, 24);
  request.p0 = Point3(0, 0, 0);
  request.p1 = p1;
  std::vector<Color> normal;
  shader->beginRay(&query);
  for (shader->nextSample(&query); query.valid; shader->nextSample(&query)) {
    shader->shadeSample(&query);
    normal.push_back(query.transmittance);
  }
  shader->endRay(&query);
  ASSERT_GT(normal.size(), 3u);
  sc.mode = SCMODE_SHADOW;
  size_t i = 0;
  bool absorbed = false;
  shader->beginRay(&query);
  for (shader->nextSample(&query); query.valid; shader->nextSample(&query), ++i) {
    shader->shadeSample(&query);
    EXPECT_EQ(query.color, Color(0, 0, 0)) << "step " << i;
    ASSERT_LT(i, normal.size());
    EXPECT_EQ(query.transmittance, normal[i]) << "step " << i;
    absorbed = absorbed || query.transmittance.r < 1;
  }
  shader->endRay(&query);
  EXPECT_EQ(i, normal.size());
  EXPECT_TRUE(absorbed);
}

TEST_F(StepShaderTest, ActiveInterfaceQuietsShadeForCameraRays) {
  access->setActive(1);
  Color color(0.25f, 0.25f, 0.25f), trans(1, 1, 1);
  shade(color, trans);
  EXPECT_EQ(color, Color(0.25f, 0.25f, 0.25f));
  EXPECT_EQ(trans, Color(1, 1, 1));
  EXPECT_GT(march(farPoint(32, 24)).count, 0) << "the steps still come";
  // A light's ray through the fire, a level beyond the camera's, still shades.
  sc.rayLevel = 1;
  shade(color, trans);
  EXPECT_LT(trans.r, 1.0f);
  sc.rayLevel = 0;
  color = Color(0.25f, 0.25f, 0.25f), trans = Color(1, 1, 1);
  access->setActive(0);
  shade(color, trans);
  EXPECT_LT(trans.r, 1.0f);
}

// One query serves ray after ray; a ray the caller forgot to end is ended by
// the next beginRay, and freeRay leaves the query as new.
TEST_F(StepShaderTest, QueryStateLivesUntilFreeRay) {
  const Steps first = march(farPoint(32, 24));
  void* state = query.state;
  ASSERT_NE(state, nullptr);
  request.p1 = farPoint(32, 24);
  shader->beginRay(&query);
  shader->nextSample(&query);
  const Steps again = march(farPoint(32, 24));
  EXPECT_EQ(query.state, state);
  EXPECT_EQ(again.color, first.color);
  EXPECT_EQ(again.trans, first.trans);
  shader->freeRay(&query);
  EXPECT_EQ(query.state, nullptr);
  shader->nextSample(&query);
  EXPECT_EQ(query.valid, 0);
}
