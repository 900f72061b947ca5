// The selection tool driven with the mouse: which drag a press starts,
// moving, resizing and rotating by handles (also of rotated objects), the
// rubber band, Shift, and the handle messages and cursors while hovering.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_support.h"

namespace {

using mensura::test::SelectTool;
using mensura::test::ViewHost;

int CursorId(HCURSOR c) { return mensura::ui::DescribeCursor(c).id; }

std::vector<CGraphicsObj*> Selection(const CGraphicsDoc* doc) {
  std::vector<CGraphicsObj*> out;
  POSITION pos = doc->m_selection.GetHeadPosition();
  while (pos != nullptr) out.push_back(doc->m_selection.GetNext(pos));
  return out;
}

class SelectToolDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    a = host.AddRect(CRect(100, 100, 200, 160));
    b = host.AddRect(CRect(300, 100, 360, 200));
  }
  ViewHost host;
  CDrawRect* a = nullptr;
  CDrawRect* b = nullptr;
};

TEST_F(SelectToolDrag, PressOnAnObjectSelectsAndMovesIt) {
  host.Drag(CPoint(150, 130), CPoint(170, 140));
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{a}));
  EXPECT_EQ(a->m_position, CRect(120, 110, 220, 170));
  EXPECT_EQ(b->m_position, CRect(300, 100, 360, 200));
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::move);

  // Pressing the body of the only selected object (hit 100) moves it again.
  host.Drag(CPoint(130, 120), CPoint(120, 125));
  EXPECT_EQ(a->m_position, CRect(110, 115, 210, 175));
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::move);
}

TEST_F(SelectToolDrag, MovingFollowsTheCursorAtAnyZoomAndPan) {
  host.doc->m_zoom = 2.0;
  host.Press(CPoint(400, 400), Qt::MiddleButton);
  host.Move(CPoint(380, 390), Qt::MiddleButton);  // pan by (-10, -5) logical
  host.Release(CPoint(380, 390), Qt::MiddleButton);
  ASSERT_EQ(a->m_position, CRect(90, 95, 190, 155));

  // a's body spans client (180..380, 190..310) now; drag it by 40 x 20 client pixels.
  host.Drag(CPoint(200, 200), CPoint(240, 220));
  EXPECT_EQ(a->m_position, CRect(110, 105, 210, 165));
  EXPECT_EQ(a->GetImageRect(), CRect(120, 110, 220, 170));
}

TEST_F(SelectToolDrag, PressOnAHandleResizesEvenOutsideTheObject) {
  host.view->SelectGraphic(a, FALSE);
  // Handle 5 (bottom-right corner, 200/160) senses 4 client pixels around it.
  host.Press(CPoint(203, 163));
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::size);
  EXPECT_EQ(CDrawTool::s_dragHandle, 5);
  host.Move(CPoint(250, 200), Qt::LeftButton);
  host.Move(CPoint(260, 210), Qt::LeftButton);
  host.Release(CPoint(260, 210));
  EXPECT_EQ(a->m_position, CRect(100, 100, 260, 210));

  // Dragging an edge across the opposite one leaves the rectangle inverted.
  host.Drag(CPoint(100, 155), CPoint(300, 155));  // handle 8, the centre of the left edge
  EXPECT_EQ(a->m_position, CRect(300, 100, 260, 210));
}

TEST_F(SelectToolDrag, HandlesAreGrabbedOnlyWithASingleSelection) {
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.Press(CPoint(203, 163));  // handle 5 of a, outside both objects
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::netSelect);
  host.Release(CPoint(203, 163));
  EXPECT_TRUE(Selection(host.doc).empty()) << "a press on empty space clears the selection";
  EXPECT_EQ(a->m_position, CRect(100, 100, 200, 160));
}

TEST_F(SelectToolDrag, PressOnASelectedObjectMovesTheWholeSelection) {
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.Drag(CPoint(330, 150), CPoint(335, 140));
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{a, b}));
  EXPECT_EQ(a->m_position, CRect(105, 90, 205, 150));
  EXPECT_EQ(b->m_position, CRect(305, 90, 365, 190));
}

TEST_F(SelectToolDrag, ShiftAddsAPlainPressReplacesAndEmptySpaceClears) {
  host.Press(CPoint(150, 130));
  host.Release(CPoint(150, 130));
  host.Press(CPoint(330, 150), Qt::LeftButton, Qt::ShiftModifier);
  host.Release(CPoint(330, 150), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{a, b}));

  host.view->SelectGraphic(a, FALSE);
  host.Press(CPoint(330, 150));
  host.Release(CPoint(330, 150));
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{b}));

  host.Press(CPoint(600, 500), Qt::LeftButton, Qt::ShiftModifier);
  host.Release(CPoint(600, 500), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{b})) << "Shift keeps the selection";
  host.Press(CPoint(600, 500));
  host.Release(CPoint(600, 500));
  EXPECT_TRUE(Selection(host.doc).empty());
}

TEST_F(SelectToolDrag, RubberBandAddsEveryObjectItTouches) {
  CDrawRect* far = host.AddRect(CRect(600, 400, 650, 450));
  host.Drag(CPoint(50, 50), CPoint(310, 110));  // touches a and the corner of b
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{a, b}));

  host.Drag(CPoint(640, 500), CPoint(590, 440), Qt::ShiftModifier);  // upward and leftward
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{a, b, far}));

  host.Drag(CPoint(590, 300), CPoint(580, 310));  // without Shift: cleared, nothing touched
  EXPECT_TRUE(Selection(host.doc).empty());
}

TEST_F(SelectToolDrag, TheRotationHandleTurnsTheObject) {
  CDrawRect* rot = host.AddRect(CRect(400, 300, 500, 360), GO_ROTRECT);  // centre (450, 330), handle 9 at (450, 285)
  host.view->SelectGraphic(rot, FALSE);
  host.Press(CPoint(452, 286));
  ASSERT_EQ(CDrawTool::s_dragHandle, 9);
  host.Move(CPoint(600, 330), Qt::LeftButton);  // straight to the right of the centre
  EXPECT_NEAR(rot->GetAngle(), 1.5707963, 1e-9);
  host.Move(CPoint(450 - 100, 330 + 100), Qt::LeftButton);  // down and to the left
  EXPECT_NEAR(rot->GetAngle(), std::atan(-1.0) - 1.5707963, 1e-7);
  host.Release(CPoint(350, 430));
  EXPECT_EQ(rot->m_position, CRect(400, 300, 500, 360)) << "rotating does not reshape";
  EXPECT_EQ(host.view->toolHandles.back(), 9);
}

TEST_F(SelectToolDrag, HandlesOfARotatedObjectAreWhereTheyAreDrawn) {
  // a turned a quarter clockwise about (150, 130): its top-left corner
  // (handle 1) is drawn at (180, 80).
  a->SetAngle(1.5707963267948966);
  host.view->SelectGraphic(a, FALSE);
  host.Press(CPoint(180, 80));
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::size);
  EXPECT_EQ(CDrawTool::s_dragHandle, 1);
  host.Move(CPoint(190, 70), Qt::LeftButton);  // (90, 90) in the object's frame
  host.Release(CPoint(190, 70));
  EXPECT_NEAR(a->m_position.left, 90, 1);
  EXPECT_NEAR(a->m_position.top, 90, 1);
  EXPECT_EQ(a->m_position.BottomRight(), CPoint(200, 160));

  // Where the unrotated corner would be, there is nothing of a now.
  host.view->SelectGraphic(a, FALSE);
  host.Press(CPoint(100, 100));
  EXPECT_EQ(CDrawTool::s_selectMode, CDrawTool::netSelect);
  host.Release(CPoint(100, 100));
}

TEST_F(SelectToolDrag, HoverReportsTheHandleAndShowsItsCursor) {
  host.Move(CPoint(150, 130));
  EXPECT_TRUE(host.view->toolHandles.empty()) << "nothing selected, no handle messages";
  EXPECT_EQ(CursorId(GetCursor()), 32512) << "the arrow";

  host.view->SelectGraphic(a, FALSE);
  struct Hover {
    CPoint at;
    int handle;
  };
  for (const Hover& h : {Hover{CPoint(150, 130), 100}, Hover{CPoint(201, 161), 5}, Hover{CPoint(150, 98), 2},
                         Hover{CPoint(99, 130), 8}, Hover{CPoint(102, 102), 1}}) {
    host.view->toolHandles.clear();
    host.Move(h.at);
    EXPECT_EQ(host.view->toolHandles, (std::vector<int>{h.handle})) << h.at.x << "," << h.at.y;
    EXPECT_EQ(CursorId(GetCursor()), CursorId(a->GetHandleCursor(h.handle)));
  }
  host.view->toolHandles.clear();
  host.Move(CPoint(250, 250));
  EXPECT_TRUE(host.view->toolHandles.empty());
  EXPECT_EQ(CursorId(GetCursor()), 32512);

  // With two selected there is no handle feedback, only the move cursor over a body.
  host.view->SelectGraphic(b, TRUE);
  host.Move(CPoint(150, 130));
  EXPECT_TRUE(host.view->toolHandles.empty());
  EXPECT_EQ(CursorId(GetCursor()), 252);
}

TEST_F(SelectToolDrag, ResizeDragReportsTheHandleOnEveryMove) {
  host.view->SelectGraphic(a, FALSE);
  host.Press(CPoint(200, 130));  // handle 4
  host.view->toolHandles.clear();
  host.Move(CPoint(220, 130), Qt::LeftButton);
  host.Move(CPoint(240, 130), Qt::LeftButton);
  host.Release(CPoint(240, 130));
  EXPECT_EQ(host.view->toolHandles, (std::vector<int>{4, 4}));
  EXPECT_EQ(CursorId(GetCursor()), CursorId(a->GetHandleCursor(4)));
  EXPECT_EQ(a->m_position, CRect(100, 100, 240, 160));
}

TEST_F(SelectToolDrag, ADragOutOfTheViewStopsAtItsEdge) {
  CRect client;
  host.view->GetClientRect(&client);
  host.Press(CPoint(150, 130));
  host.Move(CPoint(160, 130), Qt::LeftButton);
  host.Move(CPoint(client.right + 50, 130), Qt::LeftButton);  // the capture still delivers it
  host.Move(CPoint(-40, -40), Qt::LeftButton);
  host.Release(CPoint(-40, -40));
  EXPECT_EQ(a->m_position, CRect(110, 100, 210, 160));
}

TEST_F(SelectToolDrag, ShiftDoubleClickAndShiftRightClickDeselect) {
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.DoubleClick(CPoint(150, 130));
  EXPECT_EQ(Selection(host.doc).size(), 2u) << "without Shift a double click does nothing";
  host.DoubleClick(CPoint(150, 130), Qt::ShiftModifier);
  EXPECT_EQ(Selection(host.doc), (std::vector<CGraphicsObj*>{b}));
  host.Press(CPoint(330, 150), Qt::RightButton, Qt::ShiftModifier);
  host.Release(CPoint(330, 150), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_TRUE(Selection(host.doc).empty());
}

}  // namespace
