/*
 * Runs the presets dialog and the import dialog opened from it. The presets dialog keeps its Fire
 * and preset file in one file-wide state, filled at WM_INITDIALOG and cleared at WM_DESTROY, and
 * its button handlers work on that state. Saving and loading close the dialog when they succeed,
 * while removing, importing and changing the file refill the name list and leave it open. The
 * import dialog gets its source and target through an ImportRequest instead and hands the selected
 * names to importPresets.
 */
#include "presets/PresetsDialog.h"

#include <cctype>
#include <vector>

#include "fire/Fire.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/dialog.h"
#include "host/file_dialog.h"
#include "host/inifile.h"
#include "host/message_box.h"
#include "presets/PresetFiles.h"

// The order here sets each block's bit and is not the numeric order of the ids: topology (1046) is
// bit 1 and particles (1045) is bit 2. Reordering the array changes the masks given to savePreset
// and loadPreset.
const int PresetBlockCheckBoxes[6] = {IDC_PRESET_APPEARANCE, IDC_PRESET_TOPOLOGY,
                                      IDC_PRESET_PARTICLES,  IDC_PRESET_FRACTALS,
                                      IDC_PRESET_MAPPING,    IDC_PRESET_MISC};

namespace {
constexpr const char* CAPTION = "Ignirex";
constexpr const char* ERROR_CAPTION = "Ignirex Error";

// The open dialog's state: one presets dialog at a time.
struct DialogState {
  Fire* fire = nullptr;
  std::string file;
};
DialogState state;

// Each line brings its own line break in front, so the result can follow a heading's colon
// directly.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "\n  " + l;
  return text;
}

// Cuts at the last slash but keeps the root's: "/cfg/a.cfg" gives "/cfg", "/a.cfg" gives "/", and
// a path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

void showTitle(HWND hwnd) { SetWindowText(hwnd, ("Ignirex presets - " + state.file).c_str()); }

void refill(HWND hwnd) {
  fillPresetList(GetDlgItem(hwnd, IDC_PRESET_NAME), state.file, PRESET_LIST_COMBO);
}

bool checked(HWND hwnd, int id) {
  return SendDlgItemMessage(hwnd, id, BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED);
}

// Ticking only appearance (bit 0) and particles (bit 2) gives 1 + 4 = 5; nothing ticked gives 0.
int blockMask(HWND hwnd) {
  int mask = 0;
  for (int b = 0; b < 6; ++b)
    if (checked(hwnd, PresetBlockCheckBoxes[b])) mask |= 1 << b;
  return mask;
}

// The typed or picked name without surrounding blanks (the file keeps none);
// empty after the message when there is none.
std::string presetName(HWND hwnd) {
  char buf[PRESET_NAME_MAX + 1] = {};
  GetDlgItemText(hwnd, IDC_PRESET_NAME, buf, sizeof buf);
  std::string name = buf;
  // Narrows [b, e) from both ends: "  Big fire " ends with b = 2 and e = 10, which leaves 8
  // characters. A name of blanks alone ends with b == e and counts as missing.
  size_t b = 0, e = name.size();
  while (b < e && std::isspace((unsigned char)name[b])) ++b;
  while (e > b && std::isspace((unsigned char)name[e - 1])) --e;
  name = name.substr(b, e - b);
  if (name.empty())
    MessageBox(hwnd, "You did not specify a name for the preset.", CAPTION, MB_OK | MB_ICONWARNING);
  return name;
}

// The file-open dialog of "Import..." and "Set file...".
bool chooseFile(HWND hwnd, const char* title, const std::string& initialFile, std::string& chosen) {
  // `chosen` is written only on success, so after a cancel the caller's value stands. Importing,
  // too, starts in the directory of the preset file in use.
  OPENFILENAME ofn;
  ofn.owner = hwnd;
  ofn.filterName = "All files";
  ofn.filterPattern = "*.*";
  ofn.defaultExtension = "cfg";
  ofn.title = title;
  ofn.initialDir = directoryOf(state.file);
  ofn.file = initialFile;
  ofn.flags = OFN_HIDEREADONLY | OFN_CREATEPROMPT;
  if (!GetOpenFileName(ofn) || ofn.file.empty()) return false;
  chosen = ofn.file;
  return true;
}

void save(HWND hwnd) {
  std::string name = presetName(hwnd);
  if (name.empty()) return;
  // The whole section goes first: blocks no longer ticked leave the preset.
  bool ok = IniDeleteSection(name, state.file) &&
            state.fire->savePreset(name.c_str(), state.file.c_str(),
                                   checked(hwnd, IDC_PRESET_AT_CURRENT_TIME), blockMask(hwnd));
  if (!ok) {
    std::string text = "The preset '" + name + "' could not be written to " + state.file + ": " +
                       IniWriteError() + ".";
    MessageBox(hwnd, text.c_str(), ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(hwnd, IDC_PRESET_SAVE);
}

void load(HWND hwnd) {
  std::string name = presetName(hwnd);
  if (name.empty()) return;
  PresetLoadReport report =
      state.fire->loadPreset(name.c_str(), state.file.c_str(),
                             checked(hwnd, IDC_PRESET_AT_CURRENT_TIME), blockMask(hwnd));
  if (!report.found) {
    std::string text = "There is no preset '" + name + "' in " + state.file + ".";
    MessageBox(hwnd, text.c_str(), CAPTION, MB_OK | MB_ICONWARNING);
    return;
  }
  // Unreadable values only bring a warning: the preset was found, so the load counts as done and
  // the dialog still closes.
  if (!report.unreadable.empty()) {
    std::string text = "These values of the preset '" + name +
                       "' could not be read; their parameters keep their values:" +
                       joinLines(report.unreadable);
    MessageBox(hwnd, text.c_str(), CAPTION, MB_OK | MB_ICONWARNING);
  }
  EndDialog(hwnd, IDC_PRESET_LOAD);
}

void remove(HWND hwnd) {
  std::string name = presetName(hwnd);
  if (name.empty()) return;
  if (!IniDeleteSection(name, state.file)) {
    std::string text = "The preset '" + name + "' could not be removed from " + state.file + ": " +
                       IniWriteError() + ".";
    MessageBox(hwnd, text.c_str(), ERROR_CAPTION, MB_OK | MB_ICONERROR);
  }
  refill(hwnd);
}

void import(HWND hwnd) {
  std::string source;
  if (!chooseFile(hwnd, "Import presets from file", "", source)) return;
  // The request can live on the stack because DialogBoxParam returns only after the import dialog
  // has ended; a modeless dialog would be left with a dangling pointer.
  ImportRequest request{source, state.file};
  DialogBoxParam(ModuleInstance, IDD_IMPORT_PRESETS, hwnd, ImportDialogProc, LPARAM(&request));
  refill(hwnd);
}

void setFile(HWND hwnd) {
  std::string file;
  if (!chooseFile(hwnd, "Select a default preset file", state.file, file)) return;
  // Switches before the choice is stored, so the new file is used until the dialog closes even
  // when the settings file cannot be written.
  state.file = file;
  if (!setPresetFileLocation(file)) {
    std::string text = "The choice of preset file could not be kept in " + presetSettingsFile() + " (" +
                       IniWriteError() + "); it holds for this dialog only.";
    MessageBox(hwnd, text.c_str(), ERROR_CAPTION, MB_OK | MB_ICONERROR);
  }
  refill(hwnd);
  showTitle(hwnd);
}

// The import dialog's "Import": the selected presets in list order.
void importSelected(HWND hwnd, const ImportRequest& request) {
  HWND list = GetDlgItem(hwnd, IDC_IMPORT_LIST);
  // A list box without multiple selection answers LB_ERR, which is negative; like a count of 0 it
  // leaves `picked` empty, and nothing is imported.
  LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> picked(count > 0 ? size_t(count) : 0);
  if (count > 0) SendMessage(list, LB_GETSELITEMS, WPARAM(count), LPARAM(picked.data()));
  std::vector<std::string> names;
  for (int i : picked) {
    LRESULT len = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (len < 0) continue;
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one more char.
    std::vector<char> text(size_t(len) + 1);
    SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    names.emplace_back(text.data());
  }
  PresetImportReport report = importPresets(request.source, request.target, names,
                                            checked(hwnd, IDC_IMPORT_OVERWRITE), hwnd);
  if (!report.failed.empty()) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < report.failed.size(); ++i)
      lines.push_back(report.failed[i] + " (" + report.reasons[i] + ")");
    std::string text = "These presets could not be copied from " + request.source + " to " +
                       request.target + ":" + joinLines(lines);
    MessageBox(hwnd, text.c_str(), ERROR_CAPTION, MB_OK | MB_ICONERROR);
  }
}
}  // namespace

void runPresetsDialog(Fire* fire, HWND owner) {
  // state.fire is set from WM_INITDIALOG to WM_DESTROY, so it doubles as the mark of an open
  // dialog. A second one would overwrite the state the first still uses.
  if (!fire || state.fire) return;
  DialogBoxParam(ModuleInstance, IDD_PRESETS, owner ? owner : GetMainWindow(), PresetsDialogProc,
                 LPARAM(fire));
}

INT_PTR PresetsDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      state.fire = reinterpret_cast<Fire*>(lParam);
      // Must come before showTitle and refill, which both read state.file.
      state.file = presetFileLocation();
      showTitle(hwnd);
      refill(hwnd);
      for (int id : PresetBlockCheckBoxes) SendDlgItemMessage(hwnd, id, BM_SETCHECK, BST_CHECKED, 0);
      SendDlgItemMessage(hwnd, IDC_PRESET_AT_CURRENT_TIME, BM_SETCHECK, BST_UNCHECKED, 0);
      return 1;
    case WM_DESTROY:
      // Clears state.fire, without which runPresetsDialog would refuse to open the dialog again.
      state = DialogState();
      return 0;
    case WM_CLOSE:
      EndDialog(hwnd, IDC_PRESET_CLOSE);
      return 1;
    case WM_COMMAND:
      // The save and load handlers use state.fire unchecked, so commands arriving while it is null
      // stop here.
      if (!state.fire) return 0;
      switch (int(LOWORD(wParam))) {
        case IDC_PRESET_SAVE: save(hwnd); return 1;
        case IDC_PRESET_LOAD: load(hwnd); return 1;
        case IDC_PRESET_REMOVE: remove(hwnd); return 1;
        case IDC_PRESET_IMPORT: import(hwnd); return 1;
        case IDC_PRESET_SET_FILE: setFile(hwnd); return 1;
        case IDC_PRESET_CLOSE:
        case IDCANCEL:
          EndDialog(hwnd, IDC_PRESET_CLOSE);
          return 1;
      }
      return 0;
  }
  return 0;
}

INT_PTR ImportDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, which is why that case takes it from lParam
  // and IDOK tests it.
  auto* request = reinterpret_cast<ImportRequest*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG:
      request = reinterpret_cast<ImportRequest*>(lParam);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
      if (!request) return 1;
      fillPresetList(GetDlgItem(hwnd, IDC_IMPORT_LIST), request->source, PRESET_LIST_BOX);
      SetWindowText(hwnd, ("Import presets from " + request->source).c_str());
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Runs before EndDialog because its questions and error message are owned by this window.
        // The dialog then closes even if some presets failed.
        if (request) importSelected(hwnd, *request);
        EndDialog(hwnd, IDOK);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return 1;
      }
      return 0;
  }
  return 0;
}
