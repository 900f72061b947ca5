// An edited cell under a decimal-comma locale: the value is read and shown
// in the C locale's notation, with the edited cell's own formats.
#include "decimal_comma_locale.h"
#include "dialog_test_support.h"

using namespace mensura::test;

namespace {

TEST_F(DialogTest, EditedCellsReadAndShowDecimalPointsUnderACommaLocale) {
  DecimalCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale can be made here";
  CalibrationSet set;
  AddRecord(set, 1, 2, 12.5, 0.25);
  test::MessageBoxSink boxes;
  std::vector<std::string> row;
  Run(&set, [&](CCalibrationDlg& dlg) {
    dlg.RefreshList();
    const std::pair<int, const char*> edits[] = {{1, "  -7px"}, {3, "3.75"}, {4, "-1e-3,5"}};
    for (const auto& [col, typed] : edits) {
      ClickCell(dlg, 0, col);
      Control(dlg, IDC_CELL_EDIT)->SetWindowText(typed);
      Click(dlg, IDC_CALIBRATION_NAME);  // the editor loses the focus: the cell is stored
    }
    row = Row(dlg, 0);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(row, (std::vector<std::string>{"0", "  -7", "2", "3.7500", "-0.0010"}));
  EXPECT_EQ(set.GetItems()[0]->ptPixel.x, -7);
  EXPECT_DOUBLE_EQ(set.GetItems()[0]->dWorldX, 3.75);
  EXPECT_DOUBLE_EQ(set.GetItems()[0]->dWorldY, -1e-3);
}

}  // namespace
