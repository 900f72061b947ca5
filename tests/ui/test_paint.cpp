// Window geometry, invalidation and the paint path.
#include "ui_test_support.h"

using namespace mensura::test;

namespace {

// Creates windows through the CWnd interface and checks where they lie and which pixels they
// paint. The geometry tests compare client and window rectangles after converting both to one
// coordinate system. The paint tests share a window already painted red whose colour is then
// switched to blue, so a blue pixel shows that a later paint reached it. A test invalidates some
// area, UpdateWindow brings the paint handler to run, the handler fills through its paint DC, and
// the result is read from the backing store or from a grab of the widget.
class GeometryTest : public UiTest {};

TEST_F(GeometryTest, CaptionedTopLevelReportsAFrameAroundItsClientArea) {
  CWnd wnd;
  LPCTSTR cls = AfxRegisterWndClass(0);
  // The window rectangle includes the reported frame (3, 28, 3, 3).
  ASSERT_TRUE(
      wnd.CreateEx(0, cls, "t", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 60, 206, 131, nullptr, nullptr));
  CRect client;
  wnd.GetClientRect(&client);
  // The size passed at creation is that of the whole window: 206 - 3 - 3 = 200 wide and 131 - 28 -
  // 3 = 100 high remain for the client.
  EXPECT_EQ(client, CRect(0, 0, 200, 100));
  CRect window;
  wnd.GetWindowRect(&window);
  EXPECT_EQ(window.Width(), 206);
  EXPECT_EQ(window.Height(), 131);
  CPoint origin(0, 0);
  wnd.ClientToScreen(&origin);
  EXPECT_EQ(origin, CPoint(window.left + 3, window.top + 28));
}

TEST_F(GeometryTest, ChildPlacementIsInParentClientCoordinatesAndCaptionsTakeClientSpace) {
  CWnd parent;
  ASSERT_TRUE(MakeTopLevel(parent, 300, 200));
  CWnd child;
  ASSERT_TRUE(MakeChild(child, parent, CRect(20, 30, 120, 110), 1, WS_CAPTION));
  CRect client;
  child.GetClientRect(&client);
  // The child is 100 x 80 outside, so the client is 100 - 2 = 98 wide and 80 - 2 - 18 = 60 high.
  EXPECT_EQ(client, CRect(0, 0, 98, 60));  // one-pixel border, 18-pixel caption

  CRect window;
  child.GetWindowRect(&window);
  // GetWindowRect answers in screen coordinates; converting to the parent's client area gives the
  // system in which the child was placed, wherever the parent stands on screen.
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(20, 30, 120, 110));

  // The last two arguments are width and height, not a corner: 5 + 50 = 55 and 6 + 40 = 46.
  child.MoveWindow(5, 6, 50, 40);
  child.GetWindowRect(&window);
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(5, 6, 55, 46));

  // SWP_NOMOVE makes the zero position ignored, so the corner stays at (5, 6) and just the size
  // changes to 70 x 45.
  child.SetWindowPos(nullptr, 0, 0, 70, 45, SWP_NOMOVE | SWP_NOZORDER);
  child.GetWindowRect(&window);
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(5, 6, 75, 51));
  // SWP_NOSIZE is the converse: the zero size is ignored and the 70 x 45 window moves to (1, 2).
  child.SetWindowPos(nullptr, 1, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  child.GetWindowRect(&window);
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(1, 2, 71, 47));

  CPoint p(3, 4);
  child.ClientToScreen(&p);
  child.ScreenToClient(&p);
  EXPECT_EQ(p, CPoint(3, 4));
}

TEST_F(GeometryTest, ChildOfAFramedStaticSitsInsideTheFrame) {
  CWnd parent;
  ASSERT_TRUE(MakeTopLevel(parent, 300, 200));
  CStatic frame;
  ASSERT_TRUE(frame.Create("", WS_BORDER | WS_VISIBLE, CRect(10, 10, 110, 90), &parent, 1017));
  CRect inner;
  frame.GetClientRect(&inner);
  EXPECT_EQ(inner, CRect(0, 0, 98, 78));
  CWnd view;
  // The frame's client rectangle serves as the child's placement. If children were placed from the
  // outer edge of the static instead, the view would be one pixel off and cover the border.
  ASSERT_TRUE(MakeChild(view, frame, inner));
  CRect r;
  view.GetWindowRect(&r);
  frame.ScreenToClient(&r);
  EXPECT_EQ(r, inner);
}

// Paints its whole client area with one colour and records what it saw.
class PaintingWnd : public LoggingWnd {
 public:
  COLORREF colour = RGB(255, 0, 0);
  CRect lastClip;
  int paints = 0;

  afx_msg void OnPaint() {
    // Constructing the paint DC begins painting: it limits drawing to the invalid region and
    // validates it. It must come before the drawing, and a handler without it would leave the
    // window invalid.
    CPaintDC dc(this);
    ++paints;
    dc.GetClipBox(&lastClip);
    CRect all;
    GetClientRect(&all);
    CBrush brush(colour);
    // Fills the whole client area on purpose, so that pixels left unchanged prove the clipping and
    // not a careful handler.
    dc.FillRect(&all, &brush);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintingWnd, LoggingWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QRgb At(const CWnd& w, int x, int y) { return mensura::ui::BackingStoreOf(&w)->pixel(x, y) & 0xFFFFFF; }

class PaintTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(wnd, 100, 80));
    // Paints the window red before the colour changes; the log is then cleared so that messages
    // from creation and this first paint do not count in a test.
    wnd.UpdateWindow();
    wnd.log.clear();
    // Changing the member invalidates nothing, so the window stays red until a test causes a
    // repaint.
    wnd.colour = RGB(0, 0, 255);
  }
  PaintingWnd wnd;
};

TEST_F(PaintTest, APaintTouchesOnlyItsInvalidRegion) {
  ASSERT_EQ(At(wnd, 50, 50), 0xFF0000u);
  CRect a(10, 10, 30, 20);
  CRect b(60, 50, 70, 60);
  // Neither call paints at once; the two regions accumulate and are served by the single paint
  // that UpdateWindow brings.
  wnd.InvalidateRect(&a, FALSE);
  wnd.InvalidateRect(&b, FALSE);
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.Only({WM_PAINT}).size(), 1u);
  EXPECT_EQ(wnd.lastClip, CRect(10, 10, 70, 60));  // the bounds of both
  EXPECT_EQ(At(wnd, 10, 10), 0x0000FFu);
  EXPECT_EQ(At(wnd, 29, 19), 0x0000FFu);
  // Right and bottom edges are exclusive: x = 29 is the last column of the first rectangle, and x
  // = 30 keeps its red.
  EXPECT_EQ(At(wnd, 30, 19), 0xFF0000u);
  EXPECT_EQ(At(wnd, 69, 59), 0x0000FFu);
  EXPECT_EQ(At(wnd, 45, 35), 0xFF0000u);  // between the two: not invalid
}

TEST_F(PaintTest, EraseIsAskedForOnlyWhenInvalidatingWithErase) {
  wnd.Invalidate(FALSE);
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.Only({WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
  wnd.log.clear();
  wnd.Invalidate(TRUE);
  wnd.UpdateWindow();
  // The erase comes from inside the paint handler, when it begins painting.
  EXPECT_EQ(wnd.Only({WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  wnd.log.clear();
  wnd.UpdateWindow();  // nothing invalid: no paint
  EXPECT_TRUE(wnd.Only({WM_PAINT}).empty());
}

TEST_F(PaintTest, TheWidgetShowsTheBackingStore) {
  CRect r(0, 0, 50, 80);
  wnd.InvalidateRect(&r, FALSE);
  // No UpdateWindow comes first, so the pending blue has to be painted by the time the grab
  // returns. The right half was not invalidated and stays red.
  const QImage shot = mensura::ui::WidgetOf(&wnd)->grab().toImage();
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shot.pixel(90, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PaintTest, ClientDcDrawsOutsidePaintAndStaysUntilRepainted) {
  {
    CClientDC dc(&wnd);
    CBrush green(RGB(0, 255, 0));
    CRect r(40, 40, 45, 45);
    dc.FillRect(&r, &green);
  }
  EXPECT_EQ(At(wnd, 42, 42), 0x00FF00u);
  CDC* dc = wnd.GetDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(wnd.ReleaseDC(dc), 1);
  EXPECT_EQ(wnd.ReleaseDC(dc), 0);  // only once
  // Direct drawing leaves no record with the window, so the next full paint covers the green
  // square with blue.
  wnd.Invalidate(FALSE);
  wnd.UpdateWindow();
  EXPECT_EQ(At(wnd, 42, 42), 0x0000FFu);
}

// A client DC keeps drawing through a resize of its window (into the new
// backing store) and may outlive the window.
TEST_F(PaintTest, ClientDcOutlivesAResizeAndItsWindow) {
  CBrush green(RGB(0, 255, 0));
  {
    CClientDC dc(&wnd);
    // The second rectangle lies outside the original 100 x 80 client area but inside the later 160
    // x 120 one, so its pixels can exist only in the new store.
    const CRect before(40, 40, 45, 45), after(140, 100, 145, 105);
    dc.FillRect(&before, &green);
    wnd.MoveWindow(100, 100, 160, 120, FALSE);
    dc.FillRect(&after, &green);
    ASSERT_EQ(mensura::ui::BackingStoreOf(&wnd)->width(), 160);
    EXPECT_EQ(At(wnd, 142, 102), 0x00FF00u);
  }
  CWnd doomed;
  ASSERT_TRUE(MakeTopLevel(doomed, 60, 40));
  CClientDC dc(&doomed);
  const CRect r(0, 0, 10, 10);
  dc.FillRect(&r, &green);
  // The DC is still alive here and is released at the end of the test, after its window is gone;
  // the test passes if that does no harm.
  doomed.DestroyWindow();
}

TEST_F(PaintTest, DefaultProcessingErasesWithTheClassBrush) {
  CWnd plain;
  // A class brush may be given as a system colour index plus one, which keeps index 0 distinct
  // from a null brush.
  LPCTSTR cls = AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOWTEXT + 1)));
  ASSERT_TRUE(plain.CreateEx(0, cls, "p", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
  plain.Invalidate(TRUE);
  plain.UpdateWindow();
  EXPECT_EQ(At(plain, 20, 15), 0x000000u);
  CRect none;
  // With no paint handler of its own, the window relies on default processing to validate the
  // region too, so nothing may remain to update.
  EXPECT_FALSE(plain.GetUpdateRect(&none));
}

}  // namespace
