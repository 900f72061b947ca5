#include "mensura/korvocommon/draw_circle.h"

#include <mensura/korvovis/region.h>
#include <mensura/platform_ui.h>

#include <algorithm>
#include <cmath>

#include "archive_rollback.h"
#include "draw_support.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_SERIAL(CDrawCircle, CGraphicsObj, 0)

using mensura::korvocommon::detail::ScopedDcState;
using mensura::korvocommon::detail::ScopedObjectPaint;
using mensura::korvocommon::detail::ScopedObjectRotation;
using mensura::korvocommon::detail::TruncToInt;
using mensura::korvocommon::detail::TurnedBackBounds;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHandleCount = 10;
// Half length of the centre cross, logical units.
constexpr int kCrossHalf = 5;
// The ring is never narrower than this.
constexpr int kMinRingWidth = 5;
constexpr COLORREF kDivisionColor = 0x00FFFF;  // yellow
constexpr COLORREF kTrackerColor = 0x0080FF;   // orange
constexpr COLORREF kTrackerFill = 0x000000;

// Cursor resources of the handles.
constexpr UINT kCursorVertical = 255;
constexpr UINT kCursorHorizontal = 256;
constexpr UINT kCursorRotate = 257;

// Half size of a handle mark, logical units: larger when zoomed out, so that
// the marks stay visible.
int HandleHalfSize(double zoom) {
  if (zoom < 0.15) return 14;
  if (zoom < 0.3) return 10;
  if (zoom < 0.6) return 6;
  if (zoom < 0.9) return 5;
  if (zoom < 1.5) return 4;
  return 3;
}

// The point at angle a on the circle of radius r about c, in doubles.
struct PointD {
  double x;
  double y;
};
PointD OnCircle(const CPoint& c, double r, double a) { return {c.x + r * std::cos(a), c.y - r * std::sin(a)}; }
CPoint Truncated(const PointD& p) { return CPoint(TruncToInt(p.x), TruncToInt(p.y)); }

// The integer average of two points, truncated.
CPoint Midpoint(const CPoint& a, const CPoint& b) { return CPoint((a.x + b.x) / 2, (a.y + b.y) / 2); }

}  // namespace

// Construction

CDrawCircle::CDrawCircle() { m_type = GO_CIRCLE; }

CDrawCircle::CDrawCircle(const RECT& position, int ringWidth, double startAngle, double endAngle)
    : CGraphicsObj(position), m_nRingWidth(ringWidth), m_dStartAngle(startAngle), m_dEndAngle(endAngle) {
  m_type = GO_CIRCLE;
}

// Archive

void CDrawCircle::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CGraphicsObj::Serialize(ar);
    ar << static_cast<WORD>(m_type & 0xFFFF);
    return;
  }
  mensura::korvocommon::detail::ArchiveRollback rollback(*this);
  CGraphicsObj::Serialize(ar);
  WORD type = 0;
  ar >> type;
  rollback.Commit();
  m_type = type;
}

// Drawing

void CDrawCircle::Draw(CDC* dc) {
  if (dc == nullptr) return;
  CPen divisionPen;
  if (!divisionPen.CreatePen(PS_SOLID, 0, kDivisionColor)) return;
  ScopedObjectPaint paint(dc, *this);
  if (!paint.Selected()) return;
  ScopedObjectRotation rotation(dc, *this, m_angle != 0.0);

  const CRect& p = m_position;
  const CPoint c = p.CenterPoint();
  const int outer = p.Width() / 2;
  const int inner = outer - m_nRingWidth;
  const bool ring = 2 * static_cast<long long>(m_nRingWidth) < p.Width();

  const CPoint p0 = Truncated(OnCircle(c, outer, m_dStartAngle));
  const CPoint p1 = Truncated(OnCircle(c, outer, m_dEndAngle));
  dc->Arc(p, p0, p1);
  if (ring) {
    const CPoint q0 = Truncated(OnCircle(c, inner, m_dStartAngle));
    const CPoint q1 = Truncated(OnCircle(c, inner, m_dEndAngle));
    dc->Arc(CRect(c.x - inner, c.y - inner, c.x + inner, c.y + inner), q0, q1);
    dc->MoveTo(p0);
    dc->LineTo(q0);
    dc->MoveTo(p1);
    dc->LineTo(q1);
  }
  dc->MoveTo(c.x - kCrossHalf, c.y);
  dc->LineTo(c.x + kCrossHalf, c.y);
  dc->MoveTo(c.x, c.y - kCrossHalf);
  dc->LineTo(c.x, c.y + kCrossHalf);

  // Division lines run to the inner circle, or to the centre when the ring
  // fills the whole circle.
  if (m_nDivisions <= 0) return;
  paint.State().SelectPen(&divisionPen);
  const double step = (m_dEndAngle - m_dStartAngle) / m_nDivisions;
  for (int i = 1; i < m_nDivisions; ++i) {
    const double a = m_dStartAngle + i * step;
    dc->MoveTo(Truncated(OnCircle(c, outer, a)));
    dc->LineTo(outer > m_nRingWidth ? Truncated(OnCircle(c, inner, a)) : c);
  }
}

void CDrawCircle::DrawTracker(CDC* dc, int state, double zoom) {
  if (dc == nullptr || state != 1) return;
  CPen pen;
  CBrush brush;
  if (!pen.CreatePen(PS_SOLID, 0, kTrackerColor) || !brush.CreateSolidBrush(kTrackerFill)) return;
  ScopedDcState saved(dc);
  saved.SelectPen(&pen);
  saved.SelectBrush(&brush);
  saved.SetROP2(R2_COPYPEN);
  ScopedObjectRotation rotation(dc, *this);
  const int h = HandleHalfSize(zoom);
  for (int n = 1; n <= kHandleCount; ++n) {
    const CPoint q = GetHandle(n);
    if (n >= startAngleHandle)
      dc->Ellipse(q.x - h, q.y - h, q.x + h, q.y + h);
    else
      dc->Rectangle(q.x - h, q.y - h, q.x + h, q.y + h);
  }
}

// Handles

int CDrawCircle::GetHandleCount() { return kHandleCount; }

CPoint CDrawCircle::GetHandle(int handle) {
  const CRect& p = m_position;
  const int mx = p.left + p.Width() / 2;
  const int my = p.top + p.Height() / 2;
  const int w = m_nRingWidth;
  switch (handle) {
    case 2:
      return CPoint(p.right, my);
    case 3:
      return CPoint(mx, p.bottom);
    case 4:
      return CPoint(p.left, my);
    case 5:
      return CPoint(mx, p.top + w);
    case 6:
      return CPoint(p.right - w, my);
    case 7:
      return CPoint(mx, p.bottom - w);
    case 8:
      return CPoint(p.left + w, my);
    case startAngleHandle:
    case endAngleHandle: {
      // The start-angle handle sits a quarter ring width inside the outer
      // circle, the end-angle handle half a ring width: between the outer
      // circle and the circle of radius R - w/2 or R - w at their angles.
      const CPoint c = p.CenterPoint();
      const int outer = p.Width() / 2;
      const bool start = handle == startAngleHandle;
      const double a = start ? m_dStartAngle : m_dEndAngle;
      const int other = start ? outer - w / 2 : outer - w;
      return Midpoint(Truncated(OnCircle(c, outer, a)), Truncated(OnCircle(c, other, a)));
    }
    case 1:
      return CPoint(mx, p.top);
    default:
      TRACE("CDrawCircle::GetHandle: no handle %d, using handle 1\n", handle);
      return CPoint(mx, p.top);
  }
}

HCURSOR CDrawCircle::GetHandleCursor(int handle) {
  UINT id = IDC_MOVE4WAY_CURSOR;
  switch (handle) {
    case 1:
    case 3:
    case 5:
    case 7:
      id = kCursorVertical;
      break;
    case 2:
    case 4:
    case 6:
    case 8:
      id = kCursorHorizontal;
      break;
    case startAngleHandle:
    case endAngleHandle:
      id = kCursorRotate;
      break;
    default:
      break;
  }
  return AfxGetApp()->LoadCursor(id);
}

void CDrawCircle::MoveHandleTo(int handle, POINT point, CGraphicsView* view) {
  const CPoint q = ToObjectFrame(point);
  CRect r = m_position;
  r.NormalizeRect();
  const CPoint c = r.CenterPoint();
  // The centre line across the drag direction, taken before the change.
  const double mx = r.left + r.Width() / 2.0;
  const double my = r.top + r.Height() / 2.0;
  if (handle < 1 || handle > kHandleCount) handle = 1;
  switch (handle) {
    case 1:
    case 3: {
      (handle == 1 ? r.top : r.bottom) = q.y;
      const double half = r.Height() / 2.0;
      r.left = TruncToInt(mx - half);
      r.right = TruncToInt(mx + half);
      break;
    }
    case 2:
    case 4: {
      (handle == 2 ? r.right : r.left) = q.x;
      const double half = r.Width() / 2.0;
      r.top = TruncToInt(my - half);
      r.bottom = TruncToInt(my + half);
      break;
    }
    case 5:
      if (q.y - r.top >= kMinRingWidth && q.y < c.y) m_nRingWidth = q.y - r.top;
      break;
    case 6:
      if (r.right - q.x >= kMinRingWidth && q.x > c.x) m_nRingWidth = r.right - q.x;
      break;
    case 7:
      if (r.bottom - q.y >= kMinRingWidth && q.y > c.y) m_nRingWidth = r.bottom - q.y;
      break;
    case 8:
      if (q.x - r.left >= kMinRingWidth && q.x < c.x) m_nRingWidth = q.x - r.left;
      break;
    default:
      break;  // the angle handles turn the sector through RotateByHandle
  }
  // The old area is repainted too: a shrinking circle leaves it.
  if (view != nullptr) view->InvalidateGraphic(this);
  m_position = r;
  if (view != nullptr) view->InvalidateGraphic(this);
}

void CDrawCircle::RotateByHandle(const POINT& point, const POINT& ref, int handle) {
  if (handle != startAngleHandle && handle != endAngleHandle) return;
  m_rotateCenter = m_position.CenterPoint();
  const CPoint c = m_rotateCenter;
  if (point.x == c.x || ref.x == c.x) return;
  const double dx = static_cast<double>(point.x) - c.x;
  const double dy = static_cast<double>(point.y) - c.y;
  // Counter-clockwise on the screen, between -pi/2 and 3pi/2.
  double a = 0.0;
  if (dy == 0)
    a = dx > 0 ? 0.0 : kPi;
  else
    a = dx > 0 ? -std::atan(dy / dx) : kPi - std::atan(dy / dx);
  TRACE("\n(     %f     )", a);
  if (handle == startAngleHandle) {
    const double span = m_dEndAngle - m_dStartAngle;
    m_dStartAngle = a;
    m_dEndAngle = a + span;
  } else {
    m_dEndAngle = a;
  }
}

// Hit test

BOOL CDrawCircle::Intersects(const RECT& rect) {
  CRect query = TurnedBackBounds(*this, rect);
  query.InflateRect(1, 1);
  CRect frame = m_position;
  frame.NormalizeRect();
  // A circle squeezed to a line can still be hit.
  if (frame.Width() < 3 || frame.Height() < 3) {
    const int wx = std::clamp<LONG>(m_pen.lopnWidth.x, 0, mensura::korvocommon::detail::kMaxArchivedCoordinate);
    const int wy = std::clamp<LONG>(m_pen.lopnWidth.y, 0, mensura::korvocommon::detail::kMaxArchivedCoordinate);
    frame.InflateRect(wx + 2, wy + 2);
  }
  CRect common;
  return common.IntersectRect(query, frame) ? TRUE : FALSE;
}

BOOL CDrawCircle::GetRegion(CExtRegion& region) {
  CRect r = GetImageRect();
  r.NormalizeRect();
  // The object turns clockwise on the screen for a positive angle, the
  // library's shapes counter-clockwise.
  double cx = 0.0;
  double cy = 0.0;
  mensura::korvocommon::detail::DrawnCentre(*this, r, cx, cy);
  const CPoint2D centre(cx, cy);
  region = CExtRegion(CEllipse(centre, r.Width(), r.Height(), -m_angle));
  return TRUE;
}
