#include "mensura/calibration/record_file.h"

#include <locale.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "mensura/calibration/calibration_set.h"

namespace {

// Characters at most on a line before its ending, as a 1024-byte line buffer holds.
constexpr size_t kMaxLine = 1023;

// Reads one line into buf without its ending (LF, or CR LF). Returns false at
// the end of the input with nothing read, on a read error, and for a line
// longer than kMaxLine, as a bounded line reader fails there.
bool ReadLine(std::istream& in, std::string& buf) {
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
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atoi: the integer prefix after optional white space and sign; 0 without
// digits. Values beyond the int range saturate instead of overflowing.
int ToInt(const std::string& word) {
  const long v = std::strtol(word.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// atof in the C locale, so that a host's locale cannot change what a file means.
double ToDouble(const std::string& word) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (!cLocale) return std::strtod(word.c_str(), nullptr);
  return strtod_l(word.c_str(), nullptr, cLocale);
}

}  // namespace

int ReadRecordFile(std::istream& in, CalibrationSet* set) {
  // The four words persist from line to line: a line with fewer words keeps
  // the remaining ones from the last line that had them.
  std::string words[4];
  std::string line;
  int appended = 0;
  while (ReadLine(in, line)) {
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
    CalibrationItem item;
    item.ptPixel = CPoint(ToInt(words[0]), ToInt(words[1]));
    item.dWorldX = ToDouble(words[2]);
    item.dWorldY = ToDouble(words[3]);
    if (set) {
      set->AddItem(item);
      ++appended;
    }
  }
  return appended;
}
