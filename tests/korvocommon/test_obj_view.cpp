// The graphic objects with a real view: handle squares that keep their
// client size at every zoom, grabbing handles of turned objects, repaints
// of the old and the new area, handle cursors and the refusals that show a
// message box.
#include <gtest/gtest.h>
#include <mensura/platform/test_seams.h>

#include "obj_test_support.h"
#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

class ObjectInView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI environment has to exist before the host creates its view. The fixture object is new
    // for each test, so zoom, objects and pending repaints do not carry over.
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  CGraphicsView* View() { return host->view; }
  std::unique_ptr<ViewHost> host;
};

TEST_F(ObjectInView, HandleSquaresAreEightClientPixelsAtEveryZoom) {
  const struct {
    double zoom;
    CPoint point;  // logical
    int handle;
  } cases[] = {
      {1.0, CPoint(96, 96), 1},
      {1.0, CPoint(103, 103), 1},
      {1.0, CPoint(104, 104), kHandleBody},
      {1.0, CPoint(95, 95), 0},
      {1.0, CPoint(200, 97), 2},
      {1.0, CPoint(303, 150), 4},
      {1.0, CPoint(304, 150), 0},
      {1.0, CPoint(150, 150), kHandleBody},
      {2.0, CPoint(98, 98), 1},
      {2.0, CPoint(101, 101), 1},
      {2.0, CPoint(97, 97), 0},
      // The square's last client pixel, 203, lands on logical 102.
      {2.0, CPoint(102, 102), 1},
      {2.0, CPoint(103, 103), kHandleBody},
      {0.5, CPoint(92, 92), 1},
      {0.5, CPoint(107, 107), 1},
      {0.5, CPoint(108, 108), kHandleBody},
  };
  for (const auto& c : cases) {
    // The zoom belongs to the document, and the hit test gets it through the view it is handed.
    // The object itself need not be added to the view for this.
    host->doc->m_zoom = c.zoom;
    CDrawRect obj(CRect(100, 100, 300, 200));
    // A square covers 4 pixels before the centre and 3 after it. At zoom 1 the corner at 100 holds
    // 96 to 103, so 95 misses and 104 is the body. At zoom 0.5 the centre is client 50 with pixels
    // 46 to 53: logical 92 maps to 46, and 108 maps to 54, which is outside.
    EXPECT_EQ(obj.HitTest(c.point, View(), TRUE), c.handle)
        << "zoom " << c.zoom << " at (" << c.point.x << ", " << c.point.y << ")";
  }
}

// Every client pixel of the 8 x 8 square around each handle grabs it (or a
// lower-numbered handle whose square holds the pixel too) when the pointer
// hovers there, from the smallest zoom to the wheel's largest.
TEST_F(ObjectInView, EveryPixelOfAHandleSquareGrabsItAtEveryZoom) {
  // Large zooms are the hard case: several client pixels share one logical unit, so a test done in
  // rounded logical units would shift the edge of a square.
  for (double zoom : {0.15, 1.0, 4.0, 10.83}) {
    host->doc->m_zoom = zoom;
    // The same client rectangle at every zoom, room above for the rotation handle.
    CDrawRect* obj = host->AddRect(CRect(static_cast<int>(200 / zoom), static_cast<int>(250 / zoom),
                                         static_cast<int>(600 / zoom), static_cast<int>(450 / zoom)),
                                   GO_ROTRECT);
    // Selected first, because the pointer is meant to find the handles of a selected object.
    host->view->SelectGraphic(obj, FALSE);
    std::vector<CPoint> centres;
    for (int i = 1; i <= obj->GetHandleCount(); ++i) {
      CPoint c = obj->GetHandle(i);
      // The centres are converted once and the squares are then built in client pixels, the units
      // in which their size is fixed.
      View()->LogicalToDevice(c);
      centres.push_back(c);
    }
    for (size_t i = 0; i < centres.size(); ++i) {
      for (int dy = -4; dy < 4; ++dy) {
        for (int dx = -4; dx < 4; ++dx) {
          const CPoint p = centres[i] + CPoint(dx, dy);
          // A square's own handle is expected unless an earlier one also holds the pixel. The
          // inner loop runs upwards and stops at the first match, which gives the lowest number.
          int expected = static_cast<int>(i) + 1;
          for (size_t k = 0; k < i; ++k) {
            const int ddx = p.x - centres[k].x;
            const int ddy = p.y - centres[k].y;
            // The range is half open, -4 to 3, giving exactly 8 pixels on each axis.
            if (ddx >= -4 && ddx < 4 && ddy >= -4 && ddy < 4) {
              expected = static_cast<int>(k) + 1;
              break;
            }
          }
          // Emptied before each move, so the comparison below also fails if one move reports a
          // handle twice or not at all.
          host->view->toolHandles.clear();
          host->Move(p);
          ASSERT_EQ(host->view->toolHandles, std::vector<int>{expected})
              << "zoom " << zoom << ", handle " << i + 1 << " at client (" << p.x << ", " << p.y << ")";
        }
      }
    }
    // Leaves the view empty for the next zoom; an old object left behind could catch the pointer
    // first.
    host->view->RemoveGraphic(obj);
  }
}

TEST_F(ObjectInView, OverlappingHandleSquaresGiveTheLowestHandle) {
  // The shape is only 4 units wide, so its squares overlap. Handle 1 covers x from 96 to 103 and
  // handle 2, at (102, 100), from 98 to 105; (101, 100) is in both. (106, 101) is beyond these two
  // but inside 3 and 4.
  CDrawRect obj(CRect(100, 100, 104, 104));
  EXPECT_EQ(obj.HitTest(CPoint(101, 100), View(), TRUE), 1);
  EXPECT_EQ(obj.HitTest(CPoint(106, 101), View(), TRUE), 3);
  EXPECT_EQ(obj.HitTest(CPoint(106, 103), View(), TRUE), 3) << "3 comes before 4 and 5";
}

TEST_F(ObjectInView, HandlesOfATurnedObjectAreGrabbedWhereTheyAreShown) {
  auto obj = std::make_unique<CDrawRect>(CRect(100, 100, 300, 140));  // centre (200, 120)
  obj->m_type = GO_ROTRECT;
  // With y pointing down, a quarter turn clockwise takes an offset (dx, dy) from the centre to
  // (-dy, dx). The corner's (100, 20) becomes (-20, 100), which is (180, 220).
  obj->m_angle = 1.5707963;  // a quarter turn clockwise
  // Rotation handle (200, 85) in the object's frame shows at (235, 120);
  // the bottom-right corner (300, 140) at (180, 220).
  EXPECT_EQ(obj->HitTest(CPoint(235, 120), View(), TRUE), 9);
  // Corners 5 and 1 lie opposite each other, so their places swap if the turn goes the wrong way.
  EXPECT_EQ(obj->HitTest(CPoint(180, 220), View(), TRUE), 5);
  EXPECT_EQ(obj->HitTest(CPoint(220, 20), View(), TRUE), 1);
  EXPECT_EQ(obj->HitTest(CPoint(200, 200), View(), TRUE), kHandleBody);
  // Turned back, (290, 130) becomes (210, 30), well above the rectangle's top at 100.
  EXPECT_EQ(obj->HitTest(CPoint(290, 130), View(), TRUE), 0) << "where the unturned shape would be";
  // Dragging the grabbed corner resizes in the object's frame.
  obj->MoveHandleTo(5, CPoint(180, 260), View());
  // The target's offset from the centre, (-20, 140), turns back to (140, 20), so the corner goes
  // to (340, 140): only the width grows. One unit is allowed for rounding, as the angle is not an
  // exact quarter turn.
  EXPECT_NEAR(obj->m_position.right, 340, 1);
  EXPECT_EQ(obj->m_position.bottom, 140);
}

TEST_F(ObjectInView, MovingAndResizingRepaintTheOldAndTheNewArea) {
  CDrawRect* obj = host->AddRect(CRect(100, 100, 400, 300));
  // Adding the object asks for a repaint of its own. Painting clears it, so what is pending later
  // comes from the step under test.
  host->Paint();
  CRect pending;
  ASSERT_FALSE(View()->GetUpdateRect(&pending)) << "nothing left to paint";

  // Shrinking by far more than the margin around the object in one step.
  obj->MoveHandleTo(5, CPoint(150, 150), View());
  ASSERT_TRUE(View()->GetUpdateRect(&pending));
  EXPECT_LE(pending.left, 100);
  EXPECT_LE(pending.top, 100);
  // The new rectangle ends at 150, so an update area reaching 400 can only come from the old one.
  EXPECT_GE(pending.right, 400) << "the old area is repainted too";
  EXPECT_GE(pending.bottom, 300);
  host->Paint();

  obj->MoveTo(CRect(500, 400, 550, 450), View());
  ASSERT_TRUE(View()->GetUpdateRect(&pending));
  EXPECT_LE(pending.left, 100);
  EXPECT_GE(pending.right, 550);
  // The rotation centre has to follow the move; (525, 425) is the middle of the new rectangle.
  EXPECT_EQ(obj->m_rotateCenter, CPoint(525, 425));
  host->Paint();

  obj->MoveTo(CRect(500, 400, 550, 450), View());
  EXPECT_FALSE(View()->GetUpdateRect(&pending)) << "moving to where it is repaints nothing";

  // A turned object: its old area is where it was shown, about its old centre.
  obj->m_angle = 1.5707963;
  // The centre is set along with the angle because the object is turned about this point and not
  // about a middle worked out when drawing.
  obj->m_rotateCenter = CPoint(525, 425);
  host->Paint();
  RECT shown;
  // Taken before the move, since afterwards it would give the new area. The bounds cover the
  // object as turned.
  obj->GetDisplayBounds(shown);
  obj->MoveTo(CRect(100, 400, 150, 450), View());
  ASSERT_TRUE(View()->GetUpdateRect(&pending));
  EXPECT_LE(pending.left, 100);
  EXPECT_GE(pending.right, shown.right);
  EXPECT_LE(pending.top, shown.top);
  EXPECT_GE(pending.bottom, shown.bottom);
  host->Paint();
  // Back to the unturned object at its earlier place and painted, so that the locked move below
  // starts with nothing pending.
  obj->m_angle = 0.0;
  obj->MoveTo(CRect(500, 400, 550, 450), View());
  host->Paint();
  obj->m_locked = 1;
  obj->MoveTo(CRect(0, 0, 50, 50), View());
  EXPECT_FALSE(View()->GetUpdateRect(&pending)) << "a locked object does not move";
  EXPECT_EQ(obj->m_position, CRect(500, 400, 550, 450));
}

TEST_F(ObjectInView, HandleCursorsFollowTheHandleAndTheRectanglesOrientation) {
  const struct {
    const char* name;
    CRect rect;
    int type;
    int handle;
    int cursor;  // resource number; 0 for the standard arrow
  } cases[] = {
      {"corner 1 in order", CRect(0, 0, 10, 10), GO_RECT, 1, 249},
      {"corner 5 in order", CRect(0, 0, 10, 10), GO_RECT, 5, 249},
      {"corner 3 in order", CRect(0, 0, 10, 10), GO_RECT, 3, 250},
      {"corner 7 in order", CRect(0, 0, 10, 10), GO_RECT, 7, 250},
      {"corner 1, x reversed", CRect(10, 0, 0, 10), GO_RECT, 1, 250},
      {"corner 3, y reversed", CRect(0, 10, 10, 0), GO_RECT, 3, 249},
      {"corner 1, both reversed", CRect(10, 10, 0, 0), GO_RECT, 1, 249},
      {"corner 1, zero width", CRect(5, 10, 5, 0), GO_RECT, 1, 249},
      {"top edge", CRect(0, 0, 10, 10), GO_RECT, 2, 255},
      {"bottom edge", CRect(0, 0, 10, 10), GO_RECT, 6, 255},
      {"right edge", CRect(0, 0, 10, 10), GO_RECT, 4, 256},
      {"left edge", CRect(0, 0, 10, 10), GO_RECT, 8, 256},
      {"body", CRect(0, 0, 10, 10), GO_RECT, kHandleBody, 252},
      {"unknown handle", CRect(0, 0, 10, 10), GO_RECT, 42, 252},
      {"second special handle", CRect(0, 0, 10, 10), GO_RECT, 10, 0},
      {"rotation handle", CRect(0, 0, 10, 10), GO_ROTRECT, 9, 257},
      {"roundness handle", CRect(0, 0, 10, 10), GO_ROUNDRECT, 9, 257},
      {"line end like corner 5", CRect(0, 10, 10, 0), GO_LINE, 2, 250},
      {"line start", CRect(0, 0, 10, 10), GO_LINE, 1, 249},
  };
  // Opposite corners share a diagonal cursor: 249 for 1 and 5, 250 for 3 and 7. Reversing one axis
  // swaps the two, reversing both swaps them back. The zero-width case does not swap although y is
  // reversed, since width times height is then 0 and not negative.
  for (const auto& c : cases) {
    CDrawRect obj(c.rect);
    obj.m_type = c.type;
    const HCURSOR cursor = obj.GetHandleCursor(c.handle);
    ASSERT_NE(cursor, nullptr) << c.name;
    // A cursor handle says nothing by itself, so it is described as standard or from the
    // resources, together with its number. The end of a line is handle 2 but takes corner 5's
    // cursor, which the reversed y turns from 249 into 250.
    const mensura::ui::CursorInfo info = mensura::ui::DescribeCursor(cursor);
    if (c.cursor == 0) {
      EXPECT_TRUE(info.standard) << c.name;
      // 32512 is the system's number for the standard arrow, IDC_ARROW.
      EXPECT_EQ(info.id, 32512) << c.name;
    } else {
      EXPECT_FALSE(info.standard) << c.name;
      EXPECT_EQ(info.id, c.cursor) << c.name;
    }
  }
  // Binary points have no handles, so even handle number 1 gives a standard cursor.
  CShowBinPoints points(CRect(0, 0, 10, 10));
  EXPECT_TRUE(mensura::ui::DescribeCursor(points.GetHandleCursor(1)).standard);
}

TEST_F(ObjectInView, UnsupportedOperationsSayWhyAndChangeNothing) {
  // While it lives, the sink collects the message boxes, so the test does not wait for someone to
  // close one.
  mensura::ui::test::MessageBoxSink boxes;
  const int unsupported[] = {GO_LINE, GO_HVLINE, GO_MARKLINES, GO_ROUNDRECT, GO_POLY, GO_TEXT, GO_BITMAP, GO_CIRCLE};
  for (int type : unsupported) {
    CDrawRect obj(CRect(0, 0, 10, 10));
    obj.m_type = type;
    EXPECT_EQ(obj.Clone(), nullptr) << type;
  }
  // One box for each refused type: a silent refusal or a doubled message changes the count. The
  // texts are compared only after this.
  ASSERT_EQ(boxes.Texts().size(), std::size(unsupported));
  for (const std::string& text : boxes.Texts()) EXPECT_EQ(text, "Not support CGraphicsObj Type");
}

TEST_F(ObjectInView, CloneCopiesTheRectangleLikeTypes) {
  mensura::ui::test::MessageBoxSink boxes;
  for (int type : {GO_RECT, GO_ELLIPSE, GO_ROTRECT, GO_RAKE, GO_CROSS}) {
    CDrawRect source(CRect(5, 6, 70, 80));
    source.m_type = type;
    // The fields get values unlike those a new object would have, so a field left out of the copy
    // shows. The centre (1, 2) is not the rectangle's middle, so a copy that works it out anew
    // fails as well.
    source.m_angle = 0.2;
    source.m_rotateCenter = CPoint(1, 2);
    source.m_origin = CPoint(3, 4);
    source.m_penOn = 0;
    source.m_pen.lopnColor = 0x00ABCDEF;
    source.m_brushOn = 1;
    source.m_brush.lbColor = 0x00FEDCBA;
    source.m_selectable = 0;
    // The caller owns the clone, so it goes into a unique_ptr at once; a failed ASSERT returns
    // early without leaking it.
    std::unique_ptr<CGraphicsObj> copy(source.Clone());
    ASSERT_NE(copy, nullptr) << type;
    EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CDrawRect)));
    EXPECT_EQ(copy->m_type, type);
    EXPECT_EQ(copy->m_position, source.m_position);
    // Compared exactly: the angle is copied and not calculated, so no tolerance is due.
    EXPECT_EQ(copy->m_angle, 0.2);
    EXPECT_EQ(copy->m_rotateCenter, CPoint(1, 2));
    EXPECT_EQ(copy->m_origin, CPoint(3, 4));
    EXPECT_EQ(copy->m_penOn, 0);
    EXPECT_EQ(copy->m_pen.lopnColor, 0x00ABCDEFu);
    EXPECT_EQ(copy->m_brushOn, 1);
    EXPECT_EQ(copy->m_brush.lbColor, 0x00FEDCBAu);
    EXPECT_EQ(copy->m_selectable, 0);
  }
  // The supported types must also be cloned quietly, without the message shown for the others.
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
