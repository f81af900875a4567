#include "frame_shader.h"

#include "host/atmospheric.h"
#include "host/node.h"
#include "host/renderer.h"
#include "light_set.h"
#include "scene_geometry.h"

void FrameShader::ShadeRow(int y, ShadeContext& sc) const {
  // Left to right: the fire's scanline caster serves a row's pixels in
  // increasing x only.
  for (int x = 0; x < out_.Width(); ++x) ShadePixel(x, y, sc);
}

void FrameShader::ShadePixel(int x, int y, ShadeContext& sc) const {
  Point3 origin, dir;
  CameraRay(gc_, float(x) + 0.5f, float(y) + 0.5f, origin, dir);
  sc.screen = {x, y};
  sc.view = dir;
  size_t index = size_t(y) * out_.Width() + x;

  SurfaceHit hit;
  bool isBG = !geometry_.Intersect(origin * gc_.camToWorld, VectorTransform(gc_.camToWorld, dir), hit);
  Color color = background_;
  Color trans(1.0f, 1.0f, 1.0f);
  Point3 p1;
  if (isBG) {
    sc.point = origin;
    sc.normal = Point3();
    sc.node = nullptr;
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
    color = Color::FromRGB(sc.node->GetWireColor()) * lights_.Diffuse(sc);
    out_.ZChannel()[index] = p1.z;
    out_.ObjectIdChannel()[index] = uint16_t(hit.node + 1);
    out_.NormalChannel()[index] = n;
    out_.CoverageChannel()[index] = 255;
  }
  for (Atmospheric* atmos : atmospherics_) atmos->Shade(sc, origin, p1, color, trans, isBG);
  float alpha = isBG ? 1.0f - (trans.r + trans.g + trans.b) / 3.0f : 1.0f;
  out_.Pixel(x, y) = {color.r, color.g, color.b, alpha};
}
