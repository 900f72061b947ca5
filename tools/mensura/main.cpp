// mensura: calibrates from record files and maps points with stored sets.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

using namespace mensura::cli;

const char kUsageText[] =
    "Usage:\n"
    "  mensura calibrate RECORDS.txt [-o SET]\n"
    "      Reads pixel/world point pairs (one 'px py wx wy' per line), estimates the\n"
    "      pixel-to-world and world-to-pixel parameters and matrices, and prints them\n"
    "      with the residual of every record. -o writes the calibration set archive.\n"
    "  mensura show SET\n"
    "      Prints every archived field of a calibration set.\n"
    "  mensura map SET X Y [ANGLE] [--numeric] [--matrix]\n"
    "      Maps a point (and an angle in radians, default 0) with the set: pixel to\n"
    "      world by the parameters; --numeric uses the numeric-calibration mapping,\n"
    "      --matrix the world-to-pixel matrix about the set's rotation centre.\n"
    "  mensura --help\n"
    "\n"
    "Exit status: 0 on success, 1 when an input is missing, unreadable or corrupt or a\n"
    "set has fewer than three records, 2 for a bad command line.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "mensura: %s (try 'mensura --help')\n", message.c_str());
  return kUsage;
}

bool ParseFloat(const char* text, float& out) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return std::isfinite(out);
}

int RunCalibrate(const std::vector<std::string>& args) {
  std::optional<std::string> records, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return UsageError("-o needs a file name");
      out = args[++i];
    } else if (!records && (args[i].empty() || args[i][0] != '-' || args[i] == "-")) {
      records = args[i];
    } else {
      return UsageError("unexpected argument '" + args[i] + "' for calibrate");
    }
  }
  if (!records) return UsageError("calibrate needs a record file");
  return Calibrate(*records, out);
}

int RunMap(const std::vector<std::string>& args) {
  MapRequest request;
  std::vector<std::string> positional;
  bool numeric = false, matrix = false;
  for (const std::string& a : args) {
    if (a == "--numeric")
      numeric = true;
    else if (a == "--matrix")
      matrix = true;
    else
      positional.push_back(a);
  }
  if (numeric && matrix) return UsageError("--numeric and --matrix exclude each other");
  if (positional.size() < 3 || positional.size() > 4) return UsageError("map needs SET X Y [ANGLE]");
  request.setPath = positional[0];
  if (!ParseFloat(positional[1].c_str(), request.x)) return UsageError("X is not a number: '" + positional[1] + "'");
  if (!ParseFloat(positional[2].c_str(), request.y)) return UsageError("Y is not a number: '" + positional[2] + "'");
  if (positional.size() == 4 && !ParseFloat(positional[3].c_str(), request.angle))
    return UsageError("ANGLE is not a number: '" + positional[3] + "'");
  request.mode = matrix ? MapMode::Matrix : (numeric ? MapMode::Numeric : MapMode::Parameters);
  return Map(request);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsageText, stdout);
    return kOk;
  }
  if (command == "calibrate") return RunCalibrate(args);
  if (command == "show") {
    if (args.size() != 1) return UsageError("show needs exactly one set file");
    return Show(args[0]);
  }
  if (command == "map") return RunMap(args);
  return UsageError("unknown command '" + command + "'");
}
