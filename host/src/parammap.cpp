/*
 * Ties dialog control ids to parameters of an IParamBlock. An edit arrives by control id, is
 * matched to its binding by FindBinding, written to the block, and then UpdateUI rereads the bound
 * parameters into shown_, the cache that ControlValue and SwatchColor answer from. So the block
 * holds the truth and shown_ is a copy that is only as fresh as the last UpdateUI. The Create
 * functions enter each map in a shared list, and DestroyParamMap takes it out again and frees it.
 * A map made for a material editor may also own a window, whose messages go on to a user
 * procedure.
 */
#include "host/parammap.h"

#include <algorithm>
#include <mutex>

#include "host/core.h"
#include "host/dialog.h"
#include "host/mtl_editor.h"

namespace {
// Held by Open and DestroyParamMap while they change openMaps.
std::mutex mapsMutex;
std::vector<IParamMap*> openMaps;

IParamMap* Open(IParamMap* map) {
  std::lock_guard lock(mapsMutex);
  openMaps.push_back(map);
  return map;
}
}  // namespace

// A negative count is taken as zero and a null title as an empty one. The cache is filled for time
// 0, so a caller showing another time must call UpdateUI itself.
IParamMap::IParamMap(const ParamUIDesc* desc, int count, IParamBlock* block, HINSTANCE module,
                     int templateId, const char* title, int flags, RolloutPanel panel)
    : desc_(desc, desc + (count > 0 ? count : 0)), block_(block), module_(module),
      templateId_(templateId), title_(title ? title : ""), flags_(flags), panel_(panel) {
  UpdateUI(0);
}

// Only marks the map stale: the cached values still come from the former block until the next
// UpdateUI.
void IParamMap::SetParamBlock(IParamBlock* block) {
  block_ = block;
  stale_ = true;
}

// The first binding that lists the id wins, and -1 means that none does. For a radio group the
// component is the position of the button in the list.
int IParamMap::FindBinding(int ctrlId, int* component) const {
  for (int i = 0; i < int(desc_.size()); ++i) {
    const std::vector<int>& ids = desc_[i].ctrlIds;
    for (int k = 0; k < int(ids.size()); ++k) {
      if (ids[k] != ctrlId) continue;
      // Spinners list (edit, spinner) pairs; either id edits the component.
      bool spinner = desc_[i].ctrlType == TYPE_SPINNER || desc_[i].ctrlType == TYPE_POINT3_SPINNERS;
      // With ids {10, 11, 12, 13}, id 12 is at k = 2 and id 13 at k = 3, so both give component 1.
      if (component) *component = spinner ? k / 2 : k;
      return i;
    }
  }
  return -1;
}

// Returns false and writes nothing if the id is unbound, there is no block, or the control isn't a
// spinner.
bool IParamMap::SetSpinnerValue(int ctrlId, float value, TimeValue t) {
  int component = 0;
  int i = FindBinding(ctrlId, &component);
  if (i < 0 || !block_) return false;
  const ParamUIDesc& d = desc_[i];
  if (d.ctrlType != TYPE_SPINNER && d.ctrlType != TYPE_POINT3_SPINNERS) return false;
  // std::clamp needs low <= high in the binding.
  value = std::clamp(value, d.low, d.high);
  // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  if (d.spinType == EDITTYPE_INT || d.spinType == EDITTYPE_TIME) value = float(int(value));
  ParamType type = block_->GetParameterType(d.param);
  if (type == TYPE_POINT3 || type == TYPE_RGBA) {
    Point3 p;
    Interval valid = FOREVER;
    // The block takes a whole point, so the current one is read first; otherwise the other two
    // components would be lost.
    block_->GetValue(d.param, t, p, valid);
    p[component] = value;
    block_->SetValue(d.param, t, p);
  } else if (type == TYPE_INT || type == TYPE_BOOL) {
    block_->SetValue(d.param, t, int(value));
  } else {
    block_->SetValue(d.param, t, value);
  }
  // Reading back from the block shows what it really holds, and refreshes other controls bound to
  // the same parameter.
  UpdateUI(t);
  return true;
}

bool IParamMap::ClickRadio(int ctrlId, TimeValue t) {
  int k = 0;
  int i = FindBinding(ctrlId, &k);
  if (i < 0 || !block_ || desc_[i].ctrlType != TYPE_RADIO) return false;
  // The position in the id list is the stored value: clicking the third button stores 2.
  block_->SetValue(desc_[i].param, t, k);
  UpdateUI(t);
  return true;
}

bool IParamMap::SetCheck(int ctrlId, bool checked, TimeValue t) {
  int i = FindBinding(ctrlId, nullptr);
  if (i < 0 || !block_ || desc_[i].ctrlType != TYPE_SINGLECHEKBOX) return false;
  block_->SetValue(desc_[i].param, t, checked ? 1 : 0);
  UpdateUI(t);
  return true;
}

bool IParamMap::SetSwatchColor(int ctrlId, const Color& c, TimeValue t) {
  int i = FindBinding(ctrlId, nullptr);
  if (i < 0 || !block_ || desc_[i].ctrlType != TYPE_COLORSWATCH) return false;
  block_->SetValue(desc_[i].param, t, c);
  UpdateUI(t);
  return true;
}

// Keeps one entry per control id. The array must hold three floats, even for controls that use
// only the first.
void IParamMap::Show(int ctrlId, const float* v) {
  for (Shown& s : shown_) {
    if (s.ctrlId == ctrlId) {
      std::copy(v, v + 3, s.value);
      return;
    }
  }
  shown_.push_back({ctrlId, {v[0], v[1], v[2]}});
}

// Without a block the stale mark is still cleared, but the cache keeps what it had.
void IParamMap::UpdateUI(TimeValue t) {
  stale_ = false;
  if (!block_) return;
  for (const ParamUIDesc& d : desc_) {
    float v[3] = {0, 0, 0};
    Interval valid = FOREVER;
    Point3 p;
    if (block_->GetParameterType(d.param) == TYPE_POINT3 ||
        block_->GetParameterType(d.param) == TYPE_RGBA) {
      block_->GetValue(d.param, t, p, valid);
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
    } else {
      block_->GetValue(d.param, t, v[0], valid);
    }
    switch (d.ctrlType) {
      case TYPE_SPINNER:
        // The edit field and its spinner both show the one value.
        for (int id : d.ctrlIds) Show(id, v);
        break;
      case TYPE_POINT3_SPINNERS:
        for (size_t k = 0; k < d.ctrlIds.size(); ++k) {
          // Ids come in pairs: k = 0 and 1 show x, 2 and 3 show y, 4 and 5 show z. The binding may
          // therefore list six ids at most.
          float c[3] = {v[k / 2], 0, 0};
          Show(d.ctrlIds[k], c);
        }
        break;
      case TYPE_RADIO:
        for (size_t k = 0; k < d.ctrlIds.size(); ++k) {
          // A value of 2 lights the third button and puts the rest out; a value outside the list
          // leaves them all out.
          float on[3] = {int(v[0]) == int(k) ? 1.0f : 0.0f, 0, 0};
          Show(d.ctrlIds[k], on);
        }
        break;
      case TYPE_SINGLECHEKBOX: {
        float on[3] = {v[0] != 0 ? 1.0f : 0.0f, 0, 0};
        // Needs a binding with at least one id.
        Show(d.ctrlIds[0], on);
        break;
      }
      case TYPE_COLORSWATCH:
        Show(d.ctrlIds[0], v);
        break;
    }
  }
}

// An id that was never shown gives 0, the same as a control whose value is 0.
float IParamMap::ControlValue(int ctrlId) const {
  for (const Shown& s : shown_)
    if (s.ctrlId == ctrlId) return s.value[0];
  return 0;
}

Color IParamMap::SwatchColor(int ctrlId) const {
  for (const Shown& s : shown_)
    if (s.ctrlId == ctrlId) return Color(s.value[0], s.value[1], s.value[2]);
  return Color();
}

// Creates no window here. The map stays listed until it is given to DestroyParamMap, which deletes
// it.
IParamMap* CreateCPParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                            HINSTANCE module, int templateId, const char* title, int flags) {
  return Open(new IParamMap(desc, count, block, module, templateId, title, flags,
                            RolloutPanel::CommandPanel));
}

IParamMap* CreateRParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                           HINSTANCE module, int templateId, const char* title, int flags) {
  return Open(new IParamMap(desc, count, block, module, templateId, title, flags,
                            RolloutPanel::RenderSettings));
}

IParamMap* CreateMParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                           HINSTANCE module, int templateId, const char* title, int flags) {
  return Open(new IParamMap(desc, count, block, module, templateId, title, flags,
                            RolloutPanel::MaterialEditor));
}

IParamMap* CreateMParamMap(const ParamUIDesc* desc, int count, IParamBlock* block, IMtlParams* editor,
                           HINSTANCE module, int templateId, const char* title, int flags) {
  auto* map = new IParamMap(desc, count, block, module, templateId, title, flags, RolloutPanel::MaterialEditor);
  map->editor_ = editor;
  // Without an editor or a dialog template the map still works through its control ids; it just
  // gets no window here.
  if (editor && FindDialogTemplate(module, templateId))
    map->hwnd_ = CreateDialogParam(module, templateId, editor->RollupWindow(), IParamMap::RolloutProc, LPARAM(map));
  return Open(map);
}

INT_PTR IParamMap::RolloutProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Later messages find the map through this pointer; those that come before it read 0 and are
    // left to default handling.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
    return 1;
  }
  auto* map = reinterpret_cast<IParamMap*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!map || !map->userProc_) return 0;
  const TimeValue t = map->editor_ ? map->editor_->GetTime() : GetCOREInterface()->GetTime();
  return map->userProc_->DlgProc(t, map, hwnd, msg, wParam, lParam);
}

// The map owns the procedure and ends the former one with DeleteThis, unless the same one is set
// again.
void IParamMap::SetUserDlgProc(ParamMapUserDlgProc* proc) {
  if (userProc_ && userProc_ != proc) userProc_->DeleteThis();
  userProc_ = proc;
  if (proc && hwnd_) {
    const TimeValue t = editor_ ? editor_->GetTime() : GetCOREInterface()->GetTime();
    // The window had its own WM_INITDIALOG when it was created, before a procedure could be
    // attached, so it is sent again by hand.
    proc->DlgProc(t, this, hwnd_, WM_INITDIALOG, 0, 0);
  }
}

void DestroyParamMap(IParamMap* map) {
  if (!map) return;
  {
    std::lock_guard lock(mapsMutex);
    openMaps.erase(std::remove(openMaps.begin(), openMaps.end(), map), openMaps.end());
  }
  if (map->hwnd_) {
    // No message reaches the procedure while the window goes.
    SetWindowLongPtr(map->hwnd_, GWLP_USERDATA, 0);
    // With the pointer cleared, the user procedure gets no WM_DESTROY from this window.
    DestroyWindow(map->hwnd_);
  }
  // Comes after the window is gone and before the map that holds the pointer is deleted.
  if (map->userProc_) map->userProc_->DeleteThis();
  delete map;
}

const std::vector<IParamMap*>& OpenParamMaps() { return openMaps; }
