// The file dialog and message boxes, answered through the seams and shown for real.
#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>

#include "ui_test_support.h"

using namespace mensura::test;
namespace test = mensura::ui::test;

namespace {

class FileDialogTest : public UiTest {};

// The answer has to be queued before DoModal, which takes it in place of a user's choice. The
// getters then split that one path: "/data/images/target.bmp" gives the name "target.bmp", the
// extension "bmp" without its dot, the title "target" and the folder without a trailing slash.
TEST_F(FileDialogTest, AnAnsweredDialogGivesThePathAndRecordsTheRequest) {
  test::AnswerNextFileDialog(std::string("/data/images/target.bmp"));
  CFileDialog dlg(TRUE, "BMP", "*.BMP", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "BMP (*.BMP)|*.BMP||", nullptr, 0,
                  TRUE);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), "/data/images/target.bmp");
  EXPECT_EQ(dlg.GetFileName(), "target.bmp");
  EXPECT_EQ(dlg.GetFileExt(), "bmp");
  EXPECT_EQ(dlg.GetFileTitle(), "target");
  EXPECT_EQ(dlg.GetFolderPath(), "/data/images");
  const test::FileDialogRequest& r = test::LastFileDialogRequest();
  EXPECT_TRUE(r.open);
  EXPECT_EQ(r.defaultExtension, "BMP");
  EXPECT_EQ(r.fileName, "*.BMP");
  // OFN_HIDEREADONLY is 4 and OFN_OVERWRITEPROMPT is 2, so the flags arrive unchanged as 6.
  EXPECT_EQ(r.flags, 6u);
  ASSERT_EQ(r.offered.size(), 1u);
  EXPECT_EQ(r.offered[0].first, "BMP (*.BMP)");
  // The pattern as written comes first, then its lower-case form. The upper-case form equals the
  // original here and is not repeated.
  EXPECT_EQ(r.offered[0].second, (std::vector<std::string>{"*.BMP", "*.bmp"}));
}

TEST_F(FileDialogTest, ACancelledDialogGivesNoPath) {
  // nullopt stands for a cancelled dialog. The path must then be empty even though an initial
  // name, "*.txt", was given.
  test::AnswerNextFileDialog(std::nullopt);
  CFileDialog dlg(TRUE, "txt", "*.txt", 6, "txt (*.txt)|*.*||");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.GetPathName(), "");
  EXPECT_EQ(dlg.GetFolderPath(), "");
}

// One filter string and the entries it must yield, each a label with its patterns in the order
// offered.
struct FilterCase : mensura::test::NamedRow {
  const char* filter;
  std::vector<std::pair<std::string, std::vector<std::string>>> offered;
};

// The fixture already brings gtest's Test base, so the parameter comes through WithParamInterface;
// TestWithParam would add a second one.
class FilterTest : public FileDialogTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, OffersEachEntryWithItsCaseVariants) {
  // Cancelling is enough here, because the request is recorded whatever the answer.
  test::AnswerNextFileDialog(std::nullopt);
  CFileDialog dlg(TRUE, nullptr, nullptr, 0, GetParam().filter);
  dlg.DoModal();
  EXPECT_EQ(test::LastFileDialogRequest().offered, GetParam().offered);
}

// Patterns come from the part after the label, never from the label: "txt (*.txt)|*.*" offers "*".
// A mixed-case "*.Bmp" yields three variants, "*.png" only two. A label with no pattern after it
// yields no entry.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(FilterCase{"LabelForTextMatchesAll", "txt (*.txt)|*.*||", {{"txt (*.txt)", {"*"}}}},
                      FilterCase{"SeveralEntries",
                                 "Images|*.Bmp;*.png|All|*||",
                                 {{"Images", {"*.Bmp", "*.bmp", "*.BMP", "*.png", "*.PNG"}}, {"All", {"*"}}}},
                      FilterCase{"Empty", "", {}}, FilterCase{"LabelWithoutPatterns", "broken|", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The shown dialog lists what its filter and initial name say: "*.BMP" also
// offers lower-case files, and "*.*" every file, those without an extension too.
TEST_F(FileDialogTest, TheShownDialogListsWhatTheFilterMatches) {
  struct Case {
    const char* name;
    const char* defExt;
    const char* fileName;
    const char* filter;
    const char* choose;
    // Must be in sorted order, since the names shown are sorted before they are compared.
    QStringList listed;
  };
  const Case cases[] = {
      {"upper-case bitmap filter", "BMP", "*.BMP", "BMP (*.BMP)|*.BMP||", "target.bmp", {"target.bmp"}},
      {"every file", "txt", "*.txt", "txt (*.txt)|*.*||", "records", {"other.txt", "records", "target.bmp"}},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"target.bmp", "other.txt", "records"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList shown;
    // Registered before DoModal, which blocks until the dialog closes; the lambda runs inside that
    // modal loop. An ASSERT in it leaves the lambda only, not the test.
    test::RunInNextModalLoop([&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(dir.path());
      // "listView" and "fileNameEdit" are object names inside Qt's own, non-native file dialog.
      auto* view = dialog->findChild<QListView*>("listView");
      ASSERT_NE(view, nullptr);
      // QFileSystemModel reads a folder in the background, so the rows are collected afresh at
      // each poll. Comparing with >= also ends the wait when too many files are listed, and the
      // equality check after the dialog then reports them.
      auto visible = [&] {
        shown.clear();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
          shown << view->model()->index(r, 0, root).data().toString();
        return shown.size() >= c.listed.size();
      };
      // EXPECT rather than ASSERT: after a timeout the lambda goes on to accept the dialog, so the
      // modal loop can still end.
      EXPECT_TRUE(QTest::qWaitFor(visible, 5000));
      // Type the name, as an operator does (the name field has the focus).
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(c.choose);
      // QFileDialog declares accept() protected; as a slot it can still be invoked by name.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    CFileDialog dlg(TRUE, c.defExt, c.fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, c.filter);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    shown.sort();
    EXPECT_EQ(shown, c.listed);
    // In the second case "records" must come back as typed, without the default extension "txt".
    EXPECT_EQ(dlg.GetPathName(), dir.filePath(c.choose).toStdString().c_str());
    for (const char* file : {"target.bmp", "other.txt", "records"})
      EXPECT_EQ(test::LastFileDialogFilterMatches(file), c.listed.contains(file)) << file;
  }
}

// Qt's own texts in the platform's dialogs speak the dialog's language, and
// only while they are shown: the host's windows keep theirs.
TEST_F(FileDialogTest, PlatformTextsAreChineseWhileShown) {
  QStringList fileDialogTexts, boxButtons;
  test::RunInNextModalLoop([&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (const QLabel* label : dialog->findChildren<QLabel*>()) fileDialogTexts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) fileDialogTexts << button->text();
    dialog->reject();
  });
  CFileDialog dlg(TRUE, "BMP", "*.BMP", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "BMP (*.BMP)|*.BMP||");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Looked up one by one, because the dialog has other labels and buttons as well.
  for (const char* text : {"文件类型：", "打开(&O)", "取消"})
    EXPECT_TRUE(fileDialogTexts.contains(QString::fromUtf8(text)))
        << text << " in " << fileDialogTexts.join(" | ").toStdString();
  EXPECT_FALSE(fileDialogTexts.contains("Files of type:")) << fileDialogTexts.join(" | ").toStdString();

  test::RunInNextModalLoop([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (const QAbstractButton* button : box->buttons()) boxButtons << button->text();
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(AfxMessageBox("继续？", MB_OKCANCEL), IDCANCEL);
  // Sorting makes the check independent of button order; 取 (U+53D6) sorts before 确 (U+786E).
  boxButtons.sort();
  EXPECT_EQ(boxButtons, (QStringList{QString::fromUtf8("取消"), QString::fromUtf8("确定")}))
      << boxButtons.join(" | ").toStdString();
  // Outside the module's dialogs Qt's texts are the host's again.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:"), "Files of type:");
}

class MessageBoxTest : public UiTest {};

TEST_F(MessageBoxTest, TheSinkRecordsTextsAndAnswersInOrder) {
  test::MessageBoxSink sink;
  EXPECT_EQ(AfxMessageBox("标定点数太少，最少3个点以上", MB_OK), IDOK);
  EXPECT_EQ(AfxMessageBox("error"), IDOK);
  {
    // The newer sink takes the calls while it lives, so "inner" is missing from the outer sink's
    // texts. Once it is destroyed, the outer sink receives calls again.
    test::MessageBoxSink inner(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("inner", MB_OKCANCEL), IDCANCEL);
  }
  sink.QueueAnswer(IDNO);
  sink.QueueAnswer(IDYES);
  EXPECT_EQ(AfxMessageBox("after", MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("again", MB_YESNO), IDYES);
  // Both queued answers are used up, so the sink falls back to its default, IDOK, even for a
  // Yes/No box.
  EXPECT_EQ(AfxMessageBox("default", MB_YESNO), IDOK);
  EXPECT_EQ(sink.Texts(),
            (std::vector<std::string>{"标定点数太少，最少3个点以上", "error", "after", "again", "default"}));
  // Index 2 is "after": the calls before it are the calibration text and "error".
  EXPECT_EQ(sink.Calls()[2].type, MB_YESNO);
}

struct ShownBox : mensura::test::NamedRow {
  UINT type;
  // Any other value must be a button that the type shows, because QMessageBox::button() returns
  // null for one that is absent.
  QMessageBox::StandardButton press;  // NoButton: close the box
  int answer;
};

class ShownMessageBoxTest : public MessageBoxTest, public ::testing::WithParamInterface<ShownBox> {};

TEST_P(ShownMessageBoxTest, AnswersWithTheButtonPressed) {
  QString text;
  test::RunInNextModalLoop([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    if (GetParam().press == QMessageBox::NoButton)
      box->close();
    else
      box->button(GetParam().press)->click();
  });
  EXPECT_EQ(AfxMessageBox("请输入一个数字。", GetParam().type), GetParam().answer);
  EXPECT_EQ(text, QString::fromUtf8("请输入一个数字。"));
}

// Closing a box without pressing a button still gives an answer: IDOK when OK is the only button,
// IDCANCEL when there is a Cancel button.
INSTANTIATE_TEST_SUITE_P(Buttons, ShownMessageBoxTest,
                         ::testing::Values(ShownBox{"Ok", MB_OK | MB_ICONEXCLAMATION, QMessageBox::Ok, IDOK},
                                           ShownBox{"ClosedOkOnly", MB_OK, QMessageBox::NoButton, IDOK},
                                           ShownBox{"No", MB_YESNO, QMessageBox::No, IDNO},
                                           ShownBox{"ClosedWithCancel", MB_YESNOCANCEL, QMessageBox::NoButton,
                                                    IDCANCEL}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
