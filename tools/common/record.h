// One calibration record as the programs check and print it, whether it came
// from a record file or from a set's records.
#pragma once

#include <mensura/calibration/record_reader.h>

#include <vector>

class CalibrationSet;

namespace mensura::tools {

using calibration::kWorldLimit;
using calibration::Record;

// The records of a set, in its order (whole pixels, no lines).
std::vector<Record> RecordsOf(const CalibrationSet& set);

}  // namespace mensura::tools
