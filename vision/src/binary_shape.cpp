/*
 * Builds byte masks of 0 and 1 from raw masks, region runs and polygons, and hands them out
 * through a table of row pointers. Regions and polygons are first painted into a temporary buffer
 * covering their bounding box; SetMask then copies it, so the stored bytes and the row table are
 * filled in one place. A polygon also keeps its vertices and a reference point that can be moved
 * separately. The getters return pointers into the object's own storage, which the next change of
 * shape invalidates.
 */
#include "mensura/korvovis/binary_shape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "mensura/korvovis/region.h"

namespace {

// Vertices that meet within this distance of a pixel centre put it on the
// outline: far below a pixel, far above the rounding of the crossings.
constexpr double kOnOutline = 1e-9;

}  // namespace

CBinaryShape::~CBinaryShape() = default;

// CBinaryMask

CBinaryMask::CBinaryMask(int startX, int startY, const BYTE* mask, int width, int height) {
  SetMask(startX, startY, mask, width, height);
}

CBinaryMask::CBinaryMask(const CExtRegion& region) {
  const Hrlregion* rl = region.GetRL();
  if (rl == nullptr) return;
  int left = INT_MAX, right = INT_MIN;
  // Runs are ordered by row first, so the column range needs a scan of them all, while the first
  // and last run already give the row range.
  for (const Hrun& r : rl->runs) {
    left = std::min(left, r.colBegin);
    right = std::max(right, r.colEnd);
  }
  const int top = rl->runs.front().row;
  // Computed in 64 bits because two int columns of opposite sign can lie further apart than an int
  // can hold.
  const long long w = static_cast<long long>(right) - left + 1;
  const long long h = static_cast<long long>(rl->runs.back().row) - top + 1;
  if (w * h > kMaxMaskBytes) return;
  std::vector<BYTE> bits(static_cast<size_t>(w * h), 0);
  // With left 2, top 4 and w 6, the run at row 5, columns 3 to 6, starts at byte 1 * 6 + 1 = 7 and
  // fills 4 bytes, 7 to 10.
  for (const Hrun& r : rl->runs)
    std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>((r.row - top) * w + (r.colBegin - left)),
                r.colEnd - r.colBegin + 1, BYTE{1});
  SetMask(left, top, bits.data(), static_cast<int>(w), static_cast<int>(h));
}

void CBinaryMask::Clear() {
  m_startX = m_startY = m_width = m_height = 0;
  m_bits.clear();
  m_rows.clear();
}

// Clears before checking, so a refused mask leaves the object empty rather than keeping the old
// one. For the same reason the source must not be this object's own storage.
int CBinaryMask::SetMask(int startX, int startY, const BYTE* mask, int width, int height) {
  Clear();
  if (mask == nullptr || width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxMaskBytes) return 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  m_bits.resize(n);
  std::transform(mask, mask + n, m_bits.begin(), [](BYTE b) { return static_cast<BYTE>(b != 0 ? 1 : 0); });
  m_rows.resize(static_cast<size_t>(height));
  // The row pointers are taken only after m_bits has its final size, since resizing may move the
  // bytes.
  for (int r = 0; r < height; ++r) m_rows[static_cast<size_t>(r)] = m_bits.data() + static_cast<size_t>(r) * width;
  m_startX = startX;
  m_startY = startY;
  m_width = width;
  m_height = height;
  return 1;
}

// Byte rows[r][c] belongs to image pixel (startX + c, startY + r). Without a mask, rows is null
// and both sizes are 0.
void CBinaryMask::GetBinaryArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const {
  rows = m_rows.empty() ? nullptr : m_rows.data();
  height = m_height;
  width = m_width;
  startX = m_startX;
  startY = m_startY;
}

void CBinaryMask::GetShapeArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const {
  GetBinaryArray(rows, height, width, startX, startY);
}

void CBinaryMask::GetReferencePoint(double& x, double& y) const {
  x = m_startX;
  y = m_startY;
}

BYTE CBinaryMask::GetShapeType() const { return kShapeMask; }

void CBinaryMask::GetPolygon(int& count, const double*& xs, const double*& ys) const {
  count = 0;
  xs = ys = nullptr;
}

// CPolygonShape

CPolygonShape::CPolygonShape(const double* xs, const double* ys, int count) { SetPolygon(xs, ys, count); }

// Drops the old shape first, so a rejected polygon leaves no vertices, no mask and a reference
// point of (0, 0). The coordinate limit keeps the integer conversions in Rasterise within range.
int CPolygonShape::SetPolygon(const double* xs, const double* ys, int count) {
  Clear();
  m_xs.clear();
  m_ys.clear();
  m_refX = m_refY = 0;
  if (xs == nullptr || ys == nullptr || count < 1) return 0;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]) || std::abs(xs[i]) > CExtRegion::kMaxCoordinate ||
        std::abs(ys[i]) > CExtRegion::kMaxCoordinate)
      return 0;
  }
  m_xs.assign(xs, xs + count);
  m_ys.assign(ys, ys + count);
  Rasterise();
  // The pixel the top-left of the vertices falls in.
  m_refX = std::floor(*std::min_element(m_xs.begin(), m_xs.end()) + 0.5);
  // Halves round up, as for the box in Rasterise: 2.5 gives 3 and -0.5 gives 0.
  m_refY = std::floor(*std::min_element(m_ys.begin(), m_ys.end()) + 0.5);
  return 1;
}

// Paints in two passes, interior then outline, because the half-open interior test misses some
// pixel centres lying exactly on an edge. It needs at least one vertex.
void CPolygonShape::Rasterise() {
  const auto [minX, maxX] = std::minmax_element(m_xs.begin(), m_xs.end());
  const auto [minY, maxY] = std::minmax_element(m_ys.begin(), m_ys.end());
  // The pixels the extreme vertices fall in (pixel x covers x - 0.5 .. x + 0.5).
  const long long left = static_cast<long long>(std::floor(*minX + 0.5));
  const long long right = static_cast<long long>(std::floor(*maxX + 0.5));
  const long long top = static_cast<long long>(std::floor(*minY + 0.5));
  const long long bottom = static_cast<long long>(std::floor(*maxY + 0.5));
  const long long w = right - left + 1;
  const long long h = bottom - top + 1;
  // Leaves the mask as SetPolygon cleared it; the vertices stay available.
  if (w * h > kMaxMaskBytes) return;
  std::vector<BYTE> bits(static_cast<size_t>(w * h), 0);
  // The bounds check keeps a crossing shifted by rounding from writing outside the buffer.
  auto set = [&](long long x, long long y) {
    if (x >= left && x <= right && y >= top && y <= bottom) bits[static_cast<size_t>((y - top) * w + (x - left))] = 1;
  };

  const size_t n = m_xs.size();
  std::vector<double> crossings;
  for (long long y = top; y <= bottom; ++y) {
    // Inside by the alternate rule: the crossings of the row's centre line
    // with the edges, each edge counted on the half-open span of its rows.
    crossings.clear();
    const double cy = static_cast<double>(y);
    for (size_t i = 0; i < n; ++i) {
      const double x0 = m_xs[i], y0 = m_ys[i];
      const double x1 = m_xs[(i + 1) % n], y1 = m_ys[(i + 1) % n];
      // A vertex on the row counts once where the outline passes through it, and twice or not at
      // all at a peak, so crossings come in pairs. Horizontal edges never match, which also avoids
      // dividing by zero. For the square (0, 0) to (4, 4), row 0 gets crossings 0 and 4, but row 4
      // gets none and is left to the outline pass.
      if ((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0)) crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(crossings.begin(), crossings.end());
    // Crossings 1.2 and 4.7 fill columns 2 to 4.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      for (auto x = static_cast<long long>(std::ceil(crossings[k])); x <= std::floor(crossings[k + 1]); ++x) set(x, y);
    }
  }
  // On the outline: the pixel centres each edge passes through.
  for (size_t i = 0; i < n; ++i) {
    const double x0 = m_xs[i], y0 = m_ys[i];
    const double x1 = m_xs[(i + 1) % n], y1 = m_ys[(i + 1) % n];
    if (y0 == y1) {
      // A horizontal edge meets pixel centres only when it lies on a whole row. A single-vertex
      // polygon also ends up here, as an edge from the point to itself.
      if (std::abs(y0 - std::round(y0)) > kOnOutline) continue;
      for (auto x = static_cast<long long>(std::ceil(std::min(x0, x1))); x <= std::floor(std::max(x0, x1)); ++x)
        set(x, static_cast<long long>(std::round(y0)));
      continue;
    }
    for (auto y = static_cast<long long>(std::ceil(std::min(y0, y1))); y <= std::floor(std::max(y0, y1)); ++y) {
      const double x = x0 + (static_cast<double>(y) - y0) * (x1 - x0) / (y1 - y0);
      // On the edge (0, 0) to (3, 6), row 1 crosses at x = 0.5 and sets nothing, while row 2
      // crosses at x = 1 and sets that pixel.
      if (std::abs(x - std::round(x)) <= kOnOutline) set(static_cast<long long>(std::round(x)), y);
    }
  }
  SetMask(static_cast<int>(left), static_cast<int>(top), bits.data(), static_cast<int>(w), static_cast<int>(h));
}

// Moves only the reference point; vertices and mask stay put until SetPolygon computes it afresh.
void CPolygonShape::SetReferencePoint(double x, double y) {
  m_refX = x;
  m_refY = y;
}

void CPolygonShape::GetReferencePoint(double& x, double& y) const {
  x = m_refX;
  y = m_refY;
}

BYTE CPolygonShape::GetShapeType() const { return kShapePolygon; }

void CPolygonShape::GetPolygon(int& count, const double*& xs, const double*& ys) const {
  count = static_cast<int>(m_xs.size());
  xs = m_xs.empty() ? nullptr : m_xs.data();
  ys = m_ys.empty() ? nullptr : m_ys.data();
}
