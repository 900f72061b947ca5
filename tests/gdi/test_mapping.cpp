// Mapping arithmetic: logical ↔ device with the window/viewport extents and
// origins, rounded to the nearest integer, and the world transform in front of it.
#include <gtest/gtest.h>

#include <cmath>

#include "gdi_test_support.h"

using mensura::test::PrepareZoom;

namespace {

struct ZoomCase : mensura::test::NamedRow {
  double zoom;
  CPoint viewportOrg;  // minus the scroll position
  CPoint logical;
  CPoint device;
};

class ZoomMapping : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomMapping, LogicalToDeviceAndBack) {
  const ZoomCase& c = GetParam();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  PrepareZoom(dc, c.zoom);
  dc.SetViewportOrg(c.viewportOrg);
  CPoint p = c.logical;
  ASSERT_TRUE(dc.LPtoDP(&p));
  EXPECT_EQ(p, c.device);
  ASSERT_TRUE(dc.DPtoLP(&p));
  EXPECT_EQ(p, c.logical);
}

// Viewport extents are trunc(1920 × zoom) and trunc(1080 × zoom).
INSTANTIATE_TEST_SUITE_P(
    View, ZoomMapping,
    ::testing::Values(ZoomCase{"unit", 1.0, {0, 0}, {123, 45}, {123, 45}},
                      ZoomCase{"zoom1_1", 1.1, {0, 0}, {100, 50}, {110, 55}},  // 2112 / 1920, 1188 / 1080
                      ZoomCase{"zoom2_scrolled", 2.0, {-30, -7}, {40, 10}, {50, 13}},
                      ZoomCase{"zoom0_5_negative", 0.5, {0, 0}, {-40, -12}, {-20, -6}},
                      ZoomCase{"zoom4", 4.0, {0, 0}, {7, 3}, {28, 12}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Mapping, RoundsToNearestWithHalvesAwayFromZero) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(4, 4);
  dc.SetViewportExt(2, 2);  // device = logical / 2
  struct Row {
    int logical, device;
  } rows[] = {{1, 1}, {-1, -1}, {3, 2}, {-3, -2}, {2, 1}, {5, 3}, {4, 2}, {-5, -3}};
  for (const Row& r : rows) {
    CPoint p(r.logical, 0);
    dc.LPtoDP(&p);
    EXPECT_EQ(p.x, r.device) << "logical " << r.logical;
  }
  // Back: device 110 at 2112/1920 is logical 100; device 111 rounds to 101 (100.9).
  PrepareZoom(dc, 1.1);
  CPoint d[2] = {{110, 0}, {111, 0}};
  dc.DPtoLP(d, 2);
  EXPECT_EQ(d[0].x, 100);
  EXPECT_EQ(d[1].x, 101);
}

TEST(Mapping, OriginsAndModes) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // MM_TEXT ignores extents but keeps origins.
  EXPECT_EQ(dc.SetWindowExt(10, 10), CSize(1, 1));
  EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1));
  dc.SetWindowOrg(5, 5);
  dc.SetViewportOrg(100, 200);
  EXPECT_EQ(dc.OffsetViewportOrg(-10, 1), CPoint(100, 200));
  CPoint p(5, 5);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(90, 201));
  CRect r(5, 5, 15, 25);
  dc.LPtoDP(&r);
  EXPECT_EQ(r, CRect(90, 201, 100, 221));

  // Zero extents would divide by zero: refused, the old extent stays.
  EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
  dc.SetWindowExt(300, 200);
  dc.SetWindowExt(0, 5);
  dc.SetViewportExt(3, 0);
  EXPECT_EQ(dc.GetWindowExt(), CSize(300, 200));
  EXPECT_EQ(dc.GetViewportExt(), CSize(1, 1));
  EXPECT_EQ(dc.SetMapMode(12345), 0);
  EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
  // Back to MM_TEXT resets the extents.
  dc.SetMapMode(MM_TEXT);
  EXPECT_EQ(dc.GetViewportExt(), CSize(1, 1));
}

TEST(Mapping, ExtremeCoordinatesSaturateInsteadOfOverflowing) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  PrepareZoom(dc, 10.0);
  CPoint p(INT_MAX / 2, INT_MIN / 2);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(INT_MAX, INT_MIN));
}

// --- World transforms

XFORM Rotation(double radians, double cx, double cy) {
  const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  return XFORM{c, s, -s, c, static_cast<float>(cx - (cx * c - cy * s)), static_cast<float>(cy - (cx * s + cy * c))};
}

TEST(WorldTransform, NeedsTheAdvancedModeAndAnInvertibleMatrix) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const XFORM shift{1, 0, 0, 1, 10, 0};
  EXPECT_FALSE(dc.SetWorldTransform(&shift));
  EXPECT_EQ(dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_EQ(GetGraphicsMode(dc.m_hDC), GM_ADVANCED);
  const XFORM singular{1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(dc.SetWorldTransform(&singular));
  EXPECT_TRUE(SetWorldTransform(dc.m_hDC, &shift));
  // Leaving the advanced mode needs the identity back.
  EXPECT_EQ(dc.SetGraphicsMode(GM_COMPATIBLE), 0);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  dc.SetWorldTransform(&identity);
  EXPECT_EQ(dc.SetGraphicsMode(GM_COMPATIBLE), GM_ADVANCED);
  EXPECT_EQ(GetGraphicsMode(nullptr), 0);
}

TEST(WorldTransform, AppliesBeforeTheMapping) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SetGraphicsMode(GM_ADVANCED);
  PrepareZoom(dc, 2.0);
  dc.SetViewportOrg(-10, 0);
  // A quarter turn clockwise on the screen about (100, 50): (110, 50) goes to (100, 60).
  const XFORM turn = Rotation(M_PI / 2, 100, 50);
  ASSERT_TRUE(dc.SetWorldTransform(&turn));
  CPoint p(110, 50);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(190, 120));  // 2 × (100, 60) − (10, 0)
  dc.DPtoLP(&p);
  EXPECT_EQ(p, CPoint(110, 50));

  XFORM read{};
  ASSERT_TRUE(GetWorldTransform(dc.m_hDC, &read));
  EXPECT_FLOAT_EQ(read.eM12, turn.eM12);
  EXPECT_FLOAT_EQ(read.eDx, turn.eDx);
}

TEST(WorldTransform, CombineAppliesTheFirstTransformFirst) {
  const XFORM scale{2, 0, 0, 3, 0, 0};
  const XFORM shift{1, 0, 0, 1, 10, 20};
  XFORM a{}, b{};
  ASSERT_TRUE(CombineTransform(&a, &scale, &shift));  // scale, then shift
  ASSERT_TRUE(CombineTransform(&b, &shift, &scale));  // shift, then scale
  EXPECT_FLOAT_EQ(a.eDx, 10);
  EXPECT_FLOAT_EQ(a.eDy, 20);
  EXPECT_FLOAT_EQ(b.eDx, 20);
  EXPECT_FLOAT_EQ(b.eDy, 60);
  // The output may be an input, as callers combine into the saved transform.
  XFORM c = scale;
  CombineTransform(&c, &c, &shift);
  EXPECT_FLOAT_EQ(c.eM22, 3);
  EXPECT_FLOAT_EQ(c.eDy, 20);
  EXPECT_FALSE(CombineTransform(nullptr, &scale, &shift));

  // An object's rotation combined with the view's transform acts like the two in turn.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SetGraphicsMode(GM_ADVANCED);
  const XFORM turn = Rotation(M_PI / 2, 0, 0);
  XFORM combined{};
  CombineTransform(&combined, &turn, &shift);
  dc.SetWorldTransform(&combined);
  CPoint p(5, 0);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(10, 25));
}

// --- Device capabilities and clip box

TEST(DeviceCaps, ComeFromTheScreenOverride) {
  const mensura::gdi::ScreenMetrics screen{1280, 1024, 120, 110};
  mensura::gdi::SetScreenMetricsOverride(&screen);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 1280);
  EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 1024);
  EXPECT_EQ(GetDeviceCaps(dc.m_hDC, LOGPIXELSX), 120);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 110);
  EXPECT_EQ(dc.GetDeviceCaps(9999), 0);
  mensura::gdi::SetScreenMetricsOverride(nullptr);
  EXPECT_GT(dc.GetDeviceCaps(HORZRES), 0);
}

TEST(ClipBox, IsReportedInLogicalUnits) {
  mensura::test::Canvas canvas(200, 100);
  CRect box;
  EXPECT_EQ(canvas.dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(0, 0, 200, 100));
  PrepareZoom(canvas.dc, 2.0);
  canvas.dc.SetViewportOrg(-20, 0);
  canvas.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(10, 0, 110, 50));
  // A paint region of the window layer, then the context's own clip, both narrow it.
  mensura::gdi::SetDeviceClip(canvas.dc, QRegion(40, 20, 60, 40));
  canvas.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(30, 10, 60, 30));
  EXPECT_EQ(canvas.dc.IntersectClipRect(50, 0, 1000, 1000), SIMPLEREGION);
  canvas.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(50, 10, 60, 30));
  EXPECT_EQ(canvas.dc.IntersectClipRect(0, 0, 5, 5), NULLREGION);
  EXPECT_EQ(canvas.dc.GetClipBox(&box), NULLREGION);
  EXPECT_EQ(canvas.dc.SelectClipRgn(nullptr), SIMPLEREGION);  // own clip gone, paint region stays
  canvas.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(30, 10, 60, 30));
}

}  // namespace
