// Reading records from text: words, carried-over words, line limits and odd bytes.
#include <gtest/gtest.h>
#include <mensura/calibration.h>

#include <sstream>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"

namespace {

struct Rec {
  int px, py;
  double wx, wy;
  // The doubles are compared exactly, so the expected values in the table must be what the parser
  // yields, not approximations.
  bool operator==(const Rec&) const = default;
};

// GoogleTest finds this operator and prints records readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "(" << r.px << ", " << r.py << ", " << r.wx << ", " << r.wy << ")";
}

// Each call starts with a new set. The records are copied out by value because the set, through
// which the items are reached, ends with this function.
std::vector<Rec> Read(const std::string& text, int* appended = nullptr) {
  CalibrationSet set;
  std::istringstream in(text);
  const int n = ReadRecordFile(in, &set);
  if (appended) *appended = n;
  std::vector<Rec> out;
  for (const CalibrationItem* item : set.GetItems())
    out.push_back({item->ptPixel.x, item->ptPixel.y, item->dWorldX, item->dWorldY});
  return out;
}

struct FileCase : mensura::test::NamedRow {
  std::string text;
  std::vector<Rec> records;
};

class RecordFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(RecordFile, AppendsTheExpectedRecords) {
  const FileCase& c = GetParam();
  // Starts at -1, a count that no case expects, so a value that was never written cannot pass.
  int appended = -1;
  EXPECT_EQ(Read(c.text, &appended), c.records);
  EXPECT_EQ(appended, static_cast<int>(c.records.size()));
}

// A line of blanks is not an empty one: it adds a record that repeats the previous values, which
// makes it visible whether a line of this length was read.
const std::string k1023(1023, ' ');

// Numbers are read by their longest valid prefix, so 12.9 gives pixel 12 and x gives 0. Words
// missing from a line keep the previous line's values, starting from zeros. A line of 1023
// characters is still read; one of 1024 ends the import, and the 9 9 9 9 after it is not appended.
// The strings with a zero byte pass their length explicitly, since construction from a plain
// literal would stop at that byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordFile,
    ::testing::Values(
        FileCase{"emptyLineSkipped", "10 20 1.5 2.5\n\n30 40 3 4\n", {{10, 20, 1.5, 2.5}, {30, 40, 3, 4}}},
        FileCase{"worldCarriedOver", "10 20 1.5 2.5\n30 40\n", {{10, 20, 1.5, 2.5}, {30, 40, 1.5, 2.5}}},
        FileCase{"onlyPixel", "5 6\n", {{5, 6, 0, 0}}}, FileCase{"fifthWordIgnored", "1 2 3 4 5\n", {{1, 2, 3, 4}}},
        FileCase{"tabs", "431\t86\t30.0\t0.0\n", {{431, 86, 30, 0}}},
        FileCase{"prefixes", "12.9 -3.2 7.25e1 x\n", {{12, -3, 72.5, 0}}},
        FileCase{"hashIsNotAComment", "#1 2 3 4\n", {{0, 2, 3, 4}}},
        FileCase{"spacesRepeatPrevious", "1 2 3 4\n   \n", {{1, 2, 3, 4}, {1, 2, 3, 4}}},
        FileCase{"spacesFirstGiveZeros", "  \n", {{0, 0, 0, 0}}},
        FileCase{"crlf", "1 2 3 4\r\n5 6 7 8\r\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        FileCase{"noFinalNewline", "1 2 3 4\n5 6 7 8", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        FileCase{"line1023Read", "1 2 3 4\n" + k1023 + "\n9 9 9 9\n", {{1, 2, 3, 4}, {1, 2, 3, 4}, {9, 9, 9, 9}}},
        FileCase{"line1023WithCrLfRead", k1023 + "\r\n9 9 9 9\n", {{0, 0, 0, 0}, {9, 9, 9, 9}}},
        FileCase{"line1024StopsTheImport", "1 2 3 4\n" + std::string(1024, '7') + "\n9 9 9 9\n", {{1, 2, 3, 4}}},
        FileCase{"longLastLineWithoutNewline", "1 2 3 4\n" + std::string(5000, '8'), {{1, 2, 3, 4}}},
        FileCase{"nulEndsTheText", std::string("1 2 3 4\n7 8\0 5 6\n", 18), {{1, 2, 3, 4}, {7, 8, 3, 4}}},
        FileCase{"nulFirstIsEmpty", std::string("\0 1 2\n3 4 5 6\n", 14), {{3, 4, 5, 6}}},
        FileCase{"binaryBytesAreWords", "\xff\xfe 9 \x80 1.5\n", {{0, 9, 0, 1.5}}},
        FileCase{"hugeIntegerSaturates", "99999999999 -99999999999 1 1\n", {{2147483647, -2147483647 - 1, 1, 1}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RecordFileReading, NullSetReadsAndAppendsNothing) {
  // The stream is still read to its end without a set, while the returned count stays 0.
  std::istringstream in("1 2 3 4\n5 6 7 8\n");
  EXPECT_EQ(ReadRecordFile(in, nullptr), 0);
  EXPECT_TRUE(in.eof());
}

TEST(RecordFileReading, AppendsAfterExistingRecordsEachTime) {
  CalibrationSet set;
  for (int round = 1; round <= 2; ++round) {
    // A new stream each round, as the first call uses its stream up. The return value counts only
    // that call's records, 2 each time, while the set grows to 2 and then 4.
    std::istringstream in("1 2 3 4\n5 6 7 8\n");
    EXPECT_EQ(ReadRecordFile(in, &set), 2);
    EXPECT_EQ(set.GetItemCount(), 2 * round);
  }
}

TEST(RecordFileReading, DecimalPointDoesNotFollowTheProcessLocale) {
  std::vector<Rec> records;
  {
    // The block limits this object's life to the read. A parser that followed the locale would
    // stop at the point and turn 3.25 into 3.
    mensura::test::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be set or built";
    records = Read("1 2 3.25 4.5\n");
  }
  EXPECT_EQ(records, (std::vector<Rec>{{1, 2, 3.25, 4.5}}));
}

}  // namespace
