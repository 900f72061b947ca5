// A promise of the command-line tool that one command line broke is a
// finding: the target names the promise and the command line on stderr and
// aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace mensura::test {

inline void CheckCommand(const char* target, bool holds, const char* promise, const std::vector<std::string>& args) {
  if (holds) return;
  std::fprintf(stderr, "%s: %s:", target, promise);
  for (const std::string& a : args) std::fprintf(stderr, " %s", a.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace mensura::test
