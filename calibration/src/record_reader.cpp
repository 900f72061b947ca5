/*
 * Turns the text of record files into numbers in two ways. The strict path takes a line from
 * ReadTextLine, drops it if blank, has ParseNumbers split and convert it, checks the ranges and
 * only then appends a record, so a bad line leaves no partial record behind. The first failure
 * stops the reading, and its reason travels up through the why string into one message with file
 * name and line number. The lenient path leaves splitting and conversion to ForEachRecordLine.
 */
#include "mensura/calibration/record_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "record_lines.h"

namespace mensura::calibration {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The returned views point into the text, so the caller's string must outlive them. White space at
// the end yields no empty word.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos == text.size()) break;
    const size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos])) ++pos;
    words.push_back(text.substr(start, pos - start));
  }
  return words;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Through a signed char, bytes from 0x80 up would be negative and be escaped; as unsigned they
    // pass unchanged. A tab becomes \x09.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
  return out;
}

// A decimal number in the C form ([sign] digits [. digits] [exponent]),
// the whole word and nothing else. from_chars neither follows the locale nor
// skips anything.
bool ParseNumber(std::string_view word, double& value, std::string& why) {
  std::string_view digits = word;
  // from_chars accepts a leading minus but no plus, so the plus is taken off first.
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  std::string quoted = "'";
  quoted += Printable(word);
  quoted += '\'';
  if (ec == std::errc::result_out_of_range) {
    why = quoted + " is out of range";
    return false;
  }
  // With its plus removed, "+-5" would otherwise be read as -5.
  const bool twoSigns = plus && !digits.empty() && (digits.front() == '+' || digits.front() == '-');
  // The ptr test refuses words with a numeric prefix: "1,5" parses as 1 and stops at the comma,
  // which earns the hint below.
  if (ec != std::errc() || ptr != end || twoSigns) {
    why = quoted + " is not a number";
    if (word.find(',') != std::string_view::npos) why += " (the decimal separator is a point)";
    return false;
  }
  // from_chars also accepts "inf" and "nan", which end here.
  if (!std::isfinite(value)) {
    why = quoted + " is not a finite number";
    return false;
  }
  return true;
}

// True when the line holds `count` numbers once its commas count as
// separators: a file written with commas between the values (a spreadsheet's
// export), not a decimal comma.
bool SeparatedByCommas(const std::string& line, int count) {
  std::string spaced = line;
  for (char& c : spaced)
    if (c == ',' || c == ';') c = ' ';
  const std::vector<std::string_view> words = Words(spaced);
  // The count tells the two uses of a comma apart: for four numbers, "10,20,1.5,2.5" gives four
  // words and passes, while "1,5 2 3 4" gives five and keeps the decimal-point hint.
  if (words.size() != static_cast<size_t>(count)) return false;
  std::string ignored;
  for (const std::string_view w : words)
    if (double v = 0; !ParseNumber(w, v, ignored)) return false;
  return true;
}

// Pixel values become whole pixels in the set: they have to fit its integers.
bool InPixelRange(double v) { return v > -2147483648.0 && v < 2147483648.0; }

}  // namespace

bool IsBlank(const std::string& line) {
  for (const char c : line)
    if (!IsSpace(c)) return false;
  return true;
}

bool ReadTextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string QuoteLine(const std::string& line) {
  constexpr size_t kShown = 60;
  std::string_view text(line);
  // The limit counts bytes before escaping, so escapes can make the quoted text longer.
  const bool cut = text.size() > kShown;
  if (cut) text = text.substr(0, kShown);
  std::string quoted = "\"";
  quoted += Printable(text);
  quoted += cut ? "...\"" : "\"";
  return quoted;
}

bool ParseNumbers(const std::string& line, int count, std::vector<double>& values, std::string& why) {
  const std::vector<std::string_view> words = Words(line);
  values.clear();
  // Words are converted before they are counted, so a bad word is reported ahead of a wrong count:
  // with four expected, "1 2 x" complains about x, and "1 2 3 4 x" about five words.
  for (size_t i = 0; i < words.size() && i < static_cast<size_t>(count); ++i) {
    double v = 0;
    if (!ParseNumber(words[i], v, why)) {
      if (SeparatedByCommas(line, count)) why = "the numbers are separated by commas; separate them by spaces or tabs";
      return false;
    }
    values.push_back(v);
  }
  if (words.size() != static_cast<size_t>(count)) {
    why = std::to_string(words.size()) + (words.size() == 1 ? " word" : " words") + " where " + std::to_string(count) +
          " numbers belong";
    return false;
  }
  return true;
}

bool ReadRecordsStrict(std::istream& in, const std::string& name, std::vector<Record>& records, std::string& error) {
  std::string line;
  std::vector<double> v;
  std::string why;
  for (int number = 1; ReadTextLine(in, line); ++number) {
    // This has to come before the blank test and the parsing, as the mark is not white space and
    // would stick to the first word.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (IsBlank(line)) continue;
    if (!ParseNumbers(line, 4, v, why)) {
      error = name + ":" + std::to_string(number) + ": " + QuoteLine(line) + ": " + why +
              " (each line holds: pixel-x pixel-y world-x world-y)";
      return false;
    }
    // Both bounds are exclusive, so -2147483648 itself is refused.
    if (!InPixelRange(v[0]) || !InPixelRange(v[1])) {
      error = name + ":" + std::to_string(number) + ": " + QuoteLine(line) + ": the pixel values are out of range";
      return false;
    }
    if (std::fabs(v[2]) > kWorldLimit || std::fabs(v[3]) > kWorldLimit) {
      error = name + ":" + std::to_string(number) + ": " + QuoteLine(line) +
              ": the world values are out of range (they lie within +-2147483647)";
      return false;
    }
    records.push_back({v[0], v[1], v[2], v[3], number});
  }
  // The loop ends alike at the end of the input and on a failed read; badbit marks the latter.
  if (in.bad()) {
    error = name + ": read error";
    return false;
  }
  return true;
}

void ReadRecordsLenient(std::istream& in, const std::function<void(int, int, double, double, int)>& add) {
  detail::ForEachRecordLine(in, add);
}

std::vector<Record> ReadRecordsLenient(std::istream& in) {
  std::vector<Record> records;
  // The line number counts empty lines too, so it matches the position in the file.
  detail::ForEachRecordLine(in, [&](int px, int py, double wx, double wy, int line) {
    records.push_back({static_cast<double>(px), static_cast<double>(py), wx, wy, line});
  });
  return records;
}

}  // namespace mensura::calibration
