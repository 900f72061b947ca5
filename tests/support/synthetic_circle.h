// Renders calibration circles for the accuracy tests and the benchmark: a
// disc blurred by a Gaussian, integrated exactly over each square pixel,
// under optional uneven lighting, with Gaussian noise, rounded to 8 bits.
//
// The blurred disc's value at distance rho from its centre is the chance that
// a Gaussian step lands inside the disc,
//   P(rho) = integral_{-R}^{R} n_s(x - rho) * erf(sqrt(R^2 - x^2) / (s * sqrt 2)) dx,
// tabulated per (R, s) and interpolated with cubic Hermite segments. Pixels
// near the edge are integrated with 8 x 8 Gauss-Legendre nodes (exact for
// polynomials of degree 15; the integrand is smooth at the scale s); pixels
// far from it are flat.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace mensura::test::synthetic {

class DiscProfile {
 public:
  DiscProfile(double radius, double blur) : m_r(radius), m_s(blur) {
    m_lo = std::max(0.0, m_r - kReach * m_s);
    m_hi = m_r + kReach * m_s;
    const int n = static_cast<int>(std::ceil((m_hi - m_lo) / kStep)) + 1;
    m_value.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) m_value[static_cast<size_t>(i)] = Integrate(m_lo + i * kStep);
  }

  double Radius() const { return m_r; }
  double Blur() const { return m_s; }
  // Range outside which the profile is 1 (inside) or 0 (outside) to 1e-15.
  double Inner() const { return m_lo; }
  double Outer() const { return m_hi; }

  double operator()(double rho) const {
    if (rho <= m_lo) return m_lo > 0 ? 1.0 : m_value.front();
    if (rho >= m_hi) return 0.0;
    const double u = (rho - m_lo) / kStep;
    const int i = std::min(static_cast<int>(u), static_cast<int>(m_value.size()) - 2);
    const double t = u - i;
    auto at = [&](int k) {
      return m_value[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(m_value.size()) - 1))];
    };
    const double p0 = at(i), p1 = at(i + 1);
    const double m0 = 0.5 * (at(i + 1) - at(i - 1)), m1 = 0.5 * (at(i + 2) - at(i));
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
  }

 private:
  static constexpr double kReach = 9.0;
  static constexpr double kStep = 0.01;

  // P(rho) by Simpson's rule in t with x = R sin t, which removes the square
  // root's infinite slope at x = +-R.
  double Integrate(double rho) const {
    const double a = std::asin(std::clamp((rho - kReach * m_s) / m_r, -1.0, 1.0));
    const double b = std::asin(std::clamp((rho + kReach * m_s) / m_r, -1.0, 1.0));
    if (b <= a) return 0.0;
    constexpr int kIntervals = 800;
    const double h = (b - a) / kIntervals;
    const double norm = 1.0 / (m_s * std::sqrt(2 * std::numbers::pi));
    auto f = [&](double t) {
      const double x = m_r * std::sin(t), c = m_r * std::cos(t);
      const double g = (x - rho) / m_s;
      return norm * std::exp(-0.5 * g * g) * std::erf(c / (m_s * std::numbers::sqrt2)) * c;
    };
    double sum = f(a) + f(b);
    for (int k = 1; k < kIntervals; ++k) sum += f(a + k * h) * (k % 2 ? 4 : 2);
    return sum * h / 3;
  }

  double m_r, m_s, m_lo, m_hi;
  std::vector<double> m_value;
};

struct Scene {
  int width = 100, height = 100;
  double cx = 50, cy = 50;        // disc centre, pixel (x, y) centred at (x, y)
  double ground = 214;            // grey level of the ground
  double disc = 34;               // grey level of the disc
  double shadeX = 0, shadeY = 0;  // relative change of the lighting per pixel from the image centre
  double noise = 0;               // standard deviation of the Gaussian noise, grey levels
};

// Grey bytes, row-major, top row first.
inline std::vector<std::uint8_t> Render(const Scene& sc, const DiscProfile& profile, std::mt19937_64& rng) {
  static constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                       -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                       0.7966664774136267,  0.9602898564975363};
  static constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                         0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                         0.2223810344533745, 0.1012285362903763};
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<std::uint8_t> out(static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height));
  const double mx = 0.5 * (sc.width - 1), my = 0.5 * (sc.height - 1);
  const double reachIn = profile.Inner() - 0.75, reachOut = profile.Outer() + 0.75;
  for (int y = 0; y < sc.height; ++y) {
    for (int x = 0; x < sc.width; ++x) {
      const double d = std::hypot(x - sc.cx, y - sc.cy);
      double coverage;
      if (d >= reachOut) {
        coverage = 0;
      } else if (d <= reachIn) {
        coverage = 1;
      } else {
        coverage = 0;
        for (int i = 0; i < 8; ++i) {
          for (int j = 0; j < 8; ++j) {
            const double px = x + 0.5 * kNodes[i] - sc.cx, py = y + 0.5 * kNodes[j] - sc.cy;
            coverage += kWeights[i] * kWeights[j] * profile(std::hypot(px, py));
          }
        }
        coverage *= 0.25;
      }
      const double light = 1.0 + sc.shadeX * (x - mx) + sc.shadeY * (y - my);
      double v = light * (sc.ground + (sc.disc - sc.ground) * coverage);
      if (sc.noise > 0) v += sc.noise * gauss(rng);
      out[static_cast<size_t>(y) * static_cast<size_t>(sc.width) + static_cast<size_t>(x)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return out;
}

// Lower bound of the 2-D RMS centre error of any unbiased estimator for a
// blurred disc in white noise: sqrt(2) times the per-axis bound
// (noise / contrast) * sqrt(2 s_eff / (sqrt(pi) R)), s_eff^2 = s^2 + 1/12.
inline double CentreBound(double noise, double contrast, double blur, double radius) {
  const double sEff = std::sqrt(blur * blur + 1.0 / 12.0);
  return std::numbers::sqrt2 * (noise / contrast) * std::sqrt(2 * sEff / (std::sqrt(std::numbers::pi) * radius));
}

}  // namespace mensura::test::synthetic
