// Estimation, matrix composition and point mapping of the calibration set.
#include <mensura/korvovis/estimation.h>
#include <mensura/korvovis/hom_mat2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mensura/calibration/calibration_set.h"
#include "mensura/calibration/float_matrix.h"
#include "mensura/calibration/point_pairs.h"

namespace {

// The divisor of the radians-to-degrees conversion is this literal, slightly
// below pi, so that stored results keep their established values.
constexpr double kPiLiteral = 3.1415926535;

// Scaling and rotation are about the origin and come before the translation, as in R(angle)
// diag(sx, sy) (x, y) + (tx, ty); translating first would scale and turn the offset as well. With
// angle 0, scales 2 and 3 and offset (7, 5), the point (1, 1) maps to (9, 8).
void ComposeMatrix(const float p[5], float out[9]) {
  float identity[9], scaled[9], rotated[9];
  const float zero = 0.0f;
  hom_mat2d_identity(identity);
  hom_mat2d_scale(identity, &p[1], &p[2], &zero, &zero, scaled);
  hom_mat2d_rotate(scaled, &p[0], &zero, &zero, rotated);
  // The fifth parameter is the x translation, the fourth the y translation.
  hom_mat2d_translate(rotated, &p[4], &p[3], out);
}

FloatMatrix Translation(float u, float v) {
  const float m[9] = {1, 0, u, 0, 1, v, 0, 0, 1};
  FloatMatrix t;
  t.SetData(3, 3, m);
  return t;
}

}  // namespace

// A result of 1 means there were enough records, not that both directions were estimated. The
// matrices stay as they were until BuildMatrices runs.
int CalibrationSet::EstimateParameters() {
  if (GetItemCount() < 3) return 0;
  // Degenerate records leave the parameters as the library leaves them.
  mensura::calibration::Fit fit = mensura::calibration::FitOf(*this);
  // The fit starts from the current parameters, so a refused direction is copied back unchanged.
  mensura::calibration::EstimateFit(mensura::calibration::RecordPairs(*this), fit);
  std::copy(fit.pixToWorld.begin(), fit.pixToWorld.end(), m_fPixToWorld);
  std::copy(fit.worldToPix.begin(), fit.worldToPix.end(), m_fWorldToPix);
  return 1;
}

int CalibrationSet::BuildMatrices() {
  ComposeMatrix(m_fPixToWorld, m_matPixToWorld);
  ComposeMatrix(m_fWorldToPix, m_matWorldToPix);
  return 1;
}

int CalibrationSet::MapPoint(float x, float y, float angle, float* xOut, float* yOut, float* angleOut) const {
  if (xOut == nullptr || yOut == nullptr || angleOut == nullptr) return 0;
  // Radians go in and degrees come out: angle 0.5 with m_fAux[9] = 0.2 and m_fAux[12] = 0.1 gives
  // 0.4, about 22.92 degrees.
  const float a = angle - m_fAux[9] + m_fAux[12];
  *angleOut = static_cast<float>(a * 180.0 / kPiLiteral);
  affine_trans_point_2d(x, y, &m_fPixToWorld[0], &m_fPixToWorld[1], &m_fPixToWorld[2], &m_fPixToWorld[3],
                        &m_fPixToWorld[4], xOut, yOut);
  *xOut -= m_fAux[10];
  *yOut -= m_fAux[11];
  return 1;
}

int CalibrationSet::MapPointEx(float x, float y, float angle, float* xOut, float* yOut, float* angleOut) const {
  if (xOut == nullptr || yOut == nullptr || angleOut == nullptr) return 0;
  if (!m_bNumeric) return MapPoint(x, y, angle, xOut, yOut, angleOut);
  const double a = static_cast<double>(angle) - m_fAux[9] + m_fAux[12];
  // This branch uses no estimated parameters: it subtracts (cx, cy), turned by a, from (x, y). For
  // (100, 50) and (3, 4) the result is (97, 46) at a = 0 and (104, 47) at a quarter turn.
  const double cx = m_fAux[7], cy = m_fAux[8];
  *angleOut = static_cast<float>(a * 180.0 / kPiLiteral);
  *xOut = static_cast<float>(x - cx * std::cos(a) + cy * std::sin(a));
  *yOut = static_cast<float>(y - cx * std::sin(a) - cy * std::cos(a));
  return 1;
}

int CalibrationSet::MapPointByMatrix(float x, float y, float angle, float* xOut, float* yOut, float*) const {
  if (xOut == nullptr || yOut == nullptr) return 0;
  const float d = angle - m_fAux[9];
  const float c = std::cos(d), s = std::sin(d);
  // Row-major with +s in the first row, this turns column vectors by -d: at a quarter turn (1, 0)
  // becomes (0, -1).
  const float rot[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const float cx = m_fAux[7], cy = m_fAux[8];
  // Each Multiply appends a factor on the right, so the last one acts first on a point. The result
  // is the translation of m_matWorldToPix less (cx, cy), turned by rotation, plus (x, y). Merging
  // the first two translations could change the single-precision rounding.
  FloatMatrix r = Translation(x - cx, y - cy);
  FloatMatrix rotation, base;
  rotation.SetData(3, 3, rot);
  base.SetData(3, 3, m_matWorldToPix);
  r.Multiply(Translation(cx, cy));
  r.Multiply(rotation);
  r.Multiply(Translation(-cx, -cy));
  r.Multiply(base);
  *xOut = r.GetAt(0, 2);
  *yOut = r.GetAt(1, 2);
  return 1;
}
