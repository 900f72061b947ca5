// Record files read into plain records, for the command-line tool and the
// calibration session.
//
// The strict reading is for the tool's own users: every line that is not
// empty holds exactly four numbers, pixel x, pixel y, world x, world y,
// written with a decimal point whatever the locale; anything else (a header,
// a comment, a decimal comma, a word, NaN or infinity, a number out of
// range) is an error that names the file, the line and its text. A UTF-8
// byte-order mark before the first line is skipped, a line of only white
// space is empty, and CR LF line endings read like LF.
//
// The lenient reading is the calibration dialog's import (ReadRecordFile),
// for files made for it.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace mensura::calibration {

// One record as read: pixel values keep their fractions; line is the line of
// the file it came from (1-based), 0 when the reading does not know it.
struct Record {
  double px = 0, py = 0, wx = 0, wy = 0;
  int line = 0;
};

// World values beyond this magnitude are refused, as pixel values beyond
// the set's 32-bit integers are: the set maps in single precision, which
// resolves no whole world unit up there, and a value this large is a slip of
// the keyboard, not a machine coordinate.
inline constexpr double kWorldLimit = 2147483647.0;

// Reads every record of in. Returns false with error set ("NAME:LINE: ...",
// NAME being the file's name for messages) at the first bad line or a read
// error; records then holds the records before it.
bool ReadRecordsStrict(std::istream& in, const std::string& name, std::vector<Record>& records, std::string& error);

// Reads as the dialog's import does: whole pixels, missing words from the
// line before, no errors.
std::vector<Record> ReadRecordsLenient(std::istream& in);

// The same reading, one call of add(pixel x, pixel y, world x, world y, line)
// per record, for readers that keep records their own way.
void ReadRecordsLenient(std::istream& in, const std::function<void(int, int, double, double, int)>& add);

// The whitespace-separated words of a line that holds four numbers; the same
// word rules serve the tool's other line files (search regions).
// Returns false with why set when the line does not hold exactly `count`
// finite numbers.
bool ParseNumbers(const std::string& line, int count, std::vector<double>& values, std::string& why);

// The text of a line for a message: quoted, at most 60 characters, bytes
// that are not printable written as \xNN.
std::string QuoteLine(const std::string& line);

// True for a line of only white space (or nothing).
bool IsBlank(const std::string& line);

// Reads one line without its ending (LF or CR LF); false at the end.
bool ReadTextLine(std::istream& in, std::string& line);

}  // namespace mensura::calibration
