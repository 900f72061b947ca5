/*
 * Draws a new ring sector by dragging: the press creates it and hands it to StartShape, moves go
 * to SelectionMouseMove, and the release gives it to FinishShape.
 */
#include "mensura/korvocommon/circle_tool.h"

#include <utility>

#include "mensura/korvocommon/draw_circle.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/select_tool.h"
#include "select_support.h"

CCircleTool::CCircleTool() : CDrawTool(ringSectorKind) {}

void CCircleTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  CPoint local = point;
  view->DeviceToLogical(local);
  // Starts with zero size at the pointer, in logical units.
  auto* sector = new CDrawCircle(CRect(local, CSize(0, 0)), kRingWidth, 0.0, kEndAngle);
  WatchDocument(view->GetDocument());
  m_pNewShape = sector;
  mensura::korvocommon::detail::StartShape(view, sector, s_downPoint, local);
}

void CCircleTool::OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  // The member is cleared before FinishShape runs, so OnObjectLeaving no longer matches this shape
  // during the call.
  mensura::korvocommon::detail::FinishShape(view, std::exchange(m_pNewShape, nullptr), s_downPoint, nFlags, point);
}

void CCircleTool::OnObjectLeaving(CGraphicsObj* obj) {
  // If the shape leaves mid-drag, the release passes null instead of a stale pointer.
  if (obj == m_pNewShape) m_pNewShape = nullptr;
}

void CCircleTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  mensura::korvocommon::detail::SelectionMouseMove(view, nFlags, point,
                                                   mensura::korvocommon::detail::RotationRule::ringSector);
}
