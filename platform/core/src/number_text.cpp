#include "mensura/platform/number_text.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// White space as the C locale's isspace sees it.
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// Whether a number from_chars found out of range, [first, last) without its
// sign, is too large rather than too small: where its leading non-zero digit
// stands, plus its exponent, in powers of the radix (the exponent of a
// hexadecimal number counts powers of 2, four to a digit).
bool TooLarge(const char* first, const char* last, bool hex) {
  const int digitWeight = hex ? 4 : 1;
  long long lead = 0;  // weight of the leading non-zero digit, above the point
  bool seen = false, afterPoint = false;
  const char* p = first;
  for (; p != last; ++p) {
    if (*p == '.') {
      afterPoint = true;
    } else if (hex ? IsHexDigit(*p) : IsDigit(*p)) {
      if (!seen && *p != '0') seen = true;
      if (!afterPoint && seen) lead += digitWeight;
      if (afterPoint && !seen) lead -= digitWeight;
    } else {
      break;  // the exponent's letter
    }
  }
  long long exponent = 0;
  if (p != last) {
    const auto r = std::from_chars(p + 1 + (p[1] == '+'), last, exponent);
    if (r.ec == std::errc::result_out_of_range) exponent = p[1] == '-' ? LLONG_MIN / 2 : LLONG_MAX / 2;
  }
  return lead + exponent > 0;
}

// Copies the text [first, first + length) right-aligned into a field of
// width, padding with `pad` after the leading `keep` characters.
int Place(char* out, std::size_t size, const char* text, int length, int width, int keep, char pad) {
  const int total = length < width ? width : length;
  if (static_cast<std::size_t>(total) >= size) {
    if (size > 0) out[0] = '\0';
    return -1;
  }
  std::memmove(out + (total - length) + keep, text + keep, static_cast<std::size_t>(length - keep));
  std::memmove(out, text, static_cast<std::size_t>(keep));
  std::memset(out + keep, pad, static_cast<std::size_t>(total - length));
  out[total] = '\0';
  return total;
}

}  // namespace

long mensura::core::ReadLong(const char* text, const char** end) {
  const char* p = SkipSpace(text);
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!IsDigit(*p)) {
    if (end) *end = text;
    return 0;
  }
  long value = 0;
  // from_chars takes the minus sign but not the plus.
  const auto r = std::from_chars(negative ? p - 1 : p, p + std::strlen(p), value);
  if (r.ec == std::errc::result_out_of_range) value = negative ? LONG_MIN : LONG_MAX;
  if (end) *end = r.ptr;
  return value;
}

int mensura::core::ReadInt(const char* text) { return static_cast<int>(ReadLong(text)); }

double mensura::core::ReadDouble(const char* text, const char** end, bool* rangeError) {
  if (rangeError) *rangeError = false;
  const char* p = SkipSpace(text);
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* last = p + std::strlen(p);
  double value = 0;
  const char* stop = p;
  bool outOfRange = false;
  // "0x" not followed by a hexadecimal number reads as the number 0.
  const bool hex =
      p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])));
  if (hex) {
    const auto r = std::from_chars(p + 2, last, value, std::chars_format::hex);
    stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      outOfRange = true;
      value = TooLarge(p + 2, stop, true) ? HUGE_VAL : 0.0;
    }
  } else if (*p != '+' && *p != '-') {  // a second sign is no number
    const auto r = std::from_chars(p, last, value, std::chars_format::general);
    if (r.ec != std::errc::invalid_argument) stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      outOfRange = true;
      value = TooLarge(p, stop, false) ? HUGE_VAL : 0.0;
    }
  }
  if (stop == p) {
    if (end) *end = text;
    return 0.0;
  }
  if (rangeError) {
    // strtod says ERANGE for a result below the normal range that is not
    // exact: a decimal one never is; a hexadecimal one is when the wider
    // type reads the same value.
    bool inexactSubnormal = value != 0 && std::isfinite(value) && std::fabs(value) < DBL_MIN;
    if (inexactSubnormal && hex) {
      long double wide = 0;
      std::from_chars(p + 2, stop, wide, std::chars_format::hex);
      inexactSubnormal = static_cast<long double>(value) != wide;
    }
    *rangeError = outOfRange || inexactSubnormal;
  }
  if (end) *end = stop;
  return negative ? -value : value;
}

int mensura::core::WriteInt(char* out, std::size_t size, long long value, int width) {
  char text[24];
  // Written in place when it surely fits and needs no padding.
  char* const to = size > sizeof text ? out : text;
  const auto r = std::to_chars(to, to + sizeof text, value);
  const int length = static_cast<int>(r.ptr - to);
  if (to == out && length >= width) {
    out[length] = '\0';
    return length;
  }
  return Place(out, size, to, length, width, 0, ' ');
}

namespace {

__extension__ typedef unsigned __int128 Uint128;

// value (|value| < 2^33) with `decimals` (0 to 9) digits after the point,
// rounded as printf rounds - to nearest, a tie to the even last digit - worked
// out exactly in integers: value is m * 2^e with m an integer of at most 53
// bits and e <= -20, so value * 10^decimals = m * 10^decimals / 2^-e, where
// m * 10^decimals fits in 83 bits and the rounded result in 63. Several times
// quicker than the general conversion, which a list of a million rows feels.
// Returns the length written to text, which holds at least 64 characters.
// One instance per count of decimals, so that dividing by 10^decimals is a
// multiplication.
template <int decimals>
int FixedOfModerate(char* text, double value) {
  constexpr unsigned long long kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  // The significand as an integer m and the power of 2 that scales it.
  const auto bits = std::bit_cast<unsigned long long>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  unsigned long long m = bits & ((1ULL << 52) - 1);
  if (biased != 0) m |= 1ULL << 52;
  const int e = (biased != 0 ? biased : 1) - 1075;
  const Uint128 scaled = static_cast<Uint128>(m) * kPow10[decimals];
  unsigned long long units = 0;  // value * 10^decimals, rounded
  if (m != 0 && -e < 127) {      // else below half a unit of the last digit: 0
    const int k = -e;
    const Uint128 one = 1;
    const Uint128 rest = scaled & ((one << k) - 1);
    const Uint128 half = one << (k - 1);
    units = static_cast<unsigned long long>(scaled >> k);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  char* p = text;
  if (std::signbit(value)) *p++ = '-';
  const unsigned long long whole = units / kPow10[decimals];
  p = std::to_chars(p, text + 64, whole).ptr;
  if constexpr (decimals > 0) {
    *p++ = '.';
    // Two digits at a time, from the last.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto digits = static_cast<unsigned>(units % kPow10[decimals]);
    int i = decimals;
    for (; i >= 2; i -= 2) {
      const unsigned pair = digits % 100;
      digits /= 100;
      p[i - 2] = kPairs[2 * pair];
      p[i - 1] = kPairs[2 * pair + 1];
    }
    if (i == 1) p[0] = static_cast<char>('0' + digits);
    p += decimals;
  }
  return static_cast<int>(p - text);
}

int FixedOfModerate(char* text, double value, int decimals) {
  switch (decimals) {
    case 0:
      return FixedOfModerate<0>(text, value);
    case 1:
      return FixedOfModerate<1>(text, value);
    case 2:
      return FixedOfModerate<2>(text, value);
    case 3:
      return FixedOfModerate<3>(text, value);
    case 4:
      return FixedOfModerate<4>(text, value);
    case 5:
      return FixedOfModerate<5>(text, value);
    case 6:
      return FixedOfModerate<6>(text, value);
    case 7:
      return FixedOfModerate<7>(text, value);
    case 8:
      return FixedOfModerate<8>(text, value);
    default:
      return FixedOfModerate<9>(text, value);
  }
}

}  // namespace

int mensura::core::WriteFixed(char* out, std::size_t size, double value, int decimals, int width) {
  if (size == 0) return -1;
  if (decimals >= 0 && decimals <= 9 && std::fabs(value) < 0x1p33) {
    // At most 21 characters: written in place when they surely fit.
    char text[64];
    char* const to = size >= sizeof text ? out : text;
    const int length = FixedOfModerate(to, value, decimals);
    if (to == out && length >= width) {
      out[length] = '\0';
      return length;
    }
    return Place(out, size, to, length, width, std::signbit(value) ? 1 : 0, '0');
  }
  const auto r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    out[0] = '\0';
    return -1;
  }
  const int length = static_cast<int>(r.ptr - out);
  if (!std::isfinite(value)) return Place(out, size, out, length, width, 0, ' ');
  return Place(out, size, out, length, width, std::signbit(value) ? 1 : 0, '0');
}

int mensura::core::WriteGeneral(char* out, std::size_t size, double value, int precision) {
  if (size == 0) return -1;
  const auto r = std::to_chars(out, out + size - 1, value, std::chars_format::general, precision);
  if (r.ec != std::errc()) {
    out[0] = '\0';
    return -1;
  }
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - out);
}
