/*
 * Turns the program's argument list into one request and runs it. RunCommandLine splits off the
 * command word, answers help and version itself, and hands the remaining arguments to the Run
 * function of that command. That function fills a request, checks that its options fit together
 * and passes it on to the command declared in commands.h; show takes one path and is checked in
 * place. A bad argument ends in UsageError before the command is called, so nothing has been
 * calibrated, mapped or written by then. Where a command writes a file, SameFile first keeps the
 * output from naming the input.
 */
#include "command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "file_checks.h"

namespace mensura::tools {
namespace {

// Printed with fputs, so a percent sign in it would need no escaping. It repeats facts held in
// code: the factor of three is kSuspectFactor in commands.cpp, and the options are those the Run
// functions below accept, so a change there needs one here.
const char kUsageText[] =
    "Usage:\n"
    "  mensura calibrate RECORDS.txt [-o SET] [--subpixel] [--lenient] [--quiet]\n"
    "      Reads pixel/world point pairs, estimates the pixel-to-world and\n"
    "      world-to-pixel parameters and matrices, and prints them with the residual\n"
    "      of every record; records above three times the RMS are flagged.\n"
    "      Every line that is not empty holds four numbers, 'px py wx wy', with a\n"
    "      decimal point; anything else is an error naming the file and line.\n"
    "      -o SET      writes the calibration set archive (never over RECORDS.txt;\n"
    "                  through a temporary file, so a failed write leaves no half set)\n"
    "      --subpixel  keeps the fractions of the pixel values for the estimation;\n"
    "                  the set still stores the records in whole pixels\n"
    "      --lenient   reads as the calibration dialog's import does: whole pixels,\n"
    "                  words after the fourth ignored, missing words from the line\n"
    "                  before, anything unreadable as 0\n"
    "      --quiet     prints the summary only\n"
    "  mensura show SET\n"
    "      Prints every archived field of a set, the numeric-calibration flag included.\n"
    "  mensura map SET X Y [ANGLE] [--numeric | --matrix | --to-pixel]\n"
    "      Maps a pixel point and an angle (radians in, default 0; degrees out) to\n"
    "      the world with the set's stored pixel-to-world parameters.\n"
    "      --numeric   the numeric-calibration mapping; it differs from the default\n"
    "                  only for sets whose numeric flag is on (see 'show')\n"
    "      --matrix    the point moved by the translation of the world-to-pixel\n"
    "                  matrix, rotated by ANGLE less the reference angle about the\n"
    "                  set's rotation centre (the set's MapPointByMatrix)\n"
    "      --to-pixel  maps a world point X Y to pixels with the world-to-pixel\n"
    "                  parameters (no ANGLE)\n"
    "      World-to-pixel values are not archived: they are estimated again from\n"
    "      the set's records.\n"
    "  mensura centres IMAGE REGIONS.txt [--quiet]\n"
    "      Finds the circle centre in every search region of REGIONS.txt (one\n"
    "      'left top right bottom' per line, image pixels) and prints 'cx cy' per\n"
    "      region, sub-pixel; add the world x and y to every line and the file is\n"
    "      ready for 'calibrate --subpixel'. A region without a circle prints why\n"
    "      in place of its centre. The centre and radius of every region go to\n"
    "      stderr unless --quiet.\n"
    "  mensura detect IMAGE --grid COLSxROWS|auto --pitch P[,PY] [-o SET]\n"
    "                 [--records FILE [--subpixel]]\n"
    "      Finds the circles of a calibration plate's grid of COLS x ROWS (or, with\n"
    "      'auto', the largest complete grid, and says its size) and prints one\n"
    "      'px py wx wy' line per circle from the origin along world x, then y:\n"
    "      world x along the grid direction nearest the image's x axis, world y\n"
    "      along the one nearest the image's up, (0, 0) at the circle seen at the\n"
    "      bottom left, P (and PY, default P) the world pitch. Only a whole grid\n"
    "      is a success; otherwise one line says why.\n"
    "      -o SET          writes a set archive instead: the image, and a record per\n"
    "                      circle with its search region, world point and pixel\n"
    "                      point (rounded), ready for the calibration dialog\n"
    "      --records FILE  writes the lines as a record file instead, whole pixels\n"
    "                      (rounded) unless --subpixel\n"
    "  mensura --help | --version\n"
    "\n"
    "Exit status: 0 on success; 1 when an input is missing, unreadable, corrupt or\n"
    "malformed, the records are too few or degenerate, a region holds no circle,\n"
    "or no whole grid was found;\n"
    "2 for a bad command line.\n";

// Hands back the exit status along with printing, so that a parser can leave with a single return
// statement. The message goes to err, which keeps out free for results that a caller may redirect.
int UsageError(const Console& console, const std::string& message) {
  std::fprintf(console.err, "mensura: %s (try 'mensura --help')\n", message.c_str());
  return kUsage;
}

// Accepts a text only if strtod uses it up to its end, so "12mm" and "" are both refused. Parsing
// goes through double, so the range is checked twice: "1e999" sets ERANGE at once, while "1e39" is
// a finite double that fails only the last test, as a float. out may have been written even when
// the result is false.
bool ParseFloat(const char* text, float& out) {
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return std::isfinite(out);
}

// Whether a text is written as a number, whatever its size: "-1e39" is a
// number out of a float's range, not an option.
bool IsNumberText(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end != text && *end == '\0' && !std::isnan(v);
}

// Why ParseFloat refused a text.
std::string NumberProblem(const char* text) { return IsNumberText(text) ? " is out of range" : " is not a number"; }

// A lone "-" is too short to count as an option and is taken as a file name. A negative number
// does count, which is why RunMap asks IsNumberText as well.
bool IsOption(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

// The first argument that is not an option becomes the record file; a second one falls through to
// the last branch and is refused, as an unknown option is. Options may stand before or after the
// file.
int RunCalibrate(const Console& console, const std::vector<std::string>& args) {
  CalibrateRequest request;
  bool haveRecords = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (i + 1 >= args.size()) return UsageError(console, "-o needs a file name");
      // Steps over the value as well, and takes it as it stands, even if it begins with a dash. A
      // repeated -o replaces the earlier name.
      request.outPath = args[++i];
    } else if (a == "--lenient") {
      request.lenient = true;
    } else if (a == "--subpixel") {
      request.subpixel = true;
    } else if (a == "--quiet" || a == "-q") {
      request.quiet = true;
    } else if (!haveRecords && !IsOption(a)) {
      request.recordsPath = a;
      haveRecords = true;
    } else {
      return UsageError(console, "unexpected argument '" + a + "' for calibrate");
    }
  }
  if (!haveRecords) return UsageError(console, "calibrate needs a record file");
  if (request.lenient && request.subpixel)
    return UsageError(console, "--lenient reads whole pixels only: it cannot go with --subpixel");
  // Checked after the loop because -o may come before the record file, whose name is not known
  // until all arguments have been read.
  if (request.outPath && SameFile(*request.outPath, request.recordsPath))
    return UsageError(console, "-o names the record file itself; refusing to overwrite it");
  return Calibrate(console, request);
}

// Collects the plain arguments first and gives them their meaning by position afterwards, so a
// mode option may stand anywhere among them.
int RunMap(const Console& console, const std::vector<std::string>& args) {
  MapRequest request;
  std::vector<std::string> positional;
  // Counts mode options rather than different modes, so the same option given twice is refused
  // too.
  int modes = 0;
  for (const std::string& a : args) {
    if (a == "--numeric") {
      request.mode = MapMode::Numeric;
      ++modes;
    } else if (a == "--matrix") {
      request.mode = MapMode::Matrix;
      ++modes;
    } else if (a == "--to-pixel") {
      request.mode = MapMode::ToPixel;
      // A text with a leading dash is an option only if it is no number: "-3.5" goes on to be a
      // coordinate, and "-1e39" does too, so that ParseFloat can refuse it as out of range instead
      // of as an unknown option.
      ++modes;
    } else if (IsOption(a) && !IsNumberText(a.c_str())) {
      return UsageError(console, "unexpected option '" + a + "' for map");
    } else {
      positional.push_back(a);
    }
  }
  if (modes > 1) return UsageError(console, "--numeric, --matrix and --to-pixel exclude each other");
  if (positional.size() < 3 || positional.size() > 4) return UsageError(console, "map needs SET X Y [ANGLE]");
  // The mapping to pixels gives no angle, so a typed one is refused rather than silently dropped.
  if (request.mode == MapMode::ToPixel && positional.size() == 4)
    return UsageError(console, "--to-pixel maps a point only: no ANGLE");
  request.setPath = positional[0];
  const char* names[] = {"X", "Y", "ANGLE"};
  // Runs parallel to names, and both are shifted by one against positional, whose first entry is
  // the set: positional[1] fills x and is called X in an error. The count check above keeps i - 1
  // at 2 or less.
  float* values[] = {&request.x, &request.y, &request.angle};
  for (size_t i = 1; i < positional.size(); ++i) {
    if (!ParseFloat(positional[i].c_str(), *values[i - 1]))
      return UsageError(console,
                        std::string(names[i - 1]) + NumberProblem(positional[i].c_str()) + ": '" + positional[i] + "'");
  }
  // Lets the command tell a typed angle of 0 from one left out, which the value alone cannot show.
  request.hasAngle = positional.size() == 4;
  return Map(console, request);
}

// Both files are needed and their order is fixed: image first, regions second. The names are only
// stored here; whether the files can be read is checked in Centres.
int RunCentres(const Console& console, const std::vector<std::string>& args) {
  CentresRequest request;
  std::vector<std::string> positional;
  for (const std::string& a : args) {
    if (a == "--quiet" || a == "-q")
      request.quiet = true;
    else if (IsOption(a))
      return UsageError(console, "unexpected option '" + a + "' for centres");
    else
      positional.push_back(a);
  }
  if (positional.size() != 2) return UsageError(console, "centres needs IMAGE REGIONS.txt");
  request.imagePath = positional[0];
  request.regionsPath = positional[1];
  return Centres(console, request);
}

// "7x5" (or "7X5"): two whole numbers from 1 to 100000.
bool ParseGrid(const std::string& text, int& columns, int& rows) {
  // Splits at the first x only. In "7x5x3" the second part is "5x3", which the digit test refuses,
  // and "7x" leaves an empty part, refused as well.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto whole = [](const std::string& t, int& out) {
    // Six digits at most keep stoi within an int, so it cannot throw: the largest text let through
    // is "999999", which the range test then refuses. The digit test also shuts out signs and
    // blanks.
    if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(t);
    return out >= 1 && out <= 100000;
  };
  // columns is already written when the rows turn out bad, so the values count only if the result
  // is true.
  return whole(text.substr(0, x), columns) && whole(text.substr(x + 1), rows);
}

// Reads "5" as 5 by 5 and "5,4" as 5 by 4. px and py are written only once both parts are good.
bool ParsePitch(const std::string& text, double& px, double& py) {
  const size_t comma = text.find(',');
  float x = 0, y = 0;
  // Without a comma, substr(0, npos) is the whole text. The test for more than 0 is still needed
  // after a good parse: "1e-50" is a valid double but becomes 0 as a float.
  if (!ParseFloat(text.substr(0, comma).c_str(), x) || !(x > 0)) return false;
  y = x;
  if (comma != std::string::npos && (!ParseFloat(text.substr(comma + 1).c_str(), y) || !(y > 0))) return false;
  px = x;
  py = y;
  return true;
}

// Three things are mandatory, the image, the grid and the pitch, and each has its own flag so that
// the error can name the one left out.
int RunDetect(const Console& console, const std::vector<std::string>& args) {
  DetectRequest request;
  bool haveImage = false, haveGrid = false, havePitch = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--grid" || a == "--pitch" || a == "-o" || a == "--records";
    // Done once for the four options with a value, so that each args[++i] below stays inside the
    // list.
    if (takesValue && i + 1 >= args.size()) return UsageError(console, a + " needs a value");
    if (a == "--grid") {
      const std::string& v = args[++i];
      if (v != "auto" && !ParseGrid(v, request.columns, request.rows))
        return UsageError(console, "--grid takes COLSxROWS (such as 7x5) or auto, not '" + v + "'");
      haveGrid = true;
    } else if (a == "--pitch") {
      const std::string& v = args[++i];
      if (!ParsePitch(v, request.pitchX, request.pitchY))
        return UsageError(console, "--pitch takes a positive number P or P,PY, not '" + v + "'");
      havePitch = true;
    } else if (a == "-o") {
      request.setPath = args[++i];
    } else if (a == "--records") {
      request.recordsPath = args[++i];
    } else if (a == "--subpixel") {
      request.subpixel = true;
    } else if (!haveImage && !IsOption(a)) {
      request.imagePath = a;
      haveImage = true;
    } else {
      return UsageError(console, "unexpected argument '" + a + "' for detect");
    }
  }
  if (!haveImage) return UsageError(console, "detect needs an image");
  if (!haveGrid) return UsageError(console, "detect needs --grid COLSxROWS or --grid auto");
  if (!havePitch) return UsageError(console, "detect needs --pitch P[,PY]");
  // Only record lines can carry fractions here, as the set stores rounded pixels, so the option
  // would have no effect without a record file.
  if (request.subpixel && !request.recordsPath) return UsageError(console, "--subpixel goes with --records");
  // Walks over pointers to the two optional paths; an output that was not asked for is empty and
  // is skipped.
  for (const auto* out : {&request.setPath, &request.recordsPath}) {
    if (*out && SameFile(**out, request.imagePath))
      return UsageError(console, "'" + **out + "' is the image itself; refusing to overwrite it");
  }
  // Equal texts are refused outright, and SameFile is there for two spellings of one file.
  // Otherwise the second output would replace the first.
  if (request.setPath && request.recordsPath &&
      (*request.setPath == *request.recordsPath || SameFile(*request.setPath, *request.recordsPath)))
    return UsageError(console, "-o and --records name the same file");
  return Detect(console, request);
}

}  // namespace

// args is the function's own copy, so removing the command word does not touch the caller's list.
// The word is copied out before the erase, which would shift another argument into its place.
int RunCommandLine(const Console& console, std::vector<std::string> args) {
  if (args.empty()) return UsageError(console, "no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsageText, console.out);
    return kOk;
  }
  if (command == "--version") {
    std::fprintf(console.out, "mensura %s\n", MENSURA_VERSION);
    return kOk;
  }
  // Help after a command is help too, not a bad argument.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      // Reached before the command word is looked up and before options are parsed, so help wins
      // over an unknown command or a wrong argument beside it, and the status is success.
      std::fputs(kUsageText, console.out);
      return kOk;
    }
  if (command == "calibrate") return RunCalibrate(console, args);
  if (command == "show") {
    if (args.size() != 1) return UsageError(console, "show needs exactly one set file");
    return Show(console, args[0]);
  }
  if (command == "map") return RunMap(console, args);
  if (command == "centres") return RunCentres(console, args);
  if (command == "detect") return RunDetect(console, args);
  return UsageError(console, "unknown command '" + command + "'");
}

}  // namespace mensura::tools
