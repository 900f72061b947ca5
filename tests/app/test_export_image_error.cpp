// An image the dialog cannot read: the plain dialog stays silent, the
// extended one names the file when the host asks for it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "export_test.h"

namespace test = mensura::ui::test;

namespace {

class ExportImageError : public mensura::test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    m_set.m_strImagePath = "/nonexistent/target.bmp";
    AddRecord(m_set, 0, 0, 0, 0, CRect(10, 10, 60, 60));
  }
  // Opens the dialog with options (null: the plain export) and cancels it;
  // true when a message box named the image (the dialog's usual boxes, such as
  // the one about too few records, may come as well).
  bool NamesTheImage(const MensuraOptions* options) {
    test::MessageBoxSink boxes;
    test::RunInNextModalLoop([] { QTest::keyClick(mensura::ui::WidgetOf(test::ActiveModalDialog()), Qt::Key_Escape); });
    CalibrationSet* pointer = &m_set;
    EXPECT_EQ(options ? m_showEx(&pointer, options) : m_show(&pointer), 0);
    const std::vector<std::string> texts = boxes.Texts();
    return std::find(texts.begin(), texts.end(), "无法读取图像文件：/nonexistent/target.bmp") != texts.end();
  }

  CalibrationSet m_set;
};

TEST_F(ExportImageError, TheExtendedDialogNamesTheFileAndThePlainOneStaysSilent) {
  MensuraOptions options{};
  options.size = sizeof options;
  options.reportImageErrors = 1;
  EXPECT_TRUE(NamesTheImage(&options));
  EXPECT_FALSE(NamesTheImage(nullptr));
  options.reportImageErrors = 0;
  EXPECT_FALSE(NamesTheImage(&options));
  // A host compiled before the field was there does not get it.
  options.reportImageErrors = 1;
  options.size = offsetof(MensuraOptions, reportImageErrors);
  EXPECT_FALSE(NamesTheImage(&options));
}

}  // namespace
