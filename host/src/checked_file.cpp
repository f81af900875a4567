#include "host/checked_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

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

namespace {

// The paths live in the slots themselves, so a handler never reads memory a
// thread is freeing. A slot is free, being filled, held (its file may be
// removed), being renamed by its owner, or taken by a handler.
enum SlotState { kFree, kFilling, kHeld, kRenaming, kTaken };
struct PendingSlot {
  std::atomic<int> state{kFree};
  pthread_t owner{};
  char path[PATH_MAX];
};
PendingSlot pendingSlots[16];
// Set by RemovePendingTemporaryFiles: the program is ending.
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free, "the slots are read in signal handlers");

}  // namespace

PendingTemporaryFile::PendingTemporaryFile(const std::string& path) : path_(path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < int(std::size(pendingSlots)); ++i) {
    int expected = kFree;
    if (!pendingSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(pendingSlots[i].path, path.c_str(), path.size() + 1);
    pendingSlots[i].owner = pthread_self();
    pendingSlots[i].state.store(kHeld);
    slot_ = i;
    return;
  }
}

PendingTemporaryFile::~PendingTemporaryFile() {
  if (slot_ >= 0) pendingSlots[slot_].state.store(kFree);
}

std::string PendingTemporaryFile::RenameTo(const std::string& target) {
  int expected = kHeld;
  const bool known = slot_ >= 0;
  if (known && !pendingSlots[slot_].state.compare_exchange_strong(expected, kRenaming)) {
    // A handler removed the file and ends the program.
    for (;;) ::pause();
  }
  const bool renamed = std::rename(path_.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (known) pendingSlots[slot_].state.store(renamed ? kFree : kHeld);
  if (renamed) slot_ = -1;
  // A handler waited for this rename and ends the program: its status, not
  // this command's, is the program's.
  if (known && ending.load())
    for (;;) ::pause();
  return renamed ? std::string() : std::strerror(error);
}

void RemovePendingTemporaryFiles() noexcept {
  ending.store(true);
  for (PendingSlot& slot : pendingSlots) {
    for (;;) {
      int state = slot.state.load();
      if (state == kHeld) {
        if (!slot.state.compare_exchange_strong(state, kTaken)) continue;
        ::unlink(slot.path);
      } else if (state == kRenaming) {
        // Interrupting its own rename: whether or not it happened, the
        // program ends here, so the temporary goes.
        if (pthread_equal(slot.owner, pthread_self())) {
          ::unlink(slot.path);
        } else {
          sched_yield();
          continue;
        }
      }
      break;
    }
  }
}

std::string WriteWholeFile(const std::string& path, const std::string& temp, const void* data, size_t size) {
  if (std::string refusal = NotAFileToReplace(path); !refusal.empty()) return refusal;
  PendingTemporaryFile pending(temp);
  CheckedFile file(temp);
  if (!file.Error().empty()) return file.Finish();
  file.WriteAt(data, size, 0);
  std::string error = file.Finish();
  if (error.empty()) error = pending.RenameTo(path);
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}
