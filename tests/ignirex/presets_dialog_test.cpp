// The presets dialog and the import dialog, driven by their messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "FireFixture.h"
#include "host/dialog.h"
#include "host/file_dialog.h"
#include "host/inifile.h"
#include "host/message_box.h"
#include "host/ui_presenter.h"
#include "presets/PresetFiles.h"
#include "presets/PresetsDialog.h"

namespace {

// One message box the code under test asked for, kept so that a test can check its wording and
// buttons.
struct Box {
  std::string text, caption;
  UINT type;
};

// Holds at most 1023 characters; longer text is cut. The buffer starts zeroed, so a window without
// text gives an empty string.
std::string windowText(HWND hwnd) {
  char buf[1024] = {};
  GetWindowText(hwnd, buf, sizeof buf);
  return buf;
}

std::vector<std::string> comboItems(HWND combo) {
  std::vector<std::string> items;
  for (LRESULT i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
    // The length message does not count the terminating zero that CB_GETLBTEXT writes, hence the
    // extra byte.
    std::vector<char> buf(size_t(SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1);
    SendMessage(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(buf.data()));
    items.emplace_back(buf.data());
  }
  return items;
}

// A test's settings and preset files in a directory of their own, message
// boxes and file dialogs answered by the test.
struct PresetsDialogTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir = ::testing::TempDir() + "presets_dialog_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removes leftovers first, since a crashed run with the same process id may have left presets
    // behind.
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    // Must be set before a dialog is opened, so that the settings and the default preset file are
    // looked up in the test's directory and not in the user's own.
    setenv("IGNIREX_CONFIG_DIR", dir.c_str(), 1);
    presetFile = dir + "/Ignirex.cfg";
    // `answer` is read when a box appears, so a test may change it between clicks. The handler
    // captures the fixture and has to be removed in TearDown.
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes.push_back({text, caption, type});
      return answer;
    });
    SetFileDialogHandler([this](OPENFILENAME& r) {
      // Recorded before the file is filled in, so the tests see the request as the dialog made it.
      fileRequests.push_back(r);
      // Without a chosen file the handler returns false, which stands for Cancel.
      if (!chosenFile) return false;
      r.file = *chosenFile;
      return true;
    });
  }
  void TearDown() override {
    // The dialog goes first, while its fire and the handlers still exist. Pressing Close only
    // hides it, so it has to be destroyed here even after a test has closed it.
    if (dialog) DestroyWindow(dialog);
    SetMessageBoxHandler({});
    SetFileDialogHandler({});
    unsetenv("IGNIREX_CONFIG_DIR");
    std::system(("rm -rf '" + dir + "'").c_str());
    FireFixture::TearDown();
  }
  // Created modeless, so the call returns and the test can send messages itself. Only the last
  // dialog is remembered: a test that opens a second one destroys the first before that.
  HWND open(Fire* fire) {
    dialog = CreateDialogParam(ModuleInstance, IDD_PRESETS, nullptr, PresetsDialogProc, LPARAM(fire));
    return dialog;
  }
  void click(int id) { SendDlgItemMessage(dialog, id, BM_CLICK, 0, 0); }
  void type(const char* name) { SetDlgItemText(dialog, IDC_PRESET_NAME, name); }
  // `block` is an index into PresetBlockCheckBoxes, 0 to 5, not a control id. The other five boxes
  // are cleared, whatever their state was.
  void tickOnly(int block) {
    for (int b = 0; b < 6; ++b)
      SendDlgItemMessage(dialog, PresetBlockCheckBoxes[b], BM_SETCHECK,
                         b == block ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // Tells by visibility, because a modeless dialog that has ended is hidden but still exists.
  bool closed() const { return !IsWindowVisible(dialog); }
  // Replaces the whole file. Binary mode keeps the line ends exactly as written in the test.
  void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string dir, presetFile;
  HWND dialog = nullptr;
  std::vector<Box> boxes;
  int answer = IDOK;
  std::vector<OPENFILENAME> fileRequests;
  // Empty means that the user cancels the file dialog.
  std::optional<std::string> chosenFile;
};

}  // namespace

TEST_F(PresetsDialogTest, OpensOnThePresetFileWithEveryBlockTicked) {
  // The sections are deliberately out of order, so the sorted list below cannot come from the
  // file's own order.
  write(dir + "/Ignirex.cfg", "[torch]\nLength=30\n[Campfire]\nLength=45\n[candle]\nLength=8\n");
  Fire* fire = addFire();
  ASSERT_NE(open(fire), nullptr);
  EXPECT_EQ(windowText(dialog), "Ignirex presets - " + presetFile);
  HWND combo = GetDlgItem(dialog, IDC_PRESET_NAME);
  EXPECT_EQ(comboItems(combo), (std::vector<std::string>{"Campfire", "candle", "torch"}))
      << "a sorted list";
  EXPECT_EQ(windowText(combo), "Campfire") << "the first entry is selected";
  for (int id : PresetBlockCheckBoxes)
    EXPECT_EQ(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED)) << id;
  EXPECT_EQ(SendDlgItemMessage(dialog, IDC_PRESET_AT_CURRENT_TIME, BM_GETCHECK, 0, 0),
            LRESULT(BST_UNCHECKED));
  struct Caption {
    int id;
    const char* text;
  };
  // Ties each caption to its numeric control id, so renumbering a control in the resource fails
  // here even if the named constants were changed along with it.
  for (Caption c : {Caption{1044, "Appearance"}, {1046, "Topology and dynamics"},
                    {1045, "Particles and viewports"}, {1047, "Fractals"}, {1048, "Fractal mapping"},
                    {1049, "Miscellaneous"}, {1602, "Load/save at current time"}, {1606, "Load"},
                    {1028, "Save"}, {1029, "Remove"}, {1031, "Import..."}, {1032, "Set file..."},
                    {1030, "Close"}})
    EXPECT_EQ(windowText(GetDlgItem(dialog, c.id)), c.text) << c.id;
}

TEST_F(PresetsDialogTest, ANameIsNeeded) {
  Fire* fire = addFire();
  open(fire);
  for (int button : {IDC_PRESET_SAVE, IDC_PRESET_LOAD, IDC_PRESET_REMOVE}) {
    boxes.clear();
    // Blanks alone count as no name.
    type("   ");
    click(button);
    ASSERT_EQ(boxes.size(), 1u) << button;
    EXPECT_EQ(boxes[0].text, "You did not specify a name for the preset.");
    EXPECT_EQ(boxes[0].caption, "Ignirex");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_FALSE(closed()) << "the dialog stays open";
  }
  EXPECT_TRUE(IniSectionNames(presetFile).empty()) << "nothing is written";
}

TEST_F(PresetsDialogTest, SavingANameAgainReplacesItsWholeSection) {
  Fire* fire = addFire();
  open(fire);
  type("Mine");
  click(IDC_PRESET_SAVE);
  EXPECT_TRUE(closed());
  // With all blocks ticked the section holds every parameter plus four further entries.
  EXPECT_EQ(IniGetSection("Mine", presetFile).size(), size_t(FIRE_PARAM_COUNT) + 4);
  // The first dialog is only hidden; destroying it keeps `open` from overwriting the last handle
  // to it.
  DestroyWindow(dialog);

  open(fire);
  type("Mine");
  tickOnly(3);
  click(IDC_PRESET_SAVE);
  // Saving over an existing preset asks no question, unlike importing one.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(IniGetSection("Mine", presetFile).size(), size_t(fire->paramCount(3)))
      << "blocks no longer ticked leave the preset";
  // The default comes back only if the key is missing, so this shows that the old section was
  // removed and not merged with the new one.
  EXPECT_EQ(IniGetString("Mine", "palUp", "<none>", presetFile), "<none>");
}

TEST_F(PresetsDialogTest, LoadsTheNamedPresetWithTheTickedBlocksAndTime) {
  write(presetFile, "[Tall]\nLength=99\nStep size=3\n");
  Fire* fire = addFire();
  open(fire);
  // Typed in lower case although the section is [Tall]: names are matched without regard to case.
  type("tall");
  // "Length" belongs to block 2 and "Step size" to block 0, so only the first of the two values in
  // the file may reach the fire.
  tickOnly(2);
  click(IDC_PRESET_LOAD);
  EXPECT_TRUE(closed());
  EXPECT_TRUE(boxes.empty());
  Interval valid = FOREVER;
  float length = 0, step = 0;
  fire->GetPBValue(PB_LENGTH, 0, length, valid);
  fire->GetPBValue(PB_STEP_SIZE, 0, step, valid);
  EXPECT_EQ(length, 99.0f);
  EXPECT_EQ(step, 1.0f) << "block 0 was not ticked";
  // Loading must leave the fire's busy counter balanced.
  EXPECT_EQ(fire->busyCount(), 0);
}

TEST_F(PresetsDialogTest, LoadReportsAMissingPresetAndUnreadableValues) {
  // One value that is not a number and one that is, to show that a bad entry does not stop the
  // others.
  write(presetFile, "[Broken]\nLength=long\nStep size=2\n");
  Fire* fire = addFire();
  open(fire);
  type("Nothing like it");
  click(IDC_PRESET_LOAD);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There is no preset 'Nothing like it' in " + presetFile + ".");
  // A missing preset leaves the dialog open so that another name can be tried; unreadable values,
  // further down, are reported but still let it close.
  EXPECT_FALSE(closed());

  boxes.clear();
  type("Broken");
  click(IDC_PRESET_LOAD);
  ASSERT_EQ(boxes.size(), 1u) << "one message for all unreadable values";
  EXPECT_NE(boxes[0].text.find("Length: 'long'"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(closed());
  Interval valid = FOREVER;
  float step = 0;
  fire->GetPBValue(PB_STEP_SIZE, 0, step, valid);
  EXPECT_EQ(step, 2.0f) << "the readable values are loaded";
}

TEST_F(PresetsDialogTest, RemoveDeletesAndRefills) {
  write(presetFile, "[A]\nLength=1\n[B]\nLength=2\n");
  Fire* fire = addFire();
  open(fire);
  // Lower case again: removing finds [A] as well, and leaves [B] alone.
  type("a");
  click(IDC_PRESET_REMOVE);
  EXPECT_FALSE(closed());
  EXPECT_EQ(IniSectionNames(presetFile), (std::vector<std::string>{"B"}));
  EXPECT_EQ(comboItems(GetDlgItem(dialog, IDC_PRESET_NAME)), (std::vector<std::string>{"B"}));
}

TEST_F(PresetsDialogTest, SetFileChoosesAndRemembersThePresetFile) {
  const std::string other = dir + "/other.cfg";
  write(other, "[Blue]\nLength=3\n");
  Fire* fire = addFire();
  open(fire);
  click(IDC_PRESET_SET_FILE);  // cancelled
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].title, "Select a default preset file");
  EXPECT_EQ(fileRequests[0].file, presetFile);
  // The file dialog starts where the current preset file is.
  EXPECT_EQ(fileRequests[0].initialDir, dir);
  EXPECT_EQ(fileRequests[0].defaultExtension, "cfg");
  EXPECT_EQ(fileRequests[0].filterName, "All files");
  EXPECT_EQ(fileRequests[0].filterPattern, "*.*");
  EXPECT_EQ(fileRequests[0].flags, OFN_HIDEREADONLY | OFN_CREATEPROMPT);
  EXPECT_EQ(presetFileLocation(), presetFile) << "nothing changes on Cancel";

  chosenFile = other;
  click(IDC_PRESET_SET_FILE);
  EXPECT_EQ(windowText(dialog), "Ignirex presets - " + other);
  EXPECT_EQ(comboItems(GetDlgItem(dialog, IDC_PRESET_NAME)), (std::vector<std::string>{"Blue"}));
  // The choice is stored in the settings file, not in the preset file, so it survives the switch
  // from one preset file to another.
  EXPECT_EQ(IniGetString("Preset file", "Location", "", dir + "/Ignirex.ini"), other);
  EXPECT_EQ(presetFileLocation(), other) << "kept for the next run";
  EXPECT_FALSE(closed());
}

// The button and the window's close box must both end the dialog, and neither may write to the
// preset file.
TEST_F(PresetsDialogTest, CloseAndTheCloseBox) {
  Fire* fire = addFire();
  open(fire);
  click(IDC_PRESET_CLOSE);
  EXPECT_TRUE(closed());
  DestroyWindow(dialog);
  open(fire);
  SendMessage(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed());
  EXPECT_TRUE(IniSectionNames(presetFile).empty());
}

namespace {
// Adds the import dialog to the presets fixture and shares its directory, message box answers and
// file helpers.
struct ImportDialogTest : PresetsDialogTest {
  // The dialog receives a pointer to the request, so the caller's object has to outlive the
  // window.
  HWND openImport(ImportRequest& request) {
    importDialog = CreateDialogParam(ModuleInstance, IDD_IMPORT_PRESETS, nullptr, ImportDialogProc,
                                     LPARAM(&request));
    return importDialog;
  }
  void TearDown() override {
    // Destroyed before the base class removes the handlers and the directory.
    if (importDialog) DestroyWindow(importDialog);
    PresetsDialogTest::TearDown();
  }
  void select(const std::vector<int>& items) {
    HWND list = GetDlgItem(importDialog, IDC_IMPORT_LIST);
    // An index of -1 addresses all entries. Clearing them first matters because the dialog opens
    // with its first entry selected.
    SendMessage(list, LB_SETSEL, 0, -1);
    for (int i : items) SendMessage(list, LB_SETSEL, 1, i);
  }
  HWND importDialog = nullptr;
};
}  // namespace

TEST_F(ImportDialogTest, AsksOncePerExistingNameUnlessOverwriteIsTicked) {
  const std::string source = dir + "/source.cfg";
  write(source, "[Torch]\nLength=30\n[Candle]\nLength=8\n[Blue gas]\nLength=20\n");
  // Names the file to read from, then the file to write to.
  ImportRequest request{source, presetFile};
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "ask");
    // Written anew for each pass, so the second one does not see what the first one imported. The
    // lower-case [torch] must still count as the existing "Torch".
    write(presetFile, "[torch]\nLength=1\n[Candle]\nLength=2\n");
    boxes.clear();
    // No is the answer in both passes; with overwrite ticked it must never be asked for, and Torch
    // becomes 30 all the same.
    answer = IDNO;
    ASSERT_NE(openImport(request), nullptr);
    EXPECT_EQ(windowText(importDialog), "Import presets from " + source);
    select({0, 1, 2});  // Blue gas, Candle, Torch
    SendDlgItemMessage(importDialog, IDC_IMPORT_OVERWRITE, BM_SETCHECK,
                       overwrite ? BST_CHECKED : BST_UNCHECKED, 0);
    SendDlgItemMessage(importDialog, IDOK, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(importDialog));
    if (overwrite) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(IniGetString("Torch", "Length", "", presetFile), "30");
    } else {
      // Two questions for three selected presets: "Blue gas" does not exist yet and is copied
      // without asking. They come in list order, with the spelling of the source file.
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[0].text, "The preset 'Candle' already exists. Overwrite?");
      EXPECT_EQ(boxes[1].text, "The preset 'Torch' already exists. Overwrite?");
      EXPECT_EQ(boxes[0].caption, "Ignirex preset exists");
      EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
      EXPECT_EQ(IniGetString("Torch", "Length", "", presetFile), "1") << "No keeps it";
    }
    EXPECT_EQ(IniGetString("Blue gas", "Length", "", presetFile), "20");
    DestroyWindow(importDialog);
    // Cleared so that TearDown does not destroy the same window again.
    importDialog = nullptr;
  }
}

TEST_F(ImportDialogTest, YesReplacesTheWholeSectionAndAnEmptyOneIsNotAsked) {
  const std::string source = dir + "/source.cfg";
  write(source, "[Torch]\nLength=30\n[Empty]\nLength=4\n");
  // [Torch] has a key that the source lacks, and [Empty] is a heading without entries.
  write(presetFile, "[Torch]\nLength=1\nStep size=7\n[Empty]\n");
  ImportRequest request{source, presetFile};
  answer = IDYES;
  openImport(request);
  select({0, 1});
  SendDlgItemMessage(importDialog, IDOK, BM_CLICK, 0, 0);
  ASSERT_EQ(boxes.size(), 1u) << "an empty section does not count as existing";
  // "Step size" is gone: the imported section takes the place of the old one and is not merged
  // into it.
  EXPECT_EQ(IniGetSection("Torch", presetFile), (IniEntries{{"Length", "30"}}));
  EXPECT_EQ(IniGetString("Empty", "Length", "", presetFile), "4");
}

TEST_F(ImportDialogTest, CancelCopiesNothing) {
  const std::string source = dir + "/source.cfg";
  write(source, "[Torch]\nLength=30\n");
  ImportRequest request{source, presetFile};
  openImport(request);
  // Something is selected when Cancel is pressed, so the empty preset file below is due to Cancel
  // and not to an empty selection.
  EXPECT_EQ(SendDlgItemMessage(importDialog, IDC_IMPORT_LIST, LB_GETSEL, 0, 0), 1)
      << "the first entry is selected";
  SendDlgItemMessage(importDialog, IDCANCEL, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(importDialog));
  EXPECT_TRUE(IniSectionNames(presetFile).empty());
}

namespace {
// Drives the modal import dialog as a user would: selects everything and
// presses "Import" once it shows.
class ImportClicker : public UIPresenter {
 public:
  void WindowCreated(HWND window) override {
    // The presenter hears about other windows too; the title picks out the import dialog.
    if (windowText(window).rfind("Import presets from ", 0) != 0) return;
    ++shown;
    HWND list = GetDlgItem(window, IDC_IMPORT_LIST);
    // Posted, not sent: the window is still being created here, so the messages wait until the
    // modal loop runs. The selection is posted first and therefore handled before the click.
    PostMessage(list, LB_SETSEL, 1, -1);
    PostMessage(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  }
  int shown = 0;
};
}  // namespace

TEST_F(PresetsDialogTest, ImportRunsTheImportDialogOnTheChosenFile) {
  const std::string source = dir + "/shared/source.cfg";
  std::system(("mkdir -p '" + dir + "/shared'").c_str());
  write(source, "[Torch]\nLength=30\n[Candle]\nLength=8\n");
  Fire* fire = addFire();
  open(fire);
  click(IDC_PRESET_IMPORT);  // cancelled: no import dialog
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_EQ(fileRequests[0].title, "Import presets from file");
  EXPECT_EQ(fileRequests[0].initialDir, dir) << "the preset file's directory";
  EXPECT_EQ(fileRequests[0].file, "");

  ImportClicker clicker;
  // Needed because the import dialog is modal: the click below returns only after it has closed,
  // so the test cannot press its buttons itself.
  SetUIPresenter(&clicker);
  chosenFile = source;
  click(IDC_PRESET_IMPORT);
  // `clicker` lives on the stack, so the host must let go of it before the test returns.
  SetUIPresenter(nullptr);
  EXPECT_EQ(clicker.shown, 1);
  // The preset file did not exist before, so no name clashes and no overwrite question comes up.
  EXPECT_EQ(IniSectionNames(presetFile), (std::vector<std::string>{"Candle", "Torch"}))
      << "in list order";
  EXPECT_EQ(comboItems(GetDlgItem(dialog, IDC_PRESET_NAME)),
            (std::vector<std::string>{"Candle", "Torch"}))
      << "refilled";
  EXPECT_FALSE(closed());
}

TEST_F(PresetsDialogTest, RunsModalAndOnlyOnce) {
  // The modal dialog, closed by a click posted once it shows; a second
  // request while it is open is ignored.
  struct Closer : UIPresenter {
    void WindowCreated(HWND window) override {
      if (windowText(window).rfind("Ignirex presets - ", 0) != 0) return;
      ++shown;
      // Called while the first dialog is being shown. If it opened a second one, WindowCreated
      // would run again and `shown` would be 2.
      if (fire) fire->showPresetsDialog(nullptr);  // ignored: one is open
      PostMessage(GetDlgItem(window, IDC_PRESET_CLOSE), BM_CLICK, 0, 0);
    }
    Fire* fire = nullptr;
    int shown = 0;
  } closer;
  Fire* fire = addFire();
  closer.fire = fire;
  SetUIPresenter(&closer);
  // Goes through the published interface, the way code that does not know the Fire class would ask
  // for the dialog.
  auto* presets = static_cast<IFirePresets*>(fire->GetInterface(FIRE_PRESETS_INTERFACE));
  ASSERT_NE(presets, nullptr);
  // Returns only once the dialog has closed, which the click posted by `closer` brings about;
  // without it the test would hang here.
  presets->showPresetsDialog(nullptr);
  SetUIPresenter(nullptr);
  EXPECT_EQ(closer.shown, 1);
  // A modal dialog disables its owner while it runs; the ignored second request must not upset
  // that state.
  EXPECT_TRUE(IsWindowEnabled(GetMainWindow())) << "the owner is enabled again";
}
