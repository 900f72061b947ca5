// StretchDIBits on the raster back end: nearest-pixel sampling of a
// device-independent bitmap straight into the context's image, limited to the
// pixels that the clip region leaves visible. Only the visible part of the
// source is read, so painting costs what is shown, not what is loaded.
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap_rows.h"
#include "mapping.h"
#include "raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mensura::gdi::detail::raster {
namespace {

struct Source {
  const std::uint8_t* bits;
  std::int64_t stride;  // bytes per stored row
  int width;
  int height;
  bool topDown;
  int bpp;
  std::uint32_t palette[256];
  bool greyRamp;  // palette entry i is (i, i, i)

  const std::uint8_t* Row(int pictureRow) const {
    const int stored = topDown ? pictureRow : height - 1 - pictureRow;
    return bits + stored * stride;
  }
};

Source MakeSource(const void* bits, const BITMAPINFO& info) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  Source s{};
  s.bits = static_cast<const std::uint8_t*>(bits);
  s.width = h.biWidth;
  s.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  s.topDown = h.biHeight < 0;
  s.bpp = h.biBitCount;
  s.stride = mensura::gdi::detail::BitmapRowBytes(h.biWidth, h.biBitCount);
  if (s.bpp == 8) {
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(&info) + h.biSize);
    const int n = h.biClrUsed == 0 ? 256 : static_cast<int>(std::min<DWORD>(h.biClrUsed, 256));
    s.greyRamp = n == 256;
    for (int i = 0; i < 256; ++i) {
      if (i < n) {
        const RGBQUAD& q = table[i];
        s.palette[i] = 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
        if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) s.greyRamp = false;
      } else {
        s.palette[i] = 0xFF000000u;  // entries the table does not have
      }
    }
  }
  return s;
}

// floor(a / b) for b > 0
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Source index of device pixel d on an axis mapped from [d0, d1) onto [s0, s0 + n):
// the source pixel under the destination pixel's centre.
std::int64_t SourceIndex(int d, int d0, int d1, int s0, int n) {
  std::int64_t num = (2 * (static_cast<std::int64_t>(d) - d0) + 1) * n;
  std::int64_t den = 2 * (static_cast<std::int64_t>(d1) - d0);
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return s0 + FloorDiv(num, den);
}

// Grey-ramp 8-bit pixels to opaque 32-bit ones.
void ExpandGrey(const std::uint8_t* src, std::uint32_t* dst, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = _mm_unpacklo_epi8(v, v);  // g g for bytes 0..7
    const __m128i hi = _mm_unpackhi_epi8(v, v);  // bytes 8..15
    const __m128i p0 = _mm_or_si128(_mm_unpacklo_epi16(lo, lo), alpha);
    const __m128i p1 = _mm_or_si128(_mm_unpackhi_epi16(lo, lo), alpha);
    const __m128i p2 = _mm_or_si128(_mm_unpacklo_epi16(hi, hi), alpha);
    const __m128i p3 = _mm_or_si128(_mm_unpackhi_epi16(hi, hi), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), p1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), p2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), p3);
  }
#endif
  for (; i < n; ++i) dst[i] = 0xFF000000u | (src[i] * 0x010101u);
}

// n source pixels of 32 bits to opaque screen pixels: the unused fourth byte,
// which the screen's format reads as alpha, is set on the way. One pass, so
// the source row is read once and the destination written once, as a plain
// row copy would; a copy followed by a second pass over the copy costs a
// quarter more at 1:1.
void CopyOpaque(const std::uint8_t* src, std::uint32_t* dst, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 16 <= n; i += 16) {
    const std::uint8_t* s = src + 4 * static_cast<std::ptrdiff_t>(i);
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v0, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_or_si128(v1, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_or_si128(v2, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), _mm_or_si128(v3, alpha));
  }
#endif
  for (; i < n; ++i) {
    std::uint32_t v;
    std::memcpy(&v, src + 4 * static_cast<std::ptrdiff_t>(i), 4);
    dst[i] = v | 0xFF000000u;
  }
}

// A 24-bit pixel (B, G, R) as an opaque screen pixel. `wide` allows reading
// one byte past the pixel, which saves three byte loads.
inline std::uint32_t Bgr(const std::uint8_t* p, bool wide) {
  if (wide) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v | 0xFF000000u;
  }
  return 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// One destination span of n pixels from a source row, the columns given by
// cols (cols[i]) or, when contiguous, starting at source column c0. next, when
// given, is the source row of the following span: a scaled-down 32-bit picture
// touches a new cache line at nearly every pixel, which the processor does not
// fetch ahead across rows, so the same columns of the next row are asked for
// while this one is copied; a reduced view of a multi-megapixel colour image
// paints about a sixth faster for it.
void CopySpan(const Source& s, const std::uint8_t* row, std::uint32_t* dst, int n, const std::int32_t* cols, int c0,
              const std::uint8_t* next) {
  switch (s.bpp) {
    case 8:
      if (!cols) {
        if (s.greyRamp) {
          ExpandGrey(row + c0, dst, n);
        } else {
          for (int i = 0; i < n; ++i) dst[i] = s.palette[row[c0 + i]];
        }
      } else {
        for (int i = 0; i < n; ++i) dst[i] = s.palette[row[cols[i]]];
      }
      return;
    case 32:
      if (!cols) {
        CopyOpaque(row + 4 * static_cast<std::ptrdiff_t>(c0), dst, n);
      } else {
        for (int i = 0; i < n; ++i) {
          if (next) __builtin_prefetch(next + 4 * static_cast<std::ptrdiff_t>(cols[i]));
          std::uint32_t v;
          std::memcpy(&v, row + 4 * static_cast<std::ptrdiff_t>(cols[i]), 4);
          dst[i] = v | 0xFF000000u;
        }
      }
      return;
    default: {  // 24
      // Every pixel but the row's last has a byte after it in the row.
      const int last = s.width - 1;
      if (!cols) {
        const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(c0);
        for (int i = 0; i < n; ++i, p += 3) dst[i] = Bgr(p, c0 + i < last);
      } else {
        for (int i = 0; i < n; ++i) dst[i] = Bgr(row + 3 * static_cast<std::ptrdiff_t>(cols[i]), cols[i] < last);
      }
      return;
    }
  }
}

std::uint32_t PixelAt(const Source& s, int x, int y) {
  const std::uint8_t* row = s.Row(y);
  if (s.bpp == 8) return s.palette[row[x]];
  const std::uint8_t* p = row + static_cast<std::int64_t>(x) * (s.bpp / 8);
  return 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// Axis-aligned mapping: destination [X0, X1) × [Y0, Y1) from the source
// rectangle; every clip rectangle is filled row by row, repeated rows copied.
void StretchAligned(DcImpl& dc, const Source& s, QPoint p0, QPoint p1, int xSrc, int ySrc, int srcWidth,
                    int srcHeight) {
  // Beyond every device; keeps the rectangle's arithmetic in range.
  auto far = [](int v) { return std::clamp(v, -(1 << 30), 1 << 30); };
  const QRect dest = QRect(QPoint(far(std::min(p0.x(), p1.x())), far(std::min(p0.y(), p1.y()))),
                           QPoint(far(std::max(p0.x(), p1.x())) - 1, far(std::max(p0.y(), p1.y())) - 1));
  const QRegion visible = (dc.Unclipped() ? QRegion(dc.Bounds()) : dc.EffectiveClip()) & dest;
  static thread_local std::vector<std::int32_t> cols;
  QImage& img = *dc.target;
  // In 64 bits: the two ends may lie at opposite ends of the int range.
  const bool identityX = srcWidth == static_cast<std::int64_t>(p1.x()) - p0.x();
  for (const QRect& r : visible) {
    // Columns of the span that land inside the source; they form one run.
    int x0 = r.left(), x1 = r.right() + 1;
    auto col = [&](int x) { return SourceIndex(x, p0.x(), p1.x(), xSrc, srcWidth); };
    while (x0 < x1 && (col(x0) < 0 || col(x0) >= s.width)) ++x0;
    while (x1 > x0 && (col(x1 - 1) < 0 || col(x1 - 1) >= s.width)) --x1;
    if (x0 >= x1) continue;
    const int n = x1 - x0;
    const std::int32_t* table = nullptr;
    int c0 = static_cast<int>(col(x0));
    if (!identityX) {
      cols.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) cols[static_cast<size_t>(i)] = static_cast<std::int32_t>(col(x0 + i));
      table = cols.data();
    }
    std::int64_t lastRow = -1;
    const std::uint32_t* lastDst = nullptr;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::int64_t sy = SourceIndex(y, p0.y(), p1.y(), ySrc, srcHeight);
      if (sy < 0 || sy >= s.height) continue;
      std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(img.scanLine(y)) + x0;
      if (sy == lastRow && lastDst) {
        std::memcpy(dst, lastDst, static_cast<size_t>(n) * 4);
      } else {
        const std::int64_t ny = y < r.bottom() ? SourceIndex(y + 1, p0.y(), p1.y(), ySrc, srcHeight) : -1;
        const std::uint8_t* next = ny != sy && ny >= 0 && ny < s.height ? s.Row(static_cast<int>(ny)) : nullptr;
        CopySpan(s, s.Row(static_cast<int>(sy)), dst, n, table, c0, next);
        lastRow = sy;
      }
      lastDst = dst;
    }
  }
}

// Any other world transform: each visible pixel is mapped back to the source.
void StretchTransformed(DcImpl& dc, const Source& s, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                        int ySrc, int srcWidth, int srcHeight) {
  const QTransform t = DeviceTransform(dc);
  bool invertible = false;
  const QTransform inv = t.inverted(&invertible);
  if (!invertible || destWidth == 0 || destHeight == 0) return;
  const QRect box = t.mapRect(QRectF(xDest, yDest, destWidth, destHeight).normalized()).toAlignedRect();
  const QRegion visible = (dc.Unclipped() ? QRegion(dc.Bounds()) : dc.EffectiveClip()) & box;
  QImage& img = *dc.target;
  for (const QRect& r : visible) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::uint32_t* line = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) {
        const QPointF l = inv.map(QPointF(x + 0.5, y + 0.5));
        const double u = (l.x() - xDest) / destWidth, v = (l.y() - yDest) / destHeight;
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        const int sx = xSrc + static_cast<int>(std::floor(u * srcWidth));
        const int sy = ySrc + static_cast<int>(std::floor(v * srcHeight));
        if (sx < 0 || sx >= s.width || sy < 0 || sy >= s.height) continue;
        line[x] = PixelAt(s, sx, sy);
      }
    }
  }
}

}  // namespace

int StretchDIBits(DcImpl& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO& info) {
  const Source s = MakeSource(bits, info);
  if (srcWidth == 0 || srcHeight == 0) return 0;
  if (AxisAligned(dc)) {
    const POINT a = ToDevice(dc, {xDest, yDest});
    const POINT b = ToDevice(dc, {static_cast<LONG>(static_cast<std::int64_t>(xDest) + destWidth),
                                  static_cast<LONG>(static_cast<std::int64_t>(yDest) + destHeight)});
    if (a.x == b.x || a.y == b.y) return std::abs(srcHeight);
    StretchAligned(dc, s, QPoint(a.x, a.y), QPoint(b.x, b.y), xSrc, ySrc, srcWidth, srcHeight);
  } else {
    StretchTransformed(dc, s, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight);
  }
  return std::abs(srcHeight);
}

}  // namespace mensura::gdi::detail::raster
