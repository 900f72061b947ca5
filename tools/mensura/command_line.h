// The mensura command line: the arguments after the program's name parsed
// and the command they name run, as the program does, so that a caller in
// the same process (a fuzz target) runs exactly what the program runs.
#pragma once

#include <string>
#include <vector>

#include "commands.h"

namespace mensura::tools {

// Runs the command named by args (the program's arguments without its name)
// with its output on console; returns the exit status (kOk, kFailed, kUsage).
// Never exits the process.
int RunCommandLine(const Console& console, std::vector<std::string> args);

}  // namespace mensura::tools
