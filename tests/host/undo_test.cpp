/*
 * Checks theHold, the global undo stack: Begin opens a group, Put hands it records, Accept keeps
 * the group under a name or Cancel rolls it back, and Undo and Redo replay what was kept. The
 * records are Counting objects that write their calls to a shared log and keep a live count, so
 * the tests can compare the order of calls and see when a record is deleted. Put takes ownership
 * in every state, even when nothing is being recorded. The hold outlives a test, so the fixture
 * resets it around each one.
 */
#include "host/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Logs every call and counts live instances, so leaks and early deletes show.
struct Counting : RestoreObj {
  Counting(std::string n, std::vector<std::string>* l, int* live) : name(std::move(n)), log(l), live(live) {
    ++*live;
  }
  ~Counting() override { --*live; }
  // isUndo tells the two callers apart in the log: Undo passes 1, Cancel passes 0.
  void Restore(int isUndo) override {
    log->push_back("restore(" + std::to_string(isUndo) + ") " + name);
    if (recordWhileRestoring) RecordOwnChange();
  }
  void Redo() override {
    log->push_back("redo " + name);
    if (recordWhileRestoring) RecordOwnChange();
  }
  /// What an edit called from a restore would do: record under its own group.
  void RecordOwnChange() {
    theHold.Begin();
    // The new record leaves recordWhileRestoring false, so it would not record further ones. The
    // added quote mark would show it in the log if it were ever replayed.
    theHold.Put(new Counting(name + "'", log, live));
    theHold.Accept("Nested");
  }
  std::string name;
  std::vector<std::string>* log;
  int* live;
  bool recordWhileRestoring = false;
};

class HoldTest : public ::testing::Test {
 protected:
  void SetUp() override { theHold.Reset(); }
  // Records point into the fixture's log and live, so they must be deleted before the fixture
  // goes.
  void TearDown() override { theHold.Reset(); }
  Counting* Make(const std::string& name) { return new Counting(name, &log, &live); }
  std::vector<std::string> log;
  int live = 0;
};

TEST_F(HoldTest, UndoRestoresInReverseAndRedoReplaysForward) {
  theHold.Begin();
  theHold.Put(Make("a"));
  theHold.Put(Make("b"));
  theHold.Accept("First");
  theHold.Begin();
  theHold.Put(Make("c"));
  theHold.Accept("Second");
  EXPECT_EQ(theHold.UndoName(), "Second");

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(theHold.UndoName(), "First");
  ASSERT_TRUE(theHold.Undo());
  // An empty name means there is nothing to undo.
  EXPECT_EQ(theHold.UndoName(), "");
  EXPECT_FALSE(theHold.Undo());
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(theHold.UndoName(), "Second");

  EXPECT_EQ(log, (std::vector<std::string>{"restore(1) c", "restore(1) b", "restore(1) a", "redo a", "redo b",
                                           "redo c"}));
  // Undo and Redo move groups between the two sides without deleting records; only Reset brings
  // the count to 0.
  EXPECT_EQ(live, 3);
  theHold.Reset();
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(theHold.Undo());
}

TEST_F(HoldTest, PutOutsideHoldingDeletesTheRecord) {
  theHold.Put(Make("not begun"));
  EXPECT_EQ(live, 0);

  theHold.Begin();
  EXPECT_TRUE(theHold.Holding());
  // Suspending stops recording but keeps the group open, so after Resume "kept" still joins it.
  theHold.Suspend();
  EXPECT_FALSE(theHold.Holding());
  theHold.Put(Make("suspended"));
  EXPECT_EQ(live, 0);
  theHold.Resume();
  theHold.Put(Make("kept"));
  EXPECT_EQ(live, 1);
  theHold.Accept("Op");

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(log, (std::vector<std::string>{"restore(1) kept"}));
}

TEST_F(HoldTest, NestedBeginAcceptMakesOneOperationUnderTheOuterName) {
  theHold.Begin();
  theHold.Put(Make("a"));
  theHold.Begin();
  theHold.Put(Make("b"));
  // Closes the inner level only: its name is dropped, and "b" stays in the outer group between "a"
  // and "c".
  theHold.Accept("Inner");
  EXPECT_TRUE(theHold.Holding());
  EXPECT_EQ(theHold.UndoName(), "") << "nothing is kept before the outer Accept";
  theHold.Put(Make("c"));
  theHold.Accept("Outer");
  EXPECT_FALSE(theHold.Holding());
  EXPECT_EQ(theHold.UndoName(), "Outer");

  ASSERT_TRUE(theHold.Undo());
  EXPECT_FALSE(theHold.Undo()) << "one operation only";
  EXPECT_EQ(log, (std::vector<std::string>{"restore(1) c", "restore(1) b", "restore(1) a"}));
}

TEST_F(HoldTest, NewOperationClearsRedoAndEmptyOneIsNotKept) {
  theHold.Begin();
  theHold.Put(Make("a"));
  theHold.Accept("A");
  ASSERT_TRUE(theHold.Undo());

  theHold.Begin();
  // An accepted group without records adds no undo step, so the name stays empty.
  theHold.Accept("Nothing recorded");
  EXPECT_EQ(theHold.UndoName(), "");
  theHold.Accept("Unbalanced");  // no Begin: ignored
  EXPECT_FALSE(theHold.Holding());

  theHold.Begin();
  theHold.Put(Make("b"));
  theHold.Accept("B");
  EXPECT_FALSE(theHold.Redo()) << "redo of A is gone";
  // Only "b" is left; accepting B deleted the record of A that was waiting for redo.
  EXPECT_EQ(live, 1);
}

TEST_F(HoldTest, CancelRestoresInReverseAndKeepsNothing) {
  theHold.Begin();
  theHold.Begin();
  theHold.Put(Make("a"));
  theHold.Put(Make("b"));
  // One Cancel ends both open levels, restores what they recorded and deletes the records.
  theHold.Cancel();
  EXPECT_FALSE(theHold.Holding());
  EXPECT_EQ(log, (std::vector<std::string>{"restore(0) b", "restore(0) a"}));
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(theHold.Undo());
}

TEST_F(HoldTest, ChangesRecordedWhileRestoringAreDropped) {
  theHold.Begin();
  auto* a = Make("a");
  // From here each Restore and Redo of "a" tries to record a group of its own.
  a->recordWhileRestoring = true;
  theHold.Put(a);
  theHold.Put(Make("b"));
  theHold.Accept("Op");

  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(theHold.UndoName(), "") << "undo must not record a new operation";
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(theHold.UndoName(), "Op");
  EXPECT_EQ(live, 2) << "the records Put by Restore and Redo were deleted";
  EXPECT_FALSE(theHold.IsSuspended());

  theHold.Begin();
  auto* c = Make("c");
  c->recordWhileRestoring = true;
  theHold.Put(c);
  // Deletes "c" and the record it tried to add, so the count returns to the 2 of "Op", which
  // itself stays undoable.
  theHold.Cancel();
  EXPECT_EQ(live, 2);
  EXPECT_EQ(theHold.UndoName(), "Op");
  EXPECT_EQ(log, (std::vector<std::string>{"restore(1) b", "restore(1) a", "redo a", "redo b", "restore(0) c"}));
}

}  // namespace
