#include "render/ScanlineCaster.h"

#include <algorithm>
#include <cmath>

#include "fire/Fire.h"
#include "host/render.h"
#include "render/RayCapsule.h"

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

void ScanlineRow::freeArrays() {
  freeVector(candidates);
  freeVector(active);
  freeVector(hits);
  freeVector(perInstance);
  count = 0;
}

void ScanlineRow::release() {
  std::lock_guard guard(caster_->lock_);
  if (state == ROW_FINISHED) {
    state = ROW_RELEASED;
    // The next row has taken the candidates: nothing needs this row any more.
    if (inherited) {
      freeArrays();
      built = false;
    }
  }
  if (--caster_->raysInFlight_ == 0) caster_->idle_.notify_all();
}

void ScanlineCaster::discardRows(std::unique_lock<std::mutex>& held) {
  idle_.wait(held, [this] { return raysInFlight_ == 0; });
  rows_.reset();
  rowCount_ = 0;
}

void ScanlineCaster::init(Fire* fire, const FlameSegment* segments, int count, const Box3&,
                          int instanceCount) {
  std::unique_lock held(lock_);
  discardRows(held);
  // The screen fields of the segments are this caster's to fill.
  segments_ = const_cast<FlameSegment*>(segments);
  count_ = segments ? std::max(count, 0) : 0;
  instanceCount_ = std::max(instanceCount, 0);
  fire_ = fire;
  detection_ = fire ? fire->frameParams().raytracingDetection : 0;
  byYMin_.clear();
  width_ = 0;
}

void ScanlineCaster::releaseData() {
  std::unique_lock held(lock_);
  discardRows(held);
  freeVector(byYMin_);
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
  std::unique_lock held(lock_);
  discardRows(held);
  if (!rc || rc->devWidth <= 0 || rc->devHeight <= 0) return;
  width_ = rc->devWidth;
  view_ = *rc;
  byYMin_.clear();
  for (int i = 0; i < count_; ++i)
    if (project(segments_[i], *rc)) byYMin_.push_back(&segments_[i]);
  std::sort(byYMin_.begin(), byYMin_.end(), [](const FlameSegment* a, const FlameSegment* b) {
    return a->yMin < b->yMin || (a->yMin == b->yMin && a < b);
  });
  rows_ = std::make_unique<ScanlineRow[]>(size_t(rc->devHeight));
  rowCount_ = rc->devHeight;
  for (int y = 0; y < rowCount_; ++y) rows_[y].caster_ = this;
}

void ScanlineCaster::buildRow(int y) {
  ScanlineRow& row = rows_[y];
  int above = y - 1;
  while (above >= 0 && !rows_[above].built) --above;
  if (above >= 0) {
    ScanlineRow& from = rows_[above];
    row.candidates = from.candidates;
    row.next = from.next;
    from.inherited = true;
    if (from.state == ROW_RELEASED) {
      from.freeArrays();
      from.built = false;
    }
  } else {
    row.candidates.clear();
    row.next = 0;
  }
  while (row.next < int(byYMin_.size()) && std::floor(byYMin_[size_t(row.next)]->yMin) <= float(y)) {
    row.candidates.push_back({byYMin_[size_t(row.next)], 0, 0});
    ++row.next;
  }
  std::erase_if(row.candidates, [y](const ScanlineRow::Candidate& c) { return c.segment->yMax < float(y); });
  for (ScanlineRow::Candidate& c : row.candidates) rowSpan(*c.segment, y, view_, c.xStart, c.xEnd);
  std::sort(row.candidates.begin(), row.candidates.end(),
            [](const ScanlineRow::Candidate& a, const ScanlineRow::Candidate& b) {
              return a.xStart < b.xStart || (a.xStart == b.xStart && a.segment < b.segment);
            });
  // Every active segment is a candidate, and only those can be hit.
  row.active.clear();
  row.active.reserve(row.candidates.size());
  row.hits.resize(row.candidates.size());
  row.perInstance.assign(size_t(instanceCount_), SegmentHits::InstanceSlot{});
  row.count = 0;
  row.cursor = 0;
  row.largestX = 0;
  row.inherited = false;
  row.state = ROW_IN_USE;
  row.built = true;
}

SegmentHits* ScanlineCaster::getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  RenderGlobalContext* rc = sc.globContext;
  if (!rc) return nullptr;
  const IPoint2 pixel = sc.ScreenCoord();
  const int x = pixel.x;
  const int y = rc->fieldRender ? pixel.y / 2 : pixel.y;
  ScanlineRow* row = nullptr;
  {
    std::lock_guard guard(lock_);
    if (y < 0 || y >= rowCount_ || x < 0 || x >= width_) return nullptr;
    row = &rows_[y];
    if (!row->built) buildRow(y);
    const float fx = float(x);
    while (row->cursor < int(row->candidates.size()) &&
           std::floor(row->candidates[size_t(row->cursor)].xStart) <= fx) {
      const ScanlineRow::Candidate& c = row->candidates[size_t(row->cursor)];
      row->active.push_back({c.segment, c.xEnd});
      ++row->cursor;
    }
    for (size_t i = 0; i < row->active.size();) {
      if (row->active[i].xEnd < fx) {
        row->active[i] = row->active.back();
        row->active.pop_back();
      } else {
        ++i;
      }
    }
    row->largestX = std::max(row->largestX, x);
    // Set again on every ray after the last pixel, so that a row in use is
    // never freed by the row below.
    if (row->largestX + 1 >= width_) row->state = ROW_FINISHED;
    ++raysInFlight_;
  }
  // The row belongs to this ray until release: only the ray's thread reads it.
  row->origin = sc.PointTo(p0, REF_WORLD);
  row->dir = sc.PointTo(p1, REF_WORLD) - row->origin;
  row->count = 0;
  const CapsuleProbe probe(row->origin, row->dir);
  for (const ScanlineRow::Active& a : row->active)
    if (probe.meets(*a.segment))
      row->hits[size_t(row->count++)] = {a.segment, 0, 0, 0};
  row->collect();
  return row;
}

bool ScanlineCaster::canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  if (detection_ == 1) return false;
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
  std::lock_guard guard(lock_);
  int n = 0;
  for (int y = 0; y < rowCount_; ++y) n += rows_[y].built ? 1 : 0;
  return n;
}
