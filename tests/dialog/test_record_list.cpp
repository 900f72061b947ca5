// The record list: rows, in-place editing, adding and deleting records.
#include <QTableView>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>

#include "dialog_test_support.h"

using namespace mensura::test;

namespace {

using Cells = std::vector<std::string>;

class RecordListTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    AddRecord(m_set, 100, 200, 1.5, 2.25);
    AddRecord(m_set, 110, 210, 2.5, 3.25);
    AddRecord(m_set, 120, 220, 3.5, 4.25);
  }
  CalibrationSet m_set;
  test::MessageBoxSink m_boxes;
};

TEST_F(RecordListTest, RowsShowTheRecordsInTheirFormats) {
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    // Without an image no centre is found: the records keep their points.
    ASSERT_EQ(dlg.m_listRecords.GetItemCount(), 3);
    EXPECT_EQ(Row(dlg, 0), (Cells{"0", "100", "200", "1.500000", "2.250000"}));
    EXPECT_EQ(Row(dlg, 2), (Cells{"2", "120", "220", "3.500000", "4.250000"}));
    Key(&dlg, Qt::Key_Escape);
  });
}

// A few thousand imported records, over the whole range of values a file
// may hold, show in every cell what printf makes of them in the list's
// formats, row by row, and a row changed afterwards shows its new text.
TEST_F(RecordListTest, ImportedRowsShowEveryRecordInTheListsFormats) {
  const double edges[] = {0.0, -0.0,  0.5,    -0.25, 1.0 / 128, 3.0 / 128, 1e-7, -5e-7,         0.1,
                          1e9, -1e10, 0x1p33, 8e15,  1e300,     -4.9e-324, 2.5,  123456.7890125};
  std::mt19937_64 random(20270103);
  std::uniform_int_distribution<int> pixel(-100000, 100000);
  std::uniform_real_distribution<double> world(-1e4, 1e4);
  std::ostringstream file;
  file.precision(17);
  constexpr int kRecords = 3000;
  for (int i = 0; i < kRecords; ++i) {
    const double wx = i < static_cast<int>(std::size(edges)) ? edges[i] : world(random);
    const double wy = i % 3 == 0 ? std::round(world(random) * 4) / 4 : world(random) * 1e-3;
    file << pixel(random) << ' ' << pixel(random) << ' ' << wx << ' ' << wy << '\n';
  }
  const std::string records = TempPath("import_cells.txt");
  WriteFile(records, file.str());
  std::vector<Cells> shown;
  Cells changed;
  int editedX = 0;  // record 1500's pixel x before the edit
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    test::AnswerNextFileDialog(records);
    Click(dlg, IDC_IMPORT_RECORDS);
    for (int r = 0; r < dlg.m_listRecords.GetItemCount(); ++r) shown.push_back(Row(dlg, r));
    editedX = m_set.GetItems()[1500]->ptPixel.x;
    dlg.CommitCellEdit(&dlg.m_listRecords, "77", 1500, 1);
    changed = Row(dlg, 1500);
    Key(&dlg, Qt::Key_Escape);
  });
  ASSERT_EQ(m_set.GetItemCount(), kRecords + 3);
  ASSERT_EQ(shown.size(), static_cast<size_t>(kRecords + 3));
  auto printed = [](const char* format, auto value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  for (int r = 0; r < kRecords + 3; ++r) {
    const CalibrationItem& item = *m_set.GetItems()[static_cast<size_t>(r)];
    const Cells expected = {printed("%i", r), printed("%d", r == 1500 ? editedX : item.ptPixel.x),
                            printed("%d", item.ptPixel.y), printed("%04f", item.dWorldX),
                            printed("%04f", item.dWorldY)};
    ASSERT_EQ(shown[static_cast<size_t>(r)], expected) << "row " << r;
  }
  EXPECT_EQ(changed[1], "  77");
  EXPECT_EQ(changed[0], "1500");
}

// The list is filled a block of rows at a time; it must show what it showed
// when every row was inserted and every cell set on its own. A twin list in
// the dialog, filled that way with printf's texts, is the reference: after
// the rebuild, after cells are typed into (the edited forms) and a row is
// deleted, and after a second rebuild. The records cover negative values,
// printf's ties, values of hundreds of characters, and enough rows to fill
// many blocks.
TEST_F(RecordListTest, RowsFilledInBlocksShowWhatRowByRowFillingShows) {
  const double edges[] = {0.0,           -0.0,           0.5,      -0.25,    0.0000005, 0.0000015, 2.5e-7,
                          -2.5e-7,       999999.9999995, 1e300,    -DBL_MAX, 4.9e-324,  1e20,      0x1p33,
                          -0x1p33 + 0.5, 0.00005,        -1.00005, 2.5,      INFINITY,  -INFINITY, NAN,
                          123456.7890125};
  const int pixels[] = {INT_MIN, INT_MAX, -1, 0, -2147483647};
  std::mt19937_64 random(20270104);
  std::uniform_int_distribution<int> pixel(-100000, 100000);
  std::uniform_real_distribution<double> world(-1e6, 1e6);
  CalibrationSet set;
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) {
    const int px = i < static_cast<int>(std::size(pixels)) ? pixels[i] : pixel(random);
    double wx = i < static_cast<int>(std::size(edges)) ? edges[i] : world(random);
    if (i % 97 == 0) wx = -1e300 * (i + 1);  // rows of 600 characters, here and there
    const double wy = i % 3 == 0 ? std::round(world(random) * 2e6) / 2e6 : world(random) * 1e-6;
    AddRecord(set, px, pixel(random), wx, wy);
  }
  auto printed = [](const char* format, auto value) {
    std::vector<char> text(400);
    std::snprintf(text.data(), text.size(), format, value);
    return std::string(text.data());
  };
  Run(&set, [&](CCalibrationDlg& dlg) {
    CListCtrl twin;
    ASSERT_TRUE(twin.Create(LVS_REPORT, CRect(0, 0, 300, 200), &dlg, 4242));
    for (int c = 0; c < 5; ++c) twin.InsertColumn(c, "c", LVCFMT_LEFT, 40);
    auto fillTwin = [&] {
      twin.DeleteAllItems();
      int i = 0;
      for (const CalibrationItem* item : set.GetItems()) {
        twin.InsertItem(i, printed("%i", i).c_str());
        twin.SetItemText(i, 1, printed("%d", item->ptPixel.x).c_str());
        twin.SetItemText(i, 2, printed("%d", item->ptPixel.y).c_str());
        twin.SetItemText(i, 3, printed("%04f", item->dWorldX).c_str());
        twin.SetItemText(i, 4, printed("%04f", item->dWorldY).c_str());
        ++i;
      }
    };
    auto expectSame = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_EQ(dlg.m_listRecords.GetItemCount(), twin.GetItemCount());
      dlg.m_listRecords.EnsureVisible(0, FALSE);  // the views learn of the rows
      twin.EnsureVisible(0, FALSE);
      const QAbstractItemModel* shown = qobject_cast<QTableView*>(mensura::ui::WidgetOf(&dlg.m_listRecords))->model();
      const QAbstractItemModel* shownTwin = qobject_cast<QTableView*>(mensura::ui::WidgetOf(&twin))->model();
      ASSERT_EQ(shown->rowCount(), shownTwin->rowCount());
      for (int r = 0; r < twin.GetItemCount(); ++r)
        for (int c = 0; c < 5; ++c) {
          ASSERT_EQ(dlg.m_listRecords.GetItemText(r, c).str(), twin.GetItemText(r, c).str())
              << "row " << r << ", column " << c;
          ASSERT_EQ(shown->index(r, c).data(), shownTwin->index(r, c).data()) << "row " << r << ", column " << c;
        }
    };
    fillTwin();
    expectSame("opened");
    // Typed values show in the edited forms "%4d" and "%0.4f".
    struct Typed {
      int row, col;
      const char* text;
    };
    const Typed typed[] = {{0, 1, "-7"},      {1, 2, "123456789"},   {2, 3, "0.00005"},
                           {3, 4, "-2.5e-5"}, {4, 3, "1e300"},       {5, 4, "-1.00005"},
                           {6, 1, "5"},       {19999, 3, "0.00015"}, {19998, 2, "-2147483648"}};
    for (const Typed& t : typed) {
      dlg.CommitCellEdit(&dlg.m_listRecords, t.text, t.row, t.col);
      const CalibrationItem& item = *set.GetItems()[static_cast<size_t>(t.row)];
      const std::string shown = t.col == 1   ? printed("%4d", item.ptPixel.x)
                                : t.col == 2 ? printed("%4d", item.ptPixel.y)
                                : t.col == 3 ? printed("%0.4f", item.dWorldX)
                                             : printed("%0.4f", item.dWorldY);
      twin.SetItemText(t.row, t.col, shown.c_str());
    }
    // A row deleted keeps the numbers of the rows after it.
    dlg.m_listRecords.SetItemState(10, LVIS_SELECTED, LVIS_SELECTED);
    Click(dlg, IDC_DELETE_RECORD);
    twin.DeleteItem(10);
    expectSame("edited");
    dlg.RefreshList();
    fillTwin();
    expectSame("rebuilt");
    twin.DestroyWindow();
    Key(&dlg, Qt::Key_Escape);
  });
}

// Typing into a cell and leaving it stores the value and shows the edited
// format; the box drawn around the cell while editing goes with the commit.
TEST_F(RecordListTest, TypingIntoACellStoresItWhenTheEditorLosesTheFocus) {
  struct Case {
    int col;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {{3, "3.75", "3.7500"}, {1, "42", "  42"}, {2, "12.7", "  12"}, {4, "abc", "0.0000"}};
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    CWnd* editor = Control(dlg, IDC_CELL_EDIT);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      ClickCell(dlg, 0, c.col);
      EXPECT_TRUE(editor->IsWindowVisible());
      ASSERT_NE(CWnd::GetFocus(), nullptr);
      EXPECT_EQ(CWnd::GetFocus()->m_hWnd, editor->m_hWnd);
      EXPECT_NE(test::ControlOverlay(&dlg.m_listRecords), nullptr);  // the box around the cell
      if (c.col == 3) Screenshot(dlg, "cell_editing");
      editor->SendMessage(EM_SETSEL, 0, -1);
      Type(editor, c.typed);
      Click(dlg, IDC_CALIBRATION_NAME);  // the focus moves on
      EXPECT_FALSE(editor->IsWindowVisible());
      EXPECT_EQ(dlg.m_listRecords.GetItemText(0, c.col), c.shown);
      EXPECT_EQ(test::ControlOverlay(&dlg.m_listRecords), nullptr);
    }
    Screenshot(dlg, "cell_committed");
    Key(&dlg, Qt::Key_Escape);
  });
  const CalibrationItem& r = *m_set.GetItems()[0];
  EXPECT_EQ(r.ptPixel, CPoint(42, 12));
  EXPECT_DOUBLE_EQ(r.dWorldX, 3.75);
  EXPECT_DOUBLE_EQ(r.dWorldY, 0.0);
}

// A world value of any size shows whole: "%0.4f" of the largest doubles
// takes 315 characters, and a cell cut short would show another number.
TEST_F(RecordListTest, HugeWorldValuesShowWhole) {
  auto fixed4 = [](double v) {
    std::vector<char> text(400);
    std::snprintf(text.data(), text.size(), "%0.4f", v);
    return std::string(text.data());
  };
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    CWnd* editor = Control(dlg, IDC_CELL_EDIT);
    ClickCell(dlg, 1, 3);
    ASSERT_TRUE(editor->IsWindowVisible());
    editor->SendMessage(EM_SETSEL, 0, -1);
    Type(editor, "1e308");
    Click(dlg, IDC_CALIBRATION_NAME);
    EXPECT_EQ(dlg.m_listRecords.GetItemText(1, 3).str(), fixed4(1e308));
    dlg.CommitCellEdit(&dlg.m_listRecords, "-1.7976931348623157e308", 2, 4);
    EXPECT_EQ(dlg.m_listRecords.GetItemText(2, 4).str(), fixed4(-1.7976931348623157e308));
    EXPECT_EQ(dlg.m_listRecords.GetItemText(2, 4).GetLength(), 315);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(m_set.GetItems()[1]->dWorldX, 1e308);
}

TEST_F(RecordListTest, ColumnZeroOpensNoEditorButRecordsTheCell) {
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    EXPECT_EQ(dlg.m_nEditRow, -1);  // nothing clicked yet
    EXPECT_EQ(dlg.m_nEditCol, -1);
    ClickCell(dlg, 1, 0);
    EXPECT_EQ(dlg.m_nEditRow, 1);
    EXPECT_EQ(dlg.m_nEditCol, 0);
    EXPECT_FALSE(Control(dlg, IDC_CELL_EDIT)->IsWindowVisible());
    // Nothing under edit: a commit changes nothing.
    dlg.m_nEditRow = dlg.m_nEditCol = -1;
    dlg.CommitCellEdit(&dlg.m_listRecords, "7", -1, -1);
    dlg.CommitCellEdit(&dlg.m_listRecords, "7", 3, 1);  // row == count: ignored
    dlg.CommitCellEdit(&dlg.m_listRecords, "7", 4, 1);  // beyond: "error"
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"error"});
  EXPECT_EQ(m_set.GetItems()[0]->ptPixel, CPoint(100, 200));
}

// Enter presses "确定", which confirms; the IDOK command closes without
// storing the fields. Both keep the value typed into the cell.
TEST_F(RecordListTest, EnterAndTheOkCommandKeepTheTypedValue) {
  struct Case {
    const char* name;
    bool enter;
    const char* storedName;
  };
  for (const Case& c : {Case{"Enter", true, "typed"}, Case{"IDOK", false, "kept"}}) {
    SCOPED_TRACE(c.name);
    m_set.m_strName = "kept";
    const INT_PTR result = Run(&m_set, [&](CCalibrationDlg& dlg) {
      Control(dlg, IDC_CALIBRATION_NAME)->SetWindowText("typed");
      ClickCell(dlg, 0, 3);
      CWnd* editor = Control(dlg, IDC_CELL_EDIT);
      editor->SetWindowText("");
      Type(editor, "9.25");
      if (c.enter)
        Key(editor, Qt::Key_Return);
      else
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_DOUBLE_EQ(m_set.GetItems()[0]->dWorldX, 9.25);
    EXPECT_EQ(m_set.m_strName, c.storedName);
  }
}

TEST_F(RecordListTest, AddingAppendsAnEmptyRecord) {
  Run(&m_set, [&](CCalibrationDlg& dlg) {
    Click(dlg, IDC_ADD_RECORD);
    ASSERT_EQ(dlg.m_listRecords.GetItemCount(), 4);
    EXPECT_EQ(Row(dlg, 3), (Cells{"3", "0", "0", "0.000000", "0.000000"}));
    Key(&dlg, Qt::Key_Escape);
  });
  ASSERT_EQ(m_set.GetItemCount(), 4);
  EXPECT_EQ(m_set.GetItems()[3]->ptPixel, CPoint(0, 0));
}

// Deletion works from the highest selected row down; the rows left keep their numbers.
TEST_F(RecordListTest, DeletingRemovesTheSelectedRecords) {
  struct Case {
    std::vector<int> selected;
    std::vector<int> leftX;  // pixel x of the records left
    std::vector<std::string> numbers;
  };
  const Case cases[] = {{{1, 2}, {100}, {"0"}}, {{0, 2}, {110}, {"1"}}};
  for (const Case& c : cases) {
    CalibrationSet set;
    for (CalibrationItem* item : m_set.GetItems()) AddRecord(set, item->ptPixel.x, item->ptPixel.y, 0, 0);
    std::vector<std::string> numbers;
    Run(&set, [&](CCalibrationDlg& dlg) {
      // Selected the way an operator does: a click, then Ctrl+click.
      for (size_t i = 0; i < c.selected.size(); ++i)
        ClickCell(dlg, c.selected[i], 0, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
      Click(dlg, IDC_DELETE_RECORD);
      for (int r = 0; r < dlg.m_listRecords.GetItemCount(); ++r)
        numbers.push_back(dlg.m_listRecords.GetItemText(r, 0).str());
      Key(&dlg, Qt::Key_Escape);
    });
    std::vector<int> left;
    for (CalibrationItem* item : set.GetItems()) left.push_back(item->ptPixel.x);
    EXPECT_EQ(left, c.leftX);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(RecordListTest, WithoutASetNothingIsStored) {
  Run(nullptr, [&](CCalibrationDlg& dlg) {
    Click(dlg, IDC_ADD_RECORD);
    Click(dlg, IDC_SELECT_REGION);
    Click(dlg, IDC_GET_CIRCLE_CENTER);
    EXPECT_EQ(dlg.m_listRecords.GetItemCount(), 0);
    Click(dlg, IDC_CONFIRM);
  });
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"标定点数太少，最少3个点以上"});
}

}  // namespace
