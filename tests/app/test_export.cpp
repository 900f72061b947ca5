// The export, loaded by file name at run time and driven through a whole dialog.
#include <cmath>

#include "export_test.h"

namespace test = mensura::ui::test;
using mensura::test::ExportTest;

namespace {

TEST_F(ExportTest, NullArgumentReturnsZeroWithoutADialog) {
  bool ran = false;
  // The action only waits in the queue here. A null argument must return before any modal loop
  // starts, so ran stays false and one action is still pending; the fixture's TearDown withdraws
  // it, or it would fire in the next dialog opened.
  test::RunInNextModalLoop([&] { ran = true; });
  EXPECT_EQ(m_show(nullptr), 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(test::PendingModalActions(), 1);
}

TEST_F(ExportTest, ConfirmStoresAndSolvesAndReturnsOne) {
  CalibrationSet set;
  // Pixel (x, y) to world (x / 10, -y / 10): scale 0.1, y flipped.
  AddRecord(set, 100, 100, 10.0, -10.0);
  // With (100, 100) the four records form a rectangle, so the fit is checked at its middle: pixel
  // (200, 250) has to map to world (20, -25), a point that no record states itself.
  AddRecord(set, 300, 100, 30.0, -10.0);
  AddRecord(set, 100, 400, 10.0, -40.0);
  AddRecord(set, 300, 400, 30.0, -40.0);
  CalibrationSet* pointer = &set;
  test::MessageBoxSink boxes;
  test::RunInNextModalLoop([] {
    CWnd* dialog = test::ActiveModalDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->GetDlgItem(1012)->SetWindowText("station 3");
    Click(1003);
  });
  EXPECT_EQ(m_show(&pointer), 1);
  EXPECT_EQ(pointer, &set);  // the host's variable is never written
  EXPECT_EQ(set.m_strName, CString("station 3"));
  float wx = 0, wy = 0, angle = 0;
  set.MapPoint(200.0f, 250.0f, 0.0f, &wx, &wy, &angle);
  EXPECT_NEAR(wx, 20.0f, 1e-3);
  EXPECT_NEAR(wy, -25.0f, 1e-3);
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ExportTest, EscapeAndCloseBoxReturnZeroAndKeepRecordChanges) {
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  // Each closer looks up the active dialog when it is called, because none exists while this table
  // is built.
  const Case cases[] = {
      {"Escape", [] { QTest::keyClick(mensura::ui::WidgetOf(test::ActiveModalDialog()), Qt::Key_Escape); }},
      {"close box", [] { mensura::ui::WidgetOf(test::ActiveModalDialog())->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibrationSet set;
    set.m_strName = "before";
    CalibrationSet* pointer = &set;
    // The lambda captures by reference, which holds because m_show runs the modal loop and returns
    // before c and set go out of scope.
    test::RunInNextModalLoop([&] {
      Click(1015);  // 添加记录
      test::ActiveModalDialog()->GetDlgItem(1012)->SetWindowText("after");
      c.close();
    });
    EXPECT_EQ(m_show(&pointer), 0);
    EXPECT_EQ(set.GetItemCount(), 1);             // the added record stays
    EXPECT_EQ(set.m_strName, CString("before"));  // the name is not stored
  }
}

TEST_F(ExportTest, NullSetStillOpensTheDialog) {
  CalibrationSet* none = nullptr;
  bool ran = false;
  test::RunInNextModalLoop([&] {
    // Recorded before the click, since 1003 ends the dialog. Even without a set to store into,
    // confirming returns 1.
    ran = test::ActiveModalDialog() != nullptr;
    Click(1003);
  });
  EXPECT_EQ(m_show(&none), 1);
  EXPECT_TRUE(ran);
}

}  // namespace
