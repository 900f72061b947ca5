// How the view routes the mouse and the keyboard: to the current tool, to
// the brush cursor, or nowhere; the notifications to the owner window and
// their order; the selection operations and the update hints.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::ViewHost;

// A tool of a kind nothing else registers; it logs every call in the same
// sequence as the owner window's notifications.
constexpr int kProbeKind = 11;

// Stands in for a real tool while s_currentKind equals its kind. Press and release are logged and
// then passed to CDrawTool, because the tests also check what the base does there: mouse capture
// and the return to kind 0. Double clicks, moves and keys are only logged.
class ProbeTool : public CDrawTool {
 public:
  // The log is borrowed, so it must outlive the tool.
  explicit ProbeTool(std::vector<std::string>* log) : CDrawTool(kProbeKind), m_log(log) {}
  void OnLButtonDown(CGraphicsView* v, UINT f, const CPoint& p) override {
    Log("down", f, p);
    CDrawTool::OnLButtonDown(v, f, p);
  }
  void OnLButtonDblClk(CGraphicsView*, UINT f, const CPoint& p) override { Log("dblclk", f, p); }
  void OnLButtonUp(CGraphicsView* v, UINT f, const CPoint& p) override {
    Log("up", f, p);
    // Read before the base handler runs, since the capture is expected to be gone once the release
    // is finished.
    m_capturedAtUp = CWnd::GetCapture() == v;
    CDrawTool::OnLButtonUp(v, f, p);
  }
  void OnMouseMove(CGraphicsView*, UINT f, const CPoint& p) override { Log("move", f, p); }
  void OnKeyDown(CGraphicsView*, UINT key, UINT, UINT) override {
    // Logged before the throw, so the key still shows in the sequence when the handler fails.
    m_log->push_back("key " + std::to_string(key));
    if (throwOnKey) AfxThrowMemoryException();
  }
  bool throwOnKey = false;
  bool m_capturedAtUp = false;

 private:
  // Entries look like "down 11,21 shift"; of the flags only Shift is shown.
  void Log(const char* what, UINT flags, const CPoint& p) {
    m_log->push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                     ((flags & MK_SHIFT) ? " shift" : ""));
  }
  std::vector<std::string>* m_log;
};

// Makes the probe the current tool for each test. The current kind is a static shared by all
// views, so TearDown puts it back to 0 for the tests that follow.
class ViewRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    // The owner window's notifications go into the same vector as the tool's calls, which lets one
    // comparison check the order between them.
    host.SetSequence(&log);
    CDrawTool::s_currentKind = kProbeKind;
  }
  void TearDown() override { CDrawTool::s_currentKind = 0; }
  // Declared first and so destroyed last: the host and the tool both keep a pointer to it.
  std::vector<std::string> log;
  ViewHost host;
  ProbeTool tool{&log};
};

TEST_F(ViewRouting, EventsReachTheCurrentToolWithClientPointsThenTheOwnerIsTold) {
  // Focus starts on the owner, so finding it on the view afterwards shows that the move took it.
  host.owner.SetFocus();
  host.Move(CPoint(10, 20));
  QApplication::processEvents();  // the window system activates the window in its own time
  EXPECT_EQ(CWnd::GetFocus(), host.view) << "every move takes the keyboard focus";
  host.Press(CPoint(11, 21), Qt::LeftButton, Qt::ShiftModifier);
  host.Release(CPoint(12, 22), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(log, (std::vector<std::string>{"move 10,20", "down 11,21 shift", "up 12,22 shift", "WM_VIEW_LBUTTONUP"}));
  EXPECT_TRUE(tool.m_capturedAtUp) << "the base press captured the mouse";
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(CDrawTool::s_currentKind, 0) << "every release goes back to the selection tool";
}

// The right press logs nothing; its release gives the tool a double click and then notifies the
// owner. A real double click reaches the tool alone, with no notification.
TEST_F(ViewRouting, ARightReleaseDoesWhatADoubleClickDoes) {
  host.Press(CPoint(30, 40), Qt::RightButton);
  host.Release(CPoint(30, 40), Qt::RightButton);
  EXPECT_EQ(log, (std::vector<std::string>{"dblclk 30,40", "WM_VIEW_RBUTTONUP"}));
  log.clear();
  host.view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(31, 41));
  EXPECT_EQ(log, (std::vector<std::string>{"dblclk 31,41"}));
}

// 46 and 37 are the Windows virtual key codes for Delete and Left. The second key throws inside
// the tool, and reaching the final check shows that the exception did not leave the view.
TEST_F(ViewRouting, KeysReachTheToolAndItsFrameworkErrorsAreSwallowed) {
  host.Key(Qt::Key_Delete);
  tool.throwOnKey = true;
  host.Key(Qt::Key_Left);
  EXPECT_EQ(log, (std::vector<std::string>{"key 46", "key 37"}));
}

// Only the owner's release notification remains: it does not depend on a tool being found.
TEST_F(ViewRouting, WithoutAToolEventsAreDropped) {
  CDrawTool::s_currentKind = 13;  // no tool of this kind is registered
  ASSERT_EQ(CDrawTool::FindTool(13), nullptr);
  host.Move(CPoint(10, 10));
  host.Press(CPoint(10, 10));
  host.Release(CPoint(10, 10));
  host.Key(Qt::Key_Delete);
  EXPECT_EQ(log, (std::vector<std::string>{"WM_VIEW_LBUTTONUP"}));
  EXPECT_EQ(CDrawTool::s_currentKind, 13) << "no tool, nobody resets the kind";
}

// The right and bottom edges of a client rectangle lie outside it, so client.right is rejected
// while client.right - 1 is the last column that counts.
TEST_F(ViewRouting, MovesOutsideTheClientAreaNeverReachTheTool) {
  CRect client;
  host.view->GetClientRect(&client);
  // Each coordinate travels as 16 bits, so -1 is sent as 0xFFFF and has to be read back as a
  // signed value to count as outside.
  for (CPoint p :
       {CPoint(-1, 5), CPoint(5, -1), CPoint(client.right, 5), CPoint(5, client.bottom), CPoint(-30000, 30000)})
    host.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  EXPECT_TRUE(log.empty());
  host.view->SendMessage(WM_MOUSEMOVE, 0,
                         MAKELPARAM(static_cast<WORD>(client.right - 1), static_cast<WORD>(client.bottom - 1)));
  EXPECT_EQ(log.size(), 1u);
}

// The hovering move logs nothing. The press and the two drags each give a brush notification in
// place of a tool call, but the release still goes to the tool and then to the owner.
TEST_F(ViewRouting, BrushModeTakesPressesAndDragsFromTheTools) {
  host.view->SetBrushCursor(1, 10, 6);
  EXPECT_EQ(mensura::ui::DescribeCursor(GetCursor()).id, 315);
  host.Move(CPoint(50, 60));
  host.Press(CPoint(50, 60));
  host.Move(CPoint(55, 60), Qt::LeftButton);
  host.Move(CPoint(60, 60), Qt::LeftButton);
  host.Release(CPoint(60, 60));
  EXPECT_EQ(log, (std::vector<std::string>{"WM_VIEW_BRUSH", "WM_VIEW_BRUSH", "WM_VIEW_BRUSH", "up 60,60",
                                           "WM_VIEW_LBUTTONUP"}));
  int hw = 0, hh = 0, shape = 0;
  CPoint centre;
  host.view->GetBrushCursor(hw, hh, centre, shape);
  EXPECT_EQ(hw, 10);
  EXPECT_EQ(hh, 6);
  EXPECT_EQ(shape, 1);
  EXPECT_EQ(centre, CPoint(60, 60));

  host.doc->m_zoom = 2.0;
  // Client point (90, 30) at zoom 2 is logical (45, 15).
  host.Move(CPoint(90, 30));
  host.view->GetBrushCursor(hw, hh, centre, shape);
  EXPECT_EQ(centre, CPoint(45, 15)) << "the centre is logical";

  host.view->ClearBrushCursor();
  host.view->GetBrushCursor(hw, hh, centre, shape);
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(hw, 0);
  EXPECT_EQ(mensura::ui::DescribeCursor(GetCursor()).id, 32512);
  log.clear();
  CDrawTool::s_currentKind = kProbeKind;  // the release above went back to the selection tool
  host.Move(CPoint(70, 70));
  EXPECT_EQ(log, (std::vector<std::string>{"move 70,70"}));
}

TEST_F(ViewRouting, WheelNotifiesAfterTheRepaintRequest) {
  // Painting first clears the pending update area, so what is found after the wheel comes from the
  // wheel alone.
  host.Paint();
  host.Wheel(CPoint(100, 100), 120);
  EXPECT_EQ(log, (std::vector<std::string>{"WM_VIEW_ZOOMED"}));
  CRect update;
  EXPECT_TRUE(host.view->GetUpdateRect(&update));
  CRect client;
  host.view->GetClientRect(&client);
  EXPECT_EQ(update, client);
}

// The square reaches 20 pixels each way from the release point: 300 - 20 = 280 to 320, and 180 to
// 220.
TEST(ViewRepaint, ALeftReleaseRepaintsTheSquareAroundIt) {
  ViewHost host;
  host.Paint();
  host.Press(CPoint(300, 200));
  host.Release(CPoint(300, 200));  // a press and release on empty space
  CRect update;
  ASSERT_TRUE(host.view->GetUpdateRect(&update));
  EXPECT_EQ(update, CRect(280, 180, 320, 220));
}

// The margin is 55 client pixels, added after zooming: logical 100 to 140 becomes 200 to 280 and
// then 145 to 335.
TEST(ViewRepaint, InvalidateGraphicCoversTheRotatedBoundsPlusAMargin) {
  ViewHost host;
  host.doc->m_zoom = 2.0;
  CDrawRect* r = host.AddRect(CRect(100, 100, 140, 110));
  host.Paint();
  host.view->InvalidateGraphic(r);
  CRect update;
  ASSERT_TRUE(host.view->GetUpdateRect(&update));
  EXPECT_EQ(update, CRect(200 - 55, 200 - 55, 280 + 55, 220 + 55));

  // The 40 x 10 rectangle turned by a quarter covers 115 to 125 across and 85 to 125 down. The
  // checks below scale that by 2, add the margin and allow 2 pixels for rounding.
  r->SetAngle(1.5707963267948966);  // turned about (120, 105): 10 wide, 40 high
  host.Paint();
  host.view->InvalidateGraphic(r);
  ASSERT_TRUE(host.view->GetUpdateRect(&update));
  EXPECT_NEAR(update.left, 2 * 115 - 55, 2);
  EXPECT_NEAR(update.top, 2 * 85 - 55, 2);
  EXPECT_NEAR(update.right, 2 * 125 + 55, 2);
  EXPECT_NEAR(update.bottom, 2 * 125 + 55, 2);
}

// Two separate rectangles with a gap from 20 to 10 between them. The pointers are for comparison
// and for passing to the view; the fixture never deletes the objects.
class ViewSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    a = host.AddRect(CRect(0, 0, 10, 10));
    b = host.AddRect(CRect(20, 0, 30, 10));
  }
  ViewHost host;
  CDrawRect* a = nullptr;
  CDrawRect* b = nullptr;
};

// The last argument decides between adding and replacing: TRUE keeps the present selection, FALSE
// empties it first. The emptying happens even when the new object then turns out not to be
// selectable.
TEST_F(ViewSelection, SelectDeselectAndUnselectableObjects) {
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.view->SelectGraphic(b, TRUE);  // already selected: not twice
  EXPECT_EQ(host.doc->m_selection.GetCount(), 2);
  EXPECT_TRUE(host.view->IsSelected(a));

  b->m_selectable = 0;
  host.view->SelectGraphic(b, FALSE);
  EXPECT_EQ(host.doc->m_selection.GetCount(), 0) << "cleared, and the unselectable object not added";
  // The rectangle covers both objects, yet only a is picked, so the selectable flag holds for the
  // rubber band as well as for single picks.
  host.view->SelectGraphicsInRect(CRect(-5, -5, 40, 40), TRUE);
  EXPECT_TRUE(host.view->IsSelected(a));
  EXPECT_FALSE(host.view->IsSelected(b));

  host.view->DeselectGraphic(b);  // not selected: nothing
  host.view->DeselectGraphic(a);
  EXPECT_EQ(host.doc->m_selection.GetCount(), 0);
  host.view->SelectGraphic(nullptr, TRUE);
  EXPECT_FALSE(host.view->IsSelected(nullptr));
}

TEST_F(ViewSelection, RubberBandRectangleIsInClientPixels) {
  host.doc->m_zoom = 2.0;  // b spans client 40..60
  // Client 41 to 45 is logical 20.5 to 22.5, inside b. Read as logical units it would miss both
  // objects. Touching part of b is enough; it need not be enclosed.
  host.view->SelectGraphicsInRect(CRect(41, 0, 45, 5), FALSE);
  EXPECT_TRUE(host.view->IsSelected(b));
  EXPECT_FALSE(host.view->IsSelected(a));
}

// Runs in stages on one document: two objects, one after the first real deletion, none after the
// main list is passed, and then a fresh one that the unusable hints must leave in place.
TEST_F(ViewSelection, UpdateHints) {
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);

  host.view->OnUpdate(nullptr, GVH_DELETE_SELECTION, &host.doc->m_selection);
  EXPECT_EQ(host.doc->m_objects.GetCount(), 2) << "the selection itself is never a deletion list";

  // A separate list that names a twice. The object has to leave the main list and the selection
  // together, which leaves b as the only entry in both.
  CGraphicsObjList doomed;
  doomed.AddTail(a);
  doomed.AddTail(a);  // listed twice: removed once
  host.view->OnUpdate(nullptr, GVH_DELETE_SELECTION, &doomed);
  EXPECT_EQ(host.doc->m_objects.GetCount(), 1);
  EXPECT_EQ(host.doc->m_selection.GetCount(), 1);
  EXPECT_EQ(host.doc->m_selection.GetHead(), b);

  // Here the list to delete from and the list of things to delete are the same object, so it
  // shrinks while it is being worked through.
  host.view->OnUpdate(nullptr, GVH_DELETE_SELECTION, &host.doc->m_objects);
  EXPECT_TRUE(host.doc->m_objects.IsEmpty()) << "the main list itself empties safely";
  EXPECT_TRUE(host.doc->m_selection.IsEmpty());

  // Hint objects of the wrong kind and unknown hints change nothing.
  CDrawRect* c = host.AddRect(CRect(0, 0, 5, 5));
  host.view->OnUpdate(nullptr, GVH_DELETE_SELECTION, c);
  host.view->OnUpdate(nullptr, GVH_SELECTION, c);
  host.view->OnUpdate(nullptr, 99, nullptr);
  host.view->OnUpdate(nullptr, GVH_OBJECT, nullptr);
  EXPECT_EQ(host.doc->m_objects.GetCount(), 1);
}

}  // namespace

namespace {

// Each cursor must load from the module under its own number and not be reported as a standard
// one. The hot spot (15, 15) sits next to the middle of the 32 x 32 picture.
TEST(ViewCursors, TheModuleCursorsLoadWithTheirHotSpots) {
  mensura::test::EnsureGuiEnvironment();
  for (int id : {249, 250, 252, 255, 256, 257, 315}) {
    HCURSOR cursor = AfxGetApp()->LoadCursor(static_cast<UINT>(id));
    ASSERT_NE(cursor, nullptr) << id;
    const mensura::ui::CursorInfo info = mensura::ui::DescribeCursor(cursor);
    EXPECT_FALSE(info.standard) << id;
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.size, CSize(32, 32)) << id;
    EXPECT_EQ(info.hotSpot, CPoint(15, 15)) << id;
  }
}

}  // namespace
