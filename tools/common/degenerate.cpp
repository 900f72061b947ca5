/*
 * Explains in a sentence why records cannot give a calibration, and finds contradicting or
 * repeated ones. Points are grouped in ordered maps keyed by exact coordinates, with record
 * indices as values, and NameRecords turns those indices into text. An empty string means that a
 * check found nothing, so DescribeDegenerate and the public DescribeContradiction run their checks
 * in turn and return the first message they get.
 */
#include "degenerate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace mensura::tools {
namespace {

constexpr size_t kNamed = 8;  // records named in one message

// At nine digits the longest double, such as -1.23456789e+308, takes 16 characters, so a pair
// needs at most 36 and the terminator.
std::string Point(double x, double y) {
  char text[80];
  std::snprintf(text, sizeof text, "(%.9g, %.9g)", x, y);
  return text;
}

// Needs at least one record, because the means divide by records.size(); DescribeDegenerate
// returns early for an empty list.
std::string Describe(const std::vector<Record>& records, const char* kind, bool pixel) {
  auto at = [&](size_t i) {
    return pixel ? std::make_pair(records[i].px, records[i].py) : std::make_pair(records[i].wx, records[i].wy);
  };
  std::map<std::pair<double, double>, std::vector<size_t>> groups;
  for (size_t i = 0; i < records.size(); ++i) groups[at(i)].push_back(i);
  if (groups.size() == 1)
    return std::string("all ") + NameRecords(records, groups.begin()->second) + " have the same " + kind + " point " +
           Point(groups.begin()->first.first, groups.begin()->first.second);
  if (groups.size() == 2) {
    std::string text = std::string("the ") + kind + " points repeat: only two distinct ones,";
    const char* join = " ";
    for (const auto& [p, indices] : groups) {
      text += join + Point(p.first, p.second) + " in " + NameRecords(records, indices);
      join = " and ";
    }
    return text;
  }

  // Spread across the main direction against the spread along it: the
  // eigenvalues of the points' covariance.
  double mx = 0, my = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    mx += at(i).first;
    my += at(i).second;
  }
  mx /= static_cast<double>(records.size());
  my /= static_cast<double>(records.size());
  double sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const double dx = at(i).first - mx, dy = at(i).second - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // Both sums lack the division by the record count, which cancels in the comparison below. For
  // (0,0), (1,1), (2,2) all three sums are 2, so half and root are 2, along is 4 and across is 0:
  // a line. The max keeps a rounding error from giving sqrt a negative value, whose NaN would make
  // the comparison false.
  const double half = (sxx + syy) / 2, root = std::hypot((sxx - syy) / 2, sxy);
  const double along = half + root, across = std::max(0.0, half - root);
  // The eigenvalues are squared spreads, hence the roots: 1e-6 here equals a ratio of 1e-12
  // between across and along.
  if (std::sqrt(across) < 1e-6 * std::sqrt(along)) {
    std::vector<size_t> all(records.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return std::string("the ") + kind + " points of " + NameRecords(records, all) + " lie on one line";
  }
  return "";
}

// Records that share one kind of point but not the other: the first such
// point, with every record that holds it.
std::string DescribeContradiction(const std::vector<Record>& records, bool pixel) {
  using Point2 = std::pair<double, double>;
  std::map<Point2, std::vector<size_t>> groups;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    groups[pixel ? Point2{r.px, r.py} : Point2{r.wx, r.wy}].push_back(i);
  }
  // The group met first in the file is named first.
  std::vector<size_t> best;
  Point2 at;
  for (const auto& [p, indices] : groups) {
    // A set, so that exact repeats of a record collapse to one partner and do not count as a
    // contradiction.
    std::set<Point2> partners;
    for (const size_t i : indices)
      partners.insert(pixel ? Point2{records[i].wx, records[i].wy} : Point2{records[i].px, records[i].py});
    // The map runs in coordinate order, not record order, so the lowest first index decides: a
    // group of records 0 and 5 beats one of 1 and 4. Indices were pushed in ascending order, which
    // makes front() the lowest.
    if (partners.size() > 1 && (best.empty() || indices.front() < best.front())) {
      best = indices;
      at = p;
    }
  }
  if (best.empty()) return "";
  return NameRecords(records, best) + " have the same " + (pixel ? "pixel" : "world") + " point " +
         Point(at.first, at.second) + " but different " + (pixel ? "world" : "pixel") +
         " points: one of them is mistyped";
}

std::string DescribeOutOfRange(const std::vector<Record>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Written as a negated <= so that NaN, which fails every comparison, is refused too; the limit
    // itself passes.
    if (!(std::fabs(r.wx) <= kWorldLimit) || !(std::fabs(r.wy) <= kWorldLimit))
      return "the world point of " + NameRecords(records, {i}) + ", " + Point(r.wx, r.wy) +
             ", is out of range (world values lie within +-2147483647)";
  }
  return "";
}

}  // namespace

// The indices must not be empty, since front() is read below. Ten indices from 0 to 9 give
// "records 0, 1, 2, 3, 4, 5, 6, 7 and 2 more".
std::string NameRecords(const std::vector<Record>& records, const std::vector<size_t>& indices) {
  std::string numbers, lines;
  const size_t shown = std::min(indices.size(), kNamed);
  for (size_t k = 0; k < shown; ++k) {
    const char* sep = k == 0 ? "" : (k + 1 == shown && shown == indices.size() ? " and " : ", ");
    numbers += sep + std::to_string(indices[k]);
    lines += sep + std::to_string(records[indices[k]].line);
  }
  if (shown < indices.size()) {
    numbers += " and " + std::to_string(indices.size() - shown) + " more";
    lines += ", ...";
  }
  std::string text = (indices.size() == 1 ? "record " : "records ") + numbers;
  if (!records.empty() && records[indices.front()].line > 0)
    text += (indices.size() == 1 ? " (line " : " (lines ") + lines + ")";
  return text;
}

std::string DescribeDegenerate(const std::vector<Record>& records) {
  if (records.empty()) return "";
  // Has to come first: a NaN world value would break the ordering of the map keys in Describe, and
  // an infinite one would spoil its means.
  std::string why = DescribeOutOfRange(records);
  if (why.empty()) why = Describe(records, "pixel", true);
  if (why.empty()) why = Describe(records, "world", false);
  return why;
}

std::string DescribeContradiction(const std::vector<Record>& records) {
  std::string why = DescribeContradiction(records, true);
  if (why.empty()) why = DescribeContradiction(records, false);
  return why;
}

std::vector<std::string> DescribeRepeats(const std::vector<Record>& records) {
  std::map<std::tuple<double, double, double, double>, std::vector<size_t>> groups;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    groups[{r.px, r.py, r.wx, r.wy}].push_back(i);
  }
  std::vector<std::pair<size_t, std::string>> found;
  for (const auto& [key, indices] : groups)
    if (indices.size() > 1)
      found.emplace_back(indices.front(),
                         NameRecords(records, indices) + " are the same record, pixel " +
                             Point(std::get<0>(key), std::get<1>(key)) + " world " +
                             Point(std::get<2>(key), std::get<3>(key)) + ": it counts " +
                             (indices.size() == 2 ? std::string("twice") : std::to_string(indices.size()) + " times") +
                             " in the estimation");
  // Puts the warnings in record order instead of coordinate order. Each index belongs to one group
  // only, so the first indices differ and the texts never decide the order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> warnings;
  for (auto& f : found) warnings.push_back(std::move(f.second));
  return warnings;
}

}  // namespace mensura::tools
