#pragma once
// The lights of one frame: a render-time descriptor per light node.

#include <vector>

#include "host/math.h"
#include "host/time.h"

class ObjLightDesc;
class RenderGlobalContext;
class Scene;
class ShadeContext;

class LightSet {
 public:
  /// Makes, updates (at t, for `gc`) and aims a descriptor for every node of
  /// the scene that holds a light; lights whose update fails are left out.
  LightSet(Scene& scene, TimeValue t, RenderGlobalContext& gc);
  ~LightSet();
  LightSet(const LightSet&) = delete;
  LightSet& operator=(const LightSet&) = delete;

  /// The light reaching the shading point of `sc` for a Lambert surface of
  /// colour 1: Σ colour · diffuse coefficient, in light order.
  Color Diffuse(ShadeContext& sc) const;
  int Count() const { return int(descs_.size()); }

 private:
  std::vector<ObjLightDesc*> descs_;
};
