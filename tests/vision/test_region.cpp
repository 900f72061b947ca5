// CExtRegion: the pixel rule and rotation sense of the shapes, run tables
// from masks, union and removal, the contour array, the byte form, and
// empty regions for bad input.
#include <gtest/gtest.h>
#include <mensura/korvovis/region.h>

#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Expands the runs into single pixels, colEnd included, so shapes can be compared without regard
// to how their runs are split. A null run list, the form an empty region takes, gives an empty
// set.
Pixels PixelsOf(const CExtRegion& region) {
  Pixels out;
  if (const Hrlregion* rl = region.GetRL()) {
    for (const Hrun& r : rl->runs) {
      for (int x = r.colBegin; x <= r.colEnd; ++x) out.insert({x, r.row});
    }
  }
  return out;
}

// The pixels of rows of a picture: '#' set, anything else clear.
Pixels Picture(int x0, int y0, const std::vector<std::string>& rows) {
  Pixels out;
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') out.insert({x0 + static_cast<int>(x), y0 + static_cast<int>(y)});
    }
  }
  return out;
}

// Rows are joined without padding, so they must be equally long and that length must be passed as
// the mask width.
std::vector<BYTE> Mask(const std::vector<std::string>& rows) {
  std::vector<BYTE> out;
  for (const auto& row : rows) {
    for (char ch : row) out.push_back(ch == '#' ? 1 : 0);
  }
  return out;
}

constexpr double kPi = std::numbers::pi;

TEST(RegionShapes, FullExtentsOnWholeCoordinatesCoverWholeColumnsAndRows) {
  // Pixels stand at whole coordinates, and the right and bottom edges are exclusive: x from 2 to 5
  // covers columns 2, 3, 4 and y from 3 to 5 covers rows 3, 4.
  EXPECT_EQ(PixelsOf(CExtRegion(CRectangle1(2, 3, 5, 5))), Picture(2, 3, {"###", "###"}));
  EXPECT_EQ(PixelsOf(CExtRegion(CRectangle2(CPoint2D(10, 10), 4, 2, 0))), Picture(8, 9, {"####", "####"}));
  // Width 5 about 10 spans 7.5 to 12.5, so columns 8 to 12. The corner (8, 9) gives 4 / 6.25 + 1 /
  // 2.25 = 1.08, just outside the ellipse, while (9, 9) gives 0.60 and is in.
  EXPECT_EQ(PixelsOf(CExtRegion(CEllipse(CPoint2D(10, 10), 5, 3, 0))), Picture(8, 9, {".###.", "#####", ".###."}));
  // A point becomes its nearest pixel, with the half in 3.5 going up to 4.
  EXPECT_EQ(PixelsOf(CExtRegion(CPoint2D(3.5, -2.2))), Picture(4, -2, {"#"}));
}

// A positive phi turns counter-clockwise as seen on the screen (y down): the
// long axis of a thin shape then points up and to the right.
TEST(RegionShapes, PositivePhiTurnsCounterClockwiseOnScreen) {
  const CPoint2D c(50, 50);
  for (double phi : {kPi / 4, -kPi / 4}) {
    SCOPED_TRACE(phi);
    const Pixels rect = PixelsOf(CExtRegion(CRectangle2(c, 21, 1.5, phi)));
    const Pixels ellipse = PixelsOf(CExtRegion(CEllipse(c, 21, 3, phi)));
    const int sign = phi > 0 ? 1 : -1;
    for (const Pixels* p : {&rect, &ellipse}) {
      // Five columns right and five rows up is about 7.1 from the centre, within the half length
      // of 10.5. Since y grows downwards, up means subtracting. The mirrored pixel is equally far
      // off but across the shape, whose half thickness is at most 1.5.
      EXPECT_TRUE(p->count({55, 50 - 5 * sign})) << "along the turned axis";
      EXPECT_FALSE(p->count({55, 50 + 5 * sign})) << "across it";
    }
  }
}

TEST(RegionShapes, QuarterTurnSwapsWidthAndHeight) {
  const CPoint2D c(20, 30);
  // Odd extents put the edges midway between pixels, so the tiny rounding error in the cosine of
  // kPi / 2 cannot move a pixel in or out.
  EXPECT_EQ(PixelsOf(CExtRegion(CRectangle2(c, 7, 3, kPi / 2))), PixelsOf(CExtRegion(CRectangle2(c, 3, 7, 0))));
  EXPECT_EQ(PixelsOf(CExtRegion(CEllipse(c, 9, 5, -kPi / 2))), PixelsOf(CExtRegion(CEllipse(c, 5, 9, 0))));
}

TEST(RegionShapes, BadNumbersGiveEmptyRegions) {
  const double nan = std::nan("");
  const CPoint2D c(10, 10);
  struct Case {
    const char* name;
    CExtRegion region;
  };
  // Emptiness is reported as a null run list. NaN needs its own cases because comparisons such as
  // nan <= 0 are false and would slip past a plain range test; the far centre, 3e9, exceeds the
  // range of int.
  const Case cases[] = {
      {"inverted rectangle1", CExtRegion(CRectangle1(5, 5, 2, 8))},
      {"empty rectangle1", CExtRegion(CRectangle1(5, 5, 5, 8))},
      {"huge rectangle1", CExtRegion(CRectangle1(0, 0, 1e9, 1e9))},
      {"negative width", CExtRegion(CRectangle2(c, -4, 2, 0))},
      {"zero height", CExtRegion(CEllipse(c, 4, 0, 0))},
      {"huge ellipse", CExtRegion(CEllipse(c, 1e8, 1e8, 0))},
      {"nan angle", CExtRegion(CRectangle2(c, 4, 4, nan))},
      {"nan centre", CExtRegion(CEllipse(CPoint2D(nan, 1), 4, 4, 0))},
      {"far centre", CExtRegion(CRectangle2(CPoint2D(3e9, 0), 4, 4, 0))},
      {"infinite point", CExtRegion(CPoint2D(INFINITY, 0))},
  };
  for (const Case& k : cases) EXPECT_EQ(k.region.GetRL(), nullptr) << k.name;
  EXPECT_EQ(CExtRegion().GetRL(), nullptr);
}

TEST(RegionMask, RunsFollowTheNonZeroBytesAtTheOrigin) {
  const std::vector<BYTE> mask = {0, 5, 5, 0, 9, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7};
  const CExtRegion region(-3, 10, mask.data(), 5, 3);
  ASSERT_NE(region.GetRL(), nullptr);
  // Runs are {row, first column, last column}, both ends inclusive. Mask column 1 plus origin -3
  // gives -2, so the two 5s become -2 to -1. Any non-zero byte counts as set, and the blank middle
  // row adds no run.
  const std::vector<Hrun> expected = {{10, -2, -1}, {10, 1, 1}, {12, -3, 1}};
  EXPECT_EQ(region.GetRL()->runs, expected);
}

TEST(RegionMask, UnionMergesAndRemovalCutsRuns) {
  const auto a = Mask({"##..", "##.."});
  const auto b = Mask({"..##", ".###"});
  CExtRegion region(0, 0, a.data(), 4, 2);
  ASSERT_EQ(region.addBinArray(0, 0, b.data(), 4, 2), 1);
  // Touching and overlapping runs become one run per row.
  EXPECT_EQ(region.GetRL()->runs, (std::vector<Hrun>{{0, 0, 3}, {1, 0, 3}}));

  const auto hole = Mask({".#", "#."});
  // The mask is placed at x = 1, so it clears column 2 of row 0 and column 1 of row 1; its zero
  // bytes leave the region as it was.
  ASSERT_EQ(region.delBinArray(1, 0, hole.data(), 2, 2), 1);
  EXPECT_EQ(PixelsOf(region), Picture(0, 0, {"##.#", "#.##"}));

  const auto all = Mask({"####", "####"});
  ASSERT_EQ(region.delBinArray(0, 0, all.data(), 4, 2), 1);
  // Removing the last pixel must bring back the null run list, not leave an empty one.
  EXPECT_EQ(region.GetRL(), nullptr);
  ASSERT_EQ(region.delBinArray(0, 0, all.data(), 4, 2), 1) << "removing from an empty region";
}

TEST(RegionMask, UnusableMasksChangeNothing) {
  const auto m = Mask({"##", "##"});
  struct Case {
    const char* name;
    int x0, y0;
    const BYTE* mask;
    int width, height;
  };
  // The too large mask claims 2^31 bytes while m holds 4, so it has to be refused before any are
  // read. The last two overflow by position: the second column would be INT_MAX + 1, and so would
  // the third row.
  const Case cases[] = {
      {"null mask", 0, 0, nullptr, 2, 2},
      {"zero width", 0, 0, m.data(), 0, 2},
      {"negative height", 0, 0, m.data(), 2, -1},
      {"too large", 0, 0, m.data(), 1 << 16, 1 << 15},
      {"columns beyond int", INT_MAX, 0, m.data(), 2, 2},
      {"rows beyond int", 0, INT_MAX - 1, m.data(), 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CExtRegion region(CRectangle1(0, 0, 1, 1));
    EXPECT_EQ(region.addBinArray(c.x0, c.y0, c.mask, c.width, c.height), 0);
    EXPECT_EQ(region.delBinArray(c.x0, c.y0, c.mask, c.width, c.height), 0);
    EXPECT_EQ(PixelsOf(region), Picture(0, 0, {"#"}));
    // A constructor has no result code, so its refusal shows as an empty region.
    EXPECT_EQ(CExtRegion(c.x0, c.y0, c.mask, c.width, c.height).GetRL(), nullptr);
  }
}

TEST(RegionMask, CopiesAreIndependent) {
  const auto m = Mask({"###"});
  CExtRegion a(0, 0, m.data(), 3, 1);
  CExtRegion b;
  b = a;
  const CExtRegion c(a);
  // Emptying the original after both copies are made tests assignment through b and the copy
  // constructor through c.
  a.delBinArray(0, 0, m.data(), 3, 1);
  EXPECT_EQ(a.GetRL(), nullptr);
  EXPECT_EQ(PixelsOf(b), Picture(0, 0, {"###"}));
  EXPECT_EQ(PixelsOf(c), Picture(0, 0, {"###"}));
}

// The contour array over the bounding box: 1 for region pixels with a
// 4-neighbour outside the region.
struct ContourCase : mensura::test::NamedRow {
  // Both pictures must have the same size and the region must touch all four sides, because the
  // test expects the bounding box to equal the mask.
  std::vector<std::string> region;
  std::vector<std::string> contour;
};

class RegionContour : public ::testing::TestWithParam<ContourCase> {};

TEST_P(RegionContour, MarksThePixelsNextToTheOutside) {
  const ContourCase& c = GetParam();
  const auto mask = Mask(c.region);
  const int w = static_cast<int>(c.region[0].size()), h = static_cast<int>(c.region.size());
  const CExtRegion region(100, -7, mask.data(), w, h);
  int x0 = 0, y0 = 0, cw = 0, ch = 0;
  BYTE* out = nullptr;
  ASSERT_EQ(region.gen_contourArray(x0, y0, out, cw, ch), 1);
  // The array comes from new[] and belongs to the caller, hence the BYTE[] form of unique_ptr,
  // which releases it with delete[].
  const std::unique_ptr<BYTE[]> owned(out);
  EXPECT_EQ(x0, 100);
  EXPECT_EQ(y0, -7);
  // These stop the test on a mismatch because the comparison below reads w * h bytes from the
  // array.
  ASSERT_EQ(cw, w);
  ASSERT_EQ(ch, h);
  EXPECT_EQ(std::vector<BYTE>(out, out + w * h), Mask(c.contour));
}

// Pixels beyond the box count as outside, so the rim of the square is marked and its centre is
// not. Diagonal contact is no 4-neighbour, so that whole line is contour. In the ring, pixel (1,
// 1) has four set neighbours and stays clear, while (2, 1) borders the hole and is marked.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionContour,
    ::testing::Values(ContourCase{"OnePixel", {"#"}, {"#"}},
                      ContourCase{"FullSquare", {"###", "###", "###"}, {"###", "#.#", "###"}},
                      ContourCase{"Ring",
                                  {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"},
                                  {"#######", "#.###.#", "##...##", "##...##", "##...##", "#.###.#", "#######"}},
                      ContourCase{"Diagonal", {"#..", ".#.", "..#"}, {"#..", ".#.", "..#"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RegionContour, EmptyOrHugeBoxesGiveNothing) {
  int x0 = 1, y0 = 1, w = 1, h = 1;
  // Any non-null address will do: it shows that a failed call resets the pointer, so a caller
  // never frees a stale one.
  BYTE* out = reinterpret_cast<BYTE*>(&x0);
  EXPECT_EQ(CExtRegion().gen_contourArray(x0, y0, out, w, h), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(w, 0);

  // Two pixels two thousand million columns apart.
  const BYTE one = 1;
  // The region itself is just two runs, but its box is 2000000001 columns by 6 rows, about 12
  // thousand million bytes, far more than an int can count.
  CExtRegion far(-1000000000, 0, &one, 1, 1);
  ASSERT_EQ(far.addBinArray(1000000000, 5, &one, 1, 1), 1);
  EXPECT_EQ(far.gen_contourArray(x0, y0, out, w, h), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(RegionBuffer, RoundTripAndCorruptBytes) {
  const auto m = Mask({"#.##", "....", ".##."});
  const CExtRegion source(-2, 3, m.data(), 4, 3);
  BYTE* bytes = nullptr;
  int size = 0;
  ASSERT_EQ(source.saveToBuff(bytes, size), 1);
  const std::unique_ptr<BYTE[]> owned(bytes);
  // An 8-byte head, with the run count at offset 4, then 12 bytes a run: row, first and last
  // column as 4-byte integers. The picture gives {3, -2, -2}, {3, 0, 1} and {5, -1, 0}.
  ASSERT_EQ(size, 8 + 3 * 12);
  CExtRegion loaded;
  ASSERT_EQ(loaded.LoadFromBuff(bytes, size), 1);
  EXPECT_EQ(loaded.GetRL()->runs, source.GetRL()->runs);

  auto corrupt = [&](auto change) {
    std::vector<BYTE> b(bytes, bytes + size);
    change(b);
    return b;
  };
  // Writes the lowest byte first, matching the stored integers; the cast to unsigned keeps the
  // shifts of a negative value well defined.
  auto putInt = [](std::vector<BYTE>& b, size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  // Offsets follow the 8-byte head. A count of 4 would need 56 bytes where 44 exist. Byte 8 + 4 is
  // the first run's begin, set to 5 past its end of -2; 8 + 24 is the third run's row, set to 2
  // after row 3; 8 + 12 + 4 moves the second run's begin to -1, right against the first, though
  // runs in a row must leave a gap.
  const Case cases[] = {
      {"bad magic", corrupt([](auto& b) { b[0] = 'X'; })},
      {"count larger than the bytes", corrupt([&](auto& b) { putInt(b, 4, 4); })},
      {"huge count", corrupt([&](auto& b) { putInt(b, 4, INT32_MAX); })},
      {"negative count", corrupt([&](auto& b) { putInt(b, 4, -1); })},
      {"truncated", corrupt([](auto& b) { b.pop_back(); })},
      {"begin after end", corrupt([&](auto& b) { putInt(b, 8 + 4, 5); })},
      {"runs out of order", corrupt([&](auto& b) { putInt(b, 8 + 24, 2); })},
      {"touching runs in a row", corrupt([&](auto& b) { putInt(b, 8 + 12 + 4, -1); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading into a filled region shows that a refused buffer leaves the old runs in place.
    CExtRegion region(CRectangle1(0, 0, 1, 1));
    EXPECT_EQ(region.LoadFromBuff(c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    EXPECT_EQ(PixelsOf(region), Picture(0, 0, {"#"}));
  }
  CExtRegion region;
  EXPECT_EQ(region.LoadFromBuff(nullptr, 8), 0);
}

}  // namespace
