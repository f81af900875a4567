/*
 * Tests the chunk stream down to its bytes. A chunk is a 6-byte header, a 16-bit id and a 32-bit
 * length, both little-endian, followed by a body that may hold values and further chunks; the
 * length leaves out the header. ISave fills in a length when its chunk is closed, and ILoad walks
 * the same nesting, keeping every read inside the open chunk. Small helpers put damaged streams
 * together by hand, and the last tests cover the order of callbacks that run after loading.
 */
#include "host/stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each cast keeps the low 8 bits, so Header(0x9192, 10) gives 92 91 0A 00 00 00.
std::vector<uint8_t> Header(uint16_t id, uint32_t length) {
  return {uint8_t(id), uint8_t(id >> 8), uint8_t(length), uint8_t(length >> 8),
          uint8_t(length >> 16), uint8_t(length >> 24)};
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Bytes(size_t n, uint8_t v = 0xAB) { return std::vector<uint8_t>(n, v); }

TEST(ISave, WritesLittleEndianHeaderWithBackPatchedLength) {
  ISave save;
  save.BeginChunk(0x9192);
  ASSERT_EQ(save.WriteValue(uint32_t(0x04030201)), IO_OK);
  save.BeginChunk(0x0005);
  save.EndChunk();
  save.EndChunk();
  save.EndChunk();  // nothing open: ignored
  EXPECT_EQ(save.OpenDepth(), 0);
  // The outer length of 10 is the 4-byte value plus the 6-byte header of the empty inner chunk.
  const std::vector<uint8_t> expected = Cat({Header(0x9192, 10), {1, 2, 3, 4}, Header(5, 0)});
  EXPECT_EQ(save.Bytes(), expected);
}

TEST(ISave, WriteReportsBytesWritten) {
  ISave save;
  // Starts at a value neither call should report, so the 3 and the 0 below must have been stored
  // by Write.
  uint32_t written = 99;
  const char text[] = "abc";
  EXPECT_EQ(save.Write(text, 3, &written), IO_OK);
  EXPECT_EQ(written, 3u);
  // A null source with a count fails before anything is appended: the stream still has 3 bytes
  // afterwards.
  EXPECT_EQ(save.Write(nullptr, 4, &written), IO_ERROR);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(save.Bytes().size(), 3u);
}

TEST(StreamRoundTrip, NestedChunksComeBackAsWritten) {
  ISave save;
  save.BeginChunk(0x10);
  save.WriteValue(int32_t(-7));
  save.BeginChunk(0x20);
  save.WriteString("flame");
  save.WriteValue(2.5f);
  save.EndChunk();
  save.BeginChunk(0x21);
  save.WriteValue(uint64_t(1) << 40);  // left unread: CloseChunk must skip it
  save.EndChunk();
  save.EndChunk();
  save.BeginChunk(0x30);
  save.WriteString("");
  save.EndChunk();

  ILoad load(save.Bytes());
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.CurChunkID(), 0x10);
  // Everything but this chunk's own header and the last chunk, which is a 6-byte header and the
  // 4-byte length word of an empty string.
  EXPECT_EQ(load.CurChunkLength(), save.Bytes().size() - 6 - (6 + 4));
  int32_t i = 0;
  ASSERT_EQ(load.ReadValue(i), IO_OK);
  EXPECT_EQ(i, -7);

  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.CurChunkID(), 0x20);
  // The string's length word, its five characters without a terminator, and the float.
  EXPECT_EQ(load.CurChunkLength(), 4u + 5u + 4u);
  std::string s;
  ASSERT_EQ(load.ReadString(s), IO_OK);
  EXPECT_EQ(s, "flame");
  float f = 0;
  ASSERT_EQ(load.ReadValue(f), IO_OK);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(load.Remaining(), 0u);
  // Running out of nested chunks gives IO_END rather than IO_ERROR, so a reader can loop over
  // children until it sees it.
  EXPECT_EQ(load.OpenChunk(), IO_END);
  ASSERT_EQ(load.CloseChunk(), IO_OK);

  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.CurChunkID(), 0x21);
  EXPECT_EQ(load.OpenDepth(), 2);
  // Moves past the 8 unread bytes to the chunk's end; otherwise the next OpenChunk would take them
  // for a header.
  ASSERT_EQ(load.CloseChunk(), IO_OK);
  EXPECT_EQ(load.OpenChunk(), IO_END);
  ASSERT_EQ(load.CloseChunk(), IO_OK);

  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.CurChunkID(), 0x30);
  // Filled beforehand so that reading an empty string must be seen to replace the old text.
  s = "stale";
  ASSERT_EQ(load.ReadString(s), IO_OK);
  EXPECT_EQ(s, "");
  ASSERT_EQ(load.CloseChunk(), IO_OK);

  EXPECT_EQ(load.OpenChunk(), IO_END);
  EXPECT_EQ(load.Offset(), save.Bytes().size());
  EXPECT_EQ(load.OpenDepth(), 0);
}

enum class Op { Open, ReadU32, ReadString, Close };

// A case is a small script: the leading steps bring the loader up to the damage, and the final one
// must return the result named in last.
struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<Op> ops;  // all but the last must succeed
  IOResult last;
};

// Runs one step and returns its result. Output variables start with marker values, so a failing
// read that changes them is caught here, for each case alike.
IOResult Apply(ILoad& load, Op op) {
  switch (op) {
    case Op::Open: return load.OpenChunk();
    case Op::Close: return load.CloseChunk();
    case Op::ReadU32: {
      uint32_t v = 0xDEADBEEF, n = 77;
      const IOResult r = load.Read(&v, sizeof v, &n);
      if (r != IO_OK) {
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(v, 0xDEADBEEF) << "a failed read must not touch the destination";
      }
      return r;
    }
    case Op::ReadString: {
      std::string s = "kept";
      const IOResult r = load.ReadString(s);
      if (r != IO_OK) {
        EXPECT_EQ(s, "kept");
      }
      return r;
    }
  }
  return IO_OK;
}

TEST(ILoadDamaged, FailsWithoutMovingOrReadingOutside) {
  // Several cases put spare bytes after the damaged chunk, so that the stream's end cannot be what
  // stops the read. In the nested case the parent's 8 bytes leave 2 after the inner header, the
  // inner chunk claims 5, and 16 more bytes follow: only the parent's limit can refuse it.
  const std::vector<DamagedCase> cases = {
      {"empty stream, open", {}, {Op::Open}, IO_END},
      {"empty stream, read", {}, {Op::ReadU32}, IO_ERROR},
      {"empty stream, close", {}, {Op::Close}, IO_ERROR},
      {"3-byte header", {0x10, 0x00, 0x04}, {Op::Open}, IO_ERROR},
      {"5-byte header", {0x10, 0x00, 0x00, 0x00, 0x00}, {Op::Open}, IO_ERROR},
      {"length past the end", Cat({Header(0x10, 10), Bytes(4)}), {Op::Open}, IO_ERROR},
      {"length 0xFFFFFFFF", Cat({Header(0x10, 0xFFFFFFFF), Bytes(8)}), {Op::Open}, IO_ERROR},
      {"second chunk truncated",
       Cat({Header(0x10, 0), Header(0x11, 1)}),
       {Op::Open, Op::Close, Op::Open},
       IO_ERROR},
      {"nested chunk longer than its parent",
       Cat({Header(0x10, 8), Header(0x20, 5), Bytes(2), Bytes(16)}),
       {Op::Open, Op::Open},
       IO_ERROR},
      {"nested header cut by its parent",
       Cat({Header(0x10, 4), Bytes(4), Header(0x11, 0)}),
       {Op::Open, Op::Open},
       IO_ERROR},
      {"read past chunk end", Cat({Header(0x10, 2), Bytes(2), Bytes(8)}), {Op::Open, Op::ReadU32},
       IO_ERROR},
      {"read past end after a good read",
       Cat({Header(0x10, 6), Bytes(6)}),
       {Op::Open, Op::ReadU32, Op::ReadU32},
       IO_ERROR},
      {"string length past the end", Cat({Header(0x10, 7), {100, 0, 0, 0}, Bytes(3)}),
       {Op::Open, Op::ReadString}, IO_ERROR},
      {"string length past chunk end but inside stream",
       Cat({Header(0x10, 6), {4, 0, 0, 0}, Bytes(2), Bytes(16)}),
       {Op::Open, Op::ReadString},
       IO_ERROR},
      {"string without its length word", Cat({Header(0x10, 3), Bytes(3)}),
       {Op::Open, Op::ReadString}, IO_ERROR},
      {"close with nothing open", Cat({Header(0x10, 0)}), {Op::Open, Op::Close, Op::Close},
       IO_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ILoad load(c.bytes);
    // Written as k + 1 < size because size() is unsigned and size() - 1 would wrap for an empty
    // list.
    for (size_t k = 0; k + 1 < c.ops.size(); ++k) ASSERT_EQ(Apply(load, c.ops[k]), IO_OK) << "op " << k;
    // Taken after the good steps, since it is the final one that must leave position and depth as
    // they were.
    const size_t offset = load.Offset();
    const int depth = load.OpenDepth();
    EXPECT_EQ(Apply(load, c.ops.back()), c.last);
    EXPECT_EQ(load.Offset(), offset);
    EXPECT_EQ(load.OpenDepth(), depth);
  }
}

TEST(ILoadDamaged, DamagedInnerChunkDoesNotStopTheNextSibling) {
  const auto bytes = Cat({Header(0x10, 8), Header(0x20, 50), Bytes(2), Header(0x11, 4), {9, 0, 0, 0}});
  ILoad load(bytes);
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.OpenChunk(), IO_ERROR);
  // The failed open added no level, so this closes 0x10 and lands at its end, 6 + 8 = 14, where
  // the header of 0x11 begins.
  ASSERT_EQ(load.CloseChunk(), IO_OK);
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.CurChunkID(), 0x11);
  uint32_t v = 0;
  ASSERT_EQ(load.ReadValue(v), IO_OK);
  EXPECT_EQ(v, 9u);
}

TEST(ILoad, PeekNextChunkIdLooksWithoutMoving) {
  ISave save;
  save.BeginChunk(0x9192);
  save.BeginChunk(0x9193);
  save.EndChunk();
  save.EndChunk();
  const auto bytes = Cat({save.Bytes(), Header(0x7, 100)});  // last header's length is a lie

  ILoad load(bytes);
  EXPECT_EQ(load.PeekNextChunkID(), 0x9192);
  EXPECT_EQ(load.Offset(), 0u);
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  EXPECT_EQ(load.PeekNextChunkID(), 0x9193);
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  // Zero means that no chunk can be opened here, so it cannot serve as a distinguishable chunk id.
  EXPECT_EQ(load.PeekNextChunkID(), 0) << "empty chunk has nothing nested";
  load.CloseChunk();
  EXPECT_EQ(load.PeekNextChunkID(), 0) << "end of the enclosing chunk";
  load.CloseChunk();
  // Peeking checks the length as well as the id: it answers 0 in the same place where OpenChunk
  // reports an error.
  EXPECT_EQ(load.PeekNextChunkID(), 0) << "length past the end";
  EXPECT_EQ(load.OpenChunk(), IO_ERROR);

  // The id bytes are complete, but the header is one byte short, so the id is not given out.
  const std::vector<uint8_t> shortHeader = {0x34, 0x12, 0, 0, 0};
  EXPECT_EQ(ILoad(shortHeader).PeekNextChunkID(), 0);
}

// Appends its name to a log owned by the test, which must outlive it, and can register a further
// callback from inside proc.
struct Recorder : PostLoadCallback {
  Recorder(std::string n, int p, std::vector<std::string>* l) : name(std::move(n)), priority(p), log(l) {}
  void proc(ILoad* iload) override {
    log->push_back(name);
    if (then) iload->RegisterPostLoadCallback(then);
  }
  int Priority() override { return priority; }
  std::string name;
  int priority;
  std::vector<std::string>* log;
  PostLoadCallback* then = nullptr;  // registered while this one runs
};

TEST(ILoad, PostLoadCallbacksRunByPriorityStableAndOnce) {
  std::vector<std::string> log;
  // The digit in each name is its priority. Lower numbers run first and equal ones keep their
  // order of registration: d0, then b1 and f1, then a5 and c5, then e9.
  Recorder a("a5", 5, &log), b("b1", 1, &log), c("c5", 5, &log), d("d0", 0, &log),
      e("e9", 9, &log), f("f1", 1, &log);
  ILoad load(nullptr, 0);
  for (Recorder* r : {&a, &b, &c, &d, &e, &f}) load.RegisterPostLoadCallback(r);
  load.RegisterPostLoadCallback(&a);  // again: still runs once, in its first place
  load.RunPostLoadCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"d0", "b1", "f1", "a5", "c5", "e9"}));

  log.clear();
  load.RunPostLoadCallbacks();
  EXPECT_TRUE(log.empty()) << "the list is cleared after a run";
}

TEST(ILoad, CallbackRegisteredWhileRunningRunsAfterwardOnce) {
  std::vector<std::string> log;
  Recorder late("late", 0, &log), first("first", 5, &log);
  // The late callback has priority 0 against 5, yet it must run second, because it is registered
  // while the first is already running.
  first.then = &late;
  late.then = &late;  // re-registers itself: must not loop
  ILoad load(nullptr, 0);
  load.RegisterPostLoadCallback(&first);
  load.RunPostLoadCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

}  // namespace
