// Message maps: a static table of handlers per class, chained to the base
// class's table.
//
//   // in the class:   DECLARE_MESSAGE_MAP()
//   // in the .cpp:
//   BEGIN_MESSAGE_MAP(CMyView, CScrollView)
//     ON_WM_LBUTTONDOWN()                       // void OnLButtonDown(UINT nFlags, CPoint point)
//     ON_MESSAGE(WM_USER + 1, &CMyView::OnUser) // LRESULT OnUser(WPARAM, LPARAM)
//     ON_BN_CLICKED(1003, &CMyDlg::OnConfirm)   // void OnConfirm()
//     ON_NOTIFY(NM_CLICK, 1021, &CMyDlg::OnClickList)  // void OnClickList(NMHDR*, LRESULT*)
//   END_MESSAGE_MAP()
//
// A message goes to the first matching entry of the most derived table, then
// of each base table in turn; a message without an entry reaches the window's
// default processing (CWnd::DefWindowProc). The ON_WM_* entries call the
// handler of the usual name and signature as found in the mapped class (its
// own or an inherited one). Handlers may be private or protected.
#pragma once

#include <mensura/platform/object.h>

#include "messages.h"

class CCmdTarget;
class CWnd;
class CDC;

// One entry: the message, for WM_COMMAND/WM_NOTIFY the notification code and
// the range of control ids, and the function that unpacks the arguments and
// calls the handler.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  LRESULT (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// What WM_CTLCOLOR carries in lParam.
struct CTLCOLORINFO {
  CDC* pDC;
  HWND hWndCtl;
  UINT nCtlColor;
};
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_STATIC = 6;

// The base of everything that has a message map (windows, documents, the application).
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the first handler of this object's maps that matches; returns false
  // when none does. For WM_COMMAND the code and id come from wParam; for
  // WM_NOTIFY from the NMHDR that lParam points to.
  bool DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

namespace mensura::ui {
CWnd* WndFromHandle(HWND hWnd);
}

namespace mensura::ui::msg {

template <class>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <auto F>
auto* Self(CCmdTarget* t) {
  return static_cast<typename MemberOf<decltype(F)>::Class*>(t);
}
inline CPoint PointOf(LPARAM l) { return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)); }

// void ()
template <auto F>
LRESULT Void(CCmdTarget* t, WPARAM, LPARAM) {
  (Self<F>(t)->*F)();
  return 0;
}
// int OnCreate(LPCREATESTRUCT)
template <auto F>
LRESULT Create(CCmdTarget* t, WPARAM, LPARAM l) {
  return (Self<F>(t)->*F)(reinterpret_cast<LPCREATESTRUCT>(l));
}
// void (UINT nFlags, CPoint point), client coordinates
template <auto F>
LRESULT Mouse(CCmdTarget* t, WPARAM w, LPARAM l) {
  (Self<F>(t)->*F)(static_cast<UINT>(w), PointOf(l));
  return 0;
}
// BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point), screen coordinates
template <auto F>
LRESULT Wheel(CCmdTarget* t, WPARAM w, LPARAM l) {
  return (Self<F>(t)->*F)(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), PointOf(l)) ? 1 : 0;
}
// void (UINT nChar, UINT nRepCnt, UINT nFlags)
template <auto F>
LRESULT Key(CCmdTarget* t, WPARAM w, LPARAM l) {
  (Self<F>(t)->*F)(static_cast<UINT>(w), LOWORD(static_cast<DWORD_PTR>(l)), HIWORD(static_cast<DWORD_PTR>(l)));
  return 0;
}
// void (CWnd* pOtherWnd)
template <auto F>
LRESULT Focus(CCmdTarget* t, WPARAM w, LPARAM) {
  (Self<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(w)));
  return 0;
}
// void OnSize(UINT nType, int cx, int cy)
template <auto F>
LRESULT Size(CCmdTarget* t, WPARAM w, LPARAM l) {
  (Self<F>(t)->*F)(static_cast<UINT>(w), LOWORD(static_cast<DWORD_PTR>(l)), HIWORD(static_cast<DWORD_PTR>(l)));
  return 0;
}
// BOOL OnEraseBkgnd(CDC* pDC)
template <auto F>
LRESULT Erase(CCmdTarget* t, WPARAM w, LPARAM) {
  return (Self<F>(t)->*F)(reinterpret_cast<CDC*>(w)) ? 1 : 0;
}
// HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
template <auto F>
LRESULT CtlColor(CCmdTarget* t, WPARAM, LPARAM l) {
  const auto* info = reinterpret_cast<const CTLCOLORINFO*>(l);
  return reinterpret_cast<LRESULT>((Self<F>(t)->*F)(info->pDC, WndFromHandle(info->hWndCtl), info->nCtlColor));
}
// LRESULT (WPARAM, LPARAM)
template <auto F>
LRESULT Message(CCmdTarget* t, WPARAM w, LPARAM l) {
  return (Self<F>(t)->*F)(w, l);
}
// void (NMHDR* pNMHDR, LRESULT* pResult); the result goes back to the sender
template <auto F>
LRESULT Notify(CCmdTarget* t, WPARAM, LPARAM l) {
  LRESULT result = 0;
  (Self<F>(t)->*F)(reinterpret_cast<NMHDR*>(l), &result);
  return result;
}

}  // namespace mensura::ui::msg

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY kMessageEntries[] = {
#define END_MESSAGE_MAP()                                                                        \
  { 0, 0, 0, 0, nullptr }                                                                        \
  }                                                                                              \
  ;                                                                                              \
  static const AFX_MSGMAP kMessageMap = {&TheBaseClass::GetThisMessageMap, &kMessageEntries[0]}; \
  return &kMessageMap;                                                                           \
  }

#define MENSURA_ON(message, kind, fn) {message, 0, 0, 0, &::mensura::ui::msg::kind<fn>},

#define ON_WM_CREATE() MENSURA_ON(WM_CREATE, Create, &ThisClass::OnCreate)
#define ON_WM_DESTROY() MENSURA_ON(WM_DESTROY, Void, &ThisClass::OnDestroy)
#define ON_WM_CLOSE() MENSURA_ON(WM_CLOSE, Void, &ThisClass::OnClose)
#define ON_WM_PAINT() MENSURA_ON(WM_PAINT, Void, &ThisClass::OnPaint)
#define ON_WM_ERASEBKGND() MENSURA_ON(WM_ERASEBKGND, Erase, &ThisClass::OnEraseBkgnd)
#define ON_WM_CTLCOLOR() MENSURA_ON(WM_CTLCOLOR, CtlColor, &ThisClass::OnCtlColor)
#define ON_WM_SIZE() MENSURA_ON(WM_SIZE, Size, &ThisClass::OnSize)
#define ON_WM_SETFOCUS() MENSURA_ON(WM_SETFOCUS, Focus, &ThisClass::OnSetFocus)
#define ON_WM_KILLFOCUS() MENSURA_ON(WM_KILLFOCUS, Focus, &ThisClass::OnKillFocus)
#define ON_WM_MOUSEMOVE() MENSURA_ON(WM_MOUSEMOVE, Mouse, &ThisClass::OnMouseMove)
#define ON_WM_LBUTTONDOWN() MENSURA_ON(WM_LBUTTONDOWN, Mouse, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() MENSURA_ON(WM_LBUTTONUP, Mouse, &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() MENSURA_ON(WM_LBUTTONDBLCLK, Mouse, &ThisClass::OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() MENSURA_ON(WM_RBUTTONDOWN, Mouse, &ThisClass::OnRButtonDown)
#define ON_WM_RBUTTONUP() MENSURA_ON(WM_RBUTTONUP, Mouse, &ThisClass::OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() MENSURA_ON(WM_RBUTTONDBLCLK, Mouse, &ThisClass::OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() MENSURA_ON(WM_MBUTTONDOWN, Mouse, &ThisClass::OnMButtonDown)
#define ON_WM_MBUTTONUP() MENSURA_ON(WM_MBUTTONUP, Mouse, &ThisClass::OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() MENSURA_ON(WM_MBUTTONDBLCLK, Mouse, &ThisClass::OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL() MENSURA_ON(WM_MOUSEWHEEL, Wheel, &ThisClass::OnMouseWheel)
#define ON_WM_KEYDOWN() MENSURA_ON(WM_KEYDOWN, Key, &ThisClass::OnKeyDown)
#define ON_WM_KEYUP() MENSURA_ON(WM_KEYUP, Key, &ThisClass::OnKeyUp)
#define ON_WM_CHAR() MENSURA_ON(WM_CHAR, Key, &ThisClass::OnChar)

// fn: a member pointer, e.g. &CMyView::OnUser
#define ON_MESSAGE(message, fn) MENSURA_ON(message, Message, fn)

// WM_COMMAND from a control (or a menu/accelerator id); fn: void ()
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), &::mensura::ui::msg::Void<fn>},
#define ON_COMMAND(id, fn) ON_CONTROL(0, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)

// WM_NOTIFY from control id with the given code; fn: void (NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), &::mensura::ui::msg::Notify<fn>},
