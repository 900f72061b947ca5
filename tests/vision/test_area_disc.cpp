// The independent circle renderer that the accuracy checks rely on: exact
// disc/pixel areas against dense supersampling and against the disc's whole
// area, and the blur kernel's mass and variance.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "area_disc.h"

namespace {

// Fraction of an n x n grid of sample points of the unit pixel centred at
// (px, py) that falls inside the disc: an estimate with an error of about
// one row of samples, 1 / n.
double Supersampled(double R, double cx, double cy, int px, int py, int n) {
  int inside = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = px - 0.5 + (i + 0.5) / n - cx, y = py - 0.5 + (j + 0.5) / n - cy;
      inside += x * x + y * y < R * R;
    }
  }
  return static_cast<double>(inside) / (static_cast<double>(n) * n);
}

TEST(AreaDisc, PixelAreasMatchSupersamplingAndSumToTheDisc) {
  struct Case {
    const char* name;
    double radius, cx, cy;
  };
  const Case cases[] = {
      {"small, off centre", 0.7, 5.31, 4.87},  // the disc lies inside a few pixels
      {"radius 4", 4.0, 10.13, 9.62},
      {"centre on a pixel corner", 6.5, 10.5, 10.5},
      {"radius 12.3", 12.3, 20.77, 19.08},
  };
  constexpr int kSamples = 400;
  constexpr double kSampleTolerance = 2.0 / kSamples;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double total = 0, worst = 0;
    for (int y = 0; y < 42; ++y) {
      for (int x = 0; x < 42; ++x) {
        const double dx = x - c.cx, dy = y - c.cy;
        const double area = mensura::test::areadisc::DiscRectArea(c.radius, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
        ASSERT_GE(area, -1e-12);
        ASSERT_LE(area, 1 + 1e-12);
        total += area;
        if (std::abs(std::hypot(dx, dy) - c.radius) < 1.5) {
          worst = std::max(worst, std::abs(area - Supersampled(c.radius, c.cx, c.cy, x, y, kSamples)));
        }
      }
    }
    EXPECT_LT(worst, kSampleTolerance);
    EXPECT_NEAR(total, std::numbers::pi * c.radius * c.radius, 1e-9);
  }
}

TEST(AreaDisc, BlurKernelHasUnitMassAndTheBlurAsVariance) {
  for (double blur : {0.3, 0.7, 1.5, 2.5}) {
    SCOPED_TRACE(blur);
    const std::vector<double> k = mensura::test::areadisc::DiscreteGaussian(blur);
    const int c = static_cast<int>(k.size()) / 2;
    double mass = 0, variance = 0;
    for (int i = 0; i < static_cast<int>(k.size()); ++i) {
      mass += k[static_cast<size_t>(i)];
      variance += k[static_cast<size_t>(i)] * (i - c) * (i - c);
    }
    EXPECT_NEAR(mass, 1.0, 1e-12);
    EXPECT_NEAR(variance, blur * blur, 1e-9);
  }
}

// Blur spreads the grey values but keeps their sum: the disc's contrast
// times its area, whatever the blur.
TEST(AreaDisc, BlurKeepsTheDiscsIntegral) {
  mensura::test::areadisc::Scene sc;
  sc.width = sc.height = 60;
  sc.cx = 29.3;
  sc.cy = 30.6;
  sc.radius = 9.4;
  sc.ground = 200;
  sc.disc = 50;
  for (double blur : {0.0, 0.5, 2.5}) {
    SCOPED_TRACE(blur);
    sc.blur = blur;
    double sum = 0;
    for (double v : mensura::test::areadisc::ExpectedImage(sc)) sum += sc.ground - v;
    EXPECT_NEAR(sum, (sc.ground - sc.disc) * std::numbers::pi * sc.radius * sc.radius, 1e-6);
  }
}

}  // namespace
