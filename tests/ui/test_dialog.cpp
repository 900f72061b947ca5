// Dialog templates, modal dialogs, keys, data exchange and template 355.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui_test_support.h"

using namespace mensura::test;
namespace test = mensura::ui::test;

namespace {

// Follows dialogs from template text to a running window. ParseDialogTemplate is tested alone
// first; then TestDialog runs from a small template registered for the module, and template 355 is
// measured and run with a view inside it. DoModal blocks, so a test first queues its actions with
// RunInNextModalLoop; they work on the live controls and end the dialog, which decides the result.
// DialogTest keeps the module state entered for the whole of each test, because templates are
// looked up through it.
constexpr int kTestTemplate = 9100;
// The order of the CONTROL lines is the order of the child windows, which a later test compares as
// 100, 101, 1, 2, 102. Ids 1 and 2 are IDOK and IDCANCEL, so these buttons end the dialog without
// handlers of their own.
constexpr char kTestTemplateText[] =
    "DIALOG 9100, 0, 0, 200, 100\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"test\"\n"
    "FONT 9, \"MS Shell Dlg\"\n"
    "CONTROL \"\", 100, \"Edit\", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 10, 60, 12\n"
    "CONTROL \"\", 101, \"Edit\", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 30, 60, 12\n"
    "CONTROL \"OK\", 1, \"Button\", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 10, 50, 14\n"
    "CONTROL \"Cancel\", 2, \"Button\", BS_PUSHBUTTON | WS_TABSTOP, 140, 30, 50, 14\n"
    "CONTROL \"Other\", 102, \"Button\", BS_PUSHBUTTON | WS_TABSTOP, 140, 50, 50, 14\n";

// The size leaves out the terminating zero, so the parser sees only the text.
const mensura::ui::ResourceEntry kTestResources[] = {
    {mensura::ui::ResourceType::Dialog, kTestTemplate, reinterpret_cast<const unsigned char*>(kTestTemplateText),
     sizeof(kTestTemplateText) - 1, 0, 0},
};

class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(kTestTemplate) {}
  // 1.25 has an exact binary value, so the field shows "1.25" without rounding digits.
  float m_value = 1.25f;
  CString m_name = "start";
  std::vector<int> others;

  // The same two lines serve both directions: members to controls when the dialog opens, controls
  // to members on confirmation or UpdateData(TRUE).
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 100, m_value);
    DDX_Text(pDX, 101, m_name);
  }
  afx_msg void OnOther() { others.push_back(1); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_BN_CLICKED(102, &TestDialog::OnOther)
END_MESSAGE_MAP()

// A child window that deletes itself with its window, as views do.
class OwnedChild : public CWnd {
 protected:
  // Objects of this class must come from new, since the window's destruction deletes them; one on
  // the stack would be deleted wrongly.
  void PostNcDestroy() override { delete this; }
};

// Sends the key to a window that is not one of the template's controls, so the dialog has to pick
// it up from a plain child. The child is not deleted here; it goes with the dialog's windows.
void PressInAChildWindow(TestDialog& d, Qt::Key key) {
  auto* child = new OwnedChild;
  ASSERT_TRUE(child->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, d.m_hWnd, nullptr));
  QTest::keyClick(mensura::ui::WidgetOf(child), key);
}

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    mensura::ui::RegisterResources(AfxGetStaticModuleState(), kTestResources, std::size(kTestResources));
    // Templates are looked up in the current module state, as inside the export.
    m_state = std::make_unique<AFX_MAINTAIN_STATE2>(AfxGetStaticModuleState());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the previous module state is current again before the base class
    // cleans up.
    m_state.reset();
    UiTest::TearDown();
  }
  // Held by pointer because the guard must outlive SetUp; an AFX_MANAGE_STATE there would already
  // end with that function.
  std::unique_ptr<AFX_MAINTAIN_STATE2> m_state;
  // Keys are sent to the widget that has the focus, or to the dialog itself when no widget has it.
  static QWidget* Focused(CWnd& dlg) {
    QWidget* f = QApplication::focusWidget();
    return f ? f : mensura::ui::WidgetOf(&dlg);
  }
  static void SetText(CWnd& dlg, int id, const char* text) { dlg.GetDlgItem(id)->SetWindowText(text); }
};

// Templates

struct BadTemplate : mensura::test::NamedRow {
  const char* text;
  // Only a part of the message, so a row can fix the line number, the reason or both.
  const char* error;
};

class TemplateErrorTest : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(TemplateErrorTest, SaysWhereAndWhat) {
  mensura::ui::DialogTemplate t;
  std::string error;
  EXPECT_FALSE(mensura::ui::ParseDialogTemplate(GetParam().text, &t, &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrorTest,
    ::testing::Values(
        BadTemplate{"Empty", "", "no DIALOG"},
        BadTemplate{"StatementBeforeDialog", "CAPTION \"x\"\nDIALOG 1, 0, 0, 10, 10",
                    "line 1: the template must start"},
        BadTemplate{"UnknownStyle", "DIALOG 1, 0, 0, 10, 10\nSTYLE WS_POPUP | BS_FOO",
                    "line 2: unknown style name 'BS_FOO'"},
        BadTemplate{"UnterminatedText", "DIALOG 1, 0, 0, 10, 10\nCAPTION \"abc", "line 2: unterminated text"},
        BadTemplate{"MissingField", "DIALOG 1, 0, 0, 10, 10\nCONTROL \"a\", 5, \"Button\", 0, 1, 2, 3",
                    "line 2: ',' expected"},
        BadTemplate{"HugeNumber", "DIALOG 99999999999999999999, 0, 0, 10, 10", "line 1: bad number"},
        BadTemplate{"NoSize", "DIALOG 1, 0, 0, 0, 10", "no size"},
        BadTemplate{"TrailingText", "DIALOG 1, 0, 0, 10, 10 junk", "line 1: unexpected text"},
        BadTemplate{"NotOutsideControls", "DIALOG 1, 0, 0, 10, 10\nSTYLE NOT WS_VISIBLE", "NOT is allowed"}),
    [](const auto& p) { return std::string(p.param.name); });

// The input also has a comment line, CRLF line ends and doubled quotes, which stand for one quote
// character inside a text.
TEST(TemplateTest, ControlsAreChildrenAndVisibleUnlessSaidOtherwise) {
  mensura::ui::DialogTemplate t;
  std::string error;
  ASSERT_TRUE(mensura::ui::ParseDialogTemplate(
      "# comment\r\nDIALOG 7, 1, 2, 30, 40\r\n"
      "CONTROL \"say \"\"hi\"\"\", -1, \"Static\", SS_LEFT, 1, 2, 3, 4\r\n"
      "CONTROL \"\", 9, \"Edit\", 0x80 | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_CLIENTEDGE\r\n",
      &t, &error))
      << error;
  ASSERT_EQ(t.items.size(), 2u);
  EXPECT_EQ(t.items[0].text, "say \"hi\"");
  EXPECT_EQ(t.items[0].id, -1);
  // The template names only SS_LEFT, which is 0; the child and visible bits are added by the
  // parser.
  EXPECT_EQ(t.items[0].style, WS_CHILD | WS_VISIBLE);
  // NOT takes away the visible bit that would be added by default, and 0x80 is the numeric form of
  // ES_AUTOHSCROLL.
  EXPECT_EQ(t.items[1].style, WS_CHILD | ES_AUTOHSCROLL);
  EXPECT_EQ(t.items[1].exStyle, WS_EX_CLIENTEDGE);
}

// Modal dialogs

struct EndCase : mensura::test::NamedRow {
  // Runs inside the modal loop, when the dialog's window and controls exist.
  std::function<void(TestDialog&)> act;
  INT_PTR result;
};

class ModalEndTest : public DialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ModalEndTest, EndsFromInsideItsLoopWithItsResult) {
  TestDialog dlg;
  // Shows that the action really ran, so the expected result cannot come from a DoModal that never
  // reached its loop.
  bool ran = false;
  test::RunInNextModalLoop([&] {
    ran = true;
    EXPECT_TRUE(dlg.IsWindowVisible());
    GetParam().act(dlg);
  });
  EXPECT_EQ(dlg.DoModal(), GetParam().result);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // destroyed before DoModal returns
}

// The first two rows send the key to edit 100 and not to a button, so the dialog itself must turn
// Enter into its default button and Escape into cancel. The last row shows that EndDialog passes
// on a value that belongs to no button.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModalEndTest,
    ::testing::Values(
        EndCase{"EnterPressesTheDefaultButton",
                [](TestDialog& d) { QTest::keyClick(mensura::ui::WidgetOf(d.GetDlgItem(100)), Qt::Key_Return); }, IDOK},
        EndCase{"EscapeCancels",
                [](TestDialog& d) { QTest::keyClick(mensura::ui::WidgetOf(d.GetDlgItem(100)), Qt::Key_Escape); },
                IDCANCEL},
        EndCase{"EscapeInAChildWindow", [](TestDialog& d) { PressInAChildWindow(d, Qt::Key_Escape); }, IDCANCEL},
        EndCase{"EnterInAChildWindow", [](TestDialog& d) { PressInAChildWindow(d, Qt::Key_Return); }, IDOK},
        EndCase{"CloseBoxCancels", [](TestDialog& d) { mensura::ui::WidgetOf(&d)->close(); }, IDCANCEL},
        EndCase{"CancelButton",
                [](TestDialog& d) { QTest::mouseClick(mensura::ui::WidgetOf(d.GetDlgItem(IDCANCEL)), Qt::LeftButton); },
                IDCANCEL},
        EndCase{"EndDialogValue", [](TestDialog& d) { d.EndDialog(77); }, 77}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DialogTest, InitialisationAndConfirmationExchangeTheMembers) {
  TestDialog dlg;
  test::RunInNextModalLoop([&] {
    CString shown;
    dlg.GetDlgItem(100)->GetWindowText(shown);
    EXPECT_EQ(shown, "1.25");
    dlg.GetDlgItem(101)->GetWindowText(shown);
    EXPECT_EQ(shown, "start");
    // The blanks are there on purpose: the exchange must skip them and store -0.5.
    SetText(dlg, 100, " -0.5 ");
    SetText(dlg, 101, "名称");
    // Sends the command that a click on OK produces, so the confirmation is tested without mouse
    // or focus.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FLOAT_EQ(dlg.m_value, -0.5f);
  EXPECT_EQ(dlg.m_name, "名称");
}

TEST_F(DialogTest, AnInvalidNumberShowsTheMessageAndKeepsTheDialogOpen) {
  TestDialog dlg;
  // Must be in place before the failing Enter; otherwise a real message box would open and wait
  // for an answer inside the dialog's loop.
  test::MessageBoxSink sink;
  test::RunInNextModalLoop([&] {
    SetText(dlg, 100, "abc");
    // Enter is pressed in field 101 while 100 holds the bad number, so a selection in 100
    // afterwards comes from the failed exchange.
    QTest::keyClick(mensura::ui::WidgetOf(dlg.GetDlgItem(101)), Qt::Key_Return);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{kDdxRealMessage});
    EXPECT_TRUE(dlg.IsWindowVisible());
    // The failing field has the focus and its text selected.
    auto* edit = qobject_cast<QLineEdit*>(mensura::ui::WidgetOf(dlg.GetDlgItem(100)));
    EXPECT_EQ(edit->selectedText(), QString("abc"));
    SetText(dlg, 100, "2.5");
    // The number is valid now, so this second Enter closes the dialog and lets DoModal return.
    QTest::keyClick(Focused(dlg), Qt::Key_Return);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FLOAT_EQ(dlg.m_value, 2.5f);
  // One box in all: the corrected attempt raised none.
  EXPECT_EQ(sink.Calls().size(), 1u);
}

struct FloatCase : mensura::test::NamedRow {
  const char* text;
  bool valid;
  // Used only when valid is true; rejected rows put 0 here as a filler.
  float value;
};

class FloatExchangeTest : public DialogTest, public ::testing::WithParamInterface<FloatCase> {};

// "Whole" refers to the text and not to the value: 3.75 is accepted, while "1.5x" is refused
// because something follows the number.
TEST_P(FloatExchangeTest, AcceptsWholeNumbersOnly) {
  TestDialog dlg;
  // Created without a modal loop, so UpdateData can be called directly and its return value
  // checked.
  ASSERT_TRUE(dlg.Create(kTestTemplate));
  test::MessageBoxSink sink;
  SetText(dlg, 100, GetParam().text);
  // A rejected text must leave the member as it was, here 1.25.
  const float before = dlg.m_value;
  EXPECT_EQ(dlg.UpdateData(TRUE), GetParam().valid ? TRUE : FALSE);
  EXPECT_FLOAT_EQ(dlg.m_value, GetParam().valid ? GetParam().value : before);
  EXPECT_EQ(sink.Calls().size(), GetParam().valid ? 0u : 1u);
  // No modal loop closes this dialog, so the test destroys the window before the object goes.
  dlg.DestroyWindow();
}

// 1e39 fits a double but exceeds the largest float, about 3.4e38, so a range check on float is
// needed. "nan" and "inf" are refused as well, though C's number parsing accepts them.
INSTANTIATE_TEST_SUITE_P(
    Texts, FloatExchangeTest,
    ::testing::Values(FloatCase{"Plain", "3.75", true, 3.75f}, FloatCase{"Blanks", "  12 ", true, 12.0f},
                      FloatCase{"Exponent", "-2.5e-1", true, -0.25f}, FloatCase{"Empty", "", false, 0},
                      FloatCase{"TrailingJunk", "1.5x", false, 0}, FloatCase{"Word", "abc", false, 0},
                      FloatCase{"BeyondFloat", "1e39", false, 0}, FloatCase{"NotANumber", "nan", false, 0},
                      FloatCase{"Infinity", "inf", false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DialogTest, EnterOnAFocusedPushButtonPressesThatButton) {
  TestDialog dlg;
  test::RunInNextModalLoop([&] {
    // Focus can be given reliably only once the window is active, so the test waits before it
    // calls SetFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mensura::ui::WidgetOf(&dlg)));
    dlg.GetDlgItem(102)->SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(102));
    // The focused button wins over the default one: OnOther runs once and the dialog stays open,
    // so the test has to end it with 5.
    QTest::keyClick(Focused(dlg), Qt::Key_Return);
    EXPECT_EQ(dlg.others.size(), 1u);
    dlg.EndDialog(5);
  });
  EXPECT_EQ(dlg.DoModal(), 5);
}

TEST_F(DialogTest, MissingTemplatesAndForeignModuleStatesFail) {
  test::TraceCapture trace;
  CDialog missing(4242);
  // -1 means that no dialog could be made, which keeps it apart from IDOK and IDCANCEL.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_TRUE(trace.Contains("4242"));
  // Template 355 belongs to the module; the host's state does not see it.
  AFX_MANAGE_STATE(AfxGetAppModuleState());
  CDialog foreign(355);
  EXPECT_EQ(foreign.DoModal(), -1);
}

// Template 355

struct Expected355 {
  // Labels and the group box share -1, so the table is compared by position and not looked up by
  // id.
  int id;
  const char* className;
  const char* text;
};

TEST_F(DialogTest, Template355HasEveryControlInPlaceAndReadable) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const mensura::ui::ResourceEntry* res = mensura::ui::FindModuleResource(mensura::ui::ResourceType::Dialog, 355);
  ASSERT_NE(res, nullptr);
  mensura::ui::DialogTemplate t;
  std::string error;
  // The length comes from the resource entry, so the parser does not depend on a terminating zero.
  ASSERT_TRUE(mensura::ui::ParseDialogTemplate(std::string_view(reinterpret_cast<const char*>(res->data), res->size),
                                               &t, &error))
      << error;
  EXPECT_EQ(t.caption, "标定设置");
  EXPECT_EQ(t.cx, 463);
  EXPECT_EQ(t.cy, 218);
  const std::vector<Expected355> expected = {{1003, "Button", "确定"},     {1021, "SysListView32", ""},
                                             {1026, "Button", "加载图片"}, {1041, "Button", "获取圆心"},
                                             {1014, "Button", "选取区域"}, {-1, "Static", "标定名称"},
                                             {1012, "Edit", ""},           {1042, "Edit", ""},
                                             {1015, "Button", "添加记录"}, {1017, "Static", ""},
                                             {1019, "Button", "导入记录"}, {1020, "Button", "删除记录"},
                                             {-1, "Button", "数值标定"},   {20000, "Button", "使能数值标定"},
                                             {1044, "Edit", ""},           {1013, "Edit", ""}};
  // Stops the test on a different count, since the loop below indexes both lists with the same i.
  ASSERT_EQ(t.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(t.items[i].id, expected[i].id) << i;
    EXPECT_EQ(t.items[i].className, expected[i].className) << i;
    EXPECT_EQ(t.items[i].text, expected[i].text) << i;
  }

  CDialog dlg(355);
  ASSERT_TRUE(dlg.Create(355));
  QWidget* dialogWidget = mensura::ui::WidgetOf(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogWidget));
  CRect client;
  dlg.GetClientRect(&client);
  // The template's size is in dialog units, which depend on the font; MapDialogRect turns it into
  // pixels before it is compared with the client area.
  CRect size(0, 0, 463, 218);
  dlg.MapDialogRect(&size);
  EXPECT_EQ(client, size);

  struct Placed {
    int id;
    CRect rect;
    QWidget* widget;
    bool groupBox;
  };
  std::vector<Placed> placed;
  for (const mensura::ui::DialogItemTemplate& item : t.items) {
    CRect want(item.x, item.y, item.x + item.cx, item.y + item.cy);
    dlg.MapDialogRect(&want);
    // The widget is found by its exact place, because several controls have the id -1. One pixel
    // of difference leaves the pointer null and fails the test.
    QWidget* w = nullptr;
    for (QWidget* c : dialogWidget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      const QRect g = c->geometry();
      if (g == QRect(want.left, want.top, want.Width(), want.Height())) w = c;
    }
    ASSERT_NE(w, nullptr) << "control " << item.id << " is not where the template puts it";
    // The low four bits of a button's style select its kind. The class is checked too, as the same
    // bits mean something else for an edit or a static.
    placed.push_back({item.id, want, w, (item.style & 0xF) == BS_GROUPBOX && item.className == "Button"});
    // Texts fit their controls.
    if (!item.text.IsEmpty()) {
      int needed = w->fontMetrics().horizontalAdvance(QString::fromUtf8(item.text.GetString()));
      if (qobject_cast<QCheckBox*>(w)) {
        // A check box also draws its indicator and a gap before the text, so both are added to the
        // width it needs.
        QStyleOptionButton option;
        option.initFrom(w);
        needed += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, w) +
                  w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, w);
      }
      EXPECT_LE(needed, want.Width()) << "text of control " << item.id << " does not fit";
    }
  }
  // Nothing overlaps, except what the group box frames.
  for (std::size_t i = 0; i < placed.size(); ++i)
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      if (a.groupBox || b.groupBox) {
        const Placed& box = a.groupBox ? a : b;
        const Placed& in = a.groupBox ? b : a;
        CRect both;
        // The intersection equals the control's own rectangle only when the control lies entirely
        // within the box. One that crosses the edge gives a smaller rectangle and fails; one that
        // lies outside gives none and is accepted.
        if (both.IntersectRect(&box.rect, &in.rect)) {
          EXPECT_EQ(both, in.rect) << in.id << " sticks out of the group box";
        }
        continue;
      }
      CRect both;
      EXPECT_FALSE(both.IntersectRect(&a.rect, &b.rect)) << a.id << " overlaps " << b.id;
    }

  const QString path = QDir(MENSURA_UI_SCREENSHOT_DIR).filePath("dialog_355.png");
  // save does not create directories, so the screenshot directory must exist before the test runs.
  EXPECT_TRUE(dialogWidget->grab().save(path));
  dlg.DestroyWindow();
}

// Template 355 hosting a view in frame 1017, set up the way the calibration dialog does it.
class HostedView : public CScrollView {
 public:
  // The red mark covers (20, 20) to (60, 50); the hosting test samples the point (30, 30) inside
  // it to prove that the view was painted.
  void OnDraw(CDC* pDC) override {
    CRect r;
    GetClientRect(&r);
    CBrush grey(RGB(0x80, 0x80, 0x80));
    pDC->FillRect(&r, &grey);
    CBrush red(RGB(255, 0, 0));
    CRect mark(20, 20, 60, 50);
    pDC->FillRect(&mark, &red);
  }
};

class HostDialog : public CDialogEx {
 public:
  HostDialog() : CDialogEx(355) {}
  CListCtrl m_listRecords;
  // Made with new in OnInitDialog and not deleted by this class; the view goes with the dialog's
  // windows, so the pointer must not be used after DoModal.
  HostedView* m_pView = nullptr;
  CDocument* m_pDoc = nullptr;

  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1021, m_listRecords); }
  BOOL OnInitDialog() override {
    // The base class comes first: it runs the exchange that ties m_listRecords to control 1021,
    // and every list call below needs that window.
    CDialogEx::OnInitDialog();
    m_listRecords.SetExtendedStyle(m_listRecords.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    CRect r;
    m_listRecords.GetClientRect(&r);
    // The first column gets one eighth and the other four two eighths each, nine eighths in all.
    // At a width of 400 that is 50 + 4 * 100 = 450, so the columns run past the visible part.
    const int w = r.Width() / 8;
    const char* headings[] = {"序号", "像素X", "像素Y", "世界X", "世界Y"};
    for (int c = 0; c < 5; ++c) m_listRecords.InsertColumn(c, headings[c], LVCFMT_LEFT, c == 0 ? w : 2 * w);
    // The row must exist before SetItemText can fill its other columns; column 0 is the item's own
    // text.
    m_listRecords.InsertItem(0, "0");
    m_listRecords.SetItemText(0, 1, "100");
    m_listRecords.SetItemText(0, 2, "200");
    m_listRecords.SetItemText(0, 3, "1.500000");
    m_listRecords.SetItemText(0, 4, "2.250000");
    GetDlgItem(1042)->ShowWindow(SW_HIDE);
    GetDlgItem(1044)->ShowWindow(SW_HIDE);
    CheckDlgButton(20000, BST_CHECKED);

    m_pDoc = new CDocument;
    m_pView = new HostedView;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW), nullptr,
                                      AfxGetApp()->LoadIcon(20000));
    CCreateContext context;
    // The view receives its document through the creation context, so this must be set before
    // CreateEx; the test later compares GetDocument with m_pDoc.
    context.m_pCurrentDoc = m_pDoc;
    CWnd* frame = GetDlgItem(1017);
    CRect client;
    frame->GetClientRect(&client);
    m_pView->CreateEx(0, cls, m_pDoc->GetTitle(), 0x44C80000 | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, client.left,
                      client.top, client.Width(), client.Height(), frame->m_hWnd, nullptr, &context);
    // There is no frame window to send the first update, so it is called by hand, after the view's
    // window exists.
    m_pView->OnInitialUpdate();
    // The position is relative to the dialog, so this takes the frame to the dialog's top left
    // corner; its former client size becomes its full size.
    frame->MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
    m_pView->ShowWindow(SW_SHOW);
    return TRUE;
  }
};

TEST_F(DialogTest, Template355HostsAViewInItsFrame) {
  HostDialog dlg;
  test::RunInNextModalLoop([&] {
    ASSERT_NE(dlg.m_pView, nullptr);
    EXPECT_EQ(dlg.m_pView->GetDocument(), dlg.m_pDoc);
    EXPECT_EQ(dlg.m_listRecords.GetItemText(0, 4), "2.250000");
    EXPECT_EQ(dlg.IsDlgButtonChecked(20000), BST_CHECKED);
    EXPECT_FALSE(dlg.GetDlgItem(1042)->IsWindowVisible());
    // The frame moved to the dialog's client origin; the view's caption and border take space.
    CRect frame;
    dlg.GetDlgItem(1017)->GetWindowRect(&frame);
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is
    // compared with the dialog's origin.
    dlg.ScreenToClient(&frame);
    EXPECT_EQ(frame.TopLeft(), CPoint(0, 0));
    CRect view;
    dlg.m_pView->GetClientRect(&view);
    CRect outer;
    dlg.m_pView->GetWindowRect(&outer);
    EXPECT_EQ(view.Width(), outer.Width() - 2);
    EXPECT_EQ(view.Height(), outer.Height() - 20);
    QWidget* widget = mensura::ui::WidgetOf(&dlg);
    const QImage shot = widget->grab().toImage();
    // Takes the view's point (30, 30) to widget coordinates and then into the dialog's picture, so
    // the sample stays right wherever the view sits.
    const QPoint mark =
        mensura::ui::WidgetOf(dlg.m_pView)->mapTo(widget, mensura::ui::ClientToWidget(dlg.m_pView, CPoint(30, 30)));
    // The mask removes the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(shot.pixel(mark) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(shot.save(QDir(MENSURA_UI_SCREENSHOT_DIR).filePath("dialog_355_hosted.png")));
    // The view is a child of frame 1017 and not of the dialog itself; Escape must still reach the
    // dialog and cancel it.
    QTest::keyClick(mensura::ui::WidgetOf(dlg.m_pView), Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The view went with the dialog's windows (and took its document along).
  EXPECT_EQ(dlg.m_listRecords.m_hWnd, nullptr);
}

}  // namespace

namespace {

// What a test of a dialog it cannot reach by pointer needs: the running
// modal dialog, its controls by id and in order, windows from widgets, and
// the queued answers it did not use taken back.
TEST_F(DialogTest, SeamsFindTheModalDialogAndItsControls) {
  TestDialog d;
  EXPECT_EQ(test::ActiveModalDialog(), nullptr);
  std::vector<int> ids;
  // Filled inside the loop and compared after it. These are addresses only: the child windows are
  // gone by then, so the pointers must not be followed.
  CWnd* found = nullptr;
  CWnd* fromWidget = nullptr;
  CWnd* fromHandle = nullptr;
  test::RunInNextModalLoop([&] {
    found = test::ActiveModalDialog();
    for (CWnd* c : test::ChildWindows(found)) ids.push_back(c->GetDlgCtrlID());
    CWnd* other = test::ChildById(found, 102);
    fromWidget = test::WindowFromWidget(mensura::ui::WidgetOf(other));
    fromHandle = test::WindowFromHandle(other->m_hWnd);
    EXPECT_EQ(fromWidget, other);
    EXPECT_EQ(fromHandle, other);
    EXPECT_EQ(test::ChildById(found, 4711), nullptr);
    QTest::mouseClick(mensura::ui::WidgetOf(test::ChildById(found, 2)), Qt::LeftButton);
  });
  // A modal loop takes one queued action. The first action closes the only dialog shown here, so
  // this empty one stays behind and the count goes from 2 to 1.
  test::RunInNextModalLoop([] {});
  EXPECT_EQ(test::PendingModalActions(), 2);
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  EXPECT_EQ(found, &d);
  // Template order, not numeric order: the buttons 1 and 2 come after the two edits.
  EXPECT_EQ(ids, (std::vector<int>{100, 101, 1, 2, 102}));
  EXPECT_NE(fromWidget, nullptr);
  EXPECT_EQ(test::ActiveModalDialog(), nullptr);
  // One action was not used: it is still there until withdrawn.
  EXPECT_EQ(test::PendingModalActions(), 1);
  // An action left in the queue would run in the next modal loop, possibly in another test.
  test::WithdrawModalActions();
  EXPECT_EQ(test::PendingModalActions(), 0);

  test::AnswerNextFileDialog(std::string("/tmp/x.txt"));
  EXPECT_TRUE(test::FileDialogAnswerPending());
  // An unused file answer is taken back for the same reason: the next file dialog would otherwise
  // receive it.
  test::WithdrawFileDialogAnswer();
  EXPECT_FALSE(test::FileDialogAnswerPending());
}

}  // namespace
