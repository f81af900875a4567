// The flame build: the Fire's emitters and parameters at the current frame
// turned into flame records, in passes on worker threads while the calling
// thread waits and services the progress window.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "fire/BuildMemory.h"
#include "fire/Fire.h"
#include "fire/GizmoSample.h"
#include "flames/FlameGenerator.h"
#include "flames/FlameRandom.h"
#include "flames/emitters/FlameEmitter.h"
#include "frame/ValueText.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/threads.h"
#include "host/ui.h"
#include "host/window.h"

/// Makes one build, the flames the fire publishes as its IFireBuild, in its
/// passes; a friend of the Fire.
class FireBuilder {
 public:
  // Binds p to the fire's own frame snapshot rather than a copy, so that snapshot must not be
  // reloaded while run() is working.
  FireBuilder(Fire& fire, BuildMode mode) : f(fire), p(fire.params_), mode(mode) {}
  void run();

 private:
  void runThreads(int count, void (FireBuilder::*work)(int, int, int), int n);
  void wait(std::vector<HANDLE>& handles);
  void pass0a(int, int, int);
  void pass0b();
  void numberFlames();
  void pass0c(int, int, int);
  void initRecords(FlameGenerator* g);
  void mapValues(FlameGenerator* g, int nd);
  void tracePositions(FlameGenerator* g, int nd);
  void liveIntervals(FlameGenerator* g);
  void publishInstances();
  void pass1(int thread, int threads, int n);
  void pass2(int thread, int threads, int n);
  void growFlame(FlameRecord& r);
  void setCaption(const char* pass);
  // A skip makes the pass loops end early but, unlike a failure, the build made so far is still
  // published; run() then marks it for rebuilding.
  bool skipped() const { return f.progress_.skip.load(std::memory_order_relaxed) != 0; }
  /// The build stops: the memory budget refused it, or an allocation failed.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  bool admit(uint64_t bytes, const std::string& what);
  void allocationFailed(uint64_t bytes, const std::string& what);
  /// Ends a build that failed: nothing of it is published.
  void abandon();
  /// "history of <frames> frames ('Color shrink' …, 'Flammability' …)".
  std::string historyText(int64_t frames);
  /// The fire's thread count for a pass over n records: never more threads
  /// than records, nor more than a few per processor of the machine (a
  /// thread count from the command line may ask for any number).
  int workerCount(int n) const;
  void step(float delta) {
    if (showProgress) f.progress_.Step(delta);
  }

  Fire& f;
  FireFrameParams& p;
  BuildMode mode;
  bool showProgress = false;
  // Stays 0 without a progress window, so that input messages do not wake wait().
  unsigned wakeMask = 0;
  std::string title;
  // Atomic because worker threads set it while others read it. Once set it stays set for the life
  // of this builder, and run() ends in abandon().
  std::atomic<bool> failed_{false};
  std::vector<FlameGenerator*>& gens() { return f.generators_; }
};

// The old build is dropped before the check for generators, so a fire without them is left with no
// build at all. The busy counter is raised around the build so that the evaluations inside it do
// not set off another rebuild.
void Fire::Prepare(BuildMode mode) {
  if (!NeedsRebuild(mode, params_.time)) return;
  freeBuild();
  if (!hasBlocks() || generators_.empty()) return;
  raiseBusy();
  FireBuilder(*this, mode).run();
  lowerBusy();
}

// Instances point into the records and live intervals held by flames_, so both must go together.
// The build time is left alone; callers that need the rebuild marker set it themselves.
void Fire::freeBuild() {
  flames_.clear();
  delete[] instances_;
  instances_ = nullptr;
  instanceCount_ = 0;
  instancePointTotal_ = 0;
  hasBuild_ = false;
}

// Frees what is needed only while building. Pointers are nulled and lists emptied, so calling it
// again does no harm: it runs at the start of pass 0b and at the end of both finished and
// abandoned builds. Deflector entries keep their nodes and lose only the emitter made for the
// build.
void Fire::freeBuildTables() {
  for (FlameGenerator* g : generators_) {
    delete[] g->killedPerStep;
    delete[] g->spawnedPerStep;
    g->killedPerStep = g->spawnedPerStep = nullptr;
  }
  for (Deflector& d : deflectors_) {
    delete d.emitter;
    d.emitter = nullptr;
  }
  for (GizmoSample* s : gizmoHistory_) delete[] s;
  gizmoHistory_.clear();
  gizmoNodes_.clear();
  for (Point3* pts : pass2Points_) delete[] pts;
  pass2Points_.clear();
  pass2Accumulators_.clear();
}

void FireBuilder::setCaption(const char* pass) {
  if (!showProgress) return;
  f.progress_.Set(0);
  std::string caption = std::string(pass) + " " + title;
  if (caption.size() > 255) caption.resize(255);
  if (f.progress_.window) SetWindowText(f.progress_.window, caption.c_str());
}

// Passes 0a and 0c run on a single worker so that this thread stays free for the progress window,
// while pass 0b and the numbering run here. Each stage needs the tables of the one before and
// starts only if nothing has failed. The results are marked as a build only at the very end.
void FireBuilder::run() {
  Interface* ip = GetCOREInterface();
  // The window needs a manual update type and a host that is not in quiet mode; then either a
  // minimized host or the fire's own switch brings it up.
  showProgress = (ip->IsMinimized() || p.showProgress == 1) && !ip->GetQuietMode() &&
                 p.updateType == UPDATE_MANUAL;
  title = (f.GetInstanceName().empty() ? f.GetName() : f.GetInstanceName()) + " - computing fire";
  if (title.size() > 255) title.resize(255);
  // Clears a skip left from an earlier build, which would otherwise stop the loops of this one at
  // once.
  f.progress_.skip = 0;
  if (showProgress) {
    f.progress_.Open();
    f.progress_.Set(0);
    setCaption("Pass 0:");
    wakeMask = QS_ALLINPUT;
  }
  const int generatorCount = int(gens().size());
  // In pass 0c each generator steps up to 50 for its records, 20 for map values, 20 for traced
  // positions and at most 10 for live intervals. The scale shares this out over the generators:
  // two of them give 0.25.
  f.progress_.scale = 0.5f / float(generatorCount);

  runThreads(1, &FireBuilder::pass0a, 0);
  for (FlameGenerator* g : gens())
    if (g->refused) failed_ = true;
  if (!failed()) pass0b();
  if (!failed()) numberFlames();
  if (!failed()) runThreads(1, &FireBuilder::pass0c, 0);
  if (failed()) return abandon();

  f.progress_.scale = 1.0f;
  setCaption("Pass 1:");
  runThreads(workerCount(f.flames_.count()), &FireBuilder::pass1, f.flames_.count());

  setCaption("Pass 2:");
  const int n = f.flames_.count();
  // Pass 2 works from a copy of the points as pass 1 left them. All copies are made here before
  // any worker starts, so what a worker reads from them does not depend on how far the others have
  // got.
  f.pass2Points_.assign(size_t(n), nullptr);
  f.pass2Accumulators_.assign(size_t(n), Point3());
  for (int k = 0; k < n; ++k) {
    const FlameRecord& r = f.flames_[k];
    // At least one element is allocated, so a null entry in the table can only mean that the copy
    // has not been made. If an allocation fails, abandon() frees the copies already stored.
    Point3* copy = new (std::nothrow) Point3[size_t(std::max(r.pointCount, 1))];
    if (!copy) {
      allocationFailed(uint64_t(std::max(r.pointCount, 1)) * sizeof(Point3), "the dynamics pass of " + FirePlace(f));
      return abandon();
    }
    if (r.points) std::copy(r.points, r.points + r.pointCount, copy);
    f.pass2Points_[size_t(k)] = copy;
  }
  runThreads(workerCount(n), &FireBuilder::pass2, n);

  for (Point3* pts : f.pass2Points_) delete[] pts;
  f.pass2Points_.clear();
  f.pass2Accumulators_.clear();
  if (showProgress) f.progress_.Close();

  for (FlameGenerator* g : gens()) g->release(false);
  f.freeBuildTables();
  // A skipped build stays available for display but carries the rebuild marker, so its unfinished
  // flames are not taken as the result for this time.
  f.builtTime_ = skipped() ? FIRE_NEVER_BUILT : p.time;
  f.builtMode_ = mode;
  f.hasBuild_ = true;
}

// Reads the values from the parameter blocks instead of the snapshot; they serve only to word the
// message.
std::string FireBuilder::historyText(int64_t frames) {
  Interval valid = FOREVER;
  float shrink = 0, flammability = 0;
  f.GetPBValue(PB_COLOR_SHRINK, p.time, shrink, valid);
  f.GetPBValue(PB_FLAMMABILITY, p.time, flammability, valid);
  return "history of " + std::to_string(frames) + " frames ('Color shrink' " + formatFloat(shrink) +
         ", 'Flammability' " + formatFloat(flammability) + ")";
}

// With 64 threads set, 10 records and 8 processors, the minimum is 10 and the cap 32, so 10
// threads run. No records still gives one thread, and an unknown processor count, reported as 0,
// is taken as 1.
int FireBuilder::workerCount(int n) const {
  const int machine = int(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(f.threadCount_, n), 1, 4 * machine);
}

bool FireBuilder::admit(uint64_t bytes, const std::string& what) {
  if (GetMemoryBudget()->Admit(bytes, what)) return true;
  failed_ = true;
  return false;
}

void FireBuilder::allocationFailed(uint64_t bytes, const std::string& what) {
  // Only the first failure of a build is told; the rest follow from it.
  if (!failed_.exchange(true)) GetMemoryBudget()->ReportFailure(bytes, what);
}

// Can be entered at any stage after pass 0a, so it also frees pass-2 copies that may be only
// partly made. The records go last, after the generators and tables that worked on them.
void FireBuilder::abandon() {
  for (Point3* pts : f.pass2Points_) delete[] pts;
  f.pass2Points_.clear();
  f.pass2Accumulators_.clear();
  if (showProgress) f.progress_.Close();
  for (FlameGenerator* g : gens()) g->release(false);
  f.freeBuildTables();
  f.freeBuild();
  // Built again next time, and refused again if nothing changed.
  f.builtTime_ = FIRE_NEVER_BUILT;
  f.builtMode_ = mode;
}

// Worker threads each take one range of the work; the calling thread waits.
void FireBuilder::runThreads(int count, void (FireBuilder::*work)(int, int, int), int n) {
  std::vector<HANDLE> handles;
  for (int i = 0; i < count; ++i) {
    // The lambda copies its arguments because i moves on while the thread runs.
    HANDLE h = CreateThread([this, work, i, count, n] { (this->*work)(i, count, n); });
    if (h) handles.push_back(h);
  }
  wait(handles);
}

// Removes each handle from the running list as its thread ends and returns when none is left. A
// second list keeps the handles, as they may be closed only after the waiting is over.
void FireBuilder::wait(std::vector<HANDLE>& running) {
  std::vector<HANDLE> all = running;
  while (!running.empty()) {
    // Wakes for one finished thread, for input matching wakeMask, or after 200 ms, when the
    // progress window is refreshed. Input is reported as the index just past the last handle.
    DWORD r = MsgWaitForMultipleObjects(DWORD(running.size()), running.data(), false, 200, wakeMask);
    if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + running.size()) {
      size_t k = r - WAIT_OBJECT_0;
      // The finished handle trades places with the last one, which keeps the array dense for the
      // next wait. Order does not matter here.
      std::swap(running[k], running.back());
      running.pop_back();
    } else if (r == WAIT_OBJECT_0 + running.size()) {
      if (!showProgress) continue;
      MSG msg;
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND w = f.progress_.window;
        // Only the progress window and its controls are served during a build.
        if (w && (msg.hwnd == w || IsChild(w, msg.hwnd))) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
    } else if (r == WAIT_TIMEOUT) {
      if (showProgress) f.progress_.Refresh(0.1f);
    }
  }
  for (HANDLE h : all) CloseHandle(h);
}

// Pass 0a: every generator prepares its emitter.
void FireBuilder::pass0a(int, int, int) {
  for (FlameGenerator* g : gens())
    g->prepare(p.time, p.timeSec, mode, showProgress ? &f.progress_ : nullptr);
}

// Pass 0b: history steps, flame counts per step, gizmo history, deflectors.
void FireBuilder::pass0b() {
  f.freeBuildTables();
  const int tpf = GetTicksPerFrame();
  // The span of time in seconds that the history covers. With a history span of 0.5, a colour
  // shrink of 1 and 40 ticks per frame, W is 2 s, or 50 frames, and the table gets 55 entries, a
  // few more than the steps that pass the test below.
  const float W = 2 * p.historySpan + p.colorShrink;
  // The history reaches back at most to the start of the time range.
  const int64_t framesBack = (int64_t(p.time) - TIME_NegInfinity) / tpf + 1;
  const float frames = std::floor(W / (float(tpf) * 0.001f));
  int64_t tableSize = 5;  // also for a span that is not a number: no step passes its test
  // Compared as double before the conversion, because a huge float does not fit an int64_t and
  // converting it would be undefined.
  if (frames >= 0) tableSize = double(frames) + 5 < double(framesBack) ? int64_t(frames) + 5 : framesBack;
  else if (frames > -5) tableSize = int64_t(frames) + 5;
  tableSize = std::max<int64_t>(tableSize, 1);

  int64_t gizmoCount = 0;
  // Only gizmos that still have a target are counted, since null entries get no row of samples
  // later.
  f.refs.walk(FIRE_TYPE_GIZMO, [&](int, const TypedRefList::Entry& e) {
    if (e.target) ++gizmoCount;
    return true;
  });
  // Bytes for one history step: its time, a killed and a spawned count per generator, and one
  // sample per gizmo. The product with the table size saturates, so an enormous history is refused
  // instead of wrapping to a small number.
  const uint64_t perStep = sizeof(TimeValue) + 2 * sizeof(int32_t) * gens().size() +
                           sizeof(GizmoSample) * uint64_t(gizmoCount);
  if (!admit(SaturatingMul(uint64_t(tableSize), perStep),
             "the " + historyText(tableSize) + " of " + FirePlace(f)))
    return;

  std::vector<TimeValue> times;
  times.reserve(size_t(tableSize));
  for (int64_t k = 0; k < tableSize; ++k) {
    TimeValue tk = TimeValue(int64_t(p.time) - k * tpf);
    float tkSec = float(tk) * 0.001f;
    // Entry 0 is the current frame and each further one lies a frame earlier. The test is written
    // negated so that a value that is not a number also ends the loop.
    if (!(p.timeSec - W <= tkSec)) break;
    times.push_back(tk);
  }
  const int64_t steps = int64_t(times.size());

  float totalWeight = 0;
  double wideTotal = 0;
  int infiniteWeights = 0;
  for (FlameGenerator* g : gens()) {
    // The parentheses zero the array, so entries beyond the steps actually used read as 0.
    g->killedPerStep = new (std::nothrow) int32_t[size_t(tableSize)]();
    g->spawnedPerStep = new (std::nothrow) int32_t[size_t(tableSize)]();
    if (!g->killedPerStep || !g->spawnedPerStep)
      return allocationFailed(uint64_t(tableSize) * 2 * sizeof(int32_t), "the history of " + FirePlace(f));
    float w = g->weight();
    if (w > 0) totalWeight += w, wideTotal += w, infiniteWeights += std::isinf(w) ? 1 : 0;
  }
  for (FlameGenerator* g : gens()) {
    // The share stays 1 when the flame number applies per emitter. Otherwise it is split by
    // weight: weights 3 and 1 give 0.75 and 0.25.
    float share = 1;
    float w = g->weight();
    if (p.perEmitter == 0 && totalWeight > 0 && w > 0) {
      // Sizes whose float sum overflows share in double; infinite ones take
      // all, in equal parts.
      if (std::isfinite(totalWeight)) share = w / totalWeight;
      else if (infiniteWeights) share = std::isinf(w) ? 1.0f / float(infiniteWeights) : 0.0f;
      else share = float(double(w) / wideTotal);
    }
    // Both series are running totals per step, newest first. A flame is alive at step s when its
    // serial is at least killed[s] and below spawned[s]; numberFlames() and liveIntervals() rely
    // on this.
    g->getCountSeries(times.data(), steps, share, g->killedPerStep, g->spawnedPerStep);
  }
  f.historyCount_ = int(steps);
  for (FlameGenerator* g : gens()) g->stepCount = int(steps);

  // Gizmo history, in list order; null entries keep their place.
  f.refs.walk(FIRE_TYPE_GIZMO, [&](int, const TypedRefList::Entry& e) {
    // Null nodes are stored too, so that an index means the same gizmo here and in gizmoHistory_.
    f.gizmoNodes_.push_back(static_cast<INode*>(e.target));
    return true;
  });
  for (INode* node : f.gizmoNodes_) {
    GizmoSample* row = nullptr;
    if (node) {
      row = new (std::nothrow) GizmoSample[size_t(std::max<int64_t>(steps, 1))];
      if (!row)
        return allocationFailed(uint64_t(steps) * sizeof(GizmoSample), "the gizmo history of " + FirePlace(f));
    }
    for (int64_t k = 0; row && k < steps; ++k) row[k] = sampleGizmo(node, times[size_t(k)]);
    f.gizmoHistory_.push_back(row);
  }

  // These emitters exist only for the build and are deleted by freeBuildTables(). They share the
  // fire's busy counter.
  for (Fire::Deflector& d : f.deflectors_) {
    d.emitter = createEmitter(d.node, p.time, &f.busyCount_, p.useOriginalObject,
                              showProgress ? &f.progress_ : nullptr, p.traceEmitter, p.atTime);
  }
}

// Gives each generator one contiguous range of record indices, from firstIndex up to but not
// including endIndex. The range covers flames born by now and not yet dead at the oldest step.
// With 300 born, 120 dead at that step and a viewport percentage of 50, that is 90 records. Memory
// is judged from these counts before any record is allocated.
void FireBuilder::numberFlames() {
  int percent = mode == BUILD_VIEWPORT ? p.viewportPercent : 100;
  if (percent < 1) percent = 1;
  const bool render = mode == BUILD_RENDER;
  const int threads = ShadingThreads();
  int64_t N = 0, mostPoints = 0;
  uint64_t bytes = 0;
  // Is -1 when the history is empty; both counts are then taken as 0.
  const int last = f.historyCount_ - 1;
  for (FlameGenerator* g : gens()) {
    g->serialBase = last >= 0 && g->killedPerStep ? g->killedPerStep[last] : 0;
    int spawned0 = g->spawnedPerStep && last >= 0 ? g->spawnedPerStep[0] : 0;
    // More deaths than births (a rate keyed below its start) is no flames,
    // never a range reaching back into the previous generator's.
    const int64_t count = std::max<int64_t>((int64_t(spawned0) - g->serialBase) * percent / 100, 0);
    // No records exist yet, so a blank one that knows only its generator is used to ask for the
    // point count.
    FlameRecord probe{};
    probe.generator = g;
    const int64_t points = std::max(g->pointsPerFlame(probe), 1);
    mostPoints = std::max(mostPoints, points);
    bytes = SaturatingAdd(bytes, SaturatingMul(uint64_t(count), FlameBytes(points, p.traceEmitter == 1, render, threads)));
    // Clamped so that the cast cannot wrap. A total beyond the limit is refused below, before the
    // clamped indices are used.
    g->firstIndex = int32_t(std::min<int64_t>(N, INT32_MAX));
    N += count;
    g->endIndex = int32_t(std::min<int64_t>(N, INT32_MAX));
  }
  if (N > INT32_MAX || bytes > GetMemoryBudget()->Limit()) {
    // Name the values that make the count.
    Interval valid = FOREVER;
    float spawnRate = 0;
    int segments = 0;
    f.GetPBValue(PB_SPAWN_RATE, p.time, spawnRate, valid);
    f.GetPBValue(PB_NUMBER_OF_SEGMENTS, p.time, segments, valid);
    std::string what = "'Number of flames' " + std::to_string(p.flameNumber);
    // The rate over the history, when they make most of the count.
    const bool fromRate = N > 2 * std::max<int64_t>(p.flameNumber, 0) * int64_t(gens().size());
    // With 100 flames set and 2 generators, the rate and history are named once the total passes
    // 400.
    if (fromRate) what += ", 'Spawn Rate' " + formatFloat(spawnRate);
    what += " and 'Number of segments' " + std::to_string(segments) + " of " + FirePlace(f) + " (" +
            std::to_string(N) + " flames of up to " + std::to_string(mostPoints) + " points" +
            (fromRate ? " over a " + historyText(f.historyCount_) : std::string()) + ")";
    // Admitted, and still more records than an index reaches: as if out of memory.
    if (admit(bytes, what)) allocationFailed(bytes, what);
    return;
  }
  if (!f.flames_.allocate(int(N))) {
    allocationFailed(uint64_t(N) * sizeof(FlameRecord), "the " + std::to_string(N) + " flames of " + FirePlace(f));
  }
}

// Pass 0c: the records, their per-point map values, traced positions and live intervals.
void FireBuilder::pass0c(int, int, int) {
  // For each generator the order matters: records first, then map values, which decide the flames
  // that are not dead, then positions, which are traced only for those.
  for (FlameGenerator* g : gens()) {
    if (g->endIndex > f.flames_.count()) g->endIndex = f.flames_.count();
    initRecords(g);
    if (failed()) return;
    int nd = 0;
    g->getStepCount(p.time, nd);
    mapValues(g, nd);
    tracePositions(g, nd);
    if (!g->isStatic() && g->stepCount > 1) liveIntervals(g);
    if (failed()) return;
  }
  publishInstances();
}

void FireBuilder::initRecords(FlameGenerator* g) {
  const int count = g->endIndex - g->firstIndex;
  for (int k = g->firstIndex; k < g->endIndex; ++k) {
    FlameRecord& r = f.flames_[k];
    r.index = k;
    r.generator = g;
    const int n = g->pointsPerFlame(r);
    if (!f.flames_.allocatePoints(k, n, p.traceEmitter == 1))
      return allocationFailed(FlameBytes(n, p.traceEmitter == 1, false, 1),
                              "the points of flame " + std::to_string(k) + " of " + FirePlace(f));
    r.pointCount = n;
    // A neutral 1, so that points which mapValues() does not reach keep their full strength.
    std::fill_n(r.mapValue, std::max(n, 0), 1.0f);
    r.serial = g->serialOf(r);
    // Seeded from the serial and not the index, so a flame's random sequence follows the flame
    // when its place in the records shifts between frames. The four discarded draws belong to that
    // sequence; another number would change whatever is drawn after them.
    r.rng = uint64_t(int64_t(r.serial));
    for (int d = 0; d < 4; ++d) FlameRandom::draw(r.rng);
    g->randomWidths(r, r.startWidth, r.endWidth);
    r.maxWidth = std::max(r.startWidth, r.endWidth);
    r.startWidthSq = r.startWidth * r.startWidth;
    r.endWidthSq = r.endWidth * r.endWidth;
    r.maxWidthSq = r.maxWidth * r.maxWidth;
    r.liveIntervals = nullptr;
    g->initFlame(r, r.emitParams, r.startPos, r.emitPoint, r.emitUVW, r.normal, r.noisePos, r.frame);
    // Dead until mapValues() finds a positive value at one of its points.
    r.dead = 1;
    step(50.0f / float(count));
  }
}

// Loops over points outside and flames inside, so that beginStep() is called once per time and
// serves all the generator's flames. Flames with fewer than nd points sit out the steps beyond
// their end.
void FireBuilder::mapValues(FlameGenerator* g, int nd) {
  for (int d = nd - 1; d >= 0 && !skipped(); --d) {
    float u = nd > 1 ? float(d) / float(nd - 1) : 0;
    float td = f.FlameTimeAt(u);
    const TimeValue k = wholeCount(td / 0.001f);
    g->beginStep(d, k, k);
    for (int i = g->firstIndex; i < g->endIndex; ++i) {
      FlameRecord& r = f.flames_[i];
      if (d >= r.pointCount) continue;
      r.mapValue[d] = g->stepValue(r, k);
      if (r.mapValue[d] > 0) r.dead = 0;
    }
    step(20.0f / float(nd));
  }
}

void FireBuilder::tracePositions(FlameGenerator* g, int nd) {
  for (int d = nd - 1; d >= 0 && !skipped(); --d) {
    // Spreads the points evenly over the followed time span. At time 1000 with a span of 400 and 5
    // points, point 2 is traced at 800. The product is taken in 64 bits so that it cannot
    // overflow.
    TimeValue td = nd > 1 ? p.time - TimeValue((int64_t(p.followMovement) * d) / (nd - 1)) : p.time;
    if (p.traceEmitter == 1) {
      for (int i = g->firstIndex; i < g->endIndex; ++i) {
        FlameRecord& r = f.flames_[i];
        if (r.dead || !r.tracedPos) continue;
        if (d < r.pointCount) r.tracedPos[d] = g->tracePosition(r, r.emitPoint, td);
        // Point 0 lies at the current time and comes last in the loop; the flame then grows from
        // where the emitter is now.
        if (d == 0 && r.pointCount > 0) r.startPos = r.tracedPos[0];
      }
    }
    step(20.0f / float(nd));
  }
}

// Walks from the oldest step to the newest and prepends, so each flame's list has its latest
// interval at the head. A flame counted at steps 5, 4 and 2 gets one interval for 5 to 4 and
// another for 2.
void FireBuilder::liveIntervals(FlameGenerator* g) {
  const int tpf = GetTicksPerFrame();
  const bool anyGizmo = !f.gizmoNodes_.empty();
  bool anyNonNull = false;
  for (INode* n : f.gizmoNodes_) anyNonNull = anyNonNull || n;
  const float visitStep =
      10.0f / float(std::max<int64_t>(1, int64_t(f.historyCount_) * f.flames_.count()));
  // Serials rise with the index (as they do for every generator that numbers
  // its flames in birth order): the flames alive at a step are then one run
  // of records, found by bisection instead of a walk over all of them.
  FlameRecord* const first = f.flames_.records() + g->firstIndex;
  FlameRecord* const end = f.flames_.records() + g->endIndex;
  const bool sorted = std::is_sorted(first, end, [](const FlameRecord& a, const FlameRecord& b) {
    return a.serial < b.serial;
  });
  for (int s = g->stepCount - 1; s >= 0 && !failed(); --s) {
    const TimeValue ts = TimeValue(int64_t(p.time) - int64_t(s) * tpf);
    const float tsSec = float(ts) * 0.001f;
    const int killed = g->killedPerStep[s], spawned = g->spawnedPerStep[s];
    FlameRecord* from = first;
    FlameRecord* to = end;
    if (sorted) {
      // With serials 10 to 19, killed 12 and spawned 16, the run holds serials 12 to 15. The
      // second search starts at the first result, so a spawned count below the killed one gives an
      // empty run.
      from = std::lower_bound(first, end, killed, [](const FlameRecord& r, int v) { return r.serial < v; });
      to = std::lower_bound(from, end, spawned, [](const FlameRecord& r, int v) { return r.serial < v; });
    }
    for (FlameRecord* rp = from; rp < to; ++rp) {
      FlameRecord& r = *rp;
      // Does the selection when the serials are not sorted; in a sorted run all records pass it.
      if (r.serial < killed || r.serial >= spawned) continue;
      step(visitStep);
      bool counts = true;
      // Without gizmos, or with only null entries, flames count everywhere. Otherwise the position
      // at that step must lie in at least one gizmo.
      if (anyGizmo && anyNonNull) {
        Point3 pos = g->tracePosition(r, r.emitPoint, ts);
        counts = false;
        for (size_t k = 0; k < f.gizmoNodes_.size() && !counts; ++k)
          if (f.gizmoHistory_[k]) counts = gizmoContains(f.gizmoHistory_[k][s], pos);
      }
      if (!counts) continue;
      LiveInterval* head = r.liveIntervals;
      // The head ended one step earlier, so it is extended: its end moves to this step while its
      // start stays. A gap fails the test and begins a new interval.
      if (head && head->step - 1 == s) {
        head->tEnd = tsSec;
        head->step = s;
      } else if (!f.flames_.prependInterval(r, s, tsSec)) {
        return allocationFailed(sizeof(LiveInterval), "the live intervals of " + FirePlace(f));
      }
    }
  }
}

// Makes one instance per live interval, so a flame with two intervals appears twice and its points
// are counted twice. A first walk counts, the budget is checked, and a second walk fills the array
// in flame order. A render build also has to fit the memory of its shading segments.
void FireBuilder::publishInstances() {
  int64_t count = 0, points = 0;
  for (int k = 0; k < f.flames_.count(); ++k)
    for (LiveInterval* li = f.flames_[k].liveIntervals; li; li = li->next) {
      ++count;
      points += f.flames_[k].pointCount;
    }
  const int threads = ShadingThreads();
  uint64_t bytes = SaturatingMul(uint64_t(count), sizeof(FlameInstance));
  if (mode == BUILD_RENDER) bytes = SaturatingAdd(bytes, SegmentBytes(points, count, threads));
  if (count > INT32_MAX || points > INT32_MAX || bytes > GetMemoryBudget()->Limit()) {
    const std::string what = "the " + std::to_string(count) + " live intervals of the " +
                             std::to_string(f.flames_.count()) + " flames of " + FirePlace(f) + " (" +
                             std::to_string(points) + " points over " + std::to_string(f.historyCount_) +
                             " frames)";
    if (admit(bytes, what)) allocationFailed(bytes, what);
    return;
  }
  f.instances_ = count ? new (std::nothrow) FlameInstance[size_t(count)] : nullptr;
  if (count && !f.instances_)
    return allocationFailed(uint64_t(count) * sizeof(FlameInstance), "the live intervals of " + FirePlace(f));
  int at = 0;
  for (int k = 0; k < f.flames_.count(); ++k) {
    FlameRecord& r = f.flames_[k];
    for (LiveInterval* li = r.liveIntervals; li; li = li->next) f.instances_[at++] = {&r, li};
  }
  f.instanceCount_ = int(count);
  f.instancePointTotal_ = int(points);
}

// Pass 1: every flame grows point by point.
void FireBuilder::pass1(int thread, int threads, int n) {
  // Ten flames on three threads split into 0 to 3, 3 to 6 and 6 to 10, each end excluded. The
  // ranges meet without overlap, so each record has one writer. The 64-bit product keeps large
  // counts from overflowing.
  const int begin = int(int64_t(thread) * n / threads), end = int(int64_t(thread + 1) * n / threads);
  for (int k = begin; k < end && !skipped(); ++k) {
    growFlame(f.flames_[k]);
    step(100.0f / float(n));
  }
}

// Follows the generator from point to point, storing each position before asking for the next; the
// position returned for the last point is not used. Opacity is worked out on the way, and a flame
// with none at all of its points is marked dead so that pass 2 leaves it out.
void FireBuilder::growFlame(FlameRecord& r) {
  if (r.dead || !r.liveIntervals) {
    r.dead = 1;
    return;
  }
  FlameGenerator* g = r.generator;
  void* ctx = g->newPointContext(r);
  Point3 pos = r.startPos;
  const int n = r.pointCount;
  bool visible = false;
  for (int j = 0; j < n; ++j) {
    r.points[j] = pos;
    float d = 0;
    pos = g->nextPoint(r, j, pos, ctx, d, r.surfaceNormal[j], r.surfacePoint[j]);
    const float u = n > 1 ? float(j) / float(n - 1) : 0;
    const float tj = f.FlameTimeAt(u);
    // 1 up to "Fade start", down to 0 at "Fade end" (where start and end
    // meet, the point there keeps 1), 0 beyond.
    float fade = 1;
    // With a fade start of 0.5 and a scale of 2, the point at u 0.75 gets 0.5.
    if (u > p.fadeEnd) fade = 0;
    else if (u >= p.fadeStart) fade = std::max(0.0f, 1 - (u - p.fadeStart) * p.fadeScale);
    float a = 0, b = 0;
    for (LiveInterval* li = r.liveIntervals; li; li = li->next) {
      // Here a rises over one history span after an interval starts, and b falls over one span
      // after it ends. For an interval from 1 to 2 s and a span of 0.5, time 1.25 gives a 0.5 and
      // b 1, and time 2.25 gives a 1 and b 0.5. Each takes its largest value over all the
      // intervals.
      a = std::max(a, clamp((tj - li->tStart) / p.historySpan, 0.0f, 1.0f));
      b = std::max(b, clamp((li->tEnd - tj) / p.historySpan + 1, 0.0f, 1.0f));
    }
    r.alpha[j] = b * r.mapValue[j] * a * fade;
    // Grows with d from 0 towards 1: a d of 0 gives 0, 1 gives 0.5 and 3 gives 0.9.
    r.surfaceFactor[j] = 1 - 1 / (d * d + 1);
    visible = visible || r.alpha[j] > 0;
  }
  if (!visible) r.dead = 1;
  g->freePointContext(ctx);
}

// Pass 2: distortion, attraction and space-warp dynamics.
void FireBuilder::pass2(int thread, int threads, int n) {
  const int begin = int(int64_t(thread) * n / threads), end = int(int64_t(thread + 1) * n / threads);
  for (int k = begin; k < end && !skipped(); ++k) {
    FlameRecord& r = f.flames_[k];
    // Starts at point 1, so no advance is asked for the root. Points are advanced in order from
    // the root towards the tip.
    if (!r.dead)
      for (int j = 1; j < r.pointCount; ++j) r.generator->advancePoint(r, j);
    step(100.0f / float(n));
  }
}
