/*
 * Keeps a set of parameter blocks and a reference list in step. Blocks attached through
 * MakeBlockRef or ReplaceBlockRef become references, and SetReference both stores the target in
 * the list and hands it to the block slot whose description names that index.
 */
#pragma once
// A minimal MultiBlock owner for tests: a reference target whose references
// are its TypedRefList, with the blocks at their descriptions' indices.

#include "frame/MultiBlock.h"
#include "host/reference.h"

class BlockOwner : public ReferenceTarget, public MultiBlock {
 public:
  BlockOwner(MBBlockDesc* const* descs, int count, int version, int fixedSlots = 16)
      : MultiBlock(descs, count), descs_(descs), version_(version) {
    refs.setup(fixedSlots, 0x9193, this);
    CreateBlocks();
  }
  int GetVersion() override { return version_; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override {
    MakeRefByID(FOREVER, refIndex, block);
  }
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override {
    ReplaceReference(refIndex, block, true);
  }
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override {
    // Read before the slot is overwritten: a slot in use keeps its type, while a free one takes
    // its own index, so free slot 3 gets type 3.
    int stored = refs.get(i);
    refs.set(i, target, stored == REF_TYPE_FREE ? i : stored);
    for (int b = 0; b < blockCount(); ++b)
      if (descs_[b]->refIndex() == i) SetBlock(b, static_cast<IParamBlock*>(target));
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& part,
                             RefMessage message) override {
    // For this message part carries a pointer to the name query; a target that is not among the
    // blocks leaves the name untouched.
    if (message == REFMSG_GET_PARAM_NAME) {
      auto* q = reinterpret_cast<GetParamName*>(part);
      int b = indexOfBlock(static_cast<IParamBlock*>(target));
      if (b >= 0) q->name = paramName(b, q->index);
    }
    return REF_SUCCEED;
  }
  void setVersion(int v) { version_ = v; }

 private:
  MBBlockDesc* const* descs_;
  int version_;
};
