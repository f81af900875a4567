/*
 * Lets the user edit a light's include or exclude list in a modal dialog. ExclusionListDialog
 * copies the list into a Session on its stack and passes the address as the dialog's parameter;
 * DialogProc keeps it in the window's user data. Each button changes the Session, and Show then
 * rebuilds the controls from it. The caller's list is replaced only on OK.
 */
#include "host/exclusion_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/core.h"
#include "host/dialog.h"
#include "host/light.h"
#include "host/module_loader.h"
#include "host/node.h"
#include "host/object.h"
#include "host/scene.h"

namespace {

constexpr int IDD_EXCLUSION = 1100;
using K = DialogControlKind;
// Extended selection lets the add and remove buttons move several names at once.
constexpr DWORD LIST_STYLE = LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL;

// Positions and sizes are dialog units, which createDialog turns into pixels.
const DialogControl controls[] = {
    {0, K::Static, "Scene objects:", 4, 4, 90, 8},
    {EXCL_SCENE_LIST, K::ListBox, "", 4, 14, 90, 110, nullptr, LIST_STYLE},
    {EXCL_ADD, K::Button, ">>", 100, 40, 24, 14},
    {EXCL_REMOVE, K::Button, "<<", 100, 60, 24, 14},
    {EXCL_INCLUDE, K::Radio, "Include", 130, 2, 40, 10},
    {EXCL_EXCLUDE, K::Radio, "Exclude", 176, 2, 40, 10},
    {EXCL_LIST, K::ListBox, "", 130, 14, 90, 110, nullptr, LIST_STYLE},
    {EXCL_CLEAR, K::Button, "Clear", 130, 128, 40, 14},
    {IDOK, K::Button, "OK", 124, 150, 46, 14, nullptr, BS_DEFPUSHBUTTON},
    {IDCANCEL, K::Button, "Cancel", 174, 150, 46, 14},
};
// The size leaves a margin of 4 units past the Cancel button, which ends at 174 + 46 = 220 and 150
// + 14 = 164.
const DialogTemplate dialogs[] = {
    {IDD_EXCLUSION, "Include/Exclude", 224, 168, controls, int(sizeof controls / sizeof controls[0])},
};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

// Templates are looked up by module, so the host registers its own table as one. The static does
// this once, on first use.
HINSTANCE HostDialogs() {
  static HINSTANCE module = RegisterLinkedModule("host dialogs", &resources);
  return module;
}

// Nodes a light can light: those with an object that is no light or camera.
bool Lightable(INode* node) {
  Object* obj = node ? node->GetObjectRef() : nullptr;
  // Looks beneath any modifiers, so a light with a modifier on it still counts as a light.
  obj = obj ? obj->FindBaseObject() : nullptr;
  return obj && obj->SuperClassID() != LIGHT_CLASS_ID && obj->SuperClassID() != CAMERA_CLASS_ID;
}

// Returns copies of the texts, so callers may change the lists they came from while looping over
// the result.
std::vector<std::string> Lines(HWND dialog, int id, bool selectedOnly) {
  std::vector<std::string> out;
  const LRESULT count = SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (selectedOnly && SendDlgItemMessage(dialog, id, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    // One character more than the text, for the terminating zero that LB_GETTEXT writes; it is cut
    // off again below.
    std::string text(size_t(SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    text.resize(text.size() - 1);
    out.push_back(text);
  }
  return out;
}

void Fill(HWND dialog, int id, const std::vector<std::string>& lines) {
  SendDlgItemMessage(dialog, id, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines) SendDlgItemMessage(dialog, id, LB_ADDSTRING, 0, LPARAM(line.c_str()));
}

// The dialog's working copy: the list's names, and the scene's other nodes.
struct Session {
  std::vector<std::string> listed;
  bool include;
};

// Nodes are matched by name, so nodes that share a name are listed or left out together. A listed
// name that no scene node bears stays in the list.
void Show(HWND dialog, const Session& s) {
  Fill(dialog, EXCL_LIST, s.listed);
  std::vector<std::string> others;
  Scene& scene = GetCOREInterface()->GetScene();
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* node = scene.GetNode(i);
    if (!Lightable(node)) continue;
    if (std::find(s.listed.begin(), s.listed.end(), node->GetName()) == s.listed.end())
      others.push_back(node->GetName());
  }
  Fill(dialog, EXCL_SCENE_LIST, others);
  SendDlgItemMessage(dialog, EXCL_INCLUDE, BM_SETCHECK, s.include ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessage(dialog, EXCL_EXCLUDE, BM_SETCHECK, s.include ? BST_UNCHECKED : BST_CHECKED, 0);
}

INT_PTR DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
  if (msg == WM_INITDIALOG) {
    s = reinterpret_cast<Session*>(lParam);
    SetWindowLongPtr(dialog, GWLP_USERDATA, LONG_PTR(s));
    Show(dialog, *s);
    return 1;
  }
  // Commands sent before WM_INITDIALOG has stored the session find no pointer and stay unhandled.
  if (msg != WM_COMMAND || !s) return 0;
  switch (LOWORD(wParam)) {
    case EXCL_ADD:
      for (const std::string& name : Lines(dialog, EXCL_SCENE_LIST, true)) s->listed.push_back(name);
      break;
    case EXCL_REMOVE:
      // Every selected row came from an entry of `listed`, so find succeeds, and a name listed
      // twice loses one entry per selected row.
      for (const std::string& name : Lines(dialog, EXCL_LIST, true))
        s->listed.erase(std::find(s->listed.begin(), s->listed.end(), name));
      break;
    case EXCL_CLEAR:
      s->listed.clear();
      break;
    case EXCL_INCLUDE:
    case EXCL_EXCLUDE:
      s->include = LOWORD(wParam) == EXCL_INCLUDE;
      break;
    case IDOK:
    case IDCANCEL:
      // The command id becomes the dialog's result. Closing the window arrives as IDCANCEL too,
      // through dialogWindowProc.
      EndDialog(dialog, LOWORD(wParam));
      return 1;
    default:
      return 0;
  }
  Show(dialog, *s);
  return 1;
}

}  // namespace

bool ExclusionListDialog(HWND owner, ExclList& list) {
  Session s{list.Names(), list.IsInclude()};
  // Cancel and a dialog that could not be created (-1) both leave the caller's list as it was.
  if (DialogBoxParam(HostDialogs(), IDD_EXCLUSION, owner, DialogProc, LPARAM(&s)) != IDOK) return false;
  ExclList chosen;
  chosen.SetInclude(s.include);
  for (const std::string& name : s.listed) chosen.Add(name);
  list = chosen;
  return true;
}
