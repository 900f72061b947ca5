#include "mensura/korvocommon/draw_poly.h"

#include <mensura/platform_ui.h>

#include <algorithm>
#include <memory>

#include "archive_rollback.h"
#include "draw_support.h"
#include "mensura/korvocommon/drawdef.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_SERIAL(CDrawPoly, CGraphicsObj, 0)

using mensura::korvocommon::detail::ScopedObjectPaint;
using mensura::korvocommon::detail::ScopedObjectRotation;
using mensura::korvocommon::detail::TurnedBack;
using mensura::korvocommon::detail::TurnedBackBounds;

namespace {

// The vertex array grows by this many points at a time.
constexpr int kGrowthStep = 10;
// The archive counts vertices in 16 bits.
constexpr int kMaxArchivedVertices = 0xFFFF;

}  // namespace

// Construction

CDrawPoly::CDrawPoly() { m_type = GO_POLY; }

CDrawPoly::CDrawPoly(const RECT& position) : CGraphicsObj(position) {
  m_type = GO_POLY;
  m_penOn = 1;
  m_brushOn = CDrawDef::GetDefaultBrushStyle() == BS_NULL ? 0 : 1;
}

CDrawPoly::~CDrawPoly() { delete[] m_vertices; }

// Archive

void CDrawPoly::Serialize(CArchive& ar) {
  using namespace mensura::korvocommon::detail;
  if (ar.IsStoring()) {
    // A truncated count would write a file that can never be read back right.
    if (m_vertexCount > kMaxArchivedVertices) {
      CString detail;
      detail.Format("polygon: %d vertices do not fit the 16-bit count", m_vertexCount);
      AfxThrowArchiveException(CArchiveException::genericException, CString(), detail);
    }
    CGraphicsObj::Serialize(ar);
    ar << static_cast<WORD>(m_vertexCount) << static_cast<WORD>(std::min(m_vertexCapacity, kMaxArchivedVertices));
    for (int i = 0; i < m_vertexCount; ++i) ar << m_vertices[i];
    return;
  }
  ArchiveRollback rollback(*this);
  CGraphicsObj::Serialize(ar);
  WORD count = 0;
  WORD capacity = 0;
  ar >> count >> capacity;
  // Both counts are 16-bit, so the array is bounded whatever the file says.
  const int size = std::max<int>(count, capacity);
  auto vertices = std::make_unique<POINT[]>(static_cast<size_t>(size));
  for (int i = 0; i < count; ++i) {
    ar >> vertices[i];
    CheckArchivedPoint(vertices[i], "polygon vertex");
  }
  rollback.Commit();
  delete[] m_vertices;
  m_vertices = size > 0 ? vertices.release() : nullptr;
  m_vertexCount = count;
  m_vertexCapacity = size;
}

// Vertices

void CDrawPoly::AddPoint(const POINT& point, CGraphicsView* view) {
  if (m_vertexCount == m_vertexCapacity) {
    auto larger = std::make_unique<POINT[]>(static_cast<size_t>(m_vertexCapacity) + kGrowthStep);
    std::copy(m_vertices, m_vertices + m_vertexCount, larger.get());
    delete[] m_vertices;
    m_vertices = larger.release();
    m_vertexCapacity += kGrowthStep;
  }
  if (m_vertexCount > 0) {
    const POINT& last = m_vertices[m_vertexCount - 1];
    if (last.x == point.x && last.y == point.y) return;
  }
  m_vertices[m_vertexCount++] = point;
  UpdateBounds(view);
}

BOOL CDrawPoly::UpdateBounds(CGraphicsView* view) {
  if (m_vertexCount <= 0 || m_vertices == nullptr) return FALSE;
  CRect bounds(m_vertices[0].x, m_vertices[0].y, m_vertices[0].x, m_vertices[0].y);
  for (int i = 1; i < m_vertexCount; ++i) {
    const POINT& p = m_vertices[i];
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  // The old area is taken before the centre moves: a turned polygon's area
  // depends on its centre.
  if (view != nullptr)
    view->InvalidateGraphic(this);
  else
    Invalidate();
  m_rotateCenter = bounds.CenterPoint();
  m_position = bounds;
  if (view != nullptr)
    view->InvalidateGraphic(this);
  else
    Invalidate();
  return TRUE;
}

// Drawing

void CDrawPoly::Draw(CDC* dc) {
  if (dc == nullptr || m_vertexCount <= 0 || m_vertices == nullptr) return;
  const ScopedObjectPaint paint(dc, *this);
  if (!paint.Selected()) return;
  ScopedObjectRotation rotation(dc, *this, m_angle != 0.0);
  if (m_brushOn != 0) {
    dc->Polygon(m_vertices, m_vertexCount);
    return;
  }
  dc->MoveTo(m_vertices[0]);
  for (int i = 1; i < m_vertexCount; ++i) dc->LineTo(m_vertices[i]);
}

// Editing

void CDrawPoly::MoveTo(const RECT& position, CGraphicsView* view) {
  if (position == static_cast<const RECT&>(m_position)) return;
  if (view != nullptr) view->InvalidateGraphic(this);
  const int dx = position.left - m_position.left;
  const int dy = position.top - m_position.top;
  for (int i = 0; i < m_vertexCount; ++i) {
    m_vertices[i].x += dx;
    m_vertices[i].y += dy;
  }
  m_position = position;
  m_rotateCenter = m_position.CenterPoint();
  if (view != nullptr) view->InvalidateGraphic(this);
}

int CDrawPoly::GetHandleCount() { return m_vertexCount; }

CPoint CDrawPoly::GetHandle(int handle) {
  if (handle < 1 || handle > m_vertexCount) {
    TRACE("CDrawPoly::GetHandle: no vertex %d of %d\n", handle, m_vertexCount);
    return m_vertexCount > 0 ? CPoint(m_vertices[0]) : m_position.TopLeft();
  }
  return m_vertices[handle - 1];
}

HCURSOR CDrawPoly::GetHandleCursor(int) { return AfxGetApp()->LoadStandardCursor(IDC_ARROW); }

void CDrawPoly::MoveHandleTo(int handle, POINT point, CGraphicsView* view) {
  if (handle < 1 || handle > m_vertexCount) {
    TRACE("CDrawPoly::MoveHandleTo: no vertex %d of %d\n", handle, m_vertexCount);
    return;
  }
  POINT& vertex = m_vertices[handle - 1];
  if (vertex.x == point.x && vertex.y == point.y) return;
  const CPoint oldCentre = m_rotateCenter;
  vertex = TurnedBack(*this, point);
  UpdateBounds(view);
  if (m_angle == 0.0) return;
  // A turned polygon is drawn as R (v - c) + c. The new bounds moved the
  // centre from c to c'; shifting every vertex by (I - R)(c - c') draws it
  // where it was, and MoveTo then puts the centre at c' plus that shift,
  // which is what the shift assumed. R(c - c') + c' is c turned about c'.
  const CSize shift = oldCentre - RotatePoint(oldCentre.x, oldCentre.y);
  if (shift.cx == 0 && shift.cy == 0) return;
  CRect moved = m_position;
  moved.OffsetRect(shift);
  MoveTo(moved, view);
}

void CDrawPoly::RecenterRotation(POINT, CGraphicsView* view) {
  // The offset that keeps a turned polygon in place is zero here: nothing
  // moves the centre before it is reset.
  m_rotateCenter = m_position.CenterPoint();
  if (view != nullptr)
    view->InvalidateGraphic(this);
  else
    Invalidate();
}

// Hit test

BOOL CDrawPoly::Intersects(const RECT& rect) {
  if (m_vertexCount < 2 || m_vertices == nullptr) return FALSE;
  const CRect query = TurnedBackBounds(*this, rect);
  CRgn region;
  if (!region.CreatePolygonRgn(m_vertices, m_vertexCount, ALTERNATE)) return FALSE;
  return region.RectInRegion(query);
}
