/*
 * Checks the bookkeeping between objects that hold references and the targets they refer to: who
 * counts as a dependent, when a target is deleted, and how far a message travels. Node plays both
 * sides and records what it is told. An unlocked target is deleted when its last dependent lets
 * go, so the tests lock the objects they must still touch afterwards and free them with DeleteMe.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/reference.h"

namespace {
// A target that records the messages it receives and holds up to four references.
class Node : public ReferenceTarget {
 public:
  explicit Node(std::vector<Node*>* deleted = nullptr) : deleted_(deleted) {}
  ~Node() override {
    // Only the address is kept, for comparing, as the object is already going. The vector must
    // outlive the node.
    if (deleted_) deleted_->push_back(this);
  }
  int NumRefs() override { return 4; }
  RefTargetHandle GetReference(int i) override { return refs[i]; }
  void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& part,
                             RefMessage message) override {
    messages.push_back(message);
    return stop ? REF_STOP : REF_SUCCEED;
  }
  RefTargetHandle refs[4] = {};
  std::vector<RefMessage> messages;
  bool stop = false;

 private:
  std::vector<Node*>* deleted_;
};
}  // namespace

TEST(References, MakeAndReplaceKeepDependentsInStep) {
  auto* a = new Node;
  auto* b = new Node;
  auto* c = new Node;
  a->SetLocked(true);
  a->MakeRefByID(FOREVER, 0, b);
  EXPECT_EQ(a->GetReference(0), b);
  ASSERT_EQ(b->Dependents().size(), 1u);
  EXPECT_EQ(b->Dependents()[0], a);
  // Without the lock, replacing the reference would delete b, which the test still reads. c stays
  // unlocked and goes with a, its only dependent.
  b->SetLocked(true);
  a->ReplaceReference(0, c);
  EXPECT_TRUE(b->Dependents().empty());
  EXPECT_EQ(c->Dependents().size(), 1u);
  a->DeleteMe();
  EXPECT_FALSE(b->HasDependents());
  b->DeleteMe();
}

TEST(References, TargetLeftWithoutDependentsIsDeleted) {
  std::vector<Node*> deleted;
  auto* owner = new Node(&deleted);
  auto* child = new Node(&deleted);
  owner->MakeRefByID(FOREVER, 1, child);
  owner->MakeRefByID(FOREVER, 2, child);  // two references to one target
  owner->DeleteReference(1);
  EXPECT_TRUE(deleted.empty()) << "still referenced through index 2";
  owner->DeleteReference(2);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], child);
  owner->DeleteMe();
}

TEST(References, ChangesPropagateUnlessStopped) {
  auto* leaf = new Node;
  auto* mid = new Node;
  auto* top = new Node;
  mid->MakeRefByID(FOREVER, 0, leaf);
  top->MakeRefByID(FOREVER, 0, mid);
  leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(mid->messages, std::vector<RefMessage>{REFMSG_CHANGE});
  EXPECT_EQ(top->messages, std::vector<RefMessage>{REFMSG_CHANGE});
  // mid still records the message and only withholds it from top, whose count stays at 1.
  mid->stop = true;
  leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(top->messages.size(), 1u) << "REF_STOP ends the propagation";
  // Queries reach only the direct dependents.
  mid->stop = false;
  leaf->NotifyDependents(FOREVER, 0, REFMSG_GET_PARAM_NAME);
  EXPECT_EQ(top->messages.size(), 1u);
  // Deleting top frees the whole chain: mid loses its last dependent, and then leaf does.
  top->DeleteMe();
}

TEST(References, CycleDoesNotRecurseForever) {
  auto* a = new Node;
  auto* b = new Node;
  a->SetLocked(true);
  b->SetLocked(true);
  a->MakeRefByID(FOREVER, 0, b);
  b->MakeRefByID(FOREVER, 0, a);
  b->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(a->messages.size(), 1u);
  EXPECT_EQ(b->messages.size(), 1u);
  // Each release leaves the other object without dependents; the locks keep both alive for the
  // second release and the DeleteMe calls.
  a->DeleteReference(0);
  b->DeleteReference(0);
  a->DeleteMe();
  b->DeleteMe();
}

TEST(References, DeletingTargetTellsAndClearsEveryMaker) {
  auto* target = new Node;
  auto* m1 = new Node;
  auto* m2 = new Node;
  m1->SetLocked(true);
  m2->SetLocked(true);
  m1->MakeRefByID(FOREVER, 0, target);
  m2->MakeRefByID(FOREVER, 3, target);
  target->DeleteMe();
  EXPECT_EQ(m1->GetReference(0), nullptr);
  EXPECT_EQ(m2->GetReference(3), nullptr);
  EXPECT_EQ(m1->messages, std::vector<RefMessage>{REFMSG_TARGET_DELETED});
  EXPECT_EQ(m2->messages, std::vector<RefMessage>{REFMSG_TARGET_DELETED});
  m1->DeleteMe();
  m2->DeleteMe();
}

// Node's destructor releases nothing itself, and refs is gone before the base destructors run, so
// the base must know its targets without calling GetReference.
TEST(References, MakerDestroyedDirectlyLeavesNoStaleDependent) {
  auto* target = new Node;
  target->SetLocked(true);
  {
    Node onStack;
    onStack.MakeRefByID(FOREVER, 0, target);
    EXPECT_TRUE(target->HasDependents());
  }
  EXPECT_FALSE(target->HasDependents());
  target->DeleteMe();
}

// A maker that fills its own table before asking for the reference (as typed
// reference lists do) still becomes a dependent and hears its setter called.
TEST(References, TableFilledBeforeTheReferenceIsMade) {
  auto* target = new Node;
  target->SetLocked(true);
  auto* maker = new Node;
  // The slot already holds the pointer, so finding it there does not prove that the dependent was
  // registered.
  maker->refs[2] = target;
  maker->MakeRefByID(FOREVER, 2, target);
  ASSERT_EQ(target->Dependents().size(), 1u);
  target->DeleteMe();
  EXPECT_EQ(maker->refs[2], nullptr);
  maker->DeleteMe();
}
