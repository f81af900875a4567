// Scene-file data of the host's object classes that keep more than their
// references: modifier flags, modifier contexts and procedural shapes'
// settings.
#include <cmath>

#include "host/derived.h"
#include "host/object.h"
#include "host/shape.h"

namespace {
constexpr uint16_t MOD_FLAGS_CHUNK = 0x0200;
constexpr uint16_t STACK_CONTEXTS_CHUNK = 0x0210;  // count, then per modifier its matrix and box

/// A modifier context on file: the matrix's four rows, then the box corners.
constexpr size_t CONTEXT_FLOATS = 12 + 6;

bool ReadFloats(ILoad* iload, float* out, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (iload->ReadValue(out[i]) != IO_OK || !std::isfinite(out[i])) return false;
  return true;
}
}  // namespace

IOResult Modifier::Save(ISave* isave) {
  isave->BeginChunk(MOD_FLAGS_CHUNK);
  IOResult res = isave->WriteValue(flags_);
  isave->EndChunk();
  return res;
}

// The flags chunk is optional and must come first. If the next chunk has another id, nothing is
// consumed, flags_ keeps its value and the chunk is left for the code that reads on.
IOResult Modifier::Load(ILoad* iload) {
  if (iload->PeekNextChunkID() != MOD_FLAGS_CHUNK) return IO_OK;
  if (iload->OpenChunk() != IO_OK) return IO_ERROR;
  uint8_t flags = 0;
  if (iload->ReadValue(flags) != IO_OK) return IO_ERROR;
  flags_ = flags;
  return iload->CloseChunk();
}

// The count comes from mods_ but the records come from contexts_, so both must have the same
// length: Load compares the count with the bytes that follow it and refuses a mismatch.
IOResult ModifierStack::Save(ISave* isave) {
  isave->BeginChunk(STACK_CONTEXTS_CHUNK);
  IOResult res = isave->WriteValue(uint32_t(mods_.size()));
  for (const auto& mc : contexts_) {
    float f[CONTEXT_FLOATS];
    // Rows are packed three floats apart: row 2, column 1 lands in f[7]. The box follows from
    // f[12] to f[17].
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) f[3 * r + c] = mc->tm.GetRow(r)[c];
    const Point3 lo = mc->box.pmin, hi = mc->box.pmax;
    const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    for (int k = 0; k < 6; ++k) f[12 + k] = box[k];
    for (float v : f)
      if (res == IO_OK) res = isave->WriteValue(v);
  }
  isave->EndChunk();
  return res;
}

IOResult ModifierStack::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == STACK_CONTEXTS_CHUNK) {
      uint32_t count = 0;
      // The records must fill the chunk exactly: 18 floats are 72 bytes, so a count of 3 needs 216
      // bytes after it. The 64-bit product cannot wrap, and the test bounds the loop below before
      // anything is allocated.
      if (iload->ReadValue(count) != IO_OK ||
          uint64_t(count) * CONTEXT_FLOATS * sizeof(float) != iload->Remaining())
        return IO_ERROR;
      // Built aside, so a bad float returns with the present modifiers and contexts untouched.
      std::vector<std::unique_ptr<ModContext>> contexts;
      for (uint32_t i = 0; i < count; ++i) {
        float f[CONTEXT_FLOATS];
        if (!ReadFloats(iload, f, CONTEXT_FLOATS)) return IO_ERROR;
        auto mc = std::make_unique<ModContext>();
        for (int r = 0; r < 4; ++r) mc->tm.SetRow(r, Point3(f[3 * r], f[3 * r + 1], f[3 * r + 2]));
        mc->tm.ValidateFlags();
        mc->box = Box3(Point3(f[12], f[13], f[14]), Point3(f[15], f[16], f[17]));
        contexts.push_back(std::move(mc));
      }
      // Modifiers restored before this load stay; the rest wait for the host.
      for (int i = int(mods_.size()); i-- > int(count);) DeleteReference(1 + i);
      // Slots added here are null until their references are made. Modifiers and contexts change
      // together, so both have `count` entries when StackChanged runs.
      mods_.resize(count, nullptr);
      contexts_ = std::move(contexts);
      StackChanged();
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}

IOResult SimpleSpline::Save(ISave* isave) { return SaveShapeSettings(isave); }

// Every chunk is offered to LoadShapeSettings. One that leaves `r` at IO_OK is closed and passed
// over, whether or not its content was used.
IOResult SimpleSpline::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    LoadShapeSettings(iload, r);
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}
