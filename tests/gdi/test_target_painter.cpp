// A raster context keeps its painter open between drawing calls: whatever it
// drew must be in the image whenever someone else looks, and two contexts on
// one image must both draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "gdi_test_support.h"
#include "pixel_diff.h"

using mensura::test::kBlack;
using mensura::test::kRed;

namespace {

// Counts Qt's warnings while it lives (a painter that cannot begin warns).
class QtWarnings {
 public:
  QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::Handler); }
  ~QtWarnings() { qInstallMessageHandler(s_previous); }
  const std::vector<QString>& Seen() const { return s_seen; }

 private:
  static void Handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) s_seen.push_back(message);
  }
  static inline QtMessageHandler s_previous = nullptr;
  static inline std::vector<QString> s_seen;
};

QImage White(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TEST(TargetPainter, TwoContextsTakeTurnsOnOneImage) {
  QtWarnings warnings;
  QImage image = White(40, 20);
  CDC a, b;
  mensura::gdi::AttachRaster(a, &image);
  mensura::gdi::AttachRaster(b, &image);
  CBrush red(kRed);
  a.SelectObject(&red);
  const RECT left{0, 0, 10, 10}, right{20, 0, 30, 10};
  a.FillRect(&left, &red);
  b.Rectangle(20, 0, 30, 10);
  a.Rectangle(0, 10, 10, 20);
  b.FillRect(&right, &red);
  mensura::gdi::AttachRaster(a, nullptr);
  mensura::gdi::AttachRaster(b, nullptr);
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(25, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(0, 15), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 15), qRgb(255, 0, 0));
  EXPECT_TRUE(warnings.Seen().empty()) << warnings.Seen().front().toStdString();
}

// Every way the image leaves the context's hands shows what was drawn, and
// the next call paints again.
TEST(TargetPainter, DrawingIsInTheImageWhenItIsLookedAt) {
  QtWarnings warnings;
  mensura::test::Canvas c(30, 10);
  CDC other;
  other.CreateCompatibleDC(nullptr);
  CBitmap second;
  second.CreateCompatibleBitmap(&other, 30, 10);
  other.SelectObject(&second);

  c.dc.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(c.dc.GetPixel(0, 0), kBlack);  // read back through the context
  c.dc.Rectangle(5, 0, 10, 5);
  other.BitBlt(0, 0, 30, 10, &c.dc, 0, 0, SRCCOPY);  // read as a source
  EXPECT_EQ(mensura::gdi::RasterImage(other)->pixel(5, 0), qRgb(0, 0, 0));
  c.dc.Rectangle(10, 0, 15, 5);
  c.dc.BitBlt(20, 5, 10, 5, &c.dc, 10, 0, SRCCOPY);  // within its own image
  EXPECT_EQ(c.Image().pixel(20, 5), qRgb(0, 0, 0));

  // A bitmap selected out of the context holds what was drawn on it.
  CBitmap held;
  held.CreateCompatibleBitmap(&c.dc, 8, 8);
  CBitmap* previous = c.dc.SelectObject(&held);
  c.dc.Rectangle(0, 0, 8, 8);
  c.dc.SelectObject(previous);
  c.dc.Rectangle(15, 0, 20, 5);
  CBitmap* back = c.dc.SelectObject(&held);
  EXPECT_EQ(c.dc.GetPixel(0, 0), kBlack);
  EXPECT_EQ(c.dc.GetPixel(3, 3), mensura::test::kWhite);
  c.dc.SelectObject(back);
  EXPECT_EQ(c.At(15, 0), kBlack);
  EXPECT_TRUE(warnings.Seen().empty()) << warnings.Seen().front().toStdString();
}

// The owner of an attached image may replace or destroy it once it let the
// context's painter go; the context then paints the new image.
TEST(TargetPainter, AnAttachedImageCanBeReplacedAfterRelease) {
  QImage image = White(20, 20);
  CDC dc;
  mensura::gdi::AttachRaster(dc, &image);
  dc.Rectangle(0, 0, 4, 4);
  mensura::gdi::ReleaseRaster(&image);
  image = White(30, 30);
  dc.Rectangle(20, 20, 30, 30);
  EXPECT_EQ(mensura::gdi::RasterImage(dc)->pixel(29, 29), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));

  auto doomed = std::make_unique<QImage>(White(10, 10));
  CDC late;
  mensura::gdi::AttachRaster(late, doomed.get());
  late.Ellipse(0, 0, 10, 10);
  mensura::gdi::ReleaseRaster(doomed.get());
  doomed.reset();  // the context is still attached but draws no more
}

// Every call starts from a fresh painter's state, whatever the call before it
// set (pens, hatches and their origin, clips, copy modes, fonts): painting a
// run of calls through the one open painter gives the picture of painting each
// with a painter of its own.
TEST(TargetPainter, EachCallStartsFromAFreshState) {
  auto paint = [](bool freshPainterEachCall) {
    mensura::test::Canvas c(90, 60);
    CDC& dc = c.dc;
    auto step = [&] {
      if (freshPainterEachCall) mensura::gdi::RasterImage(dc);  // ends the open painter
    };
    CPen dashed(PS_DASH, 0, RGB(0, 0, 200));
    CPen wide(PS_SOLID, 3, RGB(0, 150, 0));
    CBrush hatch;
    hatch.CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
    CBrush solid(RGB(250, 200, 0));
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(180, 180, 255));
    dc.SelectObject(&dashed);
    dc.SelectObject(&hatch);
    dc.SetBrushOrg(3, 5);
    dc.Rectangle(2, 2, 40, 30);
    step();
    dc.SetBrushOrg(0, 0);
    dc.Ellipse(30, 10, 80, 50);
    step();
    dc.SelectObject(&wide);
    dc.SelectObject(&solid);
    dc.IntersectClipRect(10, 10, 60, 40);
    dc.RoundRect(5, 5, 70, 55, 20, 20);
    step();
    dc.SelectClipRgn(nullptr);
    dc.MoveTo(0, 59);
    dc.LineTo(89, 0);
    step();
    dc.BitBlt(60, 40, 30, 20, &dc, 0, 0, SRCCOPY);
    step();
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(45, 2, CString("Ab"));
    step();
    const POINT tri[3] = {{50, 58}, {70, 30}, {88, 58}};
    dc.Polygon(tri, 3);
    step();
    dc.Arc(0, 20, 50, 60, 0, 40, 50, 40);
    step();
    const RECT band{0, 45, 90, 50};
    dc.FillRect(&band, &hatch);
    return c.Image().copy();
  };
  const QImage kept = paint(false);
  const QImage fresh = paint(true);
  EXPECT_EQ(mensura::test::DifferingPixels(kept, fresh), 0);
}

}  // namespace
