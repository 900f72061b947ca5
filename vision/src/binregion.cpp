/*
 * Draws filled rectangles and ellipses into a caller's byte mask. Both entry points differ only in
 * the shape kind they pass to Draw, which checks the arguments, then has ForEachSpan deliver the
 * shape row by row and sets each span to 1.
 */
#include "mensura/korvovis/binregion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shape_raster.h"

namespace {

using mensura::vision::detail::ConvexShape;

// Every check comes before the first write, so a return of 0 leaves the buffer untouched.
int Draw(ConvexShape::Kind kind, const int* cx, const int* cy, const double* phi, const int* width, const int* height,
         BYTE* buffer, int bufWidth, int bufHeight, int originX, int originY) {
  if (cx == nullptr || cy == nullptr || phi == nullptr || width == nullptr || height == nullptr || buffer == nullptr)
    return 0;
  if (bufWidth <= 0 || bufHeight <= 0) return 0;
  const ConvexShape s{kind,
                      static_cast<double>(*cx),
                      static_cast<double>(*cy),
                      static_cast<double>(*width),
                      static_cast<double>(*height),
                      *phi};
  if (!mensura::vision::detail::Usable(s)) return 0;
  // Only the rows and columns of the mask are visited, whatever the shape's size.
  const std::int64_t x0 = originX, y0 = originY;
  // The last row and column are computed in 64 bits, as origin plus size can exceed an int.
  const std::int64_t x1 = x0 + bufWidth - 1, y1 = y0 + bufHeight - 1;
  mensura::vision::detail::ForEachSpan(s, y0, y1, x0, x1, [&](int y, std::int64_t xa, std::int64_t xb) {
    // The callback has no bounds check of its own and relies on the limits given to ForEachSpan.
    // With origin (100, 50) and bufWidth 10, columns 103 to 105 of row 52 become 3 bytes from
    // offset 2 * 10 + 3 = 23.
    BYTE* row = buffer + static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(bufWidth);
    std::memset(row + (xa - x0), 1, static_cast<std::size_t>(xb - xa + 1));
  });
  return 1;
}

}  // namespace

int rectangle2binregion(const int* cx, const int* cy, const double* phi, const int* width, const int* height,
                        BYTE* buffer, int bufWidth, int bufHeight, int originX, int originY) {
  return Draw(ConvexShape::Rectangle, cx, cy, phi, width, height, buffer, bufWidth, bufHeight, originX, originY);
}

int ellipse2binregion(const int* cx, const int* cy, const double* phi, const int* width, const int* height,
                      BYTE* buffer, int bufWidth, int bufHeight, int originX, int originY) {
  return Draw(ConvexShape::Ellipse, cx, cy, phi, width, height, buffer, bufWidth, bufHeight, originX, originY);
}
