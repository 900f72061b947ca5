#include "mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mensura::gdi::detail {
namespace {

// The product of a coordinate and an extent needs up to 64 bits plus a sign.
__extension__ typedef __int128 Wide;

struct Affine {
  double m11, m12, m21, m22, dx, dy;
};

Affine WorldAffine(const DcImpl& dc) {
  const XFORM& w = dc.world;
  return {w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy};
}

int Clamp(Wide v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// origin + N(a * b / c)
int MapAxis(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t origin) {
  // Coordinates and extents of everyday size need no 128-bit division, which
  // costs more than the rest of mapping a point: with |a|, |b| < 2^31 and
  // |c| < 2^62 every step below stays within 63 bits and rounds the same.
  constexpr std::int64_t kNarrow = std::int64_t{1} << 31, kDen = std::int64_t{1} << 62;
  if (a > -kNarrow && a < kNarrow && b > -kNarrow && b < kNarrow && c > -kDen && c < kDen) {
    std::int64_t n = a * b, d = c;
    if (d < 0) {
      n = -n;
      d = -d;
    }
    const std::int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return Clamp(static_cast<Wide>(q) + origin);
  }
  Wide num = static_cast<Wide>(a) * b;
  Wide den = c;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  return Clamp(q + origin);
}

int MapAxis(double v, double origin) { return RoundToInt(v + origin); }

}  // namespace

int ScaleRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  // c is never 0: zero extents are refused when they are set.
  return MapAxis(a, b, c, 0);
}

int RoundToInt(double v) {
  if (!(v == v)) return 0;  // NaN
  const double r = std::round(v);
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

bool IsIdentity(const XFORM& x) {
  return x.eM11 == 1.0f && x.eM12 == 0.0f && x.eM21 == 0.0f && x.eM22 == 1.0f && x.eDx == 0.0f && x.eDy == 0.0f;
}

bool Invertible(const XFORM& x) {
  const double det = static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21;
  return std::isfinite(det) && det != 0.0 && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

POINT ToDevice(const DcImpl& dc, POINT p) {
  if (dc.worldIdentity) {
    return {
        MapAxis(static_cast<std::int64_t>(p.x) - dc.windowOrg.x, dc.viewportExt.cx, dc.windowExt.cx, dc.viewportOrg.x),
        MapAxis(static_cast<std::int64_t>(p.y) - dc.windowOrg.y, dc.viewportExt.cy, dc.windowExt.cy, dc.viewportOrg.y)};
  }
  const Affine w = WorldAffine(dc);
  const double px = p.x * w.m11 + p.y * w.m21 + w.dx;
  const double py = p.x * w.m12 + p.y * w.m22 + w.dy;
  return {MapAxis((px - dc.windowOrg.x) * dc.viewportExt.cx / dc.windowExt.cx, dc.viewportOrg.x),
          MapAxis((py - dc.windowOrg.y) * dc.viewportExt.cy / dc.windowExt.cy, dc.viewportOrg.y)};
}

bool ToLogical(const DcImpl& dc, POINT& p) {
  if (dc.worldIdentity) {
    p = {
        MapAxis(static_cast<std::int64_t>(p.x) - dc.viewportOrg.x, dc.windowExt.cx, dc.viewportExt.cx, dc.windowOrg.x),
        MapAxis(static_cast<std::int64_t>(p.y) - dc.viewportOrg.y, dc.windowExt.cy, dc.viewportExt.cy, dc.windowOrg.y)};
    return true;
  }
  const Affine w = WorldAffine(dc);
  const double det = w.m11 * w.m22 - w.m12 * w.m21;
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double px =
      (static_cast<double>(p.x) - dc.viewportOrg.x) * dc.windowExt.cx / dc.viewportExt.cx + dc.windowOrg.x - w.dx;
  const double py =
      (static_cast<double>(p.y) - dc.viewportOrg.y) * dc.windowExt.cy / dc.viewportExt.cy + dc.windowOrg.y - w.dy;
  p = {RoundToInt((px * w.m22 - py * w.m21) / det), RoundToInt((py * w.m11 - px * w.m12) / det)};
  return true;
}

bool AxisAligned(const DcImpl& dc) { return dc.worldIdentity || (dc.world.eM12 == 0.0f && dc.world.eM21 == 0.0f); }

QTransform DeviceTransform(const DcImpl& dc) {
  const double sx = static_cast<double>(dc.viewportExt.cx) / dc.windowExt.cx;
  const double sy = static_cast<double>(dc.viewportExt.cy) / dc.windowExt.cy;
  const QTransform page(sx, 0, 0, sy, dc.viewportOrg.x - dc.windowOrg.x * sx, dc.viewportOrg.y - dc.windowOrg.y * sy);
  if (dc.worldIdentity) return page;
  const Affine w = WorldAffine(dc);
  return QTransform(w.m11, w.m12, w.m21, w.m22, w.dx, w.dy) * page;
}

double ScaleX(const DcImpl& dc) {
  const QTransform t = DeviceTransform(dc);
  return std::hypot(t.m11(), t.m12());
}

double ScaleY(const DcImpl& dc) {
  const QTransform t = DeviceTransform(dc);
  return std::hypot(t.m21(), t.m22());
}

namespace {

// The device span lo .. hi-1 as a first pixel and a size, cut to the limit
// before the size is taken. An empty span stays empty; a span beyond the
// limit keeps one pixel at it, as cutting its pixels there does.
void CutSpan(int lo, int hi, int& first, int& size) {
  first = ClampDevice(lo);
  const int end = lo == hi ? first : std::clamp(hi, -kMaxDeviceCoord + 1, kMaxDeviceCoord + 1);
  size = end - first;
}

constexpr double kCutRange = 2.0 * kMaxDeviceCoord;

bool InCutRange(const QRectF& r) {
  return r.left() >= -kCutRange && r.right() <= kCutRange && r.top() >= -kCutRange && r.bottom() <= kCutRange;
}

}  // namespace

QRect ClampDevice(const QRect& r) {
  return QRect(QPoint(ClampDevice(r.left()), ClampDevice(r.top())),
               QPoint(ClampDevice(r.right()), ClampDevice(r.bottom())));
}

QRect AlignedDeviceRect(const QRectF& r) {
  const QRectF n = r.normalized();
  if (InCutRange(n)) return n.toAlignedRect();
  auto cut = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kCutRange, kCutRange); };
  return QRectF(QPointF(cut(n.left()), cut(n.top())), QPointF(cut(n.right()), cut(n.bottom()))).toAlignedRect();
}

QPolygonF CutToDeviceRange(const QPolygonF& poly) {
  if (InCutRange(poly.boundingRect())) return poly;
  // Clipping, not clamping the corners: the part inside the range keeps its edges.
  return poly.intersected(QPolygonF(QRectF(QPointF(-kCutRange, -kCutRange), QPointF(kCutRange, kCutRange))));
}

QRect DeviceRect(const DcImpl& dc, int left, int top, int right, int bottom) {
  const POINT a = ToDevice(dc, {left, top});
  const POINT b = ToDevice(dc, {right, bottom});
  int x, y, w, h;
  CutSpan(std::min(a.x, b.x), std::max(a.x, b.x), x, w);
  CutSpan(std::min(a.y, b.y), std::max(a.y, b.y), y, h);
  return QRect(x, y, w, h);
}

}  // namespace mensura::gdi::detail
