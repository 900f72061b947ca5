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

using mensura::korvocommon::detail::TruncToInt;

namespace {

// Fill as the marks store it: a solid brush that is drawn, or a null brush
// that is not.
void SetFill(CGraphicsObj* obj, BOOL fill, COLORREF fillColor) {
  // Style and flag change together. Without a fill the given colour is ignored and the brush keeps
  // its old one.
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

// Turns image coordinates into document coordinates and records the origin used, so GetImageRect
// can undo it. With origin (30, 20), a rectangle (10, 10, 50, 40) becomes (40, 30, 80, 60). Call
// it once per object, since a second call would add the origin again.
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
  // An overlay keeps the rectangle as given, in line with MoveAllObjects leaving overlays alone.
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
  // The angle is set before the object is first invalidated, so the repainted area is that of the
  // turned ellipse.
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
  // This box covers the points as passed in, before they are turned and scaled.
  CRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) {
    bounds.left = std::min(bounds.left, points[i].x);
    bounds.top = std::min(bounds.top, points[i].y);
    bounds.right = std::max(bounds.right, points[i].x);
    bounds.bottom = std::max(bounds.bottom, points[i].y);
  }
  auto* poly = new CDrawPoly(bounds);
  // Points turn about (cx, cy) in the opposite sense to an object's m_angle: here a positive angle
  // goes anticlockwise on screen. With centre (100, 100), a quarter turn and scale 2, the point
  // (90, 100) goes to (100, 120).
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    const double dx = static_cast<double>(points[i].x) - cx;
    const double dy = static_cast<double>(points[i].y) - cy;
    // Truncation after adding a half rounds half up only for offsets >= 0.
    const int x = TruncToInt((c * dx + s * dy) * scale + 0.5);
    const int y = TruncToInt((-s * dx + c * dy) * scale + 0.5);
    // Points go in as image coordinates, before PlaceAtOrigin; one added after it would have to
    // include the origin already.
    poly->AddPoint(CPoint(cx + x, cy + y), this);
  }
  poly->SetType(GO_POLY);
  PlaceAtOrigin(poly);
  poly->m_pen.lopnColor = lineColor;
  return AppendDisplayed(poly, false);
}

// Callers must have checked that there is a document, because PlaceAtOrigin uses it
// unconditionally. The concrete type is returned so that they can set further fields.
CDrawRect* CGraphicsView::DisplayShape(const CRect& rect, int type, COLORREF lineColor) {
  auto* obj = new CDrawRect(rect);
  // The type comes before placement because MoveTo treats some types differently.
  obj->SetType(type);
  PlaceAtOrigin(obj);
  obj->m_pen.lopnColor = lineColor;
  AppendDisplayed(obj, false);
  return obj;
}

CGraphicsObj* CGraphicsView::DisplayLine(int x1, int y1, int x2, int y2, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  // The rectangle carries the two end points in order and is not normalised; sorting its edges
  // would turn a rising line into a falling one.
  return DisplayShape(CRect(x1, y1, x2, y2), GO_LINE, lineColor);
}

CGraphicsObj* CGraphicsView::DisplayMarkLines(CRect rect, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  return DisplayShape(rect, GO_MARKLINES, lineColor);
}

CGraphicsObj* CGraphicsView::DisplayMarkLines(int x1, int y1, int x2, int y2, COLORREF lineColor) {
  return DisplayMarkLines(CRect(x1, y1, x2, y2), lineColor);
}

CGraphicsObj* CGraphicsView::DisplayRotRect(CRect rect, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  return DisplayShape(rect, GO_ROTRECT, lineColor);
}

CGraphicsObj* CGraphicsView::DisplayRake(CRect rect, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  return DisplayShape(rect, GO_RAKE, lineColor);
}

CGraphicsObj* CGraphicsView::DisplayRakeMarks(CRect rect, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  CDrawRect* obj = DisplayShape(rect, GO_RAKE, lineColor);
  // Setting this after the object is listed is early enough, since invalidating only queues a
  // repaint.
  obj->m_markMode = 1;
  return obj;
}

CGraphicsObj* CGraphicsView::DisplayCross(int cx, int cy, int r, COLORREF lineColor) {
  if (GetDocument() == nullptr) return nullptr;
  return DisplayShape(CRect(CPoint(cx - r, cy - r), CSize(2 * r, 2 * r)), GO_CROSS, lineColor);
}

// Builds a new mark from src by its type and leaves src unchanged. Its rectangle is taken as image
// coordinates, because the methods called here add the document origin. Other types show a message
// and give null.
CGraphicsObj* CGraphicsView::display_GraphicsObj(CGraphicsObj* src, COLORREF lineColor) {
  if (src == nullptr || GetDocument() == nullptr) return nullptr;
  const CRect& r = src->m_position;
  switch (src->GetType()) {
    case GO_RECT:
      // The fill colour has no effect here because fill is FALSE.
      return DisplayRectangle(r, lineColor, FALSE, 0x8000, FALSE);
    case GO_ELLIPSE:
      // Half sizes are whole numbers, so an ellipse 11 wide is shown with rx = 5, that is 10 wide.
      return DisplayEllipse(src->m_rotateCenter.x, src->m_rotateCenter.y, r.Width() / 2, r.Height() / 2, src->m_angle,
                            lineColor);
    case GO_ROTRECT:
      return DisplayRotRect(r, lineColor);
    case GO_RAKE:
      return DisplayRake(r, lineColor);
    default:
      AfxMessageBox("display_GraphicsObj not support type", MB_OK);
      return nullptr;
  }
}

BOOL CGraphicsView::ModifyGraphic(CGraphicsObj* obj, CRect rect, COLORREF lineColor, BOOL fill, COLORREF fillColor) {
  CGraphicsDoc* doc = GetDocument();
  // The pointer is looked up in the document before it is used, so one the document no longer
  // holds gives FALSE.
  if (doc == nullptr || (!doc->ContainsOverlay(obj) && !doc->ContainsObject(obj))) return FALSE;
  // The rectangle is stored directly, without the lock check and axis snapping of MoveTo, and no
  // origin is added: the caller passes document coordinates.
  obj->m_position = rect;
  // A turned mark turns about the centre of its new rectangle; the old
  // centre would show it away from where it was put.
  obj->m_rotateCenter = rect.CenterPoint();
  SetFill(obj, fill, fillColor);
  obj->m_pen.lopnColor = lineColor;
  Invalidate(TRUE);
  return TRUE;
}

bool CGraphicsView::IsRemovable(const CGraphicsObj* obj) {
  CGraphicsDoc* doc = GetDocument();
  return doc != nullptr && obj != nullptr &&
         (doc->ContainsObject(obj) || doc->m_binPoints.CObList::Find(obj) != nullptr);
}

// TRUE means the request was passed to the document, not that an object was found and removed.
BOOL CGraphicsView::RemoveGraphic(CGraphicsObj* obj) {
  CGraphicsDoc* doc = GetDocument();
  if (obj == nullptr || doc == nullptr) return FALSE;
  // Its pixels stay on the screen until their area is painted again.
  if (IsRemovable(obj)) InvalidateGraphic(obj);
  doc->Remove(obj);
  return TRUE;
}

void CGraphicsView::DeleteGraphic(CGraphicsObj* obj) { RemoveGraphic(obj); }

CDrawText* CGraphicsView::DisplayText(const CString& text, CRect rect, COLORREF textColor, BOOL overlay) {
  if (GetDocument() == nullptr) return nullptr;
  auto* obj = new CDrawText(rect);
  obj->SetLineColor(textColor);
  obj->SetText(text, this);
  // Fitting needs both the text and the rectangle, so it follows SetText. Placing the object
  // afterwards only shifts the rectangle and keeps its size.
  obj->FitFontToRect(this);
  if (!overlay) PlaceAtOrigin(obj);
  AppendDisplayed(obj, overlay != FALSE);
  return obj;
}

BOOL CGraphicsView::ModifyText(CDrawText* obj, const CString& text, CRect rect, COLORREF textColor, int) {
  CGraphicsDoc* doc = GetDocument();
  // As in ModifyGraphic, the object must be among the overlays or objects before it is touched,
  // and rect is stored without adding the origin.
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
