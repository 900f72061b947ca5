// The report list: columns, rows, texts, selection, geometry and clicks.
#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <random>
#include <string>

#include "ui_test_support.h"

using namespace mensura::test;

namespace {

// Receives the list's notifications.
class ListParent : public LoggingWnd {
 public:
  std::vector<NMITEMACTIVATE> clicks;
  std::vector<UINT> codes;
  afx_msg void OnClick(NMHDR* h, LRESULT* result) {
    // The whole structure is copied because the sender's pointer is good only during the
    // notification. The cast relies on NMHDR being the first member of NMITEMACTIVATE.
    clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(h));
    *result = 0;
  }
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    // Codes are noted before dispatch, so those without a map entry are recorded too.
    if (message == WM_NOTIFY) codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
    return LoggingWnd::WindowProc(message, w, l);
  }
  DECLARE_MESSAGE_MAP()
};
// The id here must match the one the fixture passes to Create, or clicks never reach OnClick.
BEGIN_MESSAGE_MAP(ListParent, LoggingWnd)
ON_NOTIFY(NM_CLICK, 1021, &ListParent::OnClick)
END_MESSAGE_MAP()

class ListTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(parent, 500, 300));
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_VISIBLE | WS_TABSTOP,
                            CRect(10, 10, 420, 210), &parent, 1021));
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    CRect client;
    list.GetClientRect(&client);
    // Column 0 is w wide and the other four are 2 * w, which makes 9 * w in all. That is wider
    // than the client area: a client width of 408 would give w = 51 and columns totalling 459. The
    // geometry tests derive their expected rectangles from w.
    w = client.Width() / 8;
    const char* headings[] = {"序号", "像素X", "像素Y", "世界X", "世界Y"};
    for (int c = 0; c < 5; ++c) list.InsertColumn(c, headings[c], LVCFMT_LEFT, c == 0 ? w : 2 * w);
    // Columns 2 and 4 get no text, so tests can use them as cells that were never set.
    for (int r = 0; r < 3; ++r) {
      CString n;
      n.Format("%i", r);
      list.InsertItem(r, n);
      list.SetItemText(r, 1, "100");
      list.SetItemText(r, 3, "1.500000");
    }
  }
  // Gives the Qt table behind the list, or null if the widget is of another type.
  QTableView* Table() { return qobject_cast<QTableView*>(mensura::ui::WidgetOf(&list)); }

  ListParent parent;
  CListCtrl list;
  int w = 0;
};

TEST_F(ListTest, ColumnsKeepTheirWidthsHeadingsAndStyles) {
  EXPECT_EQ(list.GetColumnCount(), 5);
  EXPECT_EQ(list.GetColumnWidth(0), w);
  for (int c = 1; c < 5; ++c) EXPECT_EQ(list.GetColumnWidth(c), 2 * w);
  // The columns are 0 to 4; an index past the end gives width 0.
  EXPECT_EQ(list.GetColumnWidth(5), 0);
  EXPECT_EQ(Table()->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("像素X"));
  // Equality, not a bit test: the list must start without any extended styles of its own.
  EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(Table()->showGrid());
  EXPECT_EQ(Table()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(Table()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ListTest, ClientRectangleStartsAtTheHeaderInsideTheBorder) {
  CRect client;
  list.GetClientRect(&client);
  CRect window;
  list.GetWindowRect(&window);
  EXPECT_LT(client.Width(), window.Width());  // the border is outside the client area
  // The borders of both sides together may take fewer than 8 pixels.
  EXPECT_GT(client.Width(), window.Width() - 8);
  // Row 0 starts right under the header.
  CRect row0;
  ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, row0));
  // Client y = 0 is the top of the header, not of the first row, so row 0 begins at the header's
  // height.
  EXPECT_EQ(row0.top, Table()->horizontalHeader()->height());
}

TEST_F(ListTest, SubItemRectanglesFollowTheColumnsAndRows) {
  const int header = Table()->horizontalHeader()->height();
  const int rowHeight = Table()->verticalHeader()->defaultSectionSize();
  struct Row {
    int item, sub, area;
    CRect expected;
  };
  // Left edges are sums of the widths before them. Column 3 starts at w + 2 * w + 2 * w = 5 * w
  // and ends at 7 * w; a whole row ends at 9 * w, even where that lies outside the visible client
  // area.
  const std::vector<Row> rows = {
      {0, 1, LVIR_BOUNDS, CRect(w, header, 3 * w, header + rowHeight)},
      {2, 3, LVIR_BOUNDS, CRect(5 * w, header + 2 * rowHeight, 7 * w, header + 3 * rowHeight)},
      // Sub-item 0 with LVIR_BOUNDS spans the whole row; LVIR_LABEL is its cell.
      {1, 0, LVIR_BOUNDS, CRect(0, header + rowHeight, 9 * w, header + 2 * rowHeight)},
      {1, 0, LVIR_LABEL, CRect(0, header + rowHeight, w, header + 2 * rowHeight)},
  };
  for (const Row& r : rows) {
    CRect got;
    ASSERT_TRUE(list.GetSubItemRect(r.item, r.sub, r.area, got)) << r.item << "," << r.sub;
    EXPECT_EQ(got, r.expected) << r.item << "," << r.sub << " area " << r.area;
  }
  // Row 3 and column 5 are each one past the end. A refused call must leave the caller's rectangle
  // as it was.
  CRect untouched(1, 2, 3, 4);
  EXPECT_FALSE(list.GetSubItemRect(3, 1, LVIR_BOUNDS, untouched));
  EXPECT_FALSE(list.GetSubItemRect(0, 5, LVIR_BOUNDS, untouched));
  EXPECT_EQ(untouched, CRect(1, 2, 3, 4));
}

TEST_F(ListTest, TextsAreSetReadAndGrownIntoLargerBuffers) {
  EXPECT_EQ(list.GetItemText(0, 0), "0");
  EXPECT_EQ(list.GetItemText(2, 3), "1.500000");
  EXPECT_EQ(list.GetItemText(1, 2), "");
  // Leading spaces must survive the round trip.
  EXPECT_TRUE(list.SetItemText(1, 4, "  42"));
  EXPECT_EQ(list.GetItemText(1, 4), "  42");
  EXPECT_FALSE(list.SetItemText(3, 1, "x"));  // no such row
  EXPECT_FALSE(list.SetItemText(0, 5, "x"));  // no such column

  const std::string longText(600, 'z');
  list.SetItemText(0, 2, longText.c_str());
  char buffer[256];
  // The 600 characters do not fit: 255 are copied and the last byte holds the terminator. A result
  // of size - 1 is the caller's sign to retry with a larger buffer, while the overload that
  // returns a string gives the full text.
  EXPECT_EQ(list.GetItemText(0, 2, buffer, 256), 255);  // truncated: the caller grows
  EXPECT_EQ(list.GetItemText(0, 2).str(), longText);

  LVITEM item{};
  // The mask says which fields count, so only the text of this cell is changed.
  item.mask = LVIF_TEXT;
  item.iItem = 2;
  item.iSubItem = 1;
  item.pszText = const_cast<char*>("7");
  EXPECT_TRUE(list.SetItem(&item));
  EXPECT_EQ(list.GetItemText(2, 1), "7");
}

TEST_F(ListTest, InsertDeleteAndDeleteAll) {
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.InsertItem(10, "end"), 3);  // clamped to the count
  EXPECT_EQ(list.InsertItem(0, "first"), 0);
  EXPECT_EQ(list.GetItemText(1, 0), "0");
  // The rows are now "first", "0", "1", "2", "end". Deleting index 1 removes "0" and leaves four,
  // so index 4 is out of range and "1" moves up to index 1.
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_FALSE(list.DeleteItem(4));
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetItemText(1, 0), "1");
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  // Deleting all rows keeps the columns.
  EXPECT_EQ(list.GetColumnCount(), 5);
}

TEST_F(ListTest, SelectedRowsIterateInAscendingOrder) {
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
  // Row 2 is selected before row 0, so the ascending result below cannot come from the order of
  // selection.
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  std::vector<int> rows;
  // GetNextSelectedItem returns the row at pos and moves pos on; it becomes null after the last
  // selected row, which ends the loop.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) rows.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(rows, (std::vector<int>{0, 2}));
  // The third argument names the bits to change and the second their new values, so this clears
  // the selection of row 0 only.
  list.SetItemState(0, 0, LVIS_SELECTED);
  EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u);
  EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
}

TEST_F(ListTest, ClicksNotifyTheParentWithTheCellUnderTheMouse) {
  QTableView* table = Table();
  struct Click {
    CPoint client;  // list client coordinates
    int item, sub;
  };
  CRect cell;
  ASSERT_TRUE(list.GetSubItemRect(1, 3, LVIR_BOUNDS, cell));
  // The cell is in row 1, so its bottom is the top of row 2, the last row. Three row heights
  // further down is two heights past the end of the rows.
  const int belowRows = cell.bottom + 3 * table->verticalHeader()->defaultSectionSize();
  // The click on empty space comes first and both clicks on row 1 follow, so that row 1 is the
  // selected one at the end.
  const std::vector<Click> clicks = {
      {CPoint(cell.left + 2, belowRows), -1, -1},  // below the last row
      {CPoint(2, cell.top + 1), 1, 0},
      {cell.CenterPoint(), 1, 3},
  };
  for (const Click& c : clicks) {
    // The point goes from list client to widget coordinates and then to those of the table's
    // viewport, the child widget that takes the mouse. The parent must still get the original
    // client point back in ptAction.
    const QPoint inViewport = mensura::ui::ClientToWidget(&list, c.client) - table->viewport()->pos();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, inViewport);
  }
  ASSERT_EQ(parent.clicks.size(), clicks.size());
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parent.clicks[i].hdr.idFrom, 1021u);
    EXPECT_EQ(parent.clicks[i].hdr.hwndFrom, list.m_hWnd);
    EXPECT_EQ(parent.clicks[i].iItem, clicks[i].item);
    EXPECT_EQ(parent.clicks[i].iSubItem, clicks[i].sub);
    EXPECT_EQ(parent.clicks[i].ptAction, clicks[i].client);
  }
  // The click selected its row.
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
}

TEST_F(ListTest, AClientDcDrawsOverTheListUntilItIsInvalidated) {
  QWidget* widget = mensura::ui::WidgetOf(&list);
  const QPoint corner = mensura::ui::ClientToWidget(&list, CPoint(5, 30));
  const QPoint inside = mensura::ui::ClientToWidget(&list, CPoint(20, 37));
  {
    // The braces end the DC's life before the widget is grabbed, so the drawing is finished by
    // then.
    CClientDC dc(&list);
    CRect r(5, 30, 40, 45);
    dc.Rectangle(&r);  // default pen and brush: black frame, white inside
  }
  QImage shot = widget->grab().toImage();
  // The mask drops the alpha byte, leaving only the colour to compare.
  EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixel(inside) & 0xFFFFFF, 0xFFFFFFu);
  // Invalidating the parent reaches the list: the parent does not clip its children.
  parent.Invalidate(TRUE);
  shot = widget->grab().toImage();
  EXPECT_NE(shot.pixel(corner) & 0xFFFFFF, 0x000000u);
}

TEST_F(ListTest, AParentThatClipsItsChildrenLeavesThemAlone) {
  // With this style the parent's repaint leaves out the area of its children, so the frame drawn
  // on the list stays. The test before this one shows the opposite case.
  parent.ModifyStyle(0, WS_CLIPCHILDREN);
  {
    CClientDC dc(&list);
    CRect r(5, 30, 40, 45);
    dc.Rectangle(&r);
  }
  parent.Invalidate(TRUE);
  const QImage shot = mensura::ui::WidgetOf(&list)->grab().toImage();
  EXPECT_EQ(shot.pixel(mensura::ui::ClientToWidget(&list, CPoint(5, 30))) & 0xFFFFFF, 0x000000u);
}

// Dialog-style use: a member attached to an existing control sees the same list.
TEST_F(ListTest, AttachedObjectsShareTheControl) {
  CWnd* item = parent.GetDlgItem(1021);
  ASSERT_EQ(item, &list);
  CListCtrl other;
  EXPECT_FALSE(other.SubclassWindow(nullptr));
  // Detach separates the object from the window without destroying it. Only then can the other
  // object take the handle, as FromHandle maps a handle to one object.
  HWND h = list.Detach();
  ASSERT_TRUE(other.SubclassWindow(h));
  EXPECT_EQ(other.GetItemCount(), 3);
  EXPECT_EQ(CWnd::FromHandle(h), &other);
  other.DestroyWindow();
  EXPECT_EQ(other.m_hWnd, nullptr);
}

}  // namespace

namespace {

// A box drawn on the list's client DC stays until the list's content
// changes: then it would cover text it was not drawn for.
TEST_F(ListTest, WhatWasDrawnOverTheListGoesWhenItsContentChanges) {
  struct Change {
    const char* name;
    std::function<void(CListCtrl&)> apply;
  };
  // The changes run in this order on the same list, each on the rows the previous ones left. By
  // the time "row deleted" runs there are four rows, so index 2 exists.
  const Change changes[] = {
      {"cell text", [](CListCtrl& l) { l.SetItemText(0, 3, "3.7500"); }},
      {"new row", [](CListCtrl& l) { l.InsertItem(3, "3"); }},
      {"row deleted", [](CListCtrl& l) { l.DeleteItem(2); }},
      {"all rows deleted", [](CListCtrl& l) { l.DeleteAllItems(); }},
      {"column width", [](CListCtrl& l) { l.SetColumnWidth(1, 40); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Measured again on every pass, because the rectangle has to match the list's current layout.
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 3, LVIR_BOUNDS, cell));
    CDC* dc = list.GetDC();
    ASSERT_NE(dc, nullptr);
    // The box starts one pixel above the cell. The point 5 right and 3 down from the cell's corner
    // is then inside the black frame, on the white fill.
    dc->Rectangle(cell.left, cell.top - 1, cell.right, cell.bottom);
    list.ReleaseDC(dc);
    const QImage* overlay = mensura::ui::test::ControlOverlay(&list);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(QColor(overlay->pixel(cell.left + 5, cell.top + 3)), QColor(Qt::white));  // the default brush
    // Reading the list changes nothing.
    list.GetItemText(0, 3);
    list.GetSelectedCount();
    EXPECT_NE(mensura::ui::test::ControlOverlay(&list), nullptr);
    c.apply(list);
    // Null means that nothing drawn is left over the list; a cleared but still present overlay
    // would fail here.
    EXPECT_EQ(mensura::ui::test::ControlOverlay(&list), nullptr);
    // The next pass needs row 0 for its cell rectangle, so one is put back after all rows were
    // deleted.
    if (list.GetItemCount() == 0) list.InsertItem(0, "0");
  }
}

// Appended rows read back as written; the view learns of
// them before anything asks it about rows.
TEST_F(ListTest, ManyAppendedRowsReadBackAndReachTheView) {
  list.DeleteAllItems();
  constexpr int kRows = 200000;
  // Each insert index equals the current count, so every row is an append. Column 2 is filled
  // while column 1 is skipped, which leaves a gap that must read back as empty text.
  for (int r = 0; r < kRows; ++r) {
    list.InsertItem(r, std::to_string(r).c_str());
    list.SetItemText(r, 2, "y");
  }
  list.SetItemText(kRows - 1, 1, "x");
  EXPECT_EQ(list.GetItemCount(), kRows);
  EXPECT_EQ(list.GetItemText(kRows - 1, 0), "199999");
  EXPECT_EQ(list.GetItemText(kRows - 1, 1), "x");
  EXPECT_EQ(list.GetItemText(kRows - 1, 2), "y");
  EXPECT_EQ(list.GetItemText(kRows - 2, 1), "");
  EXPECT_TRUE(list.SetItemState(kRows - 1, LVIS_SELECTED, LVIS_SELECTED));
  // The search begins after the given index, so -1 includes row 0. It finds the last row because
  // no other is selected.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), kRows - 1);
  EXPECT_EQ(Table()->model()->rowCount(), kRows);
  EXPECT_EQ(Table()->model()->index(kRows - 1, 1).data().toString(), "x");
  // A column inserted in front moves every stored cell one to the right.
  list.InsertColumn(0, "new", LVCFMT_LEFT, 20);
  EXPECT_EQ(list.GetItemText(kRows - 1, 2), "x");
  EXPECT_EQ(list.GetItemText(kRows - 1, 0), "");
  // Removing the front column shifts the cells back, so "x" is in column 1 again.
  list.DeleteColumn(0);
  EXPECT_EQ(list.GetItemText(kRows - 1, 1), "x");
}

// Rows inserted anywhere, filled in any order, changed, removed, and columns
// added and taken away read back exactly as a plain table of strings holds
// them; long texts and a list over several blocks of storage included.
TEST_F(ListTest, TextsStayRightWhateverOrderTheyAreSetIn) {
  list.DeleteAllItems();
  std::vector<std::vector<std::string>> expected;  // rows of 5 cells
  std::mt19937 random(20270103);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto text = [&] {
    const int length = pick(10) == 0 ? 300 + pick(3000) : pick(24);
    std::string t(static_cast<size_t>(length), 'a');
    for (char& c : t) c = static_cast<char>('!' + pick(90));
    return t;
  };
  auto compare = [&] {
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
      for (int c = 0; c < 5; ++c)
        ASSERT_EQ(list.GetItemText(static_cast<int>(r), c).str(), expected[r][static_cast<size_t>(c)])
            << "row " << r << ", column " << c;
  };
  for (int step = 0; step < 60000; ++step) {
    const int rows = static_cast<int>(expected.size());
    const int what = pick(20);
    if (rows == 0 || what < 6) {  // a row, mostly at the end, filled left to right or not at all
      const int at = what == 0 && rows > 0 ? pick(rows) : rows;
      const std::string first = text();
      ASSERT_EQ(list.InsertItem(at, first.c_str()), at);
      expected.insert(expected.begin() + at, std::vector<std::string>{first, "", "", "", ""});
      if (what % 2 == 1)
        for (int c = 1; c < 5; c += 1 + pick(2)) {
          expected[static_cast<size_t>(at)][static_cast<size_t>(c)] = text();
          list.SetItemText(at, c, expected[static_cast<size_t>(at)][static_cast<size_t>(c)].c_str());
        }
    } else if (what < 17) {  // any cell of any row
      const int r = pick(rows), c = pick(5);
      expected[static_cast<size_t>(r)][static_cast<size_t>(c)] = text();
      list.SetItemText(r, c, expected[static_cast<size_t>(r)][static_cast<size_t>(c)].c_str());
    } else if (what < 19) {
      const int r = pick(rows);
      ASSERT_TRUE(list.DeleteItem(r));
      expected.erase(expected.begin() + r);
    } else if (step % 97 == 0) {  // a column in front, then gone again
      list.InsertColumn(0, "new", LVCFMT_LEFT, 20);
      if (rows > 0) {
        ASSERT_EQ(list.GetItemText(pick(rows), 0), "");
      }
      list.DeleteColumn(0);
    }
    if (step % 5000 == 0) compare();
  }
  compare();
  // A list grown past its first blocks of storage, a text longer than one.
  list.DeleteAllItems();
  expected.clear();
  const std::string huge(3 << 20, 'h');
  for (int r = 0; r < 150000; ++r) {
    expected.push_back({std::to_string(r), r == 70000 ? huge : std::to_string(r * 7), "", "x", ""});
    list.InsertItem(r, expected.back()[0].c_str());
    list.SetItemText(r, 1, expected.back()[1].c_str());
    list.SetItemText(r, 3, "x");
  }
  compare();
  list.EnsureVisible(70000, FALSE);  // the view learns of the rows
  EXPECT_EQ(Table()->model()->index(70000, 1).data().toString().size(), huge.size());
}

}  // namespace

namespace {

// Rows appended in one message hold what a row inserted at the end and
// filled cell by cell holds, whatever the columns: compared cell by cell, as
// read and as shown, against a twin list filled row by row, also after both
// are changed alike.
struct AppendCase : NamedRow {
  int columns;     // before the rows come
  int cells;       // texts a row
  int rowsBefore;  // rows inserted one by one first
};

class AppendItemsTest : public UiTest, public ::testing::WithParamInterface<AppendCase> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(parent, 500, 500));
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(lists[k].Create(LVS_REPORT | WS_VISIBLE, CRect(10, 10 + 240 * k, 420, 230 + 240 * k), &parent,
                                  1031 + static_cast<UINT>(k)));
      for (int c = 0; c < GetParam().columns; ++c) lists[k].InsertColumn(c, "c", LVCFMT_LEFT, 60);
    }
  }
  // Every cell of both lists, as read and as the view shows it, and the
  // cells past the last column.
  void ExpectSameTexts() {
    ASSERT_EQ(rowByRow.GetItemCount(), batched.GetItemCount());
    ASSERT_EQ(rowByRow.GetColumnCount(), batched.GetColumnCount());
    rowByRow.EnsureVisible(0, FALSE);  // the views learn of the rows
    batched.EnsureVisible(0, FALSE);
    const QAbstractItemModel* shownRowByRow = ModelOf(rowByRow);
    const QAbstractItemModel* shownBatched = ModelOf(batched);
    ASSERT_EQ(shownRowByRow->rowCount(), shownBatched->rowCount());
    ASSERT_EQ(shownRowByRow->columnCount(), shownBatched->columnCount());
    for (int r = 0; r < rowByRow.GetItemCount(); ++r)
      for (int c = 0; c <= rowByRow.GetColumnCount(); ++c) {
        ASSERT_EQ(batched.GetItemText(r, c).str(), rowByRow.GetItemText(r, c).str()) << "row " << r << ", column " << c;
        ASSERT_EQ(shownBatched->index(r, c).data(), shownRowByRow->index(r, c).data())
            << "row " << r << ", column " << c;
      }
  }
  static QAbstractItemModel* ModelOf(CListCtrl& l) {
    return qobject_cast<QTableView*>(mensura::ui::WidgetOf(&l))->model();
  }

  CWnd parent;
  CListCtrl lists[2];
  CListCtrl& rowByRow = lists[0];
  CListCtrl& batched = lists[1];
};

TEST_P(AppendItemsTest, RowsHoldWhatRowByRowInsertionHolds) {
  const AppendCase& p = GetParam();
  std::mt19937 random(20270104);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto text = [&]() -> std::string {
    switch (pick(12)) {
      case 0:
        return "";
      case 1:
        return std::string(static_cast<size_t>(300 + pick(600)), 'w');
      case 2:
        return "世界Y " + std::to_string(pick(1000));
      default:
        return std::to_string(pick(2000001) - 1000000) + "." + std::to_string(pick(1000000));
    }
  };
  for (int r = 0; r < p.rowsBefore; ++r)
    for (CListCtrl& l : lists) {
      l.InsertItem(r, "before");
      l.SetItemText(r, 1, "b");
    }
  constexpr int kRows = 3000;
  std::string block;
  int inBlock = 0, blockSize = 1;
  for (int r = 0; r < kRows; ++r) {
    const int row = p.rowsBefore + r;
    for (int c = 0; c < p.cells; ++c) {
      const std::string t = text();
      if (c == 0)
        ASSERT_EQ(rowByRow.InsertItem(row, t.c_str()), row);
      else
        rowByRow.SetItemText(row, c, t.c_str());
      block += t;
      block.push_back('\0');
    }
    // Blocks of one row up to several hundred.
    if (++inBlock == blockSize || r == kRows - 1) {
      ASSERT_EQ(batched.AppendItems(inBlock, p.cells, block.data()), row + 1 - inBlock);
      block.clear();
      inBlock = 0;
      blockSize = 1 + pick(400);
    }
  }
  ExpectSameTexts();
  // Both changed alike: cells, a column in front and gone again, rows.
  for (int step = 0; step < 2000; ++step) {
    const int rows = rowByRow.GetItemCount();
    const int r = pick(rows), c = pick(p.cells + 1);
    const std::string t = text();
    for (CListCtrl& l : lists) {
      if (step % 500 == 0) {
        l.InsertColumn(0, "new", LVCFMT_LEFT, 20);
        l.SetItemText(r, 0, t.c_str());
        l.DeleteColumn(1);
      } else if (step % 50 == 0) {
        l.DeleteItem(r);
      } else {
        l.SetItemText(r, c, t.c_str());
      }
    }
  }
  ExpectSameTexts();
}

INSTANTIATE_TEST_SUITE_P(Columns, AppendItemsTest,
                         ::testing::Values(AppendCase{{"MoreColumnsThanCells"}, 6, 5, 0},
                                           AppendCase{{"AsManyColumnsAsCells"}, 5, 5, 3},
                                           AppendCase{{"FewerColumnsThanCells"}, 3, 5, 2},
                                           AppendCase{{"NoColumnsYet"}, 0, 2, 0}),
                         CaseName());

// Nothing to append appends nothing; rows appended cover what was drawn
// over the list, which therefore goes, as with every change of its rows.
TEST_F(ListTest, AppendingNoRowsChangesNothingAndRowsAppendedClearTheOverlay) {
  const char texts[] = "a\0b";
  EXPECT_EQ(list.AppendItems(0, 2, texts), -1);
  EXPECT_EQ(list.AppendItems(-1, 2, texts), -1);
  EXPECT_EQ(list.AppendItems(1, 0, texts), -1);
  EXPECT_EQ(list.AppendItems(1, 2, nullptr), -1);
  EXPECT_EQ(list.GetItemCount(), 3);
  CDC* dc = list.GetDC();
  ASSERT_NE(dc, nullptr);
  dc->Rectangle(5, 30, 40, 45);
  list.ReleaseDC(dc);
  ASSERT_NE(mensura::ui::test::ControlOverlay(&list), nullptr);
  EXPECT_EQ(list.AppendItems(1, 2, texts), 3);
  EXPECT_EQ(mensura::ui::test::ControlOverlay(&list), nullptr);
  EXPECT_EQ(list.GetItemText(3, 0), "a");
  EXPECT_EQ(list.GetItemText(3, 1), "b");
  EXPECT_EQ(list.GetItemText(3, 2), "");
  EXPECT_EQ(list.GetItemData(3), 0u);
}

}  // namespace
