/*
 * Gives Qt code the widget, backing image and widget coordinates behind a window object, with null
 * or an unshifted point when the window has no live state.
 */
#include "mensura/platform/ui_qt.h"

#include "mensura/platform/gdi_qt.h"
#include "window_state.h"

namespace mensura::ui {

QWidget* WidgetOf(const CWnd* wnd) {
  detail::WindowState* s = detail::StateOf(wnd);
  return s ? s->widget.data() : nullptr;
}

const QImage* BackingStoreOf(const CWnd* wnd) {
  detail::WindowState* s = detail::StateOf(wnd);
  // A native control paints itself and keeps client drawings in its overlay instead.
  if (!s || s->control) return nullptr;
  mensura::gdi::ReleaseRaster(&s->backing);  // what client DCs drew is in it
  return &s->backing;
}

QPoint ClientToWidget(const CWnd* wnd, POINT client) {
  detail::WindowState* s = detail::StateOf(wnd);
  return QPoint(client.x, client.y) + (s ? detail::ClientAreaInWidget(*s).topLeft() : QPoint());
}

}  // namespace mensura::ui
