#include "mensura/korvocommon/draw_tool.h"

#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"

// The registry and the current kind are defined with the tool instances
// in tool_registry.cpp, so that the list exists before the first tool
// registers itself.

CDrawTool::CDrawTool(int kind) : m_kind(kind) { s_toolList.AddTail(this); }

CDrawTool::~CDrawTool() {
  if (POSITION pos = s_toolList.Find(this)) s_toolList.RemoveAt(pos);
}

CDrawTool* CDrawTool::FindTool(int kind) {
  POSITION pos = s_toolList.GetHeadPosition();
  while (pos != nullptr) {
    CDrawTool* tool = s_toolList.GetNext(pos);
    if (tool->m_kind == kind) return tool;
  }
  return nullptr;
}

void CDrawTool::OnLButtonDown(CGraphicsView* view, UINT /*nFlags*/, const CPoint& point) {
  view->SetCapture();
  s_downPoint = point;
  s_lastPoint = point;
}

void CDrawTool::OnLButtonDblClk(CGraphicsView* /*view*/, UINT /*nFlags*/, const CPoint& /*point*/) {}

void CDrawTool::OnLButtonUp(CGraphicsView* /*view*/, UINT /*nFlags*/, const CPoint& /*point*/) {
  ReleaseCapture();
  s_currentKind = selectionKind;
}

void CDrawTool::OnMouseMove(CGraphicsView* view, UINT /*nFlags*/, const CPoint& point) {
  s_lastPoint = point;
  CGraphicsObjList& selection = view->GetDocument()->m_selection;
  POSITION pos = selection.GetHeadPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = selection.GetNext(pos);
    CPoint local = point;
    view->DeviceToLogical(local);
    local = obj->ToObjectFrame(local);
    CRect body = obj->m_position;
    body.NormalizeRect();
    if (body.PtInRect(local)) {
      SetCursor(AfxGetApp()->LoadCursor(IDC_MOVE4WAY_CURSOR));
      return;
    }
  }
  SetCursor(AfxGetApp()->LoadStandardCursor(IDC_ARROW));
}

void CDrawTool::OnObjectLeaving(CGraphicsObj* /*obj*/) {}

void CDrawTool::OnCancel() { s_currentKind = selectionKind; }

void CDrawTool::OnChar(CGraphicsView* /*view*/, UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {}

void CDrawTool::OnKeyDown(CGraphicsView* /*view*/, UINT /*nChar*/, UINT /*nRepCnt*/, UINT /*nFlags*/) {}

void CDrawTool::OnReserved(CGraphicsView* /*view*/, UINT /*a*/, UINT /*b*/, UINT /*c*/) {}
