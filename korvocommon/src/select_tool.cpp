/*
 * Selects, moves, resizes, turns and deletes objects with mouse and keyboard. A press chooses the
 * mode kept in s_selectMode, mouse moves act on that mode, and the release completes a rubber
 * band. The drag state is static in CDrawTool, so shape tools can enter a resize through
 * BeginResize and let SelectionMouseMove carry it out. Device points serve the band, logical
 * points the objects.
 */
#include "mensura/korvocommon/select_tool.h"

#include <algorithm>

#include "mensura/korvocommon/draw_circle.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"
#include "select_support.h"

using namespace mensura::korvocommon::detail;

CSelectTool::CSelectTool() : CDrawTool(selectionKind) {}

void CSelectTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CGraphicsDoc* doc = view->GetDocument();
  CPoint local = point;
  view->DeviceToLogical(local);
  s_selectMode = none;

  // Handles are grabbed only when exactly one object is selected.
  if (doc->m_selection.GetCount() == 1) {
    CGraphicsObj* obj = doc->m_selection.GetHead();
    s_dragHandle = obj->HitTest(local, view, TRUE);
    // A hit on the body, or none, leaves the mode at none, so that the object search below
    // decides.
    if (IsGrabbedHandle(s_dragHandle)) s_selectMode = size;
  }

  if (s_selectMode == none) {
    if (CGraphicsObj* obj = doc->ObjectAt(local)) {
      s_selectMode = move;
      // An object that is already selected leaves the selection as it is, so that pressing on one
      // member of a group drags the whole group.
      if (!view->IsSelected(obj)) view->SelectGraphic(obj, (nFlags & MK_SHIFT) != 0);
    }
  }

  if (s_selectMode == none) {
    if ((nFlags & MK_SHIFT) == 0) view->SelectGraphic(nullptr, FALSE);
    s_selectMode = netSelect;
    // Draws the first, zero-size band so that the first mouse move has a matching frame to erase.
    DrawBand(view, BandRect(point, point));
  }

  s_lastLogical = local;
  CDrawTool::OnLButtonDown(view, nFlags, point);
}

void CSelectTool::OnLButtonDblClk(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  if ((nFlags & MK_SHIFT) == 0) return;
  CPoint local = point;
  view->DeviceToLogical(local);
  if (CGraphicsObj* obj = view->GetDocument()->ObjectAt(local)) view->DeselectGraphic(obj);
}

void CSelectTool::OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  if (IsCapturing(view) && s_selectMode == netSelect) {
    // The band must be erased at s_lastPoint, where it was last drawn, and not at the release
    // point: an XOR frame drawn elsewhere would leave the old one on screen.
    const CRect band = BandRect(s_downPoint, s_lastPoint);
    DrawBand(view, band);
    view->SelectGraphicsInRect(band, TRUE);
  }
  CDrawTool::OnLButtonUp(view, nFlags, point);
}

void CSelectTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  SelectionMouseMove(view, nFlags, point, RotationRule::selection);
}

// Enters the resize mode without a hit test. Press and logical must be the same place in client
// and logical coordinates, since the band and turning use the first and move steps are measured
// from the second.
void CSelectTool::BeginResize(int handle, const CPoint& press, const CPoint& logical) {
  s_downPoint = press;
  s_lastPoint = press;
  s_selectMode = size;
  s_dragHandle = handle;
  s_lastLogical = logical;
}

void mensura::korvocommon::detail::SelectionMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point,
                                                      RotationRule rule) {
  CSelectTool& select = SelectionTool();
  CGraphicsDoc* doc = view->GetDocument();
  CGraphicsObjList& selection = doc->m_selection;

  // Without capture no drag is running: a single selected object gets hover feedback for the
  // handle under the pointer, and nothing is changed. For the other tool kinds this branch does
  // nothing.
  if (!IsCapturing(view)) {
    if (CDrawTool::s_currentKind == CDrawTool::selectionKind && selection.GetCount() == 1) {
      CPoint local = point;
      view->DeviceToLogical(local);
      CGraphicsObj* obj = selection.GetHead();
      const int handle = obj->HitTest(local, view, TRUE);
      if (handle != 0) {
        SetCursor(obj->GetHandleCursor(handle));
        SendHandle(view, handle);
        return;
      }
    }
    if (CDrawTool::s_currentKind == CDrawTool::selectionKind) select.CDrawTool::OnMouseMove(view, nFlags, point);
    return;
  }

  if (CDrawTool::s_selectMode == CDrawTool::netSelect) {
    DrawBand(view, BandRect(CDrawTool::s_downPoint, CDrawTool::s_lastPoint));
    // This branch returns before s_lastPoint is set below, so the next erase relies on the base
    // handler called here to have stored this point.
    DrawBand(view, BandRect(CDrawTool::s_downPoint, point));
    select.CDrawTool::OnMouseMove(view, nFlags, point);
    return;
  }

  CPoint local = point;
  view->DeviceToLogical(local);
  // The step since the previous mouse move, not since the press: from (10, 10) to (13, 9) it is
  // (3, -1). That is why s_lastLogical is advanced after the loop, once all objects have used the
  // same step.
  const CSize delta = local - CDrawTool::s_lastLogical;

  if (CDrawTool::s_selectMode == CDrawTool::move || CDrawTool::s_selectMode == CDrawTool::size) {
    POSITION pos = selection.GetHeadPosition();
    while (pos != nullptr) {
      CGraphicsObj* obj = selection.GetNext(pos);
      if (CDrawTool::s_selectMode == CDrawTool::move) {
        CRect position = obj->m_position;
        position.OffsetRect(delta);
        obj->MoveTo(position, view);
      } else if (IsGrabbedHandle(CDrawTool::s_dragHandle)) {
        const int handle = CDrawTool::s_dragHandle;
        const bool turns = rule == RotationRule::selection ? (handle == kHandleTurn || handle == kHandleSecond)
                                                           : handle == CDrawCircle::startAngleHandle;
        if (turns) {
          // The press point goes in logical coordinates, like the pointer,
          // so that the object compares it with its centre in one space.
          CPoint downLogical = CDrawTool::s_downPoint;
          view->DeviceToLogical(downLogical);
          obj->RotateByHandle(local, downLogical, rule == RotationRule::selection ? CDrawTool::s_dragHandle : 0);
          view->InvalidateGraphic(obj);
        } else {
          // Reshaping takes the pointer's absolute position, so it does not depend on delta.
          obj->MoveHandleTo(CDrawTool::s_dragHandle, local, view);
        }
      }
    }
  }
  CDrawTool::s_lastLogical = local;
  CDrawTool::s_lastPoint = point;

  // Only the selection tool itself shows the handle's cursor and reports the handle; during a drag
  // begun by a shape tool, that tool's own cursor stays.
  if (CDrawTool::s_selectMode == CDrawTool::size && CDrawTool::s_currentKind == CDrawTool::selectionKind &&
      !selection.IsEmpty()) {
    SetCursor(selection.GetHead()->GetHandleCursor(CDrawTool::s_dragHandle));
    SendHandle(view, CDrawTool::s_dragHandle);
  } else if (CDrawTool::s_currentKind == CDrawTool::selectionKind) {
    select.CDrawTool::OnMouseMove(view, nFlags, point);
  }
}

void CSelectTool::OnKeyDown(CGraphicsView* view, UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  CGraphicsDoc* doc = view->GetDocument();
  CGraphicsObjList& selection = doc->m_selection;

  if (nChar == VK_DELETE) {
    CRect united;
    POSITION pos = selection.GetHeadPosition();
    while (pos != nullptr) {
      CGraphicsObj* obj = selection.GetNext(pos);
      CRect bounds;
      // The bounds are collected before the object is deleted, because the repaint needs them
      // afterwards.
      obj->GetDisplayBounds(bounds);
      united.UnionRect(&united, &bounds);
      CGraphicsObjList* objects = doc->GetObjects();
      if (POSITION at = objects->Find(obj)) {
        // The order matters: the notice goes out while the object still exists and is still
        // listed, then it is unlinked, then deleted. A selected object that is not in the
        // document's list is only deselected.
        doc->NotifyRemoving(obj);
        objects->RemoveAt(at);
        delete obj;
      }
    }
    // The entries still point to the deleted objects, so the list is emptied before the repaint is
    // requested.
    selection.RemoveAll();
    united.InflateRect(10, 10);
    view->LogicalToDevice(united);
    view->InvalidateRect(united, FALSE);
    return;
  }

  if (nChar != VK_LEFT && nChar != VK_UP && nChar != VK_RIGHT && nChar != VK_DOWN) return;

  // One client pixel in logical units (at least one unit, so that the keys
  // still move something at high zoom), ten with Ctrl held.
  CPoint a(1, 1);
  CPoint b(2, 2);
  view->DeviceToLogical(a);
  view->DeviceToLogical(b);
  // Subtracting two neighbouring device points cancels any scroll offset. If the view is shrunk to
  // half size they lie 2 units apart, giving a step of 2, or 20 with Ctrl; when enlarged both may
  // fall on the same unit, and the resulting 0 is raised to 1.
  int step = std::max(1, static_cast<int>(b.x - a.x));
  if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) step *= 10;
  if (nChar == VK_LEFT || nChar == VK_UP) step = -step;
  const CSize delta = (nChar == VK_LEFT || nChar == VK_RIGHT) ? CSize(step, 0) : CSize(0, step);

  POSITION pos = selection.GetHeadPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = selection.GetNext(pos);
    CRect position = obj->m_position;
    position.OffsetRect(delta);
    obj->MoveTo(position, view);
  }
}
