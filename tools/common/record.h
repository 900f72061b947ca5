// One calibration record as the programs check and print it, whether it came
// from a record file or from a set's records.
#pragma once

#include <vector>

class CalibrationSet;

namespace mensura::tools {

// Pixel values keep their fractions; line is the line of the file the
// record came from (1-based), 0 when it did not come from a file.
struct Record {
  double px = 0, py = 0, wx = 0, wy = 0;
  int line = 0;
};

// The records of a set, in its order (whole pixels, no lines).
std::vector<Record> RecordsOf(const CalibrationSet& set);

// World values beyond this magnitude are refused, as pixel values beyond
// the set's 32-bit integers are: the set maps in single precision, which
// resolves no whole world unit up there, and a value this large is a slip
// of the keyboard, not a machine coordinate.
constexpr double kWorldLimit = 2147483647.0;

}  // namespace mensura::tools
