// Drawing speed of the raster device context.
//
// StretchDIBits of a 20-megapixel camera image (8 bits with a grey table, 24
// bits, or 32 bits as the vision library keeps colour) into the view's
// 800 × 600 off-screen bitmap at zoom 0.15, 1 and 4 (image centred), against
// its peer: QPainter drawing the same visible part of an image already
// converted to 32 bits; differs_pct counts the pixels that differ from the
// peer's. 200 marks drawn through the context against one QPainter drawing
// the same rectangles. The view's coordinate conversions, which must not
// allocate. And a rubber band's hit test of an ellipse, a round rectangle
// and a turned rectangle 4096, 2^20 and 2^28 rows tall (the region made and
// tested, as a mark's hit test does): its time must not grow with the rows.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "mensura/platform/gdi_qt.h"
#include "mensura/platform_gdi.h"
#include "pixel_diff.h"

// Every allocation of the process is counted, so that a benchmark can report its own.
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kImageWidth = 5472;
constexpr int kImageHeight = 3648;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The camera image as a bottom-up DIB: 8 bits with a grey colour table, or
// 24 or 32 bits of a colour picture.
struct CameraImage {
  std::vector<BYTE> header;
  std::vector<BYTE> bits;
  QImage converted;  // the peer's input: converted once, outside the timing

  explicit CameraImage(int bpp) {
    header.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                          kImageWidth,
                          kImageHeight,
                          1,
                          static_cast<WORD>(bpp),
                          BI_RGB,
                          0,
                          0,
                          0,
                          bpp == 8 ? 256u : 0u,
                          0};
    auto* table = reinterpret_cast<RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const int stride = ((kImageWidth * bpp + 31) / 32) * 4;
    bits.resize(static_cast<size_t>(stride) * kImageHeight);
    converted = QImage(kImageWidth, kImageHeight, QImage::Format_RGB32);
    for (int y = 0; y < kImageHeight; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(converted.scanLine(y));
      BYTE* row = bits.data() + static_cast<size_t>(kImageHeight - 1 - y) * stride;
      for (int x = 0; x < kImageWidth; ++x) {
        const BYTE g = static_cast<BYTE>((x * 7 + y * 3 + (x * y >> 6)) & 0xFF);
        if (bpp == 8) {
          row[x] = g;
          line[x] = qRgb(g, g, g);
        } else {
          BYTE* p = row + static_cast<size_t>(x) * (bpp / 8);
          p[0] = g;
          p[1] = static_cast<BYTE>(x ^ y);
          p[2] = static_cast<BYTE>(y * 5);
          line[x] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
  }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

const CameraImage& Camera(int bpp) {
  static const CameraImage grey(8), colour24(24), colour32(32);
  return bpp == 8 ? grey : bpp == 24 ? colour24 : colour32;
}

// The view's off-screen bitmap.
struct OffScreen {
  CDC dc;
  CBitmap bitmap;
  OffScreen() {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kViewWidth, kViewHeight);
    dc.SelectObject(&bitmap);
  }
  QImage& Image() { return *mensura::gdi::RasterImage(dc); }
};

// The view's mapping at a zoom, scrolled so that the image is centred where it is larger than the view.
struct ViewMapping {
  double zoom;
  int vx, vy;            // viewport extents
  int scrollX, scrollY;  // device pixels
  explicit ViewMapping(double z)
      : zoom(z),
        vx(static_cast<int>(kScreenWidth * z)),
        vy(static_cast<int>(kScreenHeight * z)),
        scrollX(std::max(0, (static_cast<int>(kImageWidth * z) - kViewWidth) / 2)),
        scrollY(std::max(0, (static_cast<int>(kImageHeight * z) - kViewHeight) / 2)) {}
  void Apply(CDC& dc) const {
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(kScreenWidth, kScreenHeight);
    dc.SetViewportExt(vx, vy);
    dc.SetViewportOrg(-scrollX, -scrollY);
  }
  // The whole image on the device (its corners rounded as the context rounds them).
  QRect DeviceImage() const {
    return QRect(-scrollX, -scrollY, static_cast<int>(std::lround(kImageWidth * double(vx) / kScreenWidth)),
                 static_cast<int>(std::lround(kImageHeight * double(vy) / kScreenHeight)));
  }
  // Visible part of the image: on the device, and the image pixels under it.
  QRect DeviceVisible() const { return DeviceImage() & QRect(0, 0, kViewWidth, kViewHeight); }
  QRectF SourceVisible() const {
    const QRect d = DeviceVisible(), image = DeviceImage();
    const double sx = double(image.width()) / kImageWidth, sy = double(image.height()) / kImageHeight;
    return QRectF((d.left() - image.left()) / sx, (d.top() - image.top()) / sy, d.width() / sx, d.height() / sy);
  }
};

void StretchDIBitsIntoView(benchmark::State& state) {
  const CameraImage& camera = Camera(static_cast<int>(state.range(1)));
  const ViewMapping view(state.range(0) / 100.0);
  OffScreen target;
  view.Apply(target.dc);
  target.dc.SetStretchBltMode(COLORONCOLOR);
  for (auto _ : state) {
    const int rows = StretchDIBits(target.dc.m_hDC, 0, 0, kImageWidth, kImageHeight, 0, 0, kImageWidth, kImageHeight,
                                   camera.bits.data(), camera.Info(), DIB_RGB_COLORS, SRCCOPY);
    benchmark::DoNotOptimize(rows);
    benchmark::ClobberMemory();
  }
  // How far the picture is from the peer's, in per cent of the view's pixels.
  QImage peer(kViewWidth, kViewHeight, QImage::Format_RGB32);
  peer.fill(Qt::black);
  target.Image().fill(Qt::black);
  StretchDIBits(target.dc.m_hDC, 0, 0, kImageWidth, kImageHeight, 0, 0, kImageWidth, kImageHeight, camera.bits.data(),
                camera.Info(), DIB_RGB_COLORS, SRCCOPY);
  {
    QPainter p(&peer);
    p.drawImage(QRectF(view.DeviceVisible()), camera.converted, view.SourceVisible());
  }
  const long differ = mensura::test::DifferingPixels(peer, target.Image());
  state.counters["differs_pct"] = 100.0 * static_cast<double>(differ) / (kViewWidth * kViewHeight);
  state.counters["visible_px"] = view.DeviceVisible().width() * view.DeviceVisible().height();
}

void QPainterDrawImageIntoView(benchmark::State& state) {
  const CameraImage& camera = Camera(static_cast<int>(state.range(1)));
  const ViewMapping view(state.range(0) / 100.0);
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  const QRectF dest(view.DeviceVisible());
  const QRectF source = view.SourceVisible();
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(dest, camera.converted, source);
    p.end();
    benchmark::ClobberMemory();
  }
}

// Zoom in per cent; bits per pixel of the source.
void Zooms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"zoom_pct", "bpp"})->ArgsProduct({{15, 100, 400}, {8, 24, 32}})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(StretchDIBitsIntoView)->Apply(Zooms);
BENCHMARK(QPainterDrawImageIntoView)->Apply(Zooms);

// 200 marks as the view draws them: rectangles of 120 x 90 image pixels spread
// over the image, a one-pixel red pen and a solid yellow brush, in the view's
// mapping. Each round ends when the picture is read, as the view's copy to the
// window does. The peer is one QPainter drawing the same device rectangles.
constexpr int kMarks = 200;

CRect MarkRect(int i) {
  const int x = (i % 20) * (kImageWidth / 20) + 40, y = (i / 20) * (kImageHeight / 10) + 40;
  return CRect(x, y, x + 120, y + 90);
}

void DrawMarks(CDC& dc) {
  for (int i = 0; i < kMarks; ++i) dc.Rectangle(MarkRect(i));
}

void MarksPeer(QImage& image, const std::vector<QRect>& rects) {
  QPainter p(&image);
  p.setPen(QPen(QColor(255, 0, 0), 0));
  p.setBrush(QColor(255, 255, 0));
  // A rectangle of width w covers w + 1 pixels with QPainter's outline.
  for (const QRect& r : rects) p.drawRect(r.adjusted(0, 0, -1, -1));
}

void MarksThroughTheContext(benchmark::State& state) {
  const ViewMapping view(state.range(0) / 100.0);
  OffScreen target;
  view.Apply(target.dc);
  CPen pen(PS_SOLID, 0, RGB(255, 0, 0));
  CBrush brush(RGB(255, 255, 0));
  target.dc.SelectObject(&pen);
  target.dc.SelectObject(&brush);
  for (auto _ : state) {
    DrawMarks(target.dc);
    benchmark::DoNotOptimize(mensura::gdi::RasterImage(target.dc)->constBits());
  }
  // The same picture as the peer's, pixel for pixel.
  std::vector<QRect> rects;
  for (int i = 0; i < kMarks; ++i) {
    CRect r = MarkRect(i);
    target.dc.LPtoDP(&r);
    rects.push_back(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
  }
  QImage peer(kViewWidth, kViewHeight, QImage::Format_RGB32);
  peer.fill(Qt::white);
  target.Image().fill(Qt::white);
  DrawMarks(target.dc);
  MarksPeer(peer, rects);
  state.counters["differing_px"] = static_cast<double>(mensura::test::DifferingPixels(peer, target.Image()));
}

void MarksWithOneQPainter(benchmark::State& state) {
  const ViewMapping view(state.range(0) / 100.0);
  OffScreen target;  // only for the device rectangles
  view.Apply(target.dc);
  std::vector<QRect> rects;
  for (int i = 0; i < kMarks; ++i) {
    CRect r = MarkRect(i);
    target.dc.LPtoDP(&r);
    rects.push_back(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
  }
  QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    MarksPeer(image, rects);
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(MarksThroughTheContext)->Apply(Zooms);
BENCHMARK(MarksWithOneQPainter)->Apply(Zooms);

// The conversions every mouse event makes, at the view's zoom 1.1 with a scroll position.
template <bool kToDevice>
void Conversion(benchmark::State& state) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  ViewMapping(1.1).Apply(dc);
  dc.SetViewportOrg(-37, -12);
  CPoint points[2] = {CPoint(500, 300), CPoint(-20, 7)};
  CRect rect(10, 20, 300, 400);
  const long before = g_allocations.load();
  for (auto _ : state) {
    if constexpr (kToDevice) {
      dc.LPtoDP(points, 2);
      dc.LPtoDP(&rect);
    } else {
      dc.DPtoLP(points, 2);
      dc.DPtoLP(&rect);
    }
    benchmark::DoNotOptimize(points);
    benchmark::DoNotOptimize(rect);
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void LPtoDP(benchmark::State& state) { Conversion<true>(state); }
void DPtoLP(benchmark::State& state) { Conversion<false>(state); }
BENCHMARK(LPtoDP);
BENCHMARK(DPtoLP);

// Arguments: the shape (0 ellipse, 1 round rectangle, 2 turned rectangle)
// and log2 of its rows; the band covers the left third of its box.
void RubberBandOverTallShape(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int rows = 1 << state.range(1), columns = 40000;
  const POINT turned[4] = {{columns / 2, 0}, {columns, rows / 2}, {columns / 2, rows}, {0, rows / 2}};
  const CRect band(0, 0, columns / 3, rows);
  int hits = 0;
  for (auto _ : state) {
    CRgn region;
    if (kind == 0)
      region.CreateEllipticRgn(0, 0, columns, rows);
    else if (kind == 1)
      region.CreateRoundRectRgn(0, 0, columns, rows, columns / 2, rows / 2);
    else
      region.CreatePolygonRgn(turned, 4, WINDING);
    hits += region.RectInRegion(&band) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(RubberBandOverTallShape)->ArgsProduct({{0, 1, 2}, {12, 20, 28}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
