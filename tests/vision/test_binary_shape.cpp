// Binary shapes: masks from bytes and regions, polygons filled by the
// alternate rule with their outline, and empty shapes for bad input.
#include <gtest/gtest.h>
#include <mensura/korvovis/binary_shape.h>
#include <mensura/korvovis/region.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The shape's mask as text rows, '#' for 1 and '.' for 0, after its start.
struct MaskPicture {
  int startX = 0;
  int startY = 0;
  std::vector<std::string> rows;
  // Compares the start as well as the rows, so a match with MaskPicture{} also requires an empty
  // shape to report its start as (0, 0).
  friend bool operator==(const MaskPicture&, const MaskPicture&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MaskPicture; a failed comparison then shows both pictures.
void PrintTo(const MaskPicture& m, std::ostream* os) {
  *os << "start (" << m.startX << ", " << m.startY << ")";
  for (const std::string& r : m.rows) *os << "\n  " << r;
}

MaskPicture PictureOf(const CBinaryShape& shape) {
  const BYTE* const* rows = nullptr;
  // These begin at -1 and the second set below at 0, so accessors that left their outputs
  // untouched would fail the comparison of sizes.
  int height = -1, width = -1;
  MaskPicture out;
  shape.GetShapeArray(rows, height, width, out.startX, out.startY);
  for (int r = 0; r < height; ++r) {
    std::string line;
    for (int c = 0; c < width; ++c) {
      // Nonzero is not enough: a mask has to hold exact ones, even when it was built from bytes
      // such as 7 or 255.
      EXPECT_TRUE(rows[r][c] == 0 || rows[r][c] == 1);
      line += rows[r][c] == 1 ? '#' : '.';
    }
    out.rows.push_back(line);
  }
  // Both mask entries describe the same pixels here.
  const BYTE* const* again = nullptr;
  int h2 = 0, w2 = 0, x2 = 0, y2 = 0;
  shape.GetBinaryArray(again, h2, w2, x2, y2);
  // Compares the row table's address, not its contents: both accessors must hand out the same
  // storage.
  EXPECT_EQ(again, rows);
  EXPECT_EQ(h2, height);
  EXPECT_EQ(w2, width);
  return out;
}

TEST(BinaryMask, KeepsTheSetBytesAsOnesAtItsStart) {
  // Read row by row with a width of 3: 0, 7, 0 gives ".#." and 255, 1, 0 gives "##.".
  const BYTE bytes[] = {0, 7, 0, 255, 1, 0};
  const CBinaryMask mask(-4, 9, bytes, 3, 2);
  EXPECT_EQ(PictureOf(mask), (MaskPicture{-4, 9, {".#.", "##."}}));
  EXPECT_EQ(mask.GetShapeType(), CBinaryShape::kShapeMask);
  double rx = 0, ry = 0;
  mask.GetReferencePoint(rx, ry);
  EXPECT_EQ(rx, -4);
  EXPECT_EQ(ry, 9);
  int count = -1;
  // Count and pointers start with values other than the expected ones, so the checks prove that
  // GetPolygon resets all three for a mask.
  const double* xs = &rx;
  const double* ys = &ry;
  mask.GetPolygon(count, xs, ys);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(xs, nullptr);
  EXPECT_EQ(ys, nullptr);
}

TEST(BinaryMask, FromARegionCoversItsPixelsOverItsBox) {
  CExtRegion region(CRectangle1(2, 3, 5, 5));
  const BYTE dot = 1;
  // The rectangle covers x 2 to 4 and y 3 to 4. The dot at (6, 6) stretches the box to 5 x 4 and
  // lands in column 6 - 2 = 4 of row 6 - 3 = 3; the pixels between stay 0.
  region.addBinArray(6, 6, &dot, 1, 1);
  EXPECT_EQ(PictureOf(CBinaryMask(region)), (MaskPicture{2, 3, {"###..", "###..", ".....", "....#"}}));
  EXPECT_EQ(PictureOf(CBinaryMask(CExtRegion())), MaskPicture{});
}

TEST(BinaryMask, UnusableInputGivesAnEmptyShape) {
  const BYTE bytes[4] = {1, 1, 1, 1};
  // Starts from a valid mask, so the empty picture after the first refused call shows that failure
  // discards the old content instead of keeping it.
  CBinaryMask mask(0, 0, bytes, 2, 2);
  EXPECT_EQ(mask.SetMask(1, 1, nullptr, 2, 2), 0);
  EXPECT_EQ(PictureOf(mask), MaskPicture{});
  EXPECT_EQ(mask.SetMask(1, 1, bytes, 0, 2), 0);
  EXPECT_EQ(mask.SetMask(1, 1, bytes, 2, -1), 0);
  // That is 2^29 pixels, which still fits an int, while the array has four bytes; the size has to
  // be refused before any byte is read.
  EXPECT_EQ(mask.SetMask(1, 1, bytes, 1 << 15, 1 << 14), 0) << "larger than a mask may be";
  EXPECT_EQ(PictureOf(mask), MaskPicture{});
}

struct PolygonCase {
  // Also becomes part of the test's name, so it must be unique in the suite and made of letters
  // and digits.
  std::string name;
  std::vector<double> xs, ys;
  // Its start does double duty: the test also expects it as the shape's reference point.
  MaskPicture expected;
};
// Rows print as their names in test output.
void PrintTo(const PolygonCase& row, std::ostream* os) { *os << row.name; }

class PolygonShapeMask : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonShapeMask, HoldsThePixelsInsideOrOnTheOutline) {
  const PolygonCase& c = GetParam();
  const CPolygonShape shape(c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size()));
  EXPECT_EQ(PictureOf(shape), c.expected);
  EXPECT_EQ(shape.GetShapeType(), CBinaryShape::kShapePolygon);
  int count = 0;
  const double* xs = nullptr;
  const double* ys = nullptr;
  shape.GetPolygon(count, xs, ys);
  ASSERT_EQ(count, static_cast<int>(c.xs.size()));
  // The vertices come back exactly as given, fractions included; the rounding to pixels affects
  // the mask and its box alone.
  EXPECT_EQ(std::vector<double>(xs, xs + count), c.xs);
  EXPECT_EQ(std::vector<double>(ys, ys + count), c.ys);
  double rx = 0, ry = 0;
  shape.GetReferencePoint(rx, ry);
  EXPECT_EQ(rx, c.expected.startX) << "the reference starts at the top-left of the box";
  EXPECT_EQ(ry, c.expected.startY);
}

// Box limits round to the nearest pixel, halves upward. In the two squares x runs from 0.5 to 6.5,
// giving columns 1 to 7, and y from -1.5 to 2.5, giving rows -1 to 3; no centre in column 7 or row
// 3 lies inside, hence the blank last column and row. The bowtie crosses itself at (2, 2), which
// leaves its top and bottom wedges outside. A single vertex yields a 1 x 1 box, set when the
// vertex hits the pixel centre and clear otherwise.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PolygonShapeMask,
    ::testing::Values(
        PolygonCase{"Square", {0, 4, 4, 0}, {0, 0, 3, 3}, {0, 0, {"#####", "#####", "#####", "#####"}}},
        PolygonCase{"Triangle", {10, 14, 10}, {-2, -2, 2}, {10, -2, {"#####", "####.", "###..", "##...", "#...."}}},
        // Edges on half pixels: only the centres inside count.
        PolygonCase{"SquaresMeetingAtACorner",
                    {0.5, 6.5, 6.5, 3.5, 3.5, 0.5},
                    {0.5, 0.5, 2.5, 2.5, -1.5, -1.5},
                    {1, -1, {"###....", "###....", "...###.", "...###.", "......."}}},
        PolygonCase{"Bowtie", {0, 4, 4, 0}, {0, 4, 0, 4}, {0, 0, {"#...#", "##.##", "#####", "##.##", "#...#"}}},
        PolygonCase{"OneVertex", {3.2}, {-1.6}, {3, -2, {"."}}},
        PolygonCase{"OneVertexOnACentre", {3}, {-2}, {3, -2, {"#"}}}),
    [](const ::testing::TestParamInfo<PolygonCase>& row) { return row.param.name; });

TEST(PolygonShape, UnusableVerticesGiveAnEmptyShape) {
  const double good[] = {0, 5, 5};
  const double bad[] = {0, NAN, 5};
  // 2e9 is finite and below 2^31, so a test for NaN or for int overflow alone would let it
  // through.
  const double far[] = {0, 2e9, 5};
  CPolygonShape shape(good, good, 3);
  // Confirms that there is a mask to lose before the refused calls; the points all lie on one
  // line, whose outline still sets pixels.
  ASSERT_FALSE(PictureOf(shape).rows.empty());
  for (const double* ys : {bad, far}) {
    EXPECT_EQ(shape.SetPolygon(good, ys, 3), 0);
    EXPECT_EQ(PictureOf(shape), MaskPicture{});
    int count = -1;
    const double* xs = good;
    // One variable takes both pointer outputs because just the count matters here; it starts at -1
    // so that a reset to 0 is visible.
    shape.GetPolygon(count, xs, xs);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(shape.SetPolygon(good, good, 0), 0);
  EXPECT_EQ(shape.SetPolygon(nullptr, good, 3), 0);
}

}  // namespace
