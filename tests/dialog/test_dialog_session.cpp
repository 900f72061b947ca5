// The dialog as a view over its calibration session: row i stands for record
// i, regions follow their rectangles, centres keep their fractions.
#include <cmath>

#include "dialog_test_support.h"

namespace {

using mensura::test::DialogTest;
using mensura::test::Disc;

class DialogSessionTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_discs = {{80.3, 70.6, 12}, {200.7, 75.2, 12}, {140.4, 170.9, 12}};
    m_path = TempPath("session_target.bmp");
    ASSERT_TRUE(mensura::test::SaveBmp24(mensura::test::RenderTarget(300, 240, m_discs), m_path));
    m_set.m_strImagePath = m_path.c_str();
    for (size_t k = 0; k < m_discs.size(); ++k) {
      const int x = static_cast<int>(m_discs[k].cx), y = static_cast<int>(m_discs[k].cy);
      AddRecord(m_set, 0, 0, 10.0 * k, 0, CRect(x - 22, y - 22, x + 22, y + 22));
    }
  }
  std::vector<Disc> m_discs;
  std::string m_path;
  CalibrationSet m_set;
};

TEST_F(DialogSessionTest, RowsFollowTheRecordsTheirCentresAndTheirRectangles) {
  mensura::test::test::MessageBoxSink boxes;
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    // Opening found the centres: each record holds the pixel of its row's
    // sub-pixel centre.
    ASSERT_EQ(dlg.m_session.RowCount(), 3);
    for (int k = 0; k < 3; ++k) {
      const mensura::session::Row& row = dlg.m_session.GetRow(k);
      EXPECT_TRUE(row.found) << k;
      EXPECT_NEAR(row.pixelX, m_discs[k].cx, 0.05) << k;
      EXPECT_NEAR(row.pixelY, m_discs[k].cy, 0.05) << k;
      EXPECT_EQ(m_set.GetItems()[k]->ptPixel, row.WholePixel()) << k;
      EXPECT_EQ(row.worldX, 10.0 * k) << k;
    }

    // A region dragged: its row follows when the button comes up; the
    // record's rcRegion only at the next search.
    CalibrationItem* second = m_set.GetItems()[1];
    const CRect before = second->rcRegion;
    Drag(dlg, ImageToClient(dlg, CPoint(before.left, before.top + 20)),
         ImageToClient(dlg, CPoint(before.left - 6, before.top + 24)));
    CRect moved = second->pRegion->GetImageRect();
    moved.NormalizeRect();
    ASSERT_NE(moved, before);
    EXPECT_EQ(dlg.m_session.GetRow(1).region, moved);
    EXPECT_EQ(second->rcRegion, before);

    // A typed pixel replaces the centre; a typed world value reaches the row.
    dlg.CommitCellEdit(&dlg.m_listRecords, "42", 0, 1);
    EXPECT_FALSE(dlg.m_session.GetRow(0).found);
    EXPECT_EQ(dlg.m_session.GetRow(0).pixelX, 42);
    dlg.CommitCellEdit(&dlg.m_listRecords, "7.5", 2, 4);
    EXPECT_EQ(dlg.m_session.GetRow(2).worldY, 7.5);

    // Added and deleted records keep the rows in step.
    Click(dlg, IDC_ADD_RECORD);
    ASSERT_EQ(dlg.m_session.RowCount(), 4);
    ClickCell(dlg, 0, 0);
    Click(dlg, IDC_DELETE_RECORD);
    ASSERT_EQ(dlg.m_session.RowCount(), 3);
    EXPECT_EQ(dlg.m_session.GetRow(0).worldX, 10.0);  // the former row 1
    EXPECT_EQ(dlg.m_session.GetRow(2).worldX, 0.0);   // the added row

    // A record changed behind the dialog's back is taken up at the next search.
    m_set.GetItems()[2]->dWorldX = 99;
    Click(dlg, IDC_GET_CIRCLE_CENTER);
    EXPECT_EQ(dlg.m_session.GetRow(2).worldX, 99.0);
    EXPECT_EQ(m_set.GetItems()[0]->rcRegion, dlg.m_session.GetRow(0).region);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
