// Speed of the graphics view.
//
// A full repaint of an 800 x 600 view (WM_PAINT: background, image object,
// 200 rectangle objects with the trackers of five selected ones, or none, and
// the copy to the window) over an 8-bit or 24-bit camera image of 1, 5, 20 or
// 50 megapixels at zoom 0.15, 1 and 4 with the image centred, against its
// peer: QPainter filling the background, drawing the same visible part of the
// image, already converted to 32 bits, and the same 200 rectangles into an
// 800 x 600 picture. The view's picture of the image alone is compared with
// the peer's (differs_px). The same over the 20-megapixel 8-bit image with
// 200 marks of every kind displayed through the view. And one mouse-move step
// of a drag of one object among 1000.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kDragImageMp = 20;

// Width and height of a 3:2 camera image of about mp megapixels.
struct Size {
  int width, height;
};
Size SizeOf(int mp) {
  switch (mp) {
    case 1:
      return {1224, 816};
    case 5:
      return {2736, 1824};
    case 20:
      return {5472, 3648};
    default:
      return {8660, 5774};
  }
}

BYTE Grey(int x, int y) { return static_cast<BYTE>((x * 7 + y * 3 + (x * y >> 6)) & 0xFF); }

// Without a display the view paints offscreen, as under the tests.
const bool kPlatformChosen = [] {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

// The camera image of a depth and size, and the peer's copy of it in 32 bits.
struct CameraImage {
  std::unique_ptr<VisImage> image;
  QImage converted;
};

const CameraImage& Camera(int bpp, int mp) {
  static std::map<std::pair<int, int>, CameraImage> images;
  CameraImage& c = images[{bpp, mp}];
  if (c.image) return c;
  const Size s = SizeOf(mp);
  c.image.reset(create_image(nullptr));
  if (bpp == 8) {
    std::vector<BYTE> grey(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) grey[static_cast<size_t>(y) * s.width + x] = Grey(x, y);
    c.image->SetGrayData(grey.data(), s.height, s.width);
    QImage indexed(c.image->ImageBits(), s.width, s.height, c.image->RowStride(), QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
    indexed.setColorTable(table);
    c.converted = indexed.convertToFormat(QImage::Format_RGB32);
  } else {
    std::vector<BYTE> bgr(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        BYTE* p = bgr.data() + (static_cast<size_t>(y) * s.width + x) * 3;
        p[0] = Grey(x, y);
        p[1] = Grey(y, x);
        p[2] = static_cast<BYTE>(x ^ y);
      }
    c.image->SetRGBData(bgr.data(), s.height, s.width);
    c.converted = QImage(s.width, s.height, QImage::Format_RGB32);
    for (int y = 0; y < s.height; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(c.converted.scanLine(y));
      for (int x = 0; x < s.width; ++x) {
        const BYTE* p = bgr.data() + (static_cast<size_t>(y) * s.width + x) * 3;
        line[x] = qRgb(p[2], p[1], p[0]);
      }
    }
  }
  return c;
}

// The view as the tests host it, with an 800 x 600 client area.
struct BenchView : mensura::test::ViewHost {
  BenchView() : ViewHost(CSize(kViewWidth, kViewHeight)) {
    // The view's border takes from its client area: grow the window by it.
    CRect window, client;
    view->GetWindowRect(&window);
    view->GetClientRect(&client);
    view->MoveWindow(0, 0, kViewWidth + window.Width() - client.Width(),
                     kViewHeight + window.Height() - client.Height());
  }

  bool RightSize() const {
    CRect client;
    view->GetClientRect(&client);
    return client.Width() == kViewWidth && client.Height() == kViewHeight;
  }
  void PaintAll() {
    view->Invalidate(FALSE);
    view->UpdateWindow();
  }
};

// The origin that centres an image in the view at zoom.
CPoint CentredOrigin(double zoom, const Size& s) {
  return CPoint(static_cast<int>(kViewWidth / 2 / zoom) - s.width / 2,
                static_cast<int>(kViewHeight / 2 / zoom) - s.height / 2);
}

// The arguments: megapixels, depth, zoom in per cent, marks.
struct PaintArgs {
  int mp, bpp;
  double zoom;
  int marks;
  explicit PaintArgs(const benchmark::State& state)
      : mp(static_cast<int>(state.range(0))),
        bpp(static_cast<int>(state.range(1))),
        zoom(static_cast<double>(state.range(2)) / 100.0),
        marks(static_cast<int>(state.range(3))) {}
  std::string Label() const {
    const Size s = SizeOf(mp);
    return std::to_string(bpp) + "-bit " + std::to_string(s.width) + " x " + std::to_string(s.height) + ", zoom " +
           std::to_string(zoom) + ", " + std::to_string(marks) + " marks";
  }
};

// Mark i of 200, in image coordinates: spread over the image.
CRect Mark(int i, const Size& s) {
  const int x = (i % 20) * (s.width / 20) + 40;
  const int y = (i / 20) * (s.height / 10) + 40;
  return CRect(x, y, x + 120, y + 90);
}

// The peer's picture: the grey background, the visible part of the image and
// the marks (image coordinates), drawn by one QPainter. Positions are rounded
// to device pixels as the view's mapping (the screen's 1920 x 1080 to its
// zoomed size) rounds them, so that the image lands where the view puts it.
void PeerPaint(QImage& screen, const QImage& converted, const Size& s, double zoom, int marks) {
  const CPoint origin = CentredOrigin(zoom, s);
  const double sx = static_cast<int>(1920 * zoom) / 1920.0, sy = static_cast<int>(1080 * zoom) / 1080.0;
  auto device = [&](int x, int y) {
    return QPoint(static_cast<int>(std::lround((x + origin.x) * sx)),
                  static_cast<int>(std::lround((y + origin.y) * sy)));
  };
  const QRect image(device(0, 0), device(s.width, s.height) - QPoint(1, 1));
  const QRect visible = image & QRect(0, 0, kViewWidth, kViewHeight);
  const double px = static_cast<double>(image.width()) / s.width, py = static_cast<double>(image.height()) / s.height;
  const QRectF source((visible.left() - image.left()) / px, (visible.top() - image.top()) / py, visible.width() / px,
                      visible.height() / py);
  QPainter p(&screen);
  p.fillRect(screen.rect(), QColor(0x80, 0x80, 0x80));
  p.drawImage(QRectF(visible), converted, source);
  if (marks > 0) {
    p.setPen(QPen(QColor(255, 0, 0), 0));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < marks; ++i) {
      const CRect r = Mark(i, s);
      p.drawRect(QRect(device(r.left, r.top), device(r.right, r.bottom) - QPoint(1, 1)));
    }
  }
}

void BM_ViewPaint(benchmark::State& state) {
  const PaintArgs a(state);
  const Size s = SizeOf(a.mp);
  const CameraImage& camera = Camera(a.bpp, a.mp);
  BenchView bench;
  if (!bench.RightSize()) state.SkipWithError("the view's client area is not 800 x 600");
  bench.doc->m_zoom = a.zoom;
  bench.doc->SetOrigin(CentredOrigin(a.zoom, s));
  bench.view->AddImageObject(CRect(), camera.image.get(), 0, 0, 0, 0);

  // The image alone against the peer's picture of it.
  const QImage shown = bench.Render().convertToFormat(QImage::Format_RGB32);
  QImage peer(kViewWidth, kViewHeight, QImage::Format_RGB32);
  PeerPaint(peer, camera.converted, s, a.zoom, 0);
  long differ = shown.size() == peer.size() ? 0 : -1;
  for (int y = 0; differ >= 0 && y < kViewHeight; ++y)
    for (int x = 0; x < kViewWidth; ++x) differ += shown.pixel(x, y) != peer.pixel(x, y);
  state.counters["differs_px"] = static_cast<double>(differ);

  // Marks spread over the image; five of them selected.
  for (int i = 0; i < a.marks; ++i) {
    CDrawRect* r = bench.AddRect(Mark(i, s));
    if (i % 40 == 0) bench.view->SelectGraphic(r, TRUE);
  }
  bench.PaintAll();
  for (auto _ : state) bench.PaintAll();
  state.SetLabel(a.Label());
}

// The same repaint with 200 marks of every kind the display operations make:
// rectangles, ellipses, lines, marker lines, rotatable rectangles, rakes,
// crosses, polygons, texts and ring sectors, twenty of each; five selected.
void BM_ViewPaintEveryKind(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100.0;
  const Size s = SizeOf(20);
  BenchView bench;
  bench.doc->m_zoom = zoom;
  bench.doc->SetOrigin(CentredOrigin(zoom, s));
  bench.view->AddImageObject(CRect(), Camera(8, 20).image.get(), 0, 0, 0, 0);
  CGraphicsView& v = *bench.view;
  for (int i = 0; i < 200; ++i) {
    const int x = (i % 20) * (s.width / 20) + 40;
    const int y = (i / 20) * (s.height / 10) + 40;
    const CRect r(x, y, x + 120, y + 90);
    CGraphicsObj* obj = nullptr;
    switch (i % 10) {
      case 0:
        obj = v.DisplayRectangle(r, RGB(255, 0, 0), FALSE, 0, FALSE);
        break;
      case 1:
        obj = v.DisplayEllipse(x + 60, y + 45, 60, 45, 0.3, RGB(0, 255, 0));
        break;
      case 2:
        obj = v.DisplayLine(x, y, x + 120, y + 90, RGB(0, 0, 255));
        break;
      case 3: {
        obj = v.DisplayMarkLines(r, RGB(255, 0, 255));
        const float xs[] = {static_cast<float>(x + 30), static_cast<float>(x + 60), static_cast<float>(x + 90)};
        const float ys[] = {static_cast<float>(y + 22), static_cast<float>(y + 45), static_cast<float>(y + 67)};
        obj->SetMarkerLines(3, xs, ys, 0.64);
        break;
      }
      case 4:
        obj = v.DisplayRotRect(r, RGB(255, 255, 0));
        obj->m_angle = 0.4;
        break;
      case 5:
        obj = v.DisplayRake(r, RGB(0, 255, 255));
        break;
      case 6:
        obj = v.DisplayCross(x + 60, y + 45, 40, RGB(255, 128, 0));
        break;
      case 7: {
        const POINT points[] = {{x, y}, {x + 120, y + 10}, {x + 90, y + 90}, {x + 10, y + 70}};
        obj = v.DisplayPolygon(points, 4, RGB(128, 0, 255), x, y, 0.0, 1.0);
        break;
      }
      case 8:
        obj = v.DisplayText("Result 12.5 mm", r, RGB(255, 255, 255), FALSE);
        break;
      default:
        obj = v.DisplayCircle(x + 60, y + 45, 45, 12, 0.2, 2.6, RGB(255, 0, 128));
        break;
    }
    if (i % 40 == 0 && obj != nullptr) v.SelectGraphic(obj, TRUE);
  }
  bench.PaintAll();
  for (auto _ : state) bench.PaintAll();
  state.SetLabel("zoom " + std::to_string(zoom));
}

void BM_QPainterPeer(benchmark::State& state) {
  const PaintArgs a(state);
  mensura::test::EnsureGuiEnvironment();
  const CameraImage& camera = Camera(a.bpp, a.mp);
  QImage screen(kViewWidth, kViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    PeerPaint(screen, camera.converted, SizeOf(a.mp), a.zoom, a.marks);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetLabel(a.Label());
}

// One WM_MOUSEMOVE of a drag: the object moves and its old and new areas
// are invalidated; with argument 1 the repaint of those areas follows, as
// the event loop would run it before the next move.
void BM_DragMoveStep(benchmark::State& state) {
  const bool repaint = state.range(0) != 0;
  BenchView bench;
  if (repaint) bench.view->AddImageObject(CRect(), Camera(8, kDragImageMp).image.get(), 0, 0, 0, 0);
  CDrawRect* dragged = nullptr;
  for (int i = 0; i < 1000; ++i) {
    const int x = (i % 40) * 19, y = (i / 40) * 23;
    CDrawRect* r = bench.AddRect(CRect(x, y, x + 15, y + 18));
    if (i == 500) dragged = r;
  }
  const CPoint grab = dragged->m_position.CenterPoint();
  bench.view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(grab.x, grab.y));
  bench.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
  bench.view->UpdateWindow();
  int step = 0;
  for (auto _ : state) {
    const int dx = (step++ & 1) ? 3 : -3;
    bench.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x + dx, grab.y + 1));
    if (repaint) bench.view->UpdateWindow();
  }
  bench.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(grab.x, grab.y));
  if (bench.doc->m_selection.GetCount() != 1) state.SkipWithError("the drag did not select the object");
}

}  // namespace

// Both depths at 20 megapixels, with and without marks, at the three zooms;
// and how the cost grows with the image: 1, 5 and 50 megapixels with marks.
void Paints(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mp", "bpp", "zoom_pct", "marks"});
  b->ArgsProduct({{20}, {8, 24}, {15, 100, 400}, {0, 200}});
  b->ArgsProduct({{1, 5, 50}, {8, 24}, {15, 100, 400}, {200}});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ViewPaint)->Apply(Paints);
BENCHMARK(BM_QPainterPeer)->Apply(Paints);
BENCHMARK(BM_ViewPaintEveryKind)->ArgName("zoom_pct")->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMoveStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
