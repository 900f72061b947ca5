// The fit's edge model: the residuals and normal equations of a region's
// pixels under a blurred disc, block by block in vector code, with the
// flat sets through their moments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "disc_edge_sums.h"
#include "disc_fit_parts.h"
#include "disc_functions.h"

namespace mensura::vision::detail {
namespace {

// Below this width the narrower box of the pixel's projection is replaced by
// a Gaussian of its variance b^2 / 12. The exact form divides by b, which
// float sums cannot afford when b is small; the Gaussian differs from the box
// by its fourth cumulant, -b^4 / 120, whose effect on the edge is below
// 7e-5 of the contrast under this rule (and 3e-4 at most, next to the axes
// of a sharp edge, where b < 0.02).
constexpr float kBoxAsGaussian = 0.02f, kBoxAsGaussianPerBlur = 0.8f;
// Smallest Gaussian width evaluated: keeps z finite at v = 0.
constexpr float kMinGaussian = 0.005f;
// The pixel's variance in the float evaluation (the same float as 1.0f / 12.0f).
constexpr float kPixelVarianceF = static_cast<float>(kPixelVariance);
static_assert(kPixelVarianceF == 1.0f / 12.0f);

// Whether a lane's narrower box B = min(|nx|, |ny|) is replaced by a Gaussian.
[[gnu::always_inline]] inline float AsGaussianBelow(const DiscModel& m) {
  return kBoxAsGaussian + kBoxAsGaussianPerBlur * static_cast<float>(std::sqrt(m.v));
}

// Jacobian and residuals of the samples first .. first + valid - 1 under the
// model m; lanes from `valid` on get zeros.
//
// With u = r - d and the pixel's projection the boxes of widths A = max(|nx|,
// |ny|) and B = min(|nx|, |ny|), the edge is
//   E(u) = (F2(u + A/2 + B/2) - F2(u + A/2 - B/2) - F2(u - A/2 + B/2) + F2(u - A/2 - B/2)) / (A B)
// with F2 the second primitive of the Gaussian's distribution function,
// F2(t) = ((t^2 + v) Phi(t / sg) + t sg phi(t / sg)) / 2, whose derivatives
// are F1(t) = t Phi + sg phi and Phi. E is evaluated at -|u| and reflected,
// E(u) = 1 - E(-u), so that the terms stay small and cancel little.
template <EdgeForm kForm>
[[gnu::always_inline]] inline void Columnise(const DiscModel& m, const FitScratch& s, int first, int valid,
                                             Block& out) {
  constexpr int kTerms = kForm == EdgeForm::kGaussian ? 1 : kForm == EdgeForm::kBoxGaussian ? 2 : 4;
  const float cx = static_cast<float>(m.cx), cy = static_cast<float>(m.cy);
  const float r = static_cast<float>(m.r), v = static_cast<float>(m.v);
  const float b0 = static_cast<float>(m.b0), a = static_cast<float>(m.a);
  const float kx = static_cast<float>(m.kx), ky = static_cast<float>(m.ky);
  const float asGaussian = AsGaussianBelow(m);
  const float* X = s.x.data() + first;
  const float* Y = s.y.data() + first;
  const float* V = s.v.data() + first;
  for (int l = 0; l < kLanes; ++l) {
    const float dx = X[l] - cx, dy = Y[l] - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float invD = 1.0f / (d > 1e-6f ? d : 1e-6f);  // the centre pixel itself gets no direction
    const float nx = dx * invD, ny = dy * invD;
    const float ax = nx < 0 ? -nx : nx, ay = ny < 0 ? -ny : ny;
    // A >= 1 / sqrt 2 for any direction; the centre pixel, which has none,
    // gets the narrowest box so that it stays finite.
    const float A = std::max(0.70710678f, ax > ay ? ax : ay), B = ax > ay ? ay : ax;
    const bool single = kForm == EdgeForm::kBoxGaussian || (kForm == EdgeForm::kTwoBoxes && B < asGaussian);
    float var = v;
    if constexpr (kForm == EdgeForm::kGaussian) var = v + kPixelVarianceF;
    if (single) var = v + B * B * kPixelVarianceF;
    const float sg = std::sqrt(var) > kMinGaussian ? std::sqrt(var) : kMinGaussian;
    const float invSg = 1.0f / sg, sg2 = sg * sg;
    const float u = r - d;
    const float w = u > 0 ? -u : u;  // -|u|
    const float hA = 0.5f * A, hB = single ? 0.0f : 0.5f * B;
    float t[kTerms];
    if constexpr (kTerms == 1) {
      t[0] = w;
    } else if constexpr (kTerms == 2) {
      t[0] = w + hA;
      t[1] = w - hA;
    } else {
      t[0] = w + hA + hB;
      t[1] = w + hA - hB;
      t[2] = w - hA + hB;
      t[3] = w - hA - hB;
    }
    float P[kTerms], p[kTerms], F1[kTerms], F2[kTerms];
    for (int k = 0; k < kTerms; ++k) {
      NormalCdfPdf(t[k] * invSg, P[k], p[k]);
      F1[k] = t[k] * P[k] + sg * p[k];
      F2[k] = 0.5f * ((t[k] * t[k] + sg2) * P[k] + t[k] * sg * p[k]);
    }
    float E, E1, E2;  // E and its first two derivatives in u, at -|u|
    if constexpr (kTerms == 1) {
      E = P[0];
      E1 = p[0] * invSg;
      E2 = -w * p[0] * invSg * invSg * invSg;
    } else if constexpr (kTerms == 2) {
      const float invA = 1.0f / A;
      E = (F1[0] - F1[1]) * invA;
      E1 = (P[0] - P[1]) * invA;
      E2 = (p[0] - p[1]) * invA * invSg;
    } else {
      if (single) {  // t[0] = t[1] and t[2] = t[3]
        const float invA = 1.0f / A;
        E = (F1[0] - F1[2]) * invA;
        E1 = (P[0] - P[2]) * invA;
        E2 = (p[0] - p[2]) * invA * invSg;
      } else {
        const float invAB = 1.0f / (A * B);
        E = (F2[0] - F2[1] - F2[2] + F2[3]) * invAB;
        E1 = (F1[0] - F1[1] - F1[2] + F1[3]) * invAB;
        E2 = (P[0] - P[1] - P[2] + P[3]) * invAB;
      }
    }
    if (u > 0) {
      E = 1.0f - E;
      E2 = -E2;
    }
    const float mask = l < valid ? 1.0f : 0.0f;  // lanes past the end add nothing
    const float light = 1.0f + kx * X[l] + ky * Y[l];
    const float kn = kx * nx + ky * ny;
    const float level = b0 + a * E;
    const float g = mask * a * (light * E1 - v * E2 * kn);  // d model / d u
    out.c[0][l] = g * nx;
    out.c[1][l] = g * ny;
    out.c[2][l] = g;
    out.c[3][l] = mask * a * (0.5f * light * E2 - E1 * kn);
    out.c[4][l] = mask * light;
    out.c[5][l] = mask * (X[l] * level - v * a * E1 * nx);
    out.c[6][l] = mask * (Y[l] * level - v * a * E1 * ny);
    out.c[7][l] = mask * (light * E - v * E1 * kn);
    out.c[8][l] = mask * (V[l] - light * level + v * a * E1 * kn);
  }
}

// True when a lane of the block needs both boxes of the exact edge.
[[gnu::always_inline]] inline bool NeedsTwoBoxes(const DiscModel& m, const FitScratch& s, int first) {
  const float cx = static_cast<float>(m.cx), cy = static_cast<float>(m.cy);
  const float asGaussian = AsGaussianBelow(m);
  const float* X = s.x.data() + first;
  const float* Y = s.y.data() + first;
  int two = 0;
  for (int l = 0; l < kLanes; ++l) {
    const float dx = X[l] - cx, dy = Y[l] - cy;
    const float ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    // min(|nx|, |ny|) >= asGaussian, without the division by d.
    const float lo = ax < ay ? ax : ay;
    two |= lo * lo >= asGaussian * asGaussian * (dx * dx + dy * dy);
  }
  return two != 0;
}

// Residuals and normal equations of the whole region for the model m: the
// annulus block by block, a chunk of blocks at a time, then the flat sets.
// With wholeGaussian the edge is one Gaussian of the whole spread.
[[gnu::always_inline]] inline void EvaluateBody(const DiscModel& m, const Partition& part, const FitScratch& s,
                                                bool wholeGaussian, Pass& out) {
  alignas(32) Block blocks[kChunkBlocks];
  alignas(32) double acc[kProducts][kLanes] = {};
  for (int first = 0; first < part.samples; first += kChunkBlocks * kLanes) {
    const int count = std::min(kChunkBlocks, (part.samples - first + kLanes - 1) / kLanes);
    for (int b = 0; b < count; ++b) {
      const int start = first + b * kLanes;
      const int valid = std::min(kLanes, part.samples - start);
      if (wholeGaussian) {
        Columnise<EdgeForm::kGaussian>(m, s, start, valid, blocks[b]);
      } else if (NeedsTwoBoxes(m, s, start)) {
        Columnise<EdgeForm::kTwoBoxes>(m, s, start, valid, blocks[b]);
      } else {
        Columnise<EdgeForm::kBoxGaussian>(m, s, start, valid, blocks[b]);
      }
    }
    AccumulateTile<0, 0>(blocks, count, acc);
    AccumulateTile<3, 0>(blocks, count, acc);
    AccumulateTile<3, 3>(blocks, count, acc);
    AccumulateTile<6, 0>(blocks, count, acc);
    AccumulateTile<6, 3>(blocks, count, acc);
    AccumulateTile<6, 6>(blocks, count, acc);
  }
  double sums[kProducts];
  for (int k = 0; k < kProducts; ++k) {
    double t = 0;
    for (int l = 0; l < kLanes; ++l) t += acc[k][l];
    sums[k] = t;
  }
  for (int pi = 0; pi < kParams; ++pi) {
    for (int qi = 0; qi <= pi; ++qi) out.jtj(pi, qi) = sums[ProductIndex(pi, qi)];
    out.jtr[pi] = sums[ProductIndex(kParams, pi)];
  }
  out.cost = sums[ProductIndex(kParams, kParams)];
  if (part.inside.n > 0) AddFlat(part.inside, 1.0, m, out);
  if (part.outside.n > 0) AddFlat(part.outside, 0.0, m, out);
  out.jtj = out.jtj.selfadjointView<Eigen::Lower>();
}

#if defined(__x86_64__)
// The same, compiled for AVX2 and FMA: twice the lanes of the baseline.
[[gnu::target("avx2,fma")]] void EvaluateAvx2(const DiscModel& m, const Partition& part, const FitScratch& s,
                                              bool wholeGaussian, Pass& out) {
  EvaluateBody(m, part, s, wholeGaussian, out);
}
#endif

}  // namespace

void Evaluate(const DiscModel& m, const Partition& part, const FitScratch& s, bool wholeGaussian, Pass& out) {
#if defined(__x86_64__)
  if (UseAvx2()) {
    EvaluateAvx2(m, part, s, wholeGaussian, out);
    return;
  }
#endif
  EvaluateBody(m, part, s, wholeGaussian, out);
}

void EdgeSample(EdgeForm form, const DiscModel& m, float x, float y, float v, float (&columns)[kDiscParams + 1]) {
  FitScratch s;
  s.Ensure(0, kLanes);
  s.x[0] = x;
  s.y[0] = y;
  s.v[0] = v;
  Block b;
  switch (form) {
    case EdgeForm::kGaussian:
      Columnise<EdgeForm::kGaussian>(m, s, 0, 1, b);
      break;
    case EdgeForm::kBoxGaussian:
      Columnise<EdgeForm::kBoxGaussian>(m, s, 0, 1, b);
      break;
    case EdgeForm::kTwoBoxes:
      Columnise<EdgeForm::kTwoBoxes>(m, s, 0, 1, b);
      break;
  }
  for (int c = 0; c < kCols; ++c) columns[c] = b.c[c][0];
}

}  // namespace mensura::vision::detail
