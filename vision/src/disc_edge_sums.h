// What the fit's edge forms share: the blocks of samples their Jacobian
// columns are written to, the sums of their products, and the normal
// equations of the flat sets from their moments.
#pragma once

#include <algorithm>
#include <cstring>

#include "disc_fit_parts.h"

namespace mensura::vision::detail {

constexpr int kLanes = kFitLanes;
constexpr int kParams = kDiscParams;

// Normal equations of a set of pixels where the edge E is the constant phi0.
// Kept out of line: inlined into the AVX2 evaluations it made every pass
// 0.2 us slower.
[[gnu::noinline]] inline void AddFlat(const Moments& M, double phi0, const DiscModel& m, Pass& out) {
  const double kx = m.kx, ky = m.ky;
  const double B = m.b0 + m.a * phi0;
  const double sLX = M.x + kx * M.xx + ky * M.xy;
  const double sLY = M.y + kx * M.xy + ky * M.yy;
  const double sLL = M.n + 2 * kx * M.x + 2 * ky * M.y + kx * kx * M.xx + 2 * kx * ky * M.xy + ky * ky * M.yy;
  const double sLV = M.v + kx * M.xv + ky * M.yv;
  Matrix8& H = out.jtj;
  H(4, 4) += sLL;
  H(5, 4) += B * sLX;
  H(6, 4) += B * sLY;
  H(7, 4) += phi0 * sLL;
  H(5, 5) += B * B * M.xx;
  H(6, 5) += B * B * M.xy;
  H(7, 5) += phi0 * B * sLX;
  H(6, 6) += B * B * M.yy;
  H(7, 6) += phi0 * B * sLY;
  H(7, 7) += phi0 * phi0 * sLL;
  const double lr = sLV - B * sLL;
  out.jtr[4] += lr;
  out.jtr[5] += B * (M.xv - B * sLX);
  out.jtr[6] += B * (M.yv - B * sLY);
  out.jtr[7] += phi0 * lr;
  out.cost += M.vv - 2 * B * sLV + B * B * sLL;
}

constexpr int kCols = kParams + 1;                  // the Jacobian's columns and the residual
constexpr int kProducts = kCols * (kCols + 1) / 2;  // lower triangle of [J r]' [J r]
constexpr int kChunkBlocks = 32;                    // blocks whose columns are held at once (9 KB)

constexpr int ProductIndex(int p, int q) { return p * (p + 1) / 2 + q; }  // p >= q

// One block of kLanes samples: the Jacobian columns and the residual.
struct alignas(32) Block {
  float c[kCols][kLanes];
};

using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

// Adds the products of the columns P0 .. P0 + 2 with Q0 .. Q0 + 2 (only
// q <= p on the diagonal) over `count` blocks to acc. Three by three keeps
// the nine sums and six columns in vector registers.
template <int P0, int Q0>
[[gnu::always_inline]] inline void AccumulateTile(const Block* blocks, int count, double (*acc)[kLanes]) {
  Lanes t00 = {}, t10 = {}, t11 = {}, t20 = {}, t21 = {}, t22 = {}, t01 = {}, t02 = {}, t12 = {};
  for (int b = 0; b < count; ++b) {
    const Block& k = blocks[b];
    Lanes p0, p1, p2, q0, q1, q2;
    std::memcpy(&p0, k.c[P0], sizeof p0);
    std::memcpy(&p1, k.c[P0 + 1], sizeof p1);
    std::memcpy(&p2, k.c[P0 + 2], sizeof p2);
    std::memcpy(&q0, k.c[Q0], sizeof q0);
    std::memcpy(&q1, k.c[Q0 + 1], sizeof q1);
    std::memcpy(&q2, k.c[Q0 + 2], sizeof q2);
    t00 += p0 * q0;
    t10 += p1 * q0;
    t11 += p1 * q1;
    t20 += p2 * q0;
    t21 += p2 * q1;
    t22 += p2 * q2;
    if constexpr (P0 != Q0) {
      t01 += p0 * q1;
      t02 += p0 * q2;
      t12 += p1 * q2;
    }
  }
  auto add = [acc](int i, int k, const Lanes& t) {
    double* sum = acc[ProductIndex(P0 + i, Q0 + k)];
    for (int l = 0; l < kLanes; ++l) sum[l] += t[l];
  };
  add(0, 0, t00);
  add(1, 0, t10);
  add(1, 1, t11);
  add(2, 0, t20);
  add(2, 1, t21);
  add(2, 2, t22);
  if constexpr (P0 != Q0) {
    add(0, 1, t01);
    add(0, 2, t02);
    add(1, 2, t12);
  }
}

}  // namespace mensura::vision::detail
