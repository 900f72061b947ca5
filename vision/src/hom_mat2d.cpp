// Homogeneous 2-D matrices: each operation premultiplies its input by an
// elementary transform, T * in, in double precision.
#include "mensura/korvovis/hom_mat2d.h"

#include <cmath>

namespace {

// out = t * in for an affine t (third row 0 0 1), given by its top two rows.
// in is read completely before out is written, so the two may alias.
void Premultiply(const double t[6], const float in[9], float out[9]) {
  double a[9];
  for (int i = 0; i < 9; ++i) a[i] = in[i];
  for (int col = 0; col < 3; ++col) {
    out[col] = static_cast<float>(t[0] * a[col] + t[1] * a[3 + col] + t[2] * a[6 + col]);
    out[3 + col] = static_cast<float>(t[3] * a[col] + t[4] * a[3 + col] + t[5] * a[6 + col]);
    out[6 + col] = static_cast<float>(a[6 + col]);
  }
}

}  // namespace

int hom_mat2d_identity(float out[9]) {
  if (!out) return 0;
  for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  return 1;
}

int hom_mat2d_scale(const float in[9], const float* sx, const float* sy, const float* px, const float* py,
                    float out[9]) {
  if (!in || !sx || !sy || !px || !py || !out) return 0;
  const double kx = *sx, ky = *sy, fx = *px, fy = *py;
  // Translate (px, py) to the origin, scale, translate back.
  const double t[6] = {kx, 0.0, fx - kx * fx, 0.0, ky, fy - ky * fy};
  Premultiply(t, in, out);
  return 1;
}

int hom_mat2d_rotate(const float in[9], const float* phi, const float* px, const float* py, float out[9]) {
  if (!in || !phi || !px || !py || !out) return 0;
  const double c = std::cos(static_cast<double>(*phi)), s = std::sin(static_cast<double>(*phi));
  const double fx = *px, fy = *py;
  const double t[6] = {c, -s, fx - c * fx + s * fy, s, c, fy - s * fx - c * fy};
  Premultiply(t, in, out);
  return 1;
}

int hom_mat2d_translate(const float in[9], const float* tx, const float* ty, float out[9]) {
  if (!in || !tx || !ty || !out) return 0;
  const double t[6] = {1.0, 0.0, *tx, 0.0, 1.0, *ty};
  Premultiply(t, in, out);
  return 1;
}
