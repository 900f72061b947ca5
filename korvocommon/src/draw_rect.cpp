#include "mensura/korvocommon/draw_rect.h"

#include <mensura/platform_ui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "archive_rollback.h"
#include "draw_support.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_SERIAL(CDrawRect, CGraphicsObj, 0)

using mensura::korvocommon::detail::ArchiveRollback;
using mensura::korvocommon::detail::kHalfPi;
using mensura::korvocommon::detail::Normalized;
using mensura::korvocommon::detail::ScopedDcState;
using mensura::korvocommon::detail::ScopedObjectPaint;
using mensura::korvocommon::detail::ScopedObjectRotation;
using mensura::korvocommon::detail::TruncToInt;
using mensura::korvocommon::detail::TurnedBack;
using mensura::korvocommon::detail::TurnedBackBounds;

namespace {

// Open arrowhead of GO_MARKLINES: side length and half opening angle.
constexpr double kArrowLength = 20.0;
constexpr double kArrowHalfAngle = 0.34906584444444444;
// The rotation handle sits this far above the top edge, logical units.
constexpr int kRotationHandleOffset = 15;
// Cursor resource of the rotation and roundness handles.
constexpr UINT kCursorRotate = 257;

bool IsLineType(int type) { return type == GO_LINE || type == GO_HVLINE || type == GO_MARKLINES; }

bool HasRotationHandle(int type) { return type == GO_RAKE || type == GO_ROTRECT || type == GO_ELLIPSE; }

// A pen width kept in the range an object can hold, so that the margins
// computed from it cannot overflow.
int PenWidth(LONG width) { return std::clamp<LONG>(width, 0, mensura::korvocommon::detail::kMaxArchivedCoordinate); }

// Moves both ends of a line inward by half the pen width, so that a wide pen
// ends where the rectangle does.
void InsetLine(CRect& r, const LOGPEN& pen) {
  const int wx = PenWidth(pen.lopnWidth.x);
  const int wy = PenWidth(pen.lopnWidth.y);
  if (r.top > r.bottom) {
    r.top -= wy / 2;
    r.bottom += (wy + 1) / 2;
  } else {
    r.top += (wy + 1) / 2;
    r.bottom -= wy / 2;
  }
  if (r.left > r.right) {
    r.left -= wx / 2;
    r.right += (wx + 1) / 2;
  } else {
    r.left += (wx + 1) / 2;
    r.right -= wx / 2;
  }
}

// The two wings of the open arrowhead whose tip is (x1, y1), pointing away
// from (x2, y2). False when the two points coincide.
bool ArrowWings(const RECT& position, CPoint& wing1, CPoint& wing2) {
  const double x1 = position.left;
  const double y1 = position.top;
  const double x2 = position.right;
  const double y2 = position.bottom;
  if (x1 == x2 && y1 == y2) return false;
  const double d = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
  const double a = kArrowLength * std::cos(kArrowHalfAngle);
  const double b = kArrowLength * std::sin(kArrowHalfAngle);
  const double px = x1 - (x1 - x2) * a / d;
  const double py = y1 - (y1 - y2) * a / d;
  if (x1 != x2) {
    const double k = (y1 - y2) / (x1 - x2);
    const double s = std::sqrt(b * b / (1 + k * k));
    wing1 = CPoint(TruncToInt(px - s * k), TruncToInt(py + s));
    wing2 = CPoint(TruncToInt(px + s * k), TruncToInt(py - s));
  } else {
    const double k = (x1 - x2) / (y1 - y2);
    const double s = std::sqrt(b * b / (1 + k * k));
    wing1 = CPoint(TruncToInt(px + s), TruncToInt(py - s * k));
    wing2 = CPoint(TruncToInt(px - s), TruncToInt(py + s * k));
  }
  return true;
}

}  // namespace

// Construction

CDrawRect::CDrawRect() = default;

CDrawRect::CDrawRect(const RECT& position) : CGraphicsObj(position), m_roundness(160, 160) { m_type = GO_RECT; }

CDrawRect::~CDrawRect() { FreeMarkers(); }

void CDrawRect::FreeMarkers() {
  delete[] m_markStarts;
  delete[] m_markEnds;
  delete[] m_markXs;
  delete[] m_markYs;
  m_markStarts = m_markEnds = nullptr;
  m_markXs = m_markYs = nullptr;
  m_markCapacity = 0;
  m_markCount = 0;
}

// Archive

void CDrawRect::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CGraphicsObj::Serialize(ar);
    ar << static_cast<WORD>(m_type & 0xFFFF) << static_cast<LONG>(m_roundness.x) << static_cast<LONG>(m_roundness.y);
    return;
  }
  // The base fields are put back when a later field is refused.
  ArchiveRollback rollback(*this);
  CGraphicsObj::Serialize(ar);
  WORD type = 0;
  POINT roundness;
  ar >> type >> roundness;
  mensura::korvocommon::detail::CheckArchivedPoint(roundness, "roundness");
  rollback.Commit();
  m_type = type;
  m_roundness = roundness;
}

// Drawing

void CDrawRect::UpdateMarkers() {
  const double a = m_markAngle + kHalfPi;
  const double dx = std::cos(a) * m_markLength;
  const double dy = std::sin(a) * m_markLength;
  for (int i = 0; i < m_markCount; ++i) {
    const double cx = m_origin.x + static_cast<double>(m_markXs[i]);
    const double cy = m_origin.y + static_cast<double>(m_markYs[i]);
    m_markStarts[i] = POINT{TruncToInt(cx + dx), TruncToInt(cy - dy)};
    m_markEnds[i] = POINT{TruncToInt(cx - dx), TruncToInt(cy + dy)};
  }
}

void CDrawRect::Draw(CDC* dc) {
  if (dc == nullptr) return;
  const ScopedObjectPaint paint(dc, *this);
  if (!paint.Selected()) return;
  ScopedObjectRotation rotation(dc, *this, m_angle != 0.0);

  CRect r = m_position;
  switch (m_type) {
    case GO_RECT:
    case GO_ROTRECT:
      dc->Rectangle(r);
      break;
    case GO_ELLIPSE:
      dc->Ellipse(r);
      break;
    case GO_ROUNDRECT:
      dc->RoundRect(r, m_roundness);
      break;
    case GO_LINE:
      InsetLine(r, m_pen);
      dc->MoveTo(r.left, r.top);
      dc->LineTo(r.right, r.bottom);
      break;
    case GO_HVLINE:
      dc->MoveTo(r.left, r.top);
      dc->LineTo(r.right, r.bottom);
      break;
    case GO_MARKLINES: {
      InsetLine(r, m_pen);
      // The markers follow the origin, which may have moved since they were set.
      UpdateMarkers();
      for (int i = 0; i < m_markCount; ++i) {
        dc->MoveTo(m_markStarts[i]);
        dc->LineTo(m_markEnds[i]);
      }
      dc->MoveTo(r.left, r.top);
      dc->LineTo(r.right, r.bottom);
      CPoint wing1, wing2;
      if (ArrowWings(m_position, wing1, wing2)) {
        dc->MoveTo(r.left, r.top);
        dc->LineTo(wing1);
        dc->LineTo(wing2);
        dc->LineTo(r.left, r.top);
      }
      break;
    }
    case GO_RAKE:
      dc->MoveTo(m_origin + m_axisStart);
      dc->LineTo(m_origin + m_axisEnd);
      dc->Rectangle(r);
      break;
    case GO_CROSS: {
      const CPoint c = r.CenterPoint();
      dc->MoveTo(r.left, r.top);
      dc->LineTo(r.right, r.bottom);
      dc->MoveTo(r.right, r.top);
      dc->LineTo(r.left, r.bottom);
      dc->MoveTo(r.right, c.y);
      dc->LineTo(r.left, c.y);
      dc->MoveTo(c.x, r.top);
      dc->LineTo(c.x, r.bottom);
      break;
    }
    default:
      break;
  }
}

void CDrawRect::DrawOutline(CDC* dc) {
  if (dc == nullptr) return;
  CPen pen;
  if (!pen.CreatePenIndirect(&m_pen)) return;
  ScopedDcState saved(dc);
  saved.SelectBrush(nullptr, false);
  saved.SelectPen(&pen);
  if (m_type == GO_ELLIPSE)
    dc->Ellipse(m_position);
  else if (m_type == GO_ROUNDRECT)
    dc->RoundRect(m_position, m_roundness);
  else
    dc->Rectangle(m_position);
}

// Handles

int CDrawRect::GetHandleCount() {
  switch (m_type) {
    case GO_CROSS:
      return 0;
    case GO_LINE:
    case GO_HVLINE:
    case GO_MARKLINES:
      return 2;
    case GO_ROTRECT:
    case GO_RAKE:
    case GO_ELLIPSE:
    case GO_ROUNDRECT:
      return 9;
    default:
      return 8;
  }
}

CPoint CDrawRect::GetHandle(int handle) {
  if (IsLineType(m_type) && handle == lineEndHandle) return CGraphicsObj::GetHandle(5);
  if (handle == roundnessHandle && m_type == GO_ROUNDRECT) {
    const CRect r = Normalized(m_position);
    return CPoint(r.right - m_roundness.x / 2, r.bottom - m_roundness.y / 2);
  }
  if (handle == rotationHandle && HasRotationHandle(m_type)) {
    const CRect r = Normalized(m_position);
    return CPoint((r.left + r.right) / 2, r.top - kRotationHandleOffset);
  }
  return CGraphicsObj::GetHandle(handle);
}

HCURSOR CDrawRect::GetHandleCursor(int handle) {
  if (IsLineType(m_type) && handle == lineEndHandle) return CGraphicsObj::GetHandleCursor(5);
  if (handle == kHandleTurn && (m_type == GO_ROUNDRECT || HasRotationHandle(m_type)))
    return AfxGetApp()->LoadCursor(kCursorRotate);
  return CGraphicsObj::GetHandleCursor(handle);
}

void CDrawRect::MoveHandleTo(int handle, POINT point, CGraphicsView* view) {
  if (IsLineType(m_type) && handle == lineEndHandle) {
    CGraphicsObj::MoveHandleTo(5, point, view);
    return;
  }
  if (handle == rotationHandle && HasRotationHandle(m_type)) return;  // rotation goes through RotateByHandle
  if (handle != roundnessHandle || m_type != GO_ROUNDRECT) {
    CGraphicsObj::MoveHandleTo(handle, point, view);
    return;
  }
  // The roundness handle: the corner ellipse reaches from the bottom-right
  // corner to the pointer, at least 2 and at most the whole rectangle.
  const CPoint p = TurnedBack(*this, point);
  const CRect r = Normalized(m_position);
  const int x = p.x > r.right - 1 ? r.right - 1 : std::max(p.x, r.left + r.Width() / 2);
  const int y = p.y > r.bottom - 1 ? r.bottom - 1 : std::max(p.y, r.top + r.Height() / 2);
  m_roundness = CPoint(2 * (r.right - x), 2 * (r.bottom - y));
  if (view != nullptr)
    view->InvalidateGraphic(this);
  else
    Invalidate();
}

// Hit test

BOOL CDrawRect::Intersects(const RECT& rect) {
  CRect query = TurnedBackBounds(*this, rect);
  query.InflateRect(1, 1);

  CRect frame = Normalized(m_position);
  // Thin shapes get a margin of the pen width, so that a horizontal or
  // vertical line can be hit at all.
  if (frame.Height() < 3 || frame.Width() < 3)
    frame.InflateRect(PenWidth(m_pen.lopnWidth.x) + 2, PenWidth(m_pen.lopnWidth.y) + 2);
  CRect common;
  if (!common.IntersectRect(query, frame)) return FALSE;

  CRgn region;
  switch (m_type) {
    case GO_ELLIPSE:
      region.CreateEllipticRgnIndirect(frame);
      break;
    case GO_ROUNDRECT:
      region.CreateRoundRectRgn(frame.left, frame.top, frame.right, frame.bottom, m_roundness.x, m_roundness.y);
      break;
    case GO_LINE:
    case GO_MARKLINES: {
      // A band of (pen width + 5) around the segment as it is drawn, from
      // the stored top-left to the stored bottom-right corner: widened
      // across x for a steep line and across y for a shallow one, so that a
      // line of any direction can be hit along its whole length.
      const int e = (PenWidth(m_pen.lopnWidth.x) + 5) / 2;
      const CPoint a(m_position.left, m_position.top);
      const CPoint b(m_position.right, m_position.bottom);
      const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
      const int ex = steep ? e : 0;
      const int ey = steep ? 0 : e;
      const POINT band[4] = {{a.x - ex, a.y - ey}, {a.x + ex, a.y + ey}, {b.x + ex, b.y + ey}, {b.x - ex, b.y - ey}};
      region.CreatePolygonRgn(band, 4, ALTERNATE);
      break;
    }
    case GO_POLY:
    case GO_CIRCLE:
    case 7:
    case 8:
    case 9:
      return FALSE;
    default:
      return TRUE;
  }
  return region.RectInRegion(query);
}

int CDrawRect::QueryOpen(void*) { return 0; }

// Markers

void CDrawRect::SetMarkerLines(int n, const float* xs, const float* ys, double angle) {
  if (m_type != GO_MARKLINES) return;
  if (n < 0) n = 0;
  if (n > 0 && (xs == nullptr || ys == nullptr)) return;
  if (n > m_markCapacity) {
    auto starts = std::make_unique<POINT[]>(static_cast<size_t>(n));
    auto ends = std::make_unique<POINT[]>(static_cast<size_t>(n));
    auto newXs = std::make_unique<float[]>(static_cast<size_t>(n));
    auto newYs = std::make_unique<float[]>(static_cast<size_t>(n));
    FreeMarkers();
    m_markStarts = starts.release();
    m_markEnds = ends.release();
    m_markXs = newXs.release();
    m_markYs = newYs.release();
    m_markCapacity = n;
  }
  m_markCount = n;
  m_markAngle = angle;
  std::copy(xs, xs + n, m_markXs);
  std::copy(ys, ys + n, m_markYs);
  UpdateMarkers();
}
