// Bridge between windows and Qt, for tests and for hosts that embed the
// layer's windows in Qt code. Code above the platform layer never includes it.
#pragma once

#include <QImage>
#include <QWidget>

#include "wnd.h"

namespace mensura::ui {

// The Qt widget of a window, or null. The layer owns it.
QWidget* WidgetOf(const CWnd* wnd);
// The client-area picture of a generic window (what its painting produced),
// or null for controls and dead windows.
const QImage* BackingStoreOf(const CWnd* wnd);
// Where a client point of the window lies in its widget.
QPoint ClientToWidget(const CWnd* wnd, POINT client);

}  // namespace mensura::ui
