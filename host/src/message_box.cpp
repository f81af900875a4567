#include "host/message_box.h"

#include <cstdio>
#include <mutex>

#include "host/dialog.h"

namespace {
std::mutex handlerMutex;
MessageBoxHandler& handler() {
  static MessageBoxHandler h;
  return h;
}

// The answer of an unattended host: the button that changes nothing.
int SafeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}
}  // namespace

int MessageBox(HWND parent, const char* text, const char* caption, UINT type) {
  const std::string t = text ? text : "", c = caption ? caption : "";
  MessageBoxHandler h;
  {
    std::lock_guard lock(handlerMutex);
    h = handler();
  }
  // Called outside the lock: a handler may show a message box of its own.
  if (h) return h(parent, t, c, type);
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  return SafeAnswer(type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
  std::lock_guard lock(handlerMutex);
  std::swap(handler(), h);
  return h;
}
