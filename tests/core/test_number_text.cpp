// Numbers as text: the same values, ends and characters as the C library's
// conversions in the C locale, and unchanged under a decimal-comma locale.
#include <gtest/gtest.h>
#include <mensura/platform/number_text.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"

namespace {

using namespace mensura::core;

// What people type into a cell or a field, what files hold, and the corners
// of the C library's grammar: signs, white space, hexadecimal, infinities,
// NaNs, exponents out of range, subnormals and text after the number.
const char* const kTexts[] = {
    "",
    "   ",
    "0",
    "-0",
    "+7",
    "  -12x",
    "3.75",
    "\t\n 3.75 ",
    "12,5",
    ".5",
    "-.5",
    "5.",
    "1e5",
    "1E+5",
    "1e-5",
    "1e",
    "1e+",
    "+-5",
    "- 5",
    "--5",
    "abc",
    "0x1A",
    "0x1.8p3",
    "-0X.8P-1",
    "0x",
    "0xg",
    "0x.p1",
    "inf",
    "-Infinity",
    "nan",
    "NAN(12ab)",
    "-nan",
    "infx",
    "1e400",
    "-1e400",
    "1e-400",
    "-1e-400",
    "1e-310",
    "4.9e-324",
    "2.5e-324",
    "0x1p-1074",
    "0x1p99999",
    "0x1p-99999",
    "0.000001e-330",
    "123456789012345678901234567890",
    "1e99999999999999999999",
    "2147483647",
    "2147483648",
    "-2147483649",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775809",
    "99999999999999999999",
    "4294967296",
    "007",
    "1 2",
};

// The C library is the oracle: each text goes through strtod, strtol and atoi and through the
// readers, and value, stopping point and range flag must match. No expected numbers are written
// down, so a text added to the table needs no other change.
TEST(NumberText, ReadsWhatTheCLibraryReads) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    char* cEnd = nullptr;
    // Library calls set errno on an error but do not reset it on success, so a range error from an
    // earlier text would otherwise count against this one.
    errno = 0;
    const double expected = std::strtod(text, &cEnd);
    const bool cRange = errno == ERANGE;
    const char* end = nullptr;
    bool range = false;
    const double got = ReadDouble(text, &end, &range);
    EXPECT_EQ(end - text, cEnd - text);
    EXPECT_EQ(range, cRange);
    // NaN is unequal even to itself, so it needs its own branch. In both branches the sign is
    // compared apart, because -0.0 == 0.0 would let a lost minus through.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got));
      EXPECT_EQ(std::signbit(got), std::signbit(expected));
    } else {
      EXPECT_EQ(got, expected);
      EXPECT_EQ(std::signbit(got), std::signbit(expected));
    }

    errno = 0;
    const long expectedLong = std::strtol(text, &cEnd, 10);
    // Base 10 stops at the first character that is no decimal digit: "0x1A" gives 0 with the end
    // at the x, "12,5" gives 12 with the end at the comma. Values beyond long must saturate as
    // strtol's do.
    EXPECT_EQ(ReadLong(text, &end), expectedLong);
    EXPECT_EQ(end - text, cEnd - text);
    EXPECT_EQ(ReadInt(text), std::atoi(text));
  }
}

// The same check runs over hand-picked edges, then over random values; whole numbers follow with
// their own formats. Each writer call is paired with the printf format it has to reproduce.
TEST(NumberText, WritesWhatPrintfWrites) {
  const double edges[] = {0.0,
                          -0.0,
                          12.5,
                          0.25,
                          -3.75,
                          0.00005,
                          0.00015,
                          -0.00005,
                          2.5e-7,
                          1e20,
                          -1e300,
                          DBL_MAX,
                          -DBL_MAX,
                          DBL_MIN,
                          4.9e-324,
                          999.99995,
                          1234567.0,
                          HUGE_VAL,
                          -HUGE_VAL,
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};
  // Room for the longest output: DBL_MAX has 309 digits before the point, and a sign, the point,
  // six decimals and the NUL bring it to 318.
  char got[400], expected[400];
  // An ASSERT in here returns from the lambda only, so the loops below go on to the next value
  // after a mismatch.
  auto check = [&](double v) {
    SCOPED_TRACE(v);
    // Six decimals, minimum width 4. Finite values are at least eight characters long
    // ("0.000000"), so the width shows only on infinities and NaNs, which printf pads with spaces,
    // not zeros: " inf".
    int n = WriteFixed(got, sizeof got, v, 6, 4);
    std::snprintf(expected, sizeof expected, "%04f", v);
    ASSERT_STREQ(got, expected);
    ASSERT_EQ(n, static_cast<int>(std::strlen(expected)));
    WriteFixed(got, sizeof got, v, 4);
    std::snprintf(expected, sizeof expected, "%0.4f", v);
    ASSERT_STREQ(got, expected);
    // Zero padding goes between the sign and the digits: -3.75 becomes "-00000003.75", twelve
    // characters in all.
    WriteFixed(got, sizeof got, v, 2, 12);
    std::snprintf(expected, sizeof expected, "%012.2f", v);
    ASSERT_STREQ(got, expected);
    // The precision decides the notation: 1234567 is "1.23457e+06" with 6 significant digits but
    // "1234567" with 15.
    for (int precision : {FLT_DIG, DBL_DIG}) {
      WriteGeneral(got, sizeof got, v, precision);
      std::snprintf(expected, sizeof expected, "%.*g", precision, v);
      ASSERT_STREQ(got, expected);
    }
  };
  for (double v : edges) check(v);
  // A fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    // Scaling by powers of two spreads the magnitudes from tiny fractions to about 1e18, so the
    // general format is met in both notations.
    check(std::ldexp(spread(random), exponent(random)));
    // The double nearest to a whole number of hundredths, which two decimals must give back
    // without a stray digit.
    check(std::round(spread(random) * 100.0) / 100.0);
  }
  // Around width 4: 7 is padded with spaces, -123 fills it exactly and 12345 runs past it uncut.
  // LLONG_MIN is here because its magnitude does not fit in a long long, so a plain negation would
  // overflow.
  for (long long v : {0LL, 7LL, -7LL, 1234LL, -123LL, 12345LL, static_cast<long long>(INT_MAX),
                      static_cast<long long>(INT_MIN), LLONG_MIN}) {
    WriteInt(got, sizeof got, v, 4);
    std::snprintf(expected, sizeof expected, "%4lld", v);
    EXPECT_STREQ(got, expected);
    WriteInt(got, sizeof got, v);
    std::snprintf(expected, sizeof expected, "%lld", v);
    EXPECT_STREQ(got, expected);
  }
}

// Exact halves of the last digit, the bounds of the quick integer path and
// every precision it takes, against printf.
TEST(NumberText, WritesTiesAndEveryPrecisionAsPrintfDoes) {
  // Ties go to the even digit: at six decimals 1/128 = 0.0078125 gives 0.007812, while 3/128 =
  // 0.0234375 gives 0.023438. With no decimals 1.5 and 2.5 both give 2.
  std::vector<double> values = {1.0 / 128,
                                3.0 / 128,
                                -5.0 / 128,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.375,
                                -0.0625,
                                1e-9,
                                -1e-9,
                                0x1p33,
                                -0x1p33,
                                0x1p33 - 0.5,
                                0x1p33 - 1e-6,
                                8589934591.9999995,
                                0x1p-1074,
                                -0x1p-1022,
                                4.9999999999e-7,
                                5e-7,
                                999999.9999995,
                                123456.0078125};
  std::mt19937_64 random(20270104);
  // Numerators up to 2^40 are exact in a double, and dividing by a power of two keeps them so. An
  // odd numerator over 2^(d+1) is an exact tie at d decimals, which the shifts reach for each
  // precision tested.
  std::uniform_int_distribution<long long> numerator(-(1LL << 40), 1LL << 40);
  std::uniform_int_distribution<int> shift(0, 60);
  // The range reaches past 2^33, about 8.59e9, on both sides of zero, so random values fall on
  // either side of that bound too.
  std::uniform_real_distribution<double> spread(-1e10, 1e10);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::ldexp(static_cast<double>(numerator(random)), -shift(random)));  // dyadic: ties occur
    values.push_back(spread(random));
    // One representable step short of a half: just under 3.5 must give 3 with no decimals, though
    // 3.5 itself gives 4. Adding 0.5 and truncating could get this wrong.
    values.push_back(std::nextafter(std::round(spread(random)) + 0.5, 0.0));
  }
  char got[400], expected[400];
  for (double v : values)
    for (int decimals = 0; decimals <= 10; ++decimals) {
      SCOPED_TRACE(testing::Message() << v << " with " << decimals << " decimals");
      const int n = WriteFixed(got, sizeof got, v, decimals);
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      ASSERT_STREQ(got, expected);
      ASSERT_EQ(n, static_cast<int>(std::strlen(expected)));
    }
}

TEST(NumberText, ABufferTooSmallGetsNothing) {
  char out[8] = "xxxxxxx";
  // "12.500000" needs ten bytes with its NUL and the buffer has eight. The x's put there first
  // show that the text is really emptied.
  EXPECT_EQ(WriteFixed(out, sizeof out, 12.5, 6), -1);
  EXPECT_STREQ(out, "");
  // The size passed counts, not the array's: four digits and a NUL need five bytes.
  EXPECT_EQ(WriteInt(out, 4, 1234), -1);
  EXPECT_STREQ(out, "");
  // The tie 2.5 rounds to 2 and is padded to seven digits, which with the NUL fill the eight bytes
  // exactly.
  EXPECT_EQ(WriteFixed(out, sizeof out, 2.5, 0, 7), 7);  // fits with its NUL
  EXPECT_STREQ(out, "0000002");
}

// The process's decimal comma changes printf and strtod, not these.
TEST(NumberText, IgnoresADecimalCommaLocale) {
  mensura::test::DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale can be made here";
  char out[64];
  // Proves that the locale is in force; without it the checks below would pass even if the
  // functions followed the locale.
  std::snprintf(out, sizeof out, "%.2f", 3.25);
  ASSERT_STREQ(out, "3,25");
  const char* end = nullptr;
  EXPECT_EQ(ReadDouble("3.25", &end), 3.25);
  EXPECT_STREQ(end, "");
  // A comma is ordinary text after the number here, so reading stops in front of it and leaves
  // ",25".
  EXPECT_EQ(ReadDouble("3,25", &end), 3.0);
  EXPECT_STREQ(end, ",25");
  WriteFixed(out, sizeof out, 3.25, 6, 4);
  EXPECT_STREQ(out, "3.250000");
  WriteGeneral(out, sizeof out, 0.125, FLT_DIG);
  EXPECT_STREQ(out, "0.125");
}

}  // namespace
