// CDrawTool: the interface of the interactive drawing tools and the registry
// of the tool instances.
//
// One instance of every tool lives for the whole life of the module,
// registered at load. The view sends each mouse and key event to
// FindTool(s_currentKind). Points are client coordinates. The gesture in
// progress is class-wide state; what else a tool needs (the shape it is
// drawing) it keeps itself, and the document tells it when an object goes.
// The drag a shape tool starts is carried out by the selection tool
// (CSelectTool::BeginResize).
#pragma once

#include <mensura/platform.h>
#include <mensura/platform_ui.h>

#include "graphics_doc.h"
#include "graphics_obj.h"

class CGraphicsView;

// Sent synchronously to the view's own window while the selection tool
// hovers over or drags a handle: wParam the handle number, lParam 0.
constexpr UINT WM_TOOL_HANDLE = WM_USER + 6001;

class CDrawTool {
 public:
  // Tool kinds: the values of m_kind and s_currentKind, 0 to 12 in this
  // order. The rake has a type code (CRectTool::TypeForKind) but no tool.
  enum Kind : int {
    selectionKind,  // 0
    lineKind,
    hvLineKind,
    rectKind,
    roundRectKind,
    ellipseKind,
    polygonKind,
    textKind,
    bitmapKind,
    markLinesKind,  // 9
    rotRectKind,
    rakeKind,
    ringSectorKind,  // 12
  };

  // Drag modes of the selection machinery (s_selectMode).
  enum SelectMode { none = 0, netSelect = 1, move = 2, size = 3 };

  // Stores the kind and appends the tool to the registry.
  explicit CDrawTool(int kind);
  // Takes the tool out of the registry.
  virtual ~CDrawTool();
  CDrawTool(const CDrawTool&) = delete;
  CDrawTool& operator=(const CDrawTool&) = delete;

  // Captures the mouse for the view; s_downPoint = s_lastPoint = point.
  virtual void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point);
  // Also called on a right-button release. The base does nothing.
  virtual void OnLButtonDblClk(CGraphicsView* view, UINT nFlags, const CPoint& point);
  // Releases the capture; the current kind goes back to 0 (selection).
  virtual void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point);
  // Hover feedback: the move cursor over a selected object, else the arrow.
  virtual void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point);
  // The current kind goes back to 0.
  virtual void OnCancel();
  virtual void OnChar(CGraphicsView* view, UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnKeyDown(CGraphicsView* view, UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnReserved(CGraphicsView* view, UINT a, UINT b, UINT c);

  // The first registered tool of that kind, or null.
  static CDrawTool* FindTool(int kind);

  const int m_kind;

  // The registry: every tool, in the order the tools were made.
  static CTypedPtrList<CPtrList, CDrawTool*> s_toolList;
  // The kind of the tool the view sends its events to; a host sets it to
  // draw a shape, and every gesture ends by setting it back to 0.
  static int s_currentKind;
  // Class-wide state of the gesture in progress, shared by the tools so that
  // the selection tool carries on the drag a shape tool's press starts.
  static CPoint s_downPoint;    // where the last button press happened (client)
  static CPoint s_lastPoint;    // the last mouse position a tool saw (client)
  static int s_selectMode;      // the drag mode of the selection machinery (SelectMode)
  static int s_dragHandle;      // the handle a resize drags (1.., kHandleBody, 0)
  static CPoint s_lastLogical;  // the last drag position, logical, for move deltas

 protected:
  // Called with every object that is about to leave the document this tool
  // last drew in (WatchDocument), also when that document goes, so that a
  // tool keeping the address of an object in progress drops it while the
  // address still means that object. The base does nothing.
  virtual void OnObjectLeaving(CGraphicsObj* obj);
  // Watches doc from now on, no longer the document before.
  void WatchDocument(CGraphicsDoc* doc) { m_watch.Watch(doc); }

 private:
  mensura::korvocommon::RemovalWatch m_watch{[this](CGraphicsObj* obj) { OnObjectLeaving(obj); }};
};

static_assert(CDrawTool::markLinesKind == 9 && CDrawTool::ringSectorKind == 12);
