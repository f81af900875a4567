#pragma once
/// \file Chunked scene streams. A chunk is a 16-bit id and a 32-bit payload
/// length followed by the payload, which may itself hold chunks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class ILoad;
class ReferenceTarget;

/// Work that must wait until the whole scene is loaded.
class PostLoadCallback {
 public:
  virtual ~PostLoadCallback() = default;
  virtual void proc(ILoad* iload) = 0;
  /// Lower priorities run first; the host's default is 5.
  virtual int Priority() { return 5; }
};

/// Writes chunks into a growing byte buffer.
class ISave {
 public:
  void BeginChunk(uint16_t id);
  /// Closes the innermost open chunk and writes its length.
  void EndChunk();
  IOResult Write(const void* data, uint32_t size, uint32_t* written);
  template <class T>
  IOResult WriteValue(const T& v) {
    uint32_t n = 0;
    return Write(&v, sizeof v, &n);
  }
  /// A string as a 32-bit byte count and its bytes.
  IOResult WriteString(const std::string& s);
  int OpenDepth() const { return int(open_.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  /// The reference id the scene writer gave `target`, for objects that
  /// point at each other without references; -1 when it is not saved.
  int GetRefID(ReferenceTarget* target) const;
  /// Used by the scene writer: `target` is saved under reference id `id`.
  void SetRefID(ReferenceTarget* target, int id);

 private:
  std::vector<uint8_t> bytes_;
  std::vector<size_t> open_;  // offsets of the open chunks' headers
  std::unordered_map<const ReferenceTarget*, int> refIds_;
};

/// Reads chunks from a byte buffer. Every length is checked against what the
/// enclosing chunk has left, so a damaged stream yields IO_ERROR, never a read
/// outside the buffer.
class ILoad {
 public:
  ILoad(const uint8_t* data, size_t size);
  explicit ILoad(const std::vector<uint8_t>& bytes) : ILoad(bytes.data(), bytes.size()) {}
  /// The loader reads in place, so a temporary buffer would dangle.
  explicit ILoad(std::vector<uint8_t>&&) = delete;
  ~ILoad();

  /// Opens the next chunk at the current level: IO_OK, IO_END when the level
  /// has no more chunks, IO_ERROR for a header that does not fit.
  IOResult OpenChunk();
  /// Id of the chunk opened last.
  uint16_t CurChunkID() const;
  /// Payload bytes of the chunk opened last.
  uint32_t CurChunkLength() const;
  /// Id of the next chunk at the current level without opening it; 0 when none.
  uint16_t PeekNextChunkID() const;
  /// Skips what is left of the innermost chunk and closes it.
  IOResult CloseChunk();
  /// Reads `size` bytes of the current chunk; a short read is IO_ERROR and
  /// reads nothing.
  IOResult Read(void* data, uint32_t size, uint32_t* read);
  template <class T>
  IOResult ReadValue(T& v) {
    uint32_t n = 0;
    return Read(&v, sizeof v, &n);
  }
  IOResult ReadString(std::string& s);
  /// Bytes left in the innermost open chunk (or the stream at top level).
  size_t Remaining() const;
  /// Offset of the read position from the start of the stream.
  size_t Offset() const { return pos_; }
  int OpenDepth() const { return int(open_.size()); }
  /// Id of the innermost open chunk; 0 at the top level.
  uint16_t OpenChunkID() const { return open_.empty() ? 0 : open_.back().id; }
  /// Offset of the innermost open chunk's header; 0 at the top level.
  size_t OpenChunkStart() const { return open_.empty() ? 0 : open_.back().start; }
  /// A number no other loader of this run has: per-load state is keyed by it.
  uint64_t Serial() const { return serial_; }

  /// Asks for `*where` to be set, once every object of the scene exists, to
  /// the object saved under reference id `id` (ISave::GetRefID). It becomes
  /// null for id -1 and for an object that is not a T.
  template <class T>
  void RecordBackpatch(int id, T** where) {
    *where = nullptr;
    RecordBackpatch(id, [where](auto* target) { *where = dynamic_cast<T*>(target); });
  }
  /// The same with the patch given as a function of the object (null for id -1).
  void RecordBackpatch(int id, std::function<void(ReferenceTarget*)> patch);
  /// Used by the scene reader: the loaded object of each reference id.
  void SetRefTargets(std::vector<ReferenceTarget*> targets) { refTargets_ = std::move(targets); }
  /// Applies the recorded patches and forgets them. False, with nothing
  /// applied, when one names an id that no loaded object has.
  bool ApplyBackpatches();

  /// Remembers work to run once the whole scene is in; the loader owns nothing.
  void RegisterPostLoadCallback(PostLoadCallback* cb);
  /// Runs the registered callbacks by priority (stable within one priority), then forgets them.
  void RunPostLoadCallbacks();

 private:
  struct Open {
    uint16_t id;
    size_t start;  // offset of the chunk's header
    size_t end;    // offset just past the chunk's payload
  };
  size_t LevelEnd() const { return open_.empty() ? size_ : open_.back().end; }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::vector<Open> open_;
  uint16_t lastId_ = 0;
  uint32_t lastLength_ = 0;
  std::vector<PostLoadCallback*> callbacks_;
  struct Backpatch {
    int id;
    std::function<void(ReferenceTarget*)> patch;
  };
  std::vector<Backpatch> backpatches_;
  std::vector<ReferenceTarget*> refTargets_;
  uint64_t serial_;
};
