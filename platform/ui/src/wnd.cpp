/*
 * Implements window objects on top of Qt widgets, with one WindowState record behind each handle
 * as the shared state. WindowProc looks a message up in the message maps; what they leave goes
 * through DefWindowProc to DefaultProcessing, which asks the control backend first and then
 * applies built-in behaviour. Base handlers reach that last stage again through Default, which
 * works from the record of the current message. Creation fills the state before it sends
 * WM_CREATE. Because a handler may destroy its window, code that dispatches must look the state up
 * again by handle before using it.
 */
#include "mensura/platform/wnd.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "control_common.h"
#include "cursor_internal.h"
#include "mensura/platform/controls.h"
#include "mensura/platform/gdi_qt.h"
#include "mensura/platform/paint_dc.h"
#include "mensura/platform/trace.h"
#include "mensura/platform/winapp.h"
#include "window_state.h"

using namespace mensura::ui::detail;

// Message maps

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The only entry has a null pfn, the end mark the search loop stops at, so the root map is
  // empty. The null base pointer in kMap ends the walk up the classes in the same way.
  static const AFX_MSGMAP_ENTRY kEntries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP kMap = {nullptr, &kEntries[0]};
  return &kMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Starts with the map GetMessageMap returns, moves on to the base maps and runs the first entry
// that matches, so a derived class's handler hides a base one. The return value tells whether a
// handler ran; it is kept apart from the handler's result because 0 is a valid result.
bool CCmdTarget::DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  UINT id = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  } else if (message == WM_NOTIFY) {
    // A notification carries its code and id in the header that lParam points to, so a null
    // pointer leaves nothing to match and counts as unhandled.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return false;
    code = header->code;
    id = static_cast<UINT>(header->idFrom);
  }
  // Only these two messages are matched by code and id as well; for the rest the message number
  // alone picks the entry.
  const bool routed = message == WM_COMMAND || message == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // An entry covers the ids from nID to nLastID inclusive: with 100 and 103, command 102 matches
    // and 104 goes on to the next entry.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != message) continue;
      // Command ids are 16 bits wide in WM_COMMAND; compare them that way.
      if (routed && (e->nCode != code || (static_cast<WORD>(id) < static_cast<WORD>(e->nID)) ||
                     (static_cast<WORD>(id) > static_cast<WORD>(e->nLastID))))
        continue;
      const LRESULT r = e->pfn(this, wParam, lParam);
      if (result) *result = r;
      return true;
    }
  }
  return false;
}

// Default processing

namespace mensura::ui::detail {

// The backend may take any message here, including those with a case below. Messages that neither
// it nor the switch handles return 0.
LRESULT DefaultProcessing(WindowState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (s.control && s.control->Handle(s, message, wParam, lParam, &result)) return result;
  const HWND h = s.Handle();
  switch (message) {
    case WM_CLOSE:
      // A dialog turns closing into a Cancel command, so its command handling decides what
      // happens. Other windows are destroyed at once, and s must not be used after that.
      if (s.kind == WindowKind::Dialog)
        Dispatch(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      else
        DestroyWindowTree(&s);
      return 0;
    case WM_PAINT: {
      CPaintDC dc(TargetOf(s));  // validates, erasing first when asked to
      return 0;
    }
    case WM_ERASEBKGND: {
      auto* dc = reinterpret_cast<CDC*>(wParam);
      // Without a device context or a class background nothing is filled, and 0 tells the sender
      // so.
      if (!dc || !s.cls || !s.cls->background) return 0;
      // The background field can hold a system colour index plus one in place of a brush handle,
      // so it is compared as a number. Values that match neither test keep the white set below.
      const auto value = reinterpret_cast<ULONG_PTR>(s.cls->background);
      COLORREF colour = RGB(255, 255, 255);
      if (value == COLOR_BTNFACE + 1 && s.widget)
        colour = mensura::gdi::ToColorRef(s.widget->palette().color(QPalette::Window));
      else if (value == COLOR_WINDOWTEXT + 1)
        colour = RGB(0, 0, 0);
      CBrush brush(colour);
      CRect box;
      // Filling the clip box is enough, since drawing outside it would have no effect.
      dc->GetClipBox(&box);
      dc->FillRect(&box, &brush);
      return 1;
    }
    case WM_MOUSEWHEEL:
      // Unhandled wheel messages go on to the parent.
      if ((s.style & WS_CHILD) && StateOf(s.parent)) return Dispatch(s.parent, message, wParam, lParam);
      return 0;
    case WM_SETTEXT:
      s.text = reinterpret_cast<LPCTSTR>(lParam);
      // A control passes the text to its backend and a top-level window to its title bar. A child
      // without a control draws its caption from s.text, so a repaint is enough.
      if (s.control) {
        ClearOverlay(s);
        s.control->SetText(s.text);
      } else if (s.widget && s.widget->isWindow())
        s.widget->setWindowTitle(ToQ(s.text));
      else if (s.widget)
        s.widget->update();
      return TRUE;
    case WM_GETTEXT: {
      // A control is asked for its text because the user may have edited it since WM_SETTEXT
      // filled s.text.
      const CString text = s.control ? s.control->Text() : s.text;
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam is the buffer size with the terminator included. A size of 5 and the text "window"
      // copy "wind", add the zero and return 4. The check for 0 above keeps wParam - 1 from
      // wrapping round to a huge count.
      const auto n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), wParam - 1);
      std::memcpy(buffer, text.GetString(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      // Reads the same source as WM_GETTEXT and leaves out the terminator, so a caller needs a
      // buffer one byte larger than this.
      return s.control ? s.control->Text().GetLength() : s.text.GetLength();
    default:
      return 0;
  }
}

}  // namespace mensura::ui::detail

// CWnd

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// Only the owner takes the window down with it. An object whose window was since subclassed by
// another one still holds the handle but is no longer the owner, so it leaves the window alone.
// The derived part of the object is already gone here, so virtual calls during the teardown no
// longer reach its overrides.
CWnd::~CWnd() {
  WindowState* s = StateOf(m_hWnd);
  if (s && s->owner == this) DestroyWindowTree(s);
}

// A handle without a state gives null, so callers must check the result.
CWnd* CWnd::FromHandle(HWND hWnd) {
  WindowState* s = StateOf(hWnd);
  return s ? TargetOf(*s) : nullptr;
}

CWnd* mensura::ui::WndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

// The arguments are checked before a state is allocated, so a call refused there leaves nothing to
// clean up. After that the order is state, widget, placement, WM_CREATE, WM_SIZE and show. The
// owner may be null, which makes a window with no object of the caller's behind it.
HWND mensura::ui::detail::CreateWindowFor(CWnd* owner, DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                                          HMENU nIDorHMenu, LPVOID lpParam) {
  // An object can hold one live window at a time. A leftover handle whose state is gone does not
  // count, so the object can be used for a new window.
  if (owner && StateOf(owner->m_hWnd)) {
    TRACE("CreateEx: the object already has a window\n");
    return nullptr;
  }
  // Qt needs its application object before the first widget is constructed.
  if (!mensura::ui::EnsureApplication()) return nullptr;
  WindowKind kind = WindowKind::Generic;
  const WndClass* cls = nullptr;
  if (!ResolveClass(lpszClassName, &kind, &cls)) {
    TRACE("CreateEx: unknown window class '%s'\n", lpszClassName);
    return nullptr;
  }
  WindowState* parent = StateOf(hWndParent);
  if (hWndParent && !parent) {
    TRACE("CreateEx: the parent is not a window\n");
    return nullptr;
  }
  if ((dwStyle & WS_CHILD) && !parent) {
    TRACE("CreateEx: a child window needs a parent\n");
    return nullptr;
  }

  WindowState* s = NewWindow();
  const HWND h = s->Handle();
  s->owner = owner;
  // The object gets its handle before any message goes out, so its WM_CREATE handler can already
  // call methods that look the state up through m_hWnd.
  if (owner) owner->m_hWnd = h;
  s->kind = kind;
  s->cls = cls;
  s->style = dwStyle;
  s->exStyle = dwExStyle;
  // For a child window the menu argument carries the control id; other windows get id 0.
  s->id = (dwStyle & WS_CHILD) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(nIDorHMenu)) : 0;
  s->parent = hWndParent;
  s->text = lpszWindowName ? lpszWindowName : "";

  QWidget* parentWidget = parent ? parent->widget.data() : nullptr;
  switch (kind) {
    case WindowKind::Button:
      s->control = CreateButtonBackend(*s, parentWidget);
      break;
    case WindowKind::Edit:
      s->control = CreateEditBackend(*s, parentWidget);
      break;
    case WindowKind::Static:
      s->control = CreateStaticBackend(*s, parentWidget);
      break;
    case WindowKind::List:
      s->control = CreateListBackend(*s, parentWidget);
      break;
    default:
      break;
  }
  // A backend brings its own widget. Dialogs and generic windows fall through the switch without
  // one and get the widget that turns Qt events into messages.
  QWidget* w = s->control ? s->control->Widget() : CreateGenericWidget(*s, parentWidget);
  s->widget = w;
  TagWidget(w, h);
  if (!s->control && w->isWindow()) w->setWindowTitle(ToQ(s->text));
  if (cls && cls->cursor) {
    if (const CursorObject* c = CursorOf(cls->cursor)) w->setCursor(c->cursor);
  }
  if (cls && cls->icon && w->isWindow()) {
    if (const CursorObject* c = IconOf(cls->icon)) w->setWindowIcon(QIcon(c->picture));
  }
  w->setEnabled(!(dwStyle & WS_DISABLED));
  // Placement comes before WM_CREATE so that a handler measuring the window there sees the
  // requested geometry.
  PlaceWindow(*s, x, y, nWidth, nHeight);

  // The initialisers follow the field order of CREATESTRUCT, which has height before width and y
  // before x.
  CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                  x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  // A result of -1 refuses the window. The handler may also have destroyed it already, so the
  // state is looked up again before the tree is taken down.
  if (Dispatch(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (WindowState* still = StateOf(h)) DestroyWindowTree(still);
    return nullptr;
  }
  // The old pointer may dangle after a dispatch, so it is fetched anew after both messages. A
  // window that is gone by then counts as a failed creation.
  s = StateOf(h);
  if (!s) return nullptr;
  const QSize client = ClientAreaInWidget(*s).size();
  // Sent by hand so that layout code runs even for a window that is not shown yet. A client area
  // of 640 by 480 puts 640 in the low word and 480 in the high word.
  Dispatch(h, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
  s = StateOf(h);
  if (!s) return nullptr;
  // Shown through TargetOf rather than owner, because owner may be null and a handler may have
  // subclassed the window meanwhile.
  if (dwStyle & WS_VISIBLE) TargetOf(*s)->ShowWindow(SW_SHOW);
  return h;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  return CreateWindowFor(this, dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                         nIDorHMenu, lpParam) != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // The rectangle holds edges, so the size is their difference: left 10 and right 110 give a width
  // of 100.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // WS_CHILD is forced on, so this form fails without a parent window. The context pointer reaches
  // the WM_CREATE handler as the creation parameter.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow() {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return FALSE;
  // Handlers run during the teardown and may delete this object, so no member is read after this
  // call.
  DestroyWindowTree(s);
  return TRUE;
}

// Takes over an existing window without recreating it; its widget, style and text stay as they
// are. Repeating the call with the handle the object already holds is allowed, while a second live
// window is refused.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  WindowState* s = StateOf(hWnd);
  if (!s) return FALSE;
  if (StateOf(m_hWnd) && m_hWnd != hWnd) {
    TRACE("SubclassWindow: the object already has another window\n");
    return FALSE;
  }
  TargetOf(*s);  // earlier FromHandle objects keep their handle
  s->owner = this;
  m_hWnd = hWnd;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  // A null parent and an id without a matching child both end in FALSE.
  CWnd* item = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
  return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // The owner link is cleared only if it points here, so detaching an object whose window was
  // subclassed later leaves the newer owner in place. The window itself lives on, and this
  // object's destructor no longer destroys it.
  if (WindowState* s = StateOf(h); s && s->owner == this) s->owner = nullptr;
  m_hWnd = nullptr;
  return h;
}

// Messages

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return Dispatch(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchToMessageMap(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler may destroy the window and then ask for default processing; with no state left the
  // answer is 0.
  WindowState* s = StateOf(m_hWnd);
  return s ? DefaultProcessing(*s, message, wParam, lParam) : 0;
}

// Runs default processing with the parameters recorded for the current message, so values a
// handler has changed have no effect. The handle test stops a call made while another window's
// message is being handled from applying that message to this window.
LRESULT CWnd::Default() {
  const CurrentMessage* m = CurrentMessageOf();
  if (!m || m->hWnd != m_hWnd) return 0;
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

void CWnd::PostNcDestroy() {}

// Relations

CWnd* CWnd::GetParent() const {
  WindowState* s = StateOf(m_hWnd);
  return s ? FromHandle(s->parent) : nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  // Looks at direct children only, and the first match in the order of AllWindows wins if an id
  // occurs twice. Ids are compared as 16 bits, so a search for -1 finds a control created with id
  // 65535.
  for (WindowState* c : AllWindows())
    if (c->parent == m_hWnd && m_hWnd && (c->style & WS_CHILD) && static_cast<WORD>(c->id) == static_cast<WORD>(nID))
      return TargetOf(*c);
  return nullptr;
}

int CWnd::GetDlgCtrlID() const {
  WindowState* s = StateOf(m_hWnd);
  // The id passes through a signed 16-bit value, so 65535 comes back as -1.
  return s ? static_cast<int>(static_cast<short>(s->id)) : 0;
}

BOOL CWnd::IsWindowVisible() const {
  WindowState* s = StateOf(m_hWnd);
  // Qt calls a widget visible only while its ancestors are shown as well, so this can be false for
  // a window whose GetStyle has WS_VISIBLE.
  return s && s->widget && s->widget->isVisible();
}

BOOL CWnd::IsWindowEnabled() const {
  WindowState* s = StateOf(m_hWnd);
  return s && s->widget && s->widget->isEnabled();
}

// Returns whether the window was disabled before, not whether the call worked. The style bit
// follows the request so that GetStyle reports it.
BOOL CWnd::EnableWindow(BOOL bEnable) {
  WindowState* s = StateOf(m_hWnd);
  if (!s || !s->widget) return FALSE;
  const BOOL wasDisabled = !s->widget->isEnabled();
  s->widget->setEnabled(bEnable != 0);
  if (bEnable)
    s->style &= ~WS_DISABLED;
  else
    s->style |= WS_DISABLED;
  return wasDisabled;
}

DWORD CWnd::GetStyle() const {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return 0;
  // ShowWindow leaves the stored bit alone, so visibility is read from the widget. isHidden looks
  // at the widget's own setting, and a shown child of a hidden parent still reports WS_VISIBLE.
  DWORD style = s->style & ~WS_VISIBLE;
  if (s->widget && !s->widget->isHidden()) style |= WS_VISIBLE;
  return style;
}

DWORD CWnd::GetExStyle() const {
  WindowState* s = StateOf(m_hWnd);
  return s ? s->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return FALSE;
  const DWORD old = s->style;
  // Bits are removed before others are added, so a bit named in both arguments ends up set.
  s->style = (s->style & ~dwRemove) | dwAdd;
  return old != s->style;
}

// Placement

BOOL CWnd::ShowWindow(int nCmdShow) {
  WindowState* s = StateOf(m_hWnd);
  if (!s || !s->widget) return FALSE;
  QWidget* w = s->widget;
  // The return value is the earlier visibility, so FALSE is normal the first time a window is
  // shown.
  const BOOL wasVisible = !w->isHidden();
  switch (nCmdShow) {
    case SW_HIDE:
      w->hide();
      break;
    case SW_MINIMIZE:
      w->showMinimized();
      break;
    case SW_MAXIMIZE:
      w->showMaximized();
      break;
    default:
      // Only SW_RESTORE takes a minimized or maximized window back to its normal size; other show
      // commands keep that state.
      if (w->isWindow() && (w->isMinimized() || w->isMaximized()) && nCmdShow == SW_RESTORE)
        w->showNormal();
      else
        w->show();
      if (w->isWindow() && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE) {
        // The offscreen platform has no stacking order to change; raising is
        // skipped there so that headless hosts and tests behave like a desktop
        // whose window is already on top.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
        w->activateWindow();
      }
      break;
  }
  return wasVisible;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return;
  PlaceWindow(*s, x, y, nWidth, nHeight);
  if (bRepaint) InvalidateClient(*s, nullptr, true);
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  if (r) MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  WindowState* s = StateOf(m_hWnd);
  if (!s || !s->widget) return FALSE;
  // Placement is left out only when both flags are set. With one of them, the half to be kept is
  // filled in from the present rectangle.
  if (!(nFlags & SWP_NOMOVE) || !(nFlags & SWP_NOSIZE)) {
    CRect now;
    GetWindowRect(&now);
    // A child is placed in its parent's client coordinates, so its screen rectangle is converted
    // first. With the parent's client origin at (100, 50), a child at screen (130, 90) becomes
    // (30, 40).
    if (!s->widget->isWindow()) {
      if (CWnd* p = GetParent()) p->ScreenToClient(&now);
    }
    if (nFlags & SWP_NOMOVE) {
      x = now.left;
      y = now.top;
    }
    if (nFlags & SWP_NOSIZE) {
      cx = now.Width();
      cy = now.Height();
    }
    PlaceWindow(*s, x, y, cx, cy);
  }
  if (!(nFlags & SWP_NOZORDER)) {
    // A null pWndInsertAfter means the top. Qt can restack only siblings, so a reference window
    // under another parent leaves the order as it is.
    const HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP;
    if (after == HWND_TOP)
      s->widget->raise();
    else if (after == HWND_BOTTOM)
      s->widget->lower();
    else if (WindowState* a = StateOf(after); a && a->widget && a->widget->parentWidget() == s->widget->parentWidget())
      s->widget->stackUnder(a->widget);
  }
  if (nFlags & SWP_SHOWWINDOW) s->widget->show();
  // Hiding comes last, so it wins if both flags are given.
  if (nFlags & SWP_HIDEWINDOW) s->widget->hide();
  return TRUE;
}

void CWnd::GetClientRect(LPRECT r) const {
  if (!r) return;
  WindowState* s = StateOf(m_hWnd);
  // Client coordinates start at zero, so the size also gives right and bottom. An empty QSize
  // holds -1 by -1, which the clamp turns into an empty rectangle.
  const QSize size = s ? ClientAreaInWidget(*s).size() : QSize();
  *r = CRect(0, 0, std::max(size.width(), 0), std::max(size.height(), 0));
}

void CWnd::GetWindowRect(LPRECT r) const {
  if (!r) return;
  WindowState* s = StateOf(m_hWnd);
  if (!s || !s->widget) {
    *r = CRect();
    return;
  }
  // A top-level rectangle grows outward from the client area. Client origin (108, 130), size 400
  // by 300 and margins of 8 left, 30 top, 8 right and 8 bottom give (100, 100) to (516, 438). A
  // child's widget already contains its frame, so its own size is used.
  if (s->widget->isWindow()) {
    const QPoint o = ClientOriginOnScreen(*s);
    const QSize c = ClientAreaInWidget(*s).size();
    const QMargins f = ReportedFrame(*s);
    *r = CRect(o.x() - f.left(), o.y() - f.top(), o.x() + c.width() + f.right(), o.y() + c.height() + f.bottom());
  } else {
    const QPoint o = s->widget->mapToGlobal(QPoint(0, 0));
    *r = CRect(o.x(), o.y(), o.x() + s->widget->width(), o.y() + s->widget->height());
  }
}

void CWnd::ScreenToClient(LPPOINT p) const {
  WindowState* s = StateOf(m_hWnd);
  if (!p || !s) return;
  const QPoint o = ClientOriginOnScreen(*s);
  p->x -= o.x();
  p->y -= o.y();
}

void CWnd::ScreenToClient(LPRECT r) const {
  if (!r) return;
  // The fields left and top, then right and bottom, lie in memory like two points. Both move by
  // the same offset, so the size stays the same.
  ScreenToClient(reinterpret_cast<LPPOINT>(&r->left));
  ScreenToClient(reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::ClientToScreen(LPPOINT p) const {
  WindowState* s = StateOf(m_hWnd);
  if (!p || !s) return;
  const QPoint o = ClientOriginOnScreen(*s);
  p->x += o.x();
  p->y += o.y();
}

void CWnd::ClientToScreen(LPRECT r) const {
  if (!r) return;
  ClientToScreen(reinterpret_cast<LPPOINT>(&r->left));
  ClientToScreen(reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  WindowState* s = StateOf(m_hWnd);
  // Child windows are left where they are.
  if (!s || !s->widget || !s->widget->isWindow()) return;
  CRect area;
  CWnd* over = pAlternateOwner ? pAlternateOwner : FromHandle(s->parent);
  if (over) {
    over->GetWindowRect(&area);
  } else if (QScreen* screen = s->widget->screen()) {
    const QRect g = screen->availableGeometry();
    // QRect::right() is the last column inside, while a CRect holds the edge after it: a screen
    // 1920 wide starting at 0 gives 1919, hence the 1 added.
    area = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
  }
  CRect me;
  GetWindowRect(&me);
  // Half the spare room goes on each side: an area 1000 wide and a window 400 wide give an offset
  // of 300. A window larger than the area gets a negative offset and sticks out equally on both
  // sides.
  MoveWindow(area.left + (area.Width() - me.Width()) / 2, area.top + (area.Height() - me.Height()) / 2, me.Width(),
             me.Height(), FALSE);
}

// Painting

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return;
  if (r) {
    // Swapped edges are put in order first, since a QRect with a negative size would count as
    // empty. A null rectangle stands for the whole client area.
    CRect n(*r);
    n.NormalizeRect();
    const QRect q(n.left, n.top, n.Width(), n.Height());
    InvalidateClient(*s, &q, bErase != 0);
  } else {
    InvalidateClient(*s, nullptr, bErase != 0);
  }
}

void CWnd::ValidateRect(LPCRECT r) {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return;
  if (r)
    s->invalid -= QRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
  else
    s->invalid = QRegion();
}

void CWnd::UpdateWindow() {
  if (WindowState* s = StateOf(m_hWnd)) PaintNow(*s);
}

BOOL CWnd::GetUpdateRect(LPRECT r, BOOL) {
  WindowState* s = StateOf(m_hWnd);
  const QRect b = s ? s->invalid.boundingRect() : QRect();
  // Adds 1 to turn Qt's inclusive edges into exclusive ones, as CenterWindow does. With nothing
  // pending, r becomes an empty rectangle and the result is FALSE.
  if (r) *r = b.isEmpty() ? CRect() : CRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
  return !b.isEmpty();
}

CDC* CWnd::GetDC() {
  WindowState* s = StateOf(m_hWnd);
  if (!s) return nullptr;
  // The state owns the context and the caller gets a plain pointer, valid until ReleaseDC or the
  // end of the state. The caller must not delete it. Growth of the list moves only the owning
  // pointers, so contexts handed out earlier stay valid.
  s->dcs.push_back(std::make_unique<CClientDC>(this));
  return s->dcs.back().get();
}

int CWnd::ReleaseDC(CDC* pDC) {
  WindowState* s = StateOf(m_hWnd);
  if (!s || !pDC) return 0;
  // Only this window's own list is searched, so a context that came from another window is not
  // freed and the result is 0.
  auto it = std::find_if(s->dcs.begin(), s->dcs.end(), [pDC](const auto& p) { return p.get() == pDC; });
  if (it == s->dcs.end()) return 0;
  s->dcs.erase(it);
  return 1;
}

// Focus and capture

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
// The leading :: picks the free function; without it the name would resolve to this member and
// call itself.
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

// Text

void CWnd::SetWindowText(LPCTSTR s) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : "")); }

int CWnd::GetWindowText(LPTSTR buffer, int nMaxCount) const {
  if (!buffer || nMaxCount <= 0) return 0;
  return static_cast<int>(
      Dispatch(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(buffer)));
}

void CWnd::GetWindowText(CString& out) const {
  const int n = GetWindowTextLength();
  // One byte is added because WM_GETTEXT counts the terminator: a text of 5 bytes asks for 6 and
  // gets 5 back. The resize then drops the terminator, and more if the text came out shorter than
  // announced.
  std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
  const int got = GetWindowText(buffer.data(), n + 1);
  buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
  out = CString(std::move(buffer));
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(Dispatch(m_hWnd, WM_GETTEXTLENGTH, 0, 0)); }

void CWnd::SetDlgItemText(int nID, LPCTSTR text) {
  if (CWnd* item = GetDlgItem(nID)) item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int nID, CString& out) const {
  // Cleared first so that a missing control gives an empty string and 0 rather than the caller's
  // old text.
  out.Empty();
  if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(out);
  return out.GetLength();
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  if (CWnd* item = GetDlgItem(nIDButton)) item->SendMessage(BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  CWnd* item = GetDlgItem(nIDButton);
  // A missing control reads as 0, the same as an unchecked button.
  return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK, 0, 0)) : 0;
}

// Base handlers

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
// The arguments stay unnamed because Default uses the recorded message. A derived handler that
// calls its base version with other values still gets the original ones processed.
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

// Handle functions

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Dispatch(hWnd, message, wParam, lParam);
}

LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Dispatch(hWnd, message, wParam, lParam);
}

// The message runs from the event loop after the caller has returned, so memory that wParam or
// lParam points to must live until then. TRUE means queued, not delivered.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* s = StateOf(hWnd);
  if (!s || !qApp) return FALSE;
  const std::uint64_t serial = s->serial;
  // With qApp as context, Qt drops the call if the application object goes away first.
  QTimer::singleShot(0, qApp, [=] {
    // Delivered only to the window it was posted to, not to a later one at the same address.
    if (WindowState* now = StateOf(hWnd); now && now->serial == serial) Dispatch(hWnd, message, wParam, lParam);
  });
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return StateOf(hWnd) != nullptr; }
