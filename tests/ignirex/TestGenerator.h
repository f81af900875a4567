/*
 * Produces predictable flames, so a build's counts, order and threading can be checked from
 * outside. The mode saved by prepare later decides how serialOf numbers the flames; initFlame
 * turns a serial into a start position, and nextPoint climbs from there one unit per call.
 */
#pragma once
// A generator for exercising the Fire's build: it counts flames by the
// fire's rates, grows straight flames up +Z from its node, and records what
// the build asked of it.

#include <mutex>
#include <vector>

#include "fire/Fire.h"
#include "flames/FlameGenerator.h"
#include "host/node.h"
#include "host/threads.h"

class TestGenerator : public FlameGenerator {
 public:
  TestGenerator(INode* node, Fire* fire, float weight = -1) : FlameGenerator(node, fire), weight_(weight) {}
  int kind() override { return GEN_EMITTER; }
  void prepare(TimeValue, float, BuildMode mode, ProgressWindow*) override {
    mode_ = mode;
    ++prepares;
  }
  void getCounts(TimeValue t, int& killed, int& spawned, float share) override {
    countsFromRates(t, share, killed, spawned);
    shares.push_back(share);
  }
  void getStepCount(TimeValue, int& count) override { count = points; }
  void randomWidths(FlameRecord& rec, float& s, float& e) override { standardWidths(rec, s, e); }
  int pointsPerFlame(FlameRecord&) override { return points; }
  void initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos, Point3& emitPoint,
                 Point3& emitUVW, Point3& normal, Point3& noisePos, const Matrix3*& frame) override {
    Interval valid = FOREVER;
    // The serial sets the x offset, so flame 3 stands three units from the node and its position
    // reveals its number.
    startPos = node->GetObjectTM(fire->frameParams().time, &valid).GetTrans() +
               Point3(float(rec.serial), 0.0f, 0.0f);
    emitPoint = emitUVW = noisePos = startPos;
    normal = Point3(0, 0, 1);
    emitParams[0] = emitParams[1] = emitParams[2] = 0;
    frame = nullptr;
  }
  Point3 tracePosition(FlameRecord& rec, Point3, TimeValue) override { return rec.startPos; }
  void* newPointContext(FlameRecord&) override { return nullptr; }
  Point3 nextPoint(FlameRecord& rec, int i, Point3 current, void*, float& distance,
                   Point3& surfaceNormal, Point3& surfacePoint) override {
    // Bookkeeping runs once per flame, at its first point. The lock covers the resize as well as
    // the write, since flames may grow on several threads. The default skipAt of -1 matches no
    // flame.
    if (i == 0) {
      std::lock_guard lock(mutex);
      threadOf.resize(size_t(fire->flameRecordCount()));
      threadOf[size_t(rec.index)] = GetCurrentThreadId();
      if (rec.index == skipAt) fire->progress().skip = 1;
    }
    distance = 0;
    surfaceNormal = Point3(0, 0, 1);
    surfacePoint = current;
    return current + Point3(0, 0, 1);
  }
  void freePointContext(void*) override {}
  int serialOf(FlameRecord& rec) override {
    const int pct = mode_ == BUILD_VIEWPORT ? fire->frameParams().viewportPercent : 100;
    // Viewport serials are spread out to match the full build's numbering. At 50 percent with
    // serialBase 10, the fourth flame gets (5 + 3) * 100 / 50 = 16; at 100 percent it gets 13.
    // Divisions truncate, and the percentage must not be zero.
    return ((serialBase * pct) / 100 + (rec.index - firstIndex)) * 100 / pct;
  }
  float weight() override { return weight_; }

  int points = 11;
  int prepares = 0;
  int skipAt = -1;
  std::vector<float> shares;
  /// The host thread id (never reused, unlike a system thread id) that grew each flame.
  std::vector<DWORD> threadOf;
  std::mutex mutex;

 private:
  float weight_;
  BuildMode mode_ = BUILD_RENDER;
};
