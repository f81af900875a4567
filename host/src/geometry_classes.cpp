// The class descriptors of the host's geometry and their registration.
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/mesh.h"
#include "host/modifiers.h"
#include "host/nurbs.h"
#include "host/primitives.h"
#include "host/shape.h"
#include "host/spacewarps.h"

namespace {

template <class T>
class GeometryClassDesc : public ClassDesc {
 public:
  GeometryClassDesc(const char* name, SClass_ID sclass, Class_ID id, const char* category,
                    bool pub = true)
      : name_(name), sclass_(sclass), id_(id), category_(category), public_(pub) {}
  int IsPublic() override { return public_ ? 1 : 0; }
  Animatable* Create(bool) override { return new T; }
  const char* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return sclass_; }
  Class_ID ClassID() override { return id_; }
  const char* Category() override { return category_; }

 private:
  const char* name_;
  SClass_ID sclass_;
  Class_ID id_;
  const char* category_;
  bool public_;
};

constexpr const char* kPrimitives = "Standard Primitives";
constexpr const char* kShapes = "Splines";
constexpr const char* kModifiers = "Modifiers";
constexpr const char* kWarps = "Space Warps";

GeometryClassDesc<TriObject> triObjectDesc("mesh", GEOMOBJECT_CLASS_ID, triObjectClassID, "Meshes",
                                           false);
GeometryClassDesc<PlaneObject> planeDesc("plane", GEOMOBJECT_CLASS_ID, PLANE_CLASS_ID, kPrimitives);
GeometryClassDesc<BoxObject> boxDesc("box", GEOMOBJECT_CLASS_ID, BOX_CLASS_ID, kPrimitives);
GeometryClassDesc<SphereObject> sphereDesc("sphere", GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID,
                                           kPrimitives);
GeometryClassDesc<CylinderObject> cylinderDesc("cylinder", GEOMOBJECT_CLASS_ID, CYLINDER_CLASS_ID,
                                               kPrimitives);
GeometryClassDesc<TorusObject> torusDesc("torus", GEOMOBJECT_CLASS_ID, TORUS_CLASS_ID, kPrimitives);
GeometryClassDesc<ConeObject> coneDesc("cone", GEOMOBJECT_CLASS_ID, CONE_CLASS_ID, kPrimitives);
GeometryClassDesc<NURBSSurfaceObject> nurbsDesc("nurbs surface", GEOMOBJECT_CLASS_ID,
                                                NURBS_SURFACE_CLASS_ID, "NURBS Surfaces");
GeometryClassDesc<SplineShape> lineDesc("line", SHAPE_CLASS_ID, splineShapeClassID, kShapes);
GeometryClassDesc<LinearShape> linearShapeDesc("linear shape", SHAPE_CLASS_ID, linearShapeClassID,
                                               kShapes, false);
GeometryClassDesc<CircleShape> circleDesc("circle", SHAPE_CLASS_ID, CIRCLE_CLASS_ID, kShapes);
GeometryClassDesc<ArcShape> arcDesc("arc", SHAPE_CLASS_ID, ARC_CLASS_ID, kShapes);
GeometryClassDesc<RectangleShape> rectangleDesc("rectangle", SHAPE_CLASS_ID, RECTANGLE_CLASS_ID,
                                                kShapes);
GeometryClassDesc<HelixShape> helixDesc("helix", SHAPE_CLASS_ID, HELIX_CLASS_ID, kShapes);
GeometryClassDesc<BendMod> bendDesc("bend", OSM_CLASS_ID, BEND_CLASS_ID, kModifiers);
GeometryClassDesc<NoiseMod> noiseDesc("noise", OSM_CLASS_ID, NOISE_CLASS_ID, kModifiers);
GeometryClassDesc<GravityObject> gravityDesc("gravity", WSM_OBJECT_CLASS_ID, GRAVITY_CLASS_ID,
                                             kWarps);
GeometryClassDesc<WindObject> windDesc("wind", WSM_OBJECT_CLASS_ID, WIND_CLASS_ID, kWarps);
GeometryClassDesc<WaveObject> waveDesc("wave", WSM_OBJECT_CLASS_ID, WAVE_CLASS_ID, kWarps);
// Bindings are made by their warps (CreateWSMMod); scene loads create them by id.
GeometryClassDesc<GravityMod> gravityModDesc("gravity binding", WSM_CLASS_ID, GRAVITY_MOD_CLASS_ID,
                                             kWarps, false);
GeometryClassDesc<WindMod> windModDesc("wind binding", WSM_CLASS_ID, WIND_MOD_CLASS_ID, kWarps,
                                       false);
GeometryClassDesc<WaveMod> waveModDesc("wave binding", WSM_CLASS_ID, WAVE_MOD_CLASS_ID, kWarps,
                                       false);

ClassDesc* const kDescs[] = {
    &triObjectDesc, &planeDesc,      &boxDesc,     &sphereDesc,      &cylinderDesc, &torusDesc,
    &coneDesc,      &nurbsDesc,      &lineDesc,    &linearShapeDesc, &circleDesc,   &arcDesc,
    &rectangleDesc, &helixDesc,      &bendDesc,    &noiseDesc,       &gravityDesc,  &windDesc,
    &waveDesc,      &gravityModDesc, &windModDesc, &waveModDesc,
};

}  // namespace

void RegisterGeometryClasses(ClassDirectory& directory) {
  for (ClassDesc* d : kDescs) directory.Add(d, "host");
}
