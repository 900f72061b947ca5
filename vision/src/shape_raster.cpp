#include "shape_raster.h"

#include <algorithm>

namespace mensura::vision::detail {
namespace {

// Boundary ties are broken by testing the centre moved by this much along
// the shape's own +u and +v axes: far below any real geometry, far above the
// rounding of coordinates up to 2^30.
constexpr double kNudge = 1e-6;
// Coefficients below this count as zero: the condition then does not depend
// on the column.
constexpr double kFlat = 1e-12;

// Intersects [lo, hi] with the dx solving L <= k * dx + c <= H.
bool Slab(double k, double c, double L, double H, double& lo, double& hi) {
  if (std::abs(k) < kFlat) return c >= L && c <= H;
  double a = (L - c) / k, b = (H - c) / k;
  if (a > b) std::swap(a, b);
  lo = std::max(lo, a);
  hi = std::min(hi, b);
  return lo <= hi;
}

}  // namespace

double HalfHeight(const ConvexShape& s) {
  const double c = std::abs(std::cos(s.phi)), n = std::abs(std::sin(s.phi));
  if (s.kind == ConvexShape::Rectangle) return 0.5 * (n * s.w + c * s.h);
  const double a = 0.5 * s.w * n, b = 0.5 * s.h * c;
  return std::sqrt(a * a + b * b);
}

bool RowSpan(const ConvexShape& s, int y, std::int64_t& xa, std::int64_t& xb) {
  // A screen offset (dx, dy) from the centre has shape coordinates
  // u = c dx - n dy, v = n dx + c dy: the shape's u axis points along
  // (cos phi, -sin phi) on the screen, counter-clockwise for phi > 0.
  const double c = std::cos(s.phi), n = std::sin(s.phi);
  const double dy = y - s.cy;
  double lo = -1e300, hi = 1e300;
  if (s.kind == ConvexShape::Rectangle) {
    // -w/2 <= u + nudge <= w/2 and -h/2 <= v + nudge <= h/2.
    if (!Slab(c, -n * dy + kNudge, -0.5 * s.w, 0.5 * s.w, lo, hi)) return false;
    if (!Slab(n, c * dy + kNudge, -0.5 * s.h, 0.5 * s.h, lo, hi)) return false;
  } else {
    // ((u + nudge) / A)^2 + ((v + nudge) / B)^2 <= 1 is a quadratic in dx.
    const double ia = 4.0 / (s.w * s.w), ib = 4.0 / (s.h * s.h);
    const double p = -n * dy + kNudge, q = c * dy + kNudge;
    const double qa = c * c * ia + n * n * ib;
    const double qb = c * p * ia + n * q * ib;  // half the linear coefficient
    const double qc = p * p * ia + q * q * ib - 1;
    const double disc = qb * qb - qa * qc;
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    lo = (-qb - root) / qa;
    hi = (-qb + root) / qa;
  }
  const double a = std::ceil(s.cx + lo), b = std::floor(s.cx + hi);
  if (a > b) return false;
  xa = static_cast<std::int64_t>(a);
  xb = static_cast<std::int64_t>(b);
  return true;
}

}  // namespace mensura::vision::detail
