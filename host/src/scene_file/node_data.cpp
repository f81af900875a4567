// A node's own data in a scene file. References (controller, object,
// space warps) and the hierarchy are written by the scene file itself.
#include <cmath>

#include "host/node.h"

namespace {
constexpr uint16_t NODE_NAME_CHUNK = 0x0100;
constexpr uint16_t NODE_OFFSET_CHUNK = 0x0101;   // position, rotation (x y z w), scale
constexpr uint16_t NODE_DISPLAY_CHUNK = 0x0102;  // wire colour, selected, frozen, hidden, locks

// The nine low bits, 0x1FF. Load masks with it, so a stored 0xFFFF comes in as 0x01FF and no bit
// above the ninth reaches locks_.
constexpr uint16_t ALL_LOCKS = (1 << 9) - 1;

// Stops at the first value that is missing, infinite or NaN, leaving `out` partly filled. Callers
// therefore read into a local array and assign from it only on success.
bool ReadFloats(ILoad* iload, float* out, int n) {
  for (int i = 0; i < n; ++i)
    if (iload->ReadValue(out[i]) != IO_OK || !std::isfinite(out[i])) return false;
  return true;
}
}  // namespace

// `res` keeps the first error and skips the writes after it, while the chunks are still begun and
// ended in pairs so that the nesting stays balanced.
IOResult INode::Save(ISave* isave) {
  isave->BeginChunk(NODE_NAME_CHUNK);
  IOResult res = isave->WriteString(name_);
  isave->EndChunk();
  const float offset[10] = {offsetPos_.x, offsetPos_.y, offsetPos_.z, offsetRot_.x, offsetRot_.y,
                            offsetRot_.z, offsetRot_.w, offsetScale_.x, offsetScale_.y, offsetScale_.z};
  isave->BeginChunk(NODE_OFFSET_CHUNK);
  for (float f : offset)
    if (res == IO_OK) res = isave->WriteValue(f);
  isave->EndChunk();
  isave->BeginChunk(NODE_DISPLAY_CHUNK);
  if (res == IO_OK) res = isave->WriteValue(wireColor_);
  const uint8_t flags[3] = {uint8_t(selected_), uint8_t(frozen_), uint8_t(hidden_)};
  for (uint8_t f : flags)
    if (res == IO_OK) res = isave->WriteValue(f);
  if (res == IO_OK) res = isave->WriteValue(locks_);
  isave->EndChunk();
  return res;
}

// Chunks may come in any order, and one with an unknown id is skipped by CloseChunk. Each chunk is
// read whole before its fields are assigned, so a failure inside it leaves those fields alone,
// though chunks read earlier stay applied.
IOResult INode::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    bool ok = true;
    switch (iload->CurChunkID()) {
      case NODE_NAME_CHUNK: {
        std::string name;
        ok = iload->ReadString(name) == IO_OK;
        if (ok) name_ = std::move(name);
        break;
      }
      case NODE_OFFSET_CHUNK: {
        float f[10];
        ok = ReadFloats(iload, f, 10);
        if (ok) {
          offsetPos_ = Point3(f[0], f[1], f[2]);
          offsetRot_ = Quat{f[3], f[4], f[5], f[6]};
          offsetScale_ = Point3(f[7], f[8], f[9]);
        }
        break;
      }
      case NODE_DISPLAY_CHUNK: {
        uint32_t wire = 0;
        uint8_t flags[3] = {0, 0, 0};
        uint16_t locks = 0;
        ok = iload->ReadValue(wire) == IO_OK;
        for (uint8_t& f : flags) ok = ok && iload->ReadValue(f) == IO_OK;
        ok = ok && iload->ReadValue(locks) == IO_OK;
        if (ok) {
          wireColor_ = wire & 0x00FFFFFF;
          selected_ = flags[0] != 0;
          frozen_ = flags[1] != 0;
          hidden_ = flags[2] != 0;
          locks_ = locks & ALL_LOCKS;
        }
        break;
      }
      default:
        break;
    }
    if (!ok || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // IO_END is the normal way out of the loop; any other result means the next header could not be
  // opened. The offset fields were assigned directly, so the world state has to be invalidated
  // here.
  if (res != IO_END) return res;
  InvalidateWorldState();
  return IO_OK;
}
