#pragma once
// Arrays of plain records in scene chunks: a 32-bit count, then the records.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "host/stream.h"

namespace chunks {

/// Writes `items` as one chunk `id`.
template <class T>
void WriteArray(ISave* isave, uint16_t id, const std::vector<T>& items) {
  static_assert(std::is_trivially_copyable_v<T>);
  isave->BeginChunk(id);
  isave->WriteValue(uint32_t(items.size()));
  uint32_t written = 0;
  if (!items.empty()) isave->Write(items.data(), uint32_t(items.size() * sizeof(T)), &written);
  isave->EndChunk();
}

/// Reads the array of the open chunk, which must hold exactly the count and
/// its records; anything else is IO_ERROR and leaves `items` alone.
template <class T>
IOResult ReadArray(ILoad* iload, std::vector<T>& items) {
  static_assert(std::is_trivially_copyable_v<T>);
  uint32_t count = 0;
  if (iload->ReadValue(count) != IO_OK) return IO_ERROR;
  if (uint64_t(count) * sizeof(T) != iload->Remaining()) return IO_ERROR;
  std::vector<T> loaded(count);
  uint32_t read = 0;
  if (count && iload->Read(loaded.data(), uint32_t(count * sizeof(T)), &read) != IO_OK)
    return IO_ERROR;
  items = std::move(loaded);
  return IO_OK;
}

}  // namespace chunks
