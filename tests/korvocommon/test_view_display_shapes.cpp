// The view's display operations for polygons, texts and ring sectors:
// placement at the document origin, the arithmetic of the polygon's turn and
// scale, and the text changes refused for objects the document let go.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

// Follows polygons, ring sectors and texts from the display call through the stored object to the
// rendered pixels. The display calls add the document origin to image coordinates, the zoom comes
// in when the view draws, and the pixel checks combine the two. ModifyText differs: it takes its
// rectangle as final and first requires that the document still holds the text. Each test gets its
// own host, so origin and zoom set in one do not reach another.
class ViewDisplayShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  std::unique_ptr<ViewHost> host;
};

std::vector<CPoint> Vertices(const CGraphicsObj* obj) {
  const auto* poly = dynamic_cast<const CDrawPoly*>(obj);
  // Anything that is not a polygon, a null pointer included, gives an empty list, so a wrong
  // object shows as a failed comparison and not as a crash.
  if (poly == nullptr) return {};
  return std::vector<CPoint>(poly->m_vertices, poly->m_vertices + poly->m_vertexCount);
}

TEST_F(ViewDisplayShapes, PolygonIsPlacedAtTheOriginAndDrawnThereAtAnyZoom) {
  host->doc->SetOrigin(CPoint(30, 40));
  host->doc->m_zoom = 2.0;
  const POINT points[] = {{10, 10}, {110, 10}, {110, 60}};
  CGraphicsObj* obj = host->view->DisplayPolygon(points, 3, RGB(255, 0, 0), 0, 0, 0.0, 1.0);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetType(), GO_POLY);
  EXPECT_EQ(Vertices(obj), (std::vector<CPoint>{{40, 50}, {140, 50}, {140, 100}}));
  // The position is the bounding box of the shifted vertices: x from 40 to 140 and y from 50 to
  // 100.
  EXPECT_EQ(obj->m_position, CRect(40, 50, 140, 100));
  EXPECT_EQ(obj->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(obj->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(obj));
  // The top edge, logical y 50, lies on client row 100 at zoom 2.
  const QImage img = host->Render();
  // Column 180 is logical x 90, halfway along the top edge. The next check, one logical unit
  // lower, limits the thickness of the edge.
  EXPECT_EQ(QColor(img.pixel(180, 100)), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(180, 102)), QColor(Qt::red));
  // The closing edge from (140, 100) back to (40, 50) passes (90, 75): the shape is closed.
  EXPECT_EQ(QColor(img.pixel(180, 150)), QColor(Qt::red));
}

TEST_F(ViewDisplayShapes, PolygonOffsetsAreTurnedScaledAndRoundedByTruncation) {
  // Each offset from the centre (10, 10) is turned and scaled, gets 0.5 added, is cut toward zero
  // and is added to the centre again. For x 7 that is -3 + 0.5 = -2.5, cut to -2, so the vertex
  // lies at 8. For 11 at scale 1.7 it is 1.7 + 0.5 = 2.2, cut to 2, which gives 12.
  const struct {
    const char* name;
    POINT point;
    double angle, scale;
    CPoint vertex;
  } cases[] = {
      {"non-negative offsets unchanged", {17, 13}, 0.0, 1.0, {17, 13}},
      {"negative offsets lose half a unit", {7, -3}, 0.0, 1.0, {8, -2}},
      {"plus 1.7 rounds to 2", {11, 11}, 0.0, 1.7, {12, 12}},
      {"minus 1.7 truncates to -1", {9, 9}, 0.0, 1.7, {9, 9}},
      // (20, 10) is (10, 0) from the centre; a quarter turn gives (0, -10),
      // which the truncation makes -9.
      {"quarter turn", {20, 10}, 1.5707963267948966, 1.0, {10, 1}},
  };
  for (const auto& c : cases) {
    CGraphicsObj* obj = host->view->DisplayPolygon(&c.point, 1, 0, 10, 10, c.angle, c.scale);
    ASSERT_NE(obj, nullptr) << c.name;
    EXPECT_EQ(Vertices(obj), std::vector<CPoint>{c.vertex}) << c.name;
  }
  EXPECT_EQ(host->view->DisplayPolygon(nullptr, 3, 0, 0, 0, 0.0, 1.0), nullptr);
  const POINT one = {1, 1};
  EXPECT_EQ(host->view->DisplayPolygon(&one, 0, 0, 0, 0, 0.0, 1.0), nullptr) << "no points, no polygon";
}

TEST_F(ViewDisplayShapes, RingSectorIsPlacedAtTheOriginAndDrawnThereAtAnyZoom) {
  host->doc->SetOrigin(CPoint(30, 40));
  host->doc->m_zoom = 2.0;
  CGraphicsObj* obj = host->view->DisplayCircle(100, 80, 50, 10, 0.0, 1.5707963267948966, RGB(255, 0, 0));
  ASSERT_NE(obj, nullptr);
  auto* sector = dynamic_cast<CDrawCircle*>(obj);
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->GetType(), GO_CIRCLE);
  // Radius 50 about (100, 80) gives the image rectangle (50, 30) - (150, 130); the origin (30, 40)
  // moves it here.
  EXPECT_EQ(sector->m_position, CRect(80, 70, 180, 170));
  EXPECT_EQ(sector->GetImageRect(), CRect(50, 30, 150, 130));
  EXPECT_EQ(sector->m_nRingWidth, 10);
  EXPECT_EQ(sector->m_dEndAngle, 1.5707963267948966);
  EXPECT_EQ(sector->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(sector));
  // The end line at the start angle runs from logical (180, 120) to (170, 120):
  // client row 240, columns 340 to 360; the centre cross is at (260, 240).
  const QImage img = host->Render();
  EXPECT_EQ(QColor(img.pixel(350, 240)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(262, 240)), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(200, 240)), QColor(Qt::red)) << "nothing on the left half";
}

// The bounding box of the pixels of one colour, empty when there are none.
CRect InkBounds(const QImage& img, QColor colour) {
  // The box starts inside out and so counts as empty. UnionRect ignores an empty rectangle, which
  // makes the first matching pixel the whole box, and later ones extend it. A left edge still at
  // INT_MAX means that no pixel matched. Right and bottom are exclusive, hence the x + 1 and y +
  // 1.
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)) == colour) box.UnionRect(box, CRect(x, y, x + 1, y + 1));
  return box.left == INT_MAX ? CRect() : box;
}

TEST_F(ViewDisplayShapes, TextIsPlacedAtTheOriginWithItsFontFittedToTheRectangle) {
  host->doc->SetOrigin(CPoint(30, 40));
  host->doc->m_zoom = 2.0;
  CDrawText* text = host->view->DisplayText("Mensura 12", CRect(20, 10, 220, 50), RGB(255, 0, 0), FALSE);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetType(), GO_TEXT);
  EXPECT_EQ(text->m_position, CRect(50, 50, 250, 90));
  EXPECT_EQ(text->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(text->m_text, CString("Mensura 12"));
  // The font takes the logical height of the rectangle, 50 - 10 = 40. The zoom is not included in
  // it; drawing doubles it to the 80 client rows checked below.
  EXPECT_EQ(text->m_font.lfHeight, 40);
  EXPECT_GT(text->m_font.lfWidth, 0);
  EXPECT_EQ(text->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(text));
  // The ink lies in the rectangle's client pixels (100, 100) - (500, 180)
  // and fills most of its width.
  const CRect ink = InkBounds(host->Render(), Qt::red);
  ASSERT_FALSE(ink.IsRectEmpty());
  EXPECT_GE(ink.left, 100);
  EXPECT_GE(ink.top, 100);
  EXPECT_LE(ink.right, 500);
  EXPECT_LE(ink.bottom, 180);
  EXPECT_GT(ink.Width(), 250);

  CDrawText* overlay = host->view->DisplayText("x", CRect(5, 6, 50, 26), 0, TRUE);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->m_position, CRect(5, 6, 50, 26));
  // The document origin is (30, 40) here, but an overlay records none, in keeping with its
  // unshifted rectangle.
  EXPECT_EQ(overlay->GetOrigin(), CPoint(0, 0));
  EXPECT_TRUE(host->doc->ContainsOverlay(overlay));
  EXPECT_FALSE(host->doc->ContainsObject(overlay));
}

TEST_F(ViewDisplayShapes, ModifyTextChangesHeldTextsAndRefusesOthers) {
  host->doc->SetOrigin(CPoint(30, 40));
  CDrawText* text = host->view->DisplayText("old", CRect(0, 0, 100, 30), RGB(255, 0, 0), FALSE);
  ASSERT_TRUE(host->view->ModifyText(text, "new text", CRect(10, 10, 310, 70), RGB(0, 0, 255), 0));
  EXPECT_EQ(text->m_text, CString("new text"));
  EXPECT_EQ(text->m_position, CRect(10, 10, 310, 70)) << "taken as it is, without the origin";
  EXPECT_EQ(text->m_pen.lopnColor, RGB(0, 0, 255));
  EXPECT_EQ(text->m_font.lfHeight, 60) << "the font fits the new rectangle";
  const int one = CDrawText::MeasureText(host->view, text->m_font, "1").cx;
  // The new rectangle is 310 - 10 = 300 wide. The room left over has to be positive, so that the
  // text fits, and narrower than a single "1", so that the font is not needlessly narrow.
  const int slack = 300 - CDrawText::MeasureText(host->view, text->m_font, text->m_text).cx;
  EXPECT_GT(slack, 0);
  EXPECT_LT(slack, one);

  CDrawText* overlay = host->view->DisplayText("o", CRect(0, 0, 40, 20), 0, TRUE);
  // The lookup has to cover the overlay list as well as the main one.
  EXPECT_TRUE(host->view->ModifyText(overlay, "p", CRect(0, 0, 40, 20), 0, 0));

  // This text lives on the stack and was not given to the document, so the call must return FALSE
  // and leave its text and position as they were.
  CDrawText stranger(CRect(0, 0, 100, 30));
  stranger.SetText("mine", nullptr);
  EXPECT_FALSE(host->view->ModifyText(&stranger, "x", CRect(0, 0, 5, 5), 0, 0));
  EXPECT_EQ(stranger.m_text, CString("mine"));
  EXPECT_EQ(stranger.m_position, CRect(0, 0, 100, 30));
  EXPECT_FALSE(host->view->ModifyText(nullptr, "x", CRect(0, 0, 5, 5), 0, 0));
  // Removed from the document (and deleted): the pointer is only compared.
  host->doc->Remove(text);
  EXPECT_FALSE(host->view->ModifyText(text, "x", CRect(0, 0, 5, 5), 0, 0));
}

}  // namespace
