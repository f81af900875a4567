#pragma once
/// \file The shade context a generator reads the fire's texture map through
/// at a flame's birth point: the point in the space the map is read in, its
/// time, the emitter node, the emitter's own box and the birth point's
/// texture coordinates. There is no camera, surface or ray: conversions
/// between spaces leave points and vectors as they are, and normals and
/// the view direction are zero.

#include "host/render.h"

class FlameShadeContext : public ShadeContext {
 public:
  TimeValue time = 0;

  TimeValue CurTime() const override { return time; }
  Point3 PointTo(const Point3& p, RefFrame) const override { return p; }
  Point3 PointFrom(const Point3& p, RefFrame) const override { return p; }
  Point3 VectorTo(const Point3& v, RefFrame) const override { return v; }
  Point3 VectorFrom(const Point3& v, RefFrame) const override { return v; }
  Point3 P() const override { return point; }
  Point3 PObj() const override { return point; }
  Point3 Normal() const override { return Point3(); }
  Point3 V() const override { return Point3(); }
  Point3 UVW(int) const override { return uvw; }
  Box3 ObjectBox() const override { return objectBox; }
  INode* Node() const override { return node; }
};
