// The blurred-disc fit's internals: the pixel sums and the fit on their
// portable paths against the vector ones (the seam holds the vector paths
// back, so the portable code runs on every machine), the edge's exact forms
// against its Gaussian ones where they are taken for each other, the pixel
// blur's edge against the kernel-weighted pixel areas it stands for, and a fit
// with the lighting dropped from the normal equations against one that
// holds it from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "area_disc.h"
#include "disc_fit.h"
#include "disc_fit_parts.h"

namespace {

using mensura::vision::detail::DiscFitInfo;
using mensura::vision::detail::DiscModel;
using mensura::vision::detail::EdgeForm;

// Holds the vector paths back for the lifetime of the object.
struct ScalarPaths {
  ScalarPaths() { mensura::vision::detail::ForceScalarPaths(true); }
  ~ScalarPaths() { mensura::vision::detail::ForceScalarPaths(false); }
  ScalarPaths(const ScalarPaths&) = delete;
  ScalarPaths& operator=(const ScalarPaths&) = delete;
};

// Row sums over spans of every length up to a few vector widths, at every
// offset, with the row ending right after the span (no reading past it)
// and with room after it; the 1024-pixel chunks of the vector path too.
TEST(DiscFitSums, VectorRowSumsEqualTheScalarOnes) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> row(2600);
  for (auto& v : row) v = static_cast<std::uint8_t>(byte(rng));
  auto check = [&](int xa, int xb, long long readable) {
    const auto vec = mensura::vision::detail::SumRow(row.data(), xa, xb, readable);
    mensura::vision::detail::PixelRowSums scalar;
    {
      const ScalarPaths hold;
      scalar = mensura::vision::detail::SumRow(row.data(), xa, xb, readable);
    }
    long long v = 0, xv = 0, vv = 0;
    for (int x = xa; x <= xb; ++x) {
      v += row[static_cast<std::size_t>(x)];
      xv += static_cast<long long>(x) * row[static_cast<std::size_t>(x)];
      vv += row[static_cast<std::size_t>(x)] * row[static_cast<std::size_t>(x)];
    }
    EXPECT_EQ(vec.v, v);
    EXPECT_EQ(vec.xv, xv);
    EXPECT_EQ(vec.vv, vv);
    EXPECT_EQ(scalar.v, v);
    EXPECT_EQ(scalar.xv, xv);
    EXPECT_EQ(scalar.vv, vv);
  };
  for (int xa = 0; xa < 20; ++xa) {
    for (int len = 0; len <= 70; ++len) {
      SCOPED_TRACE("from " + std::to_string(xa) + ", " + std::to_string(len) + " pixels");
      check(xa, xa + len - 1, xa + len);
      check(xa, xa + len - 1, static_cast<long long>(row.size()));
    }
  }
  check(7, 2500, 2501);
  check(0, 2599, 2600);
}

// A region of the area renderer as grey bytes.
std::vector<std::uint8_t> Rendered(const mensura::test::areadisc::Scene& sc, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  return mensura::test::areadisc::Render(sc, rng);
}

DiscModel StartNear(const mensura::test::areadisc::Scene& sc) {
  DiscModel m;
  m.cx = sc.cx + 0.3;
  m.cy = sc.cy - 0.2;
  m.r = sc.radius + 0.4;
  m.v = 1 - mensura::vision::detail::kPixelVariance;
  m.b0 = sc.ground;
  m.a = sc.disc - sc.ground;
  return m;
}

struct FitCase : mensura::test::NamedRow {
  double radius, blur, noise, shade;
};

class DiscFitPaths : public ::testing::TestWithParam<FitCase> {};

// The whole fit on the portable paths ends where the vector one does: the
// sums are exact either way, and the float evaluation of the edge differs
// in its rounding alone (AVX2 contracts products into FMAs).
TEST_P(DiscFitPaths, ScalarFitEndsWhereTheVectorFitDoes) {
  constexpr double kTolerance = 2e-4;  // px, far below any centre's error
  const FitCase& c = GetParam();
  mensura::test::areadisc::Scene sc;
  sc.width = sc.height = static_cast<int>(2 * c.radius + 14);
  sc.cx = 0.5 * sc.width + 0.37;
  sc.cy = 0.5 * sc.height - 0.21;
  sc.radius = c.radius;
  sc.blur = c.blur;
  sc.noise = c.noise;
  sc.shadeX = c.shade;
  const std::vector<std::uint8_t> px = Rendered(sc, 11);
  DiscModel vec = StartNear(sc), scalar = vec;
  DiscFitInfo vecInfo, scalarInfo;
  ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, vec, vecInfo));
  {
    const ScalarPaths hold;
    ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, scalar, scalarInfo));
  }
  EXPECT_NEAR(scalar.cx, vec.cx, kTolerance);
  EXPECT_NEAR(scalar.cy, vec.cy, kTolerance);
  EXPECT_NEAR(scalar.r, vec.r, kTolerance);
  EXPECT_NEAR(scalarInfo.rms, vecInfo.rms, 1e-3 * (vecInfo.rms + 1));
  EXPECT_EQ(scalarInfo.samples, vecInfo.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscFitPaths,
    ::testing::Values(FitCase{{"SharpR6"}, 6, 0.0, 0, 0}, FitCase{{"BlurredR12Noisy"}, 12, 1.5, 5, 0},
                      FitCase{{"LightBlurR30Uneven"}, 30, 0.4, 2, 0.003}, FitCase{{"StrongBlurR5Noisy"}, 5, 2.5, 10, 0},
                      // Pixel values blurred at 0.5 and 0.7 px: the lens fit's blur falls
                      // in the range where the pixel blur's edge takes a step.
                      FitCase{{"PixelBlurR9"}, 9, 0.5, 0, 0}, FitCase{{"PixelBlurR20NoisyUneven"}, 20, 0.7, 2, 0.003}),
    mensura::test::CaseName());

// The edge of one sample as a form evaluates it: the residual column with
// grey value 0 is minus the model's value.
float EdgeValue(EdgeForm form, const DiscModel& m, float x, float y) {
  float cols[mensura::vision::detail::kDiscParams + 1];
  mensura::vision::detail::EdgeSample(form, m, x, y, 0.0f, cols);
  return -cols[mensura::vision::detail::kDiscParams];
}

// Across the edge of a disc, in every direction: from a blur of 0.7 px on
// the whole pixel is taken as one Gaussian, within 6.5e-4 of the contrast
// of the exact two boxes; the narrower box as a Gaussian of its variance
// stays within 3e-4 of the contrast where it is taken so.
TEST(DiscFitEdge, GaussianFormsStayWithinTheirErrorOfTheExactEdge) {
  DiscModel m;
  m.cx = 0.13;
  m.cy = -0.27;
  m.r = 9.4;
  m.b0 = 0;
  m.a = 1;
  double worstWhole = 0, worstBox = 0;
  for (double blur : {0.7, 1.0, 1.5, 2.5}) {
    m.v = blur * blur;
    for (int k = 0; k < 72; ++k) {
      const double phi = 2 * std::numbers::pi * k / 72;
      for (double u = -4 * blur; u <= 4 * blur; u += 0.05) {
        const float x = static_cast<float>(m.cx + (m.r + u) * std::cos(phi));
        const float y = static_cast<float>(m.cy + (m.r + u) * std::sin(phi));
        const float exact = EdgeValue(EdgeForm::kTwoBoxes, m, x, y);
        worstWhole =
            std::max(worstWhole, std::abs(static_cast<double>(EdgeValue(EdgeForm::kGaussian, m, x, y) - exact)));
        worstBox =
            std::max(worstBox, std::abs(static_cast<double>(EdgeValue(EdgeForm::kBoxGaussian, m, x, y) - exact)));
      }
    }
  }
  EXPECT_LT(worstWhole, 6.5e-4 + 1e-5);  // and the float rounding
  EXPECT_LT(worstBox, 3e-4 + 1e-5);
  // Sharp focus: the narrower box is taken as a Gaussian only where it is
  // narrow (near the axes), and there it stays within 3e-4 of the exact edge.
  m.v = 0;
  for (double phi : {0.0, 0.005, 0.01, 0.015}) {
    for (double u = -1; u <= 1; u += 0.02) {
      const float x = static_cast<float>(m.cx + (m.r + u) * std::cos(phi));
      const float y = static_cast<float>(m.cy + (m.r + u) * std::sin(phi));
      EXPECT_NEAR(EdgeValue(EdgeForm::kBoxGaussian, m, x, y), EdgeValue(EdgeForm::kTwoBoxes, m, x, y), 3e-4 + 1e-5);
    }
  }
}

// The pixel blur's edge against its definition: the sharp disc's exact
// pixel areas, of the pixel and of the pixels shifted by whole pixels,
// weighted by the discrete Gaussian kernel (the area renderer's), in every
// direction across the edge of a disc large enough that its curvature
// leaves under 3e-4 of the contrast. Without blur it is the lens's edge,
// the pixel's two boxes; its slope is that of its values.
TEST(DiscFitEdge, PixelBlurEdgeIsTheKernelWeightedSumOfShiftedPixelAreas) {
  DiscModel m;
  m.cx = 0.13;
  m.cy = -0.27;
  m.r = 400;
  m.b0 = 0;
  m.a = 1;
  auto value = [](const DiscModel& q, double x, double y) {
    float cols[mensura::vision::detail::kDiscParams + 1];
    mensura::vision::detail::PixelBlurSample(q, static_cast<float>(x), static_cast<float>(y), 0.0f, cols);
    return -static_cast<double>(cols[mensura::vision::detail::kDiscParams]);
  };
  for (double blur : {0.0, 0.3, 0.5, 0.7, 0.85}) {
    SCOPED_TRACE("blur " + std::to_string(blur));
    m.v = blur * blur;
    const std::vector<double> kernel = mensura::test::areadisc::DiscreteGaussian(std::max(blur, 1e-3));
    const int reach = static_cast<int>(kernel.size()) / 2;
    double worst = 0, worstSlope = 0;
    for (int k = 0; k < 90; ++k) {
      const double phi = 2 * std::numbers::pi * k / 90 + 0.013;
      for (double u = -3.5; u <= 3.5; u += 0.037) {
        const double x = m.cx + (m.r - u) * std::cos(phi), y = m.cy + (m.r - u) * std::sin(phi);
        double expected = 0;
        for (int i = -reach; i <= reach; ++i) {
          for (int j = -reach; j <= reach; ++j) {
            const double weight = kernel[static_cast<size_t>(i + reach)] * kernel[static_cast<size_t>(j + reach)];
            if (weight < 1e-12) continue;
            const double dx = x - i - m.cx, dy = y - j - m.cy;
            expected += weight * mensura::test::areadisc::DiscRectArea(m.r, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
          }
        }
        worst = std::max(worst, std::abs(value(m, x, y) - expected));
        // d model / d cx against the values' central difference, away from
        // the axes, where the slope has kinks a pixel's width apart.
        if (std::min(std::abs(std::cos(phi)), std::abs(std::sin(phi))) > 0.2) {
          float cols[mensura::vision::detail::kDiscParams + 1];
          mensura::vision::detail::PixelBlurSample(m, static_cast<float>(x), static_cast<float>(y), 0.0f, cols);
          DiscModel left = m, right = m;
          left.cx -= 2e-3;
          right.cx += 2e-3;
          worstSlope = std::max(worstSlope, std::abs(cols[0] - (value(right, x, y) - value(left, x, y)) / 4e-3));
        }
        if (blur == 0) {
          EXPECT_NEAR(value(m, x, y), EdgeValue(EdgeForm::kTwoBoxes, m, static_cast<float>(x), static_cast<float>(y)),
                      1e-3);
        }
      }
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_LT(worstSlope, 0.02);
  }
}

// J' r and r' r under the pixel blur's edge on the portable path equal the
// vector path's to the float rounding, over a region's whole partition, at
// blurs where the kernel keeps one, two and three taps on either side.
TEST(DiscFitEdge, PixelBlurGradientScalarPathEqualsTheVectorPath) {
  mensura::test::areadisc::Scene sc;
  sc.width = 47;
  sc.height = 44;
  sc.cx = 23.3;
  sc.cy = 21.8;
  sc.radius = 14.2;
  sc.ground = 60;
  sc.disc = 200;
  sc.blur = 0.6;
  sc.noise = 3;
  sc.shadeY = 0.004;
  const std::vector<std::uint8_t> px = Rendered(sc, 17);
  const double ox = 0.5 * (sc.width - 1), oy = 0.5 * (sc.height - 1);
  for (double v : {0.03, 0.12, 0.45}) {
    SCOPED_TRACE("v " + std::to_string(v));
    DiscModel m = StartNear(sc);
    m.cx -= ox;
    m.cy -= oy;
    m.v = v;
    m.ky = 0.004;
    mensura::vision::detail::FitScratch& scratch = mensura::vision::detail::ThreadScratch().fit;
    mensura::vision::detail::Partition part;
    mensura::vision::detail::Split(px.data(), sc.width, sc.height, sc.width, ox, oy, m, 2.5, false, scratch, part);
    ASSERT_GT(part.samples, 100);
    mensura::vision::detail::Pass vec, scalar;
    mensura::vision::detail::PixelBlurGradient(m, part, scratch, vec);
    {
      const ScalarPaths hold;
      mensura::vision::detail::PixelBlurGradient(m, part, scratch, scalar);
    }
    const double scale = vec.jtr.norm();
    for (int k = 0; k < mensura::vision::detail::kDiscParams; ++k)
      EXPECT_NEAR(scalar.jtr[k], vec.jtr[k], 1e-5 * scale) << "parameter " << k;
    EXPECT_NEAR(scalar.cost, vec.cost, 1e-5 * vec.cost);
  }
}

// The fit's edge is a camera's: discs blurred as a lens blurs them, before
// the pixels integrate the scene (the area renderer's lens: exact areas of
// the disc in fine cells, weighted by the continuous Gaussian over each
// pixel), are fitted without bias and with their blur, at the light blurs
// where the pixel's box and the blur are of a size and the edge's exact
// forms take part. Rounded to 8 bits, without noise: the rounding alone
// leaves about 0.0015 px here.
TEST(DiscFitEdge, LensBlurredDiscsGiveTheirCentreAndBlur) {
  constexpr double kCentreTolerance = 0.003;  // px, RMS over the sub-pixel positions
  // Each disc's fitted blur variance within 4 % of the edge's whole
  // variance, blur and pixel (2 % of its width); its half-level radius within
  // 0.01 px.
  constexpr double kBlurTolerance = 0.04, kRadiusTolerance = 0.01;
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (double radius : {6.3, 17.8}) {
    for (double blur : {0.3, 0.5, 0.7, 1.0}) {
      SCOPED_TRACE("radius " + std::to_string(radius) + ", blur " + std::to_string(blur));
      double sum = 0;
      constexpr int kDiscs = 8;
      for (int i = 0; i < kDiscs; ++i) {
        mensura::test::areadisc::Scene sc;
        sc.width = sc.height = static_cast<int>(2 * radius + 14);
        sc.cx = 0.5 * sc.width + unit(rng);
        sc.cy = 0.5 * sc.height + unit(rng);
        sc.radius = radius;
        sc.blur = blur;
        sc.lens = true;
        sc.ground = 40 + 20 * unit(rng);
        sc.disc = 200 - 20 * unit(rng);
        const std::vector<std::uint8_t> px = Rendered(sc, 3);
        DiscModel m = StartNear(sc);
        DiscFitInfo info;
        ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, m, info,
                                                            {.holdLighting = true}));
        sum += std::pow(m.cx - sc.cx, 2) + std::pow(m.cy - sc.cy, 2);
        EXPECT_NEAR(m.v, blur * blur, kBlurTolerance * (blur * blur + mensura::vision::detail::kPixelVariance))
            << "disc " << i;
        // The half level of the blurred edge lies inside the sharp disc's.
        EXPECT_NEAR(m.r, radius - (m.v + mensura::vision::detail::kPixelVariance) / (2 * radius), kRadiusTolerance)
            << "disc " << i;
      }
      EXPECT_LT(std::sqrt(sum / kDiscs), kCentreTolerance);
    }
  }
}

// Discs whose pixel values were blurred after integration (the area
// renderer's discrete kernel) are fitted with the pixel blur's edge where it
// differs from the lens's, at blurs of 0.5 to 0.7 px: their centre to within
// about the rounding's bound (the lens's edge leaves 2 to 3 times it: 0.0044
// to 0.0062 px on the small discs, 0.002 to 0.0024 on the large ones), and
// the kernel's variance, which the lens's edge takes 0.05 to 0.14 px^2 too
// low.
TEST(DiscFitEdge, PixelBlurredDiscsGiveTheirCentreAndBlur) {
  constexpr double kBlurTolerance = 0.06;  // px^2
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (double radius : {5.6, 17.8}) {
    const double centreTolerance = radius < 10 ? 0.0025 : 0.0012;  // px, RMS over the sub-pixel positions
    for (double blur : {0.5, 0.6, 0.7}) {
      SCOPED_TRACE("radius " + std::to_string(radius) + ", blur " + std::to_string(blur));
      double sum = 0;
      constexpr int kDiscs = 12;
      for (int i = 0; i < kDiscs; ++i) {
        mensura::test::areadisc::Scene sc;
        sc.width = sc.height = static_cast<int>(2 * radius + 12);
        sc.cx = 0.5 * sc.width + unit(rng);
        sc.cy = 0.5 * sc.height + unit(rng);
        sc.radius = radius;
        sc.blur = blur;
        const bool dark = i % 2 == 0;
        sc.ground = dark ? 190 - 20 * unit(rng) : 50 + 20 * unit(rng);
        sc.disc = dark ? 50 + 20 * unit(rng) : 190 - 20 * unit(rng);
        const std::vector<std::uint8_t> px = Rendered(sc, 3);
        DiscModel m = StartNear(sc);
        DiscFitInfo info;
        ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, m, info,
                                                            {.holdLighting = true}));
        sum += std::pow(m.cx - sc.cx, 2) + std::pow(m.cy - sc.cy, 2);
        EXPECT_NEAR(m.v, blur * blur, kBlurTolerance) << "disc " << i;
      }
      EXPECT_LT(std::sqrt(sum / kDiscs), centreTolerance);
    }
  }
}

// The evenly lit fit taken from the normal equations of the fit with the
// slopes free lands where a fit that holds the lighting from the start
// does, to well below the centre's error, and its statistic is small;
// under a real fall-off the statistic is large.
TEST(DiscFitRestrict, DroppedLightingMatchesAFitThatHoldsIt) {
  for (double noise : {2.0, 10.0}) {
    SCOPED_TRACE("noise " + std::to_string(noise));
    mensura::test::areadisc::Scene sc;
    sc.width = 40;
    sc.height = 37;
    sc.cx = 19.6;
    sc.cy = 18.3;
    sc.radius = 11;
    sc.ground = 60;
    sc.disc = 190;
    sc.blur = 1.0;
    sc.noise = noise;
    const std::vector<std::uint8_t> px = Rendered(sc, 5);
    DiscModel lit = StartNear(sc), held = lit;
    DiscFitInfo litInfo, heldInfo;
    ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, lit, litInfo));
    ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(px.data(), sc.width, sc.height, sc.width, held, heldInfo,
                                                        {.holdLighting = true}));
    mensura::vision::detail::Restricted even;
    ASSERT_TRUE(mensura::vision::detail::RestrictFit(lit, litInfo, mensura::vision::detail::kLightingBits, even));
    EXPECT_NEAR(even.model.cx, held.cx, 0.05 * heldInfo.centreErrorX + 1e-4);
    EXPECT_NEAR(even.model.cy, held.cy, 0.05 * heldInfo.centreErrorY + 1e-4);
    EXPECT_EQ(even.model.kx, 0);
    EXPECT_EQ(even.model.ky, 0);
    EXPECT_NEAR(even.errorX, heldInfo.centreErrorX, 0.02 * heldInfo.centreErrorX);
    EXPECT_LT(even.statistic, 13.8);  // chi-square(2) at 0.1 %
    // The same disc under a fall-off of 10 % from the middle to the edge.
    sc.shadeX = 0.2 / sc.width;
    const std::vector<std::uint8_t> shaded = Rendered(sc, 5);
    DiscModel m = StartNear(sc);
    DiscFitInfo info;
    ASSERT_TRUE(mensura::vision::detail::FitBlurredDisc(shaded.data(), sc.width, sc.height, sc.width, m, info));
    ASSERT_TRUE(mensura::vision::detail::RestrictFit(m, info, mensura::vision::detail::kLightingBits, even));
    EXPECT_GT(even.statistic, 50);
  }
}

}  // namespace
