// CGraphicsView's display operations: marks built from plain numbers in
// image coordinates and placed at the document origin, so that they sit on
// the image however it is panned or zoomed.
#include <mensura/korvocommon/draw_rect.h>
#include <mensura/korvocommon/graphics_doc.h>
#include <mensura/korvocommon/graphics_view.h>

namespace {

// Fill as the marks store it: a solid brush that is drawn, or a null brush
// that is not.
void SetFill(CGraphicsObj* obj, BOOL fill, COLORREF fillColor) {
  if (fill) {
    obj->m_brushOn = 1;
    obj->m_brush.lbStyle = BS_SOLID;
    obj->m_brush.lbColor = fillColor;
  } else {
    obj->m_brushOn = 0;
    obj->m_brush.lbStyle = BS_NULL;
  }
}

}  // namespace

void CGraphicsView::PlaceAtOrigin(CGraphicsObj* obj) {
  const CPoint origin = GetDocument()->GetOrigin();
  obj->SetOrigin(origin);
  CRect position = obj->m_position;
  position.OffsetRect(origin);
  obj->MoveTo(position, this);
}

CGraphicsObj* CGraphicsView::AppendDisplayed(CGraphicsObj* obj, bool overlay) {
  CGraphicsDoc* doc = GetDocument();
  (overlay ? doc->m_overlays : doc->m_objects).AddTail(obj);
  InvalidateGraphic(obj);
  return obj;
}

CGraphicsObj* CGraphicsView::DisplayRectangle(CRect rect, COLORREF lineColor, BOOL fill, COLORREF fillColor,
                                              BOOL overlay) {
  if (GetDocument() == nullptr) return nullptr;
  auto* obj = new CDrawRect(rect);
  obj->SetType(GO_RECT);
  if (!overlay) PlaceAtOrigin(obj);
  obj->m_pen.lopnColor = lineColor;
  SetFill(obj, fill, fillColor);
  return AppendDisplayed(obj, overlay != FALSE);
}

CGraphicsObj* CGraphicsView::DisplayEllipse(int cx, int cy, int rx, int ry, double angle, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  // Top-left plus the full size, so the width is exactly 2 rx.
  auto* obj = new CDrawRect(CRect(CPoint(cx - rx, cy - ry), CSize(2 * rx, 2 * ry)));
  obj->SetType(GO_ELLIPSE);
  obj->m_angle = angle;
  PlaceAtOrigin(obj);
  obj->m_pen.lopnColor = lineColor;
  return AppendDisplayed(obj, false);
}
