// The exact area of a disc inside a rectangle, the model-free core of the
// accuracy renderer (area_disc.h), and sharp discs drawn with it for tests
// that only need a target with known centres.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// One sharp disc of RenderDiscs; pixel (x, y) is the unit square centred at (x, y).
struct Disc {
  double cx, cy, radius;
};

// Grey bytes, row-major, top row first: discs of grey level `disc` on a
// `ground`, each pixel's value from the exact area of it the discs cover
// (which must not overlap), with no blur and no noise.
inline std::vector<std::uint8_t> RenderDiscs(int width, int height, const std::vector<Disc>& discs, double ground,
                                             double disc) {
  std::vector<double> covered(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0);
  for (const Disc& d : discs) {
    const int x0 = std::max(0, static_cast<int>(std::floor(d.cx - d.radius)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(d.cx + d.radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(d.cy - d.radius)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(d.cy + d.radius)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x - d.cx, dy = y - d.cy;
        covered[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] +=
            DiscRectArea(d.radius, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
      }
    }
  }
  std::vector<std::uint8_t> grey(covered.size());
  for (size_t i = 0; i < covered.size(); ++i)
    grey[i] = static_cast<std::uint8_t>(
        std::clamp(std::lround(ground + (disc - ground) * std::min(1.0, covered[i])), 0L, 255L));
  return grey;
}

}  // namespace mensura::test::areadisc
