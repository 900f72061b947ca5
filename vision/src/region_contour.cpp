/*
 * Renders the region's outline as a byte mask over its bounding box, 1 on the outline and 0
 * elsewhere, with borders of holes included. Painting, marking and reducing all happen in one
 * buffer. The outputs are cleared first, so an empty region or a failure leaves a null mask and
 * zero sizes.
 */
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "mensura/korvovis/region.h"

int CExtRegion::gen_contourArray(int& x0, int& y0, BYTE*& mask, int& width, int& height) const {
  x0 = y0 = width = height = 0;
  mask = nullptr;
  if (m_rl.runs.empty()) return 0;
  int left = INT_MAX, right = INT_MIN;
  for (const Hrun& r : m_rl.runs) {
    left = std::min(left, r.colBegin);
    right = std::max(right, r.colEnd);
  }
  // Runs are sorted by row, so the ends of the list give the vertical extent.
  const int top = m_rl.runs.front().row, bottom = m_rl.runs.back().row;
  const long long w = static_cast<long long>(right) - left + 1, h = static_cast<long long>(bottom) - top + 1;
  if (w > INT_MAX || h > INT_MAX || w * h > kMaxContourBytes) return 0;
  const std::size_t W = static_cast<std::size_t>(w), H = static_cast<std::size_t>(h);
  BYTE* out = new (std::nothrow) BYTE[W * H];
  if (out == nullptr) return 0;
  std::memset(out, 0, W * H);

  // Paint the region as 2, mark with 3 the pixels with a 4-neighbour outside
  // it (0 or beyond the box), then keep only the marks as 1.
  for (const Hrun& r : m_rl.runs) {
    BYTE* row = out + static_cast<std::size_t>(r.row - top) * W;
    std::memset(row + (r.colBegin - left), 2, static_cast<std::size_t>(r.colEnd - r.colBegin) + 1);
  }
  for (std::size_t y = 0; y < H; ++y) {
    BYTE* row = out + y * W;
    const BYTE* up = y > 0 ? row - W : nullptr;
    const BYTE* down = y + 1 < H ? row + W : nullptr;
    for (std::size_t x = 0; x < W; ++x) {
      if (row[x] == 0) continue;
      // A marked neighbour is 3, still non-zero, so marking in place cannot create false edges. In
      // a 3 x 3 block the centre stays 2 and ends as 0.
      const bool edge = x == 0 || row[x - 1] == 0 || x + 1 == W || row[x + 1] == 0 || up == nullptr || up[x] == 0 ||
                        down == nullptr || down[x] == 0;
      if (edge) row[x] = 3;
    }
  }
  for (std::size_t i = 0; i < W * H; ++i) out[i] = out[i] == 3 ? 1 : 0;

  x0 = left;
  y0 = top;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  mask = out;
  return 1;
}
