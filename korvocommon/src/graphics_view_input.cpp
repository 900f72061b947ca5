// CGraphicsView: mouse and keyboard routing, notifications, the brush
// cursor, the selection and repaint requests.
#include <algorithm>

#include "mensura/korvocommon/draw_tool.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"

BEGIN_MESSAGE_MAP(CGraphicsView, CScrollView)
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_MBUTTONDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_CLOSE()
ON_WM_CREATE()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {

// The tool of the current kind, looked up afresh for every event; null is a
// valid answer (the event is then dropped or goes to the base handler).
CDrawTool* CurrentTool() { return CDrawTool::FindTool(CDrawTool::s_currentKind); }

bool InClient(const CRect& client, const CPoint& p) {
  return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

}  // namespace

void CGraphicsView::Notify(UINT message) {
  if (m_pNotifyWnd != nullptr && m_pNotifyWnd->GetSafeHwnd() != nullptr)
    ::SendMessage(m_pNotifyWnd->GetSafeHwnd(), message, 0, 0);
}

// Mouse and keyboard

BOOL CGraphicsView::OnMouseWheel(UINT /*nFlags*/, short zDelta, CPoint pt) {
  CGraphicsDoc* doc = GetDocument();
  if (doc == nullptr) return FALSE;
  if (doc->m_zoom <= 0.1 && zDelta < 0) return FALSE;
  if (doc->m_zoom > 10.0 && zDelta > 0) return FALSE;

  ScreenToClient(&pt);
  // A step about a point outside the view would throw the image far off
  // screen; such messages are taken and ignored like those left of or above it.
  CRect client;
  GetClientRect(&client);
  if (!InClient(client, pt)) return TRUE;

  double coefficient = 0.0;
  if (zDelta == WHEEL_DELTA)
    coefficient = 1.1;
  else if (zDelta == -WHEEL_DELTA)
    coefficient = 0.9;
  else
    return FALSE;

  doc->m_zoom *= coefficient;
  ZoomAboutPoint(pt, coefficient, doc->m_zoom);
  Invalidate(FALSE);
  Notify(WM_VIEW_ZOOMED);
  return TRUE;
}

void CGraphicsView::OnMouseMove(UINT nFlags, CPoint point) {
  SetFocus();
  CRect client;
  GetClientRect(&client);
  if (!InClient(client, point)) {
    TRACE("out of client area!\n");
    return;
  }

  if (m_nBrushShape != 0) {
    SetCursor(AfxGetApp()->LoadCursor(IDC_BRUSH_CURSOR));
    m_ptBrush = point;
    DeviceToLogical(m_ptBrush);
    if ((nFlags & MK_LBUTTON) != 0) Notify(WM_VIEW_BRUSH);
    Invalidate(TRUE);
    return;
  }

  if ((nFlags & MK_MBUTTON) != 0) {
    CGraphicsDoc* doc = GetDocument();
    m_ptPanPress = point;
    CPoint q = point;
    DeviceToLogical(q);
    const CPoint delta(q.x - m_ptPanLast.x, q.y - m_ptPanLast.y);
    const CPoint origin = doc->GetOrigin() + delta;
    doc->SetOrigin(origin);
    MoveAllObjects(delta, origin);
    m_ptPanLast = q;
    return;
  }

  if (CDrawTool* tool = CurrentTool()) tool->OnMouseMove(this, nFlags, point);
}

void CGraphicsView::OnMButtonDown(UINT /*nFlags*/, CPoint point) {
  m_ptPanPress = point;
  m_ptPanLast = point;
  DeviceToLogical(m_ptPanLast);
}

void CGraphicsView::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_nBrushShape != 0) {
    SetCursor(AfxGetApp()->LoadStandardCursor(IDC_CROSS));
    m_ptBrush = point;
    DeviceToLogical(m_ptBrush);
    Notify(WM_VIEW_BRUSH);
    Invalidate(TRUE);
    return;
  }
  if (CDrawTool* tool = CurrentTool())
    tool->OnLButtonDown(this, nFlags, point);
  else
    CScrollView::OnLButtonDown(nFlags, point);
}

void CGraphicsView::OnLButtonUp(UINT nFlags, CPoint point) {
  if (CDrawTool* tool = CurrentTool()) tool->OnLButtonUp(this, nFlags, point);
  const CRect around(point.x - 20, point.y - 20, point.x + 20, point.y + 20);
  InvalidateRect(&around, TRUE);
  Notify(WM_VIEW_LBUTTONUP);
  CScrollView::OnLButtonUp(nFlags, point);
}

void CGraphicsView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (CDrawTool* tool = CurrentTool()) tool->OnLButtonDblClk(this, nFlags, point);
}

void CGraphicsView::OnRButtonUp(UINT nFlags, CPoint point) {
  // A right-button release does to the tool what a double click does.
  if (CDrawTool* tool = CurrentTool()) tool->OnLButtonDblClk(this, nFlags, point);
  Notify(WM_VIEW_RBUTTONUP);
  CScrollView::OnRButtonUp(nFlags, point);
}

void CGraphicsView::OnClose() { CScrollView::OnClose(); }

int CGraphicsView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CScrollView::OnCreate(lpCreateStruct) == -1) return -1;
  return 0;
}

void CGraphicsView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CDrawTool* tool = CurrentTool()) {
    try {
      tool->OnKeyDown(this, nChar, nRepCnt, nFlags);
    } catch (const CException&) {
      // A framework error in a tool (an allocation, say) must not take the
      // view down; the key is simply lost.
    }
  }
  CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Selection and repaint

BOOL CGraphicsView::IsSelected(const CObject* obj) const {
  const CGraphicsDoc* doc = static_cast<const CGraphicsDoc*>(m_pDocument);
  return doc != nullptr && obj != nullptr && doc->m_selection.CObList::Find(obj) != nullptr;
}

void CGraphicsView::SelectGraphic(CGraphicsObj* obj, BOOL add) {
  CGraphicsDoc* doc = GetDocument();
  if (!add) {
    OnUpdate(nullptr, GVH_SELECTION, nullptr);
    doc->m_selection.RemoveAll();
  }
  if (obj == nullptr || IsSelected(obj)) return;
  if (obj->m_selectable == 0) return;
  doc->m_selection.AddTail(obj);
  InvalidateGraphic(obj);
}

void CGraphicsView::DeselectGraphic(CGraphicsObj* obj) {
  CGraphicsObjList& selection = GetDocument()->m_selection;
  if (POSITION pos = selection.Find(obj)) {
    InvalidateGraphic(obj);
    selection.RemoveAt(pos);
  }
}

void CGraphicsView::SelectGraphicsInRect(CRect rect, BOOL add) {
  if (!add) SelectGraphic(nullptr, FALSE);
  DeviceToLogical(rect);
  CGraphicsObjList& objects = GetDocument()->m_objects;
  POSITION pos = objects.GetHeadPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = objects.GetNext(pos);
    if (obj->Intersects(rect)) SelectGraphic(obj, TRUE);
  }
}

void CGraphicsView::InvalidateGraphic(CGraphicsObj* obj) {
  if (obj == nullptr) return;
  CRect r;
  obj->GetDisplayBounds(r);
  LogicalToDevice(r);
  // A far-off object maps to the ends of the int range. Only the client area
  // is invalidated, so its edges can be cut well beyond it before the margins
  // are added.
  constexpr LONG kFar = 1 << 28;
  r.SetRect(std::clamp(r.left, -kFar, kFar), std::clamp(r.top, -kFar, kFar), std::clamp(r.right, -kFar, kFar),
            std::clamp(r.bottom, -kFar, kFar));
  r.InflateRect(45, 45);
  r.InflateRect(10, 10);
  InvalidateRect(&r, TRUE);
}

void CGraphicsView::OnUpdate(CView* /*pSender*/, LPARAM lHint, CObject* pHint) {
  CGraphicsDoc* doc = GetDocument();
  // Hint objects come from any caller: check what they are before using them.
  auto asList = [](CObject* hint) -> CGraphicsObjList* {
    return hint != nullptr && hint->IsKindOf(RUNTIME_CLASS(CObList)) ? static_cast<CGraphicsObjList*>(hint) : nullptr;
  };
  switch (lHint) {
    case GVH_REPAINT_ALL:
      Invalidate(FALSE);
      break;
    case GVH_OBJECT:
      if (pHint != nullptr && pHint->IsKindOf(RUNTIME_CLASS(CGraphicsObj)))
        InvalidateGraphic(static_cast<CGraphicsObj*>(pHint));
      break;
    case GVH_SELECTION: {
      CGraphicsObjList* list = pHint == nullptr ? &doc->m_selection : asList(pHint);
      if (list == nullptr) break;
      POSITION pos = list->GetHeadPosition();
      while (pos != nullptr) InvalidateGraphic(list->GetNext(pos));
      break;
    }
    case GVH_DELETE_SELECTION: {
      CGraphicsObjList* list = asList(pHint);
      if (list == nullptr || list == &doc->m_selection) break;
      POSITION pos = list->GetHeadPosition();
      while (pos != nullptr) {
        // GetNext moves on before the object goes, so the list may even be
        // one of the document's own.
        CObject* item = list->CObList::GetNext(pos);
        // Only objects the document still owns, compared as addresses before
        // they are used: a pointer listed twice is gone after its first removal.
        if (doc->m_objects.CObList::Find(item) == nullptr && doc->m_binPoints.CObList::Find(item) == nullptr) continue;
        auto* obj = static_cast<CGraphicsObj*>(item);
        InvalidateGraphic(obj);
        doc->Remove(obj);
      }
      break;
    }
    default:
      ASSERT(!"unknown update hint");
      break;
  }
}

// Brush cursor

void CGraphicsView::SetBrushCursor(int shape, int halfWidth, int halfHeight) {
  m_nBrushShape = shape;
  m_nBrushHalfWidth = halfWidth;
  m_nBrushHalfHeight = halfHeight;
  SetCursor(AfxGetApp()->LoadCursor(IDC_BRUSH_CURSOR));
}

void CGraphicsView::GetBrushCursor(int& halfWidth, int& halfHeight, CPoint& centre, int& shape) const {
  halfWidth = m_nBrushHalfWidth;
  halfHeight = m_nBrushHalfHeight;
  centre = m_ptBrush;
  shape = m_nBrushShape;
}

void CGraphicsView::ClearBrushCursor() {
  SetCursor(AfxGetApp()->LoadStandardCursor(IDC_ARROW));
  m_nBrushShape = 0;
  m_nBrushHalfWidth = 0;
  m_nBrushHalfHeight = 0;
}
