// circle_center_extrt on small rendered circles: accuracy with named
// tolerances on circles of two independent renderers, no bias that depends on
// the sub-pixel position, image coordinates of clipped and offset rectangles,
// colour images through their grey conversion, circles cut by the rectangle,
// and refusal of everything that is not one circle inside the rectangle.
#include <gtest/gtest.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "area_disc.h"
#include "circle_search.h"
#include "synthetic_circle.h"
#include "test_printers.h"

namespace {

// Without noise the fit has no bias beyond model rounding: well below the
// 0.005 px that the sub-pixel position could otherwise leave.
constexpr double kNoiseFreeTolerance = 0.005;
// The radius is the half-level contour of the fitted model; curvature of the
// blurred edge moves it by about s^2 / (2 R) from the true radius.
constexpr double kRadiusTolerance = 0.1;

struct Found {
  int ok = 0;
  float cx = -1, cy = -1, r = -1;
};

Found Search(const VisImage* image, int left, int top, int right, int bottom, int filter = 2) {
  Found f;
  f.ok = circle_center_extrt(image, left, top, right, bottom, &filter, &f.cx, &f.cy, &f.r);
  return f;
}

std::unique_ptr<VisImage> GrayImage(const std::vector<std::uint8_t>& px, int w, int h) {
  auto image = std::make_unique<VisImage>();
  image->SetGrayData(px.data(), h, w);
  return image;
}

struct AccuracyCase : mensura::test::NamedRow {
  double radius, blur, noise;
  bool dark, uneven;
  int filter;
};

class CircleAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Over a dozen random sub-pixel centres the RMS error stays within 2.5 times
// the Cramer-Rao bound plus the noise-free tolerance (the benchmark measures
// the efficiency on hundreds of circles; this guards against regressions).
TEST_P(CircleAccuracy, CentreWithinTheBound) {
  const AccuracyCase& c = GetParam();
  const mensura::test::synthetic::DiscProfile profile(c.radius, c.blur);
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> offset(-2.0, 2.0);
  const double contrast = 180;
  double sum = 0;
  constexpr int kCircles = 12;
  for (int i = 0; i < kCircles; ++i) {
    mensura::test::synthetic::Scene sc;
    sc.width = sc.height = 64;
    sc.cx = 31.5 + offset(rng);
    sc.cy = 31.5 + offset(rng);
    sc.ground = c.dark ? 210 : 30;
    sc.disc = c.dark ? 30 : 210;
    sc.shadeX = c.uneven ? 0.003 : 0;
    sc.shadeY = c.uneven ? -0.002 : 0;
    sc.noise = c.noise;
    const auto image = GrayImage(mensura::test::synthetic::Render(sc, profile, rng), sc.width, sc.height);
    const Found f = Search(image.get(), 0, 0, 64, 64, c.filter);
    ASSERT_EQ(f.ok, 1) << "circle " << i;
    sum += std::pow(f.cx - sc.cx, 2) + std::pow(f.cy - sc.cy, 2);
    EXPECT_NEAR(f.r, c.radius, kRadiusTolerance + c.noise * 0.01) << "circle " << i;
  }
  const double rms = std::sqrt(sum / kCircles);
  const double bound = mensura::test::synthetic::CentreBound(c.noise, contrast, c.blur, c.radius);
  EXPECT_LT(rms, 2.5 * bound + kNoiseFreeTolerance) << "bound " << bound;
}

INSTANTIATE_TEST_SUITE_P(Rendered, CircleAccuracy,
                         ::testing::Values(AccuracyCase{"DarkR10Sharp", 10, 0.7, 0, true, false, 2},
                                           AccuracyCase{"LightR6Blurred", 6, 1.5, 0, false, false, 2},
                                           AccuracyCase{"DarkR20Noisy", 20, 1.0, 8, true, false, 2},
                                           AccuracyCase{"LightR12UnevenNoisy", 12, 1.0, 5, false, true, 2},
                                           AccuracyCase{"DarkR15UnevenNoFilter", 15, 1.2, 3, true, true, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// Circles of the area renderer (exact pixel areas, discrete blur, lighting
// on the target before the blur, 8-bit rounding), at sub-pixel centres spread
// over the whole pixel: without noise the centre has no bias beyond what the
// rounding leaves. Sharp focus, strong blur and uneven lighting are the
// cases where an edge model that is not the image's shows; small discs at a
// light blur through the renderer's lens, where blurring the pixels instead
// would leave up to 0.005 px of its own.
struct AreaCase : mensura::test::NamedRow {
  double radius, blur, contrast, shade;
  bool dark;
  bool lens = false;  // the scene blurred before the pixels integrate it, as a camera does
};

class AreaRendered : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaRendered, NoiseFreeCentreHasNoBias) {
  constexpr double kTolerance = 0.003;
  const AreaCase& c = GetParam();
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double sum = 0;
  constexpr int kCircles = 16;
  for (int i = 0; i < kCircles; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = static_cast<int>(std::ceil(2 * c.radius + 20 + 6 * c.blur));
    sc.cx = sc.width / 2 + (i % 4 + unit(rng)) / 4;
    sc.cy = sc.height / 2 + (i / 4 + unit(rng)) / 4;
    sc.radius = c.radius;
    sc.blur = c.blur;
    sc.lens = c.lens;
    sc.ground = 118 + (c.dark ? 0.5 : -0.5) * c.contrast;
    sc.disc = 118 + (c.dark ? -0.5 : 0.5) * c.contrast;
    const double phi = 2 * std::numbers::pi * unit(rng);
    sc.shadeX = c.shade * std::cos(phi);
    sc.shadeY = c.shade * std::sin(phi);
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    const Found f = Search(image.get(), 0, 0, sc.width, sc.height);
    ASSERT_EQ(f.ok, 1) << "circle " << i;
    sum += std::pow(f.cx - sc.cx, 2) + std::pow(f.cy - sc.cy, 2);
    EXPECT_NEAR(f.r, c.radius, kRadiusTolerance) << "circle " << i;
  }
  EXPECT_LT(std::sqrt(sum / kCircles), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cells, AreaRendered,
                         ::testing::Values(AreaCase{"SharpR6", 6, 0.0, 160, 0, true},
                                           AreaCase{"SharpR30Light", 30, 0.0, 120, 0, false},
                                           AreaCase{"Blur1R10Uneven", 10, 1.0, 180, 0.004, true},
                                           AreaCase{"Blur2p5R20Uneven", 20, 2.5, 150, 0.003, false},
                                           AreaCase{"Blur0p3R45LowContrast", 45, 0.3, 50, 0, true},
                                           AreaCase{"LensBlur0p5R6", 6, 0.5, 160, 0, false, true},
                                           AreaCase{"LensBlur0p7R10Uneven", 10, 0.7, 120, 0.004, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A disc of low contrast under lighting that falls off by about as much
// across the rectangle, in each direction: the darker corner of the ground
// is as dark as the threshold between disc and ground, and must not join
// the disc.
TEST(CircleCenter, LowContrastDiscUnderSteepFallOffIsFound) {
  constexpr double kTolerance = 0.05;
  std::mt19937_64 rng(41);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("fall-off direction " + std::to_string(k));
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 80;
    sc.cx = 38.7;
    sc.cy = 40.2;
    sc.radius = 28.6;
    sc.blur = 0.3;
    sc.ground = 138;
    sc.disc = 98;
    const double phi = std::numbers::pi * k / 4;
    sc.shadeX = 0.0035 * std::cos(phi);
    sc.shadeY = 0.0035 * std::sin(phi);
    sc.noise = 2;
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    const Found f = Search(image.get(), 0, 0, sc.width, sc.height);
    ASSERT_EQ(f.ok, 1);
    EXPECT_LT(std::hypot(f.cx - sc.cx, f.cy - sc.cy), kTolerance);
  }
}

// Ground and disc levels about mid-grey for a disc of the given contrast.
void SetLevels(mensura::test::areadisc::Scene& sc, double contrast, bool dark) {
  sc.ground = dark ? 118 + contrast / 2 : 118 - contrast / 2;
  sc.disc = dark ? 118 - contrast / 2 : 118 + contrast / 2;
}

// Small, heavily blurred light discs drawn tight in their regions (radius 4
// to 8, blur 1.5 px, each side's margin 0.3 to 1.0 radius, contrast 40 to
// 200, noise 10), half of them evenly lit and half under a 10 % fall-off.
// A slope of the lighting that scales such a disc is nearly the same signal
// as a shift of its centre: the centre must neither pay much for slopes that
// are not there nor keep the bias of slopes that are. Judged against the
// Cramer-Rao bound of the renderer's model, the evenly lit discs against the
// bound of an estimator that knows the lighting to be even, the search ends
// at 1.10 times it, where deciding the lighting by a test at one threshold
// ended at 1.16.
TEST(CircleCenter, SmallBlurredLightDiscsStayNearTheBoundEvenlyLitOrNot) {
  constexpr double kBoundRatio = 1.13;
  constexpr int kDiscs = 1200;
  std::mt19937_64 rng(2027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double err2 = 0, bound2 = 0;
  for (int i = 0; i < kDiscs; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.radius = 4 + 4 * unit(rng);
    mensura::test::areadisc::FitTightRegion(sc, [&] { return sc.radius * (0.3 + 0.7 * unit(rng)); });
    SetLevels(sc, 40 + 160 * unit(rng), false);
    const bool uneven = i % 2 == 1;
    if (uneven) {
      const double slope = 0.2 / std::max(sc.width, sc.height), phi = 2 * std::numbers::pi * unit(rng);
      sc.shadeX = slope * std::cos(phi);
      sc.shadeY = slope * std::sin(phi);
    }
    sc.blur = 1.5;
    sc.noise = 10;
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    const Found f = Search(image.get(), 0, 0, sc.width, sc.height);
    ASSERT_EQ(f.ok, 1) << "disc " << i;
    err2 += std::pow(f.cx - sc.cx, 2) + std::pow(f.cy - sc.cy, 2);
    bound2 += std::pow(mensura::test::areadisc::CentreBound(sc, uneven), 2);
  }
  EXPECT_LT(std::sqrt(err2 / bound2), kBoundRatio);
}

// A light disc of radius 4.2 under a blur of 2.5 px, contrast 185, noise 10,
// filling a 12 x 13 region (margins 0.9 to 1.5 px), as the area renderer drew
// it, evenly lit. With the slopes free the fit slid to slopes of 9 % a pixel
// (the light changing by half across the region), a radius of 5.8 and a
// centre 1.07 px from the disc's: slopes that scale the disc traded off
// against its centre. No lighting falls off like that within one circle's
// region; the evenly lit fit ends 0.09 px from the centre, at its bound.
TEST(CircleCenter, SlopesNoLightingHasDoNotCarryTheCentreOff) {
  constexpr int kW = 12, kH = 13;
  constexpr double kCx = 6.421243933, kCy = 6.912947420;
  constexpr double kTolerance = 0.25;  // the centre's bound here: 0.084 px
  const std::vector<std::uint8_t> pixels = {
      12,  16,  27,  59, 34, 33,  52,  37,  48,  19,  21,  17,  21,  44,  31,  48, 45, 43,  55,  56,  46,  51,  64,
      44,  36,  35,  47, 55, 74,  64,  78,  94,  57,  70,  49,  45,  35,  44,  50, 80, 74,  94,  107, 99,  98,  91,
      85,  46,  32,  61, 87, 85,  103, 105, 122, 118, 123, 108, 99,  75,  67,  63, 86, 108, 124, 154, 139, 132, 145,
      109, 102, 68,  67, 71, 102, 99,  148, 155, 155, 171, 160, 129, 100, 76,  54, 75, 100, 119, 123, 152, 173, 161,
      153, 134, 94,  97, 35, 62,  96,  110, 120, 153, 164, 167, 138, 132, 112, 85, 48, 73,  68,  112, 114, 133, 147,
      131, 123, 131, 95, 73, 44,  59,  84,  81,  98,  123, 151, 132, 124, 105, 72, 59, 38,  35,  45,  79,  93,  87,
      109, 85,  81,  87, 63, 55,  26,  30,  31,  50,  51,  67,  56,  73,  61,  48, 40, 29};
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kW * kH));
  const auto image = GrayImage(pixels, kW, kH);
  const Found f = Search(image.get(), 0, 0, kW, kH);
  ASSERT_EQ(f.ok, 1);
  EXPECT_LT(std::hypot(f.cx - kCx, f.cy - kCy), kTolerance);
}

// Noise-free discs of radius 9 to 12 under a lens blur of 2.5 px, tight in
// their regions (each side's margin 0.3 to 1 radius), dark and light, evenly
// lit. Without noise the residuals are the 8-bit rounding, which is not white
// there: the flat levels round to whole values and the blurred tails of the
// edge stay at them for part of a level, a ring of one-sided residuals that
// uneven margins cut unevenly, so that it reads as a slope of the lighting.
// Taken at its face, the lighting test gave these discs the lit fit for a
// mean weight of 0.16.
TEST(CircleCenter, NoiseFreeBlurredDiscsTakeNoSlopesFromTheRounding) {
  constexpr int kDiscs = 80;
  constexpr double kBoundRatio = 1.25, kMeanLighting = 0.05;
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double err2 = 0, bound2 = 0, lighting = 0;
  for (int i = 0; i < kDiscs; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.radius = 9 + 3 * unit(rng);
    sc.blur = 2.5;
    sc.lens = true;
    mensura::test::areadisc::FitTightRegion(sc, [&] { return sc.radius * (0.3 + 0.7 * unit(rng)); });
    SetLevels(sc, 40 + 160 * unit(rng), i % 2 == 0);
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    const int filter = mensura::vision::kCircleFilterRadius;
    mensura::vision::detail::CircleFit fit;
    ASSERT_TRUE(mensura::vision::detail::FindCircle(image.get(), 0, 0, sc.width, sc.height, &filter, fit))
        << "disc " << i;
    err2 += std::pow(fit.cx - sc.cx, 2) + std::pow(fit.cy - sc.cy, 2);
    lighting += fit.lighting;
    mensura::test::areadisc::Scene rounding = sc;  // the bound with the rounding as the only noise
    rounding.noise = 1e-9;
    bound2 += std::pow(mensura::test::areadisc::CentreBound(rounding, false), 2);
  }
  EXPECT_LT(std::sqrt(err2 / bound2), kBoundRatio);
  EXPECT_LT(lighting / kDiscs, kMeanLighting);
}

// Renders the scene, searches its whole region and, when a circle is found,
// expects it within tolerance of the disc's centre. True when one was found.
bool FoundNear(const mensura::test::areadisc::Scene& sc, std::mt19937_64& rng, double tolerance, int disc) {
  const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
  const Found f = Search(image.get(), 0, 0, sc.width, sc.height);
  if (f.ok == 0) return false;
  EXPECT_LT(std::hypot(f.cx - sc.cx, f.cy - sc.cy), tolerance) << "disc " << disc;
  return true;
}

// Small discs under heavy blur and noise (radius 4 to 5, blur 2.5 px, noise
// 10, contrast 60 to 90: a matched-filter signal-to-noise ratio of 25 and
// more). Radius, blur and contrast of such a disc trade off along a long
// valley of the cost, and a Gauss-Newton step along it can overshoot to a
// negative radius: such a step must be damped, not end the fit. Regions of
// the same size holding noise alone must still find nothing.
TEST(CircleCenter, SmallBlurredDiscsUnderNoiseAreFoundAndNoiseAloneIsNot) {
  constexpr double kTolerance = 0.5;  // some ten times the bound here
  constexpr int kDiscs = 60;
  std::mt19937_64 rng(75);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int found = 0;
  for (int i = 0; i < kDiscs; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 44;
    sc.radius = 4 + unit(rng);
    sc.cx = 21.5 + 4 * unit(rng) - 2;
    sc.cy = 21.5 + 4 * unit(rng) - 2;
    SetLevels(sc, 60 + 30 * unit(rng), i % 2 == 0);
    sc.blur = 2.5;
    sc.noise = 10;
    found += FoundNear(sc, rng, kTolerance, i);
  }
  EXPECT_EQ(found, kDiscs);
  int alarms = 0;
  for (int i = 0; i < 300; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 44;
    sc.ground = sc.disc = 118;
    sc.radius = 4;
    sc.blur = 2.5;
    sc.noise = i % 2 == 0 ? 10 : 2;
    alarms += Search(GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height).get(), 0, 0, sc.width,
                     sc.height)
                  .ok;
  }
  EXPECT_EQ(alarms, 0);
}

// Regions of noise alone (noise 10, no blur) on which the fit once slid its
// edge right out of the band of pixels it was evaluating, to a disc whose
// pixels all entered as flat ground, and so returned a "circle" of any
// contrast it liked. Found among some 300 000 such regions.
TEST(CircleCenter, NoiseWhoseFitLeavesItsBandIsRefused) {
  for (const std::uint64_t seed : {97604ULL, 110002ULL, 134004ULL}) {
    std::mt19937_64 rng(seed);
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 64 + static_cast<int>(seed % 48);
    sc.ground = sc.disc = 118;
    sc.noise = 10;
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    EXPECT_EQ(Search(image.get(), 0, 0, sc.width, sc.height).ok, 0) << "seed " << seed;
  }
}

// Regions without a disc: a ground of one level under lighting that falls off
// linearly across the region (fallOff: its relative change from one side to
// the other, in direction phi) and may dip smoothly towards the middle (dip:
// the relative depth there, 1 - d^2 of the half side d), with Gaussian noise,
// rounded to 8 bits. No disc, blur or edge is drawn, so that nothing of the
// fit's model enters.
struct GroundCase : mensura::test::NamedRow {
  int width, height;
  double ground, noise, fallOff, phi, dip;
  std::uint64_t seed;
  int regions;  // seeds seed .. seed + regions - 1
};

std::vector<std::uint8_t> RenderGround(const GroundCase& c, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const double mx = 0.5 * (c.width - 1), my = 0.5 * (c.height - 1), half = 0.5 * std::max(c.width, c.height);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const double along = ((x - mx) * std::cos(c.phi) + (y - my) * std::sin(c.phi)) / half;
      const double d2 = ((x - mx) * (x - mx) + (y - my) * (y - my)) / (half * half);
      const double light = (1 + 0.5 * c.fallOff * along) * (1 - c.dip * std::max(0.0, 1 - d2));
      px[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(c.ground * light + c.noise * gauss(rng)), 0L, 255L));
    }
  }
  return px;
}

class NoiseAlone : public ::testing::TestWithParam<GroundCase> {};

// A circle found in any of them is a false circle. The single regions
// (a dip of 3 to 6 %, noise 2 to 5) are ones on which the search once
// returned a wide, faint "disc" of radius 12 to 57 px: a fit short of the
// contrast limit, taken because its matched-filter ratio was high, which a
// "disc" of that size earns from its many pixels alone.
TEST_P(NoiseAlone, FindsNoCircle) {
  const GroundCase& c = GetParam();
  int found = 0;
  for (int i = 0; i < c.regions; ++i) {
    const std::uint64_t seed = c.seed + static_cast<std::uint64_t>(i);
    const Found f = Search(GrayImage(RenderGround(c, seed), c.width, c.height).get(), 0, 0, c.width, c.height);
    if (f.ok == 0) continue;
    ++found;
    ADD_FAILURE() << "seed " << seed << ": circle at (" << f.cx << ", " << f.cy << "), radius " << f.r;
  }
  EXPECT_EQ(found, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, NoiseAlone,
    ::testing::Values(
        GroundCase{"EvenSmallNoise10", 24, 24, 118, 10, 0, 0, 0, 1, 200},
        GroundCase{"EvenLargeNoise2", 150, 140, 200, 2, 0, 0, 0, 1, 20},
        GroundCase{"FallOffNoise5", 130, 149, 150, 5, 0.4, 1.0, 0, 1, 30},
        GroundCase{"SteepFallOffNoise2", 60, 45, 100, 2, 1.0, 4.0, 0, 1, 100},
        GroundCase{"ShallowDipNoise10", 80, 70, 160, 10, 0.2, 2.0, 0.02, 1, 50},
        GroundCase{"DipSmallRegion", 29, 37, 212.05614710782442, 3.3565775236434607, 0.25012176151311633,
                   5.011524880729139, 0.028391734960845703, 4174459889604501674ULL, 1},
        GroundCase{"DipUnderSteepFallOff", 49, 44, 166.38731330024959, 2.1054950860626271, 0.70596767143195993,
                   1.3659778422433895, 0.027949840540080203, 10049986775938729141ULL, 1},
        GroundCase{"DipUnderFallOff", 84, 70, 189.52425186462872, 2.7639297573561317, 0.37255949404003164,
                   6.1496476371646249, 0.029911539668090847, 15445751048856038727ULL, 1},
        GroundCase{"DipLargeRegion", 147, 137, 173.21494296526313, 2.0183787213594728, 0.28628572594582341,
                   0.94875126590106174, 0.029470960403979327, 16044166086333665980ULL, 1},
        GroundCase{"DipSmallRegionNoise5", 35, 38, 177.62410595100457, 5.0796305215855355, 0.25653295231376244,
                   4.9297666416717272, 0.058615923995326134, 17627624341502947449ULL, 1},
        GroundCase{"DipLargeRegionNoise5", 129, 147, 183.33743189547712, 5.2984052474099634, 0.3141681896913624,
                   1.0392046432548856, 0.059693682203984057, 9400501465652326036ULL, 1}),
    mensura::test::CaseName());

// Fainter ones still (contrast 40 to 55, radius 4 to 6, blur 2.5 px, noise
// 10: a matched-filter signal-to-noise ratio of about 20) lie at the edge of
// detection, where the fit often ends with a contrast under three times the
// noise or an edge wider than the radius, or slides on to a vanishing radius,
// its centre good all the same. All are found, and every centre is within a
// few times the RMS error of such discs (about 0.27 px).
TEST(CircleCenter, FaintSmallBlurredDiscsAtTheEdgeOfDetectionAreFound) {
  constexpr double kTolerance = 1.0;
  constexpr int kDiscs = 300;
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int found = 0;
  for (int i = 0; i < kDiscs; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.radius = 4 + 2 * unit(rng);
    sc.blur = 2.5;
    sc.width = sc.height = static_cast<int>(std::ceil(2 * sc.radius + 20 + 6 * sc.blur));
    sc.cx = 0.5 * (sc.width - 1) + 4 * unit(rng) - 2;
    sc.cy = 0.5 * (sc.height - 1) + 4 * unit(rng) - 2;
    const double contrast = 40 + 15 * unit(rng);
    SetLevels(sc, contrast, unit(rng) < 0.5);
    sc.noise = 10;
    found += FoundNear(sc, rng, kTolerance, i);
  }
  EXPECT_EQ(found, kDiscs);
}

// The search rectangle cuts the disc, from just clear of its blurred edge to
// past its centre, from each side in turn; the disc also runs off the image.
// The call may refuse, but what it returns is the disc's centre.
TEST(CircleCenter, CutDiscIsRefusedOrFoundNeverMisplaced) {
  constexpr double kCutTolerance = 0.1;
  mensura::test::areadisc::Scene sc;
  sc.width = sc.height = 80;
  sc.cx = 40.3;
  sc.cy = 39.6;
  sc.radius = 10;
  sc.noise = 2;
  for (double blur : {0.0, 1.5}) {
    sc.blur = blur;
    std::mt19937_64 rng(21);
    const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
    for (int side = 0; side < 4; ++side) {
      for (int depth = -3; depth <= 12; ++depth) {
        SCOPED_TRACE("blur " + std::to_string(blur) + ", side " + std::to_string(side) + ", depth " +
                     std::to_string(depth));
        int left = 14, top = 14, right = 66, bottom = 66;
        const int near = static_cast<int>(std::floor(sc.cx - sc.radius)) + depth;
        const int far = static_cast<int>(std::ceil(sc.cx + sc.radius)) - depth + 1;
        if (side == 0) left = near;
        if (side == 1) right = far;
        if (side == 2) top = static_cast<int>(std::floor(sc.cy - sc.radius)) + depth;
        if (side == 3) bottom = static_cast<int>(std::ceil(sc.cy + sc.radius)) - depth + 1;
        const Found f = Search(image.get(), left, top, right, bottom);
        if (f.ok) {
          EXPECT_LT(std::hypot(f.cx - sc.cx, f.cy - sc.cy), kCutTolerance);
        }
      }
    }
  }
  // The disc runs off the image's left and top edges; the rectangle reaches
  // beyond them and is clipped.
  for (double shift : {6.0, 9.0, 12.0}) {
    SCOPED_TRACE("centre " + std::to_string(shift) + " px from the edges");
    mensura::test::areadisc::Scene edge = sc;
    edge.cx = shift + 0.3;
    edge.cy = shift - 0.4;
    std::mt19937_64 rng(22);
    const auto image = GrayImage(mensura::test::areadisc::Render(edge, rng), edge.width, edge.height);
    const Found f = Search(image.get(), -20, -20, 40, 40);
    if (f.ok) {
      EXPECT_LT(std::hypot(f.cx - edge.cx, f.cy - edge.cy), kCutTolerance);
    }
  }
}

// A colour target whose channels differ, searched as the dialog does, in its
// grey conversion: the centre is as good as that of a grey image of the same
// luma, the conversion's rounding aside.
TEST(CircleCenter, ColourTargetThroughItsGreyConversionKeepsTheAccuracy) {
  constexpr double kTolerance = 0.003;
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Ground and disc levels of the blue, green and red channels.
  const double ground[3] = {40, 210, 180}, disc[3] = {200, 30, 60};
  double sumColour = 0;
  constexpr int kCircles = 12;
  for (int i = 0; i < kCircles; ++i) {
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 48;
    sc.cx = 23.5 + unit(rng);
    sc.cy = 23.5 + unit(rng);
    sc.radius = 9;
    sc.blur = 0.7;
    std::vector<std::vector<std::uint8_t>> channel(3);
    for (int k = 0; k < 3; ++k) {
      sc.ground = ground[k];
      sc.disc = disc[k];
      channel[static_cast<size_t>(k)] = mensura::test::areadisc::Render(sc, rng);
    }
    std::vector<BYTE> bgr;
    for (size_t p = 0; p < channel[0].size(); ++p) bgr.insert(bgr.end(), {channel[0][p], channel[1][p], channel[2][p]});
    VisImage colour;
    ASSERT_EQ(colour.SetRGBData(bgr.data(), sc.height, sc.width), 1);
    const std::unique_ptr<VisImage> grey(create_gray_image(&colour));
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->ImageBitCount(), 8);
    const Found f = Search(grey.get(), 0, 0, sc.width, sc.height);
    ASSERT_EQ(f.ok, 1) << "circle " << i;
    sumColour += std::pow(f.cx - sc.cx, 2) + std::pow(f.cy - sc.cy, 2);
  }
  EXPECT_LT(std::sqrt(sumColour / kCircles), kTolerance);
}

// A noise-free circle moved across one pixel in small steps: the error does
// not follow the sub-pixel position.
TEST(CircleCenter, NoBiasAcrossThePixel) {
  const mensura::test::synthetic::DiscProfile profile(8.0, 0.8);
  std::mt19937_64 rng(1);
  double worst = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      mensura::test::synthetic::Scene sc;
      sc.width = sc.height = 40;
      sc.cx = 20 + i / 8.0;
      sc.cy = 19 + j / 8.0;
      const auto image = GrayImage(mensura::test::synthetic::Render(sc, profile, rng), sc.width, sc.height);
      const Found f = Search(image.get(), 0, 0, 40, 40);
      ASSERT_EQ(f.ok, 1);
      worst = std::max(worst, std::hypot(f.cx - sc.cx, f.cy - sc.cy));
    }
  }
  EXPECT_LT(worst, kNoiseFreeTolerance);
}

// A circle close to the far corner of the region, so that the edge band
// runs into the last rows and columns (where whole-block reads must stop at
// the end of the pixels), in regions of widths that are not multiples of the
// block sizes: every pixel must still be summed once and exactly.
TEST(CircleCenter, CircleNearTheEndOfTheRegion) {
  struct Case {
    const char* name;
    int width, height;
    double radius, blur;
    int filter;
  };
  const Case cases[] = {
      {"21 x 18, R 5", 21, 18, 5.0, 0.8, 0},
      {"33 x 29, R 7 blurred", 33, 29, 7.0, 1.4, 2},
      {"47 x 40, R 9", 47, 40, 9.0, 1.0, 2},
      {"64 x 23, R 6", 64, 23, 6.0, 0.7, 1},
  };
  // Room between the half-level contour and the last pixel centre: the blob
  // stays clear of the border, the band of the fit does not.
  constexpr double kClearance = 2.6;
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mensura::test::synthetic::DiscProfile profile(c.radius, c.blur);
    mensura::test::synthetic::Scene sc;
    sc.width = c.width;
    sc.height = c.height;
    sc.cx = c.width - 1 - c.radius - kClearance + 0.23;
    sc.cy = c.height - 1 - c.radius - kClearance + 0.41;
    const auto image = GrayImage(mensura::test::synthetic::Render(sc, profile, rng), sc.width, sc.height);
    const Found f = Search(image.get(), 0, 0, c.width, c.height, c.filter);
    ASSERT_EQ(f.ok, 1);
    EXPECT_NEAR(f.cx, sc.cx, kNoiseFreeTolerance);
    EXPECT_NEAR(f.cy, sc.cy, kNoiseFreeTolerance);
    EXPECT_NEAR(f.r, c.radius, kRadiusTolerance);
  }
}

// Two circles in one image: each rectangle finds its own, in image
// coordinates; a rectangle partly outside the image is clipped; a colour
// image gives the centre of its grey version.
class TwoCircles : public ::testing::Test {
 protected:
  void SetUp() override {
    const mensura::test::synthetic::DiscProfile profile(7.0, 1.0);
    std::mt19937_64 rng(3);
    mensura::test::synthetic::Scene a;
    a.width = 120;
    a.height = 50;
    a.cx = 20.3;
    a.cy = 24.6;
    std::vector<std::uint8_t> left = mensura::test::synthetic::Render(a, profile, rng);
    mensura::test::synthetic::Scene b = a;
    b.cx = 95.8;
    b.cy = 30.1;
    std::vector<std::uint8_t> right = mensura::test::synthetic::Render(b, profile, rng);
    // The ground is 214 in both; darker wins.
    pixels.resize(left.size());
    for (size_t i = 0; i < left.size(); ++i) pixels[i] = std::min(left[i], right[i]);
    grey = GrayImage(pixels, a.width, a.height);
  }
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<VisImage> grey;
};

TEST_F(TwoCircles, EachRectangleFindsItsCircleInImageCoordinates) {
  const Found a = Search(grey.get(), 2, 4, 42, 46);
  ASSERT_EQ(a.ok, 1);
  EXPECT_NEAR(a.cx, 20.3, kNoiseFreeTolerance);
  EXPECT_NEAR(a.cy, 24.6, kNoiseFreeTolerance);
  // This rectangle reaches beyond the right and bottom edges of the image.
  const Found b = Search(grey.get(), 75, 10, 200, 90);
  ASSERT_EQ(b.ok, 1);
  EXPECT_NEAR(b.cx, 95.8, kNoiseFreeTolerance);
  EXPECT_NEAR(b.cy, 30.1, kNoiseFreeTolerance);
}

TEST_F(TwoCircles, ColourImageIsSearchedInItsGrey) {
  std::vector<BYTE> bgr;
  for (std::uint8_t v : pixels) bgr.insert(bgr.end(), {v, v, v});
  VisImage colour;
  ASSERT_EQ(colour.SetRGBData(bgr.data(), 50, 120), 1);
  const Found c = Search(&colour, 2, 4, 42, 46);
  const Found g = Search(grey.get(), 2, 4, 42, 46);
  ASSERT_EQ(c.ok, 1);
  EXPECT_FLOAT_EQ(c.cx, g.cx);
  EXPECT_FLOAT_EQ(c.cy, g.cy);
}

TEST_F(TwoCircles, FilterValuesOutsideTheRangeAreClampedAndNullMeansNone) {
  float cx = 0, cy = 0, r = 0;
  for (int filter : {-5, 0, 7, 1000}) {
    SCOPED_TRACE(filter);
    ASSERT_EQ(circle_center_extrt(grey.get(), 2, 4, 42, 46, &filter, &cx, &cy, &r), 1);
    EXPECT_NEAR(cx, 20.3, kNoiseFreeTolerance);
  }
  ASSERT_EQ(circle_center_extrt(grey.get(), 2, 4, 42, 46, nullptr, &cx, &cy, &r), 1);
  EXPECT_NEAR(cy, 24.6, kNoiseFreeTolerance);
}

// Everything that is not one whole circle in the rectangle: 0, and the
// outputs keep their values.
TEST_F(TwoCircles, RefusalsWriteNothing) {
  std::mt19937_64 rng(9);
  std::normal_distribution<double> gauss(128, 10);
  std::vector<std::uint8_t> noise(60 * 60);
  for (auto& v : noise) v = static_cast<std::uint8_t>(std::clamp(std::lround(gauss(rng)), 0L, 255L));
  const auto noiseImage = GrayImage(noise, 60, 60);
  const auto blank = GrayImage(std::vector<std::uint8_t>(60 * 60, 200), 60, 60);
  VisImage empty;

  struct Case {
    const char* name;
    const VisImage* image;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"no image", nullptr, 0, 0, 40, 40},
      {"empty image", &empty, 0, 0, 40, 40},
      {"empty rectangle", grey.get(), 10, 10, 10, 40},
      {"inverted rectangle", grey.get(), 42, 46, 2, 4},
      {"rectangle outside the image", grey.get(), 200, 0, 260, 40},
      {"rectangle left of the image", grey.get(), -100, 0, -10, 40},
      {"rectangle too small", grey.get(), 17, 21, 24, 28},
      {"circle cut by the border", grey.get(), 0, 0, 22, 46},
      {"region over both circles", grey.get(), 0, 0, 120, 50},
      {"blank region", blank.get(), 0, 0, 60, 60},
      {"region of noise", noiseImage.get(), 0, 0, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found f = Search(c.image, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(f.ok, 0);
    EXPECT_EQ(f.cx, -1);
    EXPECT_EQ(f.cy, -1);
    EXPECT_EQ(f.r, -1);
  }
  int filter = 2;
  float x = -1;
  EXPECT_EQ(circle_center_extrt(grey.get(), 2, 4, 42, 46, &filter, nullptr, &x, &x), 0);
  EXPECT_EQ(circle_center_extrt(grey.get(), 2, 4, 42, 46, &filter, &x, nullptr, &x), 0);
  EXPECT_EQ(circle_center_extrt(grey.get(), 2, 4, 42, 46, &filter, &x, &x, nullptr), 0);
  EXPECT_EQ(circle_center_extrt_error(grey.get(), 2, 4, 42, 46, &filter, &x, &x, &x, nullptr, &x), 0);
  EXPECT_EQ(circle_center_extrt_error(grey.get(), 2, 4, 42, 46, &filter, &x, &x, &x, &x, nullptr), 0);
  EXPECT_EQ(circle_center_extrt_error(grey.get(), 0, 0, 120, 50, &filter, &x, &x, &x, &x, &x), 0);
  EXPECT_EQ(x, -1);
}

// The variant with standard errors returns the same circle as the plain
// call, and its errors describe the centre's scatter over repeated noise:
// on 200 images of one disc per condition the RMS of the reported error
// agrees with the observed scatter to within the sampling error of 200
// draws and a little model error (20 %), for x and y alike.
TEST(CircleCenterError, StandardErrorsMatchTheScatterOverRepeatedNoise) {
  struct Case {
    const char* name;
    double radius, blur, noise;
    bool dark, uneven;
  };
  const Case cases[] = {
      {"dark R6 blur 1 noise 5", 6, 1.0, 5, true, false},
      {"light R12 blur 0.5 noise 10 uneven", 12, 0.5, 10, false, true},
      {"dark R25 sharp noise 2", 25, 0.0, 2, true, false},
  };
  constexpr int kImages = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mensura::test::areadisc::Scene sc;
    sc.radius = c.radius;
    sc.width = sc.height = static_cast<int>(2 * c.radius + 12);
    sc.cx = 0.5 * (sc.width - 1) + 0.31;
    sc.cy = 0.5 * (sc.height - 1) - 0.17;
    sc.ground = c.dark ? 190 : 60;
    sc.disc = c.dark ? 60 : 190;
    if (c.uneven) sc.shadeX = 0.2 / sc.width;
    sc.blur = c.blur;
    sc.noise = c.noise;
    std::mt19937_64 rng(61);
    double scatterX = 0, scatterY = 0, reportedX = 0, reportedY = 0;
    for (int i = 0; i < kImages; ++i) {
      const auto image = GrayImage(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height);
      int filter = 2;
      float cx = 0, cy = 0, r = 0, ex = 0, ey = 0;
      ASSERT_EQ(circle_center_extrt_error(image.get(), 0, 0, sc.width, sc.height, &filter, &cx, &cy, &r, &ex, &ey), 1);
      float px = 0, py = 0, pr = 0;
      ASSERT_EQ(circle_center_extrt(image.get(), 0, 0, sc.width, sc.height, &filter, &px, &py, &pr), 1);
      EXPECT_EQ(cx, px);
      EXPECT_EQ(cy, py);
      EXPECT_EQ(r, pr);
      scatterX += (cx - sc.cx) * (cx - sc.cx);
      scatterY += (cy - sc.cy) * (cy - sc.cy);
      reportedX += ex * ex;
      reportedY += ey * ey;
    }
    EXPECT_NEAR(std::sqrt(reportedX / scatterX), 1.0, 0.2);
    EXPECT_NEAR(std::sqrt(reportedY / scatterY), 1.0, 0.2);
  }
}

}  // namespace
