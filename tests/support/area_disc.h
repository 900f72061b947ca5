// A second, independent renderer of calibration circles for accuracy checks:
// it shares no model with the circle fit.
//
// 1. Each pixel takes the exact area of the sharp disc inside its unit square
//    (analytic disc/rectangle intersection), so that with no blur the edge is
//    the pixel-area integral alone.
// 2. The scene is lit: ground and disc levels are scaled by a linear fall-off
//    of the illumination, evaluated at pixel centres.
// 3. With blur > 0 the lit image is convolved with the discrete Gaussian
//    kernel e^-t I_n(t), t = blur^2 (separable, variance exactly blur^2 per
//    axis), on a canvas with a margin wide enough that the crop sees no
//    border.
// 4. Gaussian noise is added and the values are rounded to 8 bits.
//
// The noise-free values before rounding are also available (ExpectedImage),
// which the Cramer-Rao bound of the centre is computed from.
#pragma once

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace mensura::test::areadisc {

// Integral over t in [ta, tb] of clamp(sqrt(R^2 - t^2), lo, hi), for
// -R <= ta <= tb <= R and lo <= hi. The interval is split where the root
// crosses lo or hi; on each piece the integrand is lo, hi or the root, whose
// primitive is (t sqrt(R^2 - t^2) + R^2 asin(t / R)) / 2.
inline double ClampedRootIntegral(double ta, double tb, double lo, double hi, double R) {
  if (tb <= ta) return 0;
  auto root = [R](double t) { return std::sqrt(std::max(0.0, R * R - t * t)); };
  auto primitive = [&](double t) { return 0.5 * (t * root(t) + R * R * std::asin(std::clamp(t / R, -1.0, 1.0))); };
  // Unused cuts stay at tb and give empty pieces.
  std::array<double, 6> cuts;
  cuts.fill(tb);
  int n = 0;
  cuts[n++] = ta;
  for (double v : {lo, hi}) {
    if (v < 0 || v >= R) continue;
    const double t = std::sqrt(R * R - v * v);
    for (double c : {-t, t}) {
      if (c > ta && c < tb) cuts[n++] = c;
    }
  }
  std::sort(cuts.begin(), cuts.end());
  double sum = 0;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double p = cuts[i], q = cuts[i + 1];
    const double mid = root(0.5 * (p + q));
    if (mid <= lo) {
      sum += lo * (q - p);
    } else if (mid >= hi) {
      sum += hi * (q - p);
    } else {
      sum += primitive(q) - primitive(p);
    }
  }
  return sum;
}

// Area of the disc of radius R centred at the origin inside the rectangle
// [x0, x1] x [y0, y1]: the integral over x of the disc's chord clipped to
// [y0, y1], which is clamp(h, y0, y1) - clamp(-h, y0, y1) with h the half
// chord.
inline double DiscRectArea(double R, double x0, double y0, double x1, double y1) {
  const double ta = std::max(x0, -R), tb = std::min(x1, R);
  if (tb <= ta || y1 <= y0) return 0;
  return ClampedRootIntegral(ta, tb, y0, y1, R) + ClampedRootIntegral(ta, tb, -y1, -y0, R);
}

struct Scene {
  int width = 100, height = 100;
  double cx = 50, cy = 50;         // disc centre; pixel (x, y) is the unit square centred at (x, y)
  double radius = 10;              // of the sharp disc
  double ground = 214, disc = 34;  // grey levels under unit illumination
  double shadeX = 0, shadeY = 0;   // relative change of the illumination per pixel from the image centre
  double blur = 0;                 // standard deviation of the optical blur, pixels
  double noise = 0;                // standard deviation of the sensor noise, grey levels
};

// The discrete Gaussian kernel of variance t = blur^2, taps -n .. n with the
// tail beyond n below 1e-12 of the total.
inline std::vector<double> DiscreteGaussian(double blur) {
  const double t = blur * blur;
  std::vector<double> k;
  for (int n = 0;; ++n) {
    const double v = std::exp(-t) * std::cyl_bessel_i(static_cast<double>(n), t);
    k.push_back(v);
    if (n > 0 && v < 1e-13) break;
  }
  std::vector<double> full(2 * k.size() - 1);
  const int c = static_cast<int>(k.size()) - 1;
  for (int i = 0; i <= c; ++i)
    full[static_cast<size_t>(c + i)] = full[static_cast<size_t>(c - i)] = k[static_cast<size_t>(i)];
  return full;
}

// Noise-free grey values of the scene, row-major, before noise and rounding.
inline std::vector<double> ExpectedImage(const Scene& sc) {
  const std::vector<double> kernel = sc.blur > 0 ? DiscreteGaussian(sc.blur) : std::vector<double>{1.0};
  const int m = static_cast<int>(kernel.size()) / 2;  // margin of the canvas
  const int W = sc.width + 2 * m, H = sc.height + 2 * m;
  const double mx = 0.5 * (sc.width - 1), my = 0.5 * (sc.height - 1);
  std::vector<double> canvas(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const double x = X - m, y = Y - m;  // region pixel coordinates
      const double dx = x - sc.cx, dy = y - sc.cy;
      const double d = std::hypot(dx, dy);
      double cover;
      if (d >= sc.radius + 0.75) {
        cover = 0;
      } else if (d <= sc.radius - 0.75) {
        cover = 1;
      } else {
        cover = DiscRectArea(sc.radius, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
      }
      const double light = 1.0 + sc.shadeX * (x - mx) + sc.shadeY * (y - my);
      canvas[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] =
          light * (sc.ground + (sc.disc - sc.ground) * cover);
    }
  }
  // Rows, then columns, keeping only what the crop needs.
  std::vector<double> rows(static_cast<size_t>(sc.width) * static_cast<size_t>(H));
  for (int Y = 0; Y < H; ++Y) {
    for (int x = 0; x < sc.width; ++x) {
      double s = 0;
      for (int k = -m; k <= m; ++k) {
        s += kernel[static_cast<size_t>(k + m)] *
             canvas[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(x + m + k)];
      }
      rows[static_cast<size_t>(Y) * static_cast<size_t>(sc.width) + static_cast<size_t>(x)] = s;
    }
  }
  std::vector<double> out(static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height));
  for (int y = 0; y < sc.height; ++y) {
    for (int x = 0; x < sc.width; ++x) {
      double s = 0;
      for (int k = -m; k <= m; ++k) {
        s += kernel[static_cast<size_t>(k + m)] *
             rows[static_cast<size_t>(y + m + k) * static_cast<size_t>(sc.width) + static_cast<size_t>(x)];
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(sc.width) + static_cast<size_t>(x)] = s;
    }
  }
  return out;
}

// Grey bytes, row-major, top row first: the expected image with noise,
// rounded and clamped to 0 .. 255.
inline std::vector<std::uint8_t> Render(const Scene& sc, std::mt19937_64& rng) {
  const std::vector<double> v = ExpectedImage(sc);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<std::uint8_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const double g = sc.noise > 0 ? v[i] + sc.noise * gauss(rng) : v[i];
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(g), 0L, 255L));
  }
  return out;
}

// Cramer-Rao bound of the 2-D RMS centre error for this image model: the
// inverse Fisher information of (cx, cy) with the radius, the two levels,
// the illumination slopes and (when the image is blurred) the blur unknown.
// The noise is taken as white with variance noise^2 + 1/12, the second term
// being the 8-bit rounding, which no estimator can undo. The derivatives are
// central differences of the noise-free image.
inline double CentreBound(const Scene& sc) {
  if (sc.noise <= 0) return 0;
  constexpr int kParams = 8;  // cx, cy, radius, ground, disc, shadeX, shadeY, blur
  const int used = sc.blur > 0 ? kParams : kParams - 1;
  auto with = [&](int p, double delta) {
    Scene s = sc;
    double* field[kParams] = {&s.cx, &s.cy, &s.radius, &s.ground, &s.disc, &s.shadeX, &s.shadeY, &s.blur};
    *field[p] += delta;
    return ExpectedImage(s);
  };
  const double steps[kParams] = {1e-3, 1e-3, 1e-3, 1e-2, 1e-2, 1e-6, 1e-6, 1e-3};
  const size_t n = static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height);
  Eigen::MatrixXd J(static_cast<Eigen::Index>(n), used);
  for (int p = 0; p < used; ++p) {
    const std::vector<double> up = with(p, steps[p]), down = with(p, -steps[p]);
    for (size_t i = 0; i < n; ++i) J(static_cast<Eigen::Index>(i), p) = (up[i] - down[i]) / (2 * steps[p]);
  }
  const Eigen::MatrixXd fisher = J.transpose() * J / (sc.noise * sc.noise + 1.0 / 12.0);
  const Eigen::MatrixXd cov = fisher.ldlt().solve(Eigen::MatrixXd::Identity(used, used));
  return std::sqrt(cov(0, 0) + cov(1, 1));
}

}  // namespace mensura::test::areadisc
