// The two ray casters against the brute-force reference: for camera rays
// shaded the way the renderer shades them, and for arbitrary rays, the hit
// lists must agree entry for entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FireFixture.h"
#include "host/render.h"
#include "host/renderer.h"
#include "render/BruteForceCaster.h"
#include "render/RayCapsule.h"
#include "render/ScanlineCaster.h"
#include "render/SubdivTree.h"

namespace {

/// Flames given as polylines, cut into segments the way a frame build is.
class FlameSet {
 public:
  // Only stores the flame. Nothing points into flames_ yet, so more can be added until build()
  // runs.
  void add(std::vector<Point3> points, float startWidth, float endWidth) {
    flames_.push_back({std::move(points), startWidth, endWidth, {}, {}, {}});
  }
  // Wraps each polyline in a record and an instance and lets buildSegments cut them all in one go.
  // Call it once per set: instances_ and pointTotal_ are added to, not reset. A set without flames
  // is allowed and gives an empty box.
  void build() {
    // Sized before the loop because instances_ keeps pointers to the elements, which must not move
    // afterwards.
    records_.assign(flames_.size(), FlameRecord{});
    for (size_t i = 0; i < flames_.size(); ++i) {
      Flame& f = flames_[i];
      const size_t n = f.points.size();
      // Plain filler: the same map value everywhere, normals straight up, and a surface that
      // coincides with the centre line.
      f.map.assign(n, 1.0f);
      f.normals.assign(n, Point3(0, 0, 1));
      f.surface = f.points;
      FlameRecord& r = records_[i];
      r.index = r.serial = int(i);
      r.liveIntervals = &interval_;
      r.startWidth = f.startWidth;
      r.endWidth = f.endWidth;
      r.pointCount = int(n);
      // Reads the first point unchecked, so a flame needs at least one.
      r.noisePos = f.points[0];
      // The record borrows these arrays; the Flame in flames_ owns them and has to outlive it.
      r.points = f.points.data();
      r.mapValue = f.map.data();
      r.surfaceNormal = f.normals.data();
      r.surfacePoint = f.surface.data();
      instances_.push_back({&r, &interval_});
      pointTotal_ += int(n);
    }
    FireFrameParams p;
    p.colorShrink = 0;  // every point of a flame is as old as the frame
    bounds = buildSegments(instances_.data(), int(instances_.size()), pointTotal_, p, segments);
  }
  int instanceCount() const { return int(instances_.size()); }

  // The casters get a raw pointer to this array and their hits point to its elements, so it must
  // not be resized or destroyed while a hit list is in use.
  std::vector<FlameSegment> segments;
  Box3 bounds;

 private:
  struct Flame {
    std::vector<Point3> points;
    float startWidth, endWidth;
    std::vector<float> map;
    std::vector<Point3> normals, surface;
  };
  std::vector<Flame> flames_;
  std::vector<FlameRecord> records_;
  std::vector<FlameInstance> instances_;
  // Shared by all flames: every record and instance points to this one interval.
  LiveInterval interval_{0, -1, 1, nullptr};
  int pointTotal_ = 0;
};

/// Rising, wandering flames with their bases spread over a region.
void addRandomFlames(FlameSet& set, unsigned seed, int flames, const Point3& lo, const Point3& hi) {
  // A fixed seed makes the engine give the same sequence on each run, so a failing pixel fails
  // again.
  std::mt19937 rng(seed);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int i = 0; i < flames; ++i) {
    std::vector<Point3> pts{Point3(uni(lo.x, hi.x), uni(lo.y, hi.y), uni(lo.z, hi.z))};
    // Each flame has 6 points, hence 5 spans, and climbs by 2 to 8 per span. 400 flames make 2000
    // spans, which is why the scene test can ask for more than 1500 segments.
    for (int k = 1; k < 6; ++k) pts.push_back(pts.back() + Point3(uni(-3, 3), uni(-3, 3), uni(2, 8)));
    set.add(std::move(pts), uni(1, 3), uni(0.3f, 1.5f));
  }
}

/// A camera at `eye` looking at `target` (+Z up), mapped to a w × h image
/// the way the host's render context maps it.
RenderGlobalContext makeCamera(const Point3& eye, const Point3& target, int w, int h, bool parallel) {
  const Point3 forward = (target - eye).Normalize();
  // The view must not be vertical: the cross product with +Z would be zero and leave no direction
  // to normalize.
  const Point3 right = (forward ^ Point3(0, 0, 1)).Normalize();
  // The camera looks along its own negative z axis, so the third axis points from the target back
  // to the eye.
  const Point3 back = -forward;
  const Point3 up = back ^ right;
  RenderGlobalContext gc;
  gc.devWidth = w;
  gc.devHeight = h;
  gc.camToWorld = Matrix3(right, up, back, eye);
  gc.worldToCam = Inverse(gc.camToWorld);
  gc.xc = 0.5f * float(w);
  gc.yc = 0.5f * float(h);
  if (parallel) {
    gc.projType = PROJ_PARALLEL;
    // The image is 160 world units wide at any size: 40 pixels give 0.25 pixels per unit.
    gc.xscale = float(w) / 160.0f;
  } else {
    gc.projType = PROJ_PERSPECTIVE;
    // Half the width over the tangent of 30 degrees is a 60 degree view: 40 pixels give -20 /
    // 0.577 = -34.6. The sign is negative because points in front of the camera have a negative z
    // to divide by.
    gc.xscale = -0.5f * float(w) / std::tan(DegToRad(30));
  }
  // The opposite sign turns y over, as image rows count downwards while the camera's y axis points
  // up. The equal size keeps pixels square.
  gc.yscale = -gc.xscale;
  return gc;
}

/// The camera ray through the centre of pixel (x, y), to far beyond the fire.
void pixelRay(const RenderGlobalContext& gc, int x, int y, Point3& p0, Point3& p1) {
  Point3 dir;
  CameraRay(gc, float(x) + 0.5f, float(y) + 0.5f, p0, dir);
  p1 = p0 + dir * 2000.0f;
}

// Comparing the bits is stricter than ==: it tells 0 from -0, and two NaNs with the same bits
// count as equal.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

/// Where two hit lists differ ("" when they agree entry for entry, bits included).
std::string difference(const SegmentHits* got, const SegmentHits* want) {
  // A null list counts as an empty one, so a caster may answer a miss either way.
  const int n = got ? got->count : 0, m = want ? want->count : 0;
  if (n != m) return "count " + std::to_string(n) + " instead of " + std::to_string(m);
  for (int i = 0; i < n; ++i) {
    const SegmentHits::Hit &a = got->hits[size_t(i)], &b = want->hits[size_t(i)];
    // Compares segment addresses, not contents, which works because all casters are given the same
    // array. The order of the entries has to agree as well.
    if (a.segment != b.segment || bits(a.tEnter) != bits(b.tEnter) || bits(a.tExit) != bits(b.tExit))
      return "entry " + std::to_string(i) + " differs";
  }
  // Compared only when there are hits; for an empty list these two are not looked at.
  if (n > 0 && (bits(got->tFirst) != bits(want->tFirst) || bits(got->tLast) != bits(want->tLast)))
    return "tFirst/tLast differ";
  return "";
}

/// Hits of a list that the ray really passes through.
int acceptedCount(const SegmentHits* h) {
  int n = 0;
  // A list can hold candidates that the ray misses in the end; their tEnter is HIT_NONE. A null
  // list counts as 0.
  for (int i = 0; h && i < h->count; ++i) n += h->hits[size_t(i)].tEnter != HIT_NONE ? 1 : 0;
  return n;
}

/// The tree's answer checked against the reference over the tree's own ray
/// (which ends where the fire's box ends); a tree miss must be a true miss.
std::string treeDifference(SubdivTree& tree, BruteForceCaster& ref, ShadeContext& sc, const Point3& p0,
                           const Point3& p1) {
  SegmentHits* got = tree.getHits(sc, p0, p1);
  std::string diff;
  if (got) {
    // The reference gets the tree's own origin and direction. tEnter and tExit are measured along
    // the ray, so they could not agree to the last bit on a ray with other ends.
    SegmentHits* want = ref.query(got->origin, got->dir);
    diff = difference(got, want);
    want->release();
    got->release();
  } else {
    // Without a list there is no shortened ray to reuse, so the reference takes the full one. Any
    // entry counts here, even a candidate the ray misses.
    SegmentHits* full = ref.getHits(sc, p0, p1);
    if (full->count != 0) diff = "tree missed " + std::to_string(full->count) + " segments";
    full->release();
  }
  return diff;
}

// Holds the two casters under test and the reference side by side. The order is fixed: set the
// fire's frame parameters, then initAll(), then cameraChanged() before the scanline caster is
// asked for pixels.
struct CasterFixture : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    fire = addFire();
  }
  // All three get the same array, box and instance count; the addresses in their hit lists are
  // comparable only for that reason. The set has to live as long as the casters are used.
  void initAll(FlameSet& set) {
    set.build();
    const auto n = int(set.segments.size());
    for (RayCaster* c : std::initializer_list<RayCaster*>{&scanline, &tree, &brute})
      c->init(fire->frameParams(), set.segments.data(), n, set.bounds, set.instanceCount());
  }
  /// Shades the image row by row, left to right, through both casters and
  /// checks every pixel; returns the accepted hits seen.
  int compareImage(RenderGlobalContext& gc) {
    // The scanline caster works in the image of this camera, so it has to know it before the first
    // pixel.
    scanline.cameraChanged(&gc);
    ShadeContext sc;
    sc.globContext = &gc;
    int accepted = 0;
    for (int y = 0; y < gc.devHeight; ++y)
      for (int x = 0; x < gc.devWidth; ++x) {
        // The scanline caster finds its row from the pixel stored here, not from the ray alone, so
        // both must describe the same pixel.
        sc.screen = {x, y};
        Point3 p0, p1;
        pixelRay(gc, x, y, p0, p1);
        EXPECT_TRUE(scanline.canHandle(sc, p0, p1)) << x << "," << y;
        // Every list that is returned has to be released once. Unlike the tree, the scanline
        // caster is expected to return an empty list for a miss and not null.
        SegmentHits* got = scanline.getHits(sc, p0, p1);
        SegmentHits* want = brute.getHits(sc, p0, p1);
        EXPECT_NE(got, nullptr);
        EXPECT_EQ(difference(got, want), "") << "scanline at pixel " << x << "," << y;
        // Counted on the reference, so the total tells whether the scene was worth testing even if
        // a caster fails.
        accepted += acceptedCount(want);
        if (got) got->release();
        want->release();
        EXPECT_EQ(treeDifference(tree, brute, sc, p0, p1), "") << "tree at pixel " << x << "," << y;
      }
    return accepted;
  }

  Fire* fire = nullptr;
  ScanlineCaster scanline;
  SubdivTree tree;
  BruteForceCaster brute;
};

// One scene for the comparison: a camera, the tree's leaf limits and its two memory budgets in MB.
struct SceneCase {
  const char* name;
  Point3 eye, target;
  bool parallel;
  float minLeafSize;
  int segmentsInLeaf;
  int structureMemoryMB, dataMemoryMB;
  bool expectBehindCamera;  ///< some boxes reach behind the camera
  bool expectExhausted;     ///< a budget runs out mid-build
};

// GoogleTest finds this by name and prints the scene's name instead of the bytes of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class CastersMatchBruteForce : public CasterFixture, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(CastersMatchBruteForce, OnEveryPixel) {
  const SceneCase& c = GetParam();
  // A reference to the fire's own parameters. They must be set before initAll(), which hands them
  // to the casters as they build.
  FireFrameParams& p = fire->frameParams();
  p.minLeafSize = c.minLeafSize;
  p.segmentsInLeaf = c.segmentsInLeaf;
  p.structureMemoryMB = c.structureMemoryMB;
  p.dataMemoryMB = c.dataMemoryMB;
  FlameSet set;
  addRandomFlames(set, 7, 400, Point3(-40, -40, 0), Point3(40, 40, 40));
  initAll(set);
  ASSERT_GT(set.segments.size(), 1500u);

  RenderGlobalContext gc = makeCamera(c.eye, c.target, 40, 30, c.parallel);
  const int accepted = compareImage(gc);
  EXPECT_GT(accepted, 200) << "the rays must meet the fire";

  bool behind = false;
  // A corner whose first value is 1e10 or more marks a box that reaches behind the camera. Looked
  // at after the image pass, when the camera has been set.
  for (const FlameSegment& s : set.segments)
    for (const float* corner : s.corners) behind = behind || corner[0] >= 1e10f;
  EXPECT_EQ(behind, c.expectBehindCamera);
  const SubdivTree::BuildStats stats = tree.buildStats();
  // The comparison above has passed over this same tree, so a build that runs out of memory may
  // leave coarser leaves but must not lose hits.
  EXPECT_EQ(stats.exhausted, c.expectExhausted) << stats.nodes << " nodes";
  // More than one node means that the root was really split.
  EXPECT_GT(stats.nodes, 1);
}

// Each scene changes the first one in a single respect: camera position, projection, leaf size, or
// a budget cut to 1 MB while the other has 64. 1048576 bytes for 21845 nodes is 48 bytes a node.
// The names become part of the test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Scenes, CastersMatchBruteForce,
    ::testing::Values(
        SceneCase{"RandomCloud", {10, -160, 30}, {0, 0, 35}, false, 0.05f, 15, 5, 8, false, false},
        SceneCase{"FromInsideTheFire", {0, 0, 30}, {0, 60, 45}, false, 0.05f, 15, 5, 8, true, false},
        SceneCase{"Orthographic", {30, -160, 40}, {0, 0, 35}, true, 0.05f, 15, 5, 8, false, false},
        SceneCase{"OneSegmentInLeaf", {10, -160, 30}, {0, 0, 35}, false, 0.02f, 1, 64, 64, false, false},
        // 1 MB holds 21845 nodes: far fewer than leaves of 1/1000 of the box need.
        SceneCase{"NodeBudgetRunsOut", {10, -160, 30}, {0, 0, 35}, false, 0.001f, 1, 1, 64, false, true},
        SceneCase{"EntryBudgetRunsOut", {10, -160, 30}, {0, 0, 35}, false, 0.001f, 1, 64, 1, false, true}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST_F(CasterFixture, RayCrossingTheRootSplitReachesBothHalves) {
  // Two upright flames, one on each side of x = 0, the root's split plane.
  FlameSet set;
  set.add({Point3(-20, 0, 0), Point3(-20, 0, 10), Point3(-20, 0, 20)}, 2, 2);
  set.add({Point3(20, 0, 0), Point3(20, 0, 10), Point3(20, 0, 20)}, 2, 2);
  // One segment per leaf forces the tree to split, even with so few segments.
  fire->frameParams().segmentsInLeaf = 1;
  initAll(set);
  // A root with two children makes three nodes, the least that puts the flames on different sides.
  ASSERT_GT(tree.buildStats().nodes, 2);

  ShadeContext sc;  // no render context: camera space is world space
  sc.rayLevel = 1;
  // From the upper side (x > 0) across the plane, and the other way.
  for (float from : {40.0f, -40.0f}) {
    // The first ray meets x = 20 at a quarter of its way, at y = 0.25 and z = 7.5, and x = -20 at
    // three quarters, at y = -0.25 and z = 12.5. Both points lie well inside the flames, which
    // reach from z = 0 to 20.
    const Point3 p0(from, 0.5f, 5), p1(-from, -0.5f, 15);
    SegmentHits* h = tree.getHits(sc, p0, p1);
    ASSERT_NE(h, nullptr);
    // A set, because a flame may be hit in several segments and only the flame's number matters
    // here.
    std::set<int> instances;
    for (int i = 0; i < h->count; ++i) instances.insert(h->hits[size_t(i)].segment->instance);
    EXPECT_EQ(instances, (std::set<int>{0, 1})) << "from x = " << from;
    h->release();
    EXPECT_EQ(treeDifference(tree, brute, sc, p0, p1), "");
  }
}

TEST_F(CasterFixture, CameraInsideAFlameSeesItOnEveryPixel) {
  // A thick flame through the camera, and one passing just beside it.
  FlameSet set;
  set.add({Point3(0, -10, 0), Point3(0, 0, 0), Point3(0, 10, 0)}, 3, 3);
  set.add({Point3(4, -10, -6), Point3(4, 30, 2)}, 1, 1);
  initAll(set);
  // The eye at (0, 1, 0) lies on the axis of the first flame, and the view runs along it.
  RenderGlobalContext gc = makeCamera({0, 1, 0}, {0, 50, 0}, 16, 12, false);
  const int accepted = compareImage(gc);
  // One accepted hit for each pixel at least, so 16 * 12 = 192 or more.
  EXPECT_GE(accepted, gc.devWidth * gc.devHeight) << "every ray starts inside the first flame";
}

TEST_F(CasterFixture, EmptySegmentSetGivesNoHits) {
  FlameSet set;
  initAll(set);
  // With no segments the box stays empty, and the casters have to cope with that in init as well.
  EXPECT_TRUE(set.bounds.IsEmpty());
  RenderGlobalContext gc = makeCamera({0, -100, 0}, {0, 0, 0}, 8, 6, false);
  scanline.cameraChanged(&gc);
  ShadeContext sc;
  sc.globContext = &gc;
  for (int y = 0; y < gc.devHeight; ++y)
    for (int x = 0; x < gc.devWidth; ++x) {
      sc.screen = {x, y};
      Point3 p0, p1;
      pixelRay(gc, x, y, p0, p1);
      // The two casters say "nothing" differently: the tree returns null, the scanline caster an
      // empty list that still has to be released.
      EXPECT_EQ(tree.getHits(sc, p0, p1), nullptr);
      SegmentHits* h = scanline.getHits(sc, p0, p1);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->count, 0);
      h->release();
    }
}

TEST_F(CasterFixture, FinishedRowsAreFreedAndHeldHitsStayIntact) {
  FlameSet set;
  addRandomFlames(set, 3, 200, Point3(-40, -40, 0), Point3(40, 40, 40));
  initAll(set);
  RenderGlobalContext gc = makeCamera({10, -160, 30}, {0, 0, 35}, 24, 16, false);
  scanline.cameraChanged(&gc);
  ShadeContext sc;
  sc.globContext = &gc;
  // Returns the list still held, after checking it against the reference. The caller releases it,
  // at once or later.
  auto shade = [&](int x, int y) {
    sc.screen = {x, y};
    Point3 p0, p1;
    pixelRay(gc, x, y, p0, p1);
    SegmentHits* h = scanline.getHits(sc, p0, p1);
    SegmentHits* want = brute.getHits(sc, p0, p1);
    EXPECT_EQ(difference(h, want), "") << x << "," << y;
    want->release();
    return h;
  };
  // Half of the 24 pixels, so the row can't be given up yet: its other half is still to come.
  for (int x = 0; x < gc.devWidth / 2; ++x) shade(x, 0)->release();
  EXPECT_EQ(scanline.builtRowCount(), 1) << "row 0 is half done";
  for (int x = gc.devWidth / 2; x < gc.devWidth; ++x) shade(x, 0)->release();
  EXPECT_EQ(scanline.builtRowCount(), 0) << "row 0 is finished";

  // The last pixel again, its hits held while the thread goes on to row 1
  // and a pixel of row 0 left of the last one: the held list stays as it was.
  SegmentHits* last = shade(gc.devWidth - 1, 0);
  const int lastCount = last->count;
  // A copy of the entries, to compare with after the caster has moved on to other rows.
  std::vector<SegmentHits::Hit> lastHits(last->hits.begin(), last->hits.begin() + lastCount);
  for (int x = 0; x < gc.devWidth / 2; ++x) shade(x, 1)->release();
  shade(3, 0)->release();
  // Row 1 is half done, and row 0 was started anew by stepping back to pixel 3.
  EXPECT_EQ(scanline.builtRowCount(), 2);
  ASSERT_EQ(last->count, lastCount);
  for (int i = 0; i < lastCount; ++i) EXPECT_EQ(last->hits[size_t(i)].segment, lastHits[size_t(i)].segment) << i;
  last->release();

  // Row 1 goes on at pixel 12, where the loop above left it; the rows after it start at 0.
  for (int y = 1; y < gc.devHeight; ++y)
    for (int x = y == 1 ? gc.devWidth / 2 : 0; x < gc.devWidth; ++x) shade(x, y)->release();
  EXPECT_EQ(scanline.builtRowCount(), 1) << "only row 0, restarted at pixel 3, is unfinished";
  // Drops rows that were never finished, such as row 0 here.
  scanline.releaseData();
  EXPECT_EQ(scanline.builtRowCount(), 0);
}

TEST_F(CasterFixture, CameraChangesWhileRaysAreServedMatchBruteForce) {
  FlameSet set;
  addRandomFlames(set, 4, 300, Point3(-40, -40, 0), Point3(40, 40, 40));
  initAll(set);
  RenderGlobalContext gc = makeCamera({10, -160, 30}, {0, 0, 35}, 32, 24, false);
  scanline.cameraChanged(&gc);
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0}, served{0};
  constexpr int THREADS = 4;
  // Thread k takes rows k, k + 4, k + 8 and so on, 6 of the 24 rows each, so no two workers shade
  // the same row. The shade context is local to the thread.
  auto worker = [&](int k) {
    ShadeContext sc;
    sc.globContext = &gc;
    for (int pass = 0; pass < 3; ++pass)
      for (int y = k; y < gc.devHeight; y += THREADS)
        for (int x = 0; x < gc.devWidth; ++x) {
          sc.screen = {x, y};
          Point3 p0, p1;
          pixelRay(gc, x, y, p0, p1);
          SegmentHits* got = scanline.getHits(sc, p0, p1);
          SegmentHits* want = brute.getHits(sc, p0, p1);
          // The reference uses no rows, so its answer stays right whatever the changer does, and
          // any difference belongs to the scanline caster.
          if (!got || difference(got, want) != "") ++mismatches;
          ++served;
          if (got) got->release();
          want->release();
        }
  };
  // The same camera again and again: every change drops the rows while
  // other threads are in the middle of theirs.
  std::thread changer([&] {
    while (!done.load()) scanline.cameraChanged(&gc);
  });
  std::vector<std::thread> threads;
  for (int k = 0; k < THREADS; ++k) threads.emplace_back(worker, k);
  for (auto& t : threads) t.join();
  // Set only after all workers have joined, so the camera keeps changing for as long as rays are
  // served. Without it the changer would never end.
  done = true;
  changer.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Proves that no pixel was skipped: 3 passes over 32 * 24 pixels are 2304 rays.
  EXPECT_EQ(served.load(), 3 * gc.devWidth * gc.devHeight);
}

TEST_F(CasterFixture, ScanlineServesOnlyCameraRaysOfTheImage) {
  FlameSet set;
  addRandomFlames(set, 5, 20, Point3(-40, -40, 0), Point3(40, 40, 40));
  initAll(set);
  RenderGlobalContext persp = makeCamera({0, -160, 30}, {0, 0, 30}, 20, 10, false);
  RenderGlobalContext ortho = makeCamera({0, -160, 30}, {0, 0, 30}, 20, 10, true);
  struct Case {
    const char* name;
    RenderGlobalContext* gc;
    int rayLevel, x, y;
    Point3 p0, p1;
    RaytracingDetection detection;
    bool expected;
  };
  // A point in front of the camera, which looks along negative z; a ray from the origin to it is a
  // true camera ray.
  const Point3 far(0.3f, 0.2f, -500);
  // The image is 20 x 10, so x = 19 and y = 9 are the last valid pixel and 20 or 10 is outside.
  // With a perspective camera the ray's line has to pass close to the origin: 0.44 away is
  // accepted, 0.5 is not. A parallel camera has no such limit.
  const Case cases[] = {
      {"camera ray", &persp, 0, 3, 4, Point3(), far, DETECTION_SMART, true},
      {"camera ray starting in front", &persp, 0, 3, 4, far * 0.1f, far, DETECTION_SMART, true},
      {"reflected ray", &persp, 1, 3, 4, Point3(), far, DETECTION_SMART, false},
      {"always raytrace", &persp, 0, 3, 4, Point3(), far, DETECTION_ALWAYS_RAYTRACE, false},
      {"no render context", nullptr, 0, 3, 4, Point3(), far, DETECTION_SMART, false},
      {"secondary ray off the camera", &persp, 0, 3, 4, Point3(0.5f, 0, 0), Point3(0.5f, 0, -500), DETECTION_SMART, false},
      {"just within the camera's reach", &persp, 0, 3, 4, Point3(0.44f, 0, 0), Point3(0.44f, 0, -500), DETECTION_SMART, true},
      {"off-axis ray, parallel camera", &ortho, 0, 3, 4, Point3(5, 0, 0), Point3(5, 0, -500), DETECTION_SMART, true},
      {"left of the image", &persp, 0, -1, 4, Point3(), far, DETECTION_SMART, false},
      {"right of the image", &persp, 0, 20, 4, Point3(), far, DETECTION_SMART, false},
      {"below the image", &persp, 0, 3, 10, Point3(), far, DETECTION_SMART, false},
      {"last pixel", &persp, 0, 19, 9, Point3(), far, DETECTION_SMART, true},
  };
  for (const Case& c : cases) {
    // The detection mode is handed over through init, so the caster is set up again for each case.
    fire->frameParams().raytracingDetection = c.detection;
    scanline.init(fire->frameParams(), set.segments.data(), int(set.segments.size()), set.bounds, set.instanceCount());
    ShadeContext sc;
    sc.globContext = c.gc;
    sc.rayLevel = c.rayLevel;
    sc.screen = {c.x, c.y};
    EXPECT_EQ(scanline.canHandle(sc, c.p0, c.p1), c.expected) << c.name;
    // The tree takes any ray, also those the scanline caster turns down.
    EXPECT_TRUE(tree.canHandle(sc, c.p0, c.p1)) << c.name;
  }
}

TEST(RayCapsuleTest, AgreesWithDenseSampling) {
  FlameSegment s{};
  std::mt19937 rng(11);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  // Distance from a point to the segment: the foot of the perpendicular, held between the two ends
  // by the clamp. % is the dot product, and lengthSq must not be 0.
  auto distanceToSegment = [&](const Point3& q) {
    const float u = std::clamp(((q - s.p0) % s.d) / s.lengthSq, 0.0f, 1.0f);
    return (q - (s.p0 + s.d * u)).Length();
  };
  int inside = 0, outside = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    s.p0 = Point3(uni(-5, 5), uni(-5, 5), uni(-5, 5));
    // Every fifth segment is parallel to its ray.
    const Point3 dir(uni(-12, 12), uni(-12, 12), uni(-12, 12));
    // A parallel segment has no single closest point to the ray's line, a case that random
    // directions would hardly ever give.
    s.d = trial % 5 == 0 ? dir * uni(0.1f, 0.5f) : Point3(uni(-6, 6), uni(-6, 6), uni(-6, 6));
    s.lengthSq = s.d % s.d;
    s.radius = uni(0.2f, 3);
    s.radiusSq = s.radius * s.radius;
    const Point3 origin(uni(-6, 6), uni(-6, 6), uni(-6, 6));
    constexpr int N = 4000;
    float nearest = 1e30f;
    // The smallest distance over 4001 points of the ray, both ends included. It can be larger than
    // the true minimum but, apart from rounding, not smaller.
    for (int k = 0; k <= N; ++k) nearest = std::min(nearest, distanceToSegment(origin + dir * (float(k) / N)));
    // The length of one sampling step. The longest ray, about 20.8, gives a slack of 0.0052.
    const float slack = dir.Length() / N;  // the true minimum is at most this much smaller
    // A sample inside the radius proves a hit. For a miss the slack is taken off first. Rays that
    // only graze the surface fall between the two limits and are not judged.
    if (nearest < s.radius * 0.999f) {
      EXPECT_TRUE(rayMeetsCapsule(origin, dir, s)) << trial;
      ++inside;
    } else if (nearest - slack > s.radius * 1.001f) {
      EXPECT_FALSE(rayMeetsCapsule(origin, dir, s)) << trial;
      ++outside;
    }
  }
  // Guards against a run in which nearly all trials go unjudged or end on one side.
  EXPECT_GT(inside, 150);
  EXPECT_GT(outside, 300);
  // A ray of length zero is a point.
  s.p0 = Point3(0, 0, 0);
  // A capsule from z = 0 to 4 with radius 1. The first point is 0.5 from the axis and inside; the
  // second lies 1.5 beyond the upper end and outside.
  s.d = Point3(0, 0, 4);
  s.lengthSq = 16;
  s.radiusSq = 1;
  EXPECT_TRUE(rayMeetsCapsule(Point3(0.5f, 0, 2), Point3(), s));
  EXPECT_FALSE(rayMeetsCapsule(Point3(0, 0, 5.5f), Point3(), s));
}

TEST_F(CasterFixture, ConcurrentRaysMatchBruteForce) {
  FlameSet set;
  addRandomFlames(set, 9, 400, Point3(-40, -40, 0), Point3(40, 40, 40));
  initAll(set);
  RenderGlobalContext gc = makeCamera({10, -160, 30}, {0, 0, 35}, 48, 32, false);
  scanline.cameraChanged(&gc);
  constexpr int THREADS = 8;
  std::atomic<int> mismatches{0}, accepted{0};
  // Both casters are shared by 8 threads without a lock here. Each thread takes every eighth row,
  // 4 of the 32, and mixes camera rays with arbitrary ones.
  auto worker = [&](int k) {
    ShadeContext sc;
    sc.globContext = &gc;
    // One generator per thread, as an mt19937 must not be shared without locking. The seeds 100 +
    // k give each thread different rays.
    std::mt19937 rng(unsigned(100 + k));
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int y = k; y < gc.devHeight; y += THREADS)
      for (int x = 0; x < gc.devWidth; ++x) {
        sc.screen = {x, y};
        // Has to be set back for every pixel, since the secondary ray below leaves it at 1.
        sc.rayLevel = 0;
        Point3 p0, p1;
        pixelRay(gc, x, y, p0, p1);
        SegmentHits* got = scanline.getHits(sc, p0, p1);
        SegmentHits* want = brute.getHits(sc, p0, p1);
        if (difference(got, want) != "") ++mismatches;
        accepted += acceptedCount(want);
        if (got) got->release();
        want->release();

        // A secondary ray through the fire's box, in any direction.
        sc.rayLevel = 1;
        // The end points are drawn in world space around the fire and then moved to camera space,
        // in which the casters expect their rays.
        const Point3 a = Point3(uni(-50, 50), uni(-50, 50), uni(-10, 50)) * gc.worldToCam;
        const Point3 b = Point3(uni(-50, 50), uni(-50, 50), uni(-10, 50)) * gc.worldToCam;
        if (treeDifference(tree, brute, sc, a, b) != "") ++mismatches;
      }
  };
  std::vector<std::thread> threads;
  for (int k = 0; k < THREADS; ++k) threads.emplace_back(worker, k);
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Equal lists would also come from rays that all miss, so a fair number of real hits is
  // required.
  EXPECT_GT(accepted.load(), 1000);
}

}  // namespace
