// The subcommands of the mensura command-line tool. Each returns the process
// exit status, prints its results on the console's out and reports failures
// as one line on its err.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace mensura::tools {

// Where a command prints: the program passes stdout and stderr; a caller that
// runs commands inside its own process (a fuzz target) passes its own files.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

struct CalibrateRequest {
  std::string recordsPath;
  std::optional<std::string> outPath;
  bool lenient = false;   // read as the dialog's import does
  bool subpixel = false;  // keep the fractions of the pixel values
  bool quiet = false;     // print the summary only
};

enum class MapMode { Parameters, Numeric, Matrix, ToPixel };

struct MapRequest {
  std::string setPath;
  float x = 0, y = 0, angle = 0;  // angle in radians
  bool hasAngle = false;
  MapMode mode = MapMode::Parameters;
};

struct CentresRequest {
  std::string imagePath;
  std::string regionsPath;
  bool quiet = false;  // no report of every region on stderr
};

struct DetectRequest {
  std::string imagePath;
  int columns = 0, rows = 0;  // both 0: the largest complete grid in view
  double pitchX = 0, pitchY = 0;
  std::optional<std::string> setPath;      // -o: a set archive with a search region per circle
  std::optional<std::string> recordsPath;  // --records: a record file
  bool subpixel = false;                   // the record file keeps the fractions
};

int Calibrate(const Console& console, const CalibrateRequest& request);
int Show(const Console& console, const std::string& setPath);
int Map(const Console& console, const MapRequest& request);
// Finds the circle centre in every search region of a file; only in builds
// with the GUI layers, which hold the image reader.
int Centres(const Console& console, const CentresRequest& request);
// Finds the circles of a calibration plate's grid in an image and names
// their world points; only in builds with the GUI layers.
int Detect(const Console& console, const DetectRequest& request);

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;  // unreadable, missing or corrupt input, too few or degenerate records
constexpr int kUsage = 2;   // bad command line

// One line on the console's err, "mensura: message"; returns kFailed.
int Fail(const Console& console, const std::string& message);

}  // namespace mensura::tools
