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

/// A temporary file being written, known to RemovePendingTemporaryFiles for
/// as long as this lives, so a signal that ends the program midway leaves no
/// temporary behind. Create it before the file; finish with RenameTo, or
/// remove the file before destroying this. Up to 16 are known at a time
/// (more are written, but not known); paths past the system's limit are not.
class PendingTemporaryFile {
 public:
  explicit PendingTemporaryFile(const std::string& path);
  ~PendingTemporaryFile();
  PendingTemporaryFile(const PendingTemporaryFile&) = delete;
  PendingTemporaryFile& operator=(const PendingTemporaryFile&) = delete;

  /// Renames the file over `target`: empty on success, else the reason. Once
  /// RemovePendingTemporaryFiles has taken the file, the program is ending:
  /// this then waits for the end instead of reporting a failure of its own.
  std::string RenameTo(const std::string& target);

 private:
  std::string path_;
  int slot_ = -1;
};

/// Removes every temporary file being written (PendingTemporaryFile); one
/// being renamed is let finish. Safe in a signal handler, on any thread; the
/// program is to end right after.
void RemovePendingTemporaryFiles() noexcept;

/// Writes `size` bytes as `path`, whole: to `temp` (created new), flushed to
/// the disk, then renamed over `path`. Empty on success, else the reason;
/// on failure `temp` is removed and `path` left as it was. A `path` that is
/// not a regular file is refused (see NotAFileToReplace). `temp` is a
/// PendingTemporaryFile meanwhile.
std::string WriteWholeFile(const std::string& path, const std::string& temp, const void* data, size_t size);
