// The generator helper in the viewports: its marker and flames, picking
// them, its boxes and its creation by a click.
#include <algorithm>
#include <cmath>

#include "helpers/IgnirexGen.h"
#include "host/node.h"
#include "host/viewport.h"

namespace {

/// A single click places the helper.
class GenCreateCallBack : public CreateMouseCallBack {
 public:
  IgnirexGen* helper = nullptr;
  // The first click or move with point 0 places the helper and ends the creation. setCreated
  // matters beyond the mouse: PickNode turns down a helper that is neither created nor in the
  // scene.
  int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
    if (msg == MOUSE_ABORT) return CREATE_ABORT;
    if (msg != MOUSE_POINT && msg != MOUSE_MOVE) return CREATE_CONTINUE;
    if (point != 0 || !helper) return CREATE_CONTINUE;
    helper->setCreated();
    helper->SetPBValue(GEN_ICON_SIZE, 0, helper->params().iconSize);
    mat.SetTrans(vpt->SnapPoint(m));
    return CREATE_STOP;
  }
};

// One shared object, pointed at whichever helper last asked for it in GetCreateMouseCallBack.
GenCreateCallBack createCallBack;

}  // namespace

CreateMouseCallBack* IgnirexGen::GetCreateMouseCallBack() {
  createCallBack.helper = this;
  return &createCallBack;
}

void IgnirexGen::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box = localBox_; }

void IgnirexGen::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  // A rebuild replaces localBox_, so the box may only be read after this call.
  updateFlames(t);
  box = node ? localBox_ * node->GetNodeTM(t) : localBox_;
}

int IgnirexGen::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  if (!vpt || !node) return 0;
  // Remembered for ownNode(), which then needs no scan of the scene.
  ownNode_ = node;
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  Color line = ColorFromBGR(node->GetWireColor());
  if (node->IsFrozen()) line = GetUIColor(UI_COLOR_FREEZE);
  else if (node->Selected()) line = GetUIColor(UI_COLOR_SELECTION);
  gw->setColor(GraphicsWindow::LINE_COLOR, line);
  gw->marker(Point3(), MARKER_CIRCLE);

  // Every (100 / q)-th flame, counted down from the last. A share above 100 %
  // would only draw flames again; a share below 0 draws none, as 0 does.
  const int q = std::min(params_.displayFlames, 100);
  if (!params_.showGizmo || q <= 0) return 0;
  const int n = flames_.pointsPerFlame;
  // With 40 percent of 10 flames the stride is 2.5: f takes 9, 6.5, 4 and 1.5, and flames 9, 7, 4
  // and 2 are drawn.
  const float stride = 100.0f / float(q);
  for (float f = float(flames_.flameCount - 1); f >= 0; f -= stride) {
    const int j = std::min(int(std::ceil(f)), flames_.flameCount - 1);
    const Point3* pts = flames_.flame(j);
    for (int k = 0; k + 1 < n; ++k) gw->segment(pts[k], pts[k + 1]);
  }
  return 0;
}

// Draws the flames segment by segment in pick mode and logs each segment that hits. It goes
// through all flames, not just the share that Display shows.
int IgnirexGen::HitTest(TimeValue t, INode* node, int, int, int flags, IPoint2* p, ViewExp* vpt) {
  if (flames_.flameCount == 0) return 1;
  if (!vpt || !node || !p) return 0;
  GraphicsWindow* gw = vpt->getGW();
  HitRegion region;
  region.pt = *p;
  region.epsilon = 4;
  gw->setHitRegion(region);
  // Kept so that both ways out below, the early one for HIT_ABORTONHIT and the normal one, can put
  // the window's limits back.
  const uint32_t limits = gw->getRndLimits();
  gw->setRndLimits((limits & ~GW_ILLUM) | GW_PICK);
  gw->setTransform(node->GetObjectTM(t));
  bool hit = false;
  const int n = flames_.pointsPerFlame;
  for (int j = flames_.flameCount - 1; j >= 0; --j) {
    const Point3* pts = flames_.flame(j);
    for (int k = n - 2; k >= 0; --k) {
      // Cleared before each segment, so the check after it speaks for that segment alone.
      gw->clearHitCode();
      gw->segment(pts[k], pts[k + 1]);
      if (!gw->checkHitCode()) continue;
      vpt->LogHit(node, gw->getHitDistance());
      hit = true;
      if (flags & HIT_ABORTONHIT) {
        gw->setRndLimits(limits);
        return 1;
      }
    }
  }
  gw->setRndLimits(limits);
  return hit ? 1 : 0;
}
