// rectangle2binregion and ellipse2binregion: the same pixels as the regions
// of the same shapes, clipping to the caller's mask, and refusals.
#include <gtest/gtest.h>
#include <mensura/korvovis/binregion.h>
#include <mensura/korvovis/region.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Draw = int (*)(const int*, const int*, const double*, const int*, const int*, BYTE*, int, int, int, int);

// A mask with guard bytes around it, to catch writes outside.
class GuardedMask {
 public:
  // The vector is first filled whole with `fill`, then both ends are overwritten with the guard
  // value. A 40 x 30 mask therefore holds 64 + 1200 + 64 = 1328 bytes.
  GuardedMask(int w, int h, BYTE fill) : m_w(w), m_h(h), m_bytes(static_cast<size_t>(w * h + 2 * kGuard), fill) {
    std::fill(m_bytes.begin(), m_bytes.begin() + kGuard, kGuardByte);
    std::fill(m_bytes.end() - kGuard, m_bytes.end(), kGuardByte);
  }
  BYTE* data() { return m_bytes.data() + kGuard; }
  // Rows are packed with no padding, so the stride equals the width. Coordinates are not
  // range-checked; callers keep to 0..w-1 and 0..h-1.
  BYTE at(int x, int y) const { return m_bytes[static_cast<size_t>(kGuard + y * m_w + x)]; }
  // Walks inwards from both ends at once: byte i from the front and byte i from the back.
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; ++i) {
      if (m_bytes[static_cast<size_t>(i)] != kGuardByte ||
          m_bytes[m_bytes.size() - 1 - static_cast<size_t>(i)] != kGuardByte)
        return false;
    }
    return true;
  }
  int w() const { return m_w; }
  int h() const { return m_h; }

 private:
  // Wide enough that a write one full row too early or too late still lands in a guard for the
  // mask widths used here (16 to 40).
  static constexpr int kGuard = 64;
  // Differs from the fills used here (0 and 7) and from the 1 that drawing writes, so a stray set
  // byte shows up.
  static constexpr BYTE kGuardByte = 0xA5;
  int m_w, m_h;
  std::vector<BYTE> m_bytes;
};

struct ShapeCase : mensura::test::NamedRow {
  bool ellipse;
  int cx, cy, w, h;
  double phi;
};

class BinRegion : public ::testing::TestWithParam<ShapeCase> {};

// The bytes set are exactly the region's pixels inside the mask, wherever
// the mask lies; bytes outside the shape keep their value.
TEST_P(BinRegion, SetsTheRegionPixelsAndClipsToTheMask) {
  const ShapeCase& c = GetParam();
  const CPoint2D centre(c.cx, c.cy);
  // The reference shape, built from the same centre, size and angle that are passed to the draw
  // call.
  const CExtRegion region =
      c.ellipse ? CExtRegion(CEllipse(centre, c.w, c.h, c.phi)) : CExtRegion(CRectangle2(centre, c.w, c.h, c.phi));
  const Draw draw = c.ellipse ? ellipse2binregion : rectangle2binregion;
  const int ox = 90, oy = 75;  // the mask covers x 90..129, y 75..104
  // Filling with 7 rather than 0 tells an untouched pixel from one that was cleared.
  GuardedMask mask(40, 30, 7);
  ASSERT_EQ(draw(&c.cx, &c.cy, &c.phi, &c.w, &c.h, mask.data(), mask.w(), mask.h(), ox, oy), 1);
  EXPECT_TRUE(mask.GuardsIntact());
  int set = 0;
  for (int y = 0; y < mask.h(); ++y) {
    for (int x = 0; x < mask.w(); ++x) {
      // Mask pixel (x, y) is image pixel (x + 90, y + 75), and a run includes its end column. For
      // example, mask pixel (2, 2) is tested as column 92, row 77.
      bool inside = false;
      for (const Hrun& r : region.GetRL()->runs) {
        inside = inside || (r.row == y + oy && r.colBegin <= x + ox && x + ox <= r.colEnd);
      }
      ASSERT_EQ(mask.at(x, y), inside ? 1 : 7) << "pixel " << x + ox << ", " << y + oy;
      set += inside;
    }
  }
  // Without this, a shape that missed the mask altogether would pass the pixel loop with nothing
  // drawn.
  EXPECT_GT(set, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BinRegion,
                         ::testing::Values(ShapeCase{"RectangleInside", false, 110, 90, 12, 8, 0},
                                           ShapeCase{"RectangleTurned", false, 110, 90, 20, 6, 0.5},
                                           ShapeCase{"RectangleOverTheCorner", false, 92, 77, 30, 30, -0.3},
                                           ShapeCase{"EllipseInside", true, 108, 88, 15, 9, 0},
                                           ShapeCase{"EllipseTurnedOverTheEdge", true, 128, 95, 30, 12, 1.2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BinRegionRefusals, BadArgumentsWriteNothing) {
  const int cx = 10, cy = 10, w = 6, h = 4, zero = 0, negative = -3;
  const double phi = 0, nan = std::nan("");
  struct Case {
    const char* name;
    const int *cx, *cy;
    const double* phi;
    const int *w, *h;
    bool nullBuffer;
    int bw, bh;
  };
  // The pointers follow the argument order of the draw functions, and each row spoils one argument
  // of an otherwise valid call.
  const Case cases[] = {
      {"null centre", nullptr, &cy, &phi, &w, &h, false, 20, 20},
      {"null angle", &cx, &cy, nullptr, &w, &h, false, 20, 20},
      {"null height", &cx, &cy, &phi, &w, nullptr, false, 20, 20},
      {"null buffer", &cx, &cy, &phi, &w, &h, true, 20, 20},
      {"zero mask width", &cx, &cy, &phi, &w, &h, false, 0, 20},
      {"negative mask height", &cx, &cy, &phi, &w, &h, false, 20, -1},
      {"zero shape width", &cx, &cy, &phi, &zero, &h, false, 20, 20},
      {"negative shape height", &cx, &cy, &phi, &w, &negative, false, 20, 20},
      {"nan angle", &cx, &cy, &nan, &w, &h, false, 20, 20},
  };
  for (const Case& c : cases) {
    for (Draw draw : {rectangle2binregion, ellipse2binregion}) {
      SCOPED_TRACE(c.name);
      // Stays 20 x 20 even when the row passes another width or height, so the 400 bytes checked
      // below exist in each case.
      GuardedMask mask(20, 20, 0);
      BYTE* buffer = c.nullBuffer ? nullptr : mask.data();
      EXPECT_EQ(draw(c.cx, c.cy, c.phi, c.w, c.h, buffer, c.bw, c.bh, 0, 0), 0);
      EXPECT_TRUE(mask.GuardsIntact());
      for (int i = 0; i < 400; ++i) ASSERT_EQ(mask.data()[i], 0);
    }
  }
}

// A shape of the largest int size is clipped to the mask at the cost of the
// mask, and fills all of it.
TEST(BinRegionRefusals, HugeShapesAreClippedNotWalked) {
  const int cx = 0, cy = 0, big = INT_MAX;
  const double phi = 0.25;
  for (Draw draw : {rectangle2binregion, ellipse2binregion}) {
    GuardedMask mask(16, 16, 0);
    // The offset of -8 makes the 16 x 16 mask cover -8..7 on both axes, around the shape's centre
    // at the origin. Starting from 0, all 256 bytes must become 1.
    ASSERT_EQ(draw(&cx, &cy, &phi, &big, &big, mask.data(), 16, 16, -8, -8), 1);
    EXPECT_TRUE(mask.GuardsIntact());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(mask.data()[i], 1);
  }
}

}  // namespace
