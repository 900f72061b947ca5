// Speed of the graphics view.
//
// A full repaint of an 800 x 600 view (WM_PAINT into the window's backing
// store: background, image object, 200 rectangle objects with the trackers of
// five selected ones, or none; Qt's later copy of that store into the widget
// is left out, as the peer's picture reaches no widget either) over an 8-bit
// or 24-bit camera image of 1, 5, 20 or 50 megapixels at zoom 0.15, 1 and 4
// with the image centred, against its peer: QPainter filling the background,
// drawing the same visible part of the image, already converted to 32 bits,
// and the same 200 rectangles into an 800 x 600 picture. The view's picture
// of the image alone is compared with the peer's (differs_px). The same over
// the 20-megapixel 8-bit image with 200 marks of every kind displayed through
// the view (texts, polygons, ring sectors, point sets, rakes with their
// results ...), against QPainter drawing the image and like shapes for the
// same marks. And one mouse-move step of a drag of one object among 1000.
#include <benchmark/benchmark.h>
#include <mensura/korvocommon/draw_text.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "every_kind_scene.h"
#include "pixel_diff.h"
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
  state.counters["differs_px"] = static_cast<double>(mensura::test::DifferingPixels(shown, peer));

  // Marks spread over the image; five of them selected.
  for (int i = 0; i < a.marks; ++i) {
    CDrawRect* r = bench.AddRect(Mark(i, s));
    if (i % 40 == 0) bench.view->SelectGraphic(r, TRUE);
  }
  bench.PaintAll();
  for (auto _ : state) bench.PaintAll();
  state.SetLabel(a.Label());
}

// The 20-megapixel image the scene of every kind lies on.
constexpr int kImageWidth = 5472;
constexpr int kImageHeight = 3648;

double ZoomOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100.0; }

// The scene of every kind (every_kind_scene.h): mark i of 200 sits on a
// 20 x 10 grid over the image; its kind is i modulo kKinds. Five marks are
// selected.
using enum mensura::test::MarkKind;
using mensura::test::kPolygon6;
using mensura::test::RingMask;

CRect GridRect(int i) { return mensura::test::GridRect(i, CSize(kImageWidth, kImageHeight)); }

void BM_ViewPaintEveryKind(benchmark::State& state) {
  const double zoom = ZoomOf(state);
  BenchView bench;
  if (!bench.RightSize()) state.SkipWithError("the view's client area is not 800 x 600");
  bench.doc->m_zoom = zoom;
  bench.doc->SetOrigin(CentredOrigin(zoom, SizeOf(20)));
  bench.view->AddImageObject(CRect(), Camera(8, 20).image.get(), 0, 0, 0, 0);
  mensura::test::AddEveryKind(*bench.view, CSize(kImageWidth, kImageHeight));
  if (bench.doc->m_objects.GetCount() != 200) state.SkipWithError("not every mark was made");
  bench.PaintAll();
  for (auto _ : state) bench.PaintAll();
  state.SetLabel("zoom " + std::to_string(zoom));
}

// QPainter drawing the image part and, over it, shapes like the marks':
// outlines, fills, lines, the polygon, the text, the ring sector and the
// lines joining the mask's points, with QPainter clipping what falls outside.
void BM_QPainterScenePeer(benchmark::State& state) {
  const double zoom = ZoomOf(state);
  mensura::test::EnsureGuiEnvironment();
  const QImage& converted = Camera(8, 20).converted;
  const CPoint origin = CentredOrigin(zoom, SizeOf(20));
  const QRectF visible = QRectF(-origin.x, -origin.y, kViewWidth / zoom, kViewHeight / zoom)
                             .intersected(QRectF(0, 0, kImageWidth, kImageHeight));
  const QRectF target((visible.left() + origin.x) * zoom, (visible.top() + origin.y) * zoom, visible.width() * zoom,
                      visible.height() * zoom);
  // The mask's points joined to their 8-neighbours, as the point set draws them.
  QPolygon ring;
  const BYTE* const* rows = nullptr;
  int h = 0, w = 0, sx = 0, sy = 0;
  RingMask().GetBinaryArray(rows, h, w, sx, sy);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == 1) ring << QPoint(x - w / 2, y - h / 2);
  QVector<QLine> joins;
  for (qsizetype k = 0; k < ring.size(); ++k)
    for (qsizetype l = k + 1; l < ring.size(); ++l)
      if (std::abs(ring[k].x() - ring[l].x()) <= 1 && std::abs(ring[k].y() - ring[l].y()) <= 1)
        joins << QLine(ring[k], ring[l]);
  QFont font("Liberation Serif");
  font.setPixelSize(60);
  QImage screen(kViewWidth, kViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&screen);
    p.drawImage(target, converted, visible);
    // Image coordinates from here on.
    p.setTransform(QTransform::fromScale(zoom, zoom).translate(origin.x, origin.y));
    p.setFont(font);
    for (int i = 0; i < 200; ++i) {
      const CRect cr = GridRect(i);
      const QRect r(cr.left, cr.top, cr.Width(), cr.Height());
      const QPoint c = r.center();
      p.setPen(QPen(QColor(255, 40 * (i % 6), 0), 0));
      p.setBrush(Qt::NoBrush);
      switch (i % kKinds) {
        case kRectangle:
          p.setBrush(QColor(255, 255, 0));
          p.drawRect(r);
          break;
        case kEllipse:
        case kRotRect:
          p.save();
          p.translate(c);
          p.rotate((i % kKinds == kEllipse ? 0.3 : 0.2) * 180 / 3.14159265358979);
          if (i % kKinds == kEllipse)
            p.drawEllipse(QPoint(0, 0), 60, 45);
          else
            p.drawRect(QRect(-60, -45, 120, 90));
          p.restore();
          break;
        case kLine:
          p.drawLine(r.topLeft(), r.bottomRight());
          break;
        case kMarkLines:
          p.drawLine(r.bottomLeft(), r.topRight());
          p.drawPolyline(QPolygon(
              {r.bottomLeft(), r.bottomLeft() + QPoint(18, -2), r.bottomLeft() + QPoint(8, -16), r.bottomLeft()}));
          for (int k = 1; k <= 3; ++k)
            p.drawLine(r.bottomLeft() + QPoint(30 * k - 6, -22 * k - 8),
                       r.bottomLeft() + QPoint(30 * k + 6, -22 * k + 8));
          break;
        case kRake:
        case kRakeMarks:
          p.drawRect(r);
          for (int k = 0; k < 4; ++k) p.drawEllipse(QPoint(r.left() + 10 + 30 * k, c.y()), 1, 1);
          break;
        case kCross:
          p.drawLine(c + QPoint(-45, -45), c + QPoint(45, 45));
          p.drawLine(c + QPoint(45, -45), c + QPoint(-45, 45));
          p.drawLine(c + QPoint(-45, 0), c + QPoint(45, 0));
          p.drawLine(c + QPoint(0, -45), c + QPoint(0, 45));
          break;
        case kRoundRect:
          p.drawRoundedRect(r, 15, 15);
          break;
        case kPolygon: {
          QPolygon poly;
          for (const POINT& q : kPolygon6) poly << c + QPoint(q.x, q.y);
          p.setBrush(QColor(192, 192, 192));
          p.drawPolygon(poly);
          break;
        }
        case kText:
          p.drawText(r, Qt::AlignLeft | Qt::AlignBottom, QString("Mark %1").arg(i));
          break;
        case kMask:
          p.save();
          p.translate(c);
          p.drawLines(joins);
          p.restore();
          break;
        case kRingSector: {
          // Two arcs, the ends and two division lines.
          const int start = static_cast<int>(0.2 * 180 / 3.14159265358979 * 16);
          const int span = static_cast<int>(2.4 * 180 / 3.14159265358979 * 16);
          p.drawArc(QRect(c.x() - 45, c.y() - 45, 90, 90), start, span);
          p.drawArc(QRect(c.x() - 33, c.y() - 33, 66, 66), start, span);
          for (double a : {0.2, 1.0, 1.8, 2.6})
            p.drawLine(c + QPoint(static_cast<int>(33 * std::cos(a)), static_cast<int>(-33 * std::sin(a))),
                       c + QPoint(static_cast<int>(45 * std::cos(a)), static_cast<int>(-45 * std::sin(a))));
          break;
        }
        default:
          break;
      }
    }
    p.end();
    benchmark::DoNotOptimize(screen.constBits());
  }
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
BENCHMARK(BM_QPainterScenePeer)->ArgName("zoom_pct")->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMoveStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
