#pragma once
// Test-only writer of the Fire's older scene layouts. It stands in the
// environment under the Fire's class, so a scene file saves it as a Fire,
// with the references and chunks an older version wrote: the oldest format's
// single block at reference 0, blocks of older versions at references 5 to
// 10, inline palettes (chunks 1 to 4), a gizmo count (chunk 5) and gizmo
// references after the fixed slots. Loading the file makes a real Fire.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "host/atmospheric.h"
#include "host/paramblock.h"

class LegacyFireWriter : public Atmospheric {
 public:
  /// One knot of an inline palette: position, red, green, blue.
  using InlineKnot = std::array<float, 4>;

  LegacyFireWriter() : slots_(FIRE_FIXED_SLOTS, nullptr) {}
  ~LegacyFireWriter() override { DeleteAllRefsFromMe(); }

  /// Puts a target at reference `index` (the list grows as needed).
  void setRef(int index, RefTargetHandle target) {
    if (index >= int(slots_.size())) slots_.resize(size_t(index) + 1, nullptr);
    MakeRefByID(FOREVER, index, target);
  }
  /// An inline palette chunk (1 to 4).
  void addPalette(uint16_t chunk, std::vector<InlineKnot> knots) {
    palettes_.emplace_back(chunk, std::move(knots));
  }
  /// The gizmo count chunk (5).
  void setGizmoCount(int32_t count) { gizmoCount_ = count; }
  /// Further chunks, written right after the base's data (where the layout
  /// table and the reference list would be).
  void setExtraChunks(std::function<void(ISave*)> write) { extra_ = std::move(write); }

  Class_ID ClassID() override { return FIRE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "legacy fire"; }
  int NumRefs() override { return int(slots_.size()); }
  RefTargetHandle GetReference(int i) override {
    return i >= 0 && i < int(slots_.size()) ? slots_[size_t(i)] : nullptr;
  }
  void SetReference(int i, RefTargetHandle target) override {
    if (i >= 0 && i < int(slots_.size())) slots_[size_t(i)] = target;
  }

  IOResult Save(ISave* isave) override {
    Atmospheric::Save(isave);
    if (extra_) extra_(isave);
    for (const auto& [chunk, knots] : palettes_) {
      isave->BeginChunk(chunk);
      isave->WriteValue(int32_t(knots.size()));
      for (const InlineKnot& k : knots)
        for (float f : k) isave->WriteValue(f);
      isave->EndChunk();
    }
    if (gizmoCount_ >= 0) {
      isave->BeginChunk(5);
      isave->WriteValue(gizmoCount_);
      isave->EndChunk();
    }
    return IO_OK;
  }

 private:
  std::vector<RefTargetHandle> slots_;
  std::vector<std::pair<uint16_t, std::vector<InlineKnot>>> palettes_;
  int32_t gizmoCount_ = -1;
  std::function<void(ISave*)> extra_;
};

/// A version-1 block of `types.size()` parameters at `version`; parameter k
/// holds `value(k)` (whole for integers, the same three times for vectors).
inline IParamBlock* makeOldBlock(const std::vector<ParamType>& types, int version,
                                 const std::function<float(int)>& value) {
  std::vector<ParamBlockDescID> desc;
  for (size_t k = 0; k < types.size(); ++k) desc.push_back({types[k], nullptr, true, uint32_t(k)});
  IParamBlock* block = CreateParameterBlock(desc.data(), int(desc.size()), version);
  for (int k = 0; k < int(types.size()); ++k) {
    const float v = value(k);
    if (types[size_t(k)] == TYPE_INT || types[size_t(k)] == TYPE_BOOL) block->SetValue(k, 0, int(v));
    else if (types[size_t(k)] == TYPE_RGBA || types[size_t(k)] == TYPE_POINT3) block->SetValue(k, 0, Point3(v, v, v));
    else block->SetValue(k, 0, v);
  }
  return block;
}
