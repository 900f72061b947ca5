/*
 * Checks values loaded from an archive, turns geometry about an object's rotation centre, and
 * brackets drawing so that a device context gets its state back. The range checks go from
 * rectangle to point to single value, and a failure ends in a CArchiveException. The scoped
 * classes change the context in a constructor or setter and undo it in the destructor, so the
 * context must outlive them.
 */
#include "draw_support.h"

#include <climits>
#include <cmath>

#include "mensura/korvocommon/graphics_obj.h"

namespace mensura::korvocommon::detail {

void ThrowBadArchivedValue(const char* what, long long value) {
  CString detail;
  detail.Format("graphic object: %s out of range (%lld)", what, value);
  AfxThrowArchiveException(CArchiveException::genericException, CString(), detail);
}

void CheckArchivedRange(long long value, long long lo, long long hi, const char* what) {
  if (value < lo || value > hi) ThrowBadArchivedValue(what, value);
}

void CheckArchivedPoint(const POINT& p, const char* what) {
  CheckArchivedRange(p.x, -kMaxArchivedCoordinate, kMaxArchivedCoordinate, what);
  CheckArchivedRange(p.y, -kMaxArchivedCoordinate, kMaxArchivedCoordinate, what);
}

// The order of the edges is not checked: a rectangle with left greater than right passes if its
// corners are in range.
void CheckArchivedRect(const RECT& r, const char* what) {
  CheckArchivedPoint(POINT{r.left, r.top}, what);
  CheckArchivedPoint(POINT{r.right, r.bottom}, what);
}

void DrawnCentre(const CGraphicsObj& obj, const RECT& imageRect, double& x, double& y) {
  const double cx = (static_cast<double>(imageRect.left) + imageRect.right) / 2.0;
  const double cy = (static_cast<double>(imageRect.top) + imageRect.bottom) / 2.0;
  // Subtracting m_origin brings the rotation centre into the image coordinates of imageRect. With
  // that centre at (0, 0), a rectangle centred on (5, 10) and a quarter turn, the result is about
  // (-10, 5).
  const double rx = static_cast<double>(obj.m_rotateCenter.x) - obj.m_origin.x;
  const double ry = static_cast<double>(obj.m_rotateCenter.y) - obj.m_origin.y;
  const double c = std::cos(obj.m_angle);
  const double s = std::sin(obj.m_angle);
  x = rx + (cx - rx) * c - (cy - ry) * s;
  y = ry + (cx - rx) * s + (cy - ry) * c;
}

CPoint TurnedBack(CGraphicsObj& obj, POINT p) {
  const double angle = obj.m_angle;
  // RotatePoint reads m_angle, so the sign is flipped for that one call and must be put back
  // before returning.
  obj.m_angle = -angle;
  const CPoint turned = obj.RotatePoint(p.x, p.y);
  obj.m_angle = angle;
  return turned;
}

CRect TurnedBackBounds(CGraphicsObj& obj, const RECT& rect) {
  const double angle = obj.m_angle;
  obj.m_angle = -angle;
  CRect bounds = obj.GetRotatedBounds(rect);
  obj.m_angle = angle;
  bounds.NormalizeRect();
  return bounds;
}

ScopedObjectRotation::ScopedObjectRotation(CDC* dc, const CGraphicsObj& obj, bool active) : m_dc(dc) {
  if (!active || dc == nullptr || !dc->GetWorldTransform(&m_saved)) return;
  XFORM rotation;
  obj.GetXForm(rotation);
  XFORM combined;
  // m_installed is set only once the combined transform is in place, so after a failure the
  // destructor leaves the context alone.
  if (CombineTransform(&combined, &rotation, &m_saved) && dc->SetWorldTransform(&combined)) m_installed = true;
}

ScopedObjectRotation::~ScopedObjectRotation() {
  if (m_installed) m_dc->SetWorldTransform(&m_saved);
}

ScopedDcState::ScopedDcState(CDC* dc) : m_dc(dc) {}

ScopedDcState::~ScopedDcState() {
  if (m_ropSaved) m_dc->SetROP2(m_oldRop);
  if (m_oldBrush != nullptr) m_dc->SelectObject(m_oldBrush);
  if (m_oldPen != nullptr) m_dc->SelectObject(m_oldPen);
}

void ScopedDcState::SelectPen(CPen* pen, bool on) {
  CGdiObject* old = on && pen != nullptr ? m_dc->SelectObject(pen) : m_dc->SelectStockObject(NULL_PEN);
  // Only the first call keeps what it replaced; later calls replace a pen this guard selected
  // itself.
  if (!m_penSaved) {
    m_oldPen = old;
    m_penSaved = true;
  }
}

void ScopedDcState::SelectBrush(CBrush* brush, bool on) {
  CGdiObject* old = on && brush != nullptr ? m_dc->SelectObject(brush) : m_dc->SelectStockObject(NULL_BRUSH);
  if (!m_brushSaved) {
    m_oldBrush = old;
    m_brushSaved = true;
  }
}

void ScopedDcState::SetROP2(int rop) {
  const int old = m_dc->SetROP2(rop);
  if (!m_ropSaved) {
    m_oldRop = old;
    m_ropSaved = true;
  }
}

ScopedObjectPaint::ScopedObjectPaint(CDC* dc, const CGraphicsObj& obj) : m_state(dc) {
  // Both are created before either is selected, so a failure leaves the context unchanged.
  if (!m_brush.CreateBrushIndirect(&obj.m_brush) || !m_pen.CreatePenIndirect(&obj.m_pen)) return;
  m_state.SelectBrush(&m_brush, obj.m_brushOn != 0);
  m_state.SelectPen(&m_pen, obj.m_penOn != 0);
  m_selected = true;
}

}  // namespace mensura::korvocommon::detail
