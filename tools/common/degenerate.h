// Whether records can give a calibration at all.
#pragma once

#include <string>
#include <vector>

#include "record.h"

namespace mensura::tools {

// Empty when the records can give a calibration; otherwise one sentence
// naming the records at fault:
// - a world value beyond kWorldLimit ("the world point of record 3 (line 4),
//   (1e+20, 0), is out of range");
// - the pixel points or the world points all the same, only two distinct
//   ones, or on one line ("the pixel points of records 0, 1 and 2 (lines 1,
//   2, 4) lie on one line"); a line is judged as the estimation judges it: a
//   spread across the main direction below 1e-6 of the spread along it.
std::string DescribeDegenerate(const std::vector<Record>& records);

// Empty unless a point is repeated with different partners, which no
// mapping can meet: "records 2 and 5 (lines 2 and 5) have the same pixel
// point (10, 20) but different world points: one of them is mistyped". The
// first such point in the records' order is named.
std::string DescribeContradiction(const std::vector<Record>& records);

// One warning per record repeated exactly (pixel and world point alike): it
// does no harm to the mapping but weighs twice in the estimation, the usual
// sign of a line pasted twice. Empty when nothing repeats.
std::vector<std::string> DescribeRepeats(const std::vector<Record>& records);

// "records 0, 1 and 2 (lines 1, 2, 4)" for the indices given; at most eight
// are named. Records are numbered from 0 everywhere, as the dialog's record
// list numbers its rows; lines of a file from 1, as editors count them.
std::string NameRecords(const std::vector<Record>& records, const std::vector<size_t>& indices);

}  // namespace mensura::tools
