/*
 * Turns a press, drag and release into a new CDrawRect object of the type that belongs to the
 * tool's kind. The press creates the shape with zero size and adds it to the document. From then
 * on the selection tool does the dragging as a resize, and mouse moves are only forwarded to it.
 * The release either keeps the shape or, after a mere click, removes it and selects instead.
 * m_pNewShape refers to the shape between press and release without owning it.
 */
#include "mensura/korvocommon/rect_tool.h"

#include <cstdlib>
#include <utility>

#include "mensura/korvocommon/draw_rect.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/select_tool.h"
#include "select_support.h"

namespace {

// A release this close to the press (client pixels, on both axes) is a click.
constexpr int kClickSlop = 8;

}  // namespace

CRectTool::CRectTool(Kind kind) : CDrawTool(kind) {}

int CRectTool::TypeForKind(int kind) {
  switch (kind) {
    case lineKind:
      return GO_LINE;
    case hvLineKind:
      return GO_HVLINE;
    case rectKind:
      return GO_RECT;
    case roundRectKind:
      return GO_ROUNDRECT;
    case ellipseKind:
      return GO_ELLIPSE;
    case markLinesKind:
      return GO_MARKLINES;
    case rotRectKind:
      return GO_ROTRECT;
    case rakeKind:
      return GO_RAKE;
    default:
      // Kinds such as textKind and bitmapKind end here; their tools override OnLButtonDown and do
      // not ask for a type.
      return 0;
  }
}

void mensura::korvocommon::detail::StartShape(CGraphicsView* view, CGraphicsObj* shape, const CPoint& press,
                                              const CPoint& logical) {
  CGraphicsDoc* doc = view->GetDocument();
  shape->SetOrigin(doc->GetOrigin());
  doc->GetObjects()->AddTail(shape);
  view->SelectGraphic(shape, FALSE);
  SelectionTool().BeginResize(1, press, logical);
}

void mensura::korvocommon::detail::FinishShape(CGraphicsView* view, CGraphicsObj* shape, const CPoint& press,
                                               UINT nFlags, const CPoint& point) {
  CSelectTool& select = SelectionTool();
  // Both axes must stay within the slop: from a press at (100, 100), a release at (108, 95) is a
  // click, while (109, 100) keeps the shape.
  if (std::abs(point.x - press.x) <= kClickSlop && std::abs(point.y - press.y) <= kClickSlop) {
    CGraphicsDoc* doc = view->GetDocument();
    if (shape != nullptr && doc->ContainsObject(shape)) {
      view->InvalidateGraphic(shape);
      doc->Remove(shape);
      view->SelectGraphic(nullptr, FALSE);
      // Runs only after the new shape is gone, so that the hit test finds what lay beneath it.
      select.OnLButtonDown(view, nFlags, point);
    }
  }
  select.OnLButtonUp(view, nFlags, point);
}

void CRectTool::OnObjectLeaving(CGraphicsObj* obj) {
  if (obj == m_pNewShape) m_pNewShape = nullptr;
}

void CRectTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  CPoint local = point;
  view->DeviceToLogical(local);
  auto* shape = new CDrawRect(CRect(local, CSize(0, 0)));
  shape->SetType(TypeForKind(m_kind));
  WatchDocument(view->GetDocument());
  m_pNewShape = shape;
  mensura::korvocommon::detail::StartShape(view, shape, s_downPoint, local);
}

void CRectTool::OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  // The member is emptied before FinishShape runs, so no pointer to the shape remains in the tool
  // if it is removed there.
  mensura::korvocommon::detail::FinishShape(view, std::exchange(m_pNewShape, nullptr), s_downPoint, nFlags, point);
}

void CRectTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  SetCursor(AfxGetApp()->LoadStandardCursor(IDC_CROSS));
  mensura::korvocommon::detail::SelectionTool().OnMouseMove(view, nFlags, point);
}

CBitMapTool::CBitMapTool() : CRectTool(bitmapKind) {}

void CBitMapTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  s_currentKind = selectionKind;
}
