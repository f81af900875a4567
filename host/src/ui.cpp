/*
 * Provides window class, cursor and string resource calls from tables kept in the process.
 * Registered classes and loaded cursors sit in lists guarded by uiMutex, together with the
 * counters. LoadCursor and LoadString first find the module for the instance handle and then
 * search its resource table, so a handle without a module or resources yields nothing.
 */
#include "host/ui.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/module_loader.h"

struct HostCursor {
  HINSTANCE module;
  int resourceId;
};

namespace {
std::mutex uiMutex;

struct ClassRecord {
  WNDCLASS wc;
  std::string name;
};
std::vector<ClassRecord> classes;
// Handles are the objects' addresses; holding each by unique_ptr keeps them fixed when the vector
// grows.
std::vector<std::unique_ptr<HostCursor>> cursors;
int customControlInits = 0;
ATOM nextAtom = 0xC000;
}  // namespace


ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  std::lock_guard lock(uiMutex);
  // Two modules may use the same class name; only the same name with the same instance is a
  // duplicate, answered with 0.
  for (const ClassRecord& c : classes)
    if (c.name == wc->lpszClassName && c.wc.hInstance == wc->hInstance) return 0;
  ClassRecord rec{*wc, wc->lpszClassName};
  rec.wc.lpszClassName = nullptr;  // the stored name lives in rec.name
  classes.push_back(std::move(rec));
  // Atoms are handed out in sequence and not taken back by UnregisterClass, so registering a class
  // again gives it a new one.
  return nextAtom++;
}

bool UnregisterClass(const char* className, HINSTANCE hInstance) {
  if (!className) return false;
  std::lock_guard lock(uiMutex);
  auto it = std::find_if(classes.begin(), classes.end(), [&](const ClassRecord& c) {
    return c.name == className && c.wc.hInstance == hInstance;
  });
  if (it == classes.end()) return false;
  classes.erase(it);
  return true;
}

bool GetClassInfo(HINSTANCE hInstance, const char* className, WNDCLASS* out) {
  if (!className) return false;
  std::lock_guard lock(uiMutex);
  for (ClassRecord& c : classes) {
    // A null instance matches the first class of that name from whichever module, while
    // UnregisterClass needs the exact instance.
    if (c.name == className && (!hInstance || c.wc.hInstance == hInstance)) {
      if (out) {
        *out = c.wc;
        // The name points into the stored record, so it holds only until the class list next
        // changes.
        out->lpszClassName = c.name.c_str();
      }
      return true;
    }
  }
  return false;
}

int RegisteredClassCount() {
  std::lock_guard lock(uiMutex);
  return int(classes.size());
}

namespace {
// The host's own cursors: never destroyed, not counted as loaded.
HostCursor* systemCursor(int id) {
  static HostCursor arrow{nullptr, IDC_ARROW}, ibeam{nullptr, IDC_IBEAM}, cross{nullptr, IDC_CROSS},
      hand{nullptr, IDC_HAND};
  switch (id) {
    case IDC_ARROW: return &arrow;
    case IDC_IBEAM: return &ibeam;
    case IDC_CROSS: return &cross;
    case IDC_HAND: return &hand;
  }
  return nullptr;
}
}  // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, int resourceId) {
  if (!hInstance) return systemCursor(resourceId);
  HostModule* m = FindModule(hInstance);
  if (!m || !m->resources) return nullptr;
  const LibResourceTable* r = m->resources;
  if (std::find(r->cursorIds, r->cursorIds + r->cursorCount, resourceId) == r->cursorIds + r->cursorCount)
    return nullptr;
  std::lock_guard lock(uiMutex);
  // Loading the same id twice makes two cursors, and each needs its own DestroyCursor.
  cursors.push_back(std::make_unique<HostCursor>(HostCursor{hInstance, resourceId}));
  return cursors.back().get();
}

bool DestroyCursor(HCURSOR cursor) {
  std::lock_guard lock(uiMutex);
  // Only addresses are compared, so a system cursor or an unknown handle is refused without being
  // read.
  auto it = std::find_if(cursors.begin(), cursors.end(), [&](auto& c) { return c.get() == cursor; });
  if (it == cursors.end()) return false;
  cursors.erase(it);
  return true;
}

int CursorResourceId(HCURSOR cursor) {
  // System cursors are not in the list; one is recognised by its null module and by being the very
  // object systemCursor returns.
  if (cursor && !cursor->module && systemCursor(cursor->resourceId) == cursor) return cursor->resourceId;
  std::lock_guard lock(uiMutex);
  for (auto& c : cursors)
    if (c.get() == cursor) return c->resourceId;
  return -1;
}

int LiveCursorCount() {
  std::lock_guard lock(uiMutex);
  return int(cursors.size());
}

int LoadString(HINSTANCE hInstance, UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  HostModule* m = FindModule(hInstance);
  if (!m || !m->resources) return 0;
  const LibResourceTable* r = m->resources;
  for (int i = 0; i < r->stringCount; ++i) {
    if (r->strings[i].id != id) continue;
    // Keeps room for the terminator: "Hello" with size 4 stores "Hel" and returns 3. When the id
    // is not found, the buffer is left as it was.
    size_t n = std::min(std::strlen(r->strings[i].text), size_t(size - 1));
    std::memcpy(buffer, r->strings[i].text, n);
    buffer[n] = 0;
    return int(n);
  }
  return 0;
}

void InitCustomControls(HINSTANCE) {
  std::lock_guard lock(uiMutex);
  ++customControlInits;
}

void InitCommonControls() {}

int CustomControlInitCount() {
  std::lock_guard lock(uiMutex);
  return customControlInits;
}
