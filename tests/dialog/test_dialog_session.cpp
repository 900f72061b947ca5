// The dialog as a view over its calibration session: row i stands for record
// i, regions follow their rectangles, centres keep their fractions.
#include <QWheelEvent>
#include <algorithm>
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
  // World points off one line, so that the three records calibrate, and
  // off the discs' own layout, so that their residuals show.
  void GiveCalibratingWorldPoints() {
    const double world[3][2] = {{8, -7}, {20, -7.6}, {14, -17.2}};
    for (size_t k = 0; k < 3; ++k) {
      m_set.GetItems()[k]->dWorldX = world[k][0];
      m_set.GetItems()[k]->dWorldY = world[k][1];
    }
  }
  std::vector<Disc> m_discs;
  std::string m_path;
  CalibrationSet m_set;
};

// The list's text, every row and column.
std::vector<std::vector<std::string>> ListText(CCalibrationDlg& dlg, int columns) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < dlg.m_listRecords.GetItemCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < columns; ++c) rows.back().push_back(dlg.m_listRecords.GetItemText(r, c).str());
  }
  return rows;
}

// The residual marks over the image (green lines, magenta for an outlier),
// each from its start to its end in image pixels, sorted by their starts.
std::vector<std::pair<CPoint, CPoint>> ResidualMarks(CCalibrationDlg& dlg) {
  std::vector<std::pair<CPoint, CPoint>> marks;
  POSITION pos = dlg.m_pDoc->m_objects.GetHeadPosition();
  while (pos != nullptr) {
    const CGraphicsObj* obj = dlg.m_pDoc->m_objects.GetNext(pos);
    const COLORREF color = obj->m_pen.lopnColor;
    if (obj->GetType() != GO_LINE || (color != 0x00C000 && color != 0xFF00FF)) continue;
    const CRect r = obj->GetImageRect();
    marks.emplace_back(r.TopLeft(), r.BottomRight());
  }
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a.first.x, a.first.y) < std::make_pair(b.first.x, b.first.y);
  });
  return marks;
}

std::vector<std::pair<int, int>> ResidualMarkStarts(CCalibrationDlg& dlg) {
  std::vector<std::pair<int, int>> starts;
  for (const auto& [start, end] : ResidualMarks(dlg)) starts.emplace_back(start.x, start.y);
  return starts;
}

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

TEST_F(DialogSessionTest, ANudgedRegionMovesItsRowAtOnceAndNothingElse) {
  mensura::test::test::MessageBoxSink boxes;
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    CalibrationItem* second = m_set.GetItems()[1];
    const CRect before = second->rcRegion;
    const CPoint pixel = second->ptPixel;
    ClickView(dlg, ImageToClient(dlg, CPoint(before.left, before.top + 20)));  // selects it
    const auto list = ListText(dlg, 5);
    const INT_PTR objects = dlg.m_pDoc->m_objects.GetCount();

    Key(dlg.m_pView, Qt::Key_Right);
    Key(dlg.m_pView, Qt::Key_Right);
    Key(dlg.m_pView, Qt::Key_Down);
    CRect moved = second->pRegion->GetImageRect();
    moved.NormalizeRect();
    CRect expected = before;
    expected.OffsetRect(2, 1);  // one image pixel a key at this zoom
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(dlg.m_session.GetRow(1).region, moved);
    // The plain dialog shows nothing new: the record keeps its region and
    // point until the next search, the list and the marks stay as they were.
    EXPECT_EQ(second->rcRegion, before);
    EXPECT_EQ(second->ptPixel, pixel);
    EXPECT_EQ(ListText(dlg, 5), list);
    EXPECT_EQ(dlg.m_pDoc->m_objects.GetCount(), objects);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(DialogSessionTest, WithResidualsShownANudgeRedrawsTheMarksFromTheCentres) {
  GiveCalibratingWorldPoints();
  CCalibrationDlg::Extensions extensions;
  extensions.residuals = true;
  mensura::test::test::MessageBoxSink boxes;
  Run(&m_set, extensions, [&](CCalibrationDlg& dlg) {
    std::vector<std::pair<int, int>> centres;
    for (int k = 0; k < 3; ++k) {
      const CPoint c = dlg.m_session.GetRow(k).WholePixel();
      centres.emplace_back(c.x, c.y);
    }
    std::sort(centres.begin(), centres.end());
    ASSERT_EQ(ResidualMarkStarts(dlg), centres);
    const auto list = ListText(dlg, 6);
    for (const auto& row : list) EXPECT_FALSE(row[5].empty());

    // A band from an empty spot over the first circle takes its region, its
    // centre and its residual mark; the arrow keys then move what it took.
    CalibrationItem* first = m_set.GetItems()[0];
    const CRect before = first->rcRegion;
    Drag(dlg, ImageToClient(dlg, CPoint(30, 130)), ImageToClient(dlg, CPoint(95, 65)));
    Key(dlg.m_pView, Qt::Key_Right);
    Key(dlg.m_pView, Qt::Key_Right);
    CRect moved = first->pRegion->GetImageRect();
    moved.NormalizeRect();
    ASSERT_NE(moved, before);
    EXPECT_EQ(dlg.m_session.GetRow(0).region, moved);
    // The residuals are drawn from the centres again; a region moved keeps
    // its centre until the next search, so the list's residuals stay.
    EXPECT_EQ(ResidualMarkStarts(dlg), centres);
    EXPECT_EQ(ListText(dlg, 6), list);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(DialogSessionTest, WithResidualsShownAZoomStepKeepsTheMarksMagnification) {
  GiveCalibratingWorldPoints();
  CCalibrationDlg::Extensions extensions;
  extensions.residuals = true;
  Run(&m_set, extensions, [&](CCalibrationDlg& dlg) {
    const auto before = ResidualMarks(dlg);
    ASSERT_EQ(before.size(), 3u);
    const double zoom = dlg.m_pDoc->m_zoom;
    QWidget* view = mensura::ui::WidgetOf(dlg.m_pView);
    const QPointF at = mensura::ui::ClientToWidget(dlg.m_pView, ImageToClient(dlg, CPoint(150, 120)));
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    ASSERT_DOUBLE_EQ(dlg.m_pDoc->m_zoom, zoom * 1.1);
    // On the screen each mark stays as long as it was: in image pixels it
    // is shorter by the zoom step (up to the rounding of its ends).
    const auto after = ResidualMarks(dlg);
    ASSERT_EQ(after.size(), before.size());
    const auto length = [](const std::pair<CPoint, CPoint>& m) {
      return std::hypot(m.second.x - m.first.x, m.second.y - m.first.y);
    };
    for (size_t k = 0; k < after.size(); ++k) {
      EXPECT_EQ(after[k].first, before[k].first) << k;
      ASSERT_GT(length(before[k]), 20) << k;
      EXPECT_NEAR(length(after[k]), length(before[k]) / 1.1, 1.5) << k;
    }
    Key(&dlg, Qt::Key_Escape);
  });
}

}  // namespace
