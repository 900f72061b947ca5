// Helpers shared by the window-layer tests.
#pragma once

#include <gtest/gtest.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform_ui.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <vector>

namespace mensura::test {

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window that logs every message it receives, then handles it as usual.
class LoggingWnd : public CWnd {
 public:
  std::vector<Msg> log;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    log.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // The logged messages that are among those of interest, in order.
  std::vector<UINT> Only(std::initializer_list<UINT> wanted) const {
    std::vector<UINT> out;
    for (const Msg& m : log)
      if (std::find(wanted.begin(), wanted.end(), m.message) != wanted.end()) out.push_back(m.message);
    return out;
  }
  const Msg* Last(UINT message) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mensura::ui::EnsureApplication());
    mensura::ui::test::SetModalTimeout(10000);
  }
  void TearDown() override {
    mensura::ui::test::SetModalTimeout(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A shown top-level window of a plain class (client area w x h).
  static bool MakeTopLevel(CWnd& wnd, int w, int h, UINT classStyle = CS_DBLCLKS) {
    LPCTSTR cls = AfxRegisterWndClass(classStyle, LoadCursor(nullptr, IDC_ARROW));
    if (!wnd.CreateEx(0, cls, "test", WS_POPUP | WS_VISIBLE, 100, 100, w, h, nullptr, nullptr)) return false;
    QWidget* widget = mensura::ui::WidgetOf(&wnd);
    widget->activateWindow();
    return QTest::qWaitForWindowExposed(widget);
  }
  static bool MakeChild(CWnd& wnd, CWnd& parent, const CRect& r, UINT id = 0, DWORD style = 0,
                        UINT classStyle = CS_DBLCLKS) {
    LPCTSTR cls = AfxRegisterWndClass(classStyle, LoadCursor(nullptr, IDC_ARROW));
    return wnd.CreateEx(0, cls, "child", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(),
                        parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
  }
};

}  // namespace mensura::test
