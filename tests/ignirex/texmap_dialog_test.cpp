// The fractal texture map's dialog in the material editor, driven by its
// messages: the generator's rollout and "Fractal params", the palette
// editor attached, the delayed repaint, moving to another map, the time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FireFixture.h"
#include "color/Palette.h"
#include "frame/ClassIds.h"
#include "frame/ModuleEntry.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "host/mtl_editor.h"
#include "host/window.h"
#include "texmap/FractalTexmapDlg.h"
#include "texmap/IgnirexTexMap.h"

namespace {
// Owns two maps and at most one dialog. A test that closes the dialog itself must set `dlg` to
// null, because TearDown closes whatever `dlg` still points at.
struct TexmapDialogTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    // The module's window classes, the palette editor's among them.
    IgnirexEntry(ModuleInstance, DLL_PROCESS_ATTACH, nullptr);
    map = new FractalTexmap(false);
    other = new FractalTexmap(false);
  }
  void TearDown() override {
    // The dialog goes first, while the map it is attached to still exists.
    if (dlg) dlg->DeleteThis();
    map->DeleteMe();
    other->DeleteMe();
    FireFixture::TearDown();
  }
  FractalTexmapDlg* open() {
    // The dialog is made by the map's own CreateParamDlg, inside the editor's rollup window. If
    // the result is of another class the cast gives null, which is why the tests assert on open()
    // before using `dlg`.
    ParamDlg* d = map->CreateParamDlg(editor.RollupWindow(), &editor);
    dlg = dynamic_cast<FractalTexmapDlg*>(d);
    return dlg;
  }
  // Handles the calling thread's messages for `ms` milliseconds.
  void pump(int ms) {
    // Timer and paint messages are delivered only when the thread looks at its queue, so sleeping
    // alone would not let them arrive. Each pass empties the queue and then sleeps 10 ms, so the
    // call can run slightly over `ms`.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  MaterialEditor editor;
  FractalTexmap* map = nullptr;
  FractalTexmap* other = nullptr;  ///< a second map to move the dialog to
  FractalTexmapDlg* dlg = nullptr;
};
}  // namespace

TEST_F(TexmapDialogTest, OpensTheGeneratorsRolloutThenFractalParams) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(map->dialog(), dlg);
  EXPECT_EQ(dlg->ClassID(), FRACTAL_TEXMAP_CLASS_ID);
  EXPECT_EQ(dlg->GetThing(), map);
  ASSERT_NE(dlg->coordinatesDialog(), nullptr);
  EXPECT_EQ(dlg->coordinatesDialog()->GetThing(), map->GetTheXYZGen());
  IParamMap* pmap = dlg->paramMap();
  ASSERT_NE(pmap, nullptr);
  EXPECT_EQ(pmap->Title(), "Fractal params");
  EXPECT_EQ(pmap->TemplateId(), 132);
  EXPECT_EQ(pmap->Panel(), RolloutPanel::MaterialEditor);
  HWND rollout = pmap->GetHWnd();
  ASSERT_NE(rollout, nullptr);
  EXPECT_TRUE(IsChild(editor.RollupWindow(), rollout));
  // The palette editor's state is attached to control 1100 and shows the map's field.
  HWND control = GetDlgItem(rollout, 1100);
  ASSERT_NE(control, nullptr);
  FractalTexmapDlgProc* proc = dlg->userProc();
  EXPECT_EQ(proc->rollout, rollout);
  EXPECT_EQ(proc->editor.window, control);
  EXPECT_EQ(proc->editor.colorField, map->colorField());
  // The rollout's spinners edit the block.
  EXPECT_TRUE(pmap->SetSpinnerValue(1532, 7.5f, 0));
  // Starts at a value other than 7.5, so a read that fails cannot pass for the spinner's edit.
  float size = 0;
  Interval valid = FOREVER;
  map->GetPBValue(TX_COLOR_SIZE, 0, size, valid);
  EXPECT_EQ(size, 7.5f);
  // "Base time" is beyond the template's right edge.
  RECT r;
  ASSERT_TRUE(GetWindowRect(GetDlgItem(rollout, 1608), &r));
  RECT whole;
  GetClientRect(rollout, &whole);
  EXPECT_GE(r.left, whole.right);
}

// Half a second after it opens the rollout is repainted, once.
TEST_F(TexmapDialogTest, RepaintsTheRolloutOnceAfterHalfASecond) {
  // Taken before the dialog exists, so the time measured below can only be longer than the timer's
  // own delay, never shorter.
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_NE(open(), nullptr);
  HWND rollout = dlg->paramMap()->GetHWnd();
  // The repaints of the opening itself, and nothing else.
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
  // The baseline: paints up to here belong to the opening, and one more is expected from the
  // timer.
  const int opening = PaintCount(rollout);
  // Ends at the first extra paint. The ten-second limit turns a timer that never fires into a
  // failed count below instead of a hang.
  while (PaintCount(rollout) == opening &&
         std::chrono::steady_clock::now() - opened < std::chrono::seconds(10))
    pump(10);
  const auto waited = std::chrono::steady_clock::now() - opened;
  EXPECT_EQ(PaintCount(rollout), opening + 1);
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  // Longer than the half-second delay, so a timer left running would tick again within it and
  // raise the count.
  pump(600);
  EXPECT_EQ(PaintCount(rollout), opening + 1) << "the timer stops after its first tick";
}

TEST_F(TexmapDialogTest, ShowColorsRepaintsTheEditorWithTheOtherPair) {
  ASSERT_NE(open(), nullptr);
  PaletteEditor& e = dlg->userProc()->editor;
  pump(20);
  // Cleared by hand, so that finding it set below can only come from the parameter change.
  e.imageStale = false;
  const int before = PaintCount(e.window);
  // The field's mode and the stale flag are checked before any message is handled, so both must
  // change within this call. The paint is counted only after the pump.
  map->SetPBValue(TX_SHOW_COLORS, 0, 1);
  EXPECT_EQ(map->colorField()->mode(), FIELD_MODE_SUBTRACTED);
  EXPECT_TRUE(e.imageStale);
  pump(20);
  EXPECT_EQ(PaintCount(e.window), before + 1);
}

TEST_F(TexmapDialogTest, FollowsAnotherMapAndRefusesOtherClasses) {
  ASSERT_NE(open(), nullptr);
  // The same dialog is re-attached, not rebuilt. Parameter block, coordinates dialog and palette
  // editor must all move together, since a part left behind would go on editing the first map.
  dlg->SetThing(other);
  EXPECT_EQ(map->dialog(), nullptr);
  EXPECT_EQ(other->dialog(), dlg);
  EXPECT_EQ(dlg->GetThing(), other);
  EXPECT_EQ(dlg->paramMap()->GetParamBlock(), other->GetBlock(0));
  EXPECT_EQ(dlg->coordinatesDialog()->GetThing(), other->GetTheXYZGen());
  EXPECT_EQ(dlg->userProc()->editor.colorField, other->colorField());

  // The refusal below raises an assertion on purpose; it is counted and its text examined.
  SetAssertionsQuiet(true);
  const int asserts = AssertionCount();
  Mtl* material = NewStandardMaterial();
  dlg->SetThing(material);
  EXPECT_EQ(AssertionCount(), asserts + 1);
  EXPECT_NE(LastAssertion().find("IgnirexTexMap"), std::string::npos);
  EXPECT_EQ(dlg->GetThing(), other);
  material->DeleteMe();
  SetAssertionsQuiet(false);
  dlg->SetThing(map);
}

TEST_F(TexmapDialogTest, SetTimeShowsTheKnotThePickerIsAimedAt) {
  ASSERT_NE(open(), nullptr);
  PaletteEditor& e = dlg->userProc()->editor;
  cPal* pal = map->colorField()->palette(0);
  // Aims the picker by setting its fields directly, at knot 1 of palette 0.
  e.pickerPalette = pal;
  e.pickerKnot = 1;
  dlg->SetTime(0);
  EXPECT_EQ(e.pickerColor, pal->getKnotColor(1, 0));
  const int painted = PaintCount(e.window);
  // No messages are pumped between the two counts, so the paint has to happen inside SetTime.
  dlg->SetTime(160);
  EXPECT_EQ(PaintCount(e.window), painted + 1) << "the editor repaints at once";
}

TEST_F(TexmapDialogTest, DeleteThisClosesBothRolloutsAndForgetsTheMap) {
  ASSERT_NE(open(), nullptr);
  HWND rollout = dlg->paramMap()->GetHWnd();
  dlg->DeleteThis();
  // Keeps TearDown from closing the dialog a second time.
  dlg = nullptr;
  EXPECT_EQ(map->dialog(), nullptr);
  EXPECT_FALSE(IsWindow(rollout));
  for (IParamMap* m : OpenParamMaps()) EXPECT_NE(m->Title(), "Fractal params");
}
