/*
 * Computes a * b / c with a 64-bit product, rounded to the nearest integer; a zero divisor or an
 * out-of-range result gives -1.
 */
#include <cstdint>
#include <limits>

#include "mensura/platform/types.h"

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t num = static_cast<std::int64_t>(a) * b;
  std::int64_t den = c;
  // Leaves the sign to num alone: 7 * 1 / -2 becomes -7 / 2 and gives -4.
  if (den < 0) num = -num, den = -den;
  // Round half away from zero.
  std::int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}
