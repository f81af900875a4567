// The classes a scene file needs besides its objects' own: what the host
// makes by itself (nodes, controllers, parameter blocks, derived objects)
// must also be made by class when a scene is loaded.
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/control.h"
#include "host/derived.h"
#include "host/node.h"
#include "host/iparamb2.h"
#include "host/paramblock.h"
#include "host/scene_file.h"
#include "host/transform_control.h"

namespace {

using MakeFn = Animatable* (*)();

class SceneClassDesc : public ClassDesc {
 public:
  SceneClassDesc(const char* name, SClass_ID sclass, Class_ID id, MakeFn make)
      : name_(name), sclass_(sclass), id_(id), make_(make) {}
  int IsPublic() override { return 0; }
  Animatable* Create(bool) override { return make_(); }
  const char* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return sclass_; }
  Class_ID ClassID() override { return id_; }
  const char* Category() override { return "Scene"; }

 private:
  const char* name_;
  SClass_ID sclass_;
  Class_ID id_;
  MakeFn make_;
};

SceneClassDesc nodeDesc("Node", BASENODE_CLASS_ID, NODE_CLASS_ID, []() -> Animatable* { return new INode; });
SceneClassDesc prsDesc("Position/Rotation/Scale", CTRL_MATRIX3_CLASS_ID, PRS_CONTROL_CLASS_ID,
                       []() -> Animatable* { return new TransformController; });
SceneClassDesc floatKeysDesc("Keyframe float", CTRL_FLOAT_CLASS_ID, KEYFRAME_FLOAT_CLASS_ID,
                             []() -> Animatable* { return new Control(1); });
SceneClassDesc point3KeysDesc("Keyframe point3", CTRL_POINT3_CLASS_ID, KEYFRAME_POINT3_CLASS_ID,
                              []() -> Animatable* { return new Control(3); });
// The block takes its parameters from its data.
SceneClassDesc blockDesc("Parameters", PARAMETER_BLOCK_CLASS_ID, Class_ID(0x3F, 0),
                         []() -> Animatable* { return new IParamBlock(nullptr, 0, 0); });
// A version-2 block finds its description through the owner class it names.
SceneClassDesc block2Desc("Parameters (described)", PARAMETER_BLOCK2_CLASS_ID,
                          IParamBlock2::PARAMBLOCK2_CLASS_ID,
                          []() -> Animatable* { return new IParamBlock2(nullptr); });
SceneClassDesc derivedDesc("Derived object", GEN_DERIVOB_CLASS_ID, DERIVOB_CLASS_ID,
                           []() -> Animatable* { return new DerivedObject; });
SceneClassDesc wsmDerivedDesc("World space modifier binding", WSM_DERIVOB_CLASS_ID,
                              WSM_DERIVOB_CLASS_ID_CID, []() -> Animatable* { return new WSMDerivedObject; });

}  // namespace

void RegisterSceneClasses(ClassDirectory& directory) {
  ClassDesc* const descs[] = {&nodeDesc,  &prsDesc,     &floatKeysDesc, &point3KeysDesc,
                              &blockDesc, &block2Desc, &derivedDesc, &wsmDerivedDesc};
  for (ClassDesc* d : descs) directory.Add(d, "host");
}
