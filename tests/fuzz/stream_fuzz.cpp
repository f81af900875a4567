// Walks arbitrary bytes as a tree of chunks. Any read outside the buffer is
// caught by the sanitizers; the checks below trap on a broken invariant.

#include "host/stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) __builtin_trap(); \
  } while (0)

/// Deterministic piece sizes drawn from the input, so a crash reproduces.
struct Rng {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
};

constexpr int kMaxDepth = 256;

void Walk(ILoad& load, Rng& rng, size_t size, int depth) {
  std::vector<uint8_t> piece;
  for (;;) {
    const size_t before = load.Offset();
    const size_t left = load.Remaining();
    const uint16_t peeked = load.PeekNextChunkID();
    const IOResult opened = load.OpenChunk();
    FUZZ_CHECK(load.Offset() <= size);
    if (opened == IO_END) {
      FUZZ_CHECK(left == 0);
      return;
    }
    if (opened == IO_ERROR) {
      FUZZ_CHECK(load.Offset() == before && peeked == 0);
      // Damaged header: try the rest of the level as raw data, then give up on it.
      const uint32_t n = uint32_t(left);
      piece.resize(n);
      uint32_t got = 0;
      FUZZ_CHECK(load.Read(piece.data(), n, &got) == IO_OK && got == n);
      FUZZ_CHECK(load.Remaining() == 0);
      return;
    }
    FUZZ_CHECK(load.CurChunkID() == peeked);
    FUZZ_CHECK(load.Offset() == before + 6);
    FUZZ_CHECK(load.Remaining() == load.CurChunkLength());
    const size_t end = load.Offset() + load.CurChunkLength();

    switch (rng.Next() % 4) {
      case 0:  // raw pieces, some deliberately too long
        while (load.Remaining() > 0) {
          const size_t rem = load.Remaining();
          const uint32_t want = rng.Next() % uint32_t(rem + 8);
          piece.resize(want);
          uint32_t got = 1;
          const IOResult r = load.Read(piece.data(), want, &got);
          if (want > rem) {
            FUZZ_CHECK(r == IO_ERROR && got == 0 && load.Remaining() == rem);
          } else {
            FUZZ_CHECK(r == IO_OK && got == want && load.Remaining() == rem - want);
          }
          if (rng.Next() % 8 == 0) break;
        }
        break;
      case 1: {  // strings
        std::string s;
        while (load.Remaining() > 0) {
          const size_t rem = load.Remaining();
          if (load.ReadString(s) != IO_OK) {
            FUZZ_CHECK(load.Remaining() == rem);
            break;
          }
          FUZZ_CHECK(load.Remaining() == rem - 4 - s.size());
        }
        break;
      }
      case 2:  // leave it unread
        break;
      default:
        if (depth < kMaxDepth) Walk(load, rng, size, depth + 1);
        break;
    }
    FUZZ_CHECK(load.CloseChunk() == IO_OK);
    FUZZ_CHECK(load.Offset() == end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t seed = size;
  for (size_t i = 0; i < size && i < 16; ++i) seed = seed * 131 + data[i];
  Rng rng{seed};
  ILoad load(data, size);
  Walk(load, rng, size, 0);
  FUZZ_CHECK(load.OpenDepth() == 0);
  FUZZ_CHECK(load.CloseChunk() == IO_ERROR);
  return 0;
}
