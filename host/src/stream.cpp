/*
 * Writes and reads a byte stream of nested chunks, each a two-byte id and a four-byte length
 * followed by its content. ISave stacks the positions of open headers and fills in a length when
 * its chunk ends; ILoad stacks the ends of open chunks and checks reads against the current level.
 * Links between objects are settled separately: recorded backpatches are applied together, and
 * post-load callbacks run in rounds.
 */
#include "host/stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

namespace {

// Six bytes, summed from the fields because a struct of the two could carry padding.
constexpr size_t kHeaderSize = sizeof(uint16_t) + sizeof(uint32_t);

// Low byte first whatever the machine's order: 0x1234 in two bytes is stored as 34 12. The bytes
// must already exist in out, which is not grown here.
void PutLE(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Atomic, so loaders created on different threads still get distinct serials.
std::atomic<uint64_t> loaderSerials{0};

uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

}  // namespace

// ---- ISave -----------------------------------------------------------------

void ISave::BeginChunk(uint16_t id) {
  // An offset is kept, not a pointer, because bytes_ may move as it grows.
  open_.push_back(bytes_.size());
  bytes_.resize(bytes_.size() + kHeaderSize);
  PutLE(bytes_, open_.back(), id, 2);
  // A placeholder until EndChunk knows the length.
  PutLE(bytes_, open_.back() + 2, 0, 4);
}

void ISave::EndChunk() {
  if (open_.empty()) return;
  const size_t header = open_.back();
  open_.pop_back();
  // The header itself is not counted: one at 10 with the stream now 21 bytes long gives 21 - 10 -
  // 6 = 5. Nested chunks count in full, headers included.
  PutLE(bytes_, header + 2, bytes_.size() - header - kHeaderSize, 4);
}

IOResult ISave::Write(const void* data, uint32_t size, uint32_t* written) {
  if (written) *written = 0;
  if (size == 0) return IO_OK;
  if (!data) return IO_ERROR;
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  if (written) *written = size;
  return IO_OK;
}

IOResult ISave::WriteString(const std::string& s) {
  if (s.size() > UINT32_MAX) return IO_ERROR;
  const uint32_t n = uint32_t(s.size());
  if (WriteValue(n) != IO_OK) return IO_ERROR;
  uint32_t written = 0;
  return Write(s.data(), n, &written);
}

int ISave::GetRefID(ReferenceTarget* target) const {
  auto it = refIds_.find(target);
  // The -1 for an unknown or null target is also the id that ApplyBackpatches turns into a null
  // pointer.
  return target && it != refIds_.end() ? it->second : -1;
}

void ISave::SetRefID(ReferenceTarget* target, int id) {
  if (target) refIds_[target] = id;
}

// ---- ILoad -----------------------------------------------------------------

ILoad::ILoad(const uint8_t* data, size_t size)
    : data_(data), size_(data ? size : 0), serial_(++loaderSerials) {}

ILoad::~ILoad() = default;

IOResult ILoad::OpenChunk() {
  const size_t left = LevelEnd() - pos_;
  // Nothing left is the normal end of a level; a few bytes too short for a header are an error.
  if (left == 0) return IO_END;
  if (left < kHeaderSize) return IO_ERROR;
  const auto id = uint16_t(GetLE(data_ + pos_, 2));
  const auto length = uint32_t(GetLE(data_ + pos_ + 2, 4));
  // Subtracting from left, already known to cover a header, cannot wrap round. With 20 bytes left
  // a length of up to 14 passes, so a chunk cannot reach beyond its parent.
  if (length > left - kHeaderSize) return IO_ERROR;
  const size_t start = pos_;
  pos_ += kHeaderSize;
  open_.push_back({id, start, pos_ + length});
  lastId_ = id;
  lastLength_ = length;
  return IO_OK;
}

uint16_t ILoad::CurChunkID() const { return lastId_; }

uint32_t ILoad::CurChunkLength() const { return lastLength_; }

// Answers 0 when no complete chunk follows, and does not move the position.
uint16_t ILoad::PeekNextChunkID() const {
  const size_t left = LevelEnd() - pos_;
  if (left < kHeaderSize) return 0;
  if (GetLE(data_ + pos_ + 2, 4) > left - kHeaderSize) return 0;
  return uint16_t(GetLE(data_ + pos_, 2));
}

IOResult ILoad::CloseChunk() {
  if (open_.empty()) return IO_ERROR;
  // Jumps to the recorded end, so content the reader left unread is skipped.
  pos_ = open_.back().end;
  open_.pop_back();
  return IO_OK;
}

IOResult ILoad::Read(void* data, uint32_t size, uint32_t* read) {
  if (read) *read = 0;
  // All or nothing: a request beyond the level's end fails without consuming anything.
  if (size > Remaining()) return IO_ERROR;
  if (size == 0) return IO_OK;
  if (!data) return IO_ERROR;
  std::memcpy(data, data_ + pos_, size);
  pos_ += size;
  if (read) *read = size;
  return IO_OK;
}

IOResult ILoad::ReadString(std::string& s) {
  if (Remaining() < sizeof(uint32_t)) return IO_ERROR;
  const auto n = uint32_t(GetLE(data_ + pos_, 4));
  if (n > Remaining() - sizeof(uint32_t)) return IO_ERROR;  // nothing consumed
  pos_ += sizeof(uint32_t);
  s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return IO_OK;
}

size_t ILoad::Remaining() const { return LevelEnd() - pos_; }

void ILoad::RegisterPostLoadCallback(PostLoadCallback* cb) {
  if (!cb) return;
  if (std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end()) return;
  callbacks_.push_back(cb);
}

void ILoad::RunPostLoadCallbacks() {
  // A callback may register further callbacks while it runs; those run in a
  // later round. Each callback runs at most once per call, so one that
  // re-registers itself cannot loop forever.
  std::unordered_set<PostLoadCallback*> ran;
  while (!callbacks_.empty()) {
    std::vector<PostLoadCallback*> round;
    // Emptying the member first lets callbacks register others without changing the list being
    // walked.
    round.swap(callbacks_);
    std::erase_if(round, [&](PostLoadCallback* cb) { return ran.count(cb) != 0; });
    // Each priority is asked for once, so the sort compares fixed values. Lower numbers run first,
    // and equal ones keep their order of registration.
    std::vector<std::pair<int, PostLoadCallback*>> order;
    order.reserve(round.size());
    for (PostLoadCallback* cb : round) order.emplace_back(cb->Priority(), cb);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : order) {
      ran.insert(entry.second);
      entry.second->proc(this);
    }
  }
}

void ILoad::RecordBackpatch(int id, std::function<void(ReferenceTarget*)> patch) {
  if (patch) backpatches_.push_back({id, std::move(patch)});
}

bool ILoad::ApplyBackpatches() {
  std::vector<Backpatch> pending;
  pending.swap(backpatches_);
  // All ids are checked before the first patch runs, so a bad one leaves no object half linked.
  // With three targets, -1 to 2 are accepted. The pending list is gone either way.
  for (const Backpatch& b : pending)
    if (b.id < -1 || b.id >= int(refTargets_.size())) return false;
  for (const Backpatch& b : pending) b.patch(b.id < 0 ? nullptr : refTargets_[size_t(b.id)]);
  return true;
}
