// CDrawTool: the interface of the interactive drawing tools, the registry of
// the tool instances and the class-wide drag state they share.
//
// One instance of every tool lives for the whole life of the module,
// registered in s_toolList at load. The view sends each mouse and key event
// to FindTool(s_currentKind). Points are client coordinates; s_downPoint and
// s_lastPoint stay in client coordinates, s_lastLogical is logical.
#pragma once

#include <mensura/platform.h>
#include <mensura/platform_ui.h>

class CGraphicsView;

// Sent synchronously to the view's own window while the selection tool
// hovers over or drags a handle: wParam the handle number, lParam 0.
constexpr UINT WM_TOOL_HANDLE = WM_USER + 6001;

// Resource number of the four-way move cursor.
constexpr UINT IDC_MOVE4WAY_CURSOR = 252;

class CDrawTool {
 public:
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

  static CTypedPtrList<CPtrList, CDrawTool*> s_toolList;
  static int s_currentKind;
  static CPoint s_downPoint;
  static CPoint s_lastPoint;
  static int s_selectMode;
  static int s_dragHandle;
  static CPoint s_lastLogical;
};
