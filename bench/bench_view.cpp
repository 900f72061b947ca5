// Speed of the graphics view.
//
// A full repaint of an 800 x 600 view (WM_PAINT: background, image object,
// 200 rectangle objects with the trackers of five selected ones, and the copy
// to the window) over a 20-megapixel 8-bit camera image at zoom 0.15 (the
// whole image visible), 1 and 4 with the image centred, against its peer:
// QPainter drawing the same visible part of the image, already converted to
// 32 bits, into an 800 x 600 picture. The same with 200 marks of every kind
// displayed through the view. And one mouse-move step of a drag of one
// object among 1000.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <vector>

#include "test_support.h"

namespace {

constexpr int kImageWidth = 5472;
constexpr int kImageHeight = 3648;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

BYTE Grey(int x, int y) { return static_cast<BYTE>((x * 7 + y * 3 + (x * y >> 6)) & 0xFF); }

const VisImage& Camera() {
  static const std::unique_ptr<VisImage> image = [] {
    std::vector<BYTE> grey(static_cast<size_t>(kImageWidth) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
      for (int x = 0; x < kImageWidth; ++x) grey[static_cast<size_t>(y) * kImageWidth + x] = Grey(x, y);
    std::unique_ptr<VisImage> img(create_image(nullptr));
    img->SetGrayData(grey.data(), kImageHeight, kImageWidth);
    return img;
  }();
  return *image;
}

// Without a display the view paints offscreen, as under the tests.
const bool kPlatformChosen = [] {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

// The view as the tests host it, without a caption, so that its client area
// is 800 x 600.
struct BenchView : mensura::test::ViewHost {
  BenchView() : ViewHost(CSize(kViewWidth, kViewHeight), false) {}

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

// The origin that centres the image in the view at zoom.
CPoint CentredOrigin(double zoom) {
  return CPoint(static_cast<int>(kViewWidth / 2 / zoom) - kImageWidth / 2,
                static_cast<int>(kViewHeight / 2 / zoom) - kImageHeight / 2);
}

double ZoomOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100.0; }

void BM_ViewPaint(benchmark::State& state) {
  const double zoom = ZoomOf(state);
  BenchView bench;
  if (!bench.RightSize()) state.SkipWithError("the view's client area is not 800 x 600");
  bench.doc->m_zoom = zoom;
  bench.doc->SetOrigin(CentredOrigin(zoom));
  bench.view->AddImageObject(CRect(), const_cast<VisImage*>(&Camera()), 0, 0, 0, 0);
  // 200 marks spread over the image; five of them selected.
  for (int i = 0; i < 200; ++i) {
    const int x = (i % 20) * (kImageWidth / 20) + 40;
    const int y = (i / 20) * (kImageHeight / 10) + 40;
    CDrawRect* r = bench.AddRect(CRect(x, y, x + 120, y + 90));
    if (i % 40 == 0) bench.view->SelectGraphic(r, TRUE);
  }
  bench.PaintAll();
  for (auto _ : state) bench.PaintAll();
  state.SetLabel("zoom " + std::to_string(zoom));
}

// The same repaint with 200 marks of every kind the display operations make:
// rectangles, ellipses, lines, marker lines, rotatable rectangles, rakes,
// crosses, polygons, texts and ring sectors, twenty of each; five selected.
void BM_ViewPaintEveryKind(benchmark::State& state) {
  const double zoom = ZoomOf(state);
  BenchView bench;
  bench.doc->m_zoom = zoom;
  bench.doc->SetOrigin(CentredOrigin(zoom));
  bench.view->AddImageObject(CRect(), const_cast<VisImage*>(&Camera()), 0, 0, 0, 0);
  CGraphicsView& v = *bench.view;
  for (int i = 0; i < 200; ++i) {
    const int x = (i % 20) * (kImageWidth / 20) + 40;
    const int y = (i / 20) * (kImageHeight / 10) + 40;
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
  bench.Paint();
  for (auto _ : state) bench.Paint();
  state.SetLabel("zoom " + std::to_string(zoom));
}

void BM_QPainterPeer(benchmark::State& state) {
  const double zoom = ZoomOf(state);
  mensura::test::EnsureGuiEnvironment();
  static const QImage converted = [] {
    const VisImage& cam = Camera();
    QImage indexed(cam.ImageBits(), kImageWidth, kImageHeight, cam.RowStride(), QImage::Format_Indexed8);
    QVector<QRgb> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
    indexed.setColorTable(grey);
    return indexed.convertToFormat(QImage::Format_RGB32);
  }();
  // The visible part of the image: the view's logical area minus the origin.
  const CPoint origin = CentredOrigin(zoom);
  const QRectF visible = QRectF(-origin.x, -origin.y, kViewWidth / zoom, kViewHeight / zoom)
                             .intersected(QRectF(0, 0, kImageWidth, kImageHeight));
  const QRectF target((visible.left() + origin.x) * zoom, (visible.top() + origin.y) * zoom, visible.width() * zoom,
                      visible.height() * zoom);
  QImage screen(kViewWidth, kViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&screen);
    p.drawImage(target, converted, visible);
    p.end();
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetLabel("zoom " + std::to_string(zoom));
}

// One WM_MOUSEMOVE of a drag: the object moves and its old and new areas
// are invalidated; with argument 1 the repaint of those areas follows, as
// the event loop would run it before the next move.
void BM_DragMoveStep(benchmark::State& state) {
  const bool repaint = state.range(0) != 0;
  BenchView bench;
  if (repaint) bench.view->AddImageObject(CRect(), const_cast<VisImage*>(&Camera()), 0, 0, 0, 0);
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

BENCHMARK(BM_ViewPaint)->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPaintEveryKind)->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPainterPeer)->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMoveStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
