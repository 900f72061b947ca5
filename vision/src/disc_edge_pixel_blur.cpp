// The edge of a disc whose pixel values were blurred after the pixels
// integrated the scene (a smoothing filter, a renderer's pixel blur): the
// sharp disc's pixel areas convolved with the discrete Gaussian kernel
// K_n = e^-v I_n(v) along both axes.
//
// Across a straight edge with outward normal n, a pixel shifted by (i, j)
// whole pixels moves by i nx + j ny along the normal, so the edge is the
// distribution function of X + Y, X the pixel's box of width |nx| plus |nx|
// times a kernel-distributed whole number, Y the same with ny. X has a
// piecewise constant density: mass K_i spread over the bin of width |nx|
// about i |nx|; its distribution function H is piecewise linear, and its
// primitive G piecewise quadratic, in closed form from the prefix sums of K
// and i K. Y's bins of width |ny| then average G's slope:
//   E(u) = sum_j K_j (G(u - (j - 1/2) |ny|) - G(u - (j + 1/2) |ny|)) / |ny|,
// with the wider box taken as X. The kernel is tabulated once per pass, so
// that no transcendental function is evaluated per sample. Only J' r is
// evaluated (the fit takes one step with it, on the lens edge's J' J).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "disc_edge_sums.h"
#include "disc_fit_parts.h"

namespace mensura::vision::detail {
namespace {

// Kernel taps beyond the last one kept are below this (their mass goes to
// the others, and the edge changes by about as much).
constexpr double kKernelTail = 2e-4;
// The taps kept on either side of the centre, at most: up to a blur variance
// of 0.75 px^2 the fourth is below 4e-4.
constexpr int kMaxReach = 3;
// The narrower box is at least this wide: its division stays accurate in
// float, and a box this narrow rounds the sharp edge's kink by less than
// 3e-4 of the contrast.
constexpr float kMinBox = 2e-3f;

using IntLanes = int __attribute__((vector_size(kLanes * sizeof(int))));

// Entry e of an eight-entry table in every lane: one permutation in AVX2
// (clang, which has no __builtin_shuffle, reads the entries one by one).
// The result goes through a reference: a vector returned by value would
// change the baseline's calling convention.
[[gnu::always_inline]] inline void Lookup(const Lanes& table, const IntLanes& e, Lanes& out) {
#if defined(__clang__)
  for (int l = 0; l < kLanes; ++l) out[l] = table[e[l]];
#else
  out = __builtin_shuffle(table, e);
#endif
}

// The kernel's tables for one blur variance. X's primitive G, in units of
// the wider box A and as a function of x = q / A + 1/2 (bin k of X holds x
// in [k, k + 1)), is in bin k the quadratic
//   G / A = (x - 1/2) C_k - D_k + K_k (x - k)^2 / 2,
// C_k and D_k the sums of K_i and i K_i over i < k; its coefficients of 1,
// x and x^2 are held for the bins k = -reach .. reach in entries k + reach
// + 1, with entry 0 for everything below (0). Above the kernel G / A = x -
// 1/2, but the edge, evaluated at -|u|, never looks there: x <= reach + 1,
// where the last bin's quadratic meets that line. Eight entries, so that a
// lookup is one permutation of a vector.
struct KernelTables {
  int reach = 0;
  alignas(32) float c0[kLanes] = {}, c1[kLanes] = {}, c2[kLanes] = {};
  float weight[2 * kMaxReach + 2] = {};  // K_(j+1) - K_j at the boundary of Y's bins j and j + 1, j = -reach - 1 ..
};
static_assert(2 * kMaxReach + 2 <= kLanes);

// e^-t I_n(t) for n = 0 .. count - 1, from the power series of I_n.
void DiscreteGaussian(double t, int count, double* out) {
  const double half = 0.5 * t, e = std::exp(-t);
  double lead = 1;  // (t/2)^n / n!
  for (int n = 0; n < count; ++n) {
    double term = lead, sum = 0;
    for (int k = 0; k < 40 && term > 1e-18 * sum; ++k) {
      sum += term;
      term *= half * half / ((k + 1.0) * (k + 1.0 + n));
    }
    out[n] = e * sum;
    lead *= half / (n + 1.0);
  }
}

KernelTables MakeTables(double v) {
  double K[kMaxReach + 2];
  DiscreteGaussian(std::max(v, 0.0), kMaxReach + 2, K);
  KernelTables tab;
  int reach = 0;
  while (reach < kMaxReach && K[reach + 1] >= kKernelTail) ++reach;
  tab.reach = reach;
  double sum = K[0];  // the kept taps, renormalised to unit mass
  for (int n = 1; n <= reach; ++n) sum += 2 * K[n];
  auto tap = [&](int i) { return std::abs(i) <= reach ? K[std::abs(i)] / sum : 0.0; };
  double c = 0, d = 0;
  for (int k = -reach; k <= reach; ++k) {
    const int e = k + reach + 1;
    const double mass = tap(k);
    tab.c2[e] = static_cast<float>(0.5 * mass);
    tab.c1[e] = static_cast<float>(c - mass * k);
    tab.c0[e] = static_cast<float>(-0.5 * c - d + 0.5 * mass * k * k);
    c += mass;
    d += k * mass;
  }
  for (int j = -reach - 1; j <= reach; ++j) tab.weight[j + reach + 1] = static_cast<float>(tap(j + 1) - tap(j));
  return tab;
}

// Jacobian and residuals of the samples first .. first + valid - 1 under the
// model m with the pixel-blur edge; lanes from `valid` on get zeros. The
// edge is evaluated at w = -|u| and reflected, E(u) = 1 - E(-u):
//   E = (A / B) sum_j weight_j G(x_j) / A,  x_j = (w + (reach - j + 1/2) B) / A + 1/2,
// E' = sum_j weight_j H(x_j) / B, H the slope of G, and E'' from H's. The
// blur column takes E'' / 2, the continuous kernel's derivative: the fit
// steps with the lens's normal equations, so only J' r is evaluated with
// this edge, and the centre's part of it does not depend on that column.
[[gnu::always_inline]] inline void ColumnisePixelBlur(const DiscModel& m, const KernelTables& tab, const FitScratch& s,
                                                      int first, int valid, Lanes (&out)[kCols]) {
  const float cx = static_cast<float>(m.cx), cy = static_cast<float>(m.cy);
  const float r = static_cast<float>(m.r), v = static_cast<float>(m.v);
  const float b0 = static_cast<float>(m.b0), a = static_cast<float>(m.a);
  const float kx = static_cast<float>(m.kx), ky = static_cast<float>(m.ky);
  const float* X = s.x.data() + first;
  const float* Y = s.y.data() + first;
  const float* V = s.v.data() + first;
  const int reach = tab.reach;
  float nxL[kLanes], nyL[kLanes], uL[kLanes], x0L[kLanes], ratioL[kLanes], AL[kLanes], invBL[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const float dx = X[l] - cx, dy = Y[l] - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float invD = 1.0f / (d > 1e-6f ? d : 1e-6f);  // the centre pixel itself gets no direction
    const float nx = dx * invD, ny = dy * invD;
    const float ax = nx < 0 ? -nx : nx, ay = ny < 0 ? -ny : ny;
    const float A = std::max(0.70710678f, ax > ay ? ax : ay), B0 = ax > ay ? ay : ax;
    const float B = B0 > kMinBox ? B0 : kMinBox;
    const float invA = 1.0f / A;
    const float u = r - d;
    nxL[l] = nx;
    nyL[l] = ny;
    uL[l] = u;
    x0L[l] = (u > 0 ? -u : u) * invA + 0.5f;
    ratioL[l] = B * invA;
    AL[l] = A;
    invBL[l] = 1.0f / B;
  }
  Lanes c0, c1, c2, x0, ratio;
  std::memcpy(&c0, tab.c0, sizeof c0);
  std::memcpy(&c1, tab.c1, sizeof c1);
  std::memcpy(&c2, tab.c2, sizeof c2);
  std::memcpy(&x0, x0L, sizeof x0);
  std::memcpy(&ratio, ratioL, sizeof ratio);
  Lanes G = {}, H = {}, K = {};
  for (int j = 0; j <= 2 * reach + 1; ++j) {
    const float wj = tab.weight[j];
    Lanes x = x0 + (static_cast<float>(reach - j) + 0.5f) * ratio;
    x = x > -16.0f ? x : -16.0f;  // also maps NaN to a bin
    x = x < 16.0f ? x : 16.0f;
    // The entry of the bin floor(x), by truncation of a positive number.
    IntLanes e = __builtin_convertvector(x + static_cast<float>(reach + 1 + 16), IntLanes) - 16;
    e = e < 0 ? 0 : e;
    e = e > 2 * reach + 1 ? 2 * reach + 1 : e;
    Lanes q0, q1, q2;
    Lookup(c0, e, q0);
    Lookup(c1, e, q1);
    Lookup(c2, e, q2);
    const Lanes t = x * q2;
    G += wj * (q0 + x * (q1 + t));
    H += wj * (q1 + 2.0f * t);
    K += wj * q2;
  }
  Lanes u, nx, ny, A, invB, px, py, pv;
  std::memcpy(&u, uL, sizeof u);
  std::memcpy(&nx, nxL, sizeof nx);
  std::memcpy(&ny, nyL, sizeof ny);
  std::memcpy(&A, AL, sizeof A);
  std::memcpy(&invB, invBL, sizeof invB);
  std::memcpy(&px, X, sizeof px);
  std::memcpy(&py, Y, sizeof py);
  std::memcpy(&pv, V, sizeof pv);
  const Lanes inside = u > 0 ? Lanes{} + 1.0f : Lanes{};
  const Lanes sign = 1.0f - 2.0f * inside;
  const Lanes e = inside + sign * (G * A * invB);
  const Lanes e1 = H * invB, e2 = sign * (2.0f * K * invB * invB * ratio);
  const IntLanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const Lanes mask = lane < valid ? Lanes{} + 1.0f : Lanes{};  // lanes past the end add nothing
  const Lanes light = 1.0f + kx * px + ky * py;
  const Lanes kn = kx * nx + ky * ny;
  const Lanes level = b0 + a * e;
  const Lanes g = mask * a * (light * e1 - v * e2 * kn);  // d model / d u
  const Lanes vae1 = v * a * e1;
  out[0] = g * nx;
  out[1] = g * ny;
  out[2] = g;
  out[3] = mask * a * (0.5f * light * e2 - e1 * kn);
  out[4] = mask * light;
  out[5] = mask * (px * level - vae1 * nx);
  out[6] = mask * (py * level - vae1 * ny);
  out[7] = mask * (light * e - v * e1 * kn);
  out[8] = mask * (pv - light * level + vae1 * kn);
}

// J' r and r' r of the whole region under the pixel-blur edge (out.jtj is
// left as it is): the annulus block by block, the products summed in float
// over a chunk of blocks and then in double, and the flat sets.
[[gnu::always_inline]] inline void GradientBody(const DiscModel& m, const KernelTables& tab, const Partition& part,
                                                const FitScratch& s, Pass& out) {
  constexpr int kChunk = 32 * kLanes;
  double acc[kCols][kLanes] = {};
  for (int first = 0; first < part.samples; first += kChunk) {
    Lanes t[kCols] = {};
    const int end = std::min(part.samples, first + kChunk);
    for (int start = first; start < end; start += kLanes) {
      Lanes col[kCols];
      ColumnisePixelBlur(m, tab, s, start, std::min(kLanes, part.samples - start), col);
      for (int c = 0; c < kCols; ++c) t[c] += col[c] * col[kParams];
    }
    for (int c = 0; c < kCols; ++c) {
      for (int l = 0; l < kLanes; ++l) acc[c][l] += t[c][l];
    }
  }
  Pass flat;
  flat.jtj.setZero();
  flat.jtr.setZero();
  if (part.inside.n > 0) AddFlat(part.inside, 1.0, m, flat);
  if (part.outside.n > 0) AddFlat(part.outside, 0.0, m, flat);
  for (int c = 0; c < kCols; ++c) {
    double sum = 0;
    for (int l = 0; l < kLanes; ++l) sum += acc[c][l];
    if (c < kParams) {
      out.jtr[c] = sum + flat.jtr[c];
    } else {
      out.cost = sum + flat.cost;
    }
  }
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void GradientAvx2(const DiscModel& m, const KernelTables& tab, const Partition& part,
                                              const FitScratch& s, Pass& out) {
  GradientBody(m, tab, part, s, out);
}
#endif

}  // namespace

void PixelBlurGradient(const DiscModel& m, const Partition& part, const FitScratch& s, Pass& out) {
  const KernelTables tab = MakeTables(m.v);
#if defined(__x86_64__)
  if (UseAvx2()) {
    GradientAvx2(m, tab, part, s, out);
    return;
  }
#endif
  GradientBody(m, tab, part, s, out);
}

void PixelBlurSample(const DiscModel& m, float x, float y, float v, float (&columns)[kDiscParams + 1]) {
  FitScratch s;
  s.Ensure(0, kLanes);
  s.x[0] = x;
  s.y[0] = y;
  s.v[0] = v;
  Lanes col[kCols];
  ColumnisePixelBlur(m, MakeTables(m.v), s, 0, 1, col);
  for (int c = 0; c < kCols; ++c) columns[c] = col[c][0];
}

}  // namespace mensura::vision::detail
