// The fit's pixel sums: the split of a region's pixels into the annulus
// samples and the flat sets' moments, with its vector paths and their
// dispatch.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "disc_fit_parts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mensura::vision::detail {
namespace {

constexpr int kLanes = kFitLanes;
// Samples the coarse stage aims at, on a grid of every second to every
// kCoarseGridMax-th pixel.
constexpr double kCoarseSamples = 200;
constexpr int kCoarseGridMax = 6;

std::atomic<bool> g_scalarOnly{false};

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

  static RawSums Of(const BYTE* row, int xa, int xb, long long readable, bool vector) {
    RawSums s;
    int x = xa;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    while (vector && x <= xb) {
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
#else
    (void)vector;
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

// Pixels whose centre lies within halfWidth of the circle go to the scratch
// arrays; the rest of the region is summed into the inside and outside sets,
// so that every pixel is read once. With `coarse` only the annulus pixels on
// a coarse grid are taken and the rest of the region is left out: enough for
// the first stage, whose annulus is wide enough to hold both grey levels.
[[gnu::always_inline]] inline void SplitBody(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy,
                                             const DiscModel& m, double halfWidth, bool coarse, FitScratch& s,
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
  const bool vector = VectorPaths();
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
      outside.Add(RawSums::Of(row, 0, w - 1, readable, vector), y, wholeRow);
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
    if (ia <= ib) inside.Add(RawSums::Of(row, ia, ib, readable, vector), y, Columns::Span(ia, ib));
    RawSums rest = RawSums::Of(row, 0, xa - 1, readable, vector);
    rest += RawSums::Of(row, xb + 1, w - 1, readable, vector);
    outside.Add(rest, y, wholeRow - Columns::Span(xa, xb));
  }
  part.samples = static_cast<int>(n);
  part.inside = inside.Centred(ox, oy);
  part.outside = outside.Centred(ox, oy);
  s.Ensure(n, 0);
  // The last block reads past the end: zeros there, which Columnise relies on.
  for (std::size_t i = n; i < n + kLanes; ++i) s.x[i] = s.y[i] = s.v[i] = 0.0f;
}

#if defined(__x86_64__)
// The same, compiled for AVX2: the copies into the scratch arrays take eight
// pixels at a time.
[[gnu::target("avx2,fma")]] void SplitAvx2(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy,
                                           const DiscModel& m, double halfWidth, bool coarse, FitScratch& s,
                                           Partition& part) {
  SplitBody(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
}
#endif

}  // namespace

void Split(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy, const DiscModel& m,
           double halfWidth, bool coarse, FitScratch& s, Partition& part) {
#if defined(__x86_64__)
  if (UseAvx2()) {
    SplitAvx2(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
    return;
  }
#endif
  SplitBody(roi, w, h, stride, ox, oy, m, halfWidth, coarse, s, part);
}

void ForceScalarPaths(bool scalar) { g_scalarOnly = scalar; }

bool VectorPaths() { return !g_scalarOnly.load(std::memory_order_relaxed); }

bool UseAvx2() { return VectorPaths() && HasAvx2(); }

PixelRowSums SumRow(const BYTE* row, int xa, int xb, long long readable) {
  const RawSums s = RawSums::Of(row, xa, xb, readable, VectorPaths());
  return {s.v, s.xv, s.vv};
}

}  // namespace mensura::vision::detail
