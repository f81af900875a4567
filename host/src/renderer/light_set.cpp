/*
 * Collects a descriptor for each usable light of the scene and sums their light at a shading
 * point. The constructor fills the list in node order, Diffuse walks it for each shaded surface
 * point, and the destructor gives every descriptor back through DeleteThis.
 */
#include "light_set.h"

#include "host/light.h"
#include "host/node.h"
#include "host/render.h"
#include "host/scene.h"

LightSet::LightSet(Scene& scene, TimeValue t, RenderGlobalContext& gc) {
  try {
    for (int i = 0; i < scene.NumNodes(); ++i) {
      INode* node = scene.GetNode(i);
      Object* obj = node ? node->EvalWorldState(t).obj : nullptr;
      if (!obj || obj->SuperClassID() != LIGHT_CLASS_ID) continue;
      ObjLightDesc* desc = static_cast<LightObject*>(obj)->CreateLightDesc(node);
      if (!desc) continue;
      if (!desc->Update(t, &gc, false, true) || !desc->UpdateViewDepParams(gc.worldToCam)) {
        desc->DeleteThis();
        continue;
      }
      descs_.push_back(desc);
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the descriptors
    // gathered so far are released here.
    for (ObjLightDesc* d : descs_) d->DeleteThis();
    throw;
  }
}

LightSet::~LightSet() {
  for (ObjLightDesc* d : descs_) d->DeleteThis();
}

Color LightSet::Diffuse(ShadeContext& sc) const {
  Color sum;
  for (ObjLightDesc* d : descs_) {
    if (!d->AffectsNode(sc.Node())) continue;
    Color c;
    Point3 dir;
    float dot = 0, coef = 0;
    if (d->Illuminate(sc, sc.Normal(), c, dir, dot, coef)) sum += c * coef;
  }
  return sum;
}
