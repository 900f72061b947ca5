/*
 * Connects a control's Qt widget with its window state: focus changes go out as window messages,
 * and what was drawn over the control appears through a transparent child widget. That child looks
 * the state up by handle on each paint and draws its overlay image. RefreshOverlay creates the
 * child on first need and lays it over the client area; ClearOverlay blanks the image and repaints
 * the child.
 */
#include "control_common.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include "mensura/platform/gdi_qt.h"

namespace mensura::ui::detail {

namespace {

// Paints what client device contexts drew over a control.
class OverlayWidget : public QWidget {
 public:
  OverlayWidget(HWND h, QWidget* parent) : QWidget(parent), m_hwnd(h) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("mensuraOverlay");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    WindowState* s = StateOf(m_hwnd);
    if (!s || s->overlay.isNull()) return;
    mensura::gdi::ReleaseRaster(&s->overlay);
    QPainter p(this);
    p.drawImage(0, 0, s->overlay);
  }

 private:
  HWND m_hwnd;
};

}  // namespace

bool ControlFocusForwarder::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut) return false;
  // A pop-up such as a menu borrows the focus for a moment; the window must not be told that the
  // user left the control.
  if (static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason) return false;
  if (e->type() == QEvent::FocusIn) {
    Dispatch(m_hwnd, WM_SETFOCUS, 0, 0);
  } else {
    // The window that has the focus now goes along as wParam, or null when the focus widget has no
    // window state.
    WindowState* next = StateOfWidget(QApplication::focusWidget());
    Dispatch(m_hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next ? next->Handle() : nullptr), 0);
  }
  return false;
}

void SetUpControlWidget(WindowState& s, QWidget* w, bool focusable) {
  if (!focusable)
    w->setFocusPolicy(Qt::NoFocus);
  else
    w->setFocusPolicy((s.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  // The filter is a child of the widget, so Qt deletes both together.
  w->installEventFilter(new ControlFocusForwarder(s.Handle(), w));
}

void ClearOverlay(WindowState& s) {
  if (!s.overlayShown || !s.control) return;
  s.overlayShown = false;
  // A client DC may still hold its painter on the overlay.
  mensura::gdi::ReleaseRaster(&s.overlay);
  s.overlay.fill(Qt::transparent);
  s.control->OverlayChanged();
  if (s.widget) {
    if (auto* overlay = s.widget->findChild<OverlayWidget*>("mensuraOverlay", Qt::FindDirectChildrenOnly))
      overlay->update();
  }
}

void RefreshOverlay(WindowState& s) {
  if (!s.widget || !s.control) return;
  // Only direct children count, so the overlay of a nested control is never taken for this one.
  auto* overlay = s.widget->findChild<OverlayWidget*>("mensuraOverlay", Qt::FindDirectChildrenOnly);
  if (!overlay) overlay = new OverlayWidget(s.Handle(), s.widget);
  overlay->setGeometry(ClientAreaInWidget(s));
  overlay->raise();
  overlay->show();
  overlay->update();
}

}  // namespace mensura::ui::detail
