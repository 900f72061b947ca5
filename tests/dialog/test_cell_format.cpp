// The list's fast number formats give exactly what printf gives.
#include <gtest/gtest.h>
#include <mensura/dialog/cell_format.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(CellFormat, MatchesPrintfForEdgeAndRandomValues) {
  const double edges[] = {0.0,
                          -0.0,
                          12.5,
                          0.1,
                          1073741823.999999,
                          1073741824.5,
                          0.0000005,  // a tie at the sixth decimal, as stored
                          0.0000015,
                          2.5e-7,
                          -2.5e-7,
                          999999.9999995,
                          1e20,
                          -1e300,
                          DBL_MAX,
                          DBL_MIN,
                          4.9e-324,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  // The longest text is DBL_MAX, with 309 digits, a point and six decimals, 316 characters in all,
  // so 512 leaves room.
  char fast[512], slow[512];
  auto check = [&](double v) {
    const int n = FormatCellWorld(fast, sizeof fast, v);
    // Six decimals make any finite number at least eight characters long, so the width of 4
    // matters only for "inf" and "nan", which gain one leading space.
    std::snprintf(slow, sizeof slow, "%04f", v);
    // A failed ASSERT leaves only the lambda, which must therefore return void; the loops below
    // carry on with the next value.
    ASSERT_STREQ(fast, slow) << v;
    ASSERT_EQ(n, static_cast<int>(std::strlen(slow)));
  };
  for (double v : edges) check(v);
  // The fixed seed repeats the same sequence on every run, so a failing value comes up again.
  std::mt19937_64 random(20261223);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    check(spread(random));
    // Scaling by 2^-30 to 2^30 covers tiny values as well as some near 1e15.
    check(std::ldexp(spread(random), exponent(random)));
    // Values with few decimals, as typed or read from record files.
    check(std::round(spread(random) * 100.0) / 100.0);
    check(std::round(spread(random) * 1e6) / 1e6);
    check(std::round(std::ldexp(spread(random), 10) * 1e3) / 1e3);
  }
  // INT_MIN is here because its negation does not fit an int.
  for (int v : {0, 1, -1, 42, INT_MAX, INT_MIN, 123456789}) {
    FormatCellInt(fast, sizeof fast, v);
    std::snprintf(slow, sizeof slow, "%d", v);
    ASSERT_STREQ(fast, slow);
  }
}

}  // namespace
