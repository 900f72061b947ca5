// Fonts and text: extents in logical units, the character width of LOGFONT,
// and where DrawText and ExtTextOut put their ink.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstring>

#include "gdi_test_support.h"

using mensura::test::Canvas;
using mensura::test::PrepareZoom;

namespace {

// The braces zero the fields not set here, so tests differ only in height, width, weight and face.
// A width of 0 leaves the character width to follow the height. Callers may overwrite the face
// name afterwards, as the Times New Roman and Chinese tests do.
LOGFONT Font(int height, int width = 0, int weight = FW_NORMAL) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  return lf;
}

TEST(TextExtent, IsInLogicalUnitsAtAnyZoom) {
  Canvas c(10, 10);
  CFont font;
  const LOGFONT lf = Font(20);
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  const CSize unit = c.dc.GetTextExtent("Measure");
  EXPECT_EQ(unit.cy, 20);  // a positive height is the cell height
  EXPECT_GT(unit.cx, 40);
  PrepareZoom(c.dc, 2.0);
  const CSize zoomed = c.dc.GetTextExtent(CString("Measure"));
  // An extent left in device pixels would be about twice as wide here, more than 40 units off, so
  // a tolerance of 2 still tells the two apart.
  EXPECT_NEAR(zoomed.cx, unit.cx, 2);
  EXPECT_NEAR(zoomed.cy, unit.cy, 1);
  // An explicit count of 0 gives no width, and a null string gives an empty extent even though the
  // count claims three characters.
  EXPECT_EQ(c.dc.GetTextExtent("", 0).cx, 0);
  EXPECT_EQ(c.dc.GetTextExtent(nullptr, 3), CSize(0, 0));
}

TEST(TextExtent, TimesNewRomanIsDrawnWithItsMetricCompatibleFace) {
  LOGFONT lf = Font(-200);
  std::strcpy(lf.lfFaceName, "Times New Roman");
  EXPECT_EQ(QFontInfo(mensura::gdi::ToQFont(lf)).family(), QString("Liberation Serif"));
  // Times New Roman's figures are half an em wide each, so ten of them at an
  // em of 200 units measure 1000.
  Canvas c(10, 10);
  CFont font;
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  EXPECT_EQ(c.dc.GetTextExtent("0123456789").cx, 1000);
}

TEST(TextExtent, CharacterWidthNarrowsAndWidens) {
  Canvas c(10, 10);
  // Starting from 0 makes the first font prove a positive width; after that each font must measure
  // wider than the one before.
  int previous = 0;
  // FitFontToRect steps lfWidth one unit at a time and needs the width to follow.
  for (int width : {4, 6, 8, 10, 12, 16}) {
    CFont font;
    const LOGFONT lf = Font(30, width);
    font.CreateFontIndirect(&lf);
    c.dc.SelectObject(&font);
    const CSize e = c.dc.GetTextExtent("ABCDEFGHIJ");
    EXPECT_GT(e.cx, previous) << "lfWidth " << width;
    // The tolerance is a quarter of the nominal width plus 4: for lfWidth 4 the ten letters may
    // measure 26 to 54, for lfWidth 16 they may measure 116 to 204.
    EXPECT_NEAR(e.cx, 10 * width, 10 * width / 4 + 4) << "lfWidth " << width;
    previous = e.cx;
  }
  // A negative height is the character height: the cell is taller.
  CFont em, cell;
  const LOGFONT lfEm = Font(-20), lfCell = Font(20);
  em.CreateFontIndirect(&lfEm);
  cell.CreateFontIndirect(&lfCell);
  c.dc.SelectObject(&em);
  const int emCell = c.dc.GetTextExtent("x").cy;
  c.dc.SelectObject(&cell);
  EXPECT_GT(emCell, c.dc.GetTextExtent("x").cy);
}

// One row per format. DT_LEFT is 0 and cannot be tested as a bit, so the left and right edges come
// as expected positions, while centring is checked from the format flags.
struct AlignCase : mensura::test::NamedRow {
  UINT format;
  int expectLeft;   // -1: do not check
  int expectRight;  // -1: do not check
};

class DrawTextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(DrawTextAlign, PutsTheInkWhereTheFormatSays) {
  const AlignCase& a = GetParam();
  Canvas c(200, 60);
  CFont font;
  const LOGFONT lf = Font(-16);
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  c.dc.SetBkMode(TRANSPARENT);
  // The rectangle's centre is (100, 30), the point that the centring checks below compare with.
  CRect r(20, 10, 180, 50);
  EXPECT_GT(c.dc.DrawText("IIII", -1, &r, a.format), 0);
  const CRect ink = c.InkBox();
  // Stops here when nothing was drawn, because the position checks mean nothing for an empty box.
  ASSERT_FALSE(ink.IsRectEmpty());
  if (a.expectLeft >= 0) {
    EXPECT_NEAR(ink.left, a.expectLeft, 3) << c.Picture();
  }
  if (a.expectRight >= 0) {
    EXPECT_NEAR(ink.right, a.expectRight, 3) << c.Picture();
  }
  if (a.format & DT_CENTER) {
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
  }
  if (a.format & DT_VCENTER) {
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 4);
  }
  EXPECT_TRUE(CRect(20, 10, 180, 50).PtInRect(ink.TopLeft()));
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawTextAlign,
                         ::testing::Values(AlignCase{"left", DT_SINGLELINE | DT_VCENTER | DT_LEFT, 21, -1},
                                           AlignCase{"centre", DT_SINGLELINE | DT_VCENTER | DT_CENTER, -1, -1},
                                           AlignCase{"right", DT_SINGLELINE | DT_VCENTER | DT_RIGHT, -1, 180}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DrawText, ClipsToItsRectangleAndMeasures) {
  Canvas c(200, 60);
  CFont font;
  const LOGFONT lf = Font(-30);
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  CRect r(10, 10, 40, 50);
  // Eight capitals at an em of 30 units are far wider than this 30-unit rectangle, so without
  // clipping the ink would pass x = 40.
  c.dc.DrawText("WWWWWWWW", -1, &r, DT_SINGLELINE | DT_LEFT);
  EXPECT_LE(c.InkBox().right, 40);
  // An opaque background fills the text cell with the background colour.
  EXPECT_EQ(c.At(11, 11), mensura::test::kWhite);
  c.dc.SetBkColor(mensura::test::kBlue);
  CRect r2(100, 10, 190, 50);
  c.dc.DrawText("A", -1, &r2, DT_SINGLELINE | DT_LEFT | DT_TOP);
  EXPECT_EQ(c.At(100, 11), mensura::test::kBlue);

  // An empty rectangle lets DT_CALCRECT set the size: the call measures and draws nothing.
  CRect calc(5, 5, 5, 5);
  const int height = c.dc.DrawText("&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  const CSize extent = c.dc.GetTextExtent("File");
  EXPECT_EQ(calc.Width(), extent.cx);  // the '&' mark takes no room
  EXPECT_EQ(height, calc.Height());
  CRect calc2(5, 5, 5, 5);
  // With DT_NOPREFIX the ampersand is an ordinary character, so the same string measures wider.
  c.dc.DrawText("&File", -1, &calc2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(calc2.Width(), calc.Width());
}

TEST(ExtTextOut, FollowsTheTextAlignment) {
  Canvas c(200, 60);
  CFont font;
  const LOGFONT lf = Font(-20);
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  c.dc.SetBkMode(TRANSPARENT);
  c.dc.SetTextColor(mensura::test::kRed);
  // These flags make (150, 50) the bottom right corner of the text, so the ink must end at or just
  // before x = 150 and stay above y = 50.
  c.dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
  EXPECT_TRUE(c.dc.ExtTextOut(150, 50, 0, nullptr, CString("Hi")));
  const CRect ink = c.InkBox();
  EXPECT_LE(ink.right, 150);
  EXPECT_GE(ink.right, 146);
  EXPECT_LE(ink.bottom, 50);
  // One pixel of exactly the text colour is enough; blended edge pixels do not count.
  bool red = false;
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x) red = red || c.At(x, y) == mensura::test::kRed;
  EXPECT_TRUE(red);
  // ETO_OPAQUE fills the given rectangle with the background colour.
  CRect box(0, 0, 10, 10);
  c.dc.SetBkColor(mensura::test::kBlue);
  // The string is empty, so only the rectangle fill can colour the pixel checked next.
  c.dc.ExtTextOut(0, 0, ETO_OPAQUE, &box, "", 0);
  EXPECT_EQ(c.At(5, 5), mensura::test::kBlue);
}

TEST(Text, ChineseTextHasGlyphs) {
  Canvas c(200, 40);
  CFont font;
  LOGFONT lf = Font(-20);
  lf.lfFaceName[0] = '\0';
  font.CreateFontIndirect(&lf);
  c.dc.SelectObject(&font);
  const CSize e = c.dc.GetTextExtent("标定设置");
  // Four characters at an em of 20 must average at least 15 units each, 60 in all.
  EXPECT_GE(e.cx, 4 * 15);
  c.dc.TextOut(2, 2, "标定设置");
  // The extent alone could come from blank advances, so the drawn pixels are counted too.
  EXPECT_GT(c.Inked(), 100);
}

}  // namespace
