// Pieces shared by the control back ends.
#pragma once

#include <QObject>
#include <QWidget>

#include "window_state.h"

namespace mensura::ui::detail {

// Forwards focus changes of a control's widget to the control's window as
// WM_SETFOCUS / WM_KILLFOCUS (whose default processing notifies the parent).
class ControlFocusForwarder : public QObject {
 public:
  ControlFocusForwarder(HWND h, QObject* parent) : QObject(parent), m_hwnd(h) {}
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  HWND m_hwnd;
};

// Common set-up of a control widget: focus policy from WS_TABSTOP, focus forwarding.
void SetUpControlWidget(WindowState& state, QWidget* w, bool focusable);

// Shows the state's overlay image over the control's client area.
void RefreshOverlay(WindowState& state);
// Takes away what client DCs drew over the control: its content changed, so a
// frame or box drawn over the old content no longer belongs there.
void ClearOverlay(WindowState& state);

// SendMessage for the const accessors of the controls: the query messages
// they send only read the control's state, but sending is not const.
inline LRESULT SendQuery(const CWnd* wnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CWnd*>(wnd)->SendMessage(message, wParam, lParam);
}

}  // namespace mensura::ui::detail
