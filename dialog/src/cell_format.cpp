#include <mensura/dialog/cell_format.h>

#include <algorithm>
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
  // Below 2^30 a double's spacing is under 1e-6 / 4: when its shortest exact
  // form has at most six decimals, that form is the nearest multiple of 1e-6
  // and padding it with zeros is the correctly rounded result. Values read
  // from record files mostly take this quicker way.
  if (std::fabs(value) < 1073741824.0) {
    const auto r = std::to_chars(out, out + size - 8, value, std::chars_format::fixed);
    if (r.ec == std::errc()) {
      char* end = r.ptr;
      char* dot = std::find(out, end, '.');
      const long decimals = dot == end ? 0 : end - dot - 1;
      if (decimals <= 6) {
        if (dot == end) *end++ = '.';
        for (long d = decimals; d < 6; ++d) *end++ = '0';
        *end = '\0';
        return static_cast<int>(end - out);
      }
    }
  }
  const auto r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return std::snprintf(out, size, "%04f", value);
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - out);
}
