// The drawn shapes as a binary mask and as a region: the mask's size and
// origin, the pixels of each shape kind, shapes off the image's top-left,
// the refusal of a mask too large, and union and difference with a region.
#include <gtest/gtest.h>
#include <mensura/korvocommon/shape_region.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::ViewHost;

struct Mask {
  int result;
  CSize size;
  CPoint origin;
  // Whether image pixel (x, y) is set; pixels off the mask are not.
  bool At(int x, int y) const {
    const int col = x - origin.x, row = y - origin.y;
    if (col < 0 || row < 0 || col >= size.cx || row >= size.cy) return false;
    return GetShapeMask()[static_cast<size_t>(row) * static_cast<size_t>(size.cx) + static_cast<size_t>(col)] != 0;
  }
  long Count() const {
    long n = 0;
    for (long i = 0; i < static_cast<long>(size.cx) * size.cy; ++i) n += GetShapeMask()[i] != 0;
    return n;
  }
};

long RegionArea(const CExtRegion& region) {
  long n = 0;
  if (const Hrlregion* rl = region.GetRL())
    for (const Hrun& run : rl->runs) n += run.colEnd - run.colBegin + 1;
  return n;
}

bool RegionHas(const CExtRegion& region, int x, int y) {
  if (const Hrlregion* rl = region.GetRL())
    for (const Hrun& run : rl->runs)
      if (run.row == y && x >= run.colBegin && x <= run.colEnd) return true;
  return false;
}

class ShapeRegion : public ::testing::Test {
 protected:
  void TearDown() override { FreeShapeMask(); }
  Mask Build() {
    Mask m{};
    m.result = BuildShapeMask(host.view, m.size);
    m.origin = GetShapeMaskOrigin();
    return m;
  }
  // A polygon of image-coordinate vertices, placed at origin.
  CDrawPoly* AddPoly(const std::vector<CPoint>& image, CPoint origin = CPoint(0, 0)) {
    auto* poly = new CDrawPoly(CRect(image.front(), CSize(0, 0)));
    poly->SetOrigin(origin);
    for (const CPoint& p : image) poly->AddPoint(p + origin, nullptr);
    host.doc->m_objects.AddTail(poly);
    return poly;
  }
  ViewHost host;
};

TEST_F(ShapeRegion, MaskSizeOriginAndClamping) {
  const struct {
    CRect rect;
    int side;
    CPoint origin;
    long ones;
  } cases[] = {
      {CRect(250, 175, 350, 225), 300, CPoint(150, 50), 5000},  // centred at (300, 200): s = 150
      {CRect(10, 15, 110, 65), 300, CPoint(0, 0), 5000},        // centre (60, 40) closer than s: clamped
      {CRect(250, 15, 350, 65), 300, CPoint(150, 0), 5000},     // clamped on one axis only
      {CRect(-50, -30, 50, 30), 320, CPoint(0, 0), 50 * 30},    // off the top-left: clipped
      {CRect(-500, -500, -400, -450), 300, CPoint(0, 0), 0},    // wholly off the image
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
    host.doc->m_objects.AddTail(new CDrawRect(c.rect));
    const Mask m = Build();
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.size, CSize(c.side, c.side));
    EXPECT_EQ(m.origin, c.origin);
    EXPECT_EQ(m.Count(), c.ones);
    if (c.ones == 5000) {
      EXPECT_TRUE(m.At(c.rect.left, c.rect.top));
      EXPECT_TRUE(m.At(c.rect.right - 1, c.rect.bottom - 1));
      EXPECT_FALSE(m.At(c.rect.right, c.rect.top));
      EXPECT_FALSE(m.At(c.rect.left, c.rect.bottom));
    }
    host.view->SelectGraphic(nullptr, FALSE);
    while (!host.doc->m_objects.IsEmpty()) delete host.doc->m_objects.RemoveHead();
  }
}

TEST_F(ShapeRegion, EachKindAddsItsPixelsAndOthersNothing) {
  host.AddRect(CRect(250, 175, 350, 225), GO_ELLIPSE);
  CDrawRect* turned = host.AddRect(CRect(450, 175, 550, 225), GO_ROTRECT);
  turned->m_angle = M_PI / 2;
  host.AddRect(CRect(0, 0, 600, 400), GO_LINE);       // ignored, and no part of the spread
  host.AddRect(CRect(0, 0, 600, 400), GO_ROUNDRECT);  // ignored too
  // A square placed after a pan: its vertices are logical, the mask is in image pixels.
  AddPoly({CPoint(300, 300), CPoint(350, 300), CPoint(350, 350), CPoint(300, 350)}, CPoint(20, 10));

  const Mask m = Build();
  ASSERT_EQ(m.result, 1);
  // Union (250, 175) - (550, 350): s = 475, centre (400, 262).
  EXPECT_EQ(m.size, CSize(950, 950));
  EXPECT_EQ(m.origin, CPoint(0, 0));
  long ellipseOnes = 0, turnedOnes = 0, squareOnes = 0;
  for (int y = 0; y < 950; ++y)
    for (int x = 0; x < 950; ++x) {
      if (!m.At(x, y)) continue;
      if (x < 400 && y < 260)
        ++ellipseOnes;
      else if (x >= 400 && y < 260)
        ++turnedOnes;
      else
        ++squareOnes;
    }
  EXPECT_NEAR(ellipseOnes, M_PI * 50 * 25, 0.01 * M_PI * 50 * 25);
  // The turned rectangle stands upright: 50 wide, 100 high about (500, 200).
  EXPECT_EQ(turnedOnes, 5000);
  EXPECT_TRUE(m.At(500, 151));
  EXPECT_FALSE(m.At(540, 200));
  EXPECT_EQ(squareOnes, 50 * 50);
  EXPECT_TRUE(m.At(300, 300));
  EXPECT_FALSE(m.At(360, 355));  // where the vertices are in logical units only
  EXPECT_FALSE(m.At(350, 350));
}

TEST_F(ShapeRegion, PolygonOffTheTopLeftIsClipped) {
  AddPoly({CPoint(-40, -40), CPoint(40, -40), CPoint(40, 40), CPoint(-40, 40)});
  const Mask m = Build();
  ASSERT_EQ(m.result, 1);
  EXPECT_EQ(m.origin, CPoint(0, 0));
  EXPECT_EQ(m.Count(), 40 * 40);
}

TEST_F(ShapeRegion, ATooLargeMaskIsRefused) {
  host.AddRect(CRect(0, 0, 10000, 10000));  // (2s)^2 = 1.6e9 bytes
  CSize size(1, 1);
  EXPECT_EQ(BuildShapeMask(host.view, size), 0);
  EXPECT_EQ(size, CSize(0, 0));
  EXPECT_EQ(GetShapeMask(), nullptr);
  EXPECT_EQ(CreateRegionFromShapes(host.view), nullptr);
  CExtRegion* none = nullptr;
  EXPECT_EQ(AddShapesToRegion(host.view, none), 0);
  EXPECT_EQ(none, nullptr);
  CExtRegion kept(CRectangle1(0, 0, 9, 9));
  const long keptArea = RegionArea(kept);
  EXPECT_EQ(SubtractShapesFromRegion(host.view, &kept), 0);
  EXPECT_EQ(RegionArea(kept), keptArea);
}

TEST_F(ShapeRegion, RegionFromUnionWithAndDifferenceFromTheShapes) {
  CExtRegion* empty = nullptr;
  EXPECT_EQ(CreateRegionFromShapes(host.view), nullptr);
  EXPECT_NE(AddShapesToRegion(host.view, empty), 0);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(SubtractShapesFromRegion(host.view, nullptr), 0);

  host.AddRect(CRect(250, 175, 350, 225));
  std::unique_ptr<CExtRegion> made(CreateRegionFromShapes(host.view));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(RegionArea(*made), 5000);

  CExtRegion* region = nullptr;
  EXPECT_EQ(AddShapesToRegion(host.view, region), 1);
  std::unique_ptr<CExtRegion> owned(region);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(RegionArea(*region), 5000);

  // Union keeps what the region had; difference takes the shapes away again.
  CExtRegion other(CRectangle1(0, 0, 9, 9));
  const long otherArea = RegionArea(other);
  ASSERT_GT(otherArea, 0);
  CExtRegion* otherPtr = &other;
  EXPECT_EQ(AddShapesToRegion(host.view, otherPtr), 1);
  EXPECT_EQ(RegionArea(other), 5000 + otherArea);
  EXPECT_TRUE(RegionHas(other, 300, 200));
  EXPECT_EQ(SubtractShapesFromRegion(host.view, &other), 1);
  EXPECT_EQ(RegionArea(other), otherArea);
  EXPECT_FALSE(RegionHas(other, 300, 200));
  EXPECT_TRUE(RegionHas(other, 5, 5));
}

}  // namespace
