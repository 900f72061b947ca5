#include "mensura/korvovis/region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "shape_raster.h"

namespace {

using mensura::vision::detail::ConvexShape;

// Runs of the shape, or none when its numbers are out of range.
std::vector<Hrun> ShapeRuns(const ConvexShape& s) {
  std::vector<Hrun> runs;
  if (!mensura::vision::detail::Usable(s) || s.w > CExtRegion::kMaxShapeExtent || s.h > CExtRegion::kMaxShapeExtent ||
      std::abs(s.cx) > CExtRegion::kMaxCoordinate || std::abs(s.cy) > CExtRegion::kMaxCoordinate)
    return runs;
  mensura::vision::detail::ForEachSpan(s, INT_MIN, INT_MAX, INT_MIN, INT_MAX,
                                       [&](int y, std::int64_t xa, std::int64_t xb) {
                                         runs.push_back(Hrun{y, static_cast<int>(xa), static_cast<int>(xb)});
                                       });
  return runs;
}

bool MaskUsable(int x0, int y0, const BYTE* mask, int width, int height) {
  if (mask == nullptr || width <= 0 || height <= 0) return false;
  if (static_cast<long long>(width) * height > CExtRegion::kMaxMaskBytes) return false;
  return static_cast<long long>(x0) + width - 1 <= INT_MAX && static_cast<long long>(y0) + height - 1 <= INT_MAX;
}

// The runs of the non-zero bytes of a usable mask, in region order.
std::vector<Hrun> MaskRuns(int x0, int y0, const BYTE* mask, int width, int height) {
  std::vector<Hrun> runs;
  for (int r = 0; r < height; ++r) {
    const BYTE* row = mask + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    int c = 0;
    while (c < width) {
      while (c < width && row[c] == 0) ++c;
      if (c == width) break;
      const int begin = c;
      while (c < width && row[c] != 0) ++c;
      runs.push_back(Hrun{y0 + r, x0 + begin, x0 + (c - 1)});  // x0 + c may pass INT_MAX
    }
  }
  return runs;
}

bool Before(const Hrun& a, const Hrun& b) { return a.row != b.row ? a.row < b.row : a.colBegin < b.colBegin; }

// Appends run r to out, merging it with the last run when they overlap or
// touch; runs must come in region order of their beginnings.
void Append(std::vector<Hrun>& out, const Hrun& r) {
  if (!out.empty()) {
    Hrun& last = out.back();
    if (last.row == r.row && static_cast<long long>(r.colBegin) <= static_cast<long long>(last.colEnd) + 1) {
      last.colEnd = std::max(last.colEnd, r.colEnd);
      return;
    }
  }
  out.push_back(r);
}

std::vector<Hrun> Union(const std::vector<Hrun>& a, const std::vector<Hrun>& b) {
  std::vector<Hrun> out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && Before(a[i], b[j]))) {
      Append(out, a[i++]);
    } else {
      Append(out, b[j++]);
    }
  }
  return out;
}

// The pixels of a that are not in b.
std::vector<Hrun> Difference(const std::vector<Hrun>& a, const std::vector<Hrun>& b) {
  std::vector<Hrun> out;
  out.reserve(a.size());
  std::size_t j = 0;
  for (const Hrun& r : a) {
    long long begin = r.colBegin;
    const long long end = r.colEnd;
    // Skip the runs of b that end before this run.
    while (j < b.size() && (b[j].row < r.row || (b[j].row == r.row && b[j].colEnd < r.colBegin))) ++j;
    for (std::size_t k = j; k < b.size() && b[k].row == r.row && b[k].colBegin <= end; ++k) {
      if (b[k].colBegin > begin) out.push_back(Hrun{r.row, static_cast<int>(begin), b[k].colBegin - 1});
      begin = std::max(begin, static_cast<long long>(b[k].colEnd) + 1);
      if (begin > end) break;
    }
    if (begin <= end) out.push_back(Hrun{r.row, static_cast<int>(begin), static_cast<int>(end)});
  }
  return out;
}

}  // namespace

CExtRegion::CExtRegion(const CPoint2D& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::abs(point.x) > kMaxCoordinate ||
      std::abs(point.y) > kMaxCoordinate)
    return;
  // Pixel x covers x - 0.5 .. x + 0.5; a point on the edge goes to the right
  // and lower pixel, as the shapes' left and top sides do.
  const int x = static_cast<int>(std::floor(point.x + 0.5)), y = static_cast<int>(std::floor(point.y + 0.5));
  m_rl.runs.push_back(Hrun{y, x, x});
}

CExtRegion::CExtRegion(const CRectangle1& r) {
  const double values[] = {r.m_left, r.m_top, r.m_right, r.m_bottom};
  for (double v : values) {
    if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate) return;
  }
  if (r.m_right - r.m_left > kMaxShapeExtent || r.m_bottom - r.m_top > kMaxShapeExtent) return;
  // Pixel centres in [left, right) x [top, bottom).
  const int x0 = static_cast<int>(std::ceil(r.m_left)), x1 = static_cast<int>(std::ceil(r.m_right)) - 1;
  const int y0 = static_cast<int>(std::ceil(r.m_top)), y1 = static_cast<int>(std::ceil(r.m_bottom)) - 1;
  if (x0 > x1 || y0 > y1) return;
  m_rl.runs.reserve(static_cast<std::size_t>(y1 - y0 + 1));
  for (int y = y0; y <= y1; ++y) m_rl.runs.push_back(Hrun{y, x0, x1});
}

CExtRegion::CExtRegion(const CRectangle2& r) {
  m_rl.runs =
      ShapeRuns(ConvexShape{ConvexShape::Rectangle, r.m_centre.x, r.m_centre.y, r.m_width, r.m_height, r.m_phi});
}

CExtRegion::CExtRegion(const CEllipse& e) {
  m_rl.runs = ShapeRuns(ConvexShape{ConvexShape::Ellipse, e.m_centre.x, e.m_centre.y, e.m_width, e.m_height, e.m_phi});
}

CExtRegion::CExtRegion(int x0, int y0, const BYTE* mask, int width, int height) {
  if (MaskUsable(x0, y0, mask, width, height)) m_rl.runs = MaskRuns(x0, y0, mask, width, height);
}

CExtRegion::~CExtRegion() = default;

int CExtRegion::addBinArray(int x0, int y0, const BYTE* mask, int width, int height) {
  if (!MaskUsable(x0, y0, mask, width, height)) return 0;
  try {
    m_rl.runs = Union(m_rl.runs, MaskRuns(x0, y0, mask, width, height));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int CExtRegion::delBinArray(int x0, int y0, const BYTE* mask, int width, int height) {
  if (!MaskUsable(x0, y0, mask, width, height)) return 0;
  if (m_rl.runs.empty()) return 1;
  try {
    m_rl.runs = Difference(m_rl.runs, MaskRuns(x0, y0, mask, width, height));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}
