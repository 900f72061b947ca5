// CWnd: a window of the layer. It owns a Qt widget that turns the widget's
// events into window messages for the window's message map.
//
// Messages and their arguments:
// - mouse messages carry MK_* flags in wParam and the point in client
//   coordinates in lParam (GET_X_LPARAM/GET_Y_LPARAM); double clicks arrive as
//   WM_xBUTTONDBLCLK only for windows of a class registered with CS_DBLCLKS,
//   otherwise as a second WM_xBUTTONDOWN;
// - WM_MOUSEWHEEL carries the key flags and the delta (+-120 a notch) in
//   wParam and the point in screen coordinates in lParam; without a handler it
//   goes on to the parent window;
// - WM_KEYDOWN: the virtual key in wParam, the repeat count in the low word of
//   lParam; WM_CHAR: one message per byte of the typed character's UTF-8 form;
// - Enter and Escape pressed in a dialog, or in a window inside one, go to the
//   dialog (see dialog.h), not to the window;
// - WM_KILLFOCUS/WM_SETFOCUS: the handle of the window that gets/loses the focus;
// - WM_COMMAND from a control: MAKEWPARAM(id, code) and the control's handle;
//   WM_NOTIFY: the control id and a pointer to an NMHDR-headed record.
// SendMessage runs the handler before it returns. A message without a handler
// reaches DefWindowProc (default processing: WM_CLOSE destroys the window,
// WM_ERASEBKGND fills with the class background brush, WM_PAINT validates).
//
// Ownership: the CWnd object and its window are separate. Destroying the
// window (DestroyWindow, or the parent's destruction) detaches the object
// (m_hWnd becomes null) and calls PostNcDestroy; deleting an object that still
// has its window destroys the window first.
#pragma once

#include <mensura/platform/cstring.h>

#include "msgmap.h"

class CDataExchange;
struct CCreateContext;
namespace mensura::ui::detail {
struct WindowAccess;
}

#ifndef afx_msg
#define afx_msg
#endif

// Special insert-after handles of SetWindowPos
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }  // NOLINT: handle conversion

  // The object attached to the window, or a wrapper the window owns (valid
  // until the window is destroyed); null for a handle of no live window.
  static CWnd* FromHandle(HWND hWnd);

  // Creation
  // lpszClassName: a name returned by AfxRegisterWndClass, or one of the
  // control classes "Button", "Edit", "Static", "SysListView32" (any case).
  // hWndParent: the parent for WS_CHILD windows, the owner otherwise.
  // nIDorHMenu: the control id of a child window. lpParam reaches WM_CREATE
  // as CREATESTRUCT::lpCreateParams (a CCreateContext* for views).
  // Returns FALSE when the class is unknown, the parent is not a window, or
  // the WM_CREATE handler returned -1 (the window is destroyed again).
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID, CCreateContext* pContext = nullptr);
  virtual BOOL DestroyWindow();
  // Makes this object receive the messages of an existing window (a dialog
  // control); the previous object of the window keeps its handle but no
  // longer gets messages.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND Detach();

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Handles one message: message map first, DefWindowProc otherwise.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing of the window's class.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing of the message being handled now (for base handlers).
  LRESULT Default();

  // Relations
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

  // Placement. Window rectangles are in screen coordinates and include the
  // frame; client rectangles start at (0, 0). A top-level window with a
  // caption reports a frame of 3 pixels and a caption of 25 pixels around its
  // client area, whatever the desktop draws.
  BOOL ShowWindow(int nCmdShow);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);

  // Painting. The invalid region collects until WM_PAINT is handled (from the
  // event loop, or at once by UpdateWindow).
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  // A device context for the client area; give it back with ReleaseDC.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // Focus and capture
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // Text
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  // Dialog items
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;

  // Data exchange between controls and members (dialogs override DoDataExchange).
  // Returns FALSE when a field failed validation; its message has been shown.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

 protected:
  // Called after the window has been destroyed; the object no longer has a
  // window. Views delete themselves here.
  virtual void PostNcDestroy();

  // Base handlers: each runs the default processing of the current message.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

  DECLARE_MESSAGE_MAP()

 private:
  friend struct mensura::ui::detail::WindowAccess;
};
