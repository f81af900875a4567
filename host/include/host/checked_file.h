#pragma once
/// \file Files that must be whole or absent. Every call that writes, flushes
/// or closes is checked; the first failure is kept with its reason and
/// later writes are skipped, so a writer that cannot handle a failure (an
/// image codec) still runs to its end and the caller asks once. A full disk
/// or a file-size limit then fails the write with its reason instead of
/// leaving a truncated file behind.

#include <cstddef>
#include <cstdint>
#include <string>

class CheckedFile {
 public:
  /// Creates `path` for reading and writing; it must not exist yet.
  explicit CheckedFile(std::string path);
  /// Closes the file if Finish was not called (without checking).
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  /// Writes `size` bytes at `offset`; after a failure, nothing.
  void WriteAt(const void* data, size_t size, int64_t offset);
  /// Reads up to `size` bytes at `offset`; the count read.
  size_t ReadAt(void* data, size_t size, int64_t offset);
  /// The file's size now.
  int64_t Size() const;
  /// Flushes the file to the disk and closes it; the reason of the first
  /// failure ("No space left on device"), empty when every call succeeded.
  std::string Finish();
  /// The reason of the first failure so far; empty for none.
  const std::string& Error() const { return error_; }

 private:
  void Fail(int error);
  std::string path_;
  int fd_ = -1;
  std::string error_;
};

/// Empty when a new file may be renamed into place as `path` (nothing is
/// there, or a regular file); else why not (a folder, a device, a pipe).
std::string NotAFileToReplace(const std::string& path);

/// Writes `size` bytes as `path`, whole: to `temp` (created new), flushed to
/// the disk, then renamed over `path`. Empty on success, else the reason;
/// on failure `temp` is removed and `path` left as it was. A `path` that is
/// not a regular file is refused (see NotAFileToReplace).
std::string WriteWholeFile(const std::string& path, const std::string& temp, const void* data, size_t size);
