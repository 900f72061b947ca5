#include "mensura/calibration/point_pairs.h"

#include <mensura/korvovis/estimation.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "mensura/calibration/calibration_set.h"

namespace mensura::calibration {
namespace {

using Matrix5 = std::array<std::array<double, 5>, 5>;

// Inverts a symmetric positive definite 5 x 5 matrix by Gauss-Jordan
// elimination with partial pivoting; false when it is (numerically) singular.
bool Invert(Matrix5 a, Matrix5& inv) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) inv[i][j] = i == j ? 1.0 : 0.0;
  double largest = 0;
  for (const auto& row : a)
    for (double v : row) largest = std::max(largest, std::fabs(v));
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  for (int c = 0; c < 5; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 5; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) <= 1e-13 * largest) return false;
    std::swap(a[pivot], a[c]);
    std::swap(inv[pivot], inv[c]);
    const double d = a[c][c];
    for (int j = 0; j < 5; ++j) {
      a[c][j] /= d;
      inv[c][j] /= d;
    }
    for (int r = 0; r < 5; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      if (f == 0) continue;
      for (int j = 0; j < 5; ++j) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  return true;
}

// The two rows of the Jacobian of R(angle) diag(sx, sy) (x, y) + (tx, ty)
// with respect to (angle, sx, sy, ty, tx), the parameters' own order.
void Jacobian(const Parameters& p, double x, double y, double j[2][5]) {
  const double c = std::cos(p[0]), s = std::sin(p[0]), sx = p[1], sy = p[2];
  j[0][0] = -s * sx * x - c * sy * y;
  j[1][0] = c * sx * x - s * sy * y;
  j[0][1] = c * x;
  j[1][1] = s * x;
  j[0][2] = -s * y;
  j[1][2] = c * y;
  j[0][3] = 0;
  j[1][3] = 1;
  j[0][4] = 1;
  j[1][4] = 0;
}

}  // namespace

int NearestWholePixel(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::floor(v + 0.5);
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

std::vector<PointPair> RecordPairs(const CalibrationSet& set) {
  std::vector<PointPair> pairs;
  pairs.reserve(set.m_vecCalibrationItems.size());
  for (const CalibrationItem* item : set.m_vecCalibrationItems)
    pairs.push_back(
        {static_cast<double>(item->ptPixel.x), static_cast<double>(item->ptPixel.y), item->dWorldX, item->dWorldY});
  return pairs;
}

Fit FitOf(const CalibrationSet& set) {
  Fit fit;
  std::copy(set.m_fPixToWorld, set.m_fPixToWorld + 5, fit.pixToWorld.begin());
  std::copy(set.m_fWorldToPix, set.m_fWorldToPix + 5, fit.worldToPix.begin());
  return fit;
}

bool EstimateFit(std::span<const PointPair> pairs, Fit& fit) {
  const int n = static_cast<int>(pairs.size());
  std::vector<double> px(pairs.size()), py(pairs.size()), wx(pairs.size()), wy(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    px[i] = pairs[i].px;
    py[i] = pairs[i].py;
    wx[i] = pairs[i].wx;
    wy[i] = pairs[i].wy;
  }
  float* p = fit.pixToWorld.data();
  float* w = fit.worldToPix.data();
  const int toWorld = camera_par_est(px.data(), py.data(), wx.data(), wy.data(), &n, &p[0], &p[1], &p[2], &p[3], &p[4]);
  const int toPixel = camera_par_est(wx.data(), wy.data(), px.data(), py.data(), &n, &w[0], &w[1], &w[2], &w[3], &w[4]);
  return toWorld != 0 && toPixel != 0;
}

void MapWith(const Parameters& p, double x, double y, double& xOut, double& yOut) {
  float fx = 0, fy = 0;
  affine_trans_point_2d(static_cast<float>(x), static_cast<float>(y), &p[0], &p[1], &p[2], &p[3], &p[4], &fx, &fy);
  xOut = fx;
  yOut = fy;
}

double Residual::Length() const { return std::hypot(dx, dy); }

Residuals ComputeResiduals(std::span<const PointPair> pairs, const Fit& fit) {
  Residuals r;
  r.world.reserve(pairs.size());
  r.pixel.reserve(pairs.size());
  double sumWorld = 0, sumPixel = 0;
  for (const PointPair& pair : pairs) {
    double wx, wy, px, py;
    MapWith(fit.pixToWorld, pair.px, pair.py, wx, wy);
    MapWith(fit.worldToPix, pair.wx, pair.wy, px, py);
    r.world.push_back({wx - pair.wx, wy - pair.wy});
    r.pixel.push_back({px - pair.px, py - pair.py});
    sumWorld += r.world.back().dx * r.world.back().dx + r.world.back().dy * r.world.back().dy;
    sumPixel += r.pixel.back().dx * r.pixel.back().dx + r.pixel.back().dy * r.pixel.back().dy;
  }
  if (!pairs.empty()) {
    r.rmsWorld = std::sqrt(sumWorld / static_cast<double>(pairs.size()));
    r.rmsPixel = std::sqrt(sumPixel / static_cast<double>(pairs.size()));
  }
  return r;
}

Residual InPixels(const Parameters& p, const Residual& world) {
  const double c = std::cos(p[0]), s = std::sin(p[0]);
  const double a = c * p[1], b = -s * p[2], d = s * p[1], e = c * p[2], det = a * e - b * d;
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return {};
  return {(e * world.dx - b * world.dy) / det, (-d * world.dx + a * world.dy) / det};
}

bool OutlierVerdict::IsOutlier(std::size_t i) const { return std::binary_search(outliers.begin(), outliers.end(), i); }

double OutlierThreshold(std::size_t n) {
  if (n < kMinPairsForVerdict) return 0;
  const double v = 2.0 * static_cast<double>(n) - 7.0;
  const double alpha = kFalseAlarmRate / static_cast<double>(n);
  return v / 2.0 * (std::pow(alpha, -2.0 / v) - 1.0);
}

OutlierVerdict JudgeOutliers(std::span<const PointPair> pairs, const Fit& fit) {
  OutlierVerdict verdict;
  const size_t n = pairs.size();
  verdict.statistic.assign(n, 0.0);
  verdict.deletedPixels.assign(n, 0.0);
  if (n < kMinPairsForVerdict) return verdict;
  const Parameters& p = fit.pixToWorld;
  if (!std::all_of(p.begin(), p.end(), [](float v) { return std::isfinite(v); })) return verdict;
  // World units per pixel, to state the residuals in pixels.
  const double scale = 0.5 * (std::fabs(p[1]) + std::fabs(p[2]));
  if (!(scale > 0)) return verdict;

  // Normal matrix of the linearised pixel-to-world fit, and the residuals.
  Matrix5 normal{};
  std::vector<Residual> r(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    double j[2][5];
    Jacobian(p, pairs[i].px, pairs[i].py, j);
    for (int a = 0; a < 5; ++a)
      for (int b = 0; b < 5; ++b) normal[a][b] += j[0][a] * j[0][b] + j[1][a] * j[1][b];
    double x, y;
    MapWith(p, pairs[i].px, pairs[i].py, x, y);
    r[i] = {pairs[i].wx - x, pairs[i].wy - y};
    total += r[i].dx * r[i].dx + r[i].dy * r[i].dy;
  }
  Matrix5 inverse;
  if (!Invert(normal, inverse)) return verdict;

  const double dof = 2.0 * static_cast<double>(n) - 7.0;
  // Whole-pixel points hold their rounding, 1/12 px^2 per coordinate over the
  // sub-pixel phases, and on a regular grid it is no independent noise: the
  // fit can take up the rounding of all pairs but the one where it wraps,
  // leaving the others fitting far better than rounding allows. Their noise is
  // taken as no less than the rounding's, which can only lower F_i.
  const bool wholePixels = std::all_of(pairs.begin(), pairs.end(), [](const PointPair& pair) {
    return pair.px == std::floor(pair.px) && pair.py == std::floor(pair.py);
  });
  const double least = wholePixels ? scale * scale / 12.0 : 0.0;
  verdict.judged = true;
  verdict.threshold = OutlierThreshold(n);
  for (size_t i = 0; i < n; ++i) {
    double j[2][5];
    Jacobian(p, pairs[i].px, pairs[i].py, j);
    // H = J M J' (2 x 2), A = I - H.
    double h[2][2] = {};
    for (int u = 0; u < 2; ++u)
      for (int v = 0; v < 2; ++v)
        for (int a = 0; a < 5; ++a)
          for (int b = 0; b < 5; ++b) h[u][v] += j[u][a] * inverse[a][b] * j[v][b];
    const double a00 = 1 - h[0][0], a01 = -h[0][1], a10 = -h[1][0], a11 = 1 - h[1][1];
    const double det = a00 * a11 - a01 * a10;
    if (!(det > 1e-12)) continue;  // the pair alone fixes part of the fit: nothing to compare it with
    // e = A^-1 r, the leave-one-out residual; q = r' A^-1 r.
    const double ex = (a11 * r[i].dx - a01 * r[i].dy) / det;
    const double ey = (-a10 * r[i].dx + a00 * r[i].dy) / det;
    const double q = r[i].dx * ex + r[i].dy * ey;
    verdict.deletedPixels[i] = std::hypot(ex, ey) / scale;
    const double rest = std::max(std::max(total - q, 0.0) / dof, least);
    if (!(rest > 0)) {
      // The others fit exactly: any misfit of this pair beyond rounding is an outlier.
      verdict.statistic[i] = q > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else {
      verdict.statistic[i] = q / (2.0 * rest);
    }
    if (verdict.statistic[i] > verdict.threshold && verdict.deletedPixels[i] > kOutlierFloorPixels)
      verdict.outliers.push_back(i);
  }
  return verdict;
}

}  // namespace mensura::calibration
