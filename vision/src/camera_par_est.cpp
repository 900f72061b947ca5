// Least-squares fit of q = R(angle) * diag(sx, sy) * p + t to point pairs.
//
// With p and q centred on their means, t = mean(q) - R D mean(p), and because
// R is orthogonal the remaining cost is
//   sum |R D p - q|^2 = sum |D p - R^T q|^2.
// For a fixed angle (v = (cos, sin)) the scales are two separate linear fits,
//   sx = (Cxx cos + Cxy sin) / Pxx,   sy = (Cyy cos - Cyx sin) / Pyy,
// (C.. = sum p. q., P.. = sum p.^2) and the cost left is sum |q|^2 - v^T M v
// with M = a a^T + b b^T, a = (Cxx, Cxy) / sqrt(Pxx), b = (Cyy, -Cyx) / sqrt(Pyy).
// The best angle is therefore the principal direction of the 2 x 2 matrix M:
// the exact minimum over all five parameters, no iteration needed.
#include <Eigen/Core>
#include <cmath>
#include <numbers>

#include "mensura/korvovis/estimation.h"

namespace {

// A point set is taken as collinear when its smaller scatter eigenvalue is
// below this fraction of the larger one: a spread across the line of less
// than 1e-6 of the spread along it. Thinner sets leave the scale across the
// line to rounding noise.
constexpr double kCollinearEigenRatio = 1e-12;

struct PairMoments {
  Eigen::Vector2d meanP = Eigen::Vector2d::Zero();
  Eigen::Vector2d meanQ = Eigen::Vector2d::Zero();
  Eigen::Matrix2d scatterP = Eigen::Matrix2d::Zero();  // sum p p^T, centred
  Eigen::Matrix2d scatterQ = Eigen::Matrix2d::Zero();  // sum q q^T, centred
  Eigen::Matrix2d cross = Eigen::Matrix2d::Zero();     // sum p q^T, centred
};

// Two passes (means, then centred sums) keep large coordinate offsets from
// swamping the sums. Returns false when a value is NaN or infinite or a sum
// overflows: non-finite inputs make the first-pass sums non-finite.
bool ComputeMoments(const double* x1, const double* y1, const double* x2, const double* y2, int n, PairMoments& m) {
  Eigen::Vector2d sumP = Eigen::Vector2d::Zero(), sumQ = Eigen::Vector2d::Zero();
  for (int i = 0; i < n; ++i) {
    sumP += Eigen::Vector2d(x1[i], y1[i]);
    sumQ += Eigen::Vector2d(x2[i], y2[i]);
  }
  if (!sumP.allFinite() || !sumQ.allFinite()) return false;
  m.meanP = sumP / n;
  m.meanQ = sumQ / n;
  for (int i = 0; i < n; ++i) {
    const Eigen::Vector2d p = Eigen::Vector2d(x1[i], y1[i]) - m.meanP;
    const Eigen::Vector2d q = Eigen::Vector2d(x2[i], y2[i]) - m.meanQ;
    m.scatterP.noalias() += p * p.transpose();
    m.scatterQ.noalias() += q * q.transpose();
    m.cross.noalias() += p * q.transpose();
  }
  return m.scatterP.allFinite() && m.scatterQ.allFinite() && m.cross.allFinite();
}

// True when the centred scatter matrix s spans the plane: at least three
// distinct points, not all on one line.
bool SpansPlane(const Eigen::Matrix2d& s) {
  const double a = s(0, 0), b = s(0, 1), c = s(1, 1);
  const double largest = 0.5 * (a + c) + std::hypot(0.5 * (a - c), b);
  const double det = a * c - b * b;  // = smallest * largest
  return largest > 0.0 && det > kCollinearEigenRatio * largest * largest;
}

}  // namespace

int camera_par_est(const double* x1, const double* y1, const double* x2, const double* y2, const int* n, float* angle,
                   float* sx, float* sy, float* ty, float* tx) {
  if (!x1 || !y1 || !x2 || !y2 || !n || !angle || !sx || !sy || !ty || !tx) return 0;
  if (*n < 3) return 0;

  PairMoments m;
  if (!ComputeMoments(x1, y1, x2, y2, *n, m)) return 0;
  // A collapsed source leaves the fit undetermined; a collapsed target has no
  // inverse, and the reverse estimate would be refused, so refuse both.
  if (!SpansPlane(m.scatterP) || !SpansPlane(m.scatterQ)) return 0;

  const double pxx = m.scatterP(0, 0), pyy = m.scatterP(1, 1);  // > 0 for a plane-spanning set
  const double cxx = m.cross(0, 0), cxy = m.cross(0, 1);
  const double cyx = m.cross(1, 0), cyy = m.cross(1, 1);

  // M = a a^T + b b^T; its principal direction is 0.5 * atan2(2 m12, m11 - m22).
  // When M is a multiple of the identity every angle fits equally; atan2(0, 0)
  // then picks angle 0.
  const double m11 = cxx * cxx / pxx + cyy * cyy / pyy;
  const double m12 = cxx * cxy / pxx - cyy * cyx / pyy;
  const double m22 = cxy * cxy / pxx + cyx * cyx / pyy;
  double theta = 0.5 * std::atan2(2.0 * m12, m11 - m22);

  double c = std::cos(theta), s = std::sin(theta);
  double scaleX = (cxx * c + cxy * s) / pxx;
  double scaleY = (cyy * c - cyx * s) / pyy;

  // theta and theta + pi give the same map with both scales negated: keep sx >= 0.
  if (scaleX < 0.0 || (scaleX == 0.0 && scaleY < 0.0)) {
    theta += std::numbers::pi;
    scaleX = -scaleX;
    scaleY = -scaleY;
  }
  if (theta > std::numbers::pi) theta -= 2.0 * std::numbers::pi;

  float outAngle = static_cast<float>(theta) + 0.0f;  // + 0 turns -0 into 0
  if (outAngle <= -static_cast<float>(std::numbers::pi)) outAngle = static_cast<float>(std::numbers::pi);
  const float outSx = static_cast<float>(scaleX);
  const float outSy = static_cast<float>(scaleY);

  // The translation is fitted to the rounded angle and scales, so that the
  // five floats together are the best the float parameters can do.
  c = std::cos(static_cast<double>(outAngle));
  s = std::sin(static_cast<double>(outAngle));
  const double dx = static_cast<double>(outSx) * m.meanP.x();
  const double dy = static_cast<double>(outSy) * m.meanP.y();
  const float outTx = static_cast<float>(m.meanQ.x() - (c * dx - s * dy));
  const float outTy = static_cast<float>(m.meanQ.y() - (s * dx + c * dy));

  if (!std::isfinite(outAngle) || !std::isfinite(outSx) || !std::isfinite(outSy) || !std::isfinite(outTx) ||
      !std::isfinite(outTy))
    return 0;
  *angle = outAngle;
  *sx = outSx;
  *sy = outSy;
  *ty = outTy;
  *tx = outTx;
  return 1;
}

void affine_trans_point_2d(float x, float y, const float* angle, const float* sx, const float* sy, const float* ty,
                           const float* tx, float* xOut, float* yOut) {
  if (!angle || !sx || !sy || !ty || !tx || !xOut || !yOut) return;
  const double c = std::cos(static_cast<double>(*angle));
  const double s = std::sin(static_cast<double>(*angle));
  const double u = static_cast<double>(*sx) * x;
  const double v = static_cast<double>(*sy) * y;
  *xOut = static_cast<float>(c * u - s * v + *tx);
  *yOut = static_cast<float>(s * u + c * v + *ty);
}
