// Without a display the export refuses at once and says why: an offscreen
// modal dialog nobody can close would block the host for ever. A host that
// wants one off screen asks for it (QT_QPA_PLATFORM=offscreen), as CTest
// does for every other test here.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "export_test.h"
#include "unused_display.h"

using mensura::test::ExportTest;

namespace {

struct DisplayCase : mensura::test::NamedRow {
  const char* display;  // DISPLAY, or nullptr for none
  const char* said;     // part of what stderr says
};

class ExportWithoutDisplay : public ExportTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(ExportWithoutDisplay, ReturnsZeroAtOnceAndSaysWhy) {
  // The process's application is made once; a run of several tests in one
  // process has it already.
  if (QCoreApplication::instance()) GTEST_SKIP() << "a Qt application already runs in this process";
  const DisplayCase& c = GetParam();
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  const std::string display =
      c.display ? (std::string(c.display) == "UNUSED" ? mensura::test::UnusedDisplay() : c.display) : "";
  if (c.display)
    setenv("DISPLAY", display.c_str(), 1);
  else
    unsetenv("DISPLAY");
  CalibrationSet set;
  CalibrationSet* pointer = &set;
  bool ran = false;
  mensura::ui::test::RunInNextModalLoop([&] { ran = true; });
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  const int result = m_show(&pointer);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string err = ::testing::internal::GetCapturedStderr();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran) << "a dialog ran";
  EXPECT_LT(seconds, 5.0);
  std::string said = c.said;
  if (said.find("UNUSED") != std::string::npos) said.replace(said.find("UNUSED"), 6, display);
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ExportWithoutDisplay,
    ::testing::Values(DisplayCase{"NoDisplay", nullptr,
                                  "mensura: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
                      DisplayCase{"StaleDisplay", "UNUSED", "mensura: cannot connect to display UNUSED"}),
    mensura::test::CaseName());

}  // namespace
