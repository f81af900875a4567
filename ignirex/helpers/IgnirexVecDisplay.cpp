// The vector helper in the viewports: its arrow, picking it, its boxes and
// its creation by a click and a drag.
#include <cmath>

#include "helpers/IgnirexVec.h"
#include "host/node.h"
#include "host/viewport.h"

namespace {

/// Drags shorter than this many pixels call the creation off.
constexpr int MIN_DRAG_PIXELS = 3;

/// Press at the pivot, drag along the construction plane's Y: the signed
/// distance becomes both "Icon size" and "Length".
class VecCreateCallBack : public CreateMouseCallBack {
 public:
  // Set by GetCreateMouseCallBack before the host gets the callback; while it is null, clicks and
  // moves change nothing.
  IgnirexVec* helper = nullptr;
  int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
    if (msg == MOUSE_ABORT) return CREATE_ABORT;
    if ((msg != MOUSE_POINT && msg != MOUSE_MOVE) || !helper) return CREATE_CONTINUE;
    if (point == 0) {
      start_ = m;
      p0_ = vpt->SnapPoint(m);
      helper->setIconSize(helper->iconSize(), 0);
      helper->setLength(helper->length(), 0);
      mat.SetTrans(p0_);
      return CREATE_CONTINUE;
    }
    if (point != 1) return CREATE_CONTINUE;
    // The sign is kept: a press at y = 5 dragged to y = -3 gives -8, and the arrow points along
    // negative Y.
    const float d = vpt->SnapPoint(m).y - p0_.y;
    helper->setIconSize(d, 0);
    helper->setLength(d, 0);
    if (msg == MOUSE_MOVE) return CREATE_CONTINUE;
    // The differences are taken as double, so neither they nor their squares can overflow an int.
    const double dx = double(m.x) - double(start_.x), dy = double(m.y) - double(start_.y);
    // The cast drops the fraction: a drag of 2 by 2 pixels is 2.83 long, counts as 2 and is called
    // off, while 3 by 0 is accepted.
    if (int(std::sqrt(dx * dx + dy * dy)) < MIN_DRAG_PIXELS) return CREATE_ABORT;
    helper->rebuildArrow();
    return CREATE_STOP;
  }

 private:
  IPoint2 start_;
  Point3 p0_;
};

VecCreateCallBack createCallBack;

}  // namespace

CreateMouseCallBack* IgnirexVec::GetCreateMouseCallBack() {
  // One callback object serves all helpers, so the last helper to ask is the one being created.
  createCallBack.helper = this;
  return &createCallBack;
}

void IgnirexVec::rebuildArrow() {
  // For s = 24, b is 3 and h is 16: the barbs run from the tip at y = 24 back to y = 16, 3 units
  // out in X and Z.
  const float s = iconSize_, b = s / 8.0f, h = 2.0f * s / 3.0f;
  const Point3 tip(0, s, 0);
  const Point3 pts[VEC_ARROW_POINTS] = {Point3(0, 0, 0), tip, Point3(b, h, b),  tip,
                                        Point3(-b, h, b), tip, Point3(-b, h, -b), tip,
                                        Point3(b, h, -b), tip};
  // Starting from a box of 5 units each way keeps the bounds from collapsing when the icon size is
  // 0.
  localBox_ = Box3(Point3(-5, -5, -5), Point3(5, 5, 5));
  for (int i = 0; i < VEC_ARROW_POINTS; ++i) {
    arrow_[i] = pts[i];
    localBox_ += pts[i];
  }
}

void IgnirexVec::GetLocalBoundBox(TimeValue, INode* node, ViewExp*, Box3& box) {
  if (node) node_ = node;
  box = localBox_;
}

void IgnirexVec::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  if (node) node_ = node;
  rebuildArrow();
  box = node ? localBox_ * node->GetNodeTM(t) : localBox_;
}

int IgnirexVec::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  // The refresh comes before rebuildArrow, which reads the cached size, and both come before the
  // early return, so they happen even without a viewport or node.
  refreshCache(t);
  if (node) node_ = node;
  rebuildArrow();
  if (!vpt || !node) return 0;
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  int which = UI_COLOR_HELPER;
  if (node->IsFrozen()) which = UI_COLOR_FREEZE;
  else if (node->Selected()) which = UI_COLOR_SELECTION;
  const Color c = GetUIColor(which);
  gw->setColor(GraphicsWindow::LINE_COLOR, c);
  gw->setColor(GraphicsWindow::TEXT_COLOR, c);
  gw->marker(Point3(), MARKER_CIRCLE);
  gw->text(Point3(), "IV");
  gw->polyline(VEC_ARROW_POINTS, arrow_, false);
  return 0;
}

int IgnirexVec::HitTest(TimeValue t, INode* node, int, int, int flags, IPoint2* p, ViewExp* vpt) {
  if (!vpt || !node || !p) return 0;
  GraphicsWindow* gw = vpt->getGW();
  HitRegion region;
  region.pt = *p;
  region.epsilon = 4;
  gw->setHitRegion(region);
  const uint32_t limits = gw->getRndLimits();
  // Switches the window to picking without lighting. The saved limits go back after the loop,
  // which the early break also reaches.
  gw->setRndLimits((limits & ~GW_ILLUM) | GW_PICK);
  gw->setTransform(node->GetObjectTM(t));
  bool hit = false;
  // Ten points make nine segments: the shaft once and each of the four barbs twice. A click on a
  // barb can thus log two hits unless HIT_ABORTONHIT is set.
  for (int k = 0; k + 1 < VEC_ARROW_POINTS; ++k) {
    // Cleared for each segment, or an earlier hit would count for the ones after it.
    gw->clearHitCode();
    gw->segment(arrow_[k], arrow_[k + 1]);
    if (!gw->checkHitCode()) continue;
    vpt->LogHit(node, gw->getHitDistance());
    hit = true;
    if (flags & HIT_ABORTONHIT) break;
  }
  gw->setRndLimits(limits);
  return hit ? 1 : 0;
}
