/*
 * Holds the state graphic objects share, a rectangle with pen, brush and rotation, and supplies
 * default editing, hit testing and archiving. m_position stays unturned; m_angle and
 * m_rotateCenter say how it is shown. Hit testing and handle dragging take points back through
 * ToObjectFrame, while RotatePoint, GetXForm and the bounds functions go the other way. Moving a
 * handle leaves the rotation centre behind until RecenterRotation, MoveTo or RotateByHandle resets
 * it. Result rows are owned here and need SetResultRowCount before SetResultRow.
 */
#include "mensura/korvocommon/graphics_obj.h"

#include <mensura/platform_ui.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "draw_support.h"
#include "mensura/korvocommon/draw_rect.h"
#include "mensura/korvocommon/drawdef.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_SERIAL(CGraphicsObj, CObject, 0)

using mensura::korvocommon::detail::kHalfPi;
using mensura::korvocommon::detail::Normalized;
using mensura::korvocommon::detail::TruncToInt;

namespace {

// The literal constants the rotation handle works with.
constexpr double kPi = 3.1415926;

// Half size of a handle's sensitive square, client pixels.
constexpr int kHandleHalfSize = 4;

// Cursor resources of the handles.
constexpr UINT kCursorDiagonalDown = 249;  // top-left / bottom-right
constexpr UINT kCursorDiagonalUp = 250;    // top-right / bottom-left
constexpr UINT kCursorVertical = 255;
constexpr UINT kCursorHorizontal = 256;

// The rotation of (angle, centre) as a world transform; see GetXForm.
XFORM MakeRotation(double angle, const POINT& centre) {
  // XFORM holds floats, which represent every whole number exactly only up to 2^24, so very large
  // coordinates lose their last digits here.
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const float cx = static_cast<float>(centre.x);
  const float cy = static_cast<float>(centre.y);
  XFORM x;
  x.eM11 = c;
  x.eM12 = s;
  x.eM21 = -s;
  x.eM22 = c;
  // The shift is chosen so that the centre maps to itself. For centre (10, 20) and a quarter turn
  // (c = 0, s = 1) it is (30, 10), and (10, 20) goes to (-20 + 30, 10 + 10) = (10, 20).
  x.eDx = cx - (cx * c - cy * s);
  x.eDy = cy - (cx * s + cy * c);
  return x;
}

CPoint Apply(const XFORM& x, int px, int py) {
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  return CPoint(TruncToInt(fx * x.eM11 + fy * x.eM21 + x.eDx), TruncToInt(fx * x.eM12 + fy * x.eM22 + x.eDy));
}

// Bounding box of the four corners of rect after the transform.
CRect TransformedBounds(const XFORM& x, const RECT& rect) {
  const CPoint corners[4] = {Apply(x, rect.left, rect.top), Apply(x, rect.right, rect.bottom),
                             Apply(x, rect.left, rect.bottom), Apply(x, rect.right, rect.top)};
  // Starts from a real corner, since starting from zeros would pull the origin into the box. The
  // result has ordered edges even when rect is reversed.
  CRect bounds(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
  for (const CPoint& p : corners) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  return bounds;
}

// Consulted only by RotateByHandle. An angle that reaches such an object another way, for example
// from an archive, still counts in the geometry functions.
bool NeverRotates(int type) { return type == GO_POLY || type == GO_LINE || type == GO_HVLINE || type == GO_MARKLINES; }

}  // namespace

// Construction

CGraphicsObj::CGraphicsObj()
    // Fields the archive does not carry get the values a new object has, so
    // that an object read back is selectable and a rake has a usable spacing.
    : m_penOn(1),
      m_pen{PS_INSIDEFRAME, {1, 1}, CDrawDef::GetDefaultPenColor()},
      m_brush{BS_NULL, CDrawDef::GetDefaultBrushColor(), 0},
      m_selectable(1),
      m_lineSpacing(5) {}

// The centre is computed from the parameter, so it does not depend on m_position having been
// initialised already.
CGraphicsObj::CGraphicsObj(const RECT& position)
    : m_rotateCenter(CRect(position).CenterPoint()),
      m_angle(0.0),
      m_penOn(1),
      m_pen{PS_INSIDEFRAME, {1, 1}, CDrawDef::GetDefaultPenColor()},
      m_brushOn(0),
      m_brush{BS_NULL, CDrawDef::GetDefaultBrushColor(), 0},
      m_selectable(1),
      m_locked(0),
      m_position(position),
      m_markMode(0),
      m_lineSpacing(5),
      m_lineDirection(0) {}

CGraphicsObj::~CGraphicsObj() { SetResultRowCount(0); }

// Archive

void CGraphicsObj::Serialize(CArchive& ar) {
  using namespace mensura::korvocommon::detail;
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The order and width of these writes are the archive format, and the loading branch must
    // match them. The pen and brush go out as raw structures, so their memory layout belongs to
    // the format too.
    ar << static_cast<const RECT&>(m_position) << m_angle << static_cast<const POINT&>(m_rotateCenter);
    ar << static_cast<WORD>(m_penOn & 0xFFFF);
    ar.Write(&m_pen, sizeof(m_pen));
    ar << static_cast<WORD>(m_brushOn & 0xFFFF);
    ar.Write(&m_brush, sizeof(m_brush));
    ar << static_cast<WORD>(m_locked & 0xFFFF);
    return;
  }
  // Read into locals and check them before anything changes.
  RECT position;
  double angle = 0.0;
  POINT centre;
  WORD penOn = 0;
  LOGPEN pen;
  WORD brushOn = 0;
  LOGBRUSH brush;
  WORD locked = 0;
  ar >> position >> angle >> centre >> penOn;
  ar.ReadExact(&pen, sizeof(pen));
  ar >> brushOn;
  ar.ReadExact(&brush, sizeof(brush));
  ar >> locked;
  CheckArchivedRect(position, "position");
  CheckArchivedPoint(centre, "rotation centre");
  // An infinite or NaN angle would spoil every sine and cosine taken from it. The exception detail
  // carries a whole number, so 0 is passed in its place.
  if (!std::isfinite(angle)) ThrowBadArchivedValue("angle", 0);
  CheckArchivedRange(pen.lopnWidth.x, 0, kMaxArchivedCoordinate, "pen width");
  CheckArchivedRange(pen.lopnWidth.y, 0, kMaxArchivedCoordinate, "pen width");
  // The reads and checks that can throw are done, so the fields change together or not at all.
  m_position = position;
  m_angle = angle;
  m_rotateCenter = centre;
  m_penOn = penOn;
  m_pen = pen;
  m_brushOn = brushOn;
  m_brush = brush;
  // Only a stored 1 loads as locked; any other value becomes 0.
  m_locked = locked == 1 ? 1 : 0;
}

// Drawing

void CGraphicsObj::Draw(CDC*) {}

// Editing

void CGraphicsObj::MoveTo(const RECT& position, CGraphicsView* view) {
  if (m_locked != 0) return;
  // An unchanged rectangle returns before the centre is reset, so a rotation centre left behind by
  // a handle drag stays where it is.
  if (position == static_cast<const RECT&>(m_position)) return;
  CRect rect(position);
  // The line keeps its longer extent and loses the other; a tie becomes horizontal. For (0,
  // 0)-(30, 8) the top becomes 8, giving a horizontal line at y = 8. The wide type keeps abs from
  // overflowing on the most negative int.
  if (m_type == GO_HVLINE) {
    if (std::abs(static_cast<long long>(rect.Height())) > std::abs(static_cast<long long>(rect.Width())))
      rect.left = rect.right;
    else
      rect.top = rect.bottom;
  }
  // The old area is taken before the rotation centre moves: a turned
  // object's area depends on its centre.
  if (view != nullptr) view->InvalidateGraphic(this);
  m_position = rect;
  m_rotateCenter = rect.CenterPoint();
  if (view != nullptr) view->InvalidateGraphic(this);
}

// The result depends on selected: an unselected object gives 1 for a hit on its body, while for a
// selected one 1 is the first handle and the body is kHandleBody. Zero is a miss in both cases.
int CGraphicsObj::HitTest(POINT point, CGraphicsView* view, BOOL selected) {
  const CPoint p = ToObjectFrame(point);
  const CRect body = Normalized(m_position);
  if (!selected) return body.PtInRect(p) ? 1 : 0;
  const int count = GetHandleCount();
  // Handles come before the body because their squares overlap it. Where squares overlap each
  // other, as on a tiny object, the lowest number wins.
  for (int i = 1; i <= count; ++i) {
    if (Normalized(GetHandleRect(i, view)).PtInRect(p)) return i;
  }
  return body.PtInRect(p) ? kHandleBody : 0;
}

// Handles run clockwise from the top-left corner: odd numbers are corners, even numbers are edge
// middles. MoveHandleTo, GetHandle and GetHandleCursor share this numbering.
int CGraphicsObj::GetHandleCount() { return 8; }

void CGraphicsObj::MoveHandleTo(int handle, POINT point, CGraphicsView* view) {
  const CPoint p = ToObjectFrame(point);
  // The rectangle is not normalised afterwards, so a handle keeps its number when dragged past the
  // opposite edge: with left 10, moving handle 4 to x = 5 leaves right at 5. Code that needs
  // ordered edges must normalise a copy.
  CRect rect = m_position;
  switch (handle) {
    case 1:
      rect.left = p.x;
      rect.top = p.y;
      break;
    case 2:
      rect.top = p.y;
      break;
    case 3:
      rect.right = p.x;
      rect.top = p.y;
      break;
    case 4:
      rect.right = p.x;
      break;
    case 5:
      rect.right = p.x;
      rect.bottom = p.y;
      break;
    case 6:
      rect.bottom = p.y;
      break;
    case 7:
      rect.left = p.x;
      rect.bottom = p.y;
      break;
    case 8:
      rect.left = p.x;
      break;
    default:
      TRACE("CGraphicsObj::MoveHandleTo: no handle %d, moving handle 1\n", handle);
      rect.left = p.x;
      rect.top = p.y;
      break;
  }
  // The old area is repainted too: a fast drag may shrink the object by more
  // than the margin the view adds around it.
  if (view != nullptr) view->InvalidateGraphic(this);
  // m_rotateCenter stays put, so the following points of a drag are turned back about the same
  // centre.
  m_position = rect;
  if (view != nullptr) view->InvalidateGraphic(this);
}

CPoint CGraphicsObj::GetHandle(int handle) {
  const CRect& r = m_position;
  // Halving the signed width also works on a reversed rectangle: left 50 and right 10 give 50 - 20
  // = 30.
  const int xCentre = r.left + r.Width() / 2;
  const int yCentre = r.top + r.Height() / 2;
  switch (handle) {
    case 1:
      return CPoint(r.left, r.top);
    case 2:
      return CPoint(xCentre, r.top);
    case 3:
      return CPoint(r.right, r.top);
    case 4:
      return CPoint(r.right, yCentre);
    case 5:
      return CPoint(r.right, r.bottom);
    case 6:
      return CPoint(xCentre, r.bottom);
    case 7:
      return CPoint(r.left, r.bottom);
    case 8:
      return CPoint(r.left, yCentre);
    default:
      TRACE("CGraphicsObj::GetHandle: no handle %d, using handle 1\n", handle);
      return CPoint(r.left, r.top);
  }
}

HCURSOR CGraphicsObj::GetHandleCursor(int handle) {
  const CRect& r = m_position;
  // Exactly one reversed axis mirrors the diagonal cursors; a zero width or
  // height counts as in order.
  const bool mirrored = (r.left > r.right && r.top < r.bottom) || (r.left < r.right && r.top > r.bottom);
  UINT id = IDC_MOVE4WAY_CURSOR;
  switch (handle) {
    case 1:
    case 5:
      // With handle 5 dragged past the left edge it sits at the bottom left, so it needs the other
      // diagonal.
      id = mirrored ? kCursorDiagonalUp : kCursorDiagonalDown;
      break;
    case 3:
    case 7:
      id = mirrored ? kCursorDiagonalDown : kCursorDiagonalUp;
      break;
    case 2:
    case 6:
      id = kCursorVertical;
      break;
    case 4:
    case 8:
      id = kCursorHorizontal;
      break;
    case kHandleSecond:
      return AfxGetApp()->LoadStandardCursor(IDC_ARROW);
    case kHandleTurn:
    case kHandleBody:
      break;
    default:
      TRACE("CGraphicsObj::GetHandleCursor: no handle %d, using the move cursor\n", handle);
      break;
  }
  return AfxGetApp()->LoadCursor(id);
}

void CGraphicsObj::RecenterRotation(POINT, CGraphicsView* view) {
  // The angle is kept, so a turned object whose centre had been left behind is shown in a
  // different place afterwards.
  m_rotateCenter = m_position.CenterPoint();
  if (view != nullptr)
    view->InvalidateGraphic(this);
  else
    Invalidate();
}

BOOL CGraphicsObj::Intersects(const RECT& rect) {
  // Turns the query back instead of the object, then takes its bounding box. For a turned object
  // that box is larger than the query, so a near miss can count as a hit. An object without width
  // or height never intersects.
  CRect query = TransformedBounds(MakeRotation(-m_angle, m_rotateCenter), rect);
  query.NormalizeRect();
  CRect common;
  return common.IntersectRect(&query, Normalized(m_position)) ? TRUE : FALSE;
}

// The object must come from new and must not be used after the call. No list is updated here;
// CGraphicsDoc::Remove unlinks an object before deleting it.
void CGraphicsObj::Remove() { delete this; }

BOOL CGraphicsObj::QueryEnable(int, int, int) { return TRUE; }

int CGraphicsObj::QueryOpen(void*) { return 0; }

void CGraphicsObj::RotateByHandle(const POINT& point, const POINT& ref, int) {
  if (NeverRotates(m_type)) return;
  m_rotateCenter = m_position.CenterPoint();
  const int cx = m_rotateCenter.x;
  const int cy = m_rotateCenter.y;
  // A pointer straight above or below the centre would divide by zero below, so the angle keeps
  // its value. The centre has been reset by then.
  if (point.x == cx || ref.x == cx) return;
  const long long dx = static_cast<long long>(point.x) - cx;
  const long long dy = static_cast<long long>(point.y) - cy;
  // atan cannot tell opposite directions apart, so the sign of dx picks the half turn. From centre
  // (0, 0), pointer (10, 10) has slope 0.785 and gives about 2.356, or 135 degrees; (-10, -10) has
  // the same slope and gives -0.785, or -45 degrees.
  const double slope = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
  // The clockwise angle from straight up to the pointer direction.
  if (dy == 0 && dx > 0)
    m_angle = kHalfPi;
  else if (dy == 0 && dx < 0)
    m_angle = -kHalfPi;
  else if (dx > 0)
    m_angle = slope - kHalfPi + kPi;
  else
    m_angle = slope - kHalfPi;
  TRACE("\n(     %f     )", m_angle);
}

void CGraphicsObj::SetImage(VisImage*) {}

void CGraphicsObj::SetMarkerLines(int, const float*, const float*, double) {}

// Returns a new object the caller must delete, or null after a message box for a type not listed.
CGraphicsObj* CGraphicsObj::Clone() {
  switch (m_type) {
    case GO_RECT:
    case GO_ELLIPSE:
    case GO_ROTRECT:
    case GO_RAKE:
    case GO_CROSS:
      break;
    default:
      AfxMessageBox("Not support CGraphicsObj Type");
      return nullptr;
  }
  // The copy is a CDrawRect for each of these types, and m_type carries the kind. The lock, mark
  // fields and result rows are not copied and keep what the constructor gave them.
  auto* copy = new CDrawRect();
  copy->m_position = m_position;
  copy->m_rotateCenter = m_rotateCenter;
  copy->m_angle = m_angle;
  copy->m_origin = m_origin;
  copy->m_penOn = m_penOn;
  copy->m_pen = m_pen;
  copy->m_brushOn = m_brushOn;
  copy->m_brush = m_brush;
  copy->m_type = m_type;
  copy->m_selectable = m_selectable;
  return copy;
}

BOOL CGraphicsObj::GetRegion(CExtRegion&) {
  AfxMessageBox("Not Support CGraphicsObj Type");
  return FALSE;
}

BOOL CGraphicsObj::SetCircleRect(int x, int y, int r) {
  // Radius 5 about (20, 30) gives (15, 25)-(25, 35). Neither this nor SetRect moves
  // m_rotateCenter, so a turned object needs RecenterRotation afterwards to turn about its new
  // middle.
  m_position.SetRect(x - r, y - r, x + r, y + r);
  Invalidate();
  return TRUE;
}

BOOL CGraphicsObj::SetRect(const RECT& rect) {
  m_position = rect;
  Invalidate();
  return TRUE;
}

bool CGraphicsObj::GetText(CString&) { return false; }

void CGraphicsObj::SetFont(LOGFONT, CGraphicsView*) {}

void CGraphicsObj::SetPair(int, int) {}

// Placement and attributes

CRect CGraphicsObj::GetImageRect() const { return m_position - m_origin; }

void CGraphicsObj::SetLineColor(COLORREF color) {
  // Invalidate repaints nothing, so the caller has to refresh the view after this and the other
  // attribute setters.
  m_pen.lopnColor = color;
  Invalidate();
}

void CGraphicsObj::SetFillColor(COLORREF color) {
  m_brush.lbColor = color;
  Invalidate();
}

void CGraphicsObj::SetLineWidth(int width) {
  // Zero or less switches the pen off and keeps the old width. Otherwise ten times the width is
  // stored, 3 as 30, capped at the largest width Serialize accepts; comparing before multiplying
  // avoids overflow.
  m_penOn = width > 0 ? 1 : 0;
  if (width > 0) {
    const int scaled = width > mensura::korvocommon::detail::kMaxArchivedCoordinate / 10
                           ? mensura::korvocommon::detail::kMaxArchivedCoordinate
                           : width * 10;
    m_pen.lopnWidth.x = scaled;
    m_pen.lopnWidth.y = scaled;
  }
  Invalidate();
}

// An object has no link to its document; repaints go through a view.
void CGraphicsObj::Invalidate() { AssertValid(); }

// Rotation geometry

void CGraphicsObj::GetXForm(XFORM& xform) const { xform = MakeRotation(m_angle, m_rotateCenter); }

CPoint CGraphicsObj::ToObjectFrame(POINT point) const {
  // The inverse of the transform in GetXForm, computed in double. With centre (0, 0) and a quarter
  // turn, the shown point (-10, 5) comes back to about (5, 10).
  const double a = -m_angle;
  const double cx = m_rotateCenter.x;
  const double cy = m_rotateCenter.y;
  const double dx = point.x - cx;
  const double dy = point.y - cy;
  return CPoint(TruncToInt(cx + dx * std::cos(a) - dy * std::sin(a)),
                TruncToInt(cy + dx * std::sin(a) + dy * std::cos(a)));
}

CPoint CGraphicsObj::RotatePoint(int x, int y) const { return Apply(MakeRotation(m_angle, m_rotateCenter), x, y); }

CRect CGraphicsObj::GetRotatedBounds(RECT rect) const {
  return TransformedBounds(MakeRotation(m_angle, m_rotateCenter), rect);
}

void CGraphicsObj::GetDisplayBounds(RECT& bounds) const {
  // An unturned object skips the float transform and keeps its exact coordinates.
  bounds = m_angle != 0.0 ? GetRotatedBounds(m_position) : Normalized(m_position);
}

CRect CGraphicsObj::GetHandleRect(int handle, CGraphicsView* view) {
  // The centre lies in the unturned frame, so a point must go through ToObjectFrame before it is
  // compared with this square, as HitTest does.
  CPoint centre = GetHandle(handle);
  if (view == nullptr) {
    // Without a view the square is taken at zoom 1.
    TRACE("CGraphicsObj::GetHandleRect: no view\n");
    return CRect(centre.x - kHandleHalfSize, centre.y - kHandleHalfSize, centre.x + kHandleHalfSize,
                 centre.y + kHandleHalfSize);
  }
  view->LogicalToDevice(centre);
  CRect square(centre.x - kHandleHalfSize, centre.y - kHandleHalfSize, centre.x + kHandleHalfSize,
               centre.y + kHandleHalfSize);
  // The last client pixel inside the square, in logical units: at a zoom
  // above one the whole square may round to fewer logical units than it
  // covers (to none from about 9), so the square reaches at least one unit
  // past where its last pixel lands and every press inside it grabs.
  CPoint last(square.right - 1, square.bottom - 1);
  view->DeviceToLogical(square);
  view->DeviceToLogical(last);
  // If left, right and last all land on 12, right becomes 13 and PtInRect, which leaves out the
  // right edge, accepts 12.
  square.right = std::max(square.right, last.x + 1);
  square.bottom = std::max(square.bottom, last.y + 1);
  return square;
}

// Result points

void CGraphicsObj::SetResultRowCount(int n) {
  // Existing rows are dropped even when n equals the current count. Row pointers taken earlier are
  // invalid after this.
  for (int i = 0; i < m_resultRowCount; ++i) delete[] m_resultRows[i];
  delete[] m_resultRows;
  delete[] m_resultCounts;
  m_resultRows = nullptr;
  m_resultCounts = nullptr;
  // The count stays 0 until both arrays exist, so if new throws, the destructor visits no rows and
  // still frees what was allocated.
  m_resultRowCount = 0;
  if (n <= 0) return;
  // The parentheses zero the array, so a row that was never set is a null pointer, which delete[]
  // accepts.
  m_resultRows = new POINT*[static_cast<size_t>(n)]();
  m_resultCounts = new int[static_cast<size_t>(n)]();
  m_resultRowCount = n;
}

int CGraphicsObj::SetResultRow(int row, const float* xs, const float* ys, int n) {
  if (n <= 0 || xs == nullptr || ys == nullptr) return 0;
  if (row < 0 || row >= m_resultRowCount) return 0;
  // The new points are complete before the old row is freed, so a failed allocation leaves that
  // row as it was.
  auto* points = new POINT[static_cast<size_t>(n)];
  for (int i = 0; i < n; ++i) points[i] = POINT{TruncToInt(xs[i]), TruncToInt(ys[i])};
  delete[] m_resultRows[row];
  m_resultRows[row] = points;
  m_resultCounts[row] = n;
  return n;
}
