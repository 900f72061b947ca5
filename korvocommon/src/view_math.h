// Small numeric helpers of the view.
#pragma once

#include <cmath>
#include <limits>

namespace mensura::korvocommon::detail {

// Truncation toward zero of a double, saturated to the int range (NaN gives
// 0), so that extreme zooms or coordinates never overflow a conversion.
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
  if (v >= kMax) return std::numeric_limits<int>::max();
  if (v <= kMin) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace mensura::korvocommon::detail
