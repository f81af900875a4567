/*
 * Checks the sphere, cylinder and box gizmos: their entries in the class directory, the layout of
 * their parameter blocks, the boxes and validity that follow from the parameters, and the way a
 * change travels to a node's dependents. The parameterised test takes each row of kGizmos and
 * creates the object by class id, while the others construct objects directly and work through
 * their parameter blocks. Objects that stay outside the scene are released with DeleteMe; the one
 * handed to a node is not deleted by the test.
 */
#include "host/gizmo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/builtin.h"
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/node.h"
#include "host/paramblock.h"

namespace {

// paramNames is in parameter order: entry i must be the local name of parameter i.
struct GizmoCase {
  Class_ID id;
  const char* className;
  std::vector<std::string> paramNames;
};

const GizmoCase kGizmos[] = {
    {SPHERE_GIZMO_CLASS_ID, "Sphere gizmo", {"Radius", "Hemisphere"}},
    {CYLINDER_GIZMO_CLASS_ID, "Cylinder gizmo", {"Radius", "Height"}},
    {BOX_GIZMO_CLASS_ID, "Box gizmo", {"Length", "Width", "Height"}},
};

class GizmoClasses : public ::testing::TestWithParam<GizmoCase> {};

TEST_P(GizmoClasses, RegisteredAsHelpersWithNamedVersion1Blocks) {
  RegisterBuiltinClasses();
  RegisterBuiltinClasses();  // a second call adds nothing
  const GizmoCase& c = GetParam();
  int found = 0;
  // The loop counts matches instead of stopping at the first, so a duplicate left by the second
  // registration would make found 2.
  for (const ClassEntry& e : TheClassDirectory().Entries())
    if (e.desc->ClassID() == c.id && e.desc->SuperClassID() == HELPER_CLASS_ID) {
      ++found;
      EXPECT_EQ(e.module, "host");
      EXPECT_EQ(e.name, c.className);
    }
  EXPECT_EQ(found, 1);
  EXPECT_NE(TheClassDirectory().FindByName(c.className), nullptr);

  auto* obj = static_cast<GizmoObject*>(CreateInstance(HELPER_CLASS_ID, c.id));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassID(), c.id);
  EXPECT_EQ(obj->SuperClassID(), HELPER_CLASS_ID);
  auto* pblock = dynamic_cast<IParamBlock*>(obj->GetReference(0));
  ASSERT_NE(pblock, nullptr);
  EXPECT_EQ(pblock->GetVersion(), 1);
  // This has to stop the test on a mismatch, since the loop below indexes paramNames by the
  // block's own count.
  ASSERT_EQ(pblock->NumParams(), int(c.paramNames.size()));
  for (int i = 0; i < pblock->NumParams(); ++i) EXPECT_EQ(pblock->GetLocalName(i), c.paramNames[i]);
  obj->DeleteMe();
}

INSTANTIATE_TEST_SUITE_P(All, GizmoClasses, ::testing::ValuesIn(kGizmos));

TEST(Gizmo, ParametersReadAsTheFireReadsThem) {
  auto* sphere = new SphereGizmoObject;
  IParamBlock* pb = sphere->GetParamBlock();
  pb->SetValue(SphereGizmoObject::PB_RADIUS, 0, 12.5f);
  pb->SetValue(SphereGizmoObject::PB_HEMI, 0, 1);
  float radius = 0;
  int hemi = 0;
  Interval valid = FOREVER;
  // The values were written through the enumerators but are read by plain index, so the test fails
  // if radius or hemisphere changes position.
  ASSERT_TRUE(pb->GetValue(0, 0, radius, valid));
  ASSERT_TRUE(pb->GetValue(1, 0, hemi, valid));
  EXPECT_EQ(radius, 12.5f);
  EXPECT_EQ(hemi, 1);
  const Box3 box = sphere->LocalBox(0);
  EXPECT_EQ(box.Min(), Point3(-12.5f, -12.5f, 0.f)) << "a hemisphere has no lower half";
  EXPECT_EQ(box.Max(), Point3(12.5f, 12.5f, 12.5f));
  EXPECT_EQ(sphere->ObjectValidity(0), FOREVER);

  // An animated radius narrows the validity.
  SetAnimateOn(true);
  // With animation on, this sets a radius for time 160 and leaves 12.5 at time 0. Time 80 then
  // lies between the two, so its radius is between 12.5 and 20 and holds for that instant only.
  pb->SetValue(SphereGizmoObject::PB_RADIUS, 160, 20.f);
  SetAnimateOn(false);
  EXPECT_EQ(sphere->ObjectValidity(80), Interval(80, 80));
  valid = FOREVER;
  pb->GetValue(0, 80, radius, valid);
  EXPECT_GT(radius, 12.5f);
  EXPECT_LT(radius, 20.f);
  sphere->DeleteMe();
}

TEST(Gizmo, BoxesStandOnTheirPivotAndHangWhenNegative) {
  auto* box = new BoxGizmoObject;
  IParamBlock* pb = box->GetParamBlock();
  pb->SetValue(BoxGizmoObject::PB_LENGTH, 0, 10.f);
  pb->SetValue(BoxGizmoObject::PB_WIDTH, 0, 4.f);
  // A negative height puts the box below its pivot, so z runs from -6 to 0. Width 4 gives x from
  // -2 to 2, and length 10 gives y from -5 to 5.
  pb->SetValue(BoxGizmoObject::PB_HEIGHT, 0, -6.f);
  Box3 b = box->LocalBox(0);
  EXPECT_EQ(b.Min(), Point3(-2.f, -5.f, -6.f)) << "width along x, length along y";
  EXPECT_EQ(b.Max(), Point3(2.f, 5.f, 0.f));

  auto* cyl = new CylGizmoObject;
  cyl->GetParamBlock()->SetValue(CylGizmoObject::PB_RADIUS, 0, 3.f);
  cyl->GetParamBlock()->SetValue(CylGizmoObject::PB_HEIGHT, 0, 8.f);
  // The matrix moves the cylinder's own z range of 0 to 8 up to 100 to 108 and leaves x and y
  // alone.
  const Matrix3 lift = TransMatrix({0, 0, 100});
  b = cyl->GetDeformBBox(0, &lift);
  EXPECT_EQ(b.Min(), Point3(-3.f, -3.f, 100.f));
  EXPECT_EQ(b.Max(), Point3(3.f, 3.f, 108.f));
  box->DeleteMe();
  cyl->DeleteMe();
}

// Records change messages of a node.
class Watcher : public ReferenceMaker {
 public:
  explicit Watcher(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
  // The reference is dropped here because a base class destructor could no longer reach this
  // class's overrides.
  ~Watcher() override { DeleteAllRefsFromMe(); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return target_; }
  void SetReference(int, RefTargetHandle t) override { target_ = t; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m) override {
    if (m == REFMSG_CHANGE) ++changes;
    return REF_SUCCEED;
  }
  int changes = 0;

 private:
  RefTargetHandle target_ = nullptr;
};

TEST(Gizmo, ANodesGizmoEvaluatesToItselfAndReportsChanges) {
  Interface* core = GetCOREInterface();
  core->NewScene();
  auto* cyl = new CylGizmoObject;
  INode* node = core->CreateObjectNode(cyl, "Cyl");
  Watcher watcher(node);
  EXPECT_EQ(node->EvalWorldState(0).obj, cyl);
  EXPECT_EQ(node->GetObjectRef()->FindBaseObject()->ClassID(), CYLINDER_GIZMO_CLASS_ID);
  cyl->GetParamBlock()->SetValue(CylGizmoObject::PB_RADIUS, 0, 7.f);
  // The check asks for at least one message, so it does not depend on how many a single edit
  // sends.
  EXPECT_GE(watcher.changes, 1) << "a parameter change reaches the node's dependents";
  // The watcher lets go of the node before the scene is cleared.
  watcher.DeleteAllRefsFromMe();
  core->NewScene();
}

}  // namespace
