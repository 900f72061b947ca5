// mensura: calibrates from record files, maps points with stored sets and
// finds circle centres in images.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"

int main(int argc, char** argv) {
  return mensura::tools::RunCommandLine({stdout, stderr}, std::vector<std::string>(argv + 1, argv + argc));
}
