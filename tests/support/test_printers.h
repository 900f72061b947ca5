// How GoogleTest prints the values of this project's tests. Every test
// source sees this header (the build forces it in), so that every
// translation unit prints a type the same way.
#pragma once

#include <mensura/platform/geometry.h>

#include <concepts>
#include <ostream>
#include <string>

// The geometry records print their coordinates. Without these a CRect would
// print as the pointer its conversion to const RECT* gives.
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const CSize& s, std::ostream* os) { *os << "[" << s.cx << " x " << s.cy << "]"; }
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace mensura::test {

// The base of a row of a parameter table: a row deriving from it prints as
// its name in failure messages (not as a dump of its bytes), and CaseName
// names the test after it. Aggregate rows keep their brace initialisers:
// {"Name", field, ...}.
struct NamedRow {
  const char* name;
};

template <class Row>
requires std::derived_from<Row, NamedRow>
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Names the rows of a parameter table after their name field:
// INSTANTIATE_TEST_SUITE_P(Cases, Test, Values(...), mensura::test::CaseName()).
struct CaseName {
  template <class Info>
  std::string operator()(const Info& row) const {
    return std::string(row.param.name);
  }
};

}  // namespace mensura::test
