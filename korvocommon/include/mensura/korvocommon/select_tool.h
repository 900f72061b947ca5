// CSelectTool (kind 0): selects, moves, resizes and rotates the document's
// objects with the mouse, deletes the selection with the Delete key and
// nudges it with the arrow keys. It also carries out the drags that the
// shape tools start.
#pragma once

#include "draw_tool.h"

class CSelectTool : public CDrawTool {
 public:
  CSelectTool();

  // A press on a handle of the only selected object starts a resize, on an
  // object a move (selecting it first), on empty space a rubber band.
  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // With Shift: deselects the object under the point.
  void OnLButtonDblClk(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Ends the drag; a rubber band adds the objects it touches to the selection.
  void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Delete removes the selected objects; the arrow keys move them by one
  // client pixel (ten with Ctrl held).
  void OnKeyDown(CGraphicsView* view, UINT nChar, UINT nRepCnt, UINT nFlags) override;

  // Takes over the drag a shape tool's press starts: a resize by the handle,
  // pressed at the client point press, from the logical point logical.
  // The drag in progress is the class-wide state of CDrawTool; it is only
  // consulted while the view holds the capture, so a stale value after a
  // release has no effect.
  void BeginResize(int handle, const CPoint& press, const CPoint& logical);
};
