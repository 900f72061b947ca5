#include "mensura/korvocommon/show_bin_points.h"

#include <mensura/platform_ui.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "draw_support.h"
#include "mensura/korvocommon/drawdef.h"

IMPLEMENT_DYNCREATE(CShowBinPoints, CGraphicsObj)

using mensura::korvocommon::detail::ScopedObjectPaint;

namespace {

constexpr int kGrowthStep = 50;

// Appends point to a (points, count, capacity) array. Capacity grows by 50
// points at first and then doubles, so that long lists cost linear time.
// False when the array cannot grow any further.
bool Append(POINT*& points, int& count, int& capacity, POINT point) {
  if (count == capacity) {
    if (capacity == INT_MAX) return false;
    const int grown =
        capacity > INT_MAX - std::max(kGrowthStep, capacity) ? INT_MAX : capacity + std::max(kGrowthStep, capacity);
    auto larger = std::make_unique<POINT[]>(static_cast<size_t>(grown));
    std::copy(points, points + count, larger.get());
    delete[] points;
    points = larger.release();
    capacity = grown;
  }
  points[count++] = point;
  return true;
}

// The ends of a line, (x1, y1, x2, y2).
using Segment = std::array<LONG, 4>;

struct SegmentHash {
  size_t operator()(const Segment& s) const {
    size_t h = 0;
    for (LONG v : s) h = h * 0x9E3779B97F4A7C15ull + static_cast<size_t>(static_cast<uint32_t>(v));
    return h;
  }
};

}  // namespace

CShowBinPoints::CShowBinPoints() { m_type = GO_BINPOINTS; }

CShowBinPoints::CShowBinPoints(const RECT& position) : CGraphicsObj(position) {
  m_type = GO_BINPOINTS;
  m_penOn = 1;
  m_brushOn = CDrawDef::GetDefaultBrushStyle() == BS_NULL ? 0 : 1;
}

CShowBinPoints::~CShowBinPoints() {
  for (POINT* contour : m_contours) delete[] contour;
  delete[] m_points;
}

int CShowBinPoints::AppendContourPoint(POINT point, int row) {
  if (row < 0 || row >= kMaxContours) return 0;
  return Append(m_contours[row], m_contourCounts[row], m_contourCapacities[row], point) ? 1 : 0;
}

void CShowBinPoints::AppendPoint(POINT point) { Append(m_points, m_nPoints, m_nPointCapacity, point); }

void CShowBinPoints::Serialize(CArchive&) {}

const std::vector<std::pair<int, int>>& CShowBinPoints::NeighbourPairs() {
  const auto samePoint = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
  if (m_pairsFrom.size() == static_cast<size_t>(m_nPoints) &&
      std::equal(m_pairsFrom.begin(), m_pairsFrom.end(), m_points, samePoint))
    return m_pairs;
  // Points sorted by (y, x, index); the neighbours of a point are then found
  // by search instead of a comparison with every other point.
  using Key = std::tuple<long long, long long, int>;
  std::vector<Key> sorted;
  sorted.reserve(static_cast<size_t>(m_nPoints));
  for (int i = 0; i < m_nPoints; ++i) sorted.emplace_back(m_points[i].y, m_points[i].x, i);
  std::sort(sorted.begin(), sorted.end());

  m_pairs.clear();
  std::vector<int> later;
  for (int k = 0; k < m_nPoints; ++k) {
    const long long x = m_points[k].x;
    const long long y = m_points[k].y;
    later.clear();
    for (long long ny = y - 1; ny <= y + 1; ++ny) {
      auto it = std::lower_bound(sorted.begin(), sorted.end(), Key(ny, x - 1, INT_MIN));
      for (; it != sorted.end() && std::get<0>(*it) == ny && std::get<1>(*it) <= x + 1; ++it) {
        if (std::get<2>(*it) > k) later.push_back(std::get<2>(*it));
      }
    }
    std::sort(later.begin(), later.end());
    for (int l : later) m_pairs.emplace_back(k, l);
  }
  m_pairsFrom.assign(m_points, m_points + m_nPoints);
  return m_pairs;
}

void CShowBinPoints::Draw(CDC* dc) {
  if (dc == nullptr) return;
  const ScopedObjectPaint paint(dc, *this);
  if (!paint.Selected()) return;

  const CPoint corner = m_position.TopLeft();
  for (int i = 0; i < kMaxContours && m_contours[i] != nullptr; ++i) {
    const POINT* contour = m_contours[i];
    dc->MoveTo(corner + contour[0]);
    for (int k = 1; k < m_contourCounts[i]; ++k) dc->LineTo(corner + contour[k]);
  }
  // Zoomed out, many joining lines land on the same device pixels. With a
  // copying raster operation a line drawn again on the same device ends
  // changes no pixel, so a line whose device ends an earlier line with other
  // logical ends already had is left out. Lines repeated in logical units
  // are drawn as they come.
  const bool copying = dc->GetROP2() == R2_COPYPEN;
  std::unordered_map<Segment, Segment, SegmentHash> drawn;
  for (const auto& [k, l] : NeighbourPairs()) {
    const POINT from = corner + m_points[k];
    const POINT to = corner + m_points[l];
    if (copying) {
      POINT device[2] = {from, to};
      dc->LPtoDP(device, 2);
      const Segment logical{from.x, from.y, to.x, to.y};
      const auto [it, added] = drawn.try_emplace(Segment{device[0].x, device[0].y, device[1].x, device[1].y}, logical);
      if (!added && it->second != logical) continue;
    }
    dc->MoveTo(from);
    dc->LineTo(to);
  }
}

int CShowBinPoints::GetHandleCount() { return 0; }

CPoint CShowBinPoints::GetHandle(int) { return CPoint(0, 0); }

HCURSOR CShowBinPoints::GetHandleCursor(int) { return AfxGetApp()->LoadStandardCursor(IDC_ARROW); }

void CShowBinPoints::MoveHandleTo(int, POINT, CGraphicsView*) {}

BOOL CShowBinPoints::Intersects(const RECT&) { return FALSE; }

void CShowBinPoints::RecenterRotation(POINT, CGraphicsView*) {}
