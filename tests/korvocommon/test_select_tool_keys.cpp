// The selection tool's keys: Delete removes the selected main objects only,
// the arrow keys nudge the selection by one client pixel (ten with Ctrl).
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using mensura::test::ViewHost;

TEST(SelectToolKeys, DeleteRemovesOnlySelectedMainObjects) {
  ViewHost host;
  CDrawRect* a = host.AddRect(CRect(100, 100, 200, 160));
  CDrawRect* b = host.AddRect(CRect(300, 100, 360, 200));
  CDrawRect* kept = host.AddRect(CRect(400, 300, 450, 350));
  auto* bin = new CDrawRect(CRect(100, 100, 200, 160));
  host.doc->m_binPoints.AddTail(bin);
  auto* overlay = new CDrawRect(CRect(100, 100, 200, 160));
  host.doc->m_overlays.AddTail(overlay);
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.Paint();

  host.Key(Qt::Key_Delete);
  EXPECT_TRUE(host.doc->m_selection.IsEmpty());
  ASSERT_EQ(host.doc->m_objects.GetCount(), 1);
  EXPECT_EQ(host.doc->m_objects.GetHead(), kept);
  EXPECT_EQ(host.doc->m_binPoints.GetCount(), 1);
  EXPECT_EQ(host.doc->m_overlays.GetCount(), 1);

  // The area of both, grown by 10, is repainted without erasing.
  CRect update;
  ASSERT_TRUE(host.view->GetUpdateRect(&update));
  EXPECT_EQ(update, CRect(90, 90, 370, 210));

  host.Paint();
  host.Key(Qt::Key_Delete);  // nothing selected: only the area around the origin
  EXPECT_EQ(host.doc->m_objects.GetCount(), 1);
  ASSERT_TRUE(host.view->GetUpdateRect(&update));
  EXPECT_EQ(update, CRect(0, 0, 10, 10)) << "(-10, -10, 10, 10) clipped to the client area";
}

struct NudgeCase : mensura::test::NamedRow {
  double zoom;
  int key;
  Qt::KeyboardModifiers mods;
  CSize delta;  // logical
};

class SelectToolNudge : public ::testing::TestWithParam<NudgeCase> {};

TEST_P(SelectToolNudge, ArrowKeysMoveTheSelection) {
  const NudgeCase& c = GetParam();
  ViewHost host;
  host.doc->m_zoom = c.zoom;
  CDrawRect* a = host.AddRect(CRect(100, 100, 200, 160));
  CDrawRect* b = host.AddRect(CRect(300, 100, 360, 200));
  CDrawRect* idle = host.AddRect(CRect(10, 10, 20, 20));
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.Key(c.key, c.mods);
  EXPECT_EQ(a->m_position, CRect(100, 100, 200, 160) + CPoint(c.delta));
  EXPECT_EQ(b->m_position, CRect(300, 100, 360, 200) + CPoint(c.delta));
  EXPECT_EQ(idle->m_position, CRect(10, 10, 20, 20));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SelectToolNudge,
    ::testing::Values(NudgeCase{"Right", 1.0, Qt::Key_Right, Qt::NoModifier, CSize(1, 0)},
                      NudgeCase{"Left", 1.0, Qt::Key_Left, Qt::NoModifier, CSize(-1, 0)},
                      NudgeCase{"Up", 1.0, Qt::Key_Up, Qt::NoModifier, CSize(0, -1)},
                      NudgeCase{"Down", 1.0, Qt::Key_Down, Qt::NoModifier, CSize(0, 1)},
                      NudgeCase{"CtrlLeft", 1.0, Qt::Key_Left, Qt::ControlModifier, CSize(-10, 0)},
                      NudgeCase{"CtrlDown", 1.0, Qt::Key_Down, Qt::ControlModifier, CSize(0, 10)},
                      // One client pixel is two logical units at zoom 0.5 ...
                      NudgeCase{"HalfZoom", 0.5, Qt::Key_Right, Qt::NoModifier, CSize(2, 0)},
                      // ... and N(13.3) - N(6.7) = 6 at zoom 0.15.
                      NudgeCase{"WholeImageZoom", 0.15, Qt::Key_Down, Qt::ControlModifier, CSize(0, 60)},
                      // Beyond zoom 4 a client pixel is less than a unit: still one unit.
                      NudgeCase{"HighZoom", 8.0, Qt::Key_Right, Qt::NoModifier, CSize(1, 0)},
                      NudgeCase{"OtherKeysDoNothing", 1.0, Qt::Key_A, Qt::NoModifier, CSize(0, 0)}),
    mensura::test::CaseName());

}  // namespace
