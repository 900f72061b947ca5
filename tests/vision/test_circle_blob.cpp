// The coarse blob search of the circle search: one disc, a disc drawn tight
// in a rectangle of even side (whose grid of every other pixel ends one
// pixel short of the border), several discs, a disc with a much smaller one
// or one cut by the border beside it, a disc cut by the border, small
// heavily blurred discs drawn tight in their regions, and nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "area_disc.h"
#include "circle_blob.h"

namespace {

using mensura::vision::detail::BlobSearch;
using mensura::vision::detail::BlobStart;

struct Picture {
  int width, height;
  std::vector<std::uint8_t> px;
};

// Dark discs (centre x, centre y, radius) on a light ground, with noise.
Picture Discs(int width, int height, const std::vector<std::array<double, 3>>& discs, double noise, std::uint64_t seed,
              double blur = 0.8) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 200)};
  std::mt19937_64 rng(seed);
  std::vector<double> level(p.px.size(), 200);
  for (const auto& d : discs) {
    mensura::test::areadisc::Scene sc;
    sc.width = width;
    sc.height = height;
    sc.cx = d[0];
    sc.cy = d[1];
    sc.radius = d[2];
    sc.ground = 0;
    sc.disc = -140;
    sc.blur = blur;
    const std::vector<double> e = mensura::test::areadisc::ExpectedImage(sc);
    for (std::size_t i = 0; i < e.size(); ++i) level[i] += e[i];
  }
  std::normal_distribution<double> gauss(0.0, noise);
  for (std::size_t i = 0; i < level.size(); ++i) {
    p.px[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level[i] + gauss(rng)), 0L, 255L));
  }
  return p;
}

struct BlobCase : mensura::test::NamedRow {
  int width, height;
  std::vector<std::array<double, 3>> discs;
  BlobSearch expected;
  double blur = 0.8;
};

class CircleBlob : public ::testing::TestWithParam<BlobCase> {};

TEST_P(CircleBlob, FindsOneDiscAndRefusesTheRest) {
  const BlobCase& c = GetParam();
  const Picture p = Discs(c.width, c.height, c.discs, 3, 17, c.blur);
  BlobStart blob;
  const BlobSearch found = mensura::vision::detail::FindCircleBlob(p.px.data(), p.width, p.height, p.width, 2, blob);
  EXPECT_EQ(found, c.expected);
  if (found == BlobSearch::kOne) {
    // A start for the fit: within a pixel or so.
    EXPECT_NEAR(blob.cx, c.discs[0][0], 1.0);
    EXPECT_NEAR(blob.cy, c.discs[0][1], 1.0);
    EXPECT_NEAR(blob.radius, c.discs[0][2], 1.0);
    EXPECT_LT(blob.contrast, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CircleBlob,
    ::testing::Values(
        BlobCase{{"OneDisc"}, 40, 36, {{19.3, 17.8, 9}}, BlobSearch::kOne},
        BlobCase{{"LargeDiscOnTheCoarseGrid"}, 120, 110, {{60.2, 54.7, 40}}, BlobSearch::kOne},
        // 12 pixels wide: the grid of every other pixel ends at column 10,
        // where the disc still is; column 11 is ground.
        BlobCase{{"TightInAnEvenWidth"}, 12, 15, {{6.58, 6.92, 4.14}}, BlobSearch::kOne},
        BlobCase{{"TwoDiscs"}, 80, 40, {{20.3, 19.6, 9}, {58.7, 20.4, 9}}, BlobSearch::kSeveral},
        BlobCase{{"TwoLargeDiscs"}, 200, 100, {{50.3, 49.6, 35}, {148.7, 50.4, 35}}, BlobSearch::kSeveral},
        BlobCase{{"DiscAndASmallDiscBesideIt"}, 80, 40, {{20.3, 19.6, 9}, {58.7, 20.4, 4}}, BlobSearch::kOne},
        // What the border cuts is left to the fit as ground.
        BlobCase{{"DiscAndMostOfAnother"}, 70, 40, {{20.3, 19.6, 9}, {64.0, 20.4, 9}}, BlobSearch::kOne},
        BlobCase{{"DiscCutByTheBorder"}, 40, 36, {{4.0, 17.8, 9}}, BlobSearch::kNone},
        // Its top lies on the border too, at every level.
        BlobCase{{"BlurredDiscCutByTheBorder"}, 40, 36, {{4.0, 17.8, 9}}, BlobSearch::kNone, 2.5},
        BlobCase{{"NothingButNoise"}, 40, 36, {}, BlobSearch::kNone}),
    mensura::test::CaseName());

// Small discs under heavy blur drawn tight in their regions (radius 4 to 5,
// a margin of 0.3 to 0.45 radius between the sharp edge and the border,
// blur 2.5 px, noise 10, contrast 45 to 90 of either polarity): smoothed by
// the box filter, each spreads across the border at half its height, and
// is found by its top all the same, within a pixel and a half.
TEST(CircleBlobTight, SmallBlurredDiscsAreFoundByTheirTop) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.radius = 4 + unit(rng);
    mensura::test::areadisc::FitTightRegion(sc, [&] { return sc.radius * (0.3 + 0.15 * unit(rng)); });
    const double contrast = 45 + 45 * unit(rng);
    const double sign = i % 2 == 0 ? -1 : 1;
    sc.ground = 118 - sign * contrast / 2;
    sc.disc = 118 + sign * contrast / 2;
    sc.blur = 2.5;
    sc.noise = 10;
    const std::vector<std::uint8_t> px = mensura::test::areadisc::Render(sc, rng);
    BlobStart blob;
    ASSERT_EQ(mensura::vision::detail::FindCircleBlob(px.data(), sc.width, sc.height, sc.width, 2, blob),
              BlobSearch::kOne)
        << "disc " << i;
    EXPECT_LT(std::hypot(blob.cx - sc.cx, blob.cy - sc.cy), 1.5) << "disc " << i;
    EXPECT_GT(blob.contrast * sign, 0) << "disc " << i;
  }
}

}  // namespace
