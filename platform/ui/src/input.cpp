// Keyboard state, the virtual-key table, mouse capture and focus by handle,
// and the application-wide event hooks.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <set>

#include "cursor_internal.h"
#include "window_state.h"

namespace mensura::ui::detail {

namespace {

std::set<int>& KeysDown() {
  static std::set<int> keys;
  return keys;
}

HWND& CaptureHandle() {
  static HWND capture = nullptr;
  return capture;
}

// Whether the platform has a pointer that a widget can grab. The offscreen
// platform of headless sessions has none and answers every grab with a
// warning; the capture itself is kept by this layer (CaptureHandle) either way.
bool CanGrabPointer() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Watches every event of the application: keeps the key state for
// GetAsyncKeyState and takes back a cursor set with SetCursor when the mouse
// moves on (the window under the mouse shows its class cursor again unless
// its handler sets one).
class ApplicationHooks : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->isAutoRepeat()) break;
        if (const int vk = VirtualKeyOf(k->key())) {
          if (e->type() == QEvent::KeyPress)
            KeysDown().insert(vk);
          else
            KeysDown().erase(vk);
        }
        break;
      }
      case QEvent::MouseMove:
        // Qt delivers one move to the widget and its parents; act once per move.
        if (watched->isWidgetType() && e != m_lastMove) {
          m_lastMove = e;
          ReleaseCursorOverride();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  const QEvent* m_lastMove = nullptr;
};

}  // namespace

void InstallApplicationHooks() {
  static ApplicationHooks* hooks = nullptr;
  if (hooks || !qApp) return;
  hooks = new ApplicationHooks;
  hooks->setParent(qApp);
  qApp->installEventFilter(hooks);
}

int VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

}  // namespace mensura::ui::detail

using namespace mensura::ui::detail;

SHORT GetAsyncKeyState(int vKey) {
  bool down = KeysDown().count(vKey) != 0;
  if (qApp) {
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    switch (vKey) {
      case VK_SHIFT:
        down = down || (m & Qt::ShiftModifier);
        break;
      case VK_CONTROL:
        down = down || (m & Qt::ControlModifier);
        break;
      case VK_MENU:
        down = down || (m & Qt::AltModifier);
        break;
      case VK_LBUTTON:
        down = down || (b & Qt::LeftButton);
        break;
      case VK_RBUTTON:
        down = down || (b & Qt::RightButton);
        break;
      case VK_MBUTTON:
        down = down || (b & Qt::MiddleButton);
        break;
      default:
        break;
    }
  }
  return down ? static_cast<SHORT>(0x8000) : 0;
}

HWND SetCapture(HWND hWnd) {
  WindowState* s = StateOf(hWnd);
  HWND previous = GetCapture();
  if (!s) return previous;
  if (previous && previous != hWnd) {
    if (WindowState* p = StateOf(previous); p && p->widget && CanGrabPointer()) p->widget->releaseMouse();
    CaptureHandle() = nullptr;
    Dispatch(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    s = StateOf(hWnd);
    if (!s) return previous;
  }
  CaptureHandle() = hWnd;
  if (s->widget && s->widget->isVisible() && CanGrabPointer()) s->widget->grabMouse();
  return previous;
}

BOOL ReleaseCapture() {
  HWND h = GetCapture();
  CaptureHandle() = nullptr;
  if (!h) return TRUE;
  if (WindowState* s = StateOf(h); s && s->widget && CanGrabPointer()) s->widget->releaseMouse();
  Dispatch(h, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  if (!StateOf(CaptureHandle())) CaptureHandle() = nullptr;
  return CaptureHandle();
}

HWND SetFocus(HWND hWnd) {
  HWND previous = GetFocus();
  WindowState* s = StateOf(hWnd);
  if (!s || !s->widget) return previous;
  QWidget* w = s->widget;
  if (QWidget* top = w->window(); top && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND GetFocus() {
  if (!qApp) return nullptr;
  WindowState* s = StateOfWidget(QApplication::focusWidget());
  return s ? s->Handle() : nullptr;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  const QPoint q = qApp ? QCursor::pos() : QPoint();
  p->x = q.x();
  p->y = q.y();
  return TRUE;
}
