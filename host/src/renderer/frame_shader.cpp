/*
 * Turns each pixel of a row into a camera ray, the surface it hits, that surface's lit colour and
 * the atmospherics in front, then writes the colour and the G-buffer channels. ShadeRow drives
 * ShadePixel, which refills the caller's ShadeContext for every pixel before materials, lights and
 * effects read it. Each effect changes colour and transmittance in place, so their order counts.
 * Different rows write to different elements, which lets threads share one shader while each
 * brings its own ShadeContext.
 */
#include "frame_shader.h"

#include <algorithm>

#include "finite_colour.h"
#include "host/atmospheric.h"
#include "host/node.h"
#include "host/renderer.h"
#include "host/texmap.h"
#include "light_set.h"
#include "sample_resolve.h"
#include "scene_geometry.h"

namespace {
std::string AtmosphericName(Atmospheric* atmos) {
  const std::string name = atmos->GetInstanceName().empty() ? atmos->GetName() : atmos->GetInstanceName();
  return "atmospheric effect '" + name + "'";
}
}  // namespace

void FrameShader::ShadeRow(int y, ShadeContext& sc) const {
  // Left to right: the fire's scanline caster serves a row's pixels in
  // increasing x only.
  if (march_) {
    VolumeMarch::Rays rays(*march_);
    for (int x = 0; x < out_.Width(); ++x) ShadePixel(x, y, sc, &rays);
  } else {
    for (int x = 0; x < out_.Width(); ++x) ShadePixel(x, y, sc, nullptr);
  }
}

void FrameShader::ShadePixel(int x, int y, ShadeContext& sc, VolumeMarch::Rays* rays) const {
  Point3 origin, dir;
  CameraRay(gc_, float(x) + 0.5f, float(y) + 0.5f, origin, dir);
  sc.screen = {x, y};
  sc.view = dir;
  size_t index = size_t(y) * out_.Width() + x;

  SurfaceHit hit;
  // The ray is made in camera space and tested in world space. camToWorld carries no scale, so the
  // distance hit.t holds along the camera-space dir too.
  bool isBG = !geometry_.Intersect(origin * gc_.camToWorld, VectorTransform(gc_.camToWorld, dir), hit);
  Color color = background_;
  Color trans(1.0f, 1.0f, 1.0f);
  Point3 p1;
  if (isBG) {
    sc.point = origin;
    sc.normal = Point3();
    sc.node = nullptr;
    sc.uvw = Point3();
    sc.objToCam = sc.camToObj = Matrix3();
    sc.objectBox = Box3();
    p1 = origin + dir * RENDER_BACKGROUND_DISTANCE;
  } else {
    Point3 n = VectorTransform(gc_.worldToCam, hit.normal).Normalize();
    // Both sides of a face render; the normal turns to the viewer by the
    // face's own side, so a smoothed normal cannot flip it.
    if (DotProd(VectorTransform(gc_.worldToCam, hit.faceNormal), dir) > 0) n = -n;
    p1 = origin + dir * hit.t;
    sc.point = p1;
    sc.normal = n;
    sc.node = geometry_.Nodes()[hit.node];
    sc.uvw = Point3(hit.uv.x, hit.uv.y, 0);
    const SceneGeometry::NodeSpace& space = geometry_.Space(hit.node);
    // Points stand left of the matrix, so transforms apply from left to right: object to world,
    // then world to camera.
    sc.objToCam = space.objectTM * gc_.worldToCam;
    sc.camToObj = gc_.camToWorld * space.worldToObject;
    sc.objectBox = space.localBox;
    if (Mtl* mtl = sc.node->GetMtl()) {
      // Both material calls see the normal n; the lights then get the one EvalNormal returns,
      // while the normal channel below still stores n.
      const Color diffuse = mtl->EvalDiffuse(sc);
      sc.normal = mtl->EvalNormal(sc);
      color = diffuse * lights_.Diffuse(sc);
    } else {
      color = Color::FromRGB(sc.node->GetWireColor()) * lights_.Diffuse(sc);
    }
    // Settled before the effects run, so that a bad value from the lights is not put down to the
    // first atmospheric.
    if (!IsFinite(color)) {
      if (nonFinite_) nonFinite_->Note([&] { return "the lights on node '" + sc.node->GetName() + "'"; });
      color = MakeFinite(color);
    }
    channels_.z[index] = p1.z;
    channels_.objectId[index] = uint16_t(hit.node + 1);
    channels_.normal[index] = n;
    channels_.coverage[index] = 255;
    if (channels_.uv) channels_.uv[index] = hit.uv;
  }
  if (record_) record_->node[index] = isBG ? 0 : uint16_t(hit.node + 1);
  // This pixel's slice of the opacity list: with 3 effects, pixel 5 owns entries 15 to 17.
  float* opacity = record_ && !record_->atmosOpacity.empty() ? &record_->atmosOpacity[index * atmospherics_.size()] : nullptr;
  // An effect's result that is not a finite number is made finite; a NaN
  // says nothing of the ray, so the effect's part is left out.
  auto keepFinite = [&](const Color& colorBefore, const Color& transBefore, auto name) {
    if (IsFinite(color) && IsFinite(trans)) return;
    if (nonFinite_) nonFinite_->Note(name);
    if (HasNaN(color) || HasNaN(trans)) {
      color = colorBefore;
      trans = transBefore;
    } else {
      color = MakeFinite(color);
      trans = MakeFinite(trans);
    }
  };
  if (march_) {
    const Color colorBefore = color, transBefore = trans;
    march_->Shade(*rays, sc, origin, p1, isBG, color, trans, opacity);
    keepFinite(colorBefore, transBefore, [] { return std::string("the volume march"); });
  }
  for (size_t i = 0; i < atmospherics_.size(); ++i) {
    Atmospheric* atmos = atmospherics_[i];
    if (march_ && march_->Marches(i)) continue;
    // Opacity is measured against what still came through before this effect: a mean falling from
    // 0.8 to 0.6 gives 1 - 0.6 / 0.8 = 0.25.
    const float before = (trans.r + trans.g + trans.b) / 3;
    const Color colorBefore = color, transBefore = trans;
    atmos->Shade(sc, origin, p1, color, trans, isBG);
    keepFinite(colorBefore, transBefore, [&] { return AtmosphericName(atmos); });
    if (opacity) {
      // The share of what came through that this effect held back; NaN counts as 0.
      const float o = before > 0 ? 1 - (trans.r + trans.g + trans.b) / 3 / before : 0;
      opacity[i] = o > 0 ? std::min(o, 1.0f) : 0.0f;
    }
  }
  // Over the background, alpha is what the atmospherics held back: a mean transmittance of 0.25
  // gives 0.75. A surface is opaque.
  float alpha = isBG ? 1.0f - (trans.r + trans.g + trans.b) / 3.0f : 1.0f;
  out_.Pixel(x, y) = {color.r, color.g, color.b, alpha};
  // The colour channels hold the surface as seen through the atmospherics.
  if (isBG) return;
  if (channels_.realPixel) channels_.realPixel[index] = MakeRealPixel(color.r, color.g, color.b);
  if (channels_.color) {
    Color64 c;
    // Reads back the pixel stored above, so it must follow that write; the shift keeps the high
    // byte of each 16-bit component.
    out_.GetPixels64(x, y, 1, &c);
    uint8_t* px = channels_.color + 3 * index;
    px[0] = uint8_t(c.r >> 8), px[1] = uint8_t(c.g >> 8), px[2] = uint8_t(c.b >> 8);
  }
}

// The channel pointers are fetched once, so the bitmap needs its final size and channels before
// the shader is built and must keep them while rows are shaded.
FrameShader::Channels::Channels(Bitmap& bm)
    : z(bm.ZChannel()),
      objectId(bm.ObjectIdChannel()),
      normal(bm.NormalChannel()),
      coverage(bm.CoverageChannel()),
      uv(static_cast<Point2*>(bm.GetChannel(GB_CHAN_UV))),
      realPixel(static_cast<RealPixel*>(bm.GetChannel(GB_CHAN_REALPIX))),
      color(static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_COLOR))) {
  if (!z || !objectId || !normal || !coverage) throw RenderError("the frame lacks the channels every render writes");
}
