// A window tree composed into one image: frames and captions drawn by the
// host, client areas from what each window published.
#include <algorithm>
#include <string>

#include "canvas.h"
#include "control_metrics.h"
#include "host/gdi.h"
#include "host/ui_image.h"
#include "window_record.h"

namespace hostui {
namespace {

struct Layer {
  RECT outer;   // in the root's window coordinates
  POINT client; // the client area's origin there
  RECT clip;    // what the parents let show
  DWORD style = 0;
  std::string caption;
  std::shared_ptr<const PixelImage> pixels;
};

RECT intersect(RECT a, RECT b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The layers of `r` and its visible descendants, bottom first; recordMutex() held.
void collect(const WindowRecord& r, POINT at, RECT clip, std::vector<Layer>& out) {
  Frame f = frameOf(r.style);
  Layer l;
  l.outer = RECT{at.x, at.y, at.x + r.width, at.y + r.height};
  l.client = POINT{at.x + f.left, at.y + f.top};
  l.clip = intersect(clip, l.outer);
  l.style = r.style;
  l.caption = r.text;
  l.pixels = r.pixels;
  out.push_back(l);
  RECT inner = intersect(l.clip, RECT{l.client.x, l.client.y, at.x + r.width - f.right,
                                      at.y + r.height - f.bottom});
  // The first child is on top: it is drawn last.
  for (auto it = r.children.rbegin(); it != r.children.rend(); ++it) {
    const WindowRecord* c = findRecord(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    collect(*c, POINT{l.client.x + c->x, l.client.y + c->y}, inner, out);
  }
}

void drawFrame(Painter& p, const Layer& l) {
  if (!(l.style & (WS_BORDER | WS_CAPTION))) return;
  p.frame(l.outer, GetSysColor(COLOR_WINDOWFRAME));
  if ((l.style & WS_CAPTION) != WS_CAPTION) return;
  RECT bar{l.outer.left + 1, l.outer.top + 1, l.outer.right - 1, l.outer.top + 1 + kCaptionHeight};
  p.fill(bar, GetSysColor(COLOR_ACTIVECAPTION));
  int y = bar.top + (kCaptionHeight - kCharHeight) / 2;
  int room = (bar.right - bar.left - 8 - (l.style & WS_SYSMENU ? kCaptionHeight : 0)) / kCharWidth;
  std::string shown = l.caption.substr(0, size_t(std::max(0, room)));
  p.text(bar.left + 4, y, shown.data(), int(shown.size()), GetSysColor(COLOR_CAPTIONTEXT), nullptr);
  if (l.style & WS_SYSMENU) {
    // The close box: a cross at the caption's right end.
    int x = bar.right - kCaptionHeight + 4, top = bar.top + 4;
    for (int i = 0; i < kCaptionHeight - 8; ++i) {
      p.pixel(x + i, top + i, GetSysColor(COLOR_CAPTIONTEXT));
      p.pixel(x + kCaptionHeight - 9 - i, top + i, GetSysColor(COLOR_CAPTIONTEXT));
    }
  }
}

}  // namespace
}  // namespace hostui

using namespace hostui;

bool ComposeWindow(HWND root, UIImage& out) {
  std::vector<Layer> layers;
  int width = 0, height = 0;
  {
    std::lock_guard lock(recordMutex());
    const WindowRecord* r = findRecord(root);
    if (!r) return false;
    width = std::min(r->width, kMaxCanvasSide);
    height = std::min(r->height, kMaxCanvasSide);
    collect(*r, POINT{0, 0}, RECT{0, 0, width, height}, layers);
  }
  PixelImage image = makeImage(width, height);
  for (const Layer& l : layers) {
    Painter p(image, l.clip);
    drawFrame(p, l);
    if (l.pixels) p.over(*l.pixels, l.client.x, l.client.y);
  }
  out.width = image.width;
  out.height = image.height;
  out.rgba = std::move(image.rgba);
  return true;
}
