// Reading calibration records from a text file of point pairs.
//
// Each line holds, separated by white space, pixel x, pixel y (read like atoi:
// the integer prefix, truncated) and world x, world y (read like atof, in the
// C locale whatever the process locale). Words after the fourth are ignored.
// A line with fewer words takes the missing ones from the last line that had
// them; empty lines are skipped. A line ends at LF (a CR before the LF is part
// of the ending) and holds at most 1023 characters: a longer line ends the
// reading there, keeping the records already read. A NUL byte ends a line's
// text.
#pragma once

#include <istream>

class CalibrationSet;

// Appends one record per non-empty line to set and returns the number of
// records appended. With a null set the lines are read and nothing is appended.
int ReadRecordFile(std::istream& in, CalibrationSet* set);
