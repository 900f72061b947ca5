// Message maps, dispatch, and the Qt events that become window messages.
#include <QWheelEvent>

#include "ui_test_support.h"

using namespace mensura::test;

namespace {

// Private messages from WM_USER up, which do not collide with system ones. Each has a different
// fate: handled in both classes, handled in the base only, and handled nowhere.
constexpr UINT WM_TEST_PING = WM_USER + 1;
constexpr UINT WM_TEST_BASE_ONLY = WM_USER + 2;
constexpr UINT WM_TEST_NOBODY = WM_USER + 3;

class BaseWnd : public LoggingWnd {
 public:
  std::vector<std::string> calls;
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l) {
    calls.push_back("base ping");
    // The sum tells the handlers apart: for a ping with 1 and 2 this one would return 3, the
    // derived one 42.
    return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
  }
  afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM) {
    calls.push_back("base only");
    return 7;
  }
  LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override {
    // Only private messages are noted. Creating and showing a window also sends messages to
    // default processing, and those would make the exact comparisons of calls fail.
    if (message >= WM_USER) calls.push_back("default");
    return CWnd::DefWindowProc(message, w, l);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, LoggingWnd)
ON_MESSAGE(WM_TEST_PING, &BaseWnd::OnPing)
ON_MESSAGE(WM_TEST_BASE_ONLY, &BaseWnd::OnBaseOnly)
END_MESSAGE_MAP()

// Overrides one handler, inherits another, and routes commands and notifications.
class DerivedWnd : public BaseWnd {
 public:
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    calls.push_back("derived ping");
    return 42;
  }
  afx_msg void OnButton() { calls.push_back("clicked 1003"); }
  afx_msg void OnEditChange() { calls.push_back("change 1012"); }
  // What is stored through result becomes the return value of the WM_NOTIFY message.
  afx_msg void OnListClick(NMHDR* header, LRESULT* result) {
    calls.push_back("click " + std::to_string(header->idFrom));
    *result = 5;
  }
  afx_msg void OnLButtonDown(UINT flags, CPoint p) {
    calls.push_back("down " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  DECLARE_MESSAGE_MAP()
};
// The second argument names the base map, where the search goes on when no entry here matches.
// That is how WM_TEST_BASE_ONLY still finds its handler.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(WM_TEST_PING, &DerivedWnd::OnPing)
ON_BN_CLICKED(1003, &DerivedWnd::OnButton)
ON_EN_CHANGE(1012, &DerivedWnd::OnEditChange)
ON_NOTIFY(NM_CLICK, 1021, &DerivedWnd::OnListClick)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class MessageMapTest : public UiTest {};

TEST_F(MessageMapTest, MostDerivedEntryWinsThenBaseThenDefault) {
  DerivedWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 200, 100));
  EXPECT_EQ(wnd.SendMessage(WM_TEST_PING, 1, 2), 42);
  EXPECT_EQ(wnd.SendMessage(WM_TEST_BASE_ONLY), 7);
  EXPECT_EQ(wnd.SendMessage(WM_TEST_NOBODY), 0);
  // "base ping" is absent: the derived entry replaces the base one and does not run in addition to
  // it.
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived ping", "base only", "default"}));
}

TEST_F(MessageMapTest, CommandsAndNotificationsMatchCodeAndId) {
  DerivedWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 200, 100));
  // The low word of wParam holds the control id and the high word the code. Both must match an
  // entry, so the next two messages call nothing.
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED));
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED));    // no entry
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1012, EN_KILLFOCUS));  // other code
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1012, EN_CHANGE));
  NMHDR click{nullptr, 1021, NM_CLICK};
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 1021, reinterpret_cast<LPARAM>(&click)), 5);
  NMHDR other{nullptr, 1021, NM_DBLCLK};
  // The id matches but the code does not, so no handler sets a result and the answer is 0.
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 1021, reinterpret_cast<LPARAM>(&other)), 0);
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"clicked 1003", "change 1012", "click 1021"}));
}

TEST_F(MessageMapTest, SendMessageRunsTheHandlerBeforeReturning) {
  DerivedWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 200, 100));
  ::SendMessage(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, static_cast<WORD>(-3)));
  ASSERT_EQ(wnd.calls.size(), 1u);
  // The flags are MK_LBUTTON (1) plus MK_SHIFT (4), which makes 5. The y of -3 is packed as a
  // 16-bit word and must come back with its sign, as captured mice do report negative points.
  EXPECT_EQ(wnd.calls[0], "down 5 10,-3");
}

TEST_F(MessageMapTest, DeadHandlesAreRefused) {
  HWND dead;
  {
    // The inner scope ends the object and its window with it; only the handle value outlives them.
    LoggingWnd wnd;
    ASSERT_TRUE(MakeTopLevel(wnd, 50, 50));
    dead = wnd.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(dead));
  EXPECT_EQ(::SendMessage(dead, WM_TEST_PING), 0);
  EXPECT_EQ(CWnd::FromHandle(dead), nullptr);
  EXPECT_FALSE(::PostMessage(dead, WM_TEST_PING));
}

TEST_F(MessageMapTest, PostedMessagesArriveFromTheEventLoopWhileTheWindowLives) {
  DerivedWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 50, 50));
  EXPECT_TRUE(wnd.PostMessage(WM_TEST_BASE_ONLY));
  // Posting only queues the message; the handler runs once events are processed.
  EXPECT_TRUE(wnd.calls.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd.calls, std::vector<std::string>{"base only"});
  // Posting succeeds as the window is still alive, but the window is gone before the loop runs.
  // The message must then be dropped, so the count stays at 1.
  EXPECT_TRUE(wnd.PostMessage(WM_TEST_BASE_ONLY));
  wnd.DestroyWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd.calls.size(), 1u);
}

// Mouse input through Qt

class MouseTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(parent, 300, 200));
  }
  LoggingWnd parent;
};

TEST_F(MouseTest, ButtonsArriveInOrderWithClientPointsAndFlags) {
  // A child with a caption: client coordinates start below it.
  LoggingWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(20, 10, 220, 160), 1, WS_CAPTION));
  QWidget* w = mensura::ui::WidgetOf(&child);
  // Qt counts from the widget's corner, above the caption, so the client point has to be converted
  // before it is sent.
  const QPoint at = mensura::ui::ClientToWidget(&child, CPoint(12, 12));
  // Drops what creation logged, so only the input below is left.
  child.log.clear();
  QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, at);
  QTest::mouseMove(w, at + QPoint(97, 47));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(97, 47));
  QTest::mouseClick(w, Qt::RightButton, Qt::ControlModifier, at);

  struct Expect {
    UINT message;
    UINT flags;
    int x, y;
  };
  // Flags describe the state after the event, so a button is missing from its own release. The
  // drag ends at 12 + 97 = 109 and 12 + 47 = 59. Shift was given only with the press, so the move
  // carries MK_LBUTTON alone.
  const std::vector<Expect> expected = {
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 12, 12},
      {WM_MOUSEMOVE, MK_LBUTTON, 109, 59},
      {WM_LBUTTONUP, 0, 109, 59},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 12, 12},
      {WM_RBUTTONUP, MK_CONTROL, 12, 12},
  };
  std::vector<Msg> mouse;
  // Other messages may come between the mouse ones; the range of button and move messages keeps
  // the comparison to those.
  for (const Msg& m : child.log)
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) mouse.push_back(m);
  ASSERT_EQ(mouse.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mouse[i].message, expected[i].message);
    EXPECT_EQ(mouse[i].wParam, expected[i].flags);
    EXPECT_EQ(GET_X_LPARAM(mouse[i].lParam), expected[i].x);
    EXPECT_EQ(GET_Y_LPARAM(mouse[i].lParam), expected[i].y);
  }
}

struct DoubleClickCase : mensura::test::NamedRow {
  UINT classStyle;
  UINT second;  // what the second press becomes
};

class DoubleClickTest : public MouseTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickTest, OnlyClassesWithDblClksGetDoubleClicks) {
  LoggingWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(0, 0, 100, 100), 1, 0, GetParam().classStyle));
  QWidget* w = mensura::ui::WidgetOf(&child);
  child.log.clear();
  // Qt reports the second press of a double click as a double-click event.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  const std::vector<UINT> got = child.Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
  // The first click gives a down and an up, so the third entry is the second press. How many
  // messages follow it is left open.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], WM_LBUTTONDOWN);
  EXPECT_EQ(got[1], WM_LBUTTONUP);
  EXPECT_EQ(got[2], GetParam().second);
}

// Without CS_DBLCLKS the second press has to arrive as an ordinary button-down, so that fast
// clicking loses no presses.
INSTANTIATE_TEST_SUITE_P(ClassStyles, DoubleClickTest,
                         ::testing::Values(DoubleClickCase{"WithDblClks", CS_DBLCLKS, WM_LBUTTONDBLCLK},
                                           DoubleClickCase{"Without", 0, WM_LBUTTONDOWN}),
                         [](const auto& p) { return std::string(p.param.name); });

class WheelChild : public LoggingWnd {
 public:
  // The handler returns this value: TRUE ends the message at the child, FALSE sends it on to
  // default processing. Set it before sending.
  BOOL handled = FALSE;
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return handled; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WheelChild, LoggingWnd)
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TEST_F(MouseTest, WheelCarriesNotchDeltaAndScreenPointAndGoesToParentWhenUnhandled) {
  LoggingWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(30, 40, 130, 140)));
  QWidget* w = mensura::ui::WidgetOf(&child);
  const QPoint local(7, 9);
  // The angle delta of -120 is one notch towards the user. The event has both a local and a global
  // position, and the message must use the global one.
  QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);

  const Msg* m = child.Last(WM_MOUSEWHEEL);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m->wParam), -120);
  EXPECT_EQ(GET_KEYSTATE_WPARAM(m->wParam), MK_CONTROL);
  // Unlike button messages, WM_MOUSEWHEEL carries screen coordinates. The child has no caption
  // here, so the widget point (7, 9) is also its client point and can be converted for the
  // comparison.
  CPoint screen(7, 9);
  child.ClientToScreen(&screen);
  EXPECT_EQ(GET_X_LPARAM(m->lParam), screen.x);
  EXPECT_EQ(GET_Y_LPARAM(m->lParam), screen.y);
  // Default processing handed it to the parent.
  EXPECT_NE(parent.Last(WM_MOUSEWHEEL), nullptr);
}

TEST_F(MouseTest, HandledWheelStaysWithTheChild) {
  WheelChild child;
  child.handled = TRUE;
  ASSERT_TRUE(MakeChild(child, parent, CRect(30, 40, 130, 140)));
  // The keys are in the low word and the delta in the high word. The result 1 is the handler's
  // TRUE.
  EXPECT_EQ(child.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 1);
  EXPECT_EQ(parent.Last(WM_MOUSEWHEEL), nullptr);
}

TEST_F(MouseTest, CaptureIsTrackedAndReleased) {
  LoggingWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(0, 0, 50, 50)));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  child.SetCapture();
  EXPECT_EQ(CWnd::GetCapture(), &child);
  // The static member gives the object and the global function the handle; both must name the same
  // window.
  EXPECT_EQ(GetCapture(), child.m_hWnd);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // The window that loses the capture is told so, even when it is released and not taken by
  // another.
  EXPECT_NE(child.Last(WM_CAPTURECHANGED), nullptr);
}

// Keyboard and focus

TEST_F(MouseTest, KeysBecomeKeyDownThenCharactersAsUtf8Bytes) {
  LoggingWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(0, 0, 50, 50)));
  QWidget* w = mensura::ui::WidgetOf(&child);
  child.log.clear();
  QTest::keyClick(w, Qt::Key_A);
  QTest::keyClick(w, Qt::Key_Delete);
  // This event has text but no key code, as input methods send it. It must give characters without
  // a WM_KEYDOWN.
  QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("标"));
  QApplication::sendEvent(w, &chinese);

  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Msg& m : child.log)
    if (m.message == WM_KEYDOWN || m.message == WM_CHAR) got.emplace_back(m.message, m.wParam);
  // Key-down carries the virtual key, 'A' even without Shift, while the character is 'a'. Delete
  // has no character. The Chinese character is three bytes in UTF-8, E6 A0 87, and each byte
  // arrives as its own WM_CHAR.
  const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'},  {WM_KEYDOWN, VK_DELETE},
                                                         {WM_CHAR, 0xE6},   {WM_CHAR, 0xA0}, {WM_CHAR, 0x87}};
  EXPECT_EQ(got, expected);
}

TEST_F(MouseTest, AsyncKeyStateFollowsKeysHeldDown) {
  QWidget* w = mensura::ui::WidgetOf(&parent);
  // Bit 0x8000 says that the key is down now; the other bits are ignored.
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
  QTest::keyPress(w, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
  QTest::keyRelease(w, Qt::Key_Control);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
}

TEST_F(MouseTest, FocusMovesWithKillFocusNamingTheNewWindow) {
  LoggingWnd a;
  LoggingWnd b;
  ASSERT_TRUE(MakeChild(a, parent, CRect(0, 0, 50, 50), 1));
  ASSERT_TRUE(MakeChild(b, parent, CRect(60, 0, 110, 50), 2));
  // A widget gets the keyboard focus only while its window is active, and activation may come
  // late, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(mensura::ui::WidgetOf(&parent)));
  a.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &a);
  EXPECT_NE(a.Last(WM_SETFOCUS), nullptr);
  b.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &b);
  const Msg* kill = a.Last(WM_KILLFOCUS);
  ASSERT_NE(kill, nullptr);
  // For WM_KILLFOCUS, wParam is the handle of the window that receives the focus.
  EXPECT_EQ(reinterpret_cast<HWND>(kill->wParam), b.m_hWnd);
}

// Creation and destruction

class RefusingWnd : public LoggingWnd {
 public:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    seenParam = cs->lpCreateParams;
    // A result of -1 from the create handler cancels the creation: CreateEx fails and the object
    // is left without a handle.
    return -1;
  }
  void* seenParam = nullptr;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RefusingWnd, LoggingWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class SelfDeletingWnd : public LoggingWnd {
 public:
  // The event list is borrowed and is still written to from the destructor, so it must outlive the
  // window object.
  explicit SelfDeletingWnd(std::vector<std::string>* events, const char* name) : m_events(events), m_name(name) {}
  ~SelfDeletingWnd() override { m_events->push_back(std::string("deleted ") + m_name); }
  afx_msg void OnDestroy() { m_events->push_back(std::string("destroy ") + m_name); }

 protected:
  // This is the last call a window object gets, so it may delete itself here. Such objects must
  // come from new, and nothing may use their members after this.
  void PostNcDestroy() override { delete this; }

 private:
  std::vector<std::string>* m_events;
  const char* m_name;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfDeletingWnd, LoggingWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class LifecycleTest : public UiTest {};

TEST_F(LifecycleTest, CreateFailsWhenCreateHandlerRefuses) {
  RefusingWnd wnd;
  int param = 0;
  LPCTSTR cls = AfxRegisterWndClass(0);
  EXPECT_FALSE(wnd.CreateEx(0, cls, "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, &param));
  // The pointer passed last to CreateEx must reach the handler unchanged through the create
  // structure.
  EXPECT_EQ(wnd.seenParam, &param);
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(LifecycleTest, CreateRefusesUnknownClassesAndMissingParents) {
  CWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // The class is valid this time; a child window without a parent is what gets refused.
  EXPECT_FALSE(wnd.CreateEx(0, AfxRegisterWndClass(0), "x", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(LifecycleTest, DestroyGoesParentFirstAndDetachesObjects) {
  std::vector<std::string> events;
  auto* parent = new SelfDeletingWnd(&events, "parent");
  auto* child = new SelfDeletingWnd(&events, "child");
  ASSERT_TRUE(MakeTopLevel(*parent, 100, 100));
  ASSERT_TRUE(MakeChild(*child, *parent, CRect(0, 0, 10, 10), 5));
  EXPECT_EQ(parent->GetDlgItem(5), child);
  EXPECT_EQ(child->GetParent(), parent);
  parent->DestroyWindow();
  // The parent hears of the destruction first, while its child still exists. Deletion runs the
  // other way round, since a window is finished only after its children are.
  EXPECT_EQ(events, (std::vector<std::string>{"destroy parent", "destroy child", "deleted child", "deleted parent"}));
}

TEST_F(LifecycleTest, RegisteringTheSameClassTwiceGivesTheSameName) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  // Kept as CString, so the names are compared by content and a later registration cannot change
  // an earlier result.
  const CString a = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, arrow);
  const CString b = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, arrow);
  const CString c = AfxRegisterWndClass(CS_DBLCLKS, arrow);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
}

TEST_F(LifecycleTest, WindowTextRoundTripsUtf8) {
  LoggingWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 50, 50));
  wnd.SetWindowText("标定设置");
  CString text;
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "标定设置");
  // Lengths count bytes: four characters of three bytes each make 12.
  EXPECT_EQ(wnd.GetWindowTextLength(), 12);
  char small[5];
  // A buffer of 5 takes 4 bytes and the terminator, which the result does not count. The limit is
  // in bytes too, so 4 is not a whole number of these three-byte characters.
  EXPECT_EQ(wnd.GetWindowText(small, 5), 4);
}

}  // namespace
