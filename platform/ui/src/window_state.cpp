/*
 * Owns the states of live windows and handles their messages, geometry, invalidation and
 * destruction. A handle is the address of a WindowState and is checked against the registry before
 * use, so one whose window has gone yields null. Dispatch delivers a message to the window's
 * object and keeps it on a stack meanwhile for CurrentMessageOf. Invalid areas collect in the
 * state until WM_PAINT is handled. A handler may destroy its window, so code that dispatches has
 * to keep the handle and look the state up again.
 */
#include "window_state.h"

#include <QApplication>
#include <algorithm>
#include <unordered_set>

#include "control_common.h"
#include "mensura/platform/controls.h"
#include "mensura/platform/gdi_qt.h"

namespace mensura::ui::detail {

namespace {

// Registry of live windows. States are owned here until destroyed.
struct Registry {
  std::vector<WindowState*> order;
  std::unordered_set<const WindowState*> live;  // the same states, for StateOf's look-up
  const WindowState* lastFound = nullptr;       // messages come in runs to one window
  std::vector<std::unique_ptr<WindowState>> owned;
};
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives static destructors that destroy windows
  return *registry;
}

std::vector<CurrentMessage>& MessageStack() {
  static std::vector<CurrentMessage> stack;
  return stack;
}

const char kHandleProperty[] = "mensuraHwnd";

}  // namespace

WindowState* StateOf(HWND hWnd) {
  if (!hWnd) return nullptr;
  auto* s = reinterpret_cast<WindowState*>(hWnd);
  Registry& r = TheRegistry();
  // Skips the set look-up for repeated handles. This holds only because DestroyWindowTree clears
  // lastFound when that state goes.
  if (s == r.lastFound) return s;
  if (r.live.count(s) == 0) return nullptr;
  r.lastFound = s;
  return s;
}

WindowState* StateOf(const CWnd* wnd) { return wnd ? StateOf(wnd->m_hWnd) : nullptr; }

WindowState* StateOfWidget(const QWidget* w) {
  // Climbs from an inner widget to the nearest tagged one. That tag decides, even if its handle is
  // dead and the result is null.
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(kHandleProperty);
    if (v.isValid()) return StateOf(reinterpret_cast<HWND>(v.value<quintptr>()));
  }
  return nullptr;
}

const std::vector<WindowState*>& AllWindows() { return TheRegistry().order; }

WindowState* NewWindow() {
  auto& r = TheRegistry();
  static std::uint64_t next = 0;
  r.owned.push_back(std::make_unique<WindowState>());
  r.owned.back()->serial = ++next;
  r.order.push_back(r.owned.back().get());
  r.live.insert(r.owned.back().get());
  return r.owned.back().get();
}

void TagWidget(QWidget* w, HWND h) {
  w->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(h)));
}

CWnd* TargetOf(WindowState& s) {
  if (s.owner) return s.owner;
  // Made on first demand and kept with the state, so repeated calls give the same object. Its
  // class follows the kind, which lets callers cast the wrapper of a button to CButton.
  if (!s.wrapper) {
    switch (s.kind) {
      case WindowKind::Button:
        s.wrapper = std::make_unique<CButton>();
        break;
      case WindowKind::Edit:
        s.wrapper = std::make_unique<CEdit>();
        break;
      case WindowKind::Static:
        s.wrapper = std::make_unique<CStatic>();
        break;
      case WindowKind::List:
        s.wrapper = std::make_unique<CListCtrl>();
        break;
      default:
        s.wrapper = std::make_unique<CWnd>();
        break;
    }
    s.wrapper->m_hWnd = s.Handle();
  }
  return s.wrapper.get();
}

LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* s = StateOf(hWnd);
  if (!s) return 0;
  CWnd* target = TargetOf(*s);
  // Handlers send further messages, hence a stack: when an inner one returns, the outer is current
  // again. The guard pops it even if the handler throws.
  MessageStack().push_back({hWnd, message, wParam, lParam});
  struct Pop {
    ~Pop() { MessageStack().pop_back(); }
  } pop;
  // The target may destroy its window, or itself, while it handles the message.
  return target->WindowProc(message, wParam, lParam);
}

const CurrentMessage* CurrentMessageOf() { return MessageStack().empty() ? nullptr : &MessageStack().back(); }

void DestroyWindowTree(WindowState* s) {
  // Stops a WM_DESTROY handler that destroys the same window again from starting a second pass.
  if (!s || s->destroying) return;
  s->destroying = true;
  const HWND h = s->Handle();
  if (::GetCapture() == h) ::ReleaseCapture();

  Dispatch(h, WM_DESTROY, 0, 0);
  // Children and owned windows go before the window itself is freed.
  std::vector<HWND> dependents;
  // Handles are collected first because the window list shrinks while dependents are destroyed.
  // Each is looked up again below, since destroying one may already have taken another with it.
  for (WindowState* other : AllWindows())
    if (other != s && other->parent == h) dependents.push_back(other->Handle());
  for (HWND d : dependents) DestroyWindowTree(StateOf(d));
  if (!StateOf(h)) return;
  Dispatch(h, WM_NCDESTROY, 0, 0);
  if (!StateOf(h)) return;

  CWnd* owner = s->owner;
  if (owner) owner->m_hWnd = nullptr;
  if (s->wrapper) s->wrapper->m_hWnd = nullptr;
  if (QWidget* w = s->widget) {
    // The widget may outlive the state until Qt deletes it; without its tag it no longer leads to
    // this window.
    w->setProperty(kHandleProperty, QVariant());
    w->hide();
    // Qt may be inside an event handler of this widget: delete it later.
    // Children of a destroyed parent go with it.
    WindowState* ps = StateOf(s->parent);
    if (!(s->style & WS_CHILD) || !ps || !ps->destroying) w->deleteLater();
  }
  s->dcs.clear();
  auto& r = TheRegistry();
  r.order.erase(std::find(r.order.begin(), r.order.end(), s));
  r.live.erase(s);
  if (r.lastFound == s) r.lastFound = nullptr;
  auto it = std::find_if(r.owned.begin(), r.owned.end(), [s](const auto& p) { return p.get() == s; });
  // The state leaves the registry before it is freed, so destructors that look up windows while it
  // goes meet a consistent registry.
  std::unique_ptr<WindowState> doomed = std::move(*it);
  r.owned.erase(it);
  // A client DC that outlives its window must not be painting on these.
  mensura::gdi::ReleaseRaster(&doomed->backing);
  mensura::gdi::ReleaseRaster(&doomed->overlay);
  doomed.reset();
  // This comes last because an override commonly deletes the object; neither owner nor the state
  // may be used afterwards.
  if (owner) WindowAccess::PostNcDestroy(owner);
}

QRect ClientAreaInWidget(const WindowState& s) {
  if (!s.widget) return {};
  if (s.control) return s.control->ClientArea();
  return s.widget->rect().marginsRemoved(s.nonClient);
}

QPoint ClientOriginOnScreen(const WindowState& s) {
  if (!s.widget) return {};
  return s.widget->mapToGlobal(ClientAreaInWidget(s).topLeft());
}

QMargins ReportedFrame(const WindowState& s) {
  if (!s.widget || !s.widget->isWindow()) return {};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. A plain bit test would take a
  // window with only a border for one with a caption.
  if ((s.style & WS_CAPTION) == WS_CAPTION) return {3, 28, 3, 3};
  if (s.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) return {3, 3, 3, 3};
  return {};
}

void PlaceWindow(WindowState& s, int x, int y, int cx, int cy) {
  if (!s.widget) return;
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  if (s.widget->isWindow()) {
    const QMargins f = ReportedFrame(s);
    // Qt's geometry leaves the frame out, so it is taken off here. A captioned window at 100,100
    // sized 200 by 150 gets its widget at 103,128 sized 194 by 119.
    s.widget->setGeometry(x + f.left(), y + f.top(), std::max(cx - f.left() - f.right(), 0),
                          std::max(cy - f.top() - f.bottom(), 0));
  } else {
    QPoint origin;
    if (WindowState* p = StateOf(s.parent)) origin = ClientAreaInWidget(*p).topLeft();
    s.widget->setGeometry(origin.x() + x, origin.y() + y, cx, cy);
  }
  SyncBackingStore(s);
}

void SyncBackingStore(WindowState& s) {
  if (s.control || !s.widget) return;
  const QSize size = ClientAreaInWidget(s).size().expandedTo(QSize(0, 0));
  if (s.backing.size() == size) return;
  // An empty client area still gets a one-pixel image for contexts to attach to. The old drawing
  // is not carried over, which is why everything is invalidated below.
  QImage fresh(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
  fresh.fill(Qt::white);
  mensura::gdi::ReleaseRaster(&s.backing);  // a client DC may still be attached to it
  s.backing = fresh;
  InvalidateClient(s, nullptr, true);
}

void InvalidateClient(WindowState& s, const QRect* rect, bool erase) {
  if (!s.widget) return;
  const QRect area = ClientAreaInWidget(s);
  const QRect client(QPoint(0, 0), area.size());
  const QRect r = rect ? rect->intersected(client) : client;
  if (r.isEmpty()) return;
  if (s.control) {
    // A control repaints itself; invalidation takes away what client DCs drew.
    ClearOverlay(s);
    s.widget->update();
  } else {
    s.invalid += r;
    // One request to erase is remembered until the next paint, even if later requests do not ask
    // for it.
    s.erasePending = s.erasePending || erase;
    s.widget->update(r.translated(area.topLeft()));
  }
  // Without WS_CLIPCHILDREN the children under the area are invalidated too.
  if (s.style & WS_CLIPCHILDREN) return;
  const HWND h = s.Handle();
  for (WindowState* c : AllWindows()) {
    if (c->parent != h || !(c->style & WS_CHILD) || !c->widget || c->widget->isHidden()) continue;
    // The child's client area in this window's client coordinates.
    const QPoint origin = c->widget->pos() - area.topLeft() + ClientAreaInWidget(*c).topLeft();
    // With this client area at 3,3 in its widget, a child widget at 13,23 and the child's own
    // client area at 2,2, origin is 12,22. A rectangle at 20,30 thus starts at 8,8 in the child.
    // The recursive call clips it to the child's area.
    const QRect inChild = r.translated(-origin);
    InvalidateClient(*c, &inChild, erase);
  }
}

void PaintNow(WindowState& s) {
  if (s.control || s.invalid.isEmpty()) return;
  const HWND h = s.Handle();
  // Cleared before sending, so that a true value afterwards proves a CPaintDC was constructed
  // during this message.
  s.validated = false;
  Dispatch(h, WM_PAINT, 0, 0);
  WindowState* after = StateOf(h);
  if (!after) return;
  // A handler that did not validate would be asked again at once; once is enough.
  if (!after->validated) {
    after->invalid = QRegion();
    after->erasePending = false;
  }
  if (after->widget && !after->inPaintEvent) after->widget->update();
}

// The ID goes in the low word and the code in the high word: ID 5 with code 2 gives 0x00020005.
// For a window that is no child, parent means the owner, which gets no notification.
LRESULT NotifyParentCommand(WindowState& c, UINT code) {
  if (!(c.style & WS_CHILD)) return 0;
  return Dispatch(c.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.id), static_cast<WORD>(code)),
                  reinterpret_cast<LPARAM>(c.Handle()));
}

LRESULT NotifyParent(WindowState& c, NMHDR& header) {
  header.hwndFrom = c.Handle();
  header.idFrom = c.id;
  if (!(c.style & WS_CHILD)) return 0;
  // The handler receives the header's address and runs before this returns, so a header on the
  // caller's stack is enough.
  return Dispatch(c.parent, WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&header));
}

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Null becomes an empty string, so callers can pass optional text directly.
QString ToQ(const char* s) { return QString::fromUtf8(s ? s : ""); }
CString FromQ(const QString& s) { return CString(s.toUtf8().toStdString()); }

}  // namespace mensura::ui::detail
