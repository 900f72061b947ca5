/*
 * Turns a press, drag and release into a new CDrawRect whose type follows from the tool's kind.
 * The press adds a zero-size shape to the document, selects it and sets the shared drag state;
 * moves are then forwarded to the selection tool. The release either keeps the shape or, for a
 * mere click, removes it again.
 */
#include "mensura/korvocommon/rect_tool.h"

#include <cstdlib>

#include "mensura/korvocommon/draw_rect.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/select_tool.h"
#include "select_support.h"

namespace {

// The shape the current press created, until its release. A click removes
// this shape and no other: a gesture that created nothing (the bitmap tool)
// or whose shape has left the document removes nothing.
CGraphicsObj* s_newShape = nullptr;

// A release this close to the press (client pixels, on both axes) is a click.
constexpr int kClickSlop = 8;

}  // namespace

CRectTool::CRectTool(int kind) : CDrawTool(kind) {}

// Kinds without a case, such as the bitmap tool's 8, give 0.
int CRectTool::TypeForKind(int kind) {
  switch (kind) {
    case 1:
      return GO_LINE;
    case 2:
      return GO_HVLINE;
    case 3:
      return GO_RECT;
    case 4:
      return GO_ROUNDRECT;
    case 5:
      return GO_ELLIPSE;
    case 9:
      return GO_MARKLINES;
    case 10:
      return GO_ROTRECT;
    case 11:
      return GO_RAKE;
    default:
      return 0;
  }
}

// The shape must already have its type. From here the document's list holds it, and s_newShape
// only refers to it.
void CRectTool::StartShape(CGraphicsView* view, CGraphicsObj* shape, const CPoint& logical) {
  CGraphicsDoc* doc = view->GetDocument();
  shape->SetOrigin(doc->GetOrigin());
  doc->GetObjects()->AddTail(shape);
  view->SelectGraphic(shape, FALSE);
  s_newShape = shape;
  s_selectMode = size;
  s_dragHandle = 1;
  s_lastLogical = logical;
}

void CRectTool::FinishShape(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CGraphicsObj* shape = s_newShape;
  // Cleared before anything else, so a later release without a new shape cannot remove this one.
  s_newShape = nullptr;
  CSelectTool& select = mensura::tools::SelectionTool();
  // With a press at (100, 100), a release at (108, 92) is a click, while (109, 100) keeps the
  // shape.
  if (std::abs(point.x - s_downPoint.x) <= kClickSlop && std::abs(point.y - s_downPoint.y) <= kClickSlop) {
    CGraphicsDoc* doc = view->GetDocument();
    if (shape != nullptr && doc->ContainsObject(shape)) {
      view->InvalidateGraphic(shape);
      doc->Remove(shape);
      view->SelectGraphic(nullptr, FALSE);
      // Replayed as a selection press only after the removal, so it cannot land on the discarded
      // shape.
      select.OnLButtonDown(view, nFlags, point);
    }
  }
  select.OnLButtonUp(view, nFlags, point);
}

void CRectTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  CPoint local = point;
  view->DeviceToLogical(local);
  auto* shape = new CDrawRect(CRect(local, CSize(0, 0)));
  shape->SetType(TypeForKind(m_kind));
  StartShape(view, shape, local);
}

void CRectTool::OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) { FinishShape(view, nFlags, point); }

void CRectTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  SetCursor(AfxGetApp()->LoadStandardCursor(IDC_CROSS));
  mensura::tools::SelectionTool().OnMouseMove(view, nFlags, point);
}

CBitMapTool::CBitMapTool() : CRectTool(8) {}

// Calls CDrawTool directly, bypassing CRectTool's handler, so no shape is created.
void CBitMapTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  s_currentKind = 0;
}
