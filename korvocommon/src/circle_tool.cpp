/*
 * Places a new ring sector at the press and hands the sizing drag and the release to helpers
 * shared with the rectangle tool and the selection code.
 */
#include "mensura/korvocommon/circle_tool.h"

#include "mensura/korvocommon/draw_circle.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/rect_tool.h"
#include "select_support.h"

CCircleTool::CCircleTool() : CDrawTool(12) {}

void CCircleTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  CPoint local = point;
  view->DeviceToLogical(local);
  // It starts as an empty rectangle at the pressed point, already in logical coordinates.
  auto* sector = new CDrawCircle(CRect(local, CSize(0, 0)), kRingWidth, 0.0, kEndAngle);
  CRectTool::StartShape(view, sector, local);
}

void CCircleTool::OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CRectTool::FinishShape(view, nFlags, point);
}

void CCircleTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  mensura::tools::SelectionMouseMove(view, nFlags, point, mensura::tools::RotationRule::ringSector);
}
