// The tool's command line run inside a process, as its fuzz target runs it:
// results and failures go to the console it is given, never to the
// process's own stdout and stderr, and a failure returns a status instead of
// ending the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "mensura_tool.h"

namespace {

using mensura::test::Contains;
using mensura::tools::Console;
using mensura::tools::RunCommandLine;

// Two temporary files standing in for stdout and stderr.
class CapturedConsole {
 public:
  CapturedConsole() : m_out(std::tmpfile()), m_err(std::tmpfile()) {}
  ~CapturedConsole() {
    std::fclose(m_out);
    std::fclose(m_err);
  }
  Console Get() const { return {m_out, m_err}; }
  std::string Out() const { return Read(m_out); }
  std::string Err() const { return Read(m_err); }

 private:
  static std::string Read(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }
  std::FILE* m_out;
  std::FILE* m_err;
};

// RunCommandLine with the process's stdout and stderr sent to a file of
// their own for the call; stray is what landed there.
int RunCaptured(const CapturedConsole& console, const std::vector<std::string>& args, std::string& stray) {
  CapturedConsole process;
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  dup2(fileno(process.Get().out), 1);
  dup2(fileno(process.Get().err), 2);
  const int status = RunCommandLine(console.Get(), args);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  stray = process.Out() + process.Err();
  return status;
}

TEST(CommandLine, PrintsOnTheConsoleItIsGiven) {
  const std::string set = mensura::test::ScratchPath("command_line", "calibrated.set");
  const std::string records = std::string(MENSURA_EXAMPLES) + "/target_5x4.txt";
  std::string stray;
  {
    CapturedConsole console;
    ASSERT_EQ(RunCaptured(console, {"calibrate", records, "-o", set, "--quiet"}, stray), mensura::tools::kOk)
        << console.Err();
    EXPECT_TRUE(Contains(console.Out(), "20 records from")) << console.Out();
    EXPECT_EQ(stray, "");
  }
  const std::vector<std::vector<std::string>> succeeding = {
      {"show", set}, {"map", set, "599", "895", "0.5"}, {"map", set, "10", "0", "--to-pixel"}, {"--version"}};
  for (const auto& args : succeeding) {
    CapturedConsole console;
    EXPECT_EQ(RunCaptured(console, args, stray), mensura::tools::kOk) << args[0] << ": " << console.Err();
    EXPECT_FALSE(console.Out().empty()) << args[0];
    EXPECT_EQ(console.Err(), "") << args[0];
    EXPECT_EQ(stray, "") << args[0];
  }
  struct Failing {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Failing> failing = {
      {{"show", set + ".missing"}, mensura::tools::kFailed, "mensura: cannot open set file"},
      {{"map", set, "1"}, mensura::tools::kUsage, "map needs SET X Y [ANGLE]"},
      {{}, mensura::tools::kUsage, "no command given"},
  };
  for (const Failing& f : failing) {
    CapturedConsole console;
    EXPECT_EQ(RunCaptured(console, f.args, stray), f.status) << f.message;
    EXPECT_EQ(console.Out(), "") << f.message;
    EXPECT_TRUE(Contains(console.Err(), f.message)) << console.Err();
    EXPECT_EQ(console.Err().find('\n'), console.Err().size() - 1) << "not one line: " << console.Err();
    EXPECT_EQ(stray, "") << f.message;
  }
  std::remove(set.c_str());
}

}  // namespace
