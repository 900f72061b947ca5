// calibhost --detect: the sample calibrated by detection alone, its records
// replaced by the grid found in its image; a grid that is not there, or a
// half-given grid on the command line, ends the session before the dialog.
#ifdef MENSURA_CALIBHOST

#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "run_command.h"
#include "sample_target.h"
#include "scratch_folder.h"
#include "set_file.h"

namespace {

using mensura::test::RunCommand;

// Wraps a shell argument in single quotes so that spaces in a path survive. Nothing is escaped, so
// the string must not hold a single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The sample is generated once for the suite, and its folder and the generator's exit status are
// shared through statics. Tests write into that same folder, so each output needs a file name of
// its own.
class HostDetect : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new std::string(mensura::test::ScratchPath("mensura_host_detect", "sample"));
    // The status is only stored here; SetUp asserts it, so a failed generator fails each test
    // before its body runs.
    s_status = RunCommand(Quote(MENSURA_TARGETGEN) + " " + Quote(*s_dir)).status;
  }
  static void TearDownTestSuite() { delete s_dir; }
  void SetUp() override { ASSERT_EQ(s_status, 0) << "targetgen failed"; }
  static std::string File(const std::string& name) { return *s_dir + "/" + name; }
  static mensura::test::CommandResult Host(const std::string& args) {
    // A hung host is killed after 120 seconds and then returns 124, which matches none of the
    // statuses expected below. The arguments are appended as they are, so callers quote their
    // paths.
    return RunCommand("timeout 120 " + Quote(MENSURA_CALIBHOST) + " --auto " + args);
  }

  static std::string* s_dir;
  static int s_status;
};

std::string* HostDetect::s_dir = nullptr;
// Not zero, so SetUp fails unless the generator has run and succeeded.
int HostDetect::s_status = -1;

TEST_F(HostDetect, CalibratesTheSampleByDetectionAlone) {
  // The sample's own regions and world points are set aside: a set with
  // the image and one wrong record only.
  CalibrationSet set;
  std::string error;
  ASSERT_TRUE(mensura::tools::LoadSetFile(File("target.set"), set, error)) << error;
  while (set.GetItemCount() > 1) set.DeleteItem(set.GetItemCount() - 1);
  set.GetItems()[0]->dWorldX = 99;
  ASSERT_TRUE(mensura::tools::StoreSetFile(File("image_only.set"), set, error)) << error;

  const auto r = Host(Quote(File("image_only.set")) + " -o " + Quote(File("detected.set")) +
                      " --subpixel --detect 7x5 --pitch 10 --expect " + Quote(File("target_transform.txt")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Detected the 7 x 5 grid"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sub-pixel (the calibration stored)"), std::string::npos) << r.out;

  CalibrationSet detected;
  ASSERT_TRUE(mensura::tools::LoadSetFile(File("detected.set"), detected, error)) << error;
  const auto known = mensura::tools::KnownCircles(mensura::tools::TargetSpec::Default());
  // Must stop the test on a mismatch: the loop below indexes the items by the known circles'
  // count, pairing them by position, so order is checked too.
  ASSERT_EQ(detected.GetItemCount(), static_cast<int>(known.size()));
  for (size_t k = 0; k < known.size(); ++k) {
    const CalibrationItem& item = *detected.GetItems()[k];
    EXPECT_DOUBLE_EQ(item.dWorldX, known[k].worldX) << k;
    EXPECT_DOUBLE_EQ(item.dWorldY, known[k].worldY) << k;
    // Pixel positions are measured from the image, hence a tolerance of one pixel on each axis,
    // while world coordinates must agree to rounding.
    EXPECT_LE(std::abs(item.ptPixel.x - known[k].pixelX), 1.0) << k;
    EXPECT_LE(std::abs(item.ptPixel.y - known[k].pixelY), 1.0) << k;
  }
}

TEST_F(HostDetect, AGridThatIsNotThereEndsBeforeTheDialog) {
  const auto r = Host(Quote(File("target.set")) + " -o " + Quote(File("none.set")) + " --detect 6x5 --pitch 10");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("calibhost: --detect: no 6x5 grid in"), std::string::npos) << r.out;
  // The shell's test returns nonzero for a missing file, so this shows that no result was stored.
  EXPECT_NE(RunCommand("test -e " + Quote(File("none.set"))).status, 0);
}

TEST_F(HostDetect, HalfAGridIsABadCommandLine) {
  // Either option alone, a missing dimension, a single column, a negative pitch and trailing text
  // after the number.
  for (const char* args : {"--detect 7x5", "--pitch 10", "--detect 7 --pitch 10", "--detect 1x5 --pitch 10",
                           "--detect 7x5 --pitch -2", "--detect 7x5 --pitch 10,"}) {
    const auto r = Host(Quote(File("target.set")) + " " + args);
    // Status 2 marks a rejected command line, as against 1 for a grid not found.
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
  }
}

}  // namespace

#endif
