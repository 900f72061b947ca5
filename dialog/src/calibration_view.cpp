#include "calibration_view.h"

namespace mensura::dialog::detail {

LRESULT CalibrationView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_KEYDOWN || !m_afterKey) return CGraphicsView::WindowProc(message, wParam, lParam);
  // A copy: the view's own members are not touched once it has handled the key.
  const std::function<void()> afterKey = m_afterKey;
  const LRESULT result = CGraphicsView::WindowProc(message, wParam, lParam);
  afterKey();
  return result;
}

}  // namespace mensura::dialog::detail
