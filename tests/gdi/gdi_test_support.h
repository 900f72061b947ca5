// Small helpers shared by the gdi tests: a memory context on a white bitmap
// and ways to read its pixels back.
#pragma once

#include <QImage>
#include <climits>
#include <memory>
#include <ostream>
#include <string>

#include "mensura/platform/gdi_qt.h"
#include "mensura/platform_gdi.h"

namespace mensura::test {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;  // 0x00BBGGRR
constexpr COLORREF kBlue = 0xFF0000;

// A memory context with a width × height bitmap painted white.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* previous = nullptr;

  Canvas(int width, int height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    previous = dc.SelectObject(&bitmap);
    Image().fill(Qt::white);
  }
  QImage& Image() { return *mensura::gdi::RasterImage(dc); }
  COLORREF At(int x, int y) {
    const QRgb c = Image().pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
  }
  // Pixels that are not white.
  int Inked() {
    int n = 0;
    for (int y = 0; y < Image().height(); ++y)
      for (int x = 0; x < Image().width(); ++x) n += At(x, y) != kWhite;
    return n;
  }
  // Bounding box (right/bottom exclusive) of the non-white pixels; empty when none.
  CRect InkBox() {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < Image().height(); ++y)
      for (int x = 0; x < Image().width(); ++x)
        if (At(x, y) != kWhite) {
          box.left = std::min<int>(box.left, x);
          box.top = std::min<int>(box.top, y);
          box.right = std::max<int>(box.right, x + 1);
          box.bottom = std::max<int>(box.bottom, y + 1);
        }
    return box.left == INT_MAX ? CRect() : box;
  }
  // Rows of the image as text ('#' non-white, '.' white), for failure messages.
  std::string Picture() {
    std::string s;
    for (int y = 0; y < Image().height(); ++y) {
      for (int x = 0; x < Image().width(); ++x) s += At(x, y) == kWhite ? '.' : '#';
      s += '\n';
    }
    return s;
  }
};

// The view's mapping: MM_ANISOTROPIC with the screen as window extent and the zoomed screen as viewport.
inline void PrepareZoom(CDC& dc, double zoom, int horzres = 1920, int vertres = 1080) {
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(horzres, vertres);
  dc.SetViewportExt(static_cast<int>(horzres * zoom), static_cast<int>(vertres * zoom));
}

}  // namespace mensura::test
