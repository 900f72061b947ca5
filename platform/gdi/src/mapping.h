// Logical ↔ device arithmetic of a context (world transform, then window/viewport).
#pragma once

#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "dc_impl.h"

namespace mensura::gdi::detail {

// a * b / c rounded to the nearest integer, halves away from zero, clamped to int.
int ScaleRound(std::int64_t a, std::int64_t b, std::int64_t c);
int RoundToInt(double v);

POINT ToDevice(const DcImpl& dc, POINT p);
// False when the world transform cannot be inverted.
bool ToLogical(const DcImpl& dc, POINT& p);

// Whether the world transform keeps axes (no rotation or shear): shapes then
// convert corner by corner with the exact integer rules.
bool AxisAligned(const DcImpl& dc);
// The whole logical → device mapping as an affine transform in floating point.
QTransform DeviceTransform(const DcImpl& dc);
// Device length of one logical unit along x and along y.
double ScaleX(const DcImpl& dc);
double ScaleY(const DcImpl& dc);

// Device coordinates that drawing works with stay within ±kMaxDeviceCoord, far
// beyond any image (32767 pixels at most), so that every later sum of a
// coordinate, a size and a pen width is defined. Shapes reaching further are
// cut at this limit before any arithmetic on them.
constexpr int kMaxDeviceCoord = 1 << 23;
inline int ClampDevice(int v) { return std::clamp(v, -kMaxDeviceCoord, kMaxDeviceCoord); }
QRect ClampDevice(const QRect& r);
// The pixels touched by a device rectangle in floating point (QRectF::toAlignedRect),
// cut to twice the limit first: the conversion to int is then always defined,
// and a later ClampDevice gives what it would give for the uncut rectangle.
QRect AlignedDeviceRect(const QRectF& r);
// A device polygon cut to the same box, for conversion to int.
QPolygonF CutToDeviceRange(const QPolygonF& poly);
// A logical rectangle in floating point, without the int subtraction of its size.
inline QRectF LogicalRectF(int left, int top, int right, int bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}
// a + b, saturated to int (logical sizes added to logical positions).
inline int SaturatedSum(int a, int b) {
  return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The device pixels of a logical rectangle (normalised; right and bottom
// exclusive), cut to ±kMaxDeviceCoord: an edge beyond the limit ends there.
QRect DeviceRect(const DcImpl& dc, int left, int top, int right, int bottom);

bool IsIdentity(const XFORM& x);
bool Invertible(const XFORM& x);

}  // namespace mensura::gdi::detail
