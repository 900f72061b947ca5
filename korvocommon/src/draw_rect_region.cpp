// CDrawRect::GetRegion: the shape as a vision-library region.
#include <mensura/korvovis/region.h>

#include <cmath>

#include "mensura/korvocommon/draw_rect.h"

BOOL CDrawRect::GetRegion(CExtRegion& region) {
  if (m_type != GO_RECT && m_type != GO_ROTRECT && m_type != GO_ELLIPSE) return CGraphicsObj::GetRegion(region);
  // A rectangle dragged backwards covers the same pixels as the normalised one.
  CRect r = GetImageRect();
  r.NormalizeRect();
  if (m_type == GO_RECT) {
    region = CExtRegion(CRectangle1(r.left, r.top, r.right, r.bottom));
    return TRUE;
  }
  // The centre of the shape as drawn: the rectangle's centre turned about the
  // rotation centre, which is the same point unless a handle was dragged
  // since the rotation centre was last reset.
  const double cx = (r.left + r.right) / 2.0;
  const double cy = (r.top + r.bottom) / 2.0;
  const double rx = static_cast<double>(m_rotateCenter.x) - m_origin.x;
  const double ry = static_cast<double>(m_rotateCenter.y) - m_origin.y;
  const double c = std::cos(m_angle);
  const double s = std::sin(m_angle);
  const CPoint2D centre(rx + (cx - rx) * c - (cy - ry) * s, ry + (cx - rx) * s + (cy - ry) * c);
  // The object turns clockwise on the screen for a positive angle, the
  // library's shapes counter-clockwise.
  if (m_type == GO_ROTRECT)
    region = CExtRegion(CRectangle2(centre, r.Width(), r.Height(), -m_angle));
  else
    region = CExtRegion(CEllipse(centre, r.Width(), r.Height(), -m_angle));
  return TRUE;
}
