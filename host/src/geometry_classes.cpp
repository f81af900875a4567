// The class descriptors of the host's geometry and their registration.
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/mesh.h"
#include "host/modifiers.h"
#include "host/nurbs.h"
#include "host/particle_cache.h"
#include "host/particles.h"
#include "host/primitives.h"
#include "host/shape.h"
#include "host/spacewarps.h"
#include "host_class_desc.h"

namespace {

// The descriptors keep these pointers rather than copies of the text, so a category must be a
// string that lives as long as they do, as a literal does.
constexpr const char* kPrimitives = "Standard Primitives";
constexpr const char* kShapes = "Splines";
constexpr const char* kModifiers = "Modifiers";
constexpr const char* kWarps = "Space Warps";
constexpr const char* kParticles = "Particle Systems";

// The closing `false` makes IsPublic return 0, while Create still works for code that has the
// descriptor.
HostClassDesc<TriObject> triObjectDesc("mesh", GEOMOBJECT_CLASS_ID, triObjectClassID, "Meshes",
                                       false);
// In each descriptor the template type and the class id must belong together: Create makes a `new
// T`, whatever the id says. T also needs a default constructor.
HostClassDesc<PlaneObject> planeDesc("plane", GEOMOBJECT_CLASS_ID, PLANE_CLASS_ID, kPrimitives);
HostClassDesc<BoxObject> boxDesc("box", GEOMOBJECT_CLASS_ID, BOX_CLASS_ID, kPrimitives);
HostClassDesc<SphereObject> sphereDesc("sphere", GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID, kPrimitives);
HostClassDesc<CylinderObject> cylinderDesc("cylinder", GEOMOBJECT_CLASS_ID, CYLINDER_CLASS_ID,
                                           kPrimitives);
HostClassDesc<TorusObject> torusDesc("torus", GEOMOBJECT_CLASS_ID, TORUS_CLASS_ID, kPrimitives);
HostClassDesc<ConeObject> coneDesc("cone", GEOMOBJECT_CLASS_ID, CONE_CLASS_ID, kPrimitives);
HostClassDesc<NURBSSurfaceObject> nurbsDesc("nurbs surface", GEOMOBJECT_CLASS_ID,
                                            NURBS_SURFACE_CLASS_ID, "NURBS Surfaces");
// The entry named "line" makes the general SplineShape, under splineShapeClassID.
HostClassDesc<SplineShape> lineDesc("line", SHAPE_CLASS_ID, splineShapeClassID, kShapes);
// Shares the Splines category but is not public, unlike the other shapes here.
HostClassDesc<LinearShape> linearShapeDesc("linear shape", SHAPE_CLASS_ID, linearShapeClassID,
                                           kShapes, false);
HostClassDesc<CircleShape> circleDesc("circle", SHAPE_CLASS_ID, CIRCLE_CLASS_ID, kShapes);
HostClassDesc<ArcShape> arcDesc("arc", SHAPE_CLASS_ID, ARC_CLASS_ID, kShapes);
HostClassDesc<RectangleShape> rectangleDesc("rectangle", SHAPE_CLASS_ID, RECTANGLE_CLASS_ID,
                                            kShapes);
HostClassDesc<HelixShape> helixDesc("helix", SHAPE_CLASS_ID, HELIX_CLASS_ID, kShapes);
HostClassDesc<BendMod> bendDesc("bend", OSM_CLASS_ID, BEND_CLASS_ID, kModifiers);
HostClassDesc<NoiseMod> noiseDesc("noise", OSM_CLASS_ID, NOISE_CLASS_ID, kModifiers);
// A warp takes two descriptors: the public object here, under WSM_OBJECT_CLASS_ID, and its
// non-public binding below, under WSM_CLASS_ID with a class id of its own.
HostClassDesc<GravityObject> gravityDesc("gravity", WSM_OBJECT_CLASS_ID, GRAVITY_CLASS_ID, kWarps);
HostClassDesc<WindObject> windDesc("wind", WSM_OBJECT_CLASS_ID, WIND_CLASS_ID, kWarps);
HostClassDesc<WaveObject> waveDesc("wave", WSM_OBJECT_CLASS_ID, WAVE_CLASS_ID, kWarps);
// Bindings are made by their warps (CreateWSMMod); scene loads create them by id.
HostClassDesc<GravityMod> gravityModDesc("gravity binding", WSM_CLASS_ID, GRAVITY_MOD_CLASS_ID,
                                         kWarps, false);
HostClassDesc<WindMod> windModDesc("wind binding", WSM_CLASS_ID, WIND_MOD_CLASS_ID, kWarps, false);
HostClassDesc<WaveMod> waveModDesc("wave binding", WSM_CLASS_ID, WAVE_MOD_CLASS_ID, kWarps, false);
// Particle classes use the same superclass id as the primitives, so only the category and the
// class id set them apart.
HostClassDesc<ParticleEmitter> emitterDesc("particle emitter", GEOMOBJECT_CLASS_ID,
                                           PARTICLE_EMITTER_CLASS_ID, kParticles);
HostClassDesc<MeshParticles> meshParticlesDesc("mesh particles", GEOMOBJECT_CLASS_ID,
                                               MESH_PARTICLES_CLASS_ID, kParticles);
HostClassDesc<ParticleCache> cacheDesc("particle cache", GEOMOBJECT_CLASS_ID, PARTICLE_CACHE_CLASS_ID,
                                       kParticles);

// Registration goes by this list alone: a descriptor defined above but left out here is never
// added to the directory. The order here is the order of the Add calls.
ClassDesc* const kDescs[] = {
    &triObjectDesc, &planeDesc,      &boxDesc,     &sphereDesc,      &cylinderDesc, &torusDesc,
    &coneDesc,      &nurbsDesc,      &lineDesc,    &linearShapeDesc, &circleDesc,   &arcDesc,
    &rectangleDesc, &helixDesc,      &bendDesc,    &noiseDesc,       &gravityDesc,  &windDesc,
    &waveDesc,      &gravityModDesc, &windModDesc, &waveModDesc, &emitterDesc,  &meshParticlesDesc,
    &cacheDesc,
};

}  // namespace

// The directory receives pointers to objects with static storage, so it must not delete them. Call
// this once start-up initialisation is done: a static initialiser in another source file could run
// before these descriptors are constructed.
void RegisterGeometryClasses(ClassDirectory& directory) {
  for (ClassDesc* d : kDescs) directory.Add(d, "host");
}
