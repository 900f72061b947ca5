// CGraphicsView's display operations: marks built from plain numbers in
// image coordinates and placed at the document origin, so that they sit on
// the image however it is panned or zoomed.
#include <mensura/korvocommon/draw_circle.h>
#include <mensura/korvocommon/draw_poly.h>
#include <mensura/korvocommon/draw_rect.h>
#include <mensura/korvocommon/draw_text.h>
#include <mensura/korvocommon/graphics_doc.h>
#include <mensura/korvocommon/graphics_view.h>

#include <algorithm>
#include <cmath>

#include "draw_support.h"

using mensura::drawobj::TruncToInt;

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

CGraphicsObj* CGraphicsView::DisplayCircle(int cx, int cy, int r, int ringWidth, double startAngle, double endAngle,
                                           COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  auto* obj = new CDrawCircle(CRect(cx - r, cy - r, cx + r, cy + r), ringWidth, startAngle, endAngle);
  PlaceAtOrigin(obj);
  obj->m_pen.lopnColor = lineColor;
  return AppendDisplayed(obj, false);
}

CGraphicsObj* CGraphicsView::DisplayPolygon(const POINT* points, int count, COLORREF lineColor, int cx, int cy,
                                            double angle, double scale) {
  if (points == nullptr || count < 1 || GetDocument() == nullptr) return nullptr;
  CRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) {
    bounds.left = std::min(bounds.left, points[i].x);
    bounds.top = std::min(bounds.top, points[i].y);
    bounds.right = std::max(bounds.right, points[i].x);
    bounds.bottom = std::max(bounds.bottom, points[i].y);
  }
  auto* poly = new CDrawPoly(bounds);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    const double dx = static_cast<double>(points[i].x) - cx;
    const double dy = static_cast<double>(points[i].y) - cy;
    // Truncation after adding a half rounds half up only for offsets >= 0.
    const int x = TruncToInt((c * dx + s * dy) * scale + 0.5);
    const int y = TruncToInt((-s * dx + c * dy) * scale + 0.5);
    poly->AddPoint(CPoint(cx + x, cy + y), this);
  }
  poly->SetType(GO_POLY);
  PlaceAtOrigin(poly);
  poly->m_pen.lopnColor = lineColor;
  return AppendDisplayed(poly, false);
}

CDrawText* CGraphicsView::DisplayText(const CString& text, CRect rect, COLORREF textColor, BOOL overlay) {
  if (GetDocument() == nullptr) return nullptr;
  auto* obj = new CDrawText(rect);
  obj->SetLineColor(textColor);
  obj->SetText(text, this);
  obj->FitFontToRect(this);
  if (!overlay) PlaceAtOrigin(obj);
  AppendDisplayed(obj, overlay != FALSE);
  return obj;
}

BOOL CGraphicsView::ModifyText(CDrawText* obj, const CString& text, CRect rect, COLORREF textColor, int) {
  CGraphicsDoc* doc = GetDocument();
  if (doc == nullptr || obj == nullptr || (!doc->ContainsOverlay(obj) && !doc->ContainsObject(obj))) return FALSE;
  obj->SetLineColor(textColor);
  obj->SetText(text, this);
  // The font is fitted to the rectangle the text will have, not the one it
  // is leaving.
  obj->m_position = rect;
  obj->FitFontToRect(this);
  Invalidate(TRUE);
  return TRUE;
}
