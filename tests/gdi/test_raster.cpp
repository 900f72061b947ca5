// Pixels of the raster back end: which pixels each primitive covers, the raster
// operations, clipping, and the image transfers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gdi_test_support.h"

using mensura::test::Canvas;
using mensura::test::kBlack;
using mensura::test::kBlue;
using mensura::test::kRed;
using mensura::test::kWhite;
using mensura::test::PrepareZoom;

namespace {

// --- Coverage

TEST(RasterRectangle, CoversLeftToRightMinusOne) {
  Canvas c(20, 20);
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  c.dc.SelectObject(&pen);
  c.dc.SelectObject(&brush);
  c.dc.Rectangle(2, 3, 10, 8);
  EXPECT_EQ(c.InkBox(), CRect(2, 3, 10, 8)) << c.Picture();
  EXPECT_EQ(c.At(2, 3), kRed);
  EXPECT_EQ(c.At(9, 7), kRed);
  EXPECT_EQ(c.At(3, 4), kBlue);
  EXPECT_EQ(c.At(8, 6), kBlue);
  // Reversed corners draw the same rectangle.
  Canvas d(20, 20);
  d.dc.SelectObject(&pen);
  d.dc.Rectangle(10, 8, 2, 3);
  EXPECT_EQ(d.InkBox(), CRect(2, 3, 10, 8));
}

struct PenCase : mensura::test::NamedRow {
  UINT style;
  int width;
  double zoom;
  CRect logical;   // Rectangle argument
  CRect inkBox;    // device pixels touched
  int frameWidth;  // device width of the outline
};

class RectanglePen : public ::testing::TestWithParam<PenCase> {};

TEST_P(RectanglePen, FrameWidthAndPlacement) {
  const PenCase& p = GetParam();
  Canvas c(60, 60);
  PrepareZoom(c.dc, p.zoom);
  LOGPEN lp{p.style, {p.width, 0}, kRed};
  CPen pen;
  ASSERT_TRUE(pen.CreatePenIndirect(&lp));
  c.dc.SelectObject(&pen);
  c.dc.SelectStockObject(NULL_BRUSH);
  c.dc.Rectangle(p.logical);
  EXPECT_EQ(c.InkBox(), p.inkBox) << c.Picture();
  // Along the middle row: frameWidth red pixels from the left edge of the ink, then white.
  const int y = (p.inkBox.top + p.inkBox.bottom) / 2;
  for (int i = 0; i < p.frameWidth; ++i) EXPECT_EQ(c.At(p.inkBox.left + i, y), kRed) << i;
  EXPECT_EQ(c.At(p.inkBox.left + p.frameWidth, y), kWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Pens, RectanglePen,
    ::testing::Values(
        PenCase{"width0_is_one_pixel_at_zoom4", PS_SOLID, 0, 4.0, {2, 2, 10, 10}, {8, 8, 40, 40}, 1},
        PenCase{"width1_scales_with_zoom", PS_SOLID, 1, 4.0, {2, 2, 10, 10}, {7, 7, 41, 41}, 4},
        PenCase{"insideframe_stays_inside", PS_INSIDEFRAME, 3, 1.0, {10, 10, 30, 30}, {10, 10, 30, 30}, 3},
        PenCase{"solid_wide_is_centred_on_the_edge", PS_SOLID, 3, 1.0, {10, 10, 30, 30}, {9, 9, 31, 31}, 3},
        PenCase{"insideframe_scaled", PS_INSIDEFRAME, 3, 2.0, {5, 5, 20, 20}, {10, 10, 40, 40}, 6}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RasterLine, LeavesOutTheEndPixel) {
  Canvas c(20, 20);
  c.dc.MoveTo(2, 5);
  EXPECT_TRUE(c.dc.LineTo(12, 5));
  EXPECT_EQ(c.InkBox(), CRect(2, 5, 12, 6)) << c.Picture();
  EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(12, 5));
  // A polyline therefore touches each joint once: the vertical leg starts at the joint.
  c.dc.LineTo(12, 15);
  EXPECT_EQ(c.At(12, 5), kBlack);
  EXPECT_EQ(c.At(12, 14), kBlack);
  EXPECT_EQ(c.At(12, 15), kWhite);
  // A null pen moves without drawing.
  const int before = c.Inked();
  c.dc.SelectStockObject(NULL_PEN);
  c.dc.LineTo(0, 0);
  EXPECT_EQ(c.Inked(), before);
  EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(0, 0));
}

TEST(RasterPolygon, FillsWithTheAlternateRule) {
  // A five-pointed star drawn in one stroke: its centre is crossed twice and stays empty.
  Canvas c(100, 100);
  c.dc.SelectStockObject(NULL_PEN);
  c.dc.SelectStockObject(BLACK_BRUSH);
  const POINT star[5] = {{50, 5}, {79, 95}, {2, 40}, {98, 40}, {21, 95}};
  ASSERT_TRUE(c.dc.Polygon(star, 5));
  EXPECT_EQ(c.At(50, 55), kWhite) << c.Picture();
  EXPECT_EQ(c.At(50, 20), kBlack);  // top point
  EXPECT_EQ(c.At(15, 42), kBlack);  // left point
  EXPECT_FALSE(c.dc.Polygon(star, 1));
  EXPECT_FALSE(c.dc.Polygon(nullptr, 5));
}

TEST(RasterArc, RunsCounterClockwise) {
  // From the ray to the right to the ray upwards: the upper right quarter only.
  Canvas c(60, 60);
  c.dc.Arc(10, 10, 50, 50, 60, 30, 30, 0);
  const CRect ink = c.InkBox();
  EXPECT_GE(ink.left, 28) << c.Picture();
  EXPECT_LE(ink.bottom, 32);
  EXPECT_EQ(ink.right, 50);
  EXPECT_EQ(ink.top, 10);
  // Swapping the rays draws the other three quarters.
  Canvas d(60, 60);
  d.dc.Arc(10, 10, 50, 50, 30, 0, 60, 30);
  EXPECT_EQ(d.InkBox(), CRect(10, 10, 50, 50)) << d.Picture();
  EXPECT_EQ(d.At(45, 15), kWhite);
}

TEST(RasterEllipse, StaysInItsRectangleAndFills) {
  Canvas c(40, 40);
  CBrush brush(kBlue);
  c.dc.SelectObject(&brush);
  c.dc.Ellipse(5, 8, 35, 28);
  EXPECT_EQ(c.InkBox(), CRect(5, 8, 35, 28)) << c.Picture();
  EXPECT_EQ(c.At(20, 18), kBlue);
  EXPECT_EQ(c.At(5, 8), kWhite);  // corners of the box stay free
  EXPECT_EQ(c.At(20, 8), kBlack);
  // PS_INSIDEFRAME with a wide pen keeps the same outer box.
  Canvas d(40, 40);
  CPen wide(PS_INSIDEFRAME, 4, kRed);
  d.dc.SelectObject(&wide);
  d.dc.RoundRect(5, 8, 35, 28, 10, 10);
  EXPECT_EQ(d.InkBox(), CRect(5, 8, 35, 28)) << d.Picture();
}

// --- Raster operations

struct RopShape : mensura::test::NamedRow {
  std::function<void(CDC&)> draw;
};

class DrawnTwiceRestores : public ::testing::TestWithParam<std::tuple<int, RopShape>> {};

TEST_P(DrawnTwiceRestores, Picture) {
  const auto& [rop, shape] = GetParam();
  Canvas c(50, 40);
  // A picture with something in it, so that inversion is visible everywhere.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) c.Image().setPixel(x, y, qRgb(x * 5, y * 6, 100));
  const QImage original = c.Image().copy();
  CPen pen(PS_SOLID, 1, 0x00FF8040);
  CBrush brush(0x00103070);
  c.dc.SelectObject(&pen);
  c.dc.SelectObject(&brush);
  c.dc.SetROP2(rop);
  shape.draw(c.dc);
  const QImage once = c.Image().copy();
  EXPECT_NE(once, original) << "the first call changes nothing";
  shape.draw(c.dc);
  EXPECT_EQ(c.Image(), original);
  // Each pixel was touched once: where it changed, it changed by the operation's rule.
  if (rop == R2_NOT) {
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 50; ++x) {
        if (once.pixel(x, y) != original.pixel(x, y)) {
          ASSERT_EQ(once.pixel(x, y) & 0xFFFFFF, ~original.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rops, DrawnTwiceRestores,
    ::testing::
        Combine(::testing::Values(R2_XORPEN, R2_NOT),
                ::testing::Values(
                    RopShape{"polyline",
                             [](CDC& dc) {
                               dc.MoveTo(3, 3);
                               dc.LineTo(40, 30);
                               dc.LineTo(45, 5);
                               dc.LineTo(3, 3);
                             }},
                    RopShape{"rectangle", [](CDC& dc) { dc.Rectangle(5, 5, 30, 25); }},
                    RopShape{"ellipse", [](CDC& dc) { dc.Ellipse(5, 5, 45, 35); }},
                    RopShape{
                        "polygon",
                        [](CDC& dc) {
                          const POINT pts[4] = {{2, 2}, {40, 10}, {10, 35}, {30, 2}};
                          dc.Polygon(pts, 4);
                        }},
                    RopShape{"arc", [](CDC& dc) { dc.Arc(5, 5, 45, 35, 45, 20, 5, 20); }})),
    [](const auto& row) {
      return std::string(std::get<0>(row.param) == R2_NOT ? "not_" : "xor_") + std::get<1>(row.param).name;
    });

TEST(RasterRop, XorCombinesThePenColour) {
  Canvas c(10, 10);
  c.Image().fill(qRgb(0x10, 0x20, 0x30));
  CPen pen(PS_SOLID, 1, RGB(0xFF, 0x0F, 0x01));
  c.dc.SelectObject(&pen);
  c.dc.SetROP2(R2_XORPEN);
  c.dc.MoveTo(0, 0);
  c.dc.LineTo(5, 0);
  EXPECT_EQ(c.At(2, 0), RGB(0x10 ^ 0xFF, 0x20 ^ 0x0F, 0x30 ^ 0x01));
  EXPECT_EQ(c.At(2, 1), RGB(0x10, 0x20, 0x30));
  // SetPixel and FillRect ignore the raster operation.
  c.dc.SetPixel(7, 7, kRed);
  EXPECT_EQ(c.At(7, 7), kRed);
  CBrush blue(kBlue);
  CRect r(0, 8, 3, 10);
  c.dc.FillRect(&r, &blue);
  EXPECT_EQ(c.At(1, 9), kBlue);
}

TEST(RasterFocusRect, InvertsADottedFrameThatASecondCallErases) {
  Canvas c(30, 30);
  const QImage original = c.Image().copy();
  CRect r(4, 4, 20, 14);
  c.dc.DrawFocusRect(&r);
  const CRect ink = c.InkBox();
  EXPECT_EQ(ink, CRect(4, 4, 20, 14)) << c.Picture();
  // Dotted: on the top edge every other pixel, inside nothing.
  EXPECT_NE(c.At(4, 4), c.At(5, 4));
  EXPECT_EQ(c.At(10, 9), kWhite);
  c.dc.DrawFocusRect(&r);
  EXPECT_EQ(c.Image(), original);
  // A zero-size rectangle (the start of a rubber band) draws nothing.
  CRect empty(7, 7, 7, 7);
  c.dc.DrawFocusRect(&empty);
  EXPECT_EQ(c.Image(), original);
}

// --- Clipping

TEST(RasterClip, APaintOnlyTouchesItsClipBox) {
  Canvas c(80, 60);
  mensura::gdi::SetDeviceClip(c.dc, QRegion(QRect(20, 10, 30, 25)));
  CBrush brush(kBlue);
  c.dc.SelectObject(&brush);
  CRect all(0, 0, 80, 60);
  c.dc.FillRect(&all, &brush);
  c.dc.Ellipse(-10, -10, 90, 70);
  c.dc.MoveTo(0, 0);
  c.dc.LineTo(80, 60);
  c.dc.SetPixel(5, 5, kRed);
  CRect focus(0, 0, 80, 60);
  c.dc.DrawFocusRect(&focus);
  EXPECT_EQ(c.InkBox(), CRect(20, 10, 50, 35)) << c.Picture();
  // The context's own clip narrows it further, in logical units.
  Canvas d(80, 60);
  PrepareZoom(d.dc, 2.0);
  d.dc.IntersectClipRect(5, 5, 10, 10);
  d.dc.Rectangle(0, 0, 40, 30);
  CRect all2(0, 0, 40, 30);
  d.dc.FillRect(&all2, &brush);
  EXPECT_EQ(d.InkBox(), CRect(10, 10, 20, 20)) << d.Picture();
}

// --- Transfers

TEST(RasterBitBlt, CopiesBetweenMemoryContexts) {
  Canvas src(20, 20);
  src.dc.SetPixel(3, 4, kRed);
  src.dc.SetPixel(10, 10, kBlue);
  Canvas dst(30, 30);
  ASSERT_TRUE(dst.dc.BitBlt(5, 6, 10, 10, &src.dc, 2, 3, SRCCOPY));
  EXPECT_EQ(dst.At(6, 7), kRed);  // (3, 4) − (2, 3) + (5, 6)
  EXPECT_EQ(dst.At(13, 13), kBlue);
  EXPECT_EQ(dst.InkBox(), CRect(6, 7, 14, 14));
  EXPECT_FALSE(dst.dc.BitBlt(0, 0, 5, 5, &src.dc, 0, 0, 0x00EE0086));  // not SRCCOPY
  // The view copies its off-screen picture with both contexts in MM_TEXT at an offset.
  Canvas window(40, 40);
  window.dc.BitBlt(20, 20, 20, 20, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(window.At(23, 24), kRed);
}

// An 8-bit bitmap with a colour table, as the vision library hands images over.
struct Dib {
  std::vector<BYTE> header;  // BITMAPINFO with its table
  std::vector<BYTE> bits;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

Dib MakeDib(int width, int height, int bpp, bool topDown, const std::function<QRgb(int, int)>& pixel,
            const std::vector<QRgb>& palette = {}) {
  Dib d;
  d.header.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.header.data());
  *h = BITMAPINFOHEADER{
      sizeof(BITMAPINFOHEADER),           width, topDown ? -height : height, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0,
      static_cast<DWORD>(palette.size()), 0};
  auto* table = reinterpret_cast<RGBQUAD*>(d.header.data() + sizeof(BITMAPINFOHEADER));
  for (size_t i = 0; i < palette.size(); ++i)
    table[i] = RGBQUAD{BYTE(qBlue(palette[i])), BYTE(qGreen(palette[i])), BYTE(qRed(palette[i])), 0};
  const int stride = ((width * bpp + 31) / 32) * 4;
  d.bits.assign(static_cast<size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    BYTE* row = d.bits.data() + (topDown ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const QRgb v = pixel(x, y);
      if (bpp == 8) {
        row[x] = static_cast<BYTE>(v);
      } else {
        BYTE* p = row + x * (bpp / 8);
        p[0] = BYTE(qBlue(v));
        p[1] = BYTE(qGreen(v));
        p[2] = BYTE(qRed(v));
      }
    }
  }
  return d;
}

TEST(RasterStretchDIBits, EightBitsGoThroughTheColourTable) {
  // Index = column; the table is not a grey ramp.
  std::vector<QRgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = qRgb(i, 255 - i, (i * 7) & 0xFF);
  for (bool topDown : {false, true}) {
    const Dib dib = MakeDib(
        8, 4, 8, topDown, [](int x, int y) { return static_cast<QRgb>(x + 10 * y); }, palette);
    Canvas c(20, 20);
    EXPECT_EQ(c.dc.StretchDIBits(2, 3, 8, 4, 0, 0, 8, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const int i = x + 10 * y;
        ASSERT_EQ(c.At(2 + x, 3 + y), RGB(BYTE(i), BYTE(255 - i), BYTE((i * 7) & 0xFF)))
            << x << "," << y << (topDown ? " top-down" : " bottom-up");
      }
    EXPECT_EQ(c.InkBox(), CRect(2, 3, 10, 7));
  }
}

TEST(RasterStretchDIBits, NearestPixelScalingWithTheMapping) {
  // A 24-bit 4 × 2 picture stretched to 8 × 4 device pixels by a zoom of 2.
  const Dib dib = MakeDib(4, 2, 24, false, [](int x, int y) { return qRgb(x * 60, y * 100, 7); });
  Canvas c(20, 20);
  PrepareZoom(c.dc, 2.0);
  c.dc.SetStretchBltMode(COLORONCOLOR);
  c.dc.StretchDIBits(1, 1, 4, 2, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(c.InkBox(), CRect(2, 2, 10, 6));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(c.At(2 + x, 2 + y), RGB(BYTE((x / 2) * 60), BYTE((y / 2) * 100), 7));
  // Shrinking by 3 takes the source pixel under each destination pixel's centre;
  // a clip limits what is written.
  const Dib big = MakeDib(6, 3, 24, true, [](int x, int y) { return qRgb(x * 40, y * 80, 9); });
  Canvas d(20, 20);
  d.dc.IntersectClipRect(0, 0, 1, 1);
  d.dc.StretchDIBits(0, 0, 2, 1, 0, 0, 6, 3, big.bits.data(), big.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(d.InkBox(), CRect(0, 0, 1, 1));
  EXPECT_EQ(d.At(0, 0), RGB(40, 80, 9));
}

TEST(RasterStretchDIBits, RefusesWhatItCannotRead) {
  const Dib good = MakeDib(4, 4, 8, false, [](int, int) { return 1u; }, {qRgb(0, 0, 0), qRgb(255, 0, 0)});
  Canvas c(10, 10);
  auto call = [&](const BITMAPINFO* info, const void* bits, UINT usage = DIB_RGB_COLORS, DWORD rop = SRCCOPY) {
    return c.dc.StretchDIBits(0, 0, 4, 4, 0, 0, 4, 4, bits, info, usage, rop);
  };
  auto with = [&](const std::function<void(BITMAPINFOHEADER&)>& change) {
    Dib d = good;
    change(*reinterpret_cast<BITMAPINFOHEADER*>(d.header.data()));
    return d;
  };
  EXPECT_EQ(call(nullptr, good.bits.data()), 0);
  EXPECT_EQ(call(good.Info(), nullptr), 0);
  EXPECT_EQ(call(good.Info(), good.bits.data(), 1), 0);              // DIB_PAL_COLORS
  EXPECT_EQ(call(good.Info(), good.bits.data(), 0, 0x00EE0086), 0);  // not SRCCOPY
  const Dib rle = with([](BITMAPINFOHEADER& h) { h.biCompression = 1; });
  const Dib depth = with([](BITMAPINFOHEADER& h) { h.biBitCount = 4; });
  const Dib width = with([](BITMAPINFOHEADER& h) { h.biWidth = -4; });
  const Dib height = with([](BITMAPINFOHEADER& h) { h.biHeight = 0; });
  for (const Dib* d : {&rle, &depth, &width, &height}) EXPECT_EQ(call(d->Info(), d->bits.data()), 0);
  EXPECT_EQ(c.Inked(), 0);
  // A source rectangle reaching past the picture draws only the picture's part.
  c.dc.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, good.bits.data(), good.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(c.InkBox(), CRect(0, 0, 4, 4));
  EXPECT_EQ(c.At(1, 1), kRed);
}

// One picture stored three ways (8 bits through a table of 256 colours, 24
// bits, 32 bits with the unused byte left 0) must reach the screen as the
// same pixels at the view's zooms, with either row order, an odd width and a
// clip that starts inside the picture. The 8-bit path through the table is
// the reference for the colour ones.
TEST(RasterStretchDIBits, EveryDepthDrawsTheSamePixels) {
  constexpr int kW = 101, kH = 61;
  std::vector<QRgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = qRgb(i, (i * 37) & 0xFF, 255 - ((i * 11) & 0xFF));
  auto index = [](int x, int y) { return (x * 7 + y * 13 + x * y) & 0xFF; };
  auto colour = [&](int x, int y) { return palette[static_cast<size_t>(index(x, y))]; };
  auto indexAsValue = [&](int x, int y) { return static_cast<QRgb>(index(x, y)); };
  struct Case {
    const char* name;
    double zoom;
    CRect clip;  // device pixels; empty for none
  };
  const Case cases[] = {{"zoom 0.15", 0.15, CRect()},
                        {"zoom 1", 1.0, CRect()},
                        {"zoom 1 clipped", 1.0, CRect(17, 9, 64, 40)},
                        {"zoom 4", 4.0, CRect()},
                        {"zoom 4 clipped", 4.0, CRect(33, 21, 301, 190)}};
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down" : " bottom-up"));
      auto draw = [&](const Dib& dib) {
        auto canvas = std::make_unique<Canvas>(420, 260);
        PrepareZoom(canvas->dc, c.zoom);
        if (!c.clip.IsRectEmpty()) {
          CRgn clip;
          clip.CreateRectRgnIndirect(&c.clip);
          canvas->dc.SelectClipRgn(&clip);
        }
        canvas->dc.SetStretchBltMode(COLORONCOLOR);
        canvas->dc.StretchDIBits(1, 2, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        return canvas;
      };
      const auto reference = draw(MakeDib(kW, kH, 8, topDown, indexAsValue, palette));
      ASSERT_GT(reference->Inked(), 0);
      for (int bpp : {24, 32}) {
        const auto canvas = draw(MakeDib(kW, kH, bpp, topDown, colour));
        // Stored values, so that a fourth byte other than 0xFF shows too.
        int differ = 0;
        for (int y = 0; y < 260; ++y) {
          const auto* a = reinterpret_cast<const QRgb*>(canvas->Image().constScanLine(y));
          const auto* b = reinterpret_cast<const QRgb*>(reference->Image().constScanLine(y));
          for (int x = 0; x < 420; ++x) differ += a[x] != b[x];
        }
        EXPECT_EQ(differ, 0) << bpp << " bits";
      }
    }
  }
}

}  // namespace

namespace {

// The view's double-buffered paint: an off-screen bitmap the size of the clip
// box plus a margin, drawn in the view's mapping shifted to the bitmap, then
// copied to the window in client pixels. Only the paint region may change.
TEST(RasterPaint, DoubleBufferedPaintOnlyTouchesThePaintRegion) {
  QImage window(300, 200, QImage::Format_RGB32);
  window.fill(Qt::white);
  CDC paint;
  mensura::gdi::AttachRaster(paint, &window);
  mensura::gdi::SetDeviceClip(paint, QRegion(QRect(100, 60, 50, 40)));
  PrepareZoom(paint, 2.0);
  CRect client;
  paint.GetClipBox(&client);
  EXPECT_EQ(client, CRect(50, 30, 75, 50));
  client.InflateRect(5, 5);
  CRect rect = client;
  paint.LPtoDP(&rect);
  EXPECT_EQ(rect, CRect(90, 50, 160, 110));

  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&paint));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&paint, rect.Width(), rect.Height()));
  PrepareZoom(mem, 2.0);
  mem.OffsetViewportOrg(-rect.left, -rect.top);
  CBitmap* old = mem.SelectObject(&bitmap);
  mem.SetBrushOrg(rect.left % 8, rect.top % 8);
  mem.IntersectClipRect(&client);
  CBrush grey(0x808080);
  grey.UnrealizeObject();
  mem.FillRect(&client, &grey);
  CPen red(PS_INSIDEFRAME, 1, kRed);
  mem.SelectObject(&red);
  mem.SelectStockObject(NULL_BRUSH);
  mem.Rectangle(60, 35, 200, 200);  // reaches beyond the paint region
  for (CDC* dc : {&paint, &mem}) {
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    dc->SetMapMode(MM_TEXT);
  }
  ASSERT_TRUE(paint.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, SRCCOPY));
  mem.SelectObject(old);

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (!QRect(100, 60, 50, 40).contains(x, y)) {
        ASSERT_EQ(window.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(window.pixel(101, 61), qRgb(128, 128, 128));
  EXPECT_EQ(window.pixel(120, 70), qRgb(255, 0, 0));  // the rectangle's top-left corner at 2 × (60, 35)
  EXPECT_EQ(window.pixel(121, 72), qRgb(255, 0, 0));  // a 1-wide pen is 2 pixels wide at zoom 2
  EXPECT_EQ(window.pixel(122, 72), qRgb(128, 128, 128));
}

}  // namespace
