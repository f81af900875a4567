#include "render/ScanlineCaster.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "fire/FireFrameParams.h"
#include "host/render.h"
#include "render/RayCapsule.h"
#include "render/ThreadHits.h"

namespace {
/// Screen value of a box corner that cannot be projected (behind the camera).
constexpr float UNPROJECTED = 1e15f;
/// Beyond this, a screen value is the unprojected marker.
constexpr float PROJECTED_LIMIT = 1e10f;
/// Screen extent of a segment whose box reaches behind the camera.
constexpr float UNBOUNDED = 1e30f;

template <class T>
void freeVector(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

bool reachesBehindCamera(const FlameSegment& s) {
  for (const float* c : s.corners)
    if (!(c[0] < PROJECTED_LIMIT && c[1] < PROJECTED_LIMIT)) return true;
  return false;
}

/// The screen points of a box that reaches behind a perspective camera: the
/// corners in front of a plane z = -eps and the box edges' crossings of it.
/// The plane is so close to the camera that every box point between it and
/// the camera projects outside the image, so nothing the image shows is lost.
struct Outline {
  bool everywhere = false;  ///< the camera is inside the box
  int n = 0;
  double x[20], y[20];
};

Outline behindOutline(const FlameSegment& s, const RenderGlobalContext& v) {
  Outline o;
  Point3 c[8];
  for (int k = 0; k < 8; ++k) c[k] = s.corner(k) * v.worldToCam;
  // Distance of the camera from the box (its edges stay at right angles in
  // camera space, the camera being a rigid transform).
  double distSq = 0;
  for (int k = 1; k <= 3; ++k) {
    const Point3 e = c[k] - c[0];
    const double lengthSq = double(e % e);
    if (lengthSq <= 0) continue;
    const double along = -double(c[0] % e) / lengthSq;
    const double outside = along < 0 ? along : along > 1 ? along - 1 : 0;
    distSq += outside * outside * lengthSq;
  }
  if (distSq <= 0) {
    o.everywhere = true;
    return o;
  }
  const double mx = std::max(double(v.xc), double(v.devWidth) - v.xc) / std::fabs(double(v.xscale));
  const double my = std::max(double(v.yc), double(v.devHeight) - v.yc) / std::fabs(double(v.yscale));
  const double eps = std::sqrt(distSq) / (2 * std::sqrt(1 + mx * mx + my * my));
  auto add = [&](double x, double y, double z) {
    o.x[o.n] = v.xc + v.xscale * x / z;
    o.y[o.n] = v.yc + v.yscale * y / z;
    ++o.n;
  };
  for (const Point3& p : c)
    if (p.z <= -eps) add(p.x, p.y, p.z);
  for (const auto& edge : SEGMENT_BOX_EDGES) {
    const Point3 &a = c[edge[0]], &b = c[edge[1]];
    if ((a.z + eps) * (b.z + eps) >= 0) continue;
    const double t = (-eps - a.z) / (double(b.z) - a.z);
    add(a.x + t * (double(b.x) - a.x), a.y + t * (double(b.y) - a.y), -eps);
  }
  return o;
}

/// The x range, within the pixel row [top, top + 1], of the convex hull of
/// the outline's points: over every pair of points, since the hull's edges
/// are among the pairs and every pair lies inside the hull.
void outlineSpan(const Outline& o, double top, float& xStart, float& xEnd) {
  const double bottom = top + 1;
  double lo = xStart, hi = xEnd;
  for (int i = 0; i < o.n; ++i)
    for (int j = i; j < o.n; ++j) {
      const double xa = o.x[i], ya = o.y[i], xb = o.x[j], yb = o.y[j];
      double t0 = 0, t1 = 1;
      if (ya == yb) {
        if (ya < top || ya > bottom) continue;
      } else {
        t0 = (top - ya) / (yb - ya);
        t1 = (bottom - ya) / (yb - ya);
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if (t0 > t1) continue;
      }
      for (double t : {t0, t1}) {
        const double x = xa + t * (xb - xa);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  xStart = float(std::clamp(lo, double(-UNBOUNDED), double(UNBOUNDED)));
  xEnd = float(std::clamp(hi, double(-UNBOUNDED), double(UNBOUNDED)));
}

/// The x range of the segment's projected box within the pixel row
/// [y, y + 1]. The whole band, not only the line y, so that every ray
/// through a pixel of the row (its centre included) is covered.
void rowSpan(const FlameSegment& s, int y, const RenderGlobalContext& view, float& xStart, float& xEnd) {
  xStart = float(view.devWidth);
  xEnd = 0;
  if (reachesBehindCamera(s)) {
    const Outline o = behindOutline(s, view);
    if (o.everywhere) {
      xStart = -UNBOUNDED;
      xEnd = UNBOUNDED;
    } else {
      outlineSpan(o, double(y), xStart, xEnd);
    }
    return;
  }
  const float top = float(y), bottom = float(y) + 1;
  auto take = [&](float x) {
    xStart = std::min(xStart, x);
    xEnd = std::max(xEnd, x);
  };
  for (const auto& edge : SEGMENT_BOX_EDGES) {
    const float xa = s.corners[edge[0]][0], ya = s.corners[edge[0]][1];
    const float xb = s.corners[edge[1]][0], yb = s.corners[edge[1]][1];
    if (ya == yb) {
      if (ya >= top && ya <= bottom) {
        take(xa);
        take(xb);
      }
      continue;
    }
    float t0 = (top - ya) / (yb - ya), t1 = (bottom - ya) / (yb - ya);
    if (t0 > t1) std::swap(t0, t1);
    t0 = std::max(t0, 0.0f);
    t1 = std::min(t1, 1.0f);
    if (t0 > t1) continue;
    take(xa + t0 * (xb - xa));
    take(xa + t1 * (xb - xa));
  }
}
}  // namespace

void ScanlineRow::free() {
  freeVector(candidates);
  freeVector(active);
  built = false;
}

class ScanlineCaster::Serving {
 public:
  Serving(ScanlineCaster& caster, int y) : rays_(caster.stripes_[unsigned(y) % STRIPES].rays) {
    for (;;) {
      // Counted first, then the check: a writer that closes after the count
      // waits for it, and one that closed before it is seen here.
      rays_.fetch_add(1, std::memory_order_seq_cst);
      if (!caster.closed_.load(std::memory_order_seq_cst)) return;
      rays_.fetch_sub(1, std::memory_order_release);
      std::lock_guard wait(caster.lock_);  // until the writer is done
    }
  }
  ~Serving() { rays_.fetch_sub(1, std::memory_order_release); }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

 private:
  std::atomic<int>& rays_;
};

void ScanlineCaster::quiesce() {
  closed_.store(true, std::memory_order_seq_cst);
  for (Stripe& s : stripes_)
    while (s.rays.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void ScanlineCaster::discardRows() {
  rows_.reset();
  rowCount_ = 0;
}

void ScanlineCaster::init(const FireFrameParams& settings, const FlameSegment* segments, int count, const Box3&,
                          int instanceCount) {
  std::lock_guard held(lock_);
  quiesce();
  discardRows();
  // The screen fields of the segments are this caster's to fill.
  segments_ = const_cast<FlameSegment*>(segments);
  count_ = segments ? std::max(count, 0) : 0;
  instanceCount_ = std::max(instanceCount, 0);
  detection_ = settings.raytracingDetection;
  byYMin_.clear();
  bandStart_.clear();
  bandEntries_.clear();
  width_ = 0;
  closed_.store(false, std::memory_order_release);
}

void ScanlineCaster::releaseData() {
  std::lock_guard held(lock_);
  quiesce();
  discardRows();
  freeVector(byYMin_);
  freeVector(bandStart_);
  freeVector(bandEntries_);
  closed_.store(false, std::memory_order_release);
}

bool ScanlineCaster::project(FlameSegment& s, const RenderGlobalContext& rc) const {
  // The extent of the projected points, then the screen box as the rows use it.
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  auto widen = [&](double x, double y) {
    lo[0] = std::min(lo[0], x);
    hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y);
    hi[1] = std::max(hi[1], y);
  };
  bool behind = false;
  for (int k = 0; k < 8; ++k) {
    const Point3 c = s.corner(k) * rc.worldToCam;
    if (c.z >= 0 && rc.projType != PROJ_PARALLEL) {
      s.corners[k][0] = s.corners[k][1] = UNPROJECTED;
      behind = true;
      continue;
    }
    const Point2 q = rc.MapToScreen(c);
    s.corners[k][0] = q.x;
    s.corners[k][1] = q.y;
    widen(q.x, q.y);
  }
  if (behind) {
    // The visible corners alone would understate where the box shows.
    const Outline o = behindOutline(s, rc);
    if (o.everywhere) {
      widen(-UNBOUNDED, -UNBOUNDED);
      widen(UNBOUNDED, UNBOUNDED);
    }
    for (int i = 0; i < o.n; ++i) widen(o.x[i], o.y[i]);
  }
  auto bounded = [](double v) { return float(std::clamp(v, double(-UNBOUNDED), double(UNBOUNDED))); };
  const double width = rc.devWidth, height = rc.devHeight;
  s.xMin = bounded(std::min(width, lo[0]));
  s.xMax = bounded(std::max(0.0, hi[0]));
  s.yMin = bounded(std::min(height, lo[1]));
  s.yMax = bounded(std::max(0.0, hi[1]));
  // Only a box that reaches the image's pixels can be hit by its rays.
  return lo[0] <= width && hi[0] >= 0 && lo[1] <= height && hi[1] >= 0;
}

void ScanlineCaster::cameraChanged(RenderGlobalContext* rc) {
  std::lock_guard held(lock_);
  quiesce();
  discardRows();
  if (rc && rc->devWidth > 0 && rc->devHeight > 0) {
    width_ = rc->devWidth;
    view_ = *rc;
    byYMin_.clear();
    for (int i = 0; i < count_; ++i)
      if (project(segments_[i], *rc)) byYMin_.push_back(&segments_[i]);
    std::sort(byYMin_.begin(), byYMin_.end(), [](const FlameSegment* a, const FlameSegment* b) {
      return a->yMin < b->yMin || (a->yMin == b->yMin && a < b);
    });
    // Row y takes a segment when floor(yMin) <= y <= yMax: the rows from
    // floor(yMin) to floor(yMax), as bands.
    const int bands = (rc->devHeight + BAND_ROWS - 1) / BAND_ROWS;
    auto band = [bands](float y) {
      return int(std::clamp(std::floor(double(y)) / BAND_ROWS, 0.0, double(bands - 1)));
    };
    bandStart_.assign(size_t(bands) + 1, 0);
    for (const FlameSegment* s : byYMin_)
      for (int b = band(s->yMin), last = band(s->yMax); b <= last; ++b) ++bandStart_[size_t(b) + 1];
    for (int b = 0; b < bands; ++b) bandStart_[size_t(b) + 1] += bandStart_[size_t(b)];
    bandEntries_.resize(size_t(bandStart_.back()));
    std::vector<int> fill(bandStart_.begin(), bandStart_.end() - 1);
    for (const FlameSegment* s : byYMin_)
      for (int b = band(s->yMin), last = band(s->yMax); b <= last; ++b)
        bandEntries_[size_t(fill[size_t(b)]++)] = s;
    rows_ = std::make_unique<ScanlineRow[]>(size_t(rc->devHeight));
    rowCount_ = rc->devHeight;
  }
  closed_.store(false, std::memory_order_release);
}

void ScanlineCaster::buildRow(int y) {
  ScanlineRow& row = rows_[y];
  // The segments whose projection reaches into the row band [y, y + 1].
  row.candidates.clear();
  const int b = y / BAND_ROWS;
  for (int i = bandStart_[size_t(b)]; i < bandStart_[size_t(b) + 1]; ++i) {
    const FlameSegment* s = bandEntries_[size_t(i)];
    if (std::floor(s->yMin) <= float(y) && !(s->yMax < float(y))) row.candidates.push_back({s, 0, 0});
  }
  for (ScanlineRow::Candidate& c : row.candidates) rowSpan(*c.segment, y, view_, c.xStart, c.xEnd);
  std::sort(row.candidates.begin(), row.candidates.end(),
            [](const ScanlineRow::Candidate& a, const ScanlineRow::Candidate& b) {
              return a.xStart < b.xStart || (a.xStart == b.xStart && a.segment < b.segment);
            });
  row.active.clear();
  row.active.reserve(row.candidates.size());
  row.cursor = 0;
  row.lastX = 0;
  row.built = true;
}

SegmentHits* ScanlineCaster::getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  RenderGlobalContext* rc = sc.globContext;
  if (!rc) return nullptr;
  const IPoint2 pixel = sc.ScreenCoord();
  const int x = pixel.x;
  const int y = rc->fieldRender ? pixel.y / 2 : pixel.y;
  const Serving serving(*this, y);
  if (y < 0 || y >= rowCount_ || x < 0 || x >= width_) return nullptr;
  ScanlineRow& row = rows_[y];
  // A pixel left of the last one starts the row again.
  if (!row.built || x < row.lastX) buildRow(y);
  const float fx = float(x);
  while (row.cursor < int(row.candidates.size()) && std::floor(row.candidates[size_t(row.cursor)].xStart) <= fx) {
    const ScanlineRow::Candidate& c = row.candidates[size_t(row.cursor)];
    row.active.push_back({c.segment, c.xEnd});
    ++row.cursor;
  }
  for (size_t i = 0; i < row.active.size();) {
    if (row.active[i].xEnd < fx) {
      row.active[i] = row.active.back();
      row.active.pop_back();
    } else {
      ++i;
    }
  }
  row.lastX = x;

  ThreadHits& h = AcquireThreadHits();
  h.startRay(int(row.active.size()), instanceCount_);
  h.candidates = int(row.active.size());
  h.origin = sc.PointTo(p0, REF_WORLD);
  h.dir = sc.PointTo(p1, REF_WORLD) - h.origin;
  const CapsuleProbe probe(h.origin, h.dir);
  for (const ScanlineRow::Active& a : row.active)
    if (probe.meets(*a.segment)) h.hits[size_t(h.count++)] = {a.segment, 0, 0, 0};
  h.collect();
  // The row's last pixel: nothing needs its lists any more.
  if (x + 1 >= width_) row.free();
  return &h;
}
bool ScanlineCaster::canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  if (detection_ == DETECTION_ALWAYS_RAYTRACE) return false;
  const RenderGlobalContext* rc = sc.globContext;
  if (!rc || sc.ReflectRayLevel() > 0) return false;
  if (sc.ProjType() != PROJ_PARALLEL) {
    // Squared distance of the camera from the ray's line, in double: far
    // from the camera the float difference would lose the answer.
    const double ax = p0.x, ay = p0.y, az = p0.z;
    const double dx = double(p1.x) - ax, dy = double(p1.y) - ay, dz = double(p1.z) - az;
    const double lengthSq = dx * dx + dy * dy + dz * dz;
    const double along = ax * dx + ay * dy + az * dz;
    double distSq = ax * ax + ay * ay + az * az;
    if (lengthSq > 0) distSq -= along * along / lengthSq;
    if (distSq > 0.2) return false;
  }
  const IPoint2 pixel = sc.ScreenCoord();
  return pixel.x >= 0 && pixel.x < rc->devWidth && pixel.y >= 0 && pixel.y < rc->devHeight;
}

int ScanlineCaster::builtRowCount() {
  std::lock_guard held(lock_);
  quiesce();
  int n = 0;
  for (int y = 0; y < rowCount_; ++y) n += rows_[y].built ? 1 : 0;
  closed_.store(false, std::memory_order_release);
  return n;
}
