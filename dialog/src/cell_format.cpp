#include <mensura/dialog/cell_format.h>

#include <charconv>
#include <cmath>
#include <cstdio>

int FormatCellInt(char* out, std::size_t size, int value) {
  const auto r = std::to_chars(out, out + size - 1, value);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - out);
}

int FormatCellWorld(char* out, std::size_t size, double value) {
  // to_chars rounds exactly, as the C library's printf does; six decimals are
  // always longer than the four-character minimum width. Infinities and NaN
  // take printf's own spelling and padding.
  if (!std::isfinite(value)) return std::snprintf(out, size, "%04f", value);
  const auto r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return std::snprintf(out, size, "%04f", value);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - out);
}
