#include "host/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CheckedFile::CheckedFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(errno);
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void CheckedFile::Fail(int error) {
  if (error_.empty()) error_ = std::strerror(error);
}

void CheckedFile::WriteAt(const void* data, size_t size, int64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0 && error_.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);  // no progress at all: the disk takes no more
      return;
    }
    bytes += n;
    size -= size_t(n);
    offset += n;
  }
}

size_t CheckedFile::ReadAt(void* data, size_t size, int64_t offset) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(data) + done, size - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

int64_t CheckedFile::Size() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
}

std::string CheckedFile::Finish() {
  if (fd_ >= 0) {
    if (error_.empty() && ::fsync(fd_) != 0) Fail(errno);
    if (::close(fd_) != 0) Fail(errno);
    fd_ = -1;
  }
  return error_;
}

std::string NotAFileToReplace(const std::string& path) {
  // Renaming over a device, a pipe or a socket would replace it with a file
  // (as root even /dev/null): such a target is refused, never replaced.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
}

std::string WriteWholeFile(const std::string& path, const std::string& temp, const void* data, size_t size) {
  if (std::string refusal = NotAFileToReplace(path); !refusal.empty()) return refusal;
  CheckedFile file(temp);
  if (!file.Error().empty()) return file.Finish();
  file.WriteAt(data, size, 0);
  std::string error = file.Finish();
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}
