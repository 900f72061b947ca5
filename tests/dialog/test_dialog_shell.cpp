// Opening, confirming and cancelling the dialog; numeric calibration; the locale.
#include <clocale>
#include <cstdlib>

#include "dialog_test_support.h"

using namespace mensura::test;

namespace {

// Compared byte for byte with the recorded boxes, so it must match the dialog's own text exactly.
constexpr char kTooFew[] = "标定点数太少，最少3个点以上";

// Two records are one short of the three the warning asks for. They stay in the set, but the list
// shows none of them.
TEST_F(DialogTest, OpeningWithTwoRecordsWarnsAndShowsAnEmptyList) {
  CalibrationSet set;
  AddRecord(set, 10, 20, 1.0, 2.0);
  AddRecord(set, 30, 40, 3.0, 4.0);
  // Created before Run so that it also records boxes raised while the dialog is opening.
  test::MessageBoxSink boxes;
  // Starts at a value the list cannot report, so an action that never ran is not mistaken for an
  // empty list.
  int rows = -1;
  Run(&set, [&](CCalibrationDlg& dlg) {
    rows = dlg.m_listRecords.GetItemCount();
    Screenshot(dlg, "open_two_records");
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kTooFew});
  EXPECT_EQ(rows, 0);
}

TEST_F(DialogTest, ColumnsAreAnEighthAndTwoEighthsOfTheListWidth) {
  Run(nullptr, [&](CCalibrationDlg& dlg) {
    CRect client;
    dlg.m_listRecords.GetClientRect(&client);
    // Integer division drops the remainder, and the wide columns double the rounded eighth. One
    // narrow and four wide columns add up to nine eighths, a little more than the list's width.
    const int w = client.Width() / 8;
    EXPECT_EQ(dlg.m_listRecords.GetColumnCount(), 5);
    EXPECT_EQ(dlg.m_listRecords.GetColumnWidth(0), w);
    for (int c = 1; c < 5; ++c) EXPECT_EQ(dlg.m_listRecords.GetColumnWidth(c), 2 * w) << c;
    // The same rule on a list whose client area is 410 pixels wide: 51 and 102.
    CRect window;
    dlg.m_listRecords.GetWindowRect(&window);
    // SetWindowPos takes the outer size, so the frame, window width less client width, is added to
    // the wanted 410.
    dlg.m_listRecords.SetWindowPos(nullptr, 0, 0, 410 + window.Width() - client.Width(), window.Height(),
                                   SWP_NOMOVE | SWP_NOZORDER);
    dlg.m_listRecords.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 410);
    // Deleting from the last column down keeps the remaining indexes valid. The list must be empty
    // of columns before InitListColumns puts in its five again.
    for (int c = 4; c >= 0; --c) dlg.m_listRecords.DeleteColumn(c);
    dlg.InitListColumns();
    EXPECT_EQ(dlg.m_listRecords.GetColumnWidth(0), 51);
    EXPECT_EQ(dlg.m_listRecords.GetColumnWidth(3), 102);
    Key(&dlg, Qt::Key_Escape);
  });
}

TEST_F(DialogTest, NumericFieldsShowTheSetAndGoBackUnchangedOnConfirm) {
  CalibrationSet set;
  set.m_bNumeric = true;
  set.m_fNumericValue = 2.5f;
  set.m_strName = "line 4";
  CString shown;
  // These start at the opposite of what is expected, so each check fails unless the action really
  // ran.
  UINT tickedAtOpen = 0, tickedAfterClick = 1;
  bool numericAfterClick = true;
  Run(&set, [&](CCalibrationDlg& dlg) {
    Control(dlg, IDC_NUMERIC_VALUE)->GetWindowText(shown);
    tickedAtOpen = dlg.IsDlgButtonChecked(IDC_NUMERIC_CHECK);
    Click(dlg, IDC_NUMERIC_CHECK);
    tickedAfterClick = dlg.IsDlgButtonChecked(IDC_NUMERIC_CHECK);
    // The member is read before any confirmation: it has to follow the click at once.
    numericAfterClick = dlg.m_bNumeric;
    Click(dlg, IDC_NUMERIC_CHECK);  // back on
    Click(dlg, IDC_CONFIRM);
  });
  EXPECT_EQ(shown, "2.5");
  EXPECT_EQ(tickedAtOpen, BST_CHECKED);
  EXPECT_EQ(tickedAfterClick, BST_UNCHECKED);
  EXPECT_FALSE(numericAfterClick);
  EXPECT_TRUE(set.m_bNumeric);
  // 2.5 has an exact binary form, so it survives the trip through the edit field's text and can be
  // compared without a tolerance.
  EXPECT_EQ(set.m_fNumericValue, 2.5f);
  EXPECT_EQ(set.m_strName, "line 4");
}

// Each Run builds a new dialog on the same set, so whatever the second one shows was left behind
// by the first. The first confirms and the second cancels.
TEST_F(DialogTest, ConsecutiveCallsSeeWhatTheFirstLeft) {
  CalibrationSet set;
  AddRecord(set, 100, 100, 0.0, 0.0);
  AddRecord(set, 200, 100, 10.0, 0.0);
  AddRecord(set, 100, 200, 0.0, 10.0);
  test::MessageBoxSink boxes;
  EXPECT_EQ(Run(&set,
                [&](CCalibrationDlg& dlg) {
                  Control(dlg, IDC_CALIBRATION_NAME)->SetWindowText("first");
                  // No such file has to exist, since the test follows only the path text from one
                  // dialog to the next.
                  dlg.m_strImagePath = "/nonexistent/target.bmp";
                  // Adds a fourth record to the three above, which the second dialog must list.
                  Click(dlg, IDC_ADD_RECORD);
                  Click(dlg, IDC_CONFIRM);
                }),
            IDOK);
  CString name, path;
  int rows = 0;
  EXPECT_EQ(Run(&set,
                [&](CCalibrationDlg& dlg) {
                  Control(dlg, IDC_CALIBRATION_NAME)->GetWindowText(name);
                  path = dlg.m_strImagePath;
                  rows = dlg.m_listRecords.GetItemCount();
                  Key(&dlg, Qt::Key_Escape);
                }),
            IDCANCEL);
  EXPECT_EQ(name, "first");
  EXPECT_EQ(path, "/nonexistent/target.bmp");
  EXPECT_EQ(rows, 4);
  // Every link made by a dialog went with it.
  for (CalibrationItem* item : set.GetItems()) EXPECT_EQ(item->pRegion, nullptr);
}

// Deletion changes the set directly and not a copy held until confirmation, so cancelling brings
// nothing back. Of the records (0,0), (1,1) and (2,2) the middle one goes, and (2,2) moves to
// index 1.
TEST_F(DialogTest, CancelAfterDeletingKeepsTheDeletion) {
  CalibrationSet set;
  for (int i = 0; i < 3; ++i) AddRecord(set, i, i, i, i);
  test::MessageBoxSink boxes;
  EXPECT_EQ(Run(&set,
                [&](CCalibrationDlg& dlg) {
                  dlg.m_listRecords.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
                  Click(dlg, IDC_DELETE_RECORD);
                  mensura::ui::WidgetOf(&dlg)->close();  // the close box
                }),
            IDCANCEL);
  ASSERT_EQ(set.GetItemCount(), 2);
  EXPECT_EQ(set.GetItems()[1]->ptPixel, CPoint(2, 2));
}

// An invalid numeric value: the fields still reach the set with the old
// value and the solver runs, but the dialog says so twice and stays open.
TEST_F(DialogTest, AnInvalidNumericValueStoresTheRestAndKeepsTheDialogOpen) {
  CalibrationSet set;
  // The records lie on an exact scale: 200 pixels in x are 20 mm, and 300 pixels in y are -30 mm,
  // which makes 0.1 mm per pixel with y reversed.
  AddRecord(set, 100, 100, 10.0, -10.0);
  AddRecord(set, 300, 100, 30.0, -10.0);
  AddRecord(set, 100, 400, 10.0, -40.0);
  set.m_fNumericValue = 4.0f;
  test::MessageBoxSink boxes;
  bool stillOpen = false;
  Run(&set, [&](CCalibrationDlg& dlg) {
    Control(dlg, IDC_CALIBRATION_NAME)->SetWindowText("named");
    Control(dlg, IDC_NUMERIC_VALUE)->SetWindowText("abc");
    Click(dlg, IDC_NUMERIC_CHECK);
    Click(dlg, IDC_CONFIRM);
    // Read inside the loop, before Escape ends the dialog; after Run it would be closed in any
    // case.
    stillOpen = test::ActiveModalDialog() == &dlg;
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_TRUE(stillOpen);
  // The whole list is compared, so a missing box fails the test just as a third one would.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kDdxRealMessage, kDdxRealMessage}));
  EXPECT_EQ(set.m_strName, "named");
  EXPECT_TRUE(set.m_bNumeric);
  EXPECT_EQ(set.m_fNumericValue, 4.0f);
  EXPECT_NEAR(set.m_fPixToWorld[1], 0.1f, 1e-4);  // the solver ran: 0.1 mm per pixel
}

// A dialog whose view is gone: the image, region and centre buttons do
// nothing; the list and the import go on working.
TEST_F(DialogTest, WithoutAViewTheListAndTheImportStillWork) {
  CalibrationSet set;
  for (int i = 0; i < 3; ++i) AddRecord(set, 10 * i, 20 * i, i, i);
  const std::string records = TempPath("no_view.txt");
  WriteFile(records, "1 2 3 4\n");
  test::MessageBoxSink boxes;
  int rows = 0;
  // Starts true, so the check below passes only if the action got as far as looking at the pending
  // answer.
  bool fileDialogAsked = true;
  Run(&set, [&](CCalibrationDlg& dlg) {
    // A failure here returns from the action only; Run then sees it and ends the dialog.
    ASSERT_NE(dlg.m_pView, nullptr);
    dlg.m_pView->DestroyWindow();  // the view object goes with its window
    dlg.m_pView = nullptr;
    // One queued answer serves two checks. If loading an image opened a file dialog it would use
    // the answer up, so an answer still pending shows that none was opened. The import then takes
    // it.
    test::AnswerNextFileDialog(records);
    Click(dlg, IDC_LOAD_IMAGE);
    fileDialogAsked = !test::FileDialogAnswerPending();
    Click(dlg, IDC_SELECT_REGION);
    Click(dlg, IDC_GET_CIRCLE_CENTER);
    Click(dlg, IDC_ADD_RECORD);
    Click(dlg, IDC_IMPORT_RECORDS);  // takes the answer still waiting
    rows = dlg.m_listRecords.GetItemCount();
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_FALSE(fileDialogAsked);
  // Three records at the start, one from the add button and one from the single line of the file.
  EXPECT_EQ(rows, 5);
  ASSERT_EQ(set.GetItemCount(), 5);
  // The imported record comes last, and the first two numbers of "1 2 3 4" are its pixel.
  EXPECT_EQ(set.GetItems()[4]->ptPixel, CPoint(1, 2));
  EXPECT_TRUE(boxes.Calls().empty());
}

// A decimal-comma locale in the environment changes nothing the dialog shows or reads.
TEST_F(DialogTest, NumbersUseTheCLocaleWhateverTheEnvironment) {
  // setlocale returns null for a locale that is not installed, so the loop stops at the first name
  // that works and leaves that locale in force.
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma = name;
      break;
    }
  if (comma == nullptr) GTEST_SKIP() << "no decimal-comma locale is installed";
  // The destructor puts the C locale back even when an assertion leaves the test early, so later
  // tests are not affected. Nothing needs restoring on the skip above, because no locale was set.
  struct Restore {
    ~Restore() { std::setlocale(LC_NUMERIC, "C"); }
  } restore;
  // Makes sure the comma is really in force before the dialog opens; with a point the test would
  // prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  CalibrationSet set;
  set.m_fNumericValue = 1.5f;
  AddRecord(set, 1, 2, 12.5, 0.25);
  test::MessageBoxSink boxes;
  std::vector<std::string> row;
  CString edited;
  Run(&set, [&](CCalibrationDlg& dlg) {
    // With one record the dialog opens with a warning and an empty list, as with two, so the row
    // has to be filled in by this call before it can be read or clicked.
    dlg.RefreshList();
    row = Row(dlg, 0);
    // Columns are the index, pixel x and y, then world x and y, so column 3 edits dWorldX. The
    // click opens the cell editor looked up next.
    ClickCell(dlg, 0, 3);
    CWnd* editor = Control(dlg, IDC_CELL_EDIT);
    editor->SetWindowText("3.75");
    Click(dlg, IDC_ADD_RECORD);  // the editor loses the focus: the cell is stored
    Control(dlg, IDC_NUMERIC_VALUE)->SetWindowText("0.125");
    Click(dlg, IDC_CONFIRM);
  });
  // World values carry six decimals with a point, and pixels and the index are whole numbers.
  EXPECT_EQ(row, (std::vector<std::string>{"0", "1", "2", "12.500000", "0.250000"}));
  EXPECT_DOUBLE_EQ(set.GetItems()[0]->dWorldX, 3.75);
  EXPECT_FLOAT_EQ(set.m_fNumericValue, 0.125f);
  // Only the warning about one record: the numbers were read without complaint.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kTooFew});
}

}  // namespace
