#include "disc_fit.h"

#include <mensura/korvovis/circle_center.h>

#include <Eigen/Dense>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

#include "circle_scratch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mensura::vision::detail {
namespace {

constexpr int kParams = 8;  // cx, cy, r, s, b0, kx, ky, a
constexpr int kMinSamples = 40;
constexpr int kMaxIterations = 12;
constexpr double kMaxLevel = 1e4;  // grey levels are 0 .. 255
// The coarse stage stops at centre steps below this, in pixels: the fine
// stage only needs a start that puts its band on the edge.
constexpr double kCoarseTolerance = 0.05;
// ... and at steps of the blur variance below this fraction of the edge
// spread's variance (5 % of its width).
constexpr double kCoarseWidthChange = 0.1;
// The fine stage iterates until a step moves the centre by less than this;
// Gauss-Newton converges quadratically near the minimum, so the step then
// taken unchecked leaves an error far below it.
constexpr double kFineTolerance = 1e-3;
// When the fine stage has moved the edge by more than this fraction of the
// band's half-width from where the band was cut, the band is cut again.
constexpr double kBandDrift = 0.2;
// Samples the coarse stage aims at, on a grid of every second to every
// kCoarseGridMax-th pixel.
constexpr double kCoarseSamples = 200;
constexpr int kCoarseGridMax = 6;
// Half-width of the fine annulus in edge spreads (EdgeWidth: blur and pixel
// box), measured at pixel centres: |z| <= 2.5 holds 99.96 % of the
// information on the centre. Beyond it the edge E is 0 or 1 to within 0.6 %,
// an error that is the same all round the edge and so moves r and v, not the
// centre.
constexpr double kFineReach = 2.5;

using Matrix8 = Eigen::Matrix<double, kParams, kParams>;
using Vector8 = Eigen::Matrix<double, kParams, 1>;

// Sums of v, x v and v^2 over the pixels xa .. xb of a row, x in region
// pixels: exact integers. `readable` is how many bytes from the start of the
// row may be read. Sixteen pixels at a time where SSE2 is there (all of
// x86-64): a sum of absolute differences adds the bytes and 16-bit
// multiply-adds form the products, with x counted from the start of a chunk
// of at most 1024 pixels so that the 32-bit lanes cannot overflow (256
// products of at most 1023 * 255 per lane). A last, partial group is read
// whole and masked, unless that would read past the end of the region.
struct RawSums {
  long long v = 0, xv = 0, vv = 0;

  static RawSums Of(const BYTE* row, int xa, int xb, long long readable) {
    RawSums s;
    int x = xa;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    while (x <= xb) {
      const int left = xb - x + 1;
      const int full = std::min(left / 16, 64);
      int rest = full < 64 ? left - 16 * full : 0;
      if (rest > 0 && x + 16LL * full + 16 > readable) rest = 0;
      if (full == 0 && rest == 0) break;
      __m128i sumV = zero, sumXV = zero, sumVV = zero;
      __m128i idxLo = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
      __m128i idxHi = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i step = _mm_set1_epi16(16);
      auto add = [&](__m128i px) {
        sumV = _mm_add_epi64(sumV, _mm_sad_epu8(px, zero));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        sumVV = _mm_add_epi32(sumVV, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
        sumXV = _mm_add_epi32(sumXV, _mm_add_epi32(_mm_madd_epi16(lo, idxLo), _mm_madd_epi16(hi, idxHi)));
        idxLo = _mm_add_epi16(idxLo, step);
        idxHi = _mm_add_epi16(idxHi, step);
      };
      const BYTE* p = row + x;
      for (int g = 0; g < full; ++g) add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)));
      if (rest > 0) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * full));
        add(_mm_and_si128(px, _mm_cmplt_epi8(iota, _mm_set1_epi8(static_cast<char>(rest)))));
      }
      alignas(16) long long v2[2];
      alignas(16) int xv4[4], vv4[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(v2), sumV);
      _mm_store_si128(reinterpret_cast<__m128i*>(xv4), sumXV);
      _mm_store_si128(reinterpret_cast<__m128i*>(vv4), sumVV);
      const long long cv = v2[0] + v2[1];
      s.v += cv;
      s.xv += static_cast<long long>(xv4[0]) + xv4[1] + xv4[2] + xv4[3] + static_cast<long long>(x) * cv;
      s.vv += static_cast<long long>(vv4[0]) + vv4[1] + vv4[2] + vv4[3];
      x += 16 * full + rest;
    }
#endif
    for (; x <= xb; ++x) {
      const long long val = row[x];
      s.v += val;
      s.xv += x * val;
      s.vv += val * val;
    }
    return s;
  }
  RawSums& operator+=(const RawSums& o) {
    v += o.v;
    xv += o.xv;
    vv += o.vv;
    return *this;
  }
};

// Count, sum of x and sum of x^2 over the columns xa .. xb of one row, in
// region pixels: exact integers (n (xa + xb) is even).
struct Columns {
  long long n = 0, x = 0, xx = 0;

  // The columns xa .. xb (none when xa > xb).
  static Columns Span(int xa, int xb) {
    if (xa > xb) return {};
    const long long cnt = xb - xa + 1;
    return {cnt, cnt * (xa + xb) / 2, SumOfSquares(xb) - SumOfSquares(xa - 1LL)};
  }
  Columns operator-(const Columns& o) const { return {n - o.n, x - o.x, xx - o.xx}; }
  // 0^2 + 1^2 + ... + t^2 (for negative t the same sum from t + 1 to 0, so
  // that differences give the sum over any range).
  static long long SumOfSquares(long long t) { return t * (t + 1) * (2 * t + 1) / 6; }
};

// Sums over a set of pixels of 1, X, Y, X^2, XY, Y^2, V, XV, YV, V^2, with
// X and Y relative to the region centre.
struct Moments {
  double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0, v = 0, xv = 0, yv = 0, vv = 0;
};

// The same sums in region pixels, as exact integers, gathered row by row
// and taken relative to the region centre once at the end. Every term there
// is a whole, half or quarter number far below 2^53, so the doubles are
// exact too.
struct PixelSums {
  long long n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0, v = 0, xv = 0, yv = 0, vv = 0;

  // Adds the pixels of the columns `c` of row y0 whose grey sums are `g`.
  void Add(const RawSums& g, long long y0, const Columns& c) {
    n += c.n;
    x += c.x;
    y += c.n * y0;
    xx += c.xx;
    xy += y0 * c.x;
    yy += c.n * y0 * y0;
    v += g.v;
    xv += g.xv;
    yv += y0 * g.v;
    vv += g.vv;
  }
  Moments Centred(double ox, double oy) const {
    const auto d = [](long long t) { return static_cast<double>(t); };
    Moments m;
    m.n = d(n);
    m.x = d(x) - ox * d(n);
    m.y = d(y) - oy * d(n);
    m.xx = d(xx) - 2 * ox * d(x) + ox * ox * d(n);
    m.xy = d(xy) - ox * d(y) - oy * d(x) + ox * oy * d(n);
    m.yy = d(yy) - 2 * oy * d(y) + oy * oy * d(n);
    m.v = d(v);
    m.xv = d(xv) - ox * d(v);
    m.yv = d(yv) - oy * d(v);
    m.vv = d(vv);
    return m;
  }
};

constexpr int kLanes = kFitLanes;
using Scratch = FitScratch;

// The split of the region's pixels for one stage of the fit.
struct Partition {
  int samples = 0;  // pixels of the annulus in the scratch arrays
  Moments inside;   // pixels well inside the edge (Phi = 1)
  Moments outside;  // pixels well outside it (Phi = 0)
};

// Pixels whose centre lies within halfWidth of the circle go to the scratch
// arrays; the rest of the region is summed into the inside and outside sets,
// so that every pixel is read once. With `coarse` only the annulus pixels on
// a coarse grid are taken and the rest of the region is left out: enough for
// the first stage, whose annulus is wide enough to hold both grey levels.
[[gnu::always_inline]] inline void SplitBody(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy,
                                             const DiscModel& m, double halfWidth, bool coarse, Scratch& s,
                                             Partition& part) {
  const double outer = m.r + halfWidth;
  const double inner = m.r - halfWidth;
  const double ccx = m.cx + ox, ccy = m.cy + oy;  // centre in region pixels
  // The coarse grid: every grid-th pixel of every grid-th row, some
  // kCoarseSamples in all.
  const double annulus = 4 * std::numbers::pi * std::max(m.r, halfWidth) * halfWidth;
  const int grid =
      coarse ? std::clamp(static_cast<int>(std::lround(std::sqrt(annulus / kCoarseSamples))), 2, kCoarseGridMax) : 1;
  const Columns wholeRow = Columns::Span(0, w - 1);
  part = Partition{};
  PixelSums inside, outside;
  std::size_t n = 0;
  auto take = [&](const BYTE* row, int y, int xa, int xb, long long readable) {
    if (coarse) xa += (grid - xa % grid) % grid;
    if (xa > xb) return;
    const float fy = static_cast<float>(y - oy);
    if (coarse) {
      s.Ensure(n, static_cast<std::size_t>((xb - xa) / grid + 1));
      for (int x = xa; x <= xb; x += grid, ++n) {
        s.x[n] = static_cast<float>(x - ox);
        s.y[n] = fy;
        s.v[n] = row[x];
      }
      return;
    }
    // Whole blocks of kLanes, the last one running past the span into room
    // that the next span or the final padding overwrites: the spans of the
    // annulus are short, and a loop without a remainder stays in vector code.
    const int len = xb - xa + 1;
    const int whole = (len + kLanes - 1) / kLanes * kLanes;
    s.Ensure(n, static_cast<std::size_t>(whole));
    float* px = s.x.data() + n;
    float* py = s.y.data() + n;
    float* pv = s.v.data() + n;
    const float fx = static_cast<float>(xa - ox);
    if (xa + whole <= readable) {
      // One block a step, in vector registers: a span holds a few blocks,
      // too few for an unrolled loop to pay for getting in and out of it.
      // The coordinates are small whole and half numbers, exact in float.
      using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
      using Ints = int __attribute__((vector_size(kLanes * sizeof(int))));
      using Bytes = BYTE __attribute__((vector_size(kLanes)));
      static_assert(kLanes == 8, "the first block's offsets below are written out");
      const Floats ys = Floats{} + fy;
      Floats xs = Floats{0, 1, 2, 3, 4, 5, 6, 7} + fx;
#pragma GCC unroll 1
      for (int i = 0; i < whole; i += kLanes, xs += static_cast<float>(kLanes)) {
        Bytes bytes;
        std::memcpy(&bytes, row + xa + i, sizeof bytes);
        const Floats vs = __builtin_convertvector(__builtin_convertvector(bytes, Ints), Floats);
        std::memcpy(px + i, &xs, sizeof xs);
        std::memcpy(py + i, &ys, sizeof ys);
        std::memcpy(pv + i, &vs, sizeof vs);
      }
    } else {  // at the end of the region: no reading past it
      for (int i = 0; i < len; ++i) {
        px[i] = fx + static_cast<float>(i);
        py[i] = fy;
        pv[i] = row[xa + i];
      }
    }
    n += static_cast<std::size_t>(len);
  };
  const int y0 = std::max(0, static_cast<int>(std::ceil(ccy - outer)));
  const int y1 = std::min(h - 1, static_cast<int>(std::floor(ccy + outer)));
  for (int y = coarse ? y0 + (grid - y0 % grid) % grid : 0; y < h; y += grid) {
    const BYTE* row = roi + y * stride;
    // Bytes from the row's start that lie inside the region's rows: the
    // row's own and every later row's up to the region's last pixel.
    const long long readable = static_cast<long long>(h - 1 - y) * stride + w;
    const double dy = y - ccy;
    const double reach = std::sqrt(std::max(0.0, outer * outer - dy * dy));
    const int xa = std::max(0, static_cast<int>(std::ceil(ccx - reach)));
    const int xb = std::min(w - 1, static_cast<int>(std::floor(ccx + reach)));
    if (y < y0 || y > y1 || xa > xb) {
      if (coarse) {
        if (y > y1) break;
        continue;
      }
      outside.Add(RawSums::Of(row, 0, w - 1, readable), y, wholeRow);
      continue;
    }
    int ia = xb + 1, ib = xb;  // the inside span, empty unless the row crosses the hole
    if (inner > std::abs(dy)) {
      const double hole = std::sqrt(inner * inner - dy * dy);
      ia = std::max(xa, static_cast<int>(std::floor(ccx - hole)) + 1);
      ib = std::min(xb, static_cast<int>(std::ceil(ccx + hole)) - 1);
    }
    if (ia <= ib) {
      take(row, y, xa, ia - 1, readable);
      take(row, y, ib + 1, xb, readable);
    } else {
      take(row, y, xa, xb, readable);
    }
    if (coarse) continue;
    if (ia <= ib) inside.Add(RawSums::Of(row, ia, ib, readable), y, Columns::Span(ia, ib));
    RawSums rest = RawSums::Of(row, 0, xa - 1, readable);
    rest += RawSums::Of(row, xb + 1, w - 1, readable);
    outside.Add(rest, y, wholeRow - Columns::Span(xa, xb));
  }
  part.samples = static_cast<int>(n);
  part.inside = inside.Centred(ox, oy);
  part.outside = outside.Centred(ox, oy);
  s.Ensure(n, 0);
  // The last block reads past the end: zeros there, which Columnise relies on.
  for (std::size_t i = n; i < n + kLanes; ++i) s.x[i] = s.y[i] = s.v[i] = 0.0f;
}

bool HasAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return avx2;
#else
  return false;
#endif
}

#if defined(__x86_64__)
// The same, compiled for AVX2: the copies into the scratch arrays take eight
// pixels at a time.
[[gnu::target("avx2,fma")]] void SplitAvx2(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy,
                                           const DiscModel& m, double halfWidth, bool coarse, Scratch& s,
                                           Partition& part) {
  SplitBody(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
}
#endif

void Split(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy, const DiscModel& m,
           double halfWidth, bool coarse, Scratch& s, Partition& part) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    SplitAvx2(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
    return;
  }
#endif
  SplitBody(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
}

struct Pass {
  Matrix8 jtj;
  Vector8 jtr;
  double cost = 0;
};

// Normal equations of a set of pixels where the edge E is the constant phi0.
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

constexpr int kCols = kParams + 1;                  // the Jacobian's columns and the residual
constexpr int kProducts = kCols * (kCols + 1) / 2;  // lower triangle of [J r]' [J r]
constexpr int kChunkBlocks = 32;                    // blocks whose columns are held at once (9 KB)

constexpr int ProductIndex(int p, int q) { return p * (p + 1) / 2 + q; }  // p >= q

// One block of kLanes samples: the Jacobian columns and the residual.
struct alignas(32) Block {
  float c[kCols][kLanes];
};

using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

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

// Below this width the narrower box of the pixel's projection is replaced by
// a Gaussian of its variance b^2 / 12. The exact form divides by b, which
// float sums cannot afford when b is small; the Gaussian differs from the box
// by its fourth cumulant, -b^4 / 120, whose effect on the edge is below
// 7e-5 of the contrast under this rule (and 3e-4 at most, next to the axes
// of a sharp edge, where b < 0.02).
constexpr float kBoxAsGaussian = 0.02f, kBoxAsGaussianPerBlur = 0.8f;
// From this blur variance (0.7 px) on, the whole pixel is taken as a
// Gaussian: the two boxes have variance (A^2 + B^2) / 12 = 1 / 12 in every
// direction, and what the Gaussian leaves out, their fourth cumulant
// -(A^4 + B^4) / 120, changes the edge by at most 6.5e-4 of the contrast at
// 0.7 px (1.7e-4 at 1 px, 4e-5 at 1.5 px). That error depends on the
// direction only through |nx| and |ny|: it has the square's symmetry, so it
// moves the radius and the blur, not the centre. One distribution function
// per sample instead of two or four.
constexpr double kWholePixelAsGaussian = 0.49;
// Smallest Gaussian width evaluated: keeps z finite at v = 0.
constexpr float kMinGaussian = 0.005f;
// The pixel's variance in the float evaluation (the same float as 1.0f / 12.0f).
constexpr float kPixelVarianceF = static_cast<float>(kPixelVariance);
static_assert(kPixelVarianceF == 1.0f / 12.0f);

// How the edge of a block of samples is evaluated: as one Gaussian of the
// whole spread (blur and pixel: the coarse stage, which only needs to come
// close, and blurred edges), or exactly, with the narrower box as a Gaussian in every lane
// (kBoxGaussian, two distribution functions per sample) or with both boxes
// where a lane needs them (kTwoBoxes, four).
enum class EdgeForm { kGaussian, kBoxGaussian, kTwoBoxes };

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
[[gnu::always_inline]] inline void Columnise(const DiscModel& m, const Scratch& s, int first, int valid, Block& out) {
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
[[gnu::always_inline]] inline bool NeedsTwoBoxes(const DiscModel& m, const Scratch& s, int first) {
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

// Residuals and normal equations of the whole region for the model m: the
// annulus block by block, a chunk of blocks at a time, then the flat sets.
// With wholeGaussian the edge is one Gaussian of the whole spread.
[[gnu::always_inline]] inline void EvaluateBody(const DiscModel& m, const Partition& part, const Scratch& s,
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
[[gnu::target("avx2,fma")]] void EvaluateAvx2(const DiscModel& m, const Partition& part, const Scratch& s,
                                              bool wholeGaussian, Pass& out) {
  EvaluateBody(m, part, s, wholeGaussian, out);
}
#endif

void Evaluate(const DiscModel& m, const Partition& part, const Scratch& s, bool wholeGaussian, Pass& out) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    EvaluateAvx2(m, part, s, wholeGaussian, out);
    return;
  }
#endif
  EvaluateBody(m, part, s, wholeGaussian, out);
}

DiscModel Stepped(const DiscModel& m, const Vector8& d) {
  DiscModel q = m;
  q.cx += d[0];
  q.cy += d[1];
  q.r += d[2];
  q.v = std::max(0.0, q.v + d[3]);
  q.b0 += d[4];
  q.kx += d[5];
  q.ky += d[6];
  q.a += d[7];
  return q;
}

// A model the float evaluation can take: finite, and of the scale of a
// region (a step that throws the disc far away is a diverging fit).
bool Plausible(const DiscModel& m, double extent) {
  const bool finite = std::isfinite(m.cx) && std::isfinite(m.cy) && std::isfinite(m.r) && std::isfinite(m.v) &&
                      std::isfinite(m.b0) && std::isfinite(m.kx) && std::isfinite(m.ky) && std::isfinite(m.a);
  return finite && std::abs(m.cx) <= extent && std::abs(m.cy) <= extent && m.r > 0 && m.r <= extent &&
         m.v <= extent * extent && std::abs(m.b0) <= kMaxLevel && std::abs(m.a) <= kMaxLevel && std::abs(m.kx) <= 1 &&
         std::abs(m.ky) <= 1;
}

// Solves A x = b for a symmetric positive definite A by Cholesky, in plain
// loops: for an 8 x 8 system several times faster than a general pivoting
// solver, and as accurate for a positive definite matrix whatever the
// scaling of its rows. False when A is not positive definite.
bool SolveCholesky(const Matrix8& A, const Vector8& b, Vector8& x) {
  double L[kParams][kParams];
  for (int i = 0; i < kParams; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = A(i, j);
      for (int k = 0; k < j; ++k) sum -= L[i][k] * L[j][k];
      if (i == j) {
        if (!(sum > 0)) return false;
        L[i][i] = std::sqrt(sum);
      } else {
        L[i][j] = sum / L[j][j];
      }
    }
  }
  double y[kParams];
  for (int i = 0; i < kParams; ++i) {
    double sum = b[i];
    for (int k = 0; k < i; ++k) sum -= L[i][k] * y[k];
    y[i] = sum / L[i][i];
  }
  for (int i = kParams - 1; i >= 0; --i) {
    double sum = y[i];
    for (int k = i + 1; k < kParams; ++k) sum -= L[k][i] * x[k];
    x[i] = sum / L[i][i];
  }
  return true;
}

// Damped Gauss-Newton (Levenberg-Marquardt) on a fixed partition, until a
// step moves the centre by less than centreTol and the radius by less than
// 2 * centreTol; that last, small step is taken without another pass.
//
// `coarse` is the first stage: the edge is a Gaussian of the whole spread,
// and the edge width of m is a guess. The slope of the model's
// edge, and with it the centre and radius parts of a step, scales with
// 1 / s: from too narrow a start the first step falls short by the ratio of
// the widths (two thirds for the most blurred edges), from too wide a one it
// overshoots. That first step is therefore scaled by the ratio of the new
// width to the old, which saves a pass.
bool Refine(DiscModel& m, const Partition& part, const Scratch& s, double extent, double centreTol, bool coarse,
            unsigned held, Pass& last) {
  // One edge form for the whole refinement, so that the costs it compares
  // come from the same model.
  const bool wholeGaussian = coarse || m.v >= kWholePixelAsGaussian;
  Pass cur, next;
  Evaluate(m, part, s, wholeGaussian, cur);
  double lambda = 1e-6;
  for (int it = 0; it < kMaxIterations; ++it) {
    Matrix8 A = cur.jtj;
    Vector8 g = cur.jtr;
    for (int k = 0; k < kParams; ++k) {  // held parameters take no step
      if ((held & (1u << k)) == 0) continue;
      A.row(k).setZero();
      A.col(k).setZero();
      A(k, k) = 1;
      g[k] = 0;
    }
    A.diagonal() *= 1.0 + lambda;
    Vector8 delta;
    if (!SolveCholesky(A, g, delta)) delta = A.ldlt().solve(g);  // semi-definite: pivot
    if (!delta.allFinite()) return false;
    if (it == 0 && coarse) {
      const double scale = EdgeWidth(Stepped(m, delta)) / EdgeWidth(m);
      for (int k = 0; k < 3; ++k) delta[k] *= scale;
    }
    const DiscModel trial = Stepped(m, delta);
    if (!Plausible(trial, extent) || (coarse && EdgePastWideLimit(trial))) {
      // A step out of range (a negative radius, mostly: on a small blurred
      // disc under noise radius, blur and contrast trade off along a long
      // valley) is a step too long, not a fit that has failed: damp it. The
      // first stage also stays where the edge is no wider than a disc's
      // (EdgeLimit): from a start down that valley the second stage ends at
      // a vanishing radius, and the disc is lost.
      lambda = std::max(lambda * 10, 1e-4);
      if (lambda > 1e6) break;
      continue;
    }
    // The coarse stage also settles the edge width to within 5 %: the fine
    // band is cut to it, and a width that still moves would make the fine
    // stage cut its band again.
    const bool widthSettled = !coarse || std::abs(delta[3]) < kCoarseWidthChange * (m.v + kPixelVariance);
    if (std::abs(delta[0]) < centreTol && std::abs(delta[1]) < centreTol && std::abs(delta[2]) < 2 * centreTol &&
        widthSettled) {
      m = trial;
      last = cur;
      return true;
    }
    Evaluate(trial, part, s, wholeGaussian, next);
    if (next.cost <= cur.cost) {
      m = trial;
      std::swap(cur, next);
      lambda = std::max(lambda * 0.1, 1e-9);
    } else {
      lambda = std::max(lambda * 10, 1e-4);
      if (lambda > 1e6) break;  // no descent left: at the minimum within float precision
    }
  }
  last = cur;
  return true;
}

// Parameters that take no step, as a mask of bits 1 << index.
unsigned HeldParameters(const DiscFitOptions& options) {
  unsigned held = 0;
  if (options.holdBlur) held |= 1u << 3;
  if (options.holdLighting) held |= (1u << 5) | (1u << 6);
  return held;
}

// The statistics of the fit from the normal equations of its last pass:
// the centre's standard errors with the parameters that were fitted, and
// with the lighting held the test statistic of its slopes. That statistic
// is the Wald form of the score test: the Gauss-Newton step of the full
// model from the held fit, whose slope part estimates the slopes, weighed
// by the inverse of their covariance. With even lighting and Gaussian noise
// it follows a chi-square distribution of two degrees of freedom.
void Statistics(const Pass& last, unsigned held, double rms, DiscFitInfo& info) {
  const double noise2 = rms * rms;
  int freeIndex[kParams], n = 0;
  for (int k = 0; k < kParams; ++k) {
    if ((held & (1u << k)) == 0) freeIndex[n++] = k;
  }
  Eigen::MatrixXd A(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) A(i, j) = last.jtj(freeIndex[i], freeIndex[j]);
  }
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(A);
  if (ldlt.info() == Eigen::Success) {
    Eigen::VectorXd e = Eigen::VectorXd::Zero(n);
    e[0] = 1;
    const double varX = ldlt.solve(e)[0];
    e[0] = 0;
    e[1] = 1;
    const double varY = ldlt.solve(e)[1];
    if (varX >= 0 && varY >= 0) {
      info.centreErrorX = std::sqrt(noise2 * varX);
      info.centreErrorY = std::sqrt(noise2 * varY);
    }
  }
  if ((held & ((1u << 5) | (1u << 6))) == 0) return;
  const Eigen::LDLT<Matrix8> full(last.jtj);
  if (full.info() != Eigen::Success) return;
  const Vector8 step = full.solve(last.jtr);
  Eigen::Matrix<double, kParams, 2> unit = Eigen::Matrix<double, kParams, 2>::Zero();
  unit(5, 0) = 1;
  unit(6, 1) = 1;
  const Eigen::Matrix2d cov = full.solve(unit).middleRows<2>(5);  // the slopes' covariance / noise^2
  const Eigen::Vector2d k = step.segment<2>(5);
  const Eigen::LDLT<Eigen::Matrix2d> c(cov);
  if (c.info() != Eigen::Success || !(noise2 > 0)) return;
  const double score = k.dot(c.solve(k)) / noise2;
  if (std::isfinite(score)) info.lightingScore = score;
}

}  // namespace

double EdgeWidth(const DiscModel& m) { return std::sqrt(m.v + kPixelVariance); }

double EdgeLimit(const DiscModel& m) { return std::max(m.r, mensura::vision::kSmallCircleEdgeLimit); }

bool EdgePastWideLimit(const DiscModel& m) { return EdgeWidth(m) > kWideEdge * EdgeLimit(m); }

bool FitBlurredDisc(const BYTE* roi, int w, int h, std::ptrdiff_t stride, DiscModel& model, DiscFitInfo& info,
                    const DiscFitOptions& options) {
  Scratch& s = ThreadScratch().fit;
  // Coordinates relative to the region centre keep the lighting terms well
  // conditioned and the float sums accurate.
  const double ox = 0.5 * (w - 1), oy = 0.5 * (h - 1);
  DiscModel m = model;
  m.cx -= ox;
  m.cy -= oy;
  const double extent = static_cast<double>(w) + h;
  if (!Plausible(m, extent)) return false;

  const unsigned held = HeldParameters(options);
  if (options.holdLighting) m.kx = m.ky = 0;
  Pass last;
  Partition part;
  info = DiscFitInfo{};
  // Coarse: a quarter of the pixels of a wide annulus that tolerates the
  // start estimate, on their own. Fine: every pixel of the region, those
  // within kFineReach edge widths of the refined edge one by one.
  Split(roi, w, h, stride, ox, oy, m, 4.0 * std::max(EdgeWidth(m), 1.0) + 1.5, true, s, part);
  if (part.samples < kMinSamples / 4 || !Refine(m, part, s, extent, kCoarseTolerance, true, held, last)) return false;
  auto halfWidth = [](const DiscModel& q) { return kFineReach * std::max(EdgeWidth(q), 0.4); };
  for (int cut = 0;; ++cut) {
    const DiscModel at = m;
    Split(roi, w, h, stride, ox, oy, m, halfWidth(m), false, s, part);
    if (part.samples < kMinSamples || !Refine(m, part, s, extent, kFineTolerance, false, held, last)) return false;
    const double drift =
        std::hypot(m.cx - at.cx, m.cy - at.cy) + std::abs(m.r - at.r) + std::abs(halfWidth(m) - halfWidth(at));
    if (drift < kBandDrift * halfWidth(at)) break;
    // Cut twice and still moving. On a disc the second cut mostly ends within
    // half a band's width of where it was cut, and is kept. An edge that has
    // left its band altogether was fitted to pixels that entered as flat
    // ground or disc, and describes nothing (on noise alone such a fit can
    // claim any contrast): it gets a third cut, and is refused when it leaves
    // that band too.
    if (drift < halfWidth(at) ? cut >= 1 : cut >= 2) {
      if (drift >= halfWidth(at)) return false;
      break;
    }
  }

  m.cx += ox;
  m.cy += oy;
  model = m;
  info.samples = part.samples;
  const int fitted = kParams - std::popcount(held);
  info.rms = std::sqrt(std::max(0.0, last.cost) / std::max(1.0, static_cast<double>(w) * h - fitted));
  Statistics(last, held, info.rms, info);
  return true;
}

}  // namespace mensura::vision::detail
