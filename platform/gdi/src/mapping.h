// Logical ↔ device arithmetic of a context (world transform, then window/viewport).
#pragma once

#include <QPolygonF>
#include <QRect>
#include <QTransform>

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

// The device pixels of a logical rectangle (normalised; right and bottom exclusive).
QRect DeviceRect(const DcImpl& dc, int left, int top, int right, int bottom);
// QRect covering left .. right-1, top .. bottom-1.
inline QRect PixelRect(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

bool IsIdentity(const XFORM& x);
bool Invertible(const XFORM& x);

}  // namespace mensura::gdi::detail
