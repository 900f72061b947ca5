// The dialog's graphics view: a CGraphicsView that also tells the dialog
// when a key has reached it, after the current tool has acted on the key
// (the selection tool moves the selected regions with the arrow keys).
#pragma once

#include <mensura/korvocommon/graphics_view.h>

#include <functional>
#include <utility>

namespace mensura::dialog::detail {

class CalibrationView : public CGraphicsView {
 public:
  // afterKey runs after every WM_KEYDOWN the view has handled.
  CalibrationView(CWnd* pNotifyWnd, std::function<void()> afterKey)
      : CGraphicsView(pNotifyWnd), m_afterKey(std::move(afterKey)) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::function<void()> m_afterKey;
};

}  // namespace mensura::dialog::detail
