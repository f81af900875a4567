/*
 * Runs the bend and noise modifiers on small point sets and compares the vertices with worked
 * positions or with other runs. Most tests go through Apply, which builds a fresh mesh object,
 * measures its box and calls ModifyObject directly, without a node or a stack. One bend test
 * evaluates a DerivedObject instead, so that a primitive's conversion and the protection of its
 * original are covered too.
 */
#include "host/modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/derived.h"
#include "host/mesh.h"
#include "host/primitives.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A deformable object holding the given points.
std::unique_ptr<TriObject> Points(const std::vector<Point3>& pts) {
  std::unique_ptr<TriObject> tri(CreateNewTriObject());
  tri->mesh.verts = pts;
  return tri;
}

// Runs `mod` once on the points with a context whose box is theirs.
std::vector<Point3> Apply(Modifier& mod, const std::vector<Point3>& pts, TimeValue t = 0) {
  auto obj = Points(pts);
  ModContext mc;
  // The box is measured before the modifier moves anything, so it gives the extent of the input
  // points.
  mc.box = obj->mesh.getBoundingBox();
  ObjectState os(obj.get());
  mod.ModifyObject(t, mc, &os, nullptr);
  // Reads the original object, not os.obj, so this helper suits modifiers that edit points in
  // place; a replacement object would go unseen.
  return obj->mesh.verts;
}

// Picks the overload from the declared parameter type, so callers can pass a float for integer
// parameters too (2.0f is stored as 2). Point3 parameters such as STRENGTH must be set on the
// block directly.
void Set(ParamObject<Modifier>& mod, int i, float v) {
  IParamBlock* pb = mod.GetParamBlock();
  if (pb->GetParameterType(i) == TYPE_FLOAT)
    pb->SetValue(i, 0, v);
  else
    pb->SetValue(i, 0, int(v));
}

TEST(Bend, NinetyDegreesAboutEachAxis) {
  const float L = 10, r = L / (PI / 2);  // the bent axis becomes a quarter circle of radius r
  struct Case {
    const char* what;
    int axis;
    float direction;
    std::vector<Point3> in, out;
  };
  const float c45 = std::cos(PI / 4), s45 = std::sin(PI / 4);
  // With r about 6.37, the point at height 5 turns by 45 degrees to (1.86, 0, 4.50). The point at
  // x = 1 lies one unit nearer the arc's centre (r, 0, 0), so after the quarter turn it ends one
  // unit lower, at r - 1.
  const Case cases[] = {
      {"Z, leaning to +X",
       2,
       0,
       {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}, {1, 0, 10}},
       {{0, 0, 0}, {r - r * c45, 0, r * s45}, {r, 0, r}, {r, 0, r - 1}}},
      {"Z, direction 90 leans to +Y", 2, 90, {{0, 0, 0}, {0, 0, 10}}, {{0, 0, 0}, {0, r, r}}},
      {"X, leaning to +Y", 0, 0, {{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {r, r, 0}}},
      {"Y, leaning to +Z", 1, 0, {{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {0, r, r}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BendMod bend;
    Set(bend, BendMod::ANGLE, 90);
    Set(bend, BendMod::AXIS, float(c.axis));
    Set(bend, BendMod::DIRECTION, c.direction);
    std::vector<Point3> out = Apply(bend, c.in);
    for (size_t i = 0; i < out.size(); ++i) ExpectNear(out[i], c.out[i]);
  }
}

TEST(Bend, ZeroAngleAndFlatExtentLeavePointsAlone) {
  BendMod bend;
  const std::vector<Point3> line = {{0, 0, 0}, {1, 2, 3}, {0, 0, 10}};
  EXPECT_EQ(Apply(bend, line), line);
  Set(bend, BendMod::ANGLE, 45);
  // Both points have z = 1, so there is no length to spread the 45 degrees over.
  const std::vector<Point3> flat = {{0, 0, 1}, {5, 3, 1}};  // no extent along Z
  EXPECT_EQ(Apply(bend, flat), flat);
}

TEST(Bend, BendsAPrimitiveThroughItsDerivedObject) {
  auto* cyl = new CylinderObject;
  cyl->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 20.0f);
  cyl->GetParamBlock()->SetValue(CylinderObject::HEIGHT_SEGMENTS, 0, 8);
  auto* derived = new DerivedObject(cyl);
  auto* bend = new BendMod;
  bend->GetParamBlock()->SetValue(BendMod::ANGLE, 0, 180.0f);
  derived->AddModifier(bend);
  ObjectState os = derived->Eval(0);
  ASSERT_NE(os.obj, nullptr);
  ASSERT_NE(os.obj, cyl);  // the scene's primitive is not modified
  ASSERT_TRUE(os.obj->IsDeformable());
  // Half a turn: the top cap comes down beside the base, 2r = 2·20/π away along X.
  const Box3 box = os.obj->GetDeformBBox(0);
  // The edge of the cap at x = -15 ends outermost: 12.73 + 15 = 27.73.
  EXPECT_NEAR(box.pmax.x, 2 * 20 / PI + 15, 0.1f);
  EXPECT_NEAR(cyl->MeshAt(0).getBoundingBox().pmax.z, 20, 1e-5f);
  derived->DeleteMe();  // takes the cylinder and the bend along
}

TEST(Noise, DeterministicAndZeroStrengthIsIdentity) {
  std::vector<Point3> pts;
  for (int i = 0; i < 20; ++i) pts.emplace_back(i * 3.7f, i * -1.3f, i * 0.9f);
  NoiseMod noise;
  Set(noise, NoiseMod::SCALE, 10);
  EXPECT_EQ(Apply(noise, pts), pts);  // strength 0 by default
  noise.GetParamBlock()->SetValue(NoiseMod::STRENGTH, 0, Point3(0, 0, 5));
  const std::vector<Point3> a = Apply(noise, pts), b = Apply(noise, pts);
  EXPECT_EQ(a, b);
  int moved = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(a[i].x, pts[i].x);  // only the axes with strength move
    EXPECT_EQ(a[i].y, pts[i].y);
    EXPECT_LE(std::fabs(a[i].z - pts[i].z), 5 * 1.1f);
    moved += a[i].z != pts[i].z;
  }
  // Noise can be zero at some points, so 16 moved out of 20 are enough.
  EXPECT_GT(moved, 15);

  struct Change {
    const char* what;
    int param;
    float value;
  };
  // Each variant keeps the scale and strength used for `a` and changes one parameter, so a
  // different result comes from that parameter.
  for (const Change& c :
       {Change{"seed", NoiseMod::SEED, 3}, Change{"fractal", NoiseMod::FRACTAL, 1},
        Change{"phase", NoiseMod::PHASE, 0.5f}}) {
    SCOPED_TRACE(c.what);
    NoiseMod other;
    Set(other, NoiseMod::SCALE, 10);
    other.GetParamBlock()->SetValue(NoiseMod::STRENGTH, 0, Point3(0, 0, 5));
    Set(other, c.param, c.value);
    EXPECT_NE(Apply(other, pts), a);
  }
}

TEST(Noise, AnimatedPhaseMovesThePointsOverTime) {
  NoiseMod noise;
  noise.GetParamBlock()->SetValue(NoiseMod::STRENGTH, 0, Point3(2, 2, 2));
  auto* phase = new Control(1, KeyInterp::Linear);
  const float p0 = 0, p1 = 4;
  phase->SetKey(0, &p0);
  phase->SetKey(1000, &p1);
  noise.GetParamBlock()->SetController(NoiseMod::PHASE, phase);
  const std::vector<Point3> pts = {{13, 27, 41}};
  // The linear keys give phase 0 at time 0 and phase 2 at time 500.
  EXPECT_NE(Apply(noise, pts, 0), Apply(noise, pts, 500));
  EXPECT_EQ(Apply(noise, pts, 250), Apply(noise, pts, 250));
  EXPECT_FALSE(noise.LocalValidity(500).InInterval(501));
}

}  // namespace
