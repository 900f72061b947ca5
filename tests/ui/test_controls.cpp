// Buttons, edits and statics, and the order of their notifications.
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "ui_test_support.h"

using namespace mensura::test;

namespace {

// Writes each control notification as "code id".
class NotifiedParent : public CWnd {
 public:
  std::vector<std::string> events;
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_COMMAND) {
      const char* code = "?";
      switch (HIWORD(w)) {
        case BN_CLICKED:
          code = "clicked";
          break;
        case EN_CHANGE:
          code = "change";
          break;
        case EN_SETFOCUS:
          code = "setfocus";
          break;
        case EN_KILLFOCUS:
          code = "killfocus";
          break;
        default:
          break;
      }
      events.push_back(std::string(code) + " " + std::to_string(LOWORD(w)));
    } else if (message == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NMHDR*>(l);
      if (h->code == NM_CLICK) {
        const auto* n = reinterpret_cast<const NMITEMACTIVATE*>(l);
        events.push_back("nmclick " + std::to_string(h->idFrom) + " " + std::to_string(n->iItem) + "," +
                         std::to_string(n->iSubItem));
      }
    }
    return CWnd::WindowProc(message, w, l);
  }
};

class ControlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(parent, 400, 300));
    ASSERT_TRUE(QTest::qWaitForWindowActive(mensura::ui::WidgetOf(&parent)));
  }
  NotifiedParent parent;
};

TEST_F(ControlTest, PushButtonsAndCheckBoxesReportClicks) {
  CButton push;
  CButton check;
  ASSERT_TRUE(push.Create("确定", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 80, 34), &parent, 1003));
  ASSERT_TRUE(
      check.Create("使能数值标定", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, CRect(10, 40, 120, 56), &parent, 20000));
  QTest::mouseClick(mensura::ui::WidgetOf(&push), Qt::LeftButton);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  QTest::mouseClick(mensura::ui::WidgetOf(&check), Qt::LeftButton);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);  // automatic: the click ticks it
  EXPECT_EQ(parent.IsDlgButtonChecked(20000), BST_CHECKED);
  parent.CheckDlgButton(20000, BST_UNCHECKED);  // setting it sends no click
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(parent.events, (std::vector<std::string>{"clicked 1003", "clicked 20000"}));
  CString caption;
  push.GetWindowText(caption);
  EXPECT_EQ(caption, "确定");
}

TEST_F(ControlTest, ManualCheckBoxesKeepTheirStateUntilSet) {
  CButton check;
  ASSERT_TRUE(check.Create("x", BS_CHECKBOX | WS_VISIBLE, CRect(10, 40, 120, 56), &parent, 7));
  QTest::mouseClick(mensura::ui::WidgetOf(&check), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));  // on the box
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(parent.events, std::vector<std::string>{"clicked 7"});
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
}

TEST_F(ControlTest, EditsReportChangesAndFocusAndBorderlessOnesHaveNoFrame) {
  CEdit framed;
  CEdit bare;
  ASSERT_TRUE(
      framed.Create(ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 30), &parent, 1012));
  ASSERT_TRUE(bare.Create(ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, CRect(10, 40, 110, 60), &parent, 1042));
  EXPECT_TRUE(qobject_cast<QLineEdit*>(mensura::ui::WidgetOf(&framed))->hasFrame());
  EXPECT_FALSE(qobject_cast<QLineEdit*>(mensura::ui::WidgetOf(&bare))->hasFrame());

  framed.SetFocus();
  QTest::keyClicks(mensura::ui::WidgetOf(&framed), "42");
  bare.SetWindowText("3.75");
  bare.SetFocus();
  // Sending WM_KILLFOCUS notifies like a real loss of focus.
  bare.SendMessage(WM_KILLFOCUS);
  EXPECT_EQ(parent.events, (std::vector<std::string>{"setfocus 1012", "change 1012", "change 1012", "change 1042",
                                                     "killfocus 1012", "setfocus 1042", "killfocus 1042"}));
  CString text;
  framed.GetWindowText(text);
  EXPECT_EQ(text, "42");
  bare.SetSel(0, -1);
  int from = -1;
  int to = -1;
  bare.GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 4);
}

TEST_F(ControlTest, HiddenControlsAreNotVisibleAndComeBack) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(ES_AUTOHSCROLL | WS_VISIBLE, CRect(10, 10, 110, 30), &parent, 1044));
  EXPECT_TRUE(edit.IsWindowVisible());
  edit.ShowWindow(SW_HIDE);
  EXPECT_FALSE(edit.IsWindowVisible());
  EXPECT_FALSE(edit.GetStyle() & WS_VISIBLE);
  edit.ShowWindow(SW_SHOW);
  EXPECT_TRUE(edit.IsWindowVisible());
}

// In-place editing over a list: clicking another cell first takes the focus
// from the editor (EN_KILLFOCUS), then reports the click (NM_CLICK).
TEST_F(ControlTest, ClickingTheListWhileEditingKillsTheEditorFocusFirst) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT | WS_BORDER | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 300, 200), &parent, 1021));
  for (int c = 0; c < 3; ++c) list.InsertColumn(c, "c", LVCFMT_LEFT, 60);
  list.InsertItem(0, "0");
  list.InsertItem(1, "1");
  CEdit editor;
  ASSERT_TRUE(editor.Create(ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, CRect(320, 10, 380, 30), &parent, 1042));
  editor.SetFocus();
  parent.events.clear();

  CRect cell;
  ASSERT_TRUE(list.GetSubItemRect(1, 2, LVIR_BOUNDS, cell));
  auto* table = qobject_cast<QTableView*>(mensura::ui::WidgetOf(&list));
  const QPoint at = mensura::ui::ClientToWidget(&list, cell.CenterPoint()) - table->viewport()->pos();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(parent.events, (std::vector<std::string>{"killfocus 1042", "nmclick 1021 1,2"}));
  EXPECT_EQ(CWnd::GetFocus(), &list);
}

TEST_F(ControlTest, StaticsShowTheirTextAndFrames) {
  CStatic label;
  CStatic frame;
  ASSERT_TRUE(label.Create("标定名称", SS_LEFT | WS_VISIBLE, CRect(10, 10, 70, 30), &parent));
  ASSERT_TRUE(frame.Create("", WS_BORDER | WS_VISIBLE, CRect(10, 40, 110, 140), &parent, 1017));
  CString text;
  label.GetWindowText(text);
  EXPECT_EQ(text, "标定名称");
  CRect inner;
  frame.GetClientRect(&inner);
  EXPECT_EQ(inner, CRect(0, 0, 98, 98));
  EXPECT_EQ(parent.GetDlgItem(1017), &frame);
}

// The frame of a group box seen on its rendered pixels: the row of its top
// line, found right of any caption, and the dark pixels of the caption.
struct GroupBoxPicture {
  QImage image;
  QRgb background = 0, line = 0;
  int lineY = -1;
  int textLeft = -1, textRight = -1, textTop = -1, textBottom = -1;
};

GroupBoxPicture Render(CButton& box) {
  GroupBoxPicture p;
  p.image = mensura::ui::WidgetOf(&box)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int w = p.image.width(), h = p.image.height();
  p.background = p.image.pixel(w / 2, h / 2);
  for (int y = 0; y < h / 2 && p.lineY < 0; ++y)
    if (p.image.pixel(w - 10, y) != p.background) p.lineY = y;
  if (p.lineY >= 0) p.line = p.image.pixel(w - 10, p.lineY);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 1; x < w - 12; ++x)
      if (qGray(p.image.pixel(x, y)) < 100) {  // the caption is black, the etched line grey
        if (p.textLeft < 0 || x < p.textLeft) p.textLeft = x;
        p.textRight = std::max(p.textRight, x);
        if (p.textTop < 0) p.textTop = y;
        p.textBottom = y;
      }
  return p;
}

TEST_F(ControlTest, GroupBoxCaptionSitsOnTheFrameLineWhichBreaksBehindIt) {
  CButton box;
  ASSERT_TRUE(box.Create("数值标定", BS_GROUPBOX | WS_VISIBLE, CRect(10, 10, 250, 90), &parent, 0xFFFF));
  const GroupBoxPicture p = Render(box);
  ASSERT_GE(p.lineY, 0) << "no frame line";
  ASSERT_GE(p.textTop, 0) << "no caption";
  // The top line runs through the caption, not above or below it.
  EXPECT_LT(p.textTop, p.lineY);
  EXPECT_GT(p.textBottom, p.lineY);
  // The line stops short of the caption on both sides and starts again
  // after it; the caption is a little in from the left edge.
  const int w = p.image.width();
  int gapStart = 0, gapEnd = w - 3;  // the last two columns are the right side
  while (gapStart < w && p.image.pixel(gapStart, p.lineY) == p.line) ++gapStart;
  while (gapEnd > 0 && p.image.pixel(gapEnd, p.lineY) == p.line) --gapEnd;
  EXPECT_GT(gapStart, 2);
  EXPECT_LT(gapStart, p.textLeft);
  EXPECT_GT(gapEnd, p.textRight);
  EXPECT_LT(gapEnd, w - 20);
  EXPECT_EQ(p.image.pixel(gapStart, p.lineY), p.background);
  EXPECT_EQ(p.image.pixel(gapEnd, p.lineY), p.background);
  // The sides come down from that line.
  EXPECT_NE(p.image.pixel(0, p.lineY + 10), p.background);

  // Without a caption the line is where it was, unbroken.
  box.SetWindowText("");
  const GroupBoxPicture empty = Render(box);
  EXPECT_EQ(empty.lineY, p.lineY);
  EXPECT_EQ(empty.textTop, -1);
  for (int x = 2; x < empty.image.width() - 2; ++x)
    ASSERT_EQ(empty.image.pixel(x, empty.lineY), empty.line) << "a gap at x " << x;
}

}  // namespace
