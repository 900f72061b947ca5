// The view's display operations for polygons, texts and ring sectors:
// placement at the document origin, the arithmetic of the polygon's turn and
// scale, and the text changes refused for objects the document let go.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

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
  EXPECT_EQ(obj->m_position, CRect(40, 50, 140, 100));
  EXPECT_EQ(obj->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(obj->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(obj));
  // The top edge, logical y 50, lies on client row 100 at zoom 2.
  const QImage img = host->Render();
  EXPECT_EQ(QColor(img.pixel(180, 100)), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(180, 102)), QColor(Qt::red));
  // The closing edge from (140, 100) back to (40, 50) passes (90, 75): the shape is closed.
  EXPECT_EQ(QColor(img.pixel(180, 150)), QColor(Qt::red));
}

TEST_F(ViewDisplayShapes, PolygonOffsetsAreTurnedScaledAndRoundedByTruncation) {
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

}  // namespace
