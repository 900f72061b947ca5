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
  for (bool lens : {false, true}) {
    for (double blur : {0.0, 0.5, 2.5}) {
      SCOPED_TRACE(testing::Message() << (lens ? "lens, blur " : "pixels, blur ") << blur);
      sc.blur = blur;
      sc.lens = lens;
      double sum = 0;
      for (double v : mensura::test::areadisc::ExpectedImage(sc)) sum += sc.ground - v;
      EXPECT_NEAR(sum, (sc.ground - sc.disc) * std::numbers::pi * sc.radius * sc.radius, 1e-6);
    }
  }
}

// The lens blurs the scene before the pixels integrate it. Across a straight
// edge (a disc so large that its edge is straight to 1e-3 px over the
// kernel) each pixel is then the Gaussian's distribution function integrated
// over the pixel, in closed form, which blurring the pixels misses by several
// per cent of the contrast; and the cells' result converges as they shrink.
TEST(AreaDisc, LensMatchesTheCameraOfAStraightEdgeAndConverges) {
  auto primitive = [](double t, double s) {  // of Phi(t / s)
    return t * 0.5 * std::erfc(-t / (s * std::numbers::sqrt2)) +
           s * std::exp(-0.5 * t * t / (s * s)) / std::sqrt(2 * std::numbers::pi);
  };
  for (double blur : {0.3, 0.5, 0.7, 1.5}) {
    SCOPED_TRACE(blur);
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 24;
    sc.radius = 5000;
    sc.cx = 11.37 + sc.radius;  // the edge crosses row 12 at x = 11.37, the disc to its right
    sc.cy = 12;
    sc.ground = 0;
    sc.disc = 1;
    sc.blur = blur;
    sc.lens = true;
    const std::vector<double> image = mensura::test::areadisc::ExpectedImage(sc);
    sc.lens = false;
    const std::vector<double> pixels = mensura::test::areadisc::ExpectedImage(sc);
    double worst = 0, worstPixels = 0;
    for (int x = 0; x < sc.width; ++x) {
      const double e = sc.cx - sc.radius;
      const double expected = primitive(x + 0.5 - e, blur) - primitive(x - 0.5 - e, blur);
      const size_t i = static_cast<size_t>(12 * sc.width + x);
      worst = std::max(worst, std::abs(image[i] - expected));
      worstPixels = std::max(worstPixels, std::abs(pixels[i] - expected));
    }
    EXPECT_LT(worst, 2e-4);
    if (blur < 1) {
      EXPECT_GT(worstPixels, 1e-2);
    }
  }
  for (double blur : {0.3, 0.7, 2.5}) {
    SCOPED_TRACE(blur);
    mensura::test::areadisc::Scene sc;
    sc.width = sc.height = 40;
    sc.cx = 19.31;
    sc.cy = 20.77;
    sc.radius = 7.6;
    sc.ground = 0;
    sc.disc = 1;
    sc.shadeX = 0.004;
    sc.blur = blur;
    sc.lens = true;
    const std::vector<double> image = mensura::test::areadisc::ExpectedImage(sc);
    sc.subdivision = 48;
    const std::vector<double> fine = mensura::test::areadisc::ExpectedImage(sc);
    double worst = 0;
    for (size_t i = 0; i < fine.size(); ++i) worst = std::max(worst, std::abs(image[i] - fine[i]));
    EXPECT_LT(worst, 1e-3);
  }
}

}  // namespace
