#include "host/file_dialog.h"

#include <mutex>

namespace {
std::mutex handlerMutex;
FileDialogHandler& handler() {
  static FileDialogHandler h;
  return h;
}
}  // namespace

bool GetOpenFileName(OPENFILENAME& request) {
  FileDialogHandler h;
  {
    std::lock_guard lock(handlerMutex);
    h = handler();
  }
  // Called outside the lock: a handler may show dialogs of its own.
  if (!h) return false;
  try {
    return h(request);
  } catch (...) {  // no exception reaches the module that asked
    return false;
  }
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler h) {
  std::lock_guard lock(handlerMutex);
  std::swap(handler(), h);
  return h;
}
