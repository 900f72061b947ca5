// mensura detect as an integrator runs it: the record lines of a whole grid,
// the set archive and the record file it writes, and one line and exit
// status 1 whenever the grid is not wholly found.
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "grid_plate.h"
#include "mensura_tool.h"
#include "set_file.h"

#ifdef MENSURA_HAVE_CENTRES

namespace {

using namespace mensura::test;  // RunTool, ReadFile, Contains
using Result = CommandResult;

// Each file a test makes has a name of its own, so no test reads or overwrites another's.
// "missing.bmp" must stay a name that no test ever writes.
std::string Temp(const std::string& name) { return ScratchPath("mensura_detect", name); }

// A 7 x 5 plate turned by 20 degrees, written as a grey bitmap.
struct Plate {
  mensura::test::PlateLayout layout;
  // Filled by RenderGridPlate while it draws. The centres cx and cy run along X first and then Y,
  // the order of the tool's lines, so one index k serves for both.
  mensura::test::PlateTruth truth;
  std::string image;

  explicit Plate(const std::string& name, int columns = 7, int rows = 5) {
    layout.width = 900;
    layout.height = 700;
    layout.columns = columns;
    layout.rows = rows;
    // Outermost centres of the 7 x 5 plate lie 480 by 320 apart, about 561 by 465 once turned by
    // 20 degrees, which fits 900 x 700. A larger grid or pitch needs a larger image.
    layout.pitch = 80;
    layout.angleDeg = 20;
    image = Temp(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any test hands the path to the tool.
    std::ofstream(image, std::ios::binary)
        << mensura::test::GreyBmp(layout.width, layout.height, mensura::test::RenderGridPlate(layout, truth));
  }
};

struct Line {
  double px, py, wx, wy;
};

// Reading stops at the first token that is not a number, and a record cut short is dropped.
// Message text in front of the records therefore gives an empty result, which the callers notice
// by checking the count.
std::vector<Line> ParseLines(const std::string& text) {
  std::istringstream in(text);
  std::vector<Line> lines;
  Line l{};
  while (in >> l.px >> l.py >> l.wx >> l.wy) lines.push_back(l);
  return lines;
}

TEST(MensuraDetect, PrintsEveryCircleFromTheOriginAlongXThenY) {
  const Plate plate("lines.bmp");
  // Two different pitches, so that exchanged axes show up in the world values. The false argument
  // keeps messages out of r.out, which is parsed as records here.
  const Result r = RunTool("detect '" + plate.image + "' --grid 7x5 --pitch 10,7.5", false);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Line> lines = ParseLines(r.out);
  // Fatal on purpose: the loop indexes the plate's 35 true centres with k, and more lines than
  // that would read past their end.
  ASSERT_EQ(lines.size(), 35u) << r.out;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Seven columns to a row: k = 9 is column 2 of row 1, so its world point is (20, 7.5).
    EXPECT_DOUBLE_EQ(lines[k].wx, 10.0 * static_cast<double>(k % 7));
    EXPECT_DOUBLE_EQ(lines[k].wy, 7.5 * static_cast<double>(k / 7));
    // The world values alone would also match a grid counted from the wrong corner. The true
    // centres pin down the origin and the direction of both axes.
    EXPECT_NEAR(lines[k].px, plate.truth.cx[k], 0.1) << "line " << k + 1;
    EXPECT_NEAR(lines[k].py, plate.truth.cy[k], 0.1) << "line " << k + 1;
  }
  // Pixel values with four decimals.
  const std::string first = r.out.substr(0, r.out.find(' '));
  // For "123.4567" the size is 8 and the point is at 3, which leaves 4 digits.
  EXPECT_EQ(first.size() - first.find('.') - 1, 4u) << first;

  // The lines are a record file calibrate reads with its fractions.
  const std::string records = Temp("lines.txt");
  std::ofstream(records) << r.out;
  const Result cal = RunTool("calibrate '" + records + "' --subpixel --quiet");
  EXPECT_EQ(cal.status, 0) << cal.out;
}

TEST(MensuraDetect, AutoFindsTheGridAndSaysItsSize) {
  const Plate plate("auto.bmp", 6, 4);
  const Result r = RunTool("detect '" + plate.image + "' --grid auto --pitch 5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "found a 6 x 4 grid")) << r.out;
  // Run again without the messages, because the "found a" line would end the parse before the
  // first record. 6 x 4 gives 24.
  EXPECT_EQ(ParseLines(RunTool("detect '" + plate.image + "' --grid auto --pitch 5", false).out).size(), 24u);
}

TEST(MensuraDetect, SetArchiveHoldsTheImageARegionAboutEveryCircleAndItsPoints) {
  const Plate plate("set.bmp");
  const std::string set = Temp("grid.set");
  // A single pitch value applies to both axes, as the world Y check below expects.
  const Result r = RunTool("detect '" + plate.image + "' --grid 7x5 --pitch 10 -o '" + set + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "7 x 5 grid: 35 circles written to")) << r.out;
  CalibrationSet loaded;
  std::string error;
  ASSERT_TRUE(mensura::tools::LoadSetFile(set, loaded, error)) << error;
  EXPECT_NE(std::string(loaded.m_strImagePath.GetString()).find("set.bmp"), std::string::npos);
  ASSERT_EQ(loaded.GetItemCount(), 35);
  const auto& items = loaded.m_vecCalibrationItems;
  for (size_t k = 0; k < items.size(); ++k) {
    const CalibrationItem& item = *items[k];
    const double tx = plate.truth.cx[k], ty = plate.truth.cy[k], r0 = plate.truth.radius;
    // Rounded: within half a pixel and the centre's error.
    EXPECT_LE(std::abs(item.ptPixel.x - tx), 0.55) << k;
    EXPECT_LE(std::abs(item.ptPixel.y - ty), 0.55) << k;
    EXPECT_DOUBLE_EQ(item.dWorldX, 10.0 * static_cast<double>(k % 7));
    EXPECT_DOUBLE_EQ(item.dWorldY, 10.0 * static_cast<double>(k / 7));
    // A square holding the circle and none of its neighbours (one pitch away).
    const CRect& rc = item.rcRegion;
    EXPECT_EQ(rc.Width(), rc.Height());
    EXPECT_LT(rc.left, tx - r0);
    EXPECT_GT(rc.right, tx + r0);
    EXPECT_LT(rc.top, ty - r0);
    EXPECT_GT(rc.bottom, ty + r0);
    for (size_t n = 0; n < items.size(); ++n) {
      if (n == k) continue;
      const double nx = plate.truth.cx[n], ny = plate.truth.cy[n];
      // Cheap first test: does the box around circle n meet the region at all?
      const bool overlaps = nx + r0 > rc.left && nx - r0 < rc.right && ny + r0 > rc.top && ny - r0 < rc.bottom;
      // Clamping the neighbour's centre to the region gives the region's nearest point, and d is
      // the distance to it. The plate is turned, so boxes may overlap at a corner where the circle
      // itself stays clear: with a region ending at 150, a centre at (165, 165) and radius 20, the
      // box reaches in to 145, but d is 21.2.
      const double d =
          std::hypot(nx - std::clamp<double>(nx, rc.left, rc.right), ny - std::clamp<double>(ny, rc.top, rc.bottom));
      EXPECT_FALSE(overlaps && d < r0) << "region of circle " << k << " reaches circle " << n;
    }
  }
}

TEST(MensuraDetect, RecordFileInWholeOrSubPixels) {
  const Plate plate("records.bmp");
  const std::string whole = Temp("whole.txt"), sub = Temp("sub.txt");
  ASSERT_EQ(RunTool("detect '" + plate.image + "' --grid 7x5 --pitch 10 --records '" + whole + "'").status, 0);
  ASSERT_EQ(RunTool("detect '" + plate.image + "' --grid 7x5 --pitch 10 --records '" + sub + "' --subpixel").status, 0);
  const std::vector<Line> w = ParseLines(ReadFile(whole)), s = ParseLines(ReadFile(sub));
  ASSERT_EQ(w.size(), 35u);
  ASSERT_EQ(s.size(), 35u);
  for (size_t k = 0; k < w.size(); ++k) {
    // Whole pixels must be rounded, not cut off: 412.6500 in the sub-pixel file has to be 413 in
    // the other.
    EXPECT_EQ(w[k].px, std::round(s[k].px));
    EXPECT_EQ(w[k].py, std::round(s[k].py));
  }
  // Holds only because the pitch is a whole number; 7.5 would put a point into the world values.
  EXPECT_EQ(ReadFile(whole).find('.'), std::string::npos) << "whole pixels and whole world values";
}

struct FailureRow : mensura::test::NamedRow {
  const char* args;  // after "detect IMAGE", IMAGE the 7 x 5 plate
  // In the rows below, 2 stands for a missing, malformed or unknown argument and 1 for a
  // well-formed request that cannot be met.
  int status;
  // A part of the expected line, not the whole of it.
  const char* message;
};

class MensuraDetectFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(MensuraDetectFailure, ExitsWithOneLineOnStderr) {
  // Static, so the plate is drawn once per process and shared by the rows, which only read it.
  static const Plate plate("failure.bmp");
  const FailureRow& row = GetParam();
  const Result r = RunTool("detect '" + plate.image + "' " + row.args);
  EXPECT_EQ(r.status, row.status) << r.out;
  EXPECT_TRUE(Contains(r.out, row.message)) << r.out;
  // Exactly one newline in the captured output rules out usage text after the message as well as
  // record lines printed before the failure.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// The inner braces fill the NamedRow base, whose name labels the case; gtest needs these names to
// be unique. "Swapped" asks for the right number of circles, 35, with the axes exchanged, and must
// still be refused.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MensuraDetectFailure,
    ::testing::Values(FailureRow{{"WrongSize"}, "--grid 6x5 --pitch 10", 1, "no 6 x 5 grid in"},
                      FailureRow{{"Swapped"}, "--grid 5x7 --pitch 10", 1, "not the 5 x 7 grid asked for"},
                      FailureRow{{"OneByN"}, "--grid 1x7 --pitch 10", 1, "at least 2 circles along each axis"},
                      FailureRow{{"TooLarge"}, "--grid 900x900 --pitch 10", 1, "cannot fit"},
                      FailureRow{{"NoGrid"}, "--pitch 10", 2, "needs --grid"},
                      FailureRow{{"NoPitch"}, "--grid 7x5", 2, "needs --pitch"},
                      FailureRow{{"BadGrid"}, "--grid 7by5 --pitch 10", 2, "--grid takes COLSxROWS"},
                      FailureRow{{"ZeroGrid"}, "--grid 0x5 --pitch 10", 2, "--grid takes COLSxROWS"},
                      FailureRow{{"NegativePitch"}, "--grid 7x5 --pitch -1", 2, "--pitch takes a positive number"},
                      FailureRow{{"BadPitchY"}, "--grid 7x5 --pitch 10,x", 2, "--pitch takes a positive number"},
                      FailureRow{{"SubpixelAlone"}, "--grid 7x5 --pitch 10 --subpixel", 2, "--subpixel goes with"},
                      FailureRow{{"Unknown"}, "--grid 7x5 --pitch 10 --fast", 2, "unexpected argument '--fast'"},
                      // Found, but world points past what a record holds.
                      FailureRow{
                          {"PitchPastTheRecordLimit"}, "--grid 7x5 --pitch 4.4e33", 1, "beyond the records' limit"}),
    mensura::test::CaseName());

TEST(MensuraDetect, FilesThatAreNoImage) {
  // An existing file with an image's extension, so the refusal has to come from its contents.
  const std::string text = Temp("not_an_image.bmp");
  std::ofstream(text) << "hello\n";
  Result r = RunTool("detect '" + text + "' --grid 7x5 --pitch 10");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.out, "cannot read image file")) << r.out;
  r = RunTool("detect '" + Temp("missing.bmp") + "' --grid 7x5 --pitch 10");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.out, "missing.bmp")) << r.out;
}

TEST(MensuraDetect, AFailedDetectionWritesNothing) {
  const Plate plate("nothing.bmp");
  const std::string set = Temp("nothing.set");
  // One column more than the plate has.
  const Result r = RunTool("detect '" + plate.image + "' --grid 8x5 --pitch 10 -o '" + set + "'");
  EXPECT_EQ(r.status, 1);
  // A stream that opened even an empty file would be good, so this also rules out an archive
  // created before the detection failed.
  EXPECT_FALSE(std::ifstream(set).good());
}

}  // namespace

#endif
