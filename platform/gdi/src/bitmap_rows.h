// The row layout that device-independent bitmaps share, in memory and in
// bitmap files.
#pragma once

#include <cstdint>

namespace mensura::gdi::detail {

// Bytes of one pixel row: the row's bits rounded up to whole 32-bit words.
// Exact for any width a bitmap header holds (32 bits) at any pixel depth.
constexpr std::int64_t BitmapRowBytes(std::int64_t width, std::int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace mensura::gdi::detail
