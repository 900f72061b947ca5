// The dialog's host program end to end: the sample target is calibrated
// through the real dialog in an automatic session, on whatever Qt platform
// the environment names (offscreen under CTest, xcb under the Xvfb run).
#ifdef MENSURA_CALIBHOST

#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/platform/image_file.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decimal_comma_locale.h"
#include "run_command.h"
#include "sample_target.h"
#include "scratch_folder.h"
#include "set_file.h"
#include "unused_display.h"

namespace {

using namespace mensura::tools;

using mensura::test::RunCommand;
using Result = mensura::test::CommandResult;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A session that waits for an operator it will never get ends with status 124.
const std::string kTimeout = "timeout 120 ";

std::string Platform() {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  return p && *p ? p : "offscreen";
}

// One sample for the whole file.
class HostSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new std::string(mensura::test::ScratchPath("mensura_host", "sample"));
    s_status = RunCommand(Quote(MENSURA_TARGETGEN) + " " + Quote(*s_dir)).status;
    // The sample's transform turned by a tenth of a degree more: about one
    // pixel off at the image corners, which the comparison must notice.
    Transform wrong = TargetSpec::Default().transform;
    wrong.angle += 0.1 * M_PI / 180;
    std::FILE* f = std::fopen(File("wrong_transform.txt").c_str(), "w");
    if (f) {
      std::fputs(TransformText(wrong).c_str(), f);
      std::fclose(f);
    }
    // The sample's set naming an image that is not there, and one naming no
    // image at all (as `mensura calibrate` writes it).
    CalibrationSet set;
    std::string error;
    if (mensura::tools::LoadSetFile(File("target.set"), set, error)) {
      set.m_strImagePath = File("gone.bmp").c_str();
      mensura::tools::StoreSetFile(File("no_image.set"), set, error);
    }
    RunCommand(Quote(MENSURA_CLI) + " calibrate " + Quote(File("target.txt")) + " --quiet -o " +
               Quote(File("records_only.set")));
  }
  static void TearDownTestSuite() { delete s_dir; }
  void SetUp() override { ASSERT_EQ(s_status, 0) << "targetgen failed"; }
  static std::string File(const std::string& name) { return *s_dir + "/" + name; }
  static Result Host(const std::string& args) {
    return RunCommand(kTimeout + Quote(MENSURA_CALIBHOST) + " --auto " + args);
  }

  static std::string* s_dir;
  static int s_status;
};
std::string* HostSession::s_dir = nullptr;
int HostSession::s_status = -1;

TEST_F(HostSession, CalibratesTheSampleAndWritesTheSetBack) {
  const std::string set = File("session.set");
  ASSERT_EQ(std::system(("cp " + Quote(File("target.set")) + " " + Quote(set)).c_str()), 0);
  const std::string shot = std::string(MENSURA_SCREENSHOT_DIR) + "/dialog_" + Platform() + ".png";
  std::remove(shot.c_str());

  const Result r =
      Host(Quote(set) + " --verbose --screenshot " + Quote(shot) + " --expect " + Quote(File("target_transform.txt")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Dialog ran on the Qt platform " + Platform() + ";"), std::string::npos) << r.out;
  // On a real display the dialog is active and its first tab stop, the
  // default button, has the keyboard focus, as a desktop user finds it.
  if (Platform() == "xcb") {
    EXPECT_NE(r.out.find("keyboard focus control 1003 of the dialog"), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("recovers the known transform"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("World-to-pixel matrix"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RMS pixel->world"), std::string::npos) << r.out;

  // The set written back holds the centres the dialog found: the known
  // centres rounded to the nearest pixel (truncation would put about half of
  // them one pixel off). Where a centre lies within the search's error of a
  // half-pixel, either neighbour is right.
  constexpr double kSearchError = 0.05;
  CalibrationSet written;
  std::string error;
  ASSERT_TRUE(mensura::tools::LoadSetFile(set, written, error)) << error;
  const auto circles = KnownCircles(TargetSpec::Default());
  ASSERT_EQ(written.GetItemCount(), static_cast<int>(circles.size()));
  auto agrees = [&](int stored, double known) {
    const double f = known - std::floor(known);
    if (std::abs(f - 0.5) < kSearchError) return stored == std::floor(known) || stored == std::ceil(known);
    return stored == std::lround(known);
  };
  const auto items = written.GetItems();
  for (size_t i = 0; i < circles.size(); ++i) {
    EXPECT_TRUE(agrees(items[i]->ptPixel.x, circles[i].pixelX))
        << i << ": " << items[i]->ptPixel.x << " for " << circles[i].pixelX;
    EXPECT_TRUE(agrees(items[i]->ptPixel.y, circles[i].pixelY))
        << i << ": " << items[i]->ptPixel.y << " for " << circles[i].pixelY;
    EXPECT_EQ(items[i]->dWorldX, circles[i].worldX);
    EXPECT_EQ(items[i]->dWorldY, circles[i].worldY);
  }
  EXPECT_EQ(written.m_strImagePath.str(), File("target.bmp"));

  CImage picture;
  ASSERT_EQ(picture.Load(shot.c_str()), S_OK) << shot;
  EXPECT_GT(picture.GetWidth(), 600);
  EXPECT_GT(picture.GetHeight(), 300);
}

// Without a display the host runs the automatic session by itself, off
// screen; no --auto is needed.
TEST_F(HostSession, RunsByItselfWithoutADisplay) {
  for (const char* env :
       {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "env DISPLAY=:999 QT_QPA_PLATFORM=offscreen"}) {
    const Result r =
        RunCommand(std::string(env) + " " + Quote(MENSURA_CALIBHOST) + " " + Quote(File("target.set")) + " -o " +
                   Quote(File("headless.set")) + " --verbose --expect " + Quote(File("target_transform.txt")));
    EXPECT_EQ(r.status, 0) << env << "\n" << r.out;
    EXPECT_NE(r.out.find("Automatic session"), std::string::npos) << env << "\n" << r.out;
    EXPECT_NE(r.out.find("Dialog ran on the Qt platform offscreen;"), std::string::npos) << env << "\n" << r.out;
    EXPECT_NE(r.out.find("recovers the known transform"), std::string::npos) << env << "\n" << r.out;
  }
}

// The host prints its numbers in the C locale whatever the environment's:
// Qt sets the process's locale from the environment when the application
// is made, and a German one would print "0,035 rad".
TEST_F(HostSession, PrintsDecimalPointsUnderADecimalCommaLocale) {
  const mensura::test::DecimalCommaLocale comma;  // makes the locale where the system has none
  ASSERT_TRUE(comma.Active()) << "no de_DE.UTF-8 locale";
  const Result r = RunCommand(kTimeout + "env LC_ALL=de_DE.UTF-8 " + Quote(MENSURA_CALIBHOST) + " --auto " +
                              Quote(File("target.set")) + " -o " + Quote(File("locale.set")) + " --expect " +
                              Quote(File("target_transform.txt")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("angle         0."), std::string::npos) << r.out;
  // No number anywhere with a decimal comma (a digit, a comma, a digit).
  for (size_t at = r.out.find(','); at != std::string::npos; at = r.out.find(',', at + 1))
    EXPECT_FALSE(at > 0 && std::isdigit(static_cast<unsigned char>(r.out[at - 1])) && at + 1 < r.out.size() &&
                 std::isdigit(static_cast<unsigned char>(r.out[at + 1])))
        << r.out.substr(at > 20 ? at - 20 : 0, 40);
}

// A session that goes well says nothing on stderr: no warning of Qt's about
// a missing runtime directory, no diagnostics.
TEST_F(HostSession, CleanSessionLeavesStderrEmpty) {
  // The sanitizer build's leak checker lists the suppressions it used at exit;
  // that is the checker's line, not the program's.
  const Result err = RunCommand(
      "( LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0 "
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR " +
      Quote(MENSURA_CALIBHOST) + " " + Quote(File("target.set")) + " -o " + Quote(File("quiet.set")) +
      " 2>&1 >/dev/null )");
  EXPECT_EQ(err.status, 0);
  EXPECT_EQ(err.out, "");
}

// A DISPLAY with no X server behind it is said and fails, where Qt would
// abort the process; nothing is written.
TEST_F(HostSession, StaleDisplayIsSaid) {
  const std::string display = mensura::test::UnusedDisplay();
  const std::string out = File("stale.set");
  const Result r = RunCommand(kTimeout + "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display + " " +
                              Quote(MENSURA_CALIBHOST) + " " + Quote(File("target.set")) + " -o " + Quote(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("calibhost: cannot connect to display " + display), std::string::npos) << r.out;
  EXPECT_EQ(access(out.c_str(), F_OK), -1) << "a set was written";
}

// The sample generator's help goes to stdout with status 0; an unknown
// option is named.
TEST_F(HostSession, TargetgenHelpAndUnknownOption) {
  const Result help = RunCommand(Quote(MENSURA_TARGETGEN) + " --help", false);
  EXPECT_EQ(help.status, 0) << help.out;
  EXPECT_EQ(help.out.rfind("usage: targetgen [DIR]", 0), 0u) << help.out;
  const Result bogus = RunCommand(Quote(MENSURA_TARGETGEN) + " --bogus");
  EXPECT_EQ(bogus.status, 2) << bogus.out;
  EXPECT_NE(bogus.out.find("targetgen: unknown option '--bogus'"), std::string::npos) << bogus.out;
}

// A set whose image is missing: the image is named (on stderr and by the
// dialog, whose message box the automatic session reports), and as the
// dialog finds no centre there is no calibration: nothing is written.
TEST_F(HostSession, MissingImageIsNamedAndNothingIsWritten) {
  const std::string out = File("no_image_out.set");
  const Result r = Host(Quote(File("no_image.set")) + " -o " + Quote(out));
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string image = File("gone.bmp");
  EXPECT_NE(r.out.find("calibhost: cannot read the image '" + image + "' that the set names"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("calibhost: the dialog said \"无法读取图像文件：" + image + "\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("calibhost: no calibration: all records 0, 1, 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("could not be read, so no circle centre was found); nothing written"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("World-to-pixel matrix"), std::string::npos) << "a calibration of zeros was printed";
  EXPECT_EQ(access(out.c_str(), F_OK), -1) << "a set was written";
}

// --expect with a set that names no image compares over the sample's size
// and says so, without Qt's warnings about an empty file name.
TEST_F(HostSession, ExpectationWithoutAnImage) {
  const Result r = Host(Quote(File("records_only.set")) + " -o " + Quote(File("records_only_out.set")) + " --expect " +
                        Quote(File("target_transform.txt")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the comparison spans the sample's 1024 x 768 pixels"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("recovers the known transform"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("QFSFileEngine"), std::string::npos) << r.out;
  // The stray diagnostics of the session come only with --verbose.
  EXPECT_EQ(r.out.find("keyboard focus"), std::string::npos) << r.out;
}

struct Case : mensura::test::NamedRow {
  std::string args;
  int status;
  const char* output;
};

class HostSessionCase : public HostSession, public ::testing::WithParamInterface<Case> {};

TEST_P(HostSessionCase, EndsWithItsStatusAndSaysWhy) {
  const Case& c = GetParam();
  std::string args = c.args;
  for (size_t at; (at = args.find("DIR/")) != std::string::npos;) args.replace(at, 4, *s_dir + "/");
  const Result r = Host(args);
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSessionCase,
    ::testing::Values(
        // An empty set opens an empty dialog; confirming it calibrates nothing and writes nothing.
        Case{"emptySet", "", 1,
             "calibhost: no calibration: the set has 0 records; at least three are needed; "
             "nothing written"},
        Case{"wrongExpectation", "DIR/target.set -o DIR/wrong.set --expect DIR/wrong_transform.txt", 1,
             "DOES NOT match the known transform"},
        Case{"missingSet", "DIR/none.set", 1, "cannot open set file"},
        Case{"corruptSet", "DIR/target.bmp", 1, "corrupt set file"},
        Case{"badCommandLine", "--bogus", 2, "calibhost: unknown option '--bogus'\nusage: calibhost"},
        Case{"twoSets", "DIR/target.set DIR/other.set", 2, "/other.set' is one too many"},
        Case{"missingValue", "DIR/target.set -o", 2, "calibhost: -o needs a file name"},
        Case{"help", "--help", 0, "Exit status: 0 confirmed"}),
    mensura::test::CaseName());

}  // namespace

#endif
