// What each kind paints, as a logical rectangle: the document skips the
// objects whose rectangle lies outside what is repainted, so the rectangle
// holds everything a kind draws beyond its position (markers, arrowheads,
// rake axes, trackers), rounded outward.
#include <algorithm>
#include <cstdlib>

#include "draw_support.h"
#include "mensura/korvocommon/draw_bitmap.h"
#include "mensura/korvocommon/draw_poly.h"
#include "mensura/korvocommon/draw_rect.h"
#include "mensura/korvocommon/show_bin_points.h"

using mensura::korvocommon::detail::Normalized;

namespace {

// Reaches of the drawing around the points it is computed from, logical
// units, each one more than the drawing code uses so that truncations in it
// stay inside.
constexpr int kHandleReach = 4;          // handle squares: 3 to either side
constexpr int kRotationHandleReach = 9;  // the rotation circle: radius up to 8
constexpr int kRakeArrowReach = 14;      // rake arrowheads: up to 13 from the line's end
constexpr int kResultTickReach = 21;     // result ticks: 20 above and below
constexpr int kArrowheadReach = 21;      // the marker line's arrowhead: 20 long

// Grows bounds by the square of half size reach about p.
void AddSquare(CRect& bounds, const CPoint& p, int reach) {
  bounds.left = std::min(bounds.left, p.x - reach);
  bounds.top = std::min(bounds.top, p.y - reach);
  bounds.right = std::max(bounds.right, p.x + reach);
  bounds.bottom = std::max(bounds.bottom, p.y + reach);
}

bool HasRotationHandle(int type) { return type == GO_RAKE || type == GO_ROTRECT || type == GO_ELLIPSE; }

int PenReach(const CGraphicsObj& obj) {
  if (obj.m_penOn == 0) return 1;
  const LONG width = std::max(std::abs(obj.m_pen.lopnWidth.x), std::abs(obj.m_pen.lopnWidth.y));
  return static_cast<int>(std::min<LONG>(width, mensura::korvocommon::detail::kMaxArchivedCoordinate)) + 1;
}

// Grows b by the object's pen.
void AddPen(CRect& b, const CGraphicsObj& obj) {
  const int pen = PenReach(obj);
  b.InflateRect(pen, pen);
}

}  // namespace

bool CGraphicsObj::GetPaintBounds(CRect&, bool) { return false; }

CRect CGraphicsObj::PenTrackerAndTurnBounds(CRect drawn, bool selected) {
  AddPen(drawn, *this);
  if (selected) AddTrackerBounds(drawn);
  // Drawing and tracker turn with the object.
  if (m_angle != 0.0) {
    drawn = GetRotatedBounds(drawn);
    drawn.InflateRect(2, 2);
  }
  return drawn;
}

void CGraphicsObj::AddTrackerBounds(CRect& bounds) {
  const CRect r = Normalized(m_position);
  if (m_type != GO_CROSS) {
    const int count = GetHandleCount();
    for (int i = 1; i <= count; ++i) {
      const CPoint h = GetHandle(i);
      if (i == kHandleTurn && HasRotationHandle(m_type)) {
        // The circle and its line down to the top edge.
        AddSquare(bounds, h, kRotationHandleReach);
        AddSquare(bounds, CPoint((r.left + r.right) / 2, r.top), kHandleReach);
      } else {
        AddSquare(bounds, h, kHandleReach);
      }
    }
  }
  if (m_type != GO_RAKE) return;
  // The search lines lie inside the rectangle; their arrowheads reach past it.
  AddSquare(bounds, r.TopLeft(), kRakeArrowReach);
  AddSquare(bounds, r.BottomRight(), kRakeArrowReach);
  if (m_resultRows == nullptr || m_resultCounts == nullptr) return;
  for (int row = 0; row < m_resultRowCount; ++row) {
    const POINT* points = m_resultRows[row];
    for (int k = 0; points != nullptr && k < m_resultCounts[row]; ++k)
      AddSquare(bounds, CPoint(points[k]) + m_origin, kResultTickReach);
  }
}

bool CDrawRect::GetPaintBounds(CRect& bounds, bool selected) {
  CRect b = Normalized(m_position);
  switch (m_type) {
    case GO_RECT:
    case GO_ROTRECT:
    case GO_ELLIPSE:
    case GO_ROUNDRECT:
    case GO_LINE:
    case GO_HVLINE:
    case GO_CROSS:
      break;
    case GO_MARKLINES: {
      // The arrowhead about the line's start, the marker lines about their points.
      AddSquare(b, m_position.TopLeft(), kArrowheadReach);
      for (int i = 0; i < m_markCount; ++i) {
        const CPoint centre(mensura::korvocommon::detail::TruncToInt(m_origin.x + static_cast<double>(m_markXs[i])),
                            mensura::korvocommon::detail::TruncToInt(m_origin.y + static_cast<double>(m_markYs[i])));
        AddSquare(b, centre, m_markLength + 2);
      }
      break;
    }
    case GO_RAKE:
      AddSquare(b, m_origin + m_axisStart, 1);
      AddSquare(b, m_origin + m_axisEnd, 1);
      break;
    default:
      return false;  // drawn by a kind of its own, or not at all
  }
  bounds = PenTrackerAndTurnBounds(b, selected);
  return true;
}

bool CDrawBitMap::GetPaintBounds(CRect& bounds, bool) {
  CRect b = Normalized(m_position);
  if (m_showMarker != 0) {
    const int reach = std::max(std::abs(m_markerHalfWidth), std::abs(m_markerHalfHeight)) + 1;
    AddSquare(b, m_position.CenterPoint(), reach);
  }
  AddPen(b, *this);
  bounds = b;
  return true;
}

bool CDrawPoly::GetPaintBounds(CRect& bounds, bool selected) {
  CRect b = Normalized(m_position);
  for (int i = 0; i < m_vertexCount; ++i) AddSquare(b, m_vertices[i], 0);
  bounds = PenTrackerAndTurnBounds(b, selected);
  return true;
}

bool CShowBinPoints::GetPaintBounds(CRect& bounds, bool) {
  // The points are open to change, so they are measured on every call.
  const CPoint corner = m_position.TopLeft();
  CRect b(corner, corner);
  for (int i = 0; i < kMaxContours && m_contours[i] != nullptr; ++i)
    for (int k = 0; k < m_contourCounts[i]; ++k) AddSquare(b, corner + m_contours[i][k], 0);
  for (int k = 0; k < m_nPoints; ++k) AddSquare(b, corner + m_points[k], 0);
  AddPen(b, *this);
  bounds = b;
  return true;
}
