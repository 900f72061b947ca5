// The recording context: every drawing call with its logical arguments and
// the state it ran under, also through memory contexts made from it.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

TEST(Recording, KeepsCallsArgumentsAndState) {
  CRecordingDC dc;
  mensura::test::PrepareZoom(dc, 2.0);
  dc.SetGraphicsMode(GM_ADVANCED);
  LOGPEN lp{PS_INSIDEFRAME, {3, 3}, mensura::test::kRed};
  CPen pen;
  pen.CreatePenIndirect(&lp);
  dc.SelectObject(&pen);
  dc.SetROP2(R2_XORPEN);
  dc.MoveTo(12, 12);
  dc.LineTo(109, 59);
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(1, 2, 3, 4);
  const POINT tri[3] = {{0, 0}, {5, 0}, {0, 5}};
  dc.Polygon(tri, 3);
  dc.DrawText("标定", -1, CRect(0, 0, 50, 20), DT_SINGLELINE | DT_VCENTER);

  const DrawRecord* line = dc.FindLine({12, 12}, {109, 59});
  ASSERT_NE(line, nullptr) << dc.Dump();
  EXPECT_EQ(line->state.pen.lopnStyle, PS_INSIDEFRAME);
  EXPECT_EQ(line->state.pen.lopnWidth.x, 3);
  EXPECT_EQ(line->state.rop2, R2_XORPEN);
  EXPECT_EQ(line->state.viewportExt, CSize(3840, 2160));
  EXPECT_EQ(line->state.graphicsMode, GM_ADVANCED);
  EXPECT_EQ(dc.FindLineTo({109, 59}), line);
  EXPECT_TRUE(dc.HasCall("Rectangle", {1, 2, 3, 4}));
  EXPECT_EQ(dc.FindCall("Rectangle", {1, 2, 3, 4})->state.brush.lbStyle, BS_NULL);
  EXPECT_FALSE(dc.HasCall("Rectangle", {1, 2, 3, 5}));
  ASSERT_EQ(dc.Find("Polygon").size(), 1u);
  EXPECT_EQ(dc.Find("Polygon")[0]->points.size(), 3u);
  EXPECT_EQ(dc.Count("MoveTo"), 1);
  const DrawRecord* text = dc.Find("DrawText").at(0);
  EXPECT_EQ(text->text, "标定");
  EXPECT_EQ(text->flags, DT_SINGLELINE | DT_VCENTER);
  // The clip box of the state is in logical units: the 1920 × 1080 device at zoom 2.
  EXPECT_EQ(line->state.clipBox, CRect(0, 0, 960, 540));
  // State queries answer as on any context.
  CPoint p(100, 0);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(200, 0));
  dc.ClearRecords();
  EXPECT_TRUE(dc.Records().empty());
}

TEST(Recording, MemoryContextsMadeFromItRecordIntoTheSameList) {
  CRecordingDC target(CSize(400, 300));
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&target));
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&target, 100, 50);
  CBitmap* old = mem.SelectObject(&bitmap);
  mem.SetViewportOrg(-30, -40);
  mem.Ellipse(30, 40, 60, 70);
  target.BitBlt(30, 40, 100, 50, &mem, 0, 0, SRCCOPY);
  // The memory context still paints its own bitmap: the ellipse's top at device (15, 0).
  EXPECT_EQ(mensura::gdi::RasterImage(mem)->pixel(15, 0), qRgb(0, 0, 0));
  mem.SelectObject(old);
  ASSERT_EQ(target.Records().size(), 2u) << target.Dump();
  const DrawRecord& ellipse = target.Records()[0];
  EXPECT_EQ(ellipse.name, "Ellipse");
  EXPECT_EQ(ellipse.dc, 1);
  EXPECT_EQ(ellipse.state.viewportOrg, CPoint(-30, -40));
  EXPECT_EQ(ellipse.state.clipBox, CRect(30, 40, 130, 90));
  const DrawRecord& blit = target.Records()[1];
  EXPECT_EQ(blit.dc, 0);
  EXPECT_EQ(blit.args, (std::vector<int>{30, 40, 100, 50, 0, 0, 1}));
}

TEST(Recording, AttributeContextAndDescription) {
  CRecordingDC dc;
  EXPECT_NE(dc.m_hAttribDC, nullptr);
  dc.SetHasAttributeContext(false);
  EXPECT_EQ(dc.m_hAttribDC, nullptr);
  EXPECT_NE(dc.m_hDC, nullptr);
  dc.SetPixel(3, 4, 0x800000);
  ASSERT_EQ(dc.Records().size(), 1u);
  EXPECT_EQ(dc.Records()[0].color, 0x800000u);
  EXPECT_NE(dc.Dump().find("SetPixel (3,4)"), std::string::npos) << dc.Dump();
  // A plain context with no device draws nothing and says so.
  CDC none;
  EXPECT_FALSE(none.Rectangle(0, 0, 5, 5));
  EXPECT_EQ(none.m_hDC, nullptr);
}

}  // namespace
