// GDI objects: selection hands back the previous object, stock objects, and regions.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <functional>
#include <vector>

#include "gdi_test_support.h"

using mensura::test::Canvas;
using mensura::test::kBlack;
using mensura::test::kBlue;
using mensura::test::kRed;

namespace {

TEST(Selection, ReturnsThePreviousObjectOfTheSameClass) {
  Canvas c(10, 10);
  CPen red(PS_SOLID, 1, kRed), blue(PS_SOLID, 1, kBlue);
  CPen* stock = c.dc.SelectObject(&red);
  ASSERT_NE(stock, nullptr);
  LOGPEN lp{};
  stock->GetLogPen(&lp);
  EXPECT_EQ(lp.lopnColor, 0u);  // a new context draws with the black pen
  EXPECT_EQ(c.dc.SelectObject(&blue), &red);
  EXPECT_EQ(c.dc.SelectObject(stock), &blue);
  // The generic form, as code that saves "the old object" uses it.
  CGdiObject* old = c.dc.SelectStockObject(NULL_BRUSH);
  ASSERT_NE(old, nullptr);
  CBrush fill(kBlue);
  CBrush* hollow = c.dc.SelectObject(&fill);
  LOGBRUSH lb{};
  ASSERT_NE(hollow, nullptr);
  hollow->GetLogBrush(&lb);
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  EXPECT_EQ(c.dc.SelectObject(old), &fill);
  // Empty objects and objects of another kind are refused.
  CPen empty;
  EXPECT_EQ(c.dc.SelectObject(&empty), nullptr);
  EXPECT_EQ(c.dc.SelectStockObject(12345), nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&c.dc, 4, 4);
  CDC recording;  // no memory context: bitmaps cannot be selected
  EXPECT_EQ(recording.SelectObject(&bitmap), nullptr);
}

TEST(Selection, AnObjectDestroyedWhileSelectedStaysUsable) {
  Canvas c(20, 20);
  CPen* previous = nullptr;
  {
    auto pen = std::make_unique<CPen>(PS_SOLID, 1, kRed);
    previous = c.dc.SelectObject(pen.get());
  }
  // The context still draws with the red pen...
  c.dc.MoveTo(0, 5);
  c.dc.LineTo(10, 5);
  EXPECT_EQ(c.At(3, 5), kRed);
  // ...and hands it back as a pen of its own that can be selected again.
  CPen* orphan = c.dc.SelectObject(previous);
  ASSERT_NE(orphan, nullptr);
  LOGPEN lp{};
  orphan->GetLogPen(&lp);
  EXPECT_EQ(lp.lopnColor, kRed);
  EXPECT_EQ(c.dc.SelectObject(orphan), previous);
  c.dc.MoveTo(0, 8);
  c.dc.LineTo(10, 8);
  EXPECT_EQ(c.At(3, 8), kRed);
}

TEST(Objects, CreationChecksItsInput) {
  CPen pen;
  EXPECT_FALSE(pen.CreatePen(42, 1, 0));
  EXPECT_FALSE(pen.CreatePen(PS_SOLID, -1, 0));
  EXPECT_FALSE(pen.CreatePenIndirect(nullptr));
  EXPECT_EQ(pen.GetSafeHandle(), nullptr);
  LOGPEN inside{PS_INSIDEFRAME, {3, 3}, 0x123456};
  EXPECT_TRUE(pen.CreatePenIndirect(&inside));
  EXPECT_NE(pen.GetSafeHandle(), nullptr);
  CBrush brush;
  LOGBRUSH pattern{3 /* BS_PATTERN */, 0, 0};
  EXPECT_FALSE(brush.CreateBrushIndirect(&pattern));
  LOGBRUSH hatch{BS_HATCHED, kBlue, HS_CROSS};
  EXPECT_TRUE(brush.CreateBrushIndirect(&hatch));
  EXPECT_TRUE(brush.UnrealizeObject());
  EXPECT_TRUE(brush.DeleteObject());
  EXPECT_FALSE(brush.DeleteObject());
  CBitmap bitmap;
  EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 0, 10));
  EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 40000, 10));
  EXPECT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 30, 20));
  EXPECT_EQ(bitmap.GetPixelSize(), CSize(30, 20));
  CBrush stock;
  EXPECT_TRUE(stock.CreateStockObject(BLACK_BRUSH));
  EXPECT_FALSE(stock.CreateStockObject(NULL_PEN));  // a pen is no brush
}

TEST(Regions, AnswerPointAndRectangleQueries) {
  CRgn ellipse;
  ASSERT_TRUE(ellipse.CreateEllipticRgn(0, 0, 100, 50));
  EXPECT_TRUE(ellipse.PtInRegion(50, 25));
  EXPECT_FALSE(ellipse.PtInRegion(1, 1));
  // Touches the ellipse's bounding box in its corner but not the ellipse.
  const CRect corner(-5, -5, 8, 4);
  EXPECT_FALSE(ellipse.RectInRegion(&corner));
  CRgn box;
  box.CreateRectRgn(0, 0, 100, 50);
  EXPECT_TRUE(box.RectInRegion(&corner));
  EXPECT_FALSE(box.PtInRegion(100, 10));  // right edge is outside
  CRect bounds;
  EXPECT_EQ(box.GetRgnBox(&bounds), SIMPLEREGION);
  EXPECT_EQ(bounds, CRect(0, 0, 100, 50));

  CRgn rounded;
  rounded.CreateRoundRectRgn(0, 0, 100, 100, 60, 60);
  EXPECT_FALSE(rounded.PtInRegion(2, 2));
  EXPECT_TRUE(rounded.PtInRegion(50, 2));

  // A band around a slanted line as the line objects build it; alternate fill.
  const POINT band[4] = {{7, 10}, {13, 10}, {113, 60}, {107, 60}};
  CRgn line;
  ASSERT_TRUE(line.CreatePolygonRgn(band, 4, ALTERNATE));
  EXPECT_TRUE(line.PtInRegion(60, 35));
  EXPECT_FALSE(line.PtInRegion(60, 10));
  const CRect touching(55, 30, 65, 40), away(0, 40, 20, 60);
  EXPECT_TRUE(line.RectInRegion(&touching));
  EXPECT_FALSE(line.RectInRegion(&away));
  EXPECT_FALSE(line.CreatePolygonRgn(band, 1, ALTERNATE));
  EXPECT_FALSE(line.CreatePolygonRgn(nullptr, 4, ALTERNATE));
  CRgn empty;
  EXPECT_FALSE(empty.PtInRegion(0, 0));
  EXPECT_EQ(empty.GetRgnBox(&bounds), RGN_ERROR);
}

TEST(Regions, ClipDrawingWhenSelected) {
  Canvas c(40, 40);
  CRgn region;
  region.CreateEllipticRgn(10, 10, 30, 30);
  EXPECT_EQ(c.dc.SelectObject(&region), COMPLEXREGION);
  CBrush blue(kBlue);
  CRect all(0, 0, 40, 40);
  c.dc.FillRect(&all, &blue);
  const CRect ink = c.InkBox();
  EXPECT_EQ(ink & CRect(10, 10, 30, 30), ink);
  EXPECT_GE(ink.Width(), 19);
  EXPECT_GE(ink.Height(), 19);
  EXPECT_EQ(c.At(11, 11), mensura::test::kWhite);
  EXPECT_EQ(c.At(20, 20), kBlue);
}

}  // namespace

// Outline regions answer hit tests from the rows a probe touches; the answer
// must be that of Qt's own region of the same outline, for every 1 x 1 and
// 3 x 3 probe in and around the shape (inside, outside, on the edges and in
// the corners), both before and after the region's pixels were made.
TEST(Regions, HitTestsAnswerAsTheWholeRegion) {
  QPainterPath roundPath;
  roundPath.addRoundedRect(QRectF(QRect(-7, 3, 61, 45)), 14, 9);
  const QRegion roundPeer = QRegion(roundPath.toFillPolygon().toPolygon(), Qt::WindingFill) & QRegion(-7, 3, 61, 45);
  const std::vector<POINT> band = {{7, 10}, {13, 10}, {113, 60}, {107, 60}};
  const std::vector<POINT> turned = {{40, 0}, {90, 29}, {61, 79}, {11, 50}};  // a rectangle turned by 0.52
  const std::vector<POINT> star = {{0, 20}, {80, 25}, {10, 70}, {40, 0}, {60, 75}};
  auto polygonPeer = [](const std::vector<POINT>& v, Qt::FillRule rule) {
    QPolygon p;
    for (const POINT& q : v) p << QPoint(q.x, q.y);
    return QRegion(p, rule);
  };
  const struct {
    const char* name;
    std::function<void(CRgn&)> make;
    QRegion peer;
  } shapes[] = {
      {"ellipse", [](CRgn& r) { r.CreateEllipticRgn(-20, 5, 97, 66); },
       QRegion(QRect(-20, 5, 117, 61), QRegion::Ellipse)},
      {"thin ellipse", [](CRgn& r) { r.CreateEllipticRgn(3, 0, 6, 90); },
       QRegion(QRect(3, 0, 3, 90), QRegion::Ellipse)},
      {"round rect", [](CRgn& r) { r.CreateRoundRectRgn(-7, 3, 54, 48, 28, 18); }, roundPeer},
      {"line band", [&](CRgn& r) { r.CreatePolygonRgn(band.data(), 4, ALTERNATE); },
       polygonPeer(band, Qt::OddEvenFill)},
      {"turned rect", [&](CRgn& r) { r.CreatePolygonRgn(turned.data(), 4, WINDING); },
       polygonPeer(turned, Qt::WindingFill)},
      {"star alternate", [&](CRgn& r) { r.CreatePolygonRgn(star.data(), 5, ALTERNATE); },
       polygonPeer(star, Qt::OddEvenFill)},
      {"star winding", [&](CRgn& r) { r.CreatePolygonRgn(star.data(), 5, WINDING); },
       polygonPeer(star, Qt::WindingFill)},
  };
  for (const auto& s : shapes) {
    CRgn probed, built;
    s.make(probed);
    s.make(built);
    CRect box;
    built.GetRgnBox(&box);  // makes the pixels
    const QRect peerBox = s.peer.boundingRect();
    EXPECT_EQ(box, CRect(peerBox.left(), peerBox.top(), peerBox.right() + 1, peerBox.bottom() + 1)) << s.name;
    int mismatches = 0;
    for (int y = peerBox.top() - 3; y <= peerBox.bottom() + 3; ++y)
      for (int x = peerBox.left() - 3; x <= peerBox.right() + 3; ++x)
        for (int half : {0, 1}) {
          const CRect probe(x - half, y - half, x + 1 + half, y + 1 + half);
          const bool want = s.peer.intersects(QRect(probe.left, probe.top, probe.Width(), probe.Height()));
          mismatches += (probed.RectInRegion(&probe) != FALSE) != want;
          mismatches += (built.RectInRegion(&probe) != FALSE) != want;
          if (half == 0) mismatches += (probed.PtInRegion(x, y) != FALSE) != want;
        }
    EXPECT_EQ(mismatches, 0) << s.name;
  }
}

// Qt makes no polygon region of more than 100000 rows (it returns an empty
// one and loses its edge tables); such outlines are made row by row. A tall
// polygon holding a small star and, bridged to it, a sliver 150000 rows below
// has the star's pixels where the star is, and hit tests find both parts.
TEST(Regions, OutlinesTallerThanQtsPolygonsKeepTheirPixels) {
  const std::vector<POINT> star = {{0, 20}, {80, 25}, {10, 70}, {40, 0}, {60, 75}};
  QPolygon starPolygon;
  for (const POINT& q : star) starPolygon << QPoint(q.x, q.y);
  std::vector<POINT> tall = star;
  // Down to the sliver and back along the same line: the bridge covers nothing.
  for (const POINT& q : std::vector<POINT>{{60, 150000}, {70, 150000}, {65, 150010}, {60, 150000}, {60, 75}})
    tall.push_back(q);
  CRgn region;
  ASSERT_TRUE(region.CreatePolygonRgn(tall.data(), static_cast<int>(tall.size()), ALTERNATE));
  const CRect sliver(64, 150003, 66, 150005), between(50, 90000, 70, 90010);
  EXPECT_TRUE(region.RectInRegion(&sliver));
  EXPECT_FALSE(region.RectInRegion(&between));
  CRect box;
  EXPECT_EQ(region.GetRgnBox(&box), COMPLEXREGION);
  const QRect starBox = QRegion(starPolygon, Qt::OddEvenFill).boundingRect();
  EXPECT_EQ(box, CRect(starBox.left(), starBox.top(), starBox.right() + 1, 150010));
  Canvas c(100, 100);
  EXPECT_EQ(c.dc.SelectClipRgn(&region), COMPLEXREGION);
  CBrush black(kBlack);
  const CRect all(0, 0, 100, 100);
  c.dc.FillRect(&all, &black);
  const QRegion peer(starPolygon, Qt::OddEvenFill);
  int mismatches = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) mismatches += (c.At(x, y) == kBlack) != peer.contains(QPoint(x, y));
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(region.RectInRegion(&sliver)) << "and after the pixels were made";
}

// A hit test of an ellipse 8000 x 2000000 (taller than Qt's polygon regions)
// finds its centre and misses its corners; under LeakSanitizer it loses
// nothing.
TEST(Regions, HugeEllipseHitTest) {
  CRgn ellipse;
  ASSERT_TRUE(ellipse.CreateEllipticRgn(0, 0, 8000, 2000000));
  const CRect centre(4000, 1000000, 4001, 1000001), corner(0, 0, 3, 3), edge(3999, 0, 4001, 2);
  EXPECT_TRUE(ellipse.RectInRegion(&centre));
  EXPECT_FALSE(ellipse.RectInRegion(&corner));
  EXPECT_TRUE(ellipse.RectInRegion(&edge));
  EXPECT_TRUE(ellipse.PtInRegion(1, 1000000));
}
