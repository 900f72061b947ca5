// CDrawRect::GetRegion: the shape as a vision-library region.
#include <mensura/korvovis/region.h>

#include "draw_support.h"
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
  // The centre of the shape as drawn.
  double cx = 0.0;
  double cy = 0.0;
  mensura::korvocommon::detail::DrawnCentre(*this, r, cx, cy);
  const CPoint2D centre(cx, cy);
  // The object turns clockwise on the screen for a positive angle, the
  // library's shapes counter-clockwise.
  if (m_type == GO_ROTRECT)
    region = CExtRegion(CRectangle2(centre, r.Width(), r.Height(), -m_angle));
  else
    region = CExtRegion(CEllipse(centre, r.Width(), r.Height(), -m_angle));
  return TRUE;
}
