// The command-line tool run as an integrator runs it, and what it printed
// and wrote, for the tests of its commands.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "run_command.h"
#include "scratch_folder.h"

namespace mensura::test {

// Runs the tool with a shell-quoted argument string; stderr is captured with
// stdout unless told to drop it.
inline CommandResult RunTool(const std::string& args, bool withStderr = true) {
  return RunCommand(std::string("'") + MENSURA_CLI + "' " + args, withStderr);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace mensura::test
