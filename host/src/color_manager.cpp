#include "host/color_manager.h"

#include <atomic>
#include <mutex>

namespace {

// The default scheme: grey panels, a yellow active command and a blue
// second kind of command.
std::atomic<COLORREF>* Colors() {
  static std::atomic<COLORREF> colors[COLORMAN_COUNT];
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto& c : colors) c = RGB(197, 197, 197);
    colors[COLORMAN_ACTIVE_COMMAND] = RGB(255, 225, 60);
    colors[COLORMAN_SECOND_COMMAND] = RGB(120, 170, 255);
  });
  return colors;
}

bool Known(int id) { return id >= 0 && id < COLORMAN_COUNT; }

}  // namespace

COLORREF GetColorManagerColor(int id) { return Known(id) ? Colors()[id].load() : RGB(0, 0, 0); }

void SetColorManagerColor(int id, COLORREF color) {
  if (Known(id)) Colors()[id] = color;
}
