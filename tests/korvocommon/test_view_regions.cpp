// The view's region and mask display: contour chains traced from a
// region's contour, mask pixels as points turned about the mask, and the
// placement of both at the document origin.
#include <gtest/gtest.h>
#include <mensura/korvocommon/draw_poly.h>
#include <mensura/korvocommon/show_bin_points.h>
#include <mensura/korvovis/binary_shape.h>
#include <mensura/korvovis/region.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::CaseName;
using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

using Points = std::vector<CPoint>;

Points Chain(const CShowBinPoints& set, int row) {
  return Points(set.m_contours[row], set.m_contours[row] + set.m_contourCounts[row]);
}

Points Loose(const CShowBinPoints& set) { return Points(set.m_points, set.m_points + set.m_nPoints); }

int ChainCount(const CShowBinPoints& set) {
  int n = 0;
  while (n < CShowBinPoints::kMaxContours && set.m_contourCounts[n] > 0) ++n;
  return n;
}

// A region of the pixels marked '#' in the rows, the first row at y0.
CExtRegion RegionOf(int x0, int y0, const std::vector<std::string>& rows) {
  CExtRegion region;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') {
        const BYTE one = 1;
        region.addBinArray(x0 + static_cast<int>(x), y0 + static_cast<int>(y), &one, 1, 1);
      }
  return region;
}

class RegionDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  CShowBinPoints* Contour(const CExtRegion& region) {
    return static_cast<CShowBinPoints*>(host->view->DisplayRegionContour(&region, RGB(0, 255, 0)));
  }
  std::unique_ptr<ViewHost> host;
};

TEST_F(RegionDisplay, RingIsOneChainWalkedClockwiseFromItsTopLeft) {
  host->doc->SetOrigin(CPoint(30, 40));
  // The contour of a filled 3 x 3 square is the ring of its eight outer pixels.
  CShowBinPoints* set = Contour(RegionOf(5, 7, {"###", "###", "###"}));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(ChainCount(*set), 1);
  EXPECT_EQ(Chain(*set, 0), (Points{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}));
  EXPECT_EQ(set->m_nPoints, 0);
  EXPECT_EQ(set->m_position, CRect(35, 47, 38, 50));
  EXPECT_EQ(set->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(set->m_pen.lopnColor, RGB(0, 255, 0));
  EXPECT_TRUE(host->doc->m_binPoints.CObList::Find(set) != nullptr);
  EXPECT_FALSE(host->doc->ContainsObject(set));
}

TEST_F(RegionDisplay, ChainsAreNumberedInScanOrderAndBranchesMakeMore) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Points> chains;
  } cases[] = {
      {"single pixel", {"#"}, {{{0, 0}}}},
      // The right blob's first pixel comes first in the scan.
      {"two blobs", {"...#", "...#", "#...", "#..."}, {{{3, 0}, {3, 1}}, {{0, 2}, {0, 3}}}},
      // A T: the walk goes east along the bar; the stem is a chain of its own.
      {"branch", {"#####", "..#..", "..#.."}, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{2, 1}, {2, 2}}}},
  };
  for (const auto& c : cases) {
    CShowBinPoints* set = Contour(RegionOf(0, 0, c.rows));
    ASSERT_NE(set, nullptr) << c.name;
    ASSERT_EQ(ChainCount(*set), static_cast<int>(c.chains.size())) << c.name;
    for (size_t i = 0; i < c.chains.size(); ++i) EXPECT_EQ(Chain(*set, static_cast<int>(i)), c.chains[i]) << c.name;
  }
}

TEST_F(RegionDisplay, OnlyTheFirstThirtyChainsAreKept) {
  // 40 separate pixels make 40 chains of one point each.
  std::string row;
  for (int i = 0; i < 40; ++i) row += i == 0 ? "#" : ".#";
  CShowBinPoints* set = Contour(RegionOf(0, 0, {row}));
  ASSERT_NE(set, nullptr);
  for (int i = 0; i < CShowBinPoints::kMaxContours; ++i) EXPECT_EQ(Chain(*set, i), (Points{{2 * i, 0}}));
  EXPECT_EQ(set->m_nPoints, 0);
}

TEST_F(RegionDisplay, NullOrEmptyRegionsShowNothing) {
  EXPECT_EQ(host->view->DisplayRegionContour(nullptr, 0), nullptr);
  const CExtRegion empty;
  EXPECT_EQ(host->view->DisplayRegionContour(&empty, 0), nullptr);
  EXPECT_EQ(host->doc->m_binPoints.GetCount(), 0);
  EXPECT_EQ(host->view->DisplayBinaryArray(nullptr, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(host->view->DisplayBinaryShape(nullptr, 0, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(host->doc->m_objects.GetCount(), 0);
}

// The angle whose cosine is 0.85: a pixel two to the left of the centre
// turns to x = -1.7.
const double kTurn = std::acos(0.85);

struct MaskCase {
  std::string name;
  bool array;  // DisplayBinaryArray, else DisplayBinaryShape
  std::vector<std::string> rows;
  int x, y;
  double angle, scale;
  CRect rect;  // image coordinates
  Points points;
};
// Rows print as their names in test output.
void PrintTo(const MaskCase& row, std::ostream* os) { *os << row.name; }

class MaskDisplay : public ::testing::TestWithParam<MaskCase> {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  std::unique_ptr<ViewHost> host;
};

TEST_P(MaskDisplay, AddsTheSetPixelsAsPointsAtTheOrigin) {
  const MaskCase& c = GetParam();
  std::vector<BYTE> bytes;
  for (const std::string& r : c.rows)
    for (char ch : r) bytes.push_back(ch == '#' ? 1 : 0);
  const CBinaryMask mask(4, 6, bytes.data(), static_cast<int>(c.rows[0].size()), static_cast<int>(c.rows.size()));
  host->doc->SetOrigin(CPoint(-10, 20));
  CGraphicsObj* obj = c.array ? host->view->DisplayBinaryArray(&mask, RGB(0, 0, 255), c.x, c.y, c.angle)
                              : host->view->DisplayBinaryShape(&mask, RGB(0, 0, 255), c.x, c.y, c.angle, c.scale);
  ASSERT_NE(obj, nullptr);
  auto* set = dynamic_cast<CShowBinPoints*>(obj);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(Loose(*set), c.points);
  EXPECT_EQ(ChainCount(*set), 0);
  EXPECT_EQ(set->GetImageRect(), c.rect);
  EXPECT_EQ(set->m_position, c.rect + CPoint(-10, 20));
  EXPECT_EQ(set->m_pen.lopnColor, RGB(0, 0, 255));
  EXPECT_TRUE(host->doc->ContainsObject(set));
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskDisplay,
    ::testing::Values(
        MaskCase{"ArrayCentreOnly", true, {"...", ".#.", "..."}, 0, 0, 0.0, 1.0, CRect(4, 6, 7, 9), {{0, 0}}},
        // About the centre (2, 0): -1.7 becomes trunc(-1.2) = -1, 2 x sin = 1.05
        // becomes 1 and -1.05 becomes trunc(-0.55) = 0.
        MaskCase{"ArrayRoundsHalfUp", true, {"#...#"}, 0, 0, kTurn, 1.0, CRect(4, 6, 9, 7), {{-1, 1}, {2, 0}}},
        // About the centre (2, 1): (-2, -1) and (1, 0), -0.5 rounding to 0.
        MaskCase{
            "ArrayAtAPosition", true, {"#...", "...#"}, 50, -3, 0.0, 1.0, CRect(50, -3, 54, -1), {{-1, 0}, {1, 0}}},
        // (-1, -1) turned a quarter: (-1 + 0.5, 1 + 0.5) truncated.
        MaskCase{"ArrayQuarterTurn",
                 true,
                 {"#..", "...", "..."},
                 0,
                 0,
                 1.5707963267948966,
                 1.0,
                 CRect(4, 6, 7, 9),
                 {{0, 1}}},
        // Without a position the points count from the mask's top-left.
        MaskCase{"ShapeFromTheCorner", false, {".#.", "..#"}, 0, 0, 0.0, 1.0, CRect(4, 6, 7, 8), {{1, 0}, {2, 1}}},
        MaskCase{"ShapeScaled", false, {"...#"}, 0, 0, 0.0, 2.5, CRect(4, 6, 8, 7), {{7, 0}}},
        MaskCase{
            "ShapeCentredAtAPosition", false, {".#.", "..#"}, 9, 9, 0.0, 1.0, CRect(9, 9, 12, 11), {{0, -1}, {1, 0}}},
        // Plain truncation: -1.7 becomes -1 and 2 x sin(turn) = 1.05 becomes 1.
        MaskCase{"ShapeTruncates", false, {"#...."}, 1, 1, kTurn, 1.0, CRect(1, 1, 6, 2), {{-1, 1}}}),
    CaseName());

struct PolygonCase {
  const char* name;
  std::vector<double> xs, ys;
  bool reference;  // SetReferencePoint(10, 20) before showing
  int x, y;
  double angle, scale;
  Points vertices;  // image coordinates
};

TEST_F(RegionDisplay, PolygonShapesAreShownAsPolygonsTurnedAboutTheirReference) {
  const PolygonCase cases[] = {
      {"in place", {10, 40, 40}, {20, 20, 50}, false, 0, 0, 0.0, 1.0, {{10, 20}, {40, 20}, {40, 50}}},
      {"at a position", {10, 40, 40}, {20, 20, 50}, false, 100, 200, 0.0, 1.0, {{100, 200}, {130, 200}, {130, 230}}},
      {"scaled", {10, 40, 40}, {20, 20, 50}, false, 0, 0, 0.0, 2.0, {{10, 20}, {70, 20}, {70, 80}}},
      // Offsets (-1.7, 1.7) from the reference round half up to (-1, 2); the
      // mask starts at (8, 20).
      {"rounded", {10, 8.3, 12}, {20, 21.7, 25}, true, 0, 0, 0.0, 1.0, {{8, 20}, {7, 22}, {10, 25}}},
      // (10, 0) and (10, 10) turned a quarter are (0, -10) and (10, -10):
      // -10 + 0.5 truncates to -9.
      {"quarter turn",
       {10, 20, 20},
       {20, 20, 30},
       false,
       0,
       0,
       1.5707963267948966,
       1.0,
       {{10, 20}, {10, 11}, {20, 11}}},
  };
  host->doc->SetOrigin(CPoint(5, -5));
  for (const PolygonCase& c : cases) {
    CPolygonShape shape(c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size()));
    if (c.reference) shape.SetReferencePoint(10, 20);
    CGraphicsObj* obj = host->view->DisplayBinaryShape(&shape, RGB(255, 0, 255), c.x, c.y, c.angle, c.scale);
    auto* poly = dynamic_cast<CDrawPoly*>(obj);
    ASSERT_NE(poly, nullptr) << c.name;
    Points vertices;
    for (int i = 0; i < poly->m_vertexCount; ++i) vertices.push_back(CPoint(poly->m_vertices[i]) + CSize(-5, 5));
    EXPECT_EQ(vertices, c.vertices) << c.name;
    EXPECT_EQ(poly->GetType(), GO_POLY);
    EXPECT_EQ(poly->GetOrigin(), CPoint(5, -5));
    EXPECT_EQ(poly->m_pen.lopnColor, RGB(255, 0, 255));
    EXPECT_TRUE(host->doc->ContainsObject(poly));
  }
}

TEST_F(RegionDisplay, MaskPointsAreDrawnWhereTheyJoinNeighbours) {
  // A 3-pixel diagonal run and one lone pixel, shown from the corner.
  const BYTE bytes[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const CBinaryMask mask(100, 100, bytes, 4, 5);
  host->view->DisplayBinaryShape(&mask, RGB(255, 0, 0), 0, 0, 0.0, 1.0);
  const QImage img = host->Render();
  EXPECT_EQ(QColor(img.pixel(100, 100)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(101, 101)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(103, 104)), QColor(0x80, 0x80, 0x80)) << "a lone pixel leaves no mark";
}

}  // namespace
