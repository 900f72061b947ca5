#include "disc_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace korvovis::detail {
namespace {

constexpr int kParams = 8;  // cx, cy, r, s, b0, kx, ky, a
constexpr int kMinSamples = 40;
constexpr int kMaxIterations = 12;
constexpr double kMinEdgeWidth = 0.2;
constexpr double kMaxLevel = 1e4;  // grey levels are 0 .. 255
// The coarse stage stops at centre steps below this, in pixels.
constexpr double kCoarseTolerance = 0.01;
// A Gauss-Newton step of this size from the coarse estimate leaves a centre
// error of about its cube over the squared edge width (the second-order
// terms cancel round the circle), under 3e-4 px: it is taken unchecked.
constexpr double kFineTolerance = 0.05;
// Samples the coarse stage aims at.
constexpr double kCoarseSamples = 300;
// Half-width of the fine annulus in edge widths (plus 0.75 px for the pixel):
// |z| <= 2.5 holds 99.96 % of the information on the centre; beyond it Phi
// is 0 or 1 to within 1e-3, an error that is the same all round the edge
// and so moves no centre.
constexpr double kFineReach = 2.5;

using Matrix8 = Eigen::Matrix<double, kParams, kParams>;
using Vector8 = Eigen::Matrix<double, kParams, 1>;

// Sums of v, x v and v^2 over the pixels xa .. xb of a row, x in region
// pixels: exact integers, in chunks short enough for 32-bit accumulators
// with 16-bit factors (the multiply-add pattern of SIMD units).
struct RawSums {
  long long v = 0, xv = 0, vv = 0;

  static RawSums Of(const BYTE* row, int xa, int xb) {
    constexpr int kChunk = 1024;  // 1024 * 1023 * 255 < 2^31
    RawSums s;
    for (int c0 = xa; c0 <= xb; c0 += kChunk) {
      const BYTE* p = row + c0;
      const int len = std::min(xb - c0 + 1, kChunk);
      int cv = 0, cxv = 0, cvv = 0;
      for (int i = 0; i < len; ++i) {
        const short val = p[i];
        cv += val;
        cxv += static_cast<short>(i) * val;
        cvv += val * val;
      }
      s.v += cv;
      s.xv += cxv + static_cast<long long>(c0) * cv;
      s.vv += cvv;
    }
    return s;
  }
};

// Sums over a set of pixels of 1, X, Y, X^2, XY, Y^2, V, XV, YV, V^2.
struct Moments {
  double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0, v = 0, xv = 0, yv = 0, vv = 0;

  // Adds the pixels xa .. xb of row y0 whose grey sums are `g`; X and Y
  // relative to (ox, oy).
  void Add(const RawSums& g, int y0, int xa, int xb, double ox, double oy) {
    if (xa > xb) return;
    const double cnt = xb - xa + 1;
    const double sx = 0.5 * cnt * (xa + xb);
    const double sxx = SumOfSquares(xb) - SumOfSquares(xa - 1.0);
    const double Y = y0 - oy;
    const double SX = sx - cnt * ox;
    const double sv = static_cast<double>(g.v);
    n += cnt;
    x += SX;
    y += cnt * Y;
    xx += sxx - 2 * ox * sx + cnt * ox * ox;
    xy += Y * SX;
    yy += cnt * Y * Y;
    v += sv;
    xv += static_cast<double>(g.xv) - ox * sv;
    yv += Y * sv;
    vv += static_cast<double>(g.vv);
  }
  void AddSpan(const BYTE* row, int y0, int xa, int xb, double ox, double oy) {
    if (xa <= xb) Add(RawSums::Of(row, xa, xb), y0, xa, xb, ox, oy);
  }
  Moments& operator+=(const Moments& o) {
    n += o.n;
    x += o.x;
    y += o.y;
    xx += o.xx;
    xy += o.xy;
    yy += o.yy;
    v += o.v;
    xv += o.xv;
    yv += o.yv;
    vv += o.vv;
    return *this;
  }
  Moments& operator-=(const Moments& o) {
    n -= o.n;
    x -= o.x;
    y -= o.y;
    xx -= o.xx;
    xy -= o.xy;
    yy -= o.yy;
    v -= o.v;
    xv -= o.xv;
    yv -= o.yv;
    vv -= o.vv;
    return *this;
  }
  // 0^2 + 1^2 + ... + t^2 (for negative t the same sum from t + 1 to 0, so
  // that differences give the sum over any range).
  static double SumOfSquares(double t) { return t * (t + 1) * (2 * t + 1) / 6; }
};

constexpr int kLanes = 8;  // samples evaluated side by side, so that the loops vectorise

// Per-thread buffers, grown to the largest annulus seen and then reused. The
// sample count is padded to a multiple of kLanes with samples of weight 0.
struct Scratch {
  std::vector<float> x, y, v, w;  // coordinates (region centre origin), grey value, weight
  void Reserve(std::size_t n) {
    n += kLanes;
    if (x.size() < n) {
      x.resize(n);
      y.resize(n);
      v.resize(n);
      w.resize(n);
    }
  }
};

Scratch& LocalScratch() {
  thread_local Scratch s;
  return s;
}

// The split of the region's pixels for one stage of the fit.
struct Partition {
  int samples = 0;  // annulus samples in the scratch arrays, padded to kLanes
  int pixels = 0;   // real annulus pixels among them
  Moments inside;   // pixels well inside the edge (Phi = 1)
  Moments outside;  // pixels well outside it (Phi = 0)
};

// Pixels whose centre lies within halfWidth of the circle go to the scratch
// arrays; the rest of the region is summed into the inside and outside sets.
// With `coarse` only the annulus pixels on a coarse grid are taken and the
// rest of the region is left out: enough for the first stage, whose annulus
// is wide enough to hold both grey levels.
void Split(const BYTE* roi, int w, int h, double ox, double oy, const std::vector<RawSums>& rows, const Moments& total,
           const DiscModel& m, double halfWidth, bool coarse, Scratch& s, Partition& part) {
  const double outer = m.r + halfWidth;
  const double inner = m.r - halfWidth;
  const double ccx = m.cx + ox, ccy = m.cy + oy;  // centre in region pixels
  const double ring = 3.2 * ((outer + 1) * (outer + 1) - std::max(0.0, inner - 1) * std::max(0.0, inner - 1));
  s.Reserve(static_cast<std::size_t>(std::min(ring + 4 * outer + 8, static_cast<double>(w) * h)) + 8);
  // The coarse grid: every grid-th pixel of every grid-th row, some
  // kCoarseSamples in all.
  const double annulus = 4 * std::numbers::pi * std::max(m.r, halfWidth) * halfWidth;
  const int grid = std::clamp(static_cast<int>(std::lround(std::sqrt(annulus / kCoarseSamples))), 2, 4);
  Moments band;     // the annulus pixels of the current row
  Moments covered;  // annulus and inside pixels of all rows
  part = Partition{};
  int n = 0;
  auto take = [&](const BYTE* row, int y, int xa, int xb) {
    if (xa > xb) return;
    if (coarse) {
      if (y % grid != 0) return;
      xa += (grid - xa % grid) % grid;
    } else {
      band.AddSpan(row, y, xa, xb, ox, oy);
    }
    const int step = coarse ? grid : 1;
    for (int x = xa; x <= xb; x += step) {
      const auto i = static_cast<std::size_t>(n++);
      s.x[i] = static_cast<float>(x - ox);
      s.y[i] = static_cast<float>(y - oy);
      s.v[i] = row[x];
      s.w[i] = 1.0f;
    }
  };
  const int y0 = std::max(0, static_cast<int>(std::ceil(ccy - outer)));
  const int y1 = std::min(h - 1, static_cast<int>(std::floor(ccy + outer)));
  for (int y = y0; y <= y1; ++y) {
    const BYTE* row = roi + static_cast<std::size_t>(y) * w;
    const double dy = y - ccy;
    const double reach = std::sqrt(std::max(0.0, outer * outer - dy * dy));
    const int xa = std::max(0, static_cast<int>(std::ceil(ccx - reach)));
    const int xb = std::min(w - 1, static_cast<int>(std::floor(ccx + reach)));
    if (xa > xb) continue;
    band = Moments{};
    if (inner > std::abs(dy)) {
      const double hole = std::sqrt(inner * inner - dy * dy);
      const int ia = std::max(xa, static_cast<int>(std::floor(ccx - hole)) + 1);
      const int ib = std::min(xb, static_cast<int>(std::ceil(ccx + hole)) - 1);
      if (ia <= ib) {
        take(row, y, xa, ia - 1);
        take(row, y, ib + 1, xb);
        if (coarse) continue;
        // The inside span, or what the row holds besides it, whichever is
        // shorter to add up.
        Moments in;
        if (ib - ia + 1 <= w - (xb - xa + 1)) {
          in.AddSpan(row, y, ia, ib, ox, oy);
        } else {
          in.Add(rows[static_cast<std::size_t>(y)], y, 0, w - 1, ox, oy);
          Moments rest = band;
          rest.AddSpan(row, y, 0, xa - 1, ox, oy);
          rest.AddSpan(row, y, xb + 1, w - 1, ox, oy);
          in -= rest;
        }
        part.inside += in;
        covered += in;
        covered += band;
        continue;
      }
    }
    take(row, y, xa, xb);
    covered += band;
  }
  part.pixels = n;
  while (n % kLanes != 0) {
    const auto i = static_cast<std::size_t>(n++);
    s.x[i] = s.y[i] = s.v[i] = s.w[i] = 0.0f;
  }
  if (!coarse) {
    part.outside = total;
    part.outside -= covered;
  }
  part.samples = n;
}

struct Pass {
  Matrix8 jtj;
  Vector8 jtr;
  double cost = 0;
};

// Normal equations of a set of pixels where Phi is the constant phi0.
void AddFlat(const Moments& M, double phi0, const DiscModel& m, Pass& out) {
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

constexpr int kSums = kParams * (kParams + 1) / 2 + kParams + 1;  // J'J, J'r, r'r

// Residuals and normal equations of the whole region for the model m.
[[gnu::always_inline]] inline void EvaluateBody(const DiscModel& m, const Partition& part, const Scratch& s,
                                                Pass& out) {
  const float cx = static_cast<float>(m.cx), cy = static_cast<float>(m.cy);
  const float r = static_cast<float>(m.r), invS = static_cast<float>(1.0 / m.s);
  const float b0 = static_cast<float>(m.b0), a = static_cast<float>(m.a);
  const float kx = static_cast<float>(m.kx), ky = static_cast<float>(m.ky);
  // Phi(z) from the erfc approximation of Abramowitz and Stegun 7.1.26
  // (absolute error below 1.5e-7), which shares exp(-z^2/2) with phi(z).
  constexpr float p = 0.3275911f * 0.70710678f;
  constexpr float a1 = 0.254829592f, a2 = -0.284496736f, a3 = 1.421413741f, a4 = -1.453152027f, a5 = 1.061405429f;
  const float slope = static_cast<float>(m.a / (std::sqrt(2 * std::numbers::pi) * m.s));  // a / (s sqrt(2 pi))

  alignas(32) float acc[kSums][kLanes] = {};
  for (int base = 0; base < part.samples; base += kLanes) {
    alignas(32) float j[kParams][kLanes];
    alignas(32) float res[kLanes];
    const float* X = s.x.data() + base;
    const float* Y = s.y.data() + base;
    const float* V = s.v.data() + base;
    const float* W = s.w.data() + base;
    for (int l = 0; l < kLanes; ++l) {
      const float dx = X[l] - cx, dy = Y[l] - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float invD = 1.0f / (d > 1e-6f ? d : 1e-6f);  // the centre pixel itself gets no direction
      const float z = (r - d) * invS;
      const float e = ExpNonPositive(-0.5f * z * z);
      const float t = 1.0f / (1.0f + p * (z < 0 ? -z : z));
      const float q = 0.5f * e * t * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5))));  // Phi(-|z|)
      const float phi = z >= 0 ? 1.0f - q : q;
      const float light = 1.0f + kx * X[l] + ky * Y[l];
      const float level = b0 + a * phi;
      const float g = slope * e * light * W[l];
      j[0][l] = g * dx * invD;
      j[1][l] = g * dy * invD;
      j[2][l] = g;
      j[3][l] = -g * z;
      j[4][l] = light * W[l];
      j[5][l] = X[l] * level * W[l];
      j[6][l] = Y[l] * level * W[l];
      j[7][l] = light * phi * W[l];
      res[l] = (V[l] - light * level) * W[l];
    }
    int k = 0;
    for (int pi = 0; pi < kParams; ++pi) {
      for (int qi = 0; qi <= pi; ++qi, ++k) {
        for (int l = 0; l < kLanes; ++l) acc[k][l] += j[pi][l] * j[qi][l];
      }
    }
    for (int pi = 0; pi < kParams; ++pi, ++k) {
      for (int l = 0; l < kLanes; ++l) acc[k][l] += j[pi][l] * res[l];
    }
    for (int l = 0; l < kLanes; ++l) acc[k][l] += res[l] * res[l];
  }

  double sums[kSums];
  for (int k = 0; k < kSums; ++k) {
    double t = 0;
    for (int l = 0; l < kLanes; ++l) t += acc[k][l];
    sums[k] = t;
  }
  int k = 0;
  out.jtj.setZero();
  for (int pi = 0; pi < kParams; ++pi) {
    for (int qi = 0; qi <= pi; ++qi) out.jtj(pi, qi) = sums[k++];
  }
  for (int pi = 0; pi < kParams; ++pi) out.jtr[pi] = sums[k++];
  out.cost = sums[k];
  AddFlat(part.inside, 1.0, m, out);
  AddFlat(part.outside, 0.0, m, out);
  out.jtj = out.jtj.selfadjointView<Eigen::Lower>();
}

#if defined(__x86_64__)
// The same, compiled for AVX2 and FMA: twice the lanes of the baseline.
[[gnu::target("avx2,fma")]] void EvaluateAvx2(const DiscModel& m, const Partition& part, const Scratch& s, Pass& out) {
  EvaluateBody(m, part, s, out);
}
#endif

void Evaluate(const DiscModel& m, const Partition& part, const Scratch& s, Pass& out) {
#if defined(__x86_64__)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  if (avx2) {
    EvaluateAvx2(m, part, s, out);
    return;
  }
#endif
  EvaluateBody(m, part, s, out);
}

DiscModel Stepped(const DiscModel& m, const Vector8& d) {
  DiscModel q = m;
  q.cx += d[0];
  q.cy += d[1];
  q.r += d[2];
  q.s = std::max(kMinEdgeWidth, q.s + d[3]);
  q.b0 += d[4];
  q.kx += d[5];
  q.ky += d[6];
  q.a += d[7];
  return q;
}

// A model the float evaluation can take: finite, and of the scale of a
// region (a step that throws the disc far away is a diverging fit).
bool Plausible(const DiscModel& m, double extent) {
  const bool finite = std::isfinite(m.cx) && std::isfinite(m.cy) && std::isfinite(m.r) && std::isfinite(m.s) &&
                      std::isfinite(m.b0) && std::isfinite(m.kx) && std::isfinite(m.ky) && std::isfinite(m.a);
  return finite && std::abs(m.cx) <= extent && std::abs(m.cy) <= extent && m.r > 0 && m.r <= extent && m.s <= extent &&
         std::abs(m.b0) <= kMaxLevel && std::abs(m.a) <= kMaxLevel && std::abs(m.kx) <= 1 && std::abs(m.ky) <= 1;
}

// Damped Gauss-Newton (Levenberg-Marquardt) on a fixed partition, until a
// step moves the centre by less than centreTol and the radius by less than
// 10 * centreTol; that last, small step is taken without another pass.
bool Refine(DiscModel& m, const Partition& part, const Scratch& s, double extent, double centreTol, double& cost) {
  Pass cur, next;
  Evaluate(m, part, s, cur);
  double lambda = 1e-6;
  for (int it = 0; it < kMaxIterations; ++it) {
    Matrix8 A = cur.jtj;
    A.diagonal() *= 1.0 + lambda;
    const Vector8 delta = A.ldlt().solve(cur.jtr);
    if (!delta.allFinite()) return false;
    const DiscModel trial = Stepped(m, delta);
    if (!Plausible(trial, extent)) return false;
    if (std::abs(delta[0]) < centreTol && std::abs(delta[1]) < centreTol && std::abs(delta[2]) < 10 * centreTol) {
      m = trial;
      cost = cur.cost;
      return true;
    }
    Evaluate(trial, part, s, next);
    if (next.cost <= cur.cost) {
      m = trial;
      std::swap(cur, next);
      lambda = std::max(lambda * 0.1, 1e-9);
    } else {
      lambda = std::max(lambda * 10, 1e-4);
      if (lambda > 1e6) break;  // no descent left: at the minimum within float precision
    }
  }
  cost = cur.cost;
  return true;
}

}  // namespace

bool FitBlurredDisc(const BYTE* roi, int w, int h, DiscModel& model, DiscFitInfo& info) {
  Scratch& s = LocalScratch();
  // Coordinates relative to the region centre keep the lighting terms well
  // conditioned and the float sums accurate.
  const double ox = 0.5 * (w - 1), oy = 0.5 * (h - 1);
  thread_local std::vector<RawSums> rows;  // grey sums of every row
  rows.resize(static_cast<std::size_t>(h));
  Moments total;
  for (int y = 0; y < h; ++y) {
    rows[static_cast<std::size_t>(y)] = RawSums::Of(roi + static_cast<std::size_t>(y) * w, 0, w - 1);
    total.Add(rows[static_cast<std::size_t>(y)], y, 0, w - 1, ox, oy);
  }
  DiscModel m = model;
  m.cx -= ox;
  m.cy -= oy;
  const double extent = static_cast<double>(w) + h;
  if (!Plausible(m, extent)) return false;

  double cost = 0;
  Partition part;
  // Coarse: a quarter of the pixels of a wide annulus that tolerates the
  // start estimate, on their own. Fine: every pixel of the region, those
  // within kFineReach edge widths of the refined edge one by one.
  Split(roi, w, h, ox, oy, rows, total, m, 4.0 * std::max(m.s, 1.0) + 1.5, true, s, part);
  if (part.pixels < kMinSamples / 4 || !Refine(m, part, s, extent, kCoarseTolerance, cost)) return false;
  Split(roi, w, h, ox, oy, rows, total, m, kFineReach * std::max(m.s, 0.4) + 0.75, false, s, part);
  if (part.pixels < kMinSamples || !Refine(m, part, s, extent, kFineTolerance, cost)) return false;

  m.cx += ox;
  m.cy += oy;
  model = m;
  info.samples = part.pixels;
  info.rms = std::sqrt(std::max(0.0, cost) / std::max(1.0, total.n - kParams));
  return true;
}

}  // namespace korvovis::detail
