// The command-line tool as an integrator runs it: commands, output and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "mensura_tool.h"
#include "synthetic_circle.h"

namespace {

using namespace mensura::test;  // RunTool, ReadFile, Contains
using Result = CommandResult;

std::string Temp(const std::string& name) { return ScratchPath("mensura_cli", name); }

// Binary mode keeps carriage returns and zero bytes as given. The stream is a temporary that
// closes at the end of the statement, so the file is complete before the tool is started on it.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in a folder.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator promises no order, and the tests compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kExample = std::string(MENSURA_EXAMPLES) + "/target_5x4.txt";

// "pixel (599, 895) angle 0 rad -> world (10.01, 0.02) angle 0 deg" -> the world values.
bool ParseArrow(const std::string& out, const char* label, double& x, double& y) {
  // Searching for the label together with the arrow makes a result in the other direction fail,
  // instead of being read as if it were the one asked for.
  const size_t at = out.find(std::string("-> ") + label + " (");
  // Reading starts at the arrow, skips the label and must convert both numbers. When the label is
  // not found, x and y stay as they were.
  return at != std::string::npos && std::sscanf(out.c_str() + at, "-> %*s (%lf, %lf)", &x, &y) == 2;
}

TEST(MensuraCli, CalibrateWritesASetThatShowAndMapRead) {
  const std::string set = Temp("example.set");
  // The argument string goes through a shell, so every path is put in single quotes here and in
  // the tests below.
  const Result cal = RunTool("calibrate '" + kExample + "' -o '" + set + "'");
  // An assertion rather than an expectation, because show and map below need the set this command
  // writes.
  ASSERT_EQ(cal.status, 0) << cal.out;
  EXPECT_TRUE(Contains(cal.out, "Pixel to world")) << cal.out;
  EXPECT_TRUE(Contains(cal.out, "World-to-pixel matrix")) << cal.out;
  EXPECT_TRUE(Contains(cal.out, "20 records from")) << cal.out;
  // The example records are good, so none may be flagged. MistypedRecordIsFlagged covers the
  // opposite case.
  EXPECT_FALSE(Contains(cal.out, "above 3 x RMS")) << cal.out;

  const Result show = RunTool("show '" + set + "'");
  ASSERT_EQ(show.status, 0) << show.out;
  EXPECT_TRUE(Contains(show.out, "Records: 20")) << show.out;
  EXPECT_TRUE(Contains(show.out, "pixel (599, 895) world (10, 0)")) << show.out;
  EXPECT_TRUE(Contains(show.out, "Numeric:         off")) << show.out;

  // The example target has a 10 mm pitch; its second circle maps close to (10, 0).
  const Result map = RunTool("map '" + set + "' 599 895 0.5");
  ASSERT_EQ(map.status, 0) << map.out;
  double x = 0, y = 0;
  ASSERT_TRUE(ParseArrow(map.out, "world", x, y)) << map.out;
  // The fit does not pass exactly through each record, so the result may miss the recorded (10, 0)
  // by up to 0.1 mm.
  EXPECT_NEAR(x, 10.0, 0.1);
  EXPECT_NEAR(y, 0.0, 0.1);
  // Radians in, degrees out: 0.5 rad is 28.65 degrees.
  EXPECT_TRUE(Contains(map.out, "angle 0.5 rad")) << map.out;
  // 0.5 rad is 28.6479 degrees. The shorter text matches three decimals (28.648) as well as more.
  EXPECT_TRUE(Contains(map.out, "angle 28.64")) << map.out;

  // World to pixel undoes pixel to world to within the fit.
  const Result back = RunTool("map '" + set + "' " + std::to_string(x) + " " + std::to_string(y) + " --to-pixel");
  // The way back starts from the world values as map printed them, so their rounding adds to the
  // error of the fit. One pixel covers both.
  double px = 0, py = 0;
  ASSERT_TRUE(ParseArrow(back.out, "pixel", px, py)) << back.out;
  EXPECT_NEAR(px, 599, 1.0);
  EXPECT_NEAR(py, 895, 1.0);

  // Asking for the numeric mapping of a set that has it switched off is answered with a note and
  // status 0, not treated as a failure.
  const Result numeric = RunTool("map '" + set + "' 599 895 --numeric");
  EXPECT_EQ(numeric.status, 0) << numeric.out;
  EXPECT_TRUE(Contains(numeric.out, "numeric calibration is off in this set")) << numeric.out;
  const Result matrix = RunTool("map '" + set + "' 599 895 0.5 --matrix");
  EXPECT_EQ(matrix.status, 0) << matrix.out;
  EXPECT_TRUE(Contains(matrix.out, "rotated world-to-pixel translation")) << matrix.out;
}

// In a row of the table the first string fills the NamedRow base, then come the arguments, the
// expected status and a part of the message. Status 1 stands for input or output that fails, 2 for
// a command line used wrongly.
struct FailureCase : mensura::test::NamedRow {
  std::string args;
  int status;
  std::string message;
};

class MensuraCliFailure : public ::testing::TestWithParam<FailureCase> {};

// The output holds stdout and stderr together, so the single line also means that a failing
// command prints no partial result.
TEST_P(MensuraCliFailure, ExitsWithOneLineOnStderr) {
  const FailureCase& c = GetParam();
  const Result r = RunTool(c.args);
  EXPECT_EQ(r.status, c.status) << r.out;
  // Only a part of the message is compared, which keeps the scratch folder's path out of the
  // table: a row can look for "header.txt:2:" alone.
  EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
  // The first line break must be the last character. Empty output would pass this line, since npos
  // equals 0 - 1 in size_t; the message check above is what demands some text.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "more than one line: " << r.out;
}

// A record file whose second line is `line`, after a good first one.
std::string BadSecondLine(const std::string& name, const std::string& line) {
  const std::string path = Temp("bad_" + name + ".txt");
  WriteFile(path, "0 0 0 0\n" + line + "\n100 0 10 0\n0 100 0 10\n");
  return "calibrate '" + path + "'";
}

// A set as a host writes it after a dialog that found no centre: three
// records at pixel (0, 0) and pixel-to-world parameters of zero.
std::string UncalibratedSet() {
  // Builds the archive field by field; sizes and order must match what the tool reads, or the case
  // would end as a corrupt set instead of an uncalibrated one. Each record takes 40 bytes: 8 for
  // the pixel point, 8 for each world value and 16 for the region.
  std::string bytes;
  bytes += '\0';           // name
  bytes.append(20, '\0');  // pixel-to-world parameters
  bytes += '\0';           // image path
  // The record count, lowest byte first. The explicit length is needed because a plain literal
  // would end at its first zero byte; the world values below need it for the same reason.
  bytes += std::string("\x03\0\0\0", 4);
  // The world points are (0, 0), (10, 0) and (0, 10), a proper triangle. Only the equal pixel
  // points are left to object to, and the expected message names just them.
  for (int i = 0; i < 3; ++i) {
    bytes.append(8, '\0');                                                                 // pixel point
    bytes.append(i == 1 ? std::string("\0\0\0\0\0\0\x24\x40", 8) : std::string(8, '\0'));  // world x (10)
    bytes.append(i == 2 ? std::string("\0\0\0\0\0\0\x24\x40", 8) : std::string(8, '\0'));  // world y (10)
    bytes.append(16, '\0');                                                                // region
  }
  bytes.append(4, '\0');   // points
  bytes.append(52, '\0');  // auxiliary values
  bytes.append(5, '\0');   // numeric flag and value
  return bytes;
}

// Writes the input files and then returns the rows that name them. It runs while the parameterised
// tests are being registered, before the first test starts, so the files are there for every row.
std::vector<FailureCase> FailureCases() {
  WriteFile(Temp("two.txt"), "1 2 3 4\n5 6 7 8\n");
  // Pixel and world points both lie on a diagonal. The message must name the pixel points.
  WriteFile(Temp("line.txt"), "0 0 0 0\n10 10 1 1\n20 20 2 2\n");
  // Three different world points share one pixel point.
  WriteFile(Temp("same.txt"), "5 5 0 0\n5 5 1 0\n5 5 0 1\n");
  // The pixel points are fine, but records 1 and 2 share the world point (10, 0), which leaves two
  // distinct ones.
  WriteFile(Temp("worldpair.txt"), "0 0 0 0\n100 0 10 0\n0 100 10 0\n");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x04ca"
  // would be one escape. The seven bytes end shortly after the name, in the middle of the archive.
  WriteFile(Temp("corrupt.set"), std::string("\x04"
                                             "cam1\x01\x02",
                                             7));
  // Split for the same reason, as the "a" would join the escape before it. The length of 8 keeps
  // the zero bytes inside the text.
  WriteFile(Temp("wide.set"), std::string("\xff\xfe\xff\x02"
                                          "a\0b\0",
                                          8));
  // The layout is that of UncalibratedSet with a count of 2 and 2 x 40 = 80 bytes of records. The
  // map rows with wrong arguments also use this set: they expect status 2 and a message about the
  // argument, so bad arguments must be reported ahead of the two records, which give status 1.
  std::string few;  // a well-formed set with two records
  few += '\0';
  few.append(20, '\0');
  few += '\0';
  few += std::string("\x02\0\0\0", 4);
  few.append(80, '\0');
  few.append(4, '\0');
  few.append(52, '\0');
  few.append(5, '\0');
  WriteFile(Temp("few.set"), few);
  WriteFile(Temp("uncalibrated.set"), UncalibratedSet());
  // Records count from 0 and lines from 1. In the first file, records 1 and 4 put pixel (100, 0)
  // at world (10, 0) and at (10, 5). In the second, pixels (100, 0) and (50, 0) both claim world
  // (10, 0).
  WriteFile(Temp("pixelTwice.txt"), "0 0 0 0\n100 0 10 0\n0 100 0 10\n100 100 10 10\n100 0 10 5\n");
  WriteFile(Temp("worldTwice.txt"), "0 0 0 0\n100 0 10 0\n0 100 0 10\n100 100 10 10\n50 0 10 0\n");
  WriteFile(Temp("commas.txt"), "0, 0, 0, 0\n");
  WriteFile(Temp("reversed_regions.txt"), "10 10 50 50\n60 10 20 50\n");
  // Blank lines are no error by themselves, so the complaint is that the file as a whole holds no
  // region.
  WriteFile(Temp("no_regions.txt"), "\n  \n");
  WriteFile(Temp("notimage.bmp"), "not an image");
  WriteFile(Temp("regions.txt"), "10 10 50 50\n");
  WriteFile(Temp("bad_regions.txt"), "10 10 50 50\n10 10 50\n");
  const std::string image = Temp("blank.bmp");
  // A readable image of one even grey, so the rows that use it fail on their regions file and not
  // on the image.
  WriteFile(image, mensura::test::GreyBmp(64, 64, std::vector<std::uint8_t>(64 * 64, 200)));
  // The reminder of the line format that ends a strict reading error. It is spelled out in full
  // for one row only; the others stop before it.
  const std::string reading = "(each line holds: pixel-x pixel-y world-x world-y)";
  return {
      {"missingRecords", "calibrate /nonexistent/records.txt", 1, "cannot open record file"},
      {"directory", "calibrate /tmp", 1, "is a directory"},
      {"tooFewRecords", "calibrate '" + Temp("two.txt") + "'", 1, "at least three"},
      {"collinear", "calibrate '" + Temp("line.txt") + "'", 1,
       "degenerate: the pixel points of records 0, 1 and 2 (lines 1, 2 and 3) lie on one line"},
      {"samePixel", "calibrate '" + Temp("same.txt") + "'", 1,
       "degenerate: all records 0, 1 and 2 (lines 1, 2 and 3) have the same pixel point (5, 5)"},
      {"twoWorldPoints", "calibrate '" + Temp("worldpair.txt") + "'", 1,
       "the world points repeat: only two distinct ones, (0, 0) in record 0 (line 1) and (10, 0) in records 1 and 2"},
      // Strict reading: the file, the line, the text and what is wrong with it.
      {"header", BadSecondLine("header", "px py wx wy"), 1,
       "header.txt:2: \"px py wx wy\": 'px' is not a number " + reading},
      {"comment", BadSecondLine("comment", "# target 5x4"), 1, "comment.txt:2: \"# target 5x4\": '#' is not a number"},
      {"decimalComma", BadSecondLine("comma", "10 20 1,5 2"), 1,
       "comma.txt:2: \"10 20 1,5 2\": '1,5' is not a number (the decimal separator is a point)"},
      {"word", BadSecondLine("word", "10 20 one 2"), 1, "'one' is not a number"},
      {"nan", BadSecondLine("nan", "10 20 nan 2"), 1, "'nan' is not a finite number"},
      {"infinity", BadSecondLine("inf", "10 20 3 -inf"), 1, "'-inf' is not a finite number"},
      {"outOfRange", BadSecondLine("range", "10 20 1e400 2"), 1, "'1e400' is out of range"},
      {"pixelOutOfRange", BadSecondLine("pixrange", "3e9 20 1 2"), 1, "the pixel values are out of range"},
      {"twoWords", BadSecondLine("two", "10 20"), 1, "bad_two.txt:2: \"10 20\": 2 words where 4 numbers belong"},
      {"fiveWords", BadSecondLine("five", "10 20 1 2 3"), 1, "5 words where 4 numbers belong"},
      {"controlByte", BadSecondLine("control", std::string("10 20 1 2\0", 10)), 1, "'2\\x00' is not a number"},
      // A point repeated with another partner cannot be met by any mapping.
      {"pixelTwiceWithTwoWorldPoints", "calibrate '" + Temp("pixelTwice.txt") + "'", 1,
       "records 1 and 4 (lines 2 and 5) have the same pixel point (100, 0) but different world points"},
      {"worldTwiceWithTwoPixelPoints", "calibrate '" + Temp("worldTwice.txt") + "'", 1,
       "records 1 and 4 (lines 2 and 5) have the same world point (10, 0) but different pixel points"},
      // World values get the range check pixel values get, not "on one line".
      {"worldOutOfRange", BadSecondLine("worldrange", "10 20 1e20 2"), 1,
       "worldrange.txt:2: \"10 20 1e20 2\": the world values are out of range"},
      {"worldAtFloatLimit", BadSecondLine("worldfloat", "10 20 3 -3.5e38"), 1, "the world values are out of range"},
      {"commaSeparated", "calibrate '" + Temp("commas.txt") + "'", 1,
       "commas.txt:1: \"0, 0, 0, 0\": the numbers are separated by commas; separate them by spaces or tabs"},
      {"lenientWithSubpixel", "calibrate '" + kExample + "' --lenient --subpixel", 2, "cannot go with --subpixel"},
      {"missingSet", "show /nonexistent/x.set", 1, "cannot open set file"},
      {"corruptSet", "show '" + Temp("corrupt.set") + "'", 1, "corrupt set file"},
      {"wideString", "show '" + Temp("wide.set") + "'", 1, "corrupt set file"},
      {"showRecordFile", "show '" + kExample + "'", 1,
       "target_5x4.txt' is not a set archive: it holds text (a record file is read by 'mensura calibrate')"},
      {"mapUncalibrated", "map '" + Temp("uncalibrated.set") + "' 500 300", 1,
       "uncalibrated.set' holds no calibration: all records 0, 1 and 2 have the same "
       "pixel point (0, 0)"},
      {"mapFewRecords", "map '" + Temp("few.set") + "' 1 2", 1, "at least three"},
      {"mapBadNumber", "map '" + Temp("few.set") + "' 1 abc", 2, "not a number"},
      {"mapNumberTooLarge", "map '" + Temp("few.set") + "' 1e400 2", 2, "X is out of range: '1e400'"},
      {"mapAngleBeyondFloat", "map '" + Temp("few.set") + "' 1 2 -1e39", 2, "ANGLE is out of range: '-1e39'"},
      {"mapNotANumber", "map '" + Temp("few.set") + "' 1 nan", 2, "Y is not a number: 'nan'"},
      {"mapToPixelAngle", "map '" + Temp("few.set") + "' 1 2 0.5 --to-pixel", 2, "no ANGLE"},
      {"mapTwoModes", "map '" + Temp("few.set") + "' 1 2 --matrix --numeric", 2, "exclude each other"},
#ifdef MENSURA_HAVE_CENTRES
      {"centresUnreadableImage", "centres '" + Temp("notimage.bmp") + "' '" + Temp("regions.txt") + "'", 1,
       "cannot read image file"},
      {"centresBadRegion", "centres '" + image + "' '" + Temp("bad_regions.txt") + "'", 1,
       "regions.txt:2: \"10 10 50\": 3 words where 4 numbers belong"},
      {"centresReversedRegion", "centres '" + image + "' '" + Temp("reversed_regions.txt") + "'", 1,
       "reversed_regions.txt:2: \"60 10 20 50\": left is greater than right"},
      {"centresNoRegion", "centres '" + image + "' '" + Temp("no_regions.txt") + "'", 1,
       "no_regions.txt' holds no region"},
#else
      {"centresWithoutImageReader", "centres '" + image + "' '" + Temp("regions.txt") + "'", 1,
       "centres needs the image reader of the GUI layers"},
#endif
      {"unknownCommand", "frobnicate", 2, "unknown command"},
      {"noCommand", "", 2, "no command"},
      // The path the user gave and why, never the temporary file.
      {"outputInMissingFolder", "calibrate '" + kExample + "' -o /nonexistent/dir/out.set", 1,
       "cannot write set file '/nonexistent/dir/out.set': the folder '/nonexistent/dir': No such file or directory"},
      {"outputOntoDirectory", "calibrate '" + kExample + "' -o .", 1, "cannot write set file '.': it is a directory"},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, MensuraCliFailure, ::testing::ValuesIn(FailureCases()), mensura::test::CaseName());

TEST(MensuraCli, StrictReadingSkipsByteOrderMarkBlankLinesAndCarriageReturns) {
  const std::string path = Temp("windows.txt");
  // The byte order mark stands in a literal of its own, or the 0 after it would join the last hex
  // escape. Two of the five lines are blank, one of them with a space and a tab, which leaves
  // three records. "+100", "1e1" and "10.0" must all pass as numbers.
  WriteFile(path,
            "\xEF\xBB\xBF"
            "0 0 0 0\r\n \t \r\n\r\n+100 0 1e1 0\r\n0 100 0 10.0\r\n");
  const Result r = RunTool("calibrate '" + path + "' --quiet");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "3 records from")) << r.out;
}

TEST(MensuraCli, LenientReadsAsTheDialogImports) {
  // A header reads as a record of zeros, a two-word line takes the world
  // point of the line before, words after the fourth are ignored.
  const std::string path = Temp("dialog.txt");
  WriteFile(path, "px py wx wy\n100 0 10 0 extra\n0 100 0 10\n100 100\n");
  // The same file read strictly must fail, which shows that the leniency comes from the option
  // alone.
  const Result strict = RunTool("calibrate '" + path + "'");
  EXPECT_EQ(strict.status, 1) << strict.out;
  const std::string set = Temp("dialog.set");
  const Result lenient = RunTool("calibrate '" + path + "' --lenient --quiet -o '" + set + "'");
  ASSERT_EQ(lenient.status, 0) << lenient.out;
  const Result show = RunTool("show '" + set + "'");
  // Four records from four lines: the header is kept as a record, not skipped.
  EXPECT_TRUE(Contains(show.out, "Records: 4")) << show.out;
  EXPECT_TRUE(Contains(show.out, "pixel (0, 0) world (0, 0)")) << show.out;
  // The world point (0, 10) comes from the third line, because the fourth holds only the pixel.
  EXPECT_TRUE(Contains(show.out, "pixel (100, 100) world (0, 10)")) << show.out;
}

TEST(MensuraCli, SubPixelSetsStoreEachPointAsThePixelThatHoldsIt) {
  const std::string path = Temp("fractions.txt");
  // The values cover both kinds of rounding: 106.829 becomes 107 when rounded and 106 when cut,
  // 651.5 sits on the half, and -4.5 is a negative half.
  WriteFile(path, "106.829 651.5 0 0\n240.074 655.694 10 0\n100.2 -4.5 0 10\n");
  const std::string sub = Temp("fractions_sub.set"), whole = Temp("fractions_whole.set");
  ASSERT_EQ(RunTool("calibrate '" + path + "' --subpixel --quiet -o '" + sub + "'").status, 0);
  ASSERT_EQ(RunTool("calibrate '" + path + "' --quiet -o '" + whole + "'").status, 0);
  const Result rounded = RunTool("show '" + sub + "'");
  EXPECT_TRUE(Contains(rounded.out, "pixel (107, 652) world (0, 0)")) << rounded.out;
  EXPECT_TRUE(Contains(rounded.out, "pixel (240, 656) world (10, 0)")) << rounded.out;
  // Halves go up: 651.5 gives 652 and -4.5 gives -4. Rounding away from zero would give -5.
  EXPECT_TRUE(Contains(rounded.out, "pixel (100, -4) world (0, 10)")) << rounded.out;
  const Result cut = RunTool("show '" + whole + "'");  // without --subpixel the fractions are cut
  EXPECT_TRUE(Contains(cut.out, "pixel (106, 651) world (0, 0)")) << cut.out;
  // Cutting goes towards zero, so -4.5 becomes -4 here too. Taking the next lower whole number
  // would give -5.
  EXPECT_TRUE(Contains(cut.out, "pixel (100, -4) world (0, 10)")) << cut.out;
}

TEST(MensuraCli, OutputOntoTheRecordFileIsRefused) {
  const std::string path = Temp("self.txt");
  const std::string records = ReadFile(kExample);
  WriteFile(path, records);
  const Result r = RunTool("calibrate '" + path + "' -o '" + path + "'");
  // Counted as wrong use of the command, status 2, and not as a failed write.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "refusing to overwrite")) << r.out;
  // The refusal must come before the file is opened for writing: the records are compared byte for
  // byte with what was there.
  EXPECT_EQ(ReadFile(path), records);
}

TEST(MensuraCli, WritingReplacesTheSetWholeOrLeavesTheFolderAsItWas) {
  const std::string dir = Temp("out");
  // The folder in the set's place makes the write fail although its parent folder exists and can
  // be written.
  std::filesystem::create_directories(dir + "/taken.set");  // a folder where the set would go
  WriteFile(dir + "/old.set", "an older file");

  const Result fails = RunTool("calibrate '" + kExample + "' -o '" + dir + "/taken.set'");
  EXPECT_EQ(fails.status, 1) << fails.out;
  EXPECT_TRUE(Contains(fails.out, "cannot write set file")) << fails.out;
  // The exact list shows two things: nothing was left behind by the failed attempt, and the older
  // set is still there.
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"old.set", "taken.set"})) << "a temporary file was left";

  const Result replaces = RunTool("calibrate '" + kExample + "' --quiet -o '" + dir + "/old.set'");
  EXPECT_EQ(replaces.status, 0) << replaces.out;
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"old.set", "taken.set"}));
  // The file held plain text before, so a show that succeeds proves that its contents are new.
  EXPECT_EQ(RunTool("show '" + dir + "/old.set'").status, 0);
  // The lists above are exact, so a file left from one run could upset the next. The checks are
  // all expectations, so a failed one does not keep the test from reaching this line.
  std::filesystem::remove_all(dir);
}

TEST(MensuraCli, RepeatedRecordIsNamedButCalibrated) {
  const std::string path = Temp("repeated.txt");
  // Records 1 and 4 agree in pixel and world point. That is only a repetition, unlike
  // pixelTwice.txt, where the same pixel has two world points and the command fails.
  WriteFile(path, "0 0 0 0\n100 0 10 0\n0 100 0 10\n100 100 10 10\n100 0 10 0\n");
  const Result r = RunTool("calibrate '" + path + "' --quiet");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "mensura: warning: records 1 and 4 (lines 2 and 5) are the same record, pixel (100, 0) world "
                       "(10, 0): it counts twice in the estimation"))
      << r.out;
  // The repeated record is kept in the count, not merged with the first.
  EXPECT_TRUE(Contains(r.out, "5 records from")) << r.out;

  // The dialog's import repeats the world point of the line before on a
  // two-word line: read leniently, the contradiction is a warning only.
  const std::string dialogFile = Temp("two_words.txt");
  // The last line takes the world point (0, 10) from the line before, so records 2 and 3 hold
  // different pixels for the same world point.
  WriteFile(dialogFile, "0 0 0 0\n100 0 10 0\n0 100 0 10\n100 100\n");
  const Result lenient = RunTool("calibrate '" + dialogFile + "' --lenient --quiet");
  EXPECT_EQ(lenient.status, 0) << lenient.out;
  EXPECT_TRUE(
      Contains(lenient.out, "mensura: warning: records 2 and 3 (lines 3 and 4) have the same world point (0, 10)"))
      << lenient.out;
}

// An existing set that is replaced keeps its permissions (also a read-only
// one, for a user who may write it anyway); the new contents are there.
TEST(MensuraCli, ReplacedSetKeepsItsMode) {
  const std::string set = Temp("mode.set");
  ASSERT_EQ(RunTool("calibrate '" + kExample + "' --quiet -o '" + set + "'").status, 0);
  // First a mode that differs from the usual default, then one without any write permission.
  for (const auto mode : {std::filesystem::perms(0640), std::filesystem::perms(0444)}) {
    std::filesystem::permissions(set, mode);
    const Result r = RunTool("calibrate '" + kExample + "' --quiet -o '" + set + "'");
    // Root may write whatever the mode says, so a read-only set is refused only for other users.
    // With 0640 the owner can write and the other branch applies to everyone.
    if (getuid() != 0 && (mode & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
      // As cp does: a file the user may not write is not replaced.
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(Contains(r.out, "cannot write set file '" + set + "': Permission denied")) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
    }
    // Holds on both paths: a refused set is untouched, and a replaced one must have taken over the
    // old mode.
    EXPECT_EQ(std::filesystem::status(set).permissions(), mode);
  }
  // Gives the write permission back, since a read-only set met by a later run would make its first
  // calibrate fail.
  std::filesystem::permissions(set, std::filesystem::perms(0644));
}

TEST(MensuraCli, MapEchoesThePointAsTyped) {
  const std::string set = Temp("echo.set");
  ASSERT_EQ(RunTool("calibrate '" + kExample + "' --quiet -o '" + set + "'").status, 0);
  const Result r = RunTool("map '" + set + "' 599.5 895 0.1");
  EXPECT_EQ(r.status, 0) << r.out;
  // The fraction of the pixel must show in the output, although the records in the set are whole
  // pixels.
  EXPECT_TRUE(Contains(r.out, "pixel (599.5, 895) angle 0.1 rad -> world (")) << r.out;
}

TEST(MensuraCli, MistypedRecordIsFlagged) {
  // A 4 x 3 grid at 50 pixels per 5 mm, one world value mistyped.
  std::string text;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      const bool typo = i == 2 && j == 1;  // record 6 on line 7
      text += std::to_string(100 + 50 * i) + " " + std::to_string(100 + 50 * j) + " " +
              std::to_string(5 * i + (typo ? 3 : 0)) + " " + std::to_string(5 * j) + "\n";
    }
  const std::string path = Temp("typo.txt");
  WriteFile(path, text);
  const Result r = RunTool("calibrate '" + path + "'");
  // A suspicious record is advice only: the calibration is still made and the status stays 0.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Check record 6 (line 7): residual above three times the RMS")) << r.out;
  EXPECT_TRUE(Contains(r.out, "<- above 3 x RMS")) << r.out;
  const Result quiet = RunTool("calibrate '" + path + "' --quiet");
  // --quiet drops the table of residuals but must not hide the warning.
  EXPECT_FALSE(Contains(quiet.out, "Residuals")) << quiet.out;
  EXPECT_TRUE(Contains(quiet.out, "Check record 6")) << quiet.out;
}

#ifdef MENSURA_HAVE_CENTRES
// A target of 4 x 3 blurred discs of radius 9, each in its own 64-pixel
// tile, at sub-pixel centres that differ from tile to tile.
struct Target {
  static constexpr int kCols = 4, kRows = 3, kTile = 64;
  // Both sizes must be declared before grey, because members are initialised in that order and the
  // constructor computes the size of grey from them. The image is 256 x 192 pixels.
  int width = kCols * kTile, height = kRows * kTile;
  std::vector<std::uint8_t> grey;
  std::vector<double> cx, cy;  // the true centres
  std::string regions;         // one search region per tile

  Target() : grey(static_cast<size_t>(width) * height) {
    const mensura::test::synthetic::DiscProfile profile(9.0, 1.0);
    // A fixed seed gives the same image on every run, so the tolerances below do not meet changing
    // noise.
    std::mt19937_64 rng(7);
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        // Tiles are numbered row by row, in the order in which their centres and regions are
        // listed.
        const int k = j * kCols + i, ox = i * kTile, oy = j * kTile;
        mensura::test::synthetic::Scene scene;
        scene.width = scene.height = kTile;
        // The fractions wander with the tile number. Tile 5 gets 0.85 from 1.85 and 0.05 from
        // 3.05, so its centre is (32.85, 31.05) in the tile and (96.85, 95.05) in the image.
        scene.cx = 32 + std::fmod(0.37 * k, 1.0);
        scene.cy = 31 + std::fmod(0.61 * k, 1.0);
        const std::vector<std::uint8_t> tile = mensura::test::synthetic::Render(scene, profile, rng);
        for (int y = 0; y < kTile; ++y)
          for (int x = 0; x < kTile; ++x)
            grey[static_cast<size_t>(oy + y) * width + ox + x] = tile[static_cast<size_t>(y) * kTile + x];
        cx.push_back(ox + scene.cx);
        cy.push_back(oy + scene.cy);
        // The region runs from 12 to 52 in its tile. A disc of radius 9 around 31 to 33 stays well
        // inside, and no neighbour reaches in. Tile 5 gives "76 76 116 116".
        regions += std::to_string(ox + 12) + " " + std::to_string(oy + 12) + " " + std::to_string(ox + 52) + " " +
                   std::to_string(oy + 52) + "\n";
      }
  }
};

TEST(MensuraCli, SubPixelCalibrationFromAnImageWithoutTheDialog) {
  const Target target;
  const std::string image = Temp("target.bmp"), regions = Temp("target_regions.txt");
  WriteFile(image, mensura::test::GreyBmp(target.width, target.height, target.grey));
  WriteFile(regions, target.regions);

  // Only stdout is kept, because its lines are parsed as numbers below.
  const Result centres = RunTool("centres '" + image + "' '" + regions + "'", false);
  ASSERT_EQ(centres.status, 0) << centres.out;
  std::istringstream lines(centres.out);
  std::string records;
  for (size_t k = 0; k < target.cx.size(); ++k) {
    double x = 0, y = 0;
    // The stream is read without regard to lines, so stdout must hold just two numbers per region,
    // in the order of the regions file.
    ASSERT_TRUE(lines >> x >> y) << centres.out;
    EXPECT_NEAR(x, target.cx[k], 0.05) << "region " << k + 1;
    EXPECT_NEAR(y, target.cy[k], 0.05) << "region " << k + 1;
    // The operator's part: the world point of every centre, here 6 pixels
    // per world unit with the world's y up.
    std::ostringstream line;
    // 17 significant digits carry a double over unchanged. The default of 6 would round the
    // measured centres.
    line.precision(17);
    // The pixel is the measured centre, but the world point comes from the true one, so the
    // residuals of the fit show the error of the centre search. The minus turns the image's
    // downward rows into an upward y.
    line << x << " " << y << " " << target.cx[k] / 6.0 << " " << -target.cy[k] / 6.0 << "\n";
    records += line.str();
  }
  const std::string recordFile = Temp("subpixel.txt"), set = Temp("subpixel.set");
  WriteFile(recordFile, records);

  // Whole pixels cost up to a pixel; the sub-pixel centres fit to the
  // accuracy of the centre search.
  const Result whole = RunTool("calibrate '" + recordFile + "' --quiet");
  // The same records both times: without --subpixel the fractions are cut before the fit.
  const Result sub = RunTool("calibrate '" + recordFile + "' --subpixel --quiet -o '" + set + "'");
  ASSERT_EQ(whole.status, 0) << whole.out;
  ASSERT_EQ(sub.status, 0) << sub.out;
  double wholeRms = 0, subRms = 0;
  // The first number after "world->pixel" is taken as the RMS in pixels.
  ASSERT_EQ(std::sscanf(whole.out.c_str() + whole.out.find("world->pixel"), "world->pixel %lf", &wholeRms), 1);
  ASSERT_EQ(std::sscanf(sub.out.c_str() + sub.out.find("world->pixel"), "world->pixel %lf", &subRms), 1);
  EXPECT_LT(subRms, 0.05) << sub.out;
  // Cut fractions spread over a whole pixel, which is about 0.29 RMS per axis before the fit
  // absorbs its share. The lower limit shows that the option makes the difference, not an easy
  // image.
  EXPECT_GT(wholeRms, 0.2) << whole.out;
  EXPECT_TRUE(Contains(sub.out, "the records in whole pixels")) << sub.out;

  // map uses the stored sub-pixel parameters.
  const Result map = RunTool("map '" + set + "' " + std::to_string(target.cx[5]) + " " + std::to_string(target.cy[5]));
  double x = 0, y = 0;
  ASSERT_TRUE(ParseArrow(map.out, "world", x, y)) << map.out;
  // Tile 5 lies near world (16.14, -15.84). With 6 pixels to a unit, 0.01 units are 0.06 pixels.
  EXPECT_NEAR(x, target.cx[5] / 6.0, 0.01);
  EXPECT_NEAR(y, -target.cy[5] / 6.0, 0.01);
}

TEST(MensuraCli, CentresSaysWhyARegionHoldsNoCircle) {
  const Target target;
  const std::string image = Temp("why.bmp"), regions = Temp("why_regions.txt");
  WriteFile(image, mensura::test::GreyBmp(target.width, target.height, target.grey));
  // The fourth region spans the discs of the first two tiles.
  WriteFile(regions, "12 12 52 52\n0 0 6 6\n900 900 950 950\n12 12 116 52\n");
  const Result r = RunTool("centres '" + image + "' '" + regions + "'", false);
  // One region without a circle is enough for status 1, even though the first one is found.
  EXPECT_EQ(r.status, 1);
  // Regions are numbered from 0 and lines from 1, so the second line holds region 1. These reasons
  // must stand on stdout, as stderr is dropped here.
  EXPECT_TRUE(Contains(r.out, "no circle in region 1 (line 2): the region is smaller than 8 x 8 pixels")) << r.out;
  EXPECT_TRUE(Contains(r.out, "no circle in region 2 (line 3): the region lies outside the image")) << r.out;
  EXPECT_TRUE(Contains(r.out, "no circle in region 3 (line 4): the region holds more than one circle")) << r.out;
  // Run again with stderr included, where the summary and the measured radius are looked for.
  const Result report = RunTool("centres '" + image + "' '" + regions + "'");
  EXPECT_TRUE(Contains(report.out, "radius")) << report.out;
  EXPECT_TRUE(Contains(report.out, "3 of 4 regions hold no circle")) << report.out;
}

#endif

// This test stands outside the condition on the image reader, so the help for centres must work in
// builds without that reader too.
TEST(MensuraCli, HelpAndVersion) {
  const Result help = RunTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "mensura calibrate RECORDS.txt")) << help.out;
  // Help after a command is help as well, on stdout.
  for (const char* command : {"calibrate --help", "map -h", "centres --help"}) {
    const Result r = RunTool(command, false);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_TRUE(Contains(r.out, "mensura calibrate RECORDS.txt")) << command << ": " << r.out;
  }
  const Result version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this asks that the
  // output begin with the tool's name.
  EXPECT_EQ(version.out.rfind("mensura ", 0), 0u) << version.out;
}

}  // namespace
