// The command-line tool as an integrator runs it: commands, output and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "run_command.h"

namespace {

using Result = mensura::test::CommandResult;

// Runs the tool with a shell-quoted argument string; stderr is captured with stdout.
Result RunTool(const std::string& args) {
  return mensura::test::RunCommand(std::string("'") + MENSURA_CLI + "' " + args);
}

// ctest runs every case as its own process, in parallel: each process keeps
// its files apart so that one process rewriting them cannot disturb another.
std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "mensura_cli_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const std::string kExample = std::string(MENSURA_EXAMPLES) + "/target_5x4.txt";

TEST(MensuraCli, CalibrateWritesASetThatShowAndMapRead) {
  const std::string set = Temp("example.set");
  const Result cal = RunTool("calibrate '" + kExample + "' -o '" + set + "'");
  ASSERT_EQ(cal.status, 0) << cal.out;
  EXPECT_NE(cal.out.find("Pixel to world"), std::string::npos);
  EXPECT_NE(cal.out.find("World-to-pixel matrix"), std::string::npos);
  EXPECT_NE(cal.out.find("RMS pixel->world"), std::string::npos);

  const Result show = RunTool("show '" + set + "'");
  ASSERT_EQ(show.status, 0) << show.out;
  EXPECT_NE(show.out.find("Records: 20"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("pixel (599, 895) world (10, 0)"), std::string::npos) << show.out;

  // The example target has a 10 mm pitch; its second circle maps close to (10, 0).
  const Result map = RunTool("map '" + set + "' 599 895");
  ASSERT_EQ(map.status, 0) << map.out;
  double x = 0, y = 0, a = 0;
  ASSERT_EQ(std::sscanf(map.out.c_str(), "%lf %lf %lf", &x, &y, &a), 3) << map.out;
  EXPECT_NEAR(x, 10.0, 0.1);
  EXPECT_NEAR(y, 0.0, 0.1);

  for (const char* mode : {"--numeric", "--matrix"}) {
    const Result r = RunTool("map '" + set + "' 599 895 0.5 " + mode);
    EXPECT_EQ(r.status, 0) << mode << ": " << r.out;
  }
}

struct FailureCase : mensura::test::NamedRow {
  std::string args;
  int status;
  const char* message;
};

class MensuraCliFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MensuraCliFailure, ExitsWithOneLineOnStderr) {
  const FailureCase& c = GetParam();
  const Result r = RunTool(c.args);
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "more than one line: " << r.out;
}

std::vector<FailureCase> FailureCases() {
  WriteFile(Temp("two.txt"), "1 2 3 4\n5 6 7 8\n");
  WriteFile(Temp("line.txt"), "0 0 0 0\n10 10 1 1\n20 20 2 2\n");
  WriteFile(Temp("corrupt.set"), std::string("\x04"
                                             "cam1\x01\x02",
                                             7));
  WriteFile(Temp("wide.set"), std::string("\xff\xfe\xff\x02"
                                          "a\0b\0",
                                          8));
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
  return {
      {"missingRecords", "calibrate /nonexistent/records.txt", 1, "cannot open record file"},
      {"directory", "calibrate /tmp", 1, "is a directory"},
      {"tooFewRecords", "calibrate '" + Temp("two.txt") + "'", 1, "at least three"},
      {"collinear", "calibrate '" + Temp("line.txt") + "'", 1, "degenerate"},
      {"missingSet", "show /nonexistent/x.set", 1, "cannot open set file"},
      {"corruptSet", "show '" + Temp("corrupt.set") + "'", 1, "corrupt set file"},
      {"wideString", "show '" + Temp("wide.set") + "'", 1, "corrupt set file"},
      {"mapFewRecords", "map '" + Temp("few.set") + "' 1 2", 1, "at least three"},
      {"mapBadNumber", "map '" + Temp("few.set") + "' 1 abc", 2, "not a number"},
      {"unknownCommand", "frobnicate", 2, "unknown command"},
      {"noCommand", "", 2, "no command"},
      {"unwritableOutput", "calibrate '" + kExample + "' -o /nonexistent/dir/out.set", 1, "cannot write set file"},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, MensuraCliFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MensuraCli, HelpSucceeds) {
  const Result r = RunTool("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("mensura calibrate RECORDS.txt"), std::string::npos);
}

}  // namespace
