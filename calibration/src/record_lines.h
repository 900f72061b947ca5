// The dialog's reading of record files, one callback per record line, shared
// by ReadRecordFile and the plain-record readers.
#pragma once

#include <locale.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <istream>
#include <string>
#include <string_view>

namespace mensura::calibration::detail {

// Characters at most on a line before its ending, as a 1024-byte line buffer holds.
inline constexpr size_t kMaxLine = 1023;

// Reads one line into buf without its ending (LF, or CR LF). Returns false at
// the end of the input with nothing read, on a read error, and for a line
// longer than kMaxLine, as a bounded line reader fails there.
inline bool ReadLine(std::istream& in, std::string& buf) {
  buf.clear();
  std::streambuf* sb = in.rdbuf();
  if (!sb || !in.good()) return false;
  bool any = false;
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    any = true;
    if (c == '\n') {
      if (!buf.empty() && buf.back() == '\r') buf.pop_back();
      break;
    }
    buf.push_back(static_cast<char>(c));
    // One character more than the limit may still be the CR of a CR LF ending.
    if (buf.size() > kMaxLine + 1 || (buf.size() == kMaxLine + 1 && buf.back() != '\r')) {
      in.setstate(std::ios::failbit);
      return false;
    }
  }
  if (buf.size() > kMaxLine) {  // a CR not followed by LF counts as text
    in.setstate(std::ios::failbit);
    return false;
  }
  return any;
}

// White space as formatted extraction sees it in the C locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atoi: the integer prefix after optional white space and sign; 0 without
// digits. Values beyond the int range saturate instead of overflowing.
inline int ToInt(const std::string& word) {
  const long v = std::strtol(word.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// atof in the C locale, so that a host's locale cannot change what a file means.
inline double ToDouble(const std::string& word) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (!cLocale) return std::strtod(word.c_str(), nullptr);
  return strtod_l(word.c_str(), nullptr, cLocale);
}

// Calls f(pixel x, pixel y, world x, world y, line number) for every line
// that is not empty, with the words as ReadRecordFile reads them: the four
// words persist from line to line, so a line with fewer words keeps the
// remaining ones from the last line that had them.
template <typename F>
void ForEachRecordLine(std::istream& in, F&& f) {
  std::string words[4];
  std::string line;
  int number = 0;
  while (ReadLine(in, line)) {
    ++number;
    // The line's text ends at a NUL byte, as in a C string buffer.
    std::string_view text(line.c_str());
    if (text.empty()) continue;
    size_t pos = 0;
    for (std::string& word : words) {
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (pos == text.size()) break;
      const size_t start = pos;
      while (pos < text.size() && !IsSpace(text[pos])) ++pos;
      word.assign(text.substr(start, pos - start));
    }
    f(ToInt(words[0]), ToInt(words[1]), ToDouble(words[2]), ToDouble(words[3]), number);
  }
}

}  // namespace mensura::calibration::detail
