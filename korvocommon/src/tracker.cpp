// The selection tracker: the base DrawTracker of CGraphicsObj.
#include <cmath>

#include "draw_support.h"
#include "mensura/korvocommon/graphics_obj.h"

using mensura::korvocommon::detail::ScopedDcState;
using mensura::korvocommon::detail::ScopedObjectRotation;
using mensura::korvocommon::detail::TruncToInt;

namespace {

constexpr COLORREF kOrange = 0x0080FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;

// Half size of a drawn handle square, logical units.
constexpr int kHandleHalf = 3;
// Half length of the tick through a result point in mark mode.
constexpr int kTickHalf = 20;

// Radius of the rotation-handle circle: larger when zoomed out, so that it
// stays visible.
int RotationHandleRadius(double zoom) {
  if (zoom < 0.3) return 8;
  if (zoom < 0.6) return 6;
  if (zoom < 0.9) return 5;
  if (zoom < 1.5) return 4;
  return 3;
}

bool HasRotationHandle(int type) { return type == GO_ROTRECT || type == GO_RAKE || type == GO_ELLIPSE; }

// One search direction of a rake: where its lines start and end, and the
// shape of the arrowhead at the end of every odd line.
struct RakeDirection {
  double theta1;
  double theta2;
  double xFactor;
  double yFactor;
};
constexpr RakeDirection kRakeDirections[4] = {
    {0.175, -0.175, 10, 13},  // 0: left to right, lines stacked from the top
    {1.745, 1.395, 13, 10},   // 1: top to bottom, lines stacked from the left
    {4.885, 4.535, 13, 10},   // 2: bottom to top, lines stacked from the left
    {3.315, 2.965, 10, 13},   // 3: right to left, lines stacked from the top
};

void DrawRakeLines(CDC* dc, const CRect& r, int spacing, int direction) {
  // A spacing below 1 cannot lay out lines (and must not divide by zero);
  // a direction outside the table has no lines.
  if (spacing <= 0 || direction < 0 || direction > 3) return;
  const RakeDirection& d = kRakeDirections[direction];
  const bool rows = direction == 0 || direction == 3;
  const int n = (rows ? r.Height() : r.Width()) / spacing;
  for (int i = 0; i < n; ++i) {
    const int o = i * spacing + spacing / 2;
    CPoint s, e;
    switch (direction) {
      case 0:
        s = CPoint(r.left, r.top + o);
        e = CPoint(r.right, r.top + o);
        break;
      case 1:
        s = CPoint(r.left + o, r.top);
        e = CPoint(r.left + o, r.bottom);
        break;
      case 2:
        s = CPoint(r.left + o, r.bottom);
        e = CPoint(r.left + o, r.top);
        break;
      default:
        s = CPoint(r.right, r.top + o);
        e = CPoint(r.left, r.top + o);
        break;
    }
    dc->MoveTo(s);
    dc->LineTo(e);
    if (i % 2 == 0) continue;
    const CPoint w1(TruncToInt(e.x - std::cos(d.theta1) * d.xFactor), TruncToInt(e.y - std::sin(d.theta1) * d.yFactor));
    const CPoint w2(TruncToInt(e.x - std::cos(d.theta2) * d.xFactor), TruncToInt(e.y - std::sin(d.theta2) * d.yFactor));
    const POINT head[3] = {w1, w2, e};
    dc->Polygon(head, 3);
    dc->MoveTo(e);
    dc->LineTo(w1);
    dc->MoveTo(w2);
    dc->LineTo(e);
  }
}

}  // namespace

void CGraphicsObj::DrawTracker(CDC* dc, int state, double zoom) {
  if (dc == nullptr || state != 1) return;
  CPen penA(PS_SOLID, 0, kOrange);
  CPen penB(PS_SOLID, 0, kBlue);
  CBrush brushA(kBlack);
  CBrush brushB(kOrange);
  CPen rotationPen(PS_SOLID, 0, kOrange);
  CBrush rotationBrush(kRed);

  ScopedDcState saved(dc);
  saved.SelectBrush(&brushA);
  saved.SelectPen(&penA);
  saved.SetROP2(R2_COPYPEN);
  ScopedObjectRotation rotation(dc, *this);

  CRect r = m_position;
  r.NormalizeRect();

  if (m_type != GO_CROSS) {
    const int count = GetHandleCount();
    for (int i = 1; i <= count; ++i) {
      const CPoint h = GetHandle(i);
      if (i == 9 && HasRotationHandle(m_type)) {
        dc->SelectObject(&rotationPen);
        dc->SelectObject(&rotationBrush);
        const int x = (r.left + r.right) / 2;
        dc->MoveTo(x, h.y);
        dc->LineTo(x, r.top);
        const int radius = RotationHandleRadius(zoom);
        dc->Ellipse(h.x - radius, h.y - radius, h.x + radius, h.y + radius);
        dc->SelectObject(&penA);
        dc->SelectObject(&brushA);
        continue;
      }
      dc->Rectangle(h.x - kHandleHalf, h.y - kHandleHalf, h.x + kHandleHalf, h.y + kHandleHalf);
    }
  }

  if (m_type != GO_RAKE) return;
  dc->SelectObject(&brushB);
  if (m_markMode == 0) DrawRakeLines(dc, r, m_lineSpacing, m_lineDirection);
  dc->SelectObject(&penB);
  if (m_resultRows == nullptr || m_resultCounts == nullptr) return;
  for (int row = 0; row < m_resultRowCount; ++row) {
    const POINT* points = m_resultRows[row];
    if (points == nullptr) continue;
    for (int k = 0; k < m_resultCounts[row]; ++k) {
      const CPoint q = CPoint(points[k]) + m_origin;
      dc->Ellipse(q.x - 1, q.y - 1, q.x + 1, q.y + 1);
      if (m_markMode != 0) {
        dc->MoveTo(q.x, q.y - kTickHalf);
        dc->LineTo(q.x, q.y + kTickHalf);
      }
    }
  }
}
