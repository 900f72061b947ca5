// The selection tracker: the base DrawTracker of CGraphicsObj.
#include <algorithm>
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

// Farthest an arrowhead reaches from the end of its line, logical units.
constexpr int kArrowReach = 13;

long long FloorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The lines first .. last (of 0 .. n-1) that may show inside the clip box.
// A line of a rake is drawn one device pixel wide, whatever the zoom, and its
// arrowhead reaches kArrowReach beyond it, so the box is widened by both (a
// device pixel in logical units, from the context's own mapping) before the
// lines are picked. A rake of 2^28 lines thus costs only the lines on screen.
bool VisibleRakeLines(CDC* dc, const CRect& r, int spacing, bool rows, int n, int& first, int& last) {
  first = 0;
  last = n - 1;
  CRect clip;
  const int kind = dc->GetClipBox(&clip);
  if (kind == RGN_ERROR) return n > 0;  // no box to judge by: every line, as drawn before
  if (kind == NULLREGION) return false;
  POINT unit[3] = {{0, 0}, {8, 0}, {0, 8}};
  long long pixel = 1;
  if (dc->DPtoLP(unit, 3)) {
    const double a = std::hypot(double(unit[1].x) - unit[0].x, double(unit[1].y) - unit[0].y);
    const double b = std::hypot(double(unit[2].x) - unit[0].x, double(unit[2].y) - unit[0].y);
    pixel = static_cast<long long>(std::ceil(std::min(std::max(a, b) / 8.0, 1e9))) + 1;
  }
  const long long m = kArrowReach + 2 * pixel + 2;
  // Where the lines run (along) and where they are stacked (across).
  const long long alongLo = rows ? r.left : r.top;
  const long long alongHi = rows ? r.right : r.bottom;
  const long long clipAlongLo = (rows ? clip.left : clip.top) - m;
  const long long clipAlongHi = (rows ? clip.right : clip.bottom) + m;
  if (alongHi < clipAlongLo || alongLo > clipAlongHi) return false;
  const long long base = (rows ? r.top : r.left) + spacing / 2;
  const long long acrossLo = (rows ? clip.top : clip.left) - m;
  const long long acrossHi = (rows ? clip.bottom : clip.right) + m;
  const long long lo = std::max(0LL, -FloorDiv(base - acrossLo, spacing));
  const long long hi = std::min(static_cast<long long>(n) - 1, FloorDiv(acrossHi - base, spacing));
  if (lo > hi) return false;
  first = static_cast<int>(lo);
  last = static_cast<int>(hi);
  return true;
}

void DrawRakeLines(CDC* dc, const CRect& r, int spacing, int direction) {
  // A spacing below 1 cannot lay out lines (and must not divide by zero);
  // a direction outside the table has no lines.
  if (spacing <= 0 || direction < 0 || direction > 3) return;
  const RakeDirection& d = kRakeDirections[direction];
  const bool rows = direction == 0 || direction == 3;
  const int n = (rows ? r.Height() : r.Width()) / spacing;
  int first = 0;
  int last = -1;
  if (!VisibleRakeLines(dc, r, spacing, rows, n, first, last)) return;
  for (int i = first; i <= last; ++i) {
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
      if (i == kHandleTurn && HasRotationHandle(m_type)) {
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
