// Internals of the selection machinery that the shape tools share with the
// selection tool: the rubber band, the capture test, the handle message and
// the drag step of the move handler.
#pragma once

#include "mensura/korvocommon/draw_tool.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"

class CSelectTool;

namespace mensura::korvocommon::detail {

// The single selection tool instance, which carries out the drags the shape
// tools start.
CSelectTool& SelectionTool();

// The rubber band between two client points, as the focus rectangle draws it.
inline CRect BandRect(const CPoint& a, const CPoint& b) {
  CRect r(a, b);
  r.NormalizeRect();
  return r;
}

// Rubber-band frames are XOR drawings: drawing one again erases it.
inline void DrawBand(CGraphicsView* view, const CRect& rect) {
  CClientDC dc(view);
  dc.DrawFocusRect(rect);
}

inline bool IsCapturing(CGraphicsView* view) { return CWnd::GetCapture() == view; }

inline void SendHandle(CGraphicsView* view, int handle) {
  ::SendMessageA(view->GetSafeHwnd(), WM_TOOL_HANDLE, static_cast<WPARAM>(handle), 0);
}

constexpr bool IsGrabbedHandle(int handle) { return handle != 0 && handle != kHandleBody; }

// Which handles a resize drag turns instead of reshaping. The selection tool
// turns by both turning handles and names the handle to the object; the
// ring-sector tool turns only by the start-angle handle and passes 0 as the
// handle.
enum class RotationRule { selection, ringSector };

// The gesture of the rectangle and ring-sector tools. StartShape puts a shape
// just created at the logical point into the main list, selects it alone and
// hands the selection tool a resize by handle 1 from the press (client).
// FinishShape ends the gesture: a release within 8 client pixels of the press
// is a click, which removes shape again (unless it is null or has left the
// document) and selects by the press instead.
void StartShape(CGraphicsView* view, CGraphicsObj* shape, const CPoint& press, const CPoint& logical);
void FinishShape(CGraphicsView* view, CGraphicsObj* shape, const CPoint& press, UINT nFlags, const CPoint& point);

// The selection tool's mouse-move handler: hover feedback, rubber band,
// move and resize of the selected objects.
void SelectionMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point, RotationRule rule);

}  // namespace mensura::korvocommon::detail
