// GDI objects: selection hands back the previous object, stock objects, and regions.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

using mensura::test::Canvas;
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
