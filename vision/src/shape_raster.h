// Row spans of the convex region shapes under the pixel rule of region.h.
#pragma once

#include <cmath>
#include <cstdint>

namespace mensura::vision::detail {

// A rotated rectangle or ellipse: full extents w x h about (cx, cy), turned
// counter-clockwise on the screen by phi.
struct ConvexShape {
  enum Kind { Rectangle, Ellipse } kind;
  double cx, cy, w, h, phi;
};

// Whether the shape's numbers allow rasterising it at all: finite, sizes
// positive. Extents and coordinates are limited by the caller.
inline bool Usable(const ConvexShape& s) {
  return std::isfinite(s.cx) && std::isfinite(s.cy) && std::isfinite(s.w) && std::isfinite(s.h) &&
         std::isfinite(s.phi) && s.w > 0 && s.h > 0;
}

// Half the height of the shape's bounding box.
double HalfHeight(const ConvexShape& s);

// The columns xa .. xb of row y whose pixel centres belong to the shape;
// false when there are none. Each centre is tested, nudged by a tiny amount
// along the shape's own axes, against the closed shape: ties on the
// boundary go to the left and top sides.
bool RowSpan(const ConvexShape& s, int y, std::int64_t& xa, std::int64_t& xb);

// Calls f(y, xa, xb) for every row y in [rowMin, rowMax] that holds pixels
// of the shape, with xa .. xb clipped to [colMin, colMax].
template <class F>
void ForEachSpan(const ConvexShape& s, std::int64_t rowMin, std::int64_t rowMax, std::int64_t colMin,
                 std::int64_t colMax, F&& f) {
  const double e = HalfHeight(s) + 1;
  const auto lo = static_cast<std::int64_t>(std::floor(s.cy - e));
  const auto hi = static_cast<std::int64_t>(std::ceil(s.cy + e));
  for (std::int64_t y = lo < rowMin ? rowMin : lo; y <= (hi > rowMax ? rowMax : hi); ++y) {
    std::int64_t xa, xb;
    if (!RowSpan(s, static_cast<int>(y), xa, xb)) continue;
    if (xa < colMin) xa = colMin;
    if (xb > colMax) xb = colMax;
    if (xa <= xb) f(static_cast<int>(y), xa, xb);
  }
}

}  // namespace mensura::vision::detail
