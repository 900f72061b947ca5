// hom_mat2d_*: the elementary transforms, their order ("in followed by T"),
// in-place use, refusal of null pointers and the composition the calibration
// set builds from camera_par_est's parameters.
#include <gtest/gtest.h>
#include <mensura/korvovis.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Coordinates below are at most ~100; a few float roundings of that.
constexpr double kTol = 1e-5;

struct Pt {
  double x, y;
};

Pt Apply(const float m[9], Pt p) { return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]}; }

using Op = std::function<int(const float* in, float* out)>;

Op Scale(float sx, float sy, float px, float py) {
  return [=](const float* in, float* out) { return hom_mat2d_scale(in, &sx, &sy, &px, &py, out); };
}
Op Rotate(float phi, float px, float py) {
  return [=](const float* in, float* out) { return hom_mat2d_rotate(in, &phi, &px, &py, out); };
}
Op Translate(float tx, float ty) {
  return [=](const float* in, float* out) { return hom_mat2d_translate(in, &tx, &ty, out); };
}

TEST(HomMat2d, IdentityIsRowMajorUnit) {
  float m[9];
  std::fill(m, m + 9, 7.0f);
  EXPECT_EQ(hom_mat2d_identity(m), 1);
  const float want[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(m, m + 9, want));
  EXPECT_EQ(hom_mat2d_identity(nullptr), 0);
}

// Each transform applied to the identity, checked on the points it moves and
// the fixed point it keeps.
TEST(HomMat2d, ElementaryTransformsMovePointsAsDocumented) {
  struct Row {
    std::string name;
    Op op;
    std::vector<std::pair<Pt, Pt>> maps;  // point -> image
  };
  const Row rows[] = {
      {"ScaleAboutOrigin", Scale(2, 3, 0, 0), {{{1, 1}, {2, 3}}, {{0, 0}, {0, 0}}}},
      {"ScaleAboutPoint", Scale(2, -1, 10, 20), {{{10, 20}, {10, 20}}, {{11, 21}, {12, 19}}}},
      {"RotateQuarterTurnCounterClockwise", Rotate(kPi / 2, 0, 0), {{{1, 0}, {0, 1}}, {{0, 1}, {-1, 0}}}},
      {"RotateAboutPoint", Rotate(kPi, 5, 5), {{{5, 5}, {5, 5}}, {{6, 5}, {4, 5}}, {{5, 8}, {5, 2}}}},
      {"Translate", Translate(3, -4), {{{1, 1}, {4, -3}}, {{-3, 4}, {0, 0}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    float id[9], m[9];
    hom_mat2d_identity(id);
    ASSERT_EQ(row.op(id, m), 1);
    EXPECT_EQ(m[6], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[8], 1.0f);
    for (const auto& [from, to] : row.maps) {
      const Pt got = Apply(m, from);
      EXPECT_NEAR(got.x, to.x, kTol) << "from (" << from.x << ", " << from.y << ")";
      EXPECT_NEAR(got.y, to.y, kTol) << "from (" << from.x << ", " << from.y << ")";
    }
  }
}

// out = T * in: the input's transform happens first. Also the third row of a
// general input is kept, and writing into the input gives the same result.
TEST(HomMat2d, InputTransformComesFirstAndMayBeOverwritten) {
  float base[9];
  hom_mat2d_identity(base);
  const float zero = 0, ten = 10, quarter = kPi / 2;
  hom_mat2d_translate(base, &ten, &zero, base);  // base: (x, y) -> (x + 10, y)
  float m[9];
  hom_mat2d_rotate(base, &quarter, &zero, &zero, m);
  const Pt p = Apply(m, {0, 0});  // translated to (10, 0), then turned
  EXPECT_NEAR(p.x, 0, kTol);
  EXPECT_NEAR(p.y, 10, kTol);

  const float general[9] = {1, 2, 3, 4, 5, 6, 0.5f, -0.25f, 2};
  const Op ops[] = {Scale(2, 3, 1, -1), Rotate(0.7f, 2, 3), Translate(-5, 8)};
  for (size_t k = 0; k < std::size(ops); ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    float out[9];
    ASSERT_EQ(ops[k](general, out), 1);
    EXPECT_EQ(out[6], general[6]);
    EXPECT_EQ(out[7], general[7]);
    EXPECT_EQ(out[8], general[8]);
    float inPlace[9];
    std::copy(general, general + 9, inPlace);
    ASSERT_EQ(ops[k](inPlace, inPlace), 1);
    EXPECT_TRUE(std::equal(out, out + 9, inPlace));
  }
}

TEST(HomMat2d, NullPointersAreRefusedAndOutputKept) {
  float id[9], out[9];
  hom_mat2d_identity(id);
  std::fill(out, out + 9, 3.0f);
  const float v = 2;
  EXPECT_EQ(hom_mat2d_scale(nullptr, &v, &v, &v, &v, out), 0);
  EXPECT_EQ(hom_mat2d_scale(id, &v, nullptr, &v, &v, out), 0);
  EXPECT_EQ(hom_mat2d_scale(id, &v, &v, &v, &v, nullptr), 0);
  EXPECT_EQ(hom_mat2d_rotate(id, nullptr, &v, &v, out), 0);
  EXPECT_EQ(hom_mat2d_rotate(id, &v, &v, nullptr, out), 0);
  EXPECT_EQ(hom_mat2d_translate(id, &v, nullptr, out), 0);
  EXPECT_EQ(hom_mat2d_translate(nullptr, &v, &v, out), 0);
  EXPECT_TRUE(std::all_of(out, out + 9, [](float f) { return f == 3.0f; }));
}

// identity -> scale (sx, sy) -> rotate (angle) -> translate (tx, ty) is
// R(angle) diag(sx, sy) p + t: the matrix camera_par_est's model describes.
TEST(HomMat2d, CompositionIsRotationTimesScalePlusTranslation) {
  struct {
    float angle, sx, sy, tx, ty;
  } rows[] = {{0.3f, 0.05f, -0.05f, 12.5f, -40}, {-2.4f, 18, -21, 1200, -300}, {kPi, 1, 1, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE("angle " + std::to_string(r.angle));
    const float zero = 0;
    float m[9];
    hom_mat2d_identity(m);
    hom_mat2d_scale(m, &r.sx, &r.sy, &zero, &zero, m);
    hom_mat2d_rotate(m, &r.angle, &zero, &zero, m);
    hom_mat2d_translate(m, &r.tx, &r.ty, m);
    const double c = std::cos(double{r.angle}), s = std::sin(double{r.angle});
    const double want[9] = {c * r.sx, -s * r.sy, r.tx, s * r.sx, c * r.sy, r.ty, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], want[i], 1e-7 * std::max(1.0, std::abs(want[i]))) << "element " << i;
  }
}

}  // namespace
