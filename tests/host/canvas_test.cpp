// The canvas behind the drawing calls, pixel for pixel: fills, frames,
// rectangles, lines, text, blits and stretches of device-independent
// bitmaps, module bitmaps, clipping; painting and what a composed dialog
// shows where its template puts its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/gdi.h"
#include "host/module_loader.h"
#include "host/ui_image.h"
#include "host/window.h"

namespace {

// Reference pixels: one character per pixel.
uint32_t colorOf(char c) {
  switch (c) {
    case '.': return 0;  // nothing painted
    case '#': return 0xFF000000;
    case 'w': return 0xFFFFFFFF;
    case 'r': return 0xFF0000FF;
    case 'g': return 0xFF00FF00;
    case 'b': return 0xFFFF0000;
  }
  return 0x12345678;
}

std::string picture(const UIImage& img) {
  std::string out;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.Pixel(x, y);
      char c = '?';
      for (char k : std::string(".#wrgb"))
        if (colorOf(k) == p) c = k;
      out += c;
    }
    out += '\n';
  }
  return out;
}

std::string rows(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\n";
  return out;
}

// 2 × 2 words (0x00RRGGBB) and 3 × 2 for the blits.
constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

void paintPattern(uint32_t* px, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = y == 0 ? R : x == 0 ? G : B;
}
const BitmapResource bitmaps[] = {{128, 3, 2, paintPattern}};
const DialogControl controls[] = {
    {1, DialogControlKind::Button, "OK", 10, 40, 40, 16, nullptr, BS_DEFPUSHBUTTON},
    {2, DialogControlKind::ListBox, "", 10, 4, 60, 30},
};
const DialogTemplate dialogs[] = {{500, "Pictured", 80, 60, controls, 2}};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1, bitmaps, 1};

HINSTANCE module() {
  static HINSTANCE m = RegisterLinkedModule("canvas-test", &resources);
  return m;
}

// A bare window (no frame) whose WM_PAINT runs the test's drawing.
void (*drawing)(HDC) = nullptr;
LRESULT drawingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (drawing) drawing(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

struct CanvasTest : ::testing::Test {
  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpfnWndProc = drawingProc;
    wc.hInstance = module();
    wc.lpszClassName = "Drawing";
    RegisterClass(&wc);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
  }
  // Paints a w × h window with `draw` and answers what it shows.
  std::string paint(int w, int h, void (*draw)(HDC)) {
    if (!window)
      window = CreateWindowEx(0, "Drawing", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, 0,
                              module(), nullptr);
    drawing = draw;
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
    UIImage img;
    EXPECT_TRUE(ComposeWindow(window, img));
    return picture(img);
  }
  HWND window = nullptr;
};

TEST_F(CanvasTest, FillsFramesRectanglesAndLines) {
  std::string got = paint(8, 6, [](HDC dc) {
    RECT fill{0, 0, 3, 2};
    FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT frame{4, 0, 8, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FrameRect(dc, &frame, red);
    // A green inside in a blue outline.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, green);
    HGDIOBJ oldPen = SelectObject(dc, blue);
    Rectangle(dc, 0, 3, 4, 6);
    // A diagonal whose last point is left out.
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 4, 3, nullptr);
    LineTo(dc, 7, 6);
    SetPixel(dc, 7, 5, RGB(255, 0, 0));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(red);
    DeleteObject(green);
    DeleteObject(blue);
  });
  EXPECT_EQ(got, rows({"###.rrrr",
                       "###.r..r",
                       "....rrrr",
                       "bbbbw...",
                       "bggb.w..",
                       "bbbb..wr"}));
}

TEST_F(CanvasTest, TextInTheBuiltInFont) {
  std::string got = paint(13, 9, [](HDC dc) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    TextOut(dc, 0, 0, "T", 1);  // opaque: the cell is filled
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 6, 0, "g", 1);  // a descender
    TextOut(dc, 12, 0, "", 0);
  });
  EXPECT_EQ(got, rows({"#####w.......",
                       "ww#www.......",
                       "ww#www.####..",
                       "ww#www#...#..",
                       "ww#www#...#..",
                       "ww#www#...#..",
                       "ww#www.####..",
                       "wwwwww....#..",
                       "wwwwww.###..."}));
  POINT size{};
  GetTextExtentPoint32(nullptr, "abc", 3, &size);
  EXPECT_EQ(size.x, 18);
  EXPECT_EQ(size.y, 9);
}

TEST_F(CanvasTest, DrawTextPlacesAndUnderlines) {
  std::string got = paint(14, 10, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 14, 10};
    DrawText(dc, "&I", -1, &r, DT_RIGHT | DT_SINGLELINE);  // the prefix underlines I
    RECT measure{0, 0, 0, 0};
    DrawText(dc, "&&ab", -1, &measure, DT_CALCRECT);
    if (measure.right == 18) SetPixel(dc, 0, 0, RGB(255, 0, 0));  // "&ab": three cells
  });
  EXPECT_EQ(got, rows({"r........###..",
                       "..........#...",
                       "..........#...",
                       "..........#...",
                       "..........#...",
                       "..........#...",
                       ".........###..",
                       "..............",
                       "........#####.",
                       ".............."}));
}

TEST_F(CanvasTest, DeviceIndependentBitmapsAndModuleBitmaps) {
  std::string got = paint(9, 4, [](HDC dc) {
    // 2 × 2, bottom-up: the first row in memory is the bottom one.
    const uint32_t bits[] = {R, G, B, W};
    BITMAPINFO info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS);
    // The same stretched to 4 × 4, beside it.
    StretchDIBits(dc, 2, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    // The module's 3 × 2 bitmap through a compatible context.
    HBITMAP bm = LoadBitmap(module(), 128);
    BITMAP desc;
    if (GetObject(bm, sizeof desc, &desc) == int(sizeof desc) && desc.bmWidth == 3 && desc.bmHeight == 2) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, bm);
      BitBlt(dc, 6, 2, desc.bmWidth, desc.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    DeleteObject(bm);
  });
  EXPECT_EQ(got, rows({"bwbbww...",
                       "rgbbww...",
                       "..rrggrrr",
                       "..rrgggbb"}));
  EXPECT_EQ(LoadBitmap(module(), 999), nullptr);
}

TEST_F(CanvasTest, DrawingStopsAtTheClientArea) {
  std::string got = paint(4, 3, [](HDC dc) {
    RECT big{-100000, -100000, 100000, 2};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, -2147483647, 2, nullptr);  // a line from far away, quickly cut
    LineTo(dc, 2147483647, 2);
    const uint32_t bits[] = {R};
    BITMAPINFO info;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    // Ask for far more than the bitmap has: only its one pixel is read.
    // The stretch samples the centre of a 5 × 5 source: outside the bitmap.
    StretchDIBits(dc, 3, 0, 1, 1, 0, 0, 5, 5, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    SetDIBitsToDevice(dc, 0, 0, 100, 1, 0, 0, 0, 100, bits, &info, DIB_RGB_COLORS);
  });
  EXPECT_EQ(got, rows({"r###",
                       "####",
                       "wwww"}));
}

TEST_F(CanvasTest, ObjectsLiveUntilDeletedAndStockObjectsForever) {
  const int before = LiveGdiObjectCount();
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HFONT font = CreateFont(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Small Fonts");
  EXPECT_EQ(LiveGdiObjectCount(), before + 3);
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, brush);
  EXPECT_FALSE(DeleteObject(brush)) << "selected into a context";
  SelectObject(memory, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush)) << "already gone";
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
  DeleteDC(memory);
  EXPECT_EQ(LiveGdiObjectCount(), before);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

TEST_F(CanvasTest, AComposedDialogShowsItsControlsWhereTheTemplatePutsThem) {
  HWND dlg = CreateDialogParam(module(), 500, nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  UIImage img;
  ASSERT_TRUE(ComposeWindow(dlg, img));
  // 80 × 60 units: 120 × 97 pixels inside a border and a caption.
  EXPECT_EQ(img.width, 122);
  EXPECT_EQ(img.height, 115);
  auto at = [&](int x, int y) { return img.Pixel(x, y) & 0xFFFFFF; };
  const int cx = 1, cy = 17;  // the client area's origin
  EXPECT_EQ(at(0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(at(40, 5), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(at(cx + 5, cy + 3), GetSysColor(COLOR_BTNFACE));
  // The default button at (10, 40) units = (15, 65) pixels, 60 × 26: its
  // dark outer frame, then its face.
  EXPECT_EQ(at(cx + 15, cy + 65), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(at(cx + 14, cy + 65), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(at(cx + 74, cy + 90), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(at(cx + 20, cy + 70), GetSysColor(COLOR_BTNFACE));
  // The list box at (15, 6) pixels: a frame, then white inside.
  EXPECT_EQ(at(cx + 15, cy + 6), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(at(cx + 16, cy + 7), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(at(cx + 103, cy + 52), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(at(cx + 104, cy + 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(at(cx + 105, cy + 30), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(dlg);
  EXPECT_FALSE(ComposeWindow(dlg, img));
}

}  // namespace
