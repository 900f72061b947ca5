// The edge model's functions in float, written so that loops over
// samples vectorise: exp of a non-positive argument and the normal
// distribution's Phi and phi.
#pragma once

#include <bit>

namespace mensura::vision::detail {

// exp(x) for x <= 0 (Cephes' expf: range reduction by ln 2 and a degree-5
// polynomial, relative error about 1e-7), written so that it vectorises.
[[gnu::always_inline]] inline float ExpNonPositive(float x) {
  x = x > -87.0f ? x : -87.0f;              // also maps NaN to a finite value
  float n = x * 1.44269504f + 12582912.0f;  // adding 1.5 * 2^23 rounds to an integer
  n -= 12582912.0f;
  float r = x - n * 0.693359375f;
  r -= n * -2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * r * r + r + 1.0f;
  const int e = (static_cast<int>(n) + 127) << 23;
  return p * std::bit_cast<float>(e);
}

// Phi(z) and phi(z) for one argument: Phi from the erfc approximation of
// Abramowitz and Stegun 7.1.26 (absolute error below 1.5e-7), which shares
// exp(-z^2/2) with phi.
[[gnu::always_inline]] inline void NormalCdfPdf(float z, float& cdf, float& pdf) {
  constexpr float p = 0.3275911f * 0.70710678f;
  constexpr float a1 = 0.254829592f, a2 = -0.284496736f, a3 = 1.421413741f, a4 = -1.453152027f, a5 = 1.061405429f;
  const float e = ExpNonPositive(-0.5f * z * z);
  const float t = 1.0f / (1.0f + p * (z < 0 ? -z : z));
  const float q = 0.5f * e * t * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5))));  // Phi(-|z|)
  cdf = z >= 0 ? 1.0f - q : q;
  pdf = 0.39894228f * e;
}

}  // namespace mensura::vision::detail
