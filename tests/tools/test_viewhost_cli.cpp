// The view host as a user starts it: without a screen it says so instead of
// running unseen, and a picture it cannot read is an error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "scratch_folder.h"
#include "unused_display.h"

#ifdef MENSURA_VIEWHOST

namespace {

struct ViewhostCase : mensura::test::NamedRow {
  std::string environment;  // prefix of the command: env settings
  std::string args;
  int status;
  std::string message;  // part of stderr
  bool writesPicture;
};

std::string Temp(const std::string& name) { return mensura::test::ScratchPath("viewhost", name); }

// 'text', quoted for the shell. Built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) about a literal joined to a temporary string.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

class ViewhostStart : public ::testing::TestWithParam<ViewhostCase> {};

TEST_P(ViewhostStart, ExitsAsExpected) {
  const ViewhostCase& c = GetParam();
  const std::string picture = Temp("grab.png"), log = Temp("stderr.txt");
  // The rows share this path, so a picture from GrabWithoutDisplay would otherwise count against a
  // later row.
  std::filesystem::remove(picture);
  std::string args = c.args;
  // The search restarts from the front after each replacement, so it ends only if the temporary
  // path does not itself contain "PICTURE".
  for (std::string::size_type at; (at = args.find("PICTURE")) != std::string::npos;) args.replace(at, 7, picture);
  const std::string cmd = c.environment + " '" + MENSURA_VIEWHOST + "' " + args + " 2>'" + log + "' >/dev/null";
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status; WEXITSTATUS has a meaning only after a normal exit.
  ASSERT_TRUE(WIFEXITED(raw)) << cmd;
  EXPECT_EQ(WEXITSTATUS(raw), c.status) << cmd;
  std::ifstream in(log);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::exists(picture), c.writesPicture);
}

std::vector<ViewhostCase> Cases() {
  const std::string image = Temp("image.bmp");
  std::ofstream(image, std::ios::binary) << mensura::test::GreyBmp(40, 30, std::vector<std::uint8_t>(40 * 30, 90));
  std::ofstream(Temp("text.bmp")) << "not a picture";
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  const std::string stale = mensura::test::UnusedDisplay();
  return {
      // A DISPLAY with no X server behind it is said, not an abort of Qt's.
      {"StaleDisplay", "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + stale, Quoted(image), 1,
       "viewhost: cannot connect to display " + stale, false},
      {"UnknownOption", noDisplay, "--bogus", 2, "viewhost: unknown option '--bogus'", false},
      {"NoDisplayNoGrab", noDisplay, Quoted(image), 1, "no display", false},
      {"OffscreenNoGrab", "env QT_QPA_PLATFORM=offscreen", Quoted(image), 1, "no display", false},
      {"GrabWithoutDisplay", noDisplay, "--grab 'PICTURE' " + Quoted(image), 0, "", true},
      {"GrabUnreadable", noDisplay, "--grab 'PICTURE' " + Quoted(Temp("text.bmp")), 1, "is not an image", false},
      {"GrabMissing", noDisplay, "--grab 'PICTURE' /nonexistent/image.bmp", 1, "is not an image", false},
  };
}

INSTANTIATE_TEST_SUITE_P(Starts, ViewhostStart, ::testing::ValuesIn(Cases()), mensura::test::CaseName());

// A frame rendered without a display and without a runtime directory says
// nothing: no warning of Qt's about either.
TEST(ViewhostGrab, IsQuietWithoutARuntimeDirectory) {
  const std::string image = Temp("quiet.bmp"), picture = Temp("quiet.png"), log = Temp("quiet_stderr.txt");
  std::ofstream(image, std::ios::binary) << mensura::test::GreyBmp(40, 30, std::vector<std::uint8_t>(40 * 30, 90));
  // (The sanitizer build's leak checker is told not to list its suppressions.)
  const std::string cmd =
      "LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0 "
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR '" +
      std::string(MENSURA_VIEWHOST) + "' --grab '" + picture + "' '" + image + "' 2>'" + log + "'";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::ifstream in(log);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err, "");
}

TEST(ViewhostHelp, GoesToStdoutWithStatusZero) {
  const std::string out = Temp("help.txt");
  const int raw = std::system((Quoted(MENSURA_VIEWHOST) + " --help >" + Quoted(out) + " 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("usage: viewhost [--grab PICTURE.png] [IMAGE]", 0), 0u) << text;
}

}  // namespace

#endif
