// The "XYZ Coordinates" rollout of the host's coordinate generator in the
// material editor.
#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/mtl_editor.h"
#include "host/parammap.h"
#include "standard_xyzgen.h"

namespace {
constexpr int IDD_XYZ_COORDINATES = 1200;
// Row takes six consecutive ids from each base, for example 1211 to 1216 for the offset, so a new
// base must stay clear of those ranges.
enum : int {
  IDC_XYZ_OBJECT = 1201,
  IDC_XYZ_WORLD = 1202,
  IDC_XYZ_OFFSET = 1211,  // x edit, x spinner, y edit, ... (six ids)
  IDC_XYZ_TILING = 1221,
  IDC_XYZ_ANGLE = 1231,
};
using K = DialogControlKind;

// Three edit fields (the even ids of a row) for one point.
#define XYZ_ROW(label, id, y)                                           \
  {0, K::Static, label, 4, y, 40, 8}, {id, K::Edit, "", 48, y, 40, 10}, \
      {id + 2, K::Edit, "", 94, y, 40, 10}, {                           \
    id + 4, K::Edit, "", 140, y, 40, 10                                 \
  }

// Each XYZ_ROW expands to four entries, a label and edits at id, id + 2 and id + 4. The template
// takes its count from sizeof, so rows can be added without adjusting a number.
const DialogControl controls[] = {
    {0, K::Static, "Source:", 4, 4, 40, 8},
    {IDC_XYZ_OBJECT, K::Radio, "Object XYZ", 48, 4, 60, 10},
    {IDC_XYZ_WORLD, K::Radio, "World XYZ", 112, 4, 60, 10},
    {0, K::Static, "X", 60, 18, 10, 8},
    {0, K::Static, "Y", 106, 18, 10, 8},
    {0, K::Static, "Z", 152, 18, 10, 8},
    XYZ_ROW("Offset", IDC_XYZ_OFFSET, 30),
    XYZ_ROW("Tiling", IDC_XYZ_TILING, 44),
    XYZ_ROW("Angle", IDC_XYZ_ANGLE, 58),
};
#undef XYZ_ROW
const DialogTemplate dialogs[] = {
    {IDD_XYZ_COORDINATES, "XYZ Coordinates", 212, 74, controls,
     int(sizeof controls / sizeof controls[0]), WS_CHILD | WS_VISIBLE},
};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

HINSTANCE MaterialDialogs() {
  // The static registers the module on the first call; later calls return the same handle.
  static HINSTANCE module = RegisterLinkedModule("host material dialogs", &resources);
  return module;
}

// Lists the ids as edit, spinner for x, then y, then z: Row(1231) gives 1231 to 1236.
std::vector<int> Row(int first) {
  std::vector<int> ids;
  for (int k = 0; k < 6; ++k) ids.push_back(first + k);
  return ids;
}

const ParamUIDesc* Bindings() {
  // Static, so the returned pointer stays valid after the call. XYZGenDlg passes the number of
  // entries as a literal 4, which must change along with this table. The radio ids stand in the
  // order of System, OBJECT = 0 first.
  static const ParamUIDesc ui[] = {
      {StandardXYZGen::SOURCE, TYPE_RADIO, EDITTYPE_INT, {IDC_XYZ_OBJECT, IDC_XYZ_WORLD}},
      {StandardXYZGen::OFFSET, TYPE_POINT3_SPINNERS, EDITTYPE_UNIVERSE, Row(IDC_XYZ_OFFSET), -1e6f,
       1e6f, 0.1f},
      {StandardXYZGen::TILING, TYPE_POINT3_SPINNERS, EDITTYPE_FLOAT, Row(IDC_XYZ_TILING), -1e6f,
       1e6f, 0.01f},
      {StandardXYZGen::ANGLE, TYPE_POINT3_SPINNERS, EDITTYPE_FLOAT, Row(IDC_XYZ_ANGLE), -1e6f, 1e6f,
       1.0f},
  };
  return ui;
}

// Ties one rollout to a generator. The generator and the editor are borrowed; the parameter map is
// created in the constructor and destroyed in DeleteThis.
class XYZGenDlg : public ParamDlg {
 public:
  XYZGenDlg(StandardXYZGen* gen, IMtlParams* editor)
      : gen_(gen),
        map_(CreateMParamMap(Bindings(), 4, gen->GetParamBlock(), editor, MaterialDialogs(),
                             IDD_XYZ_COORDINATES, "XYZ Coordinates", 0)),
        editor_(editor) {}
  Class_ID ClassID() override { return STANDARD_XYZGEN_CLASS_ID; }
  void SetThing(ReferenceTarget* thing) override {
    auto* gen = dynamic_cast<StandardXYZGen*>(thing);
    // Null or a thing of another class leaves the dialog on its present generator.
    if (!gen) return;
    gen_ = gen;
    // The map gets the new block before the reload, which would otherwise show the old generator's
    // values.
    map_->SetParamBlock(gen->GetParamBlock());
    ReloadDialog();
  }
  ReferenceTarget* GetThing() override { return gen_; }
  void SetTime(TimeValue t) override { map_->UpdateUI(t); }
  // Without an editor there is no current time to ask for, so time 0 is shown.
  void ReloadDialog() override { map_->UpdateUI(editor_ ? editor_->GetTime() : 0); }
  // Deletes the object itself, so it must come from new, and the caller must not touch it
  // afterwards.
  void DeleteThis() override {
    DestroyParamMap(map_);
    delete this;
  }

 private:
  StandardXYZGen* gen_;
  IParamMap* map_;
  IMtlParams* editor_;
};
}  // namespace

ParamDlg* StandardXYZGen::CreateParamDlg(HWND, IMtlParams* editor) {
  return new XYZGenDlg(this, editor);
}
