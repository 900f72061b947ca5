// Whether records can give a calibration at all.
#pragma once

#include <string>
#include <vector>

#include "record_reader.h"

namespace mensura::tools {

// Empty when the pixel points and the world points each hold three distinct
// points off one line; otherwise says which records repeat a point or lie on
// one line, e.g. "the pixel points of records 1, 2 and 3 (lines 1, 2, 4) lie
// on one line". A line is judged as the estimation judges it: a spread across
// the main direction below 1e-6 of the spread along it.
std::string DescribeDegenerate(const std::vector<Record>& records);

// "records 1, 2 and 3 (lines 1, 2, 4)" for the 0-based indices given; at
// most eight are named.
std::string NameRecords(const std::vector<Record>& records, const std::vector<size_t>& indices);

}  // namespace mensura::tools
