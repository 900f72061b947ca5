// The report list on a QTableView over a model of our own, and CListCtrl
// over its messages.
//
// The model keeps the cell texts as UTF-8 strings, converting only what a
// view asks to show. Rows appended at the end are told to the view in one
// batch - before anything asks the view about rows (geometry, selection, hit
// tests, scrolling) and on the next pass of the event loop - so that filling
// a list of a million rows costs no per-row view work.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "control_common.h"
#include "mensura/platform/controls.h"

namespace mensura::ui::detail {

namespace {

// Pixels. Used when LVM_INSERTCOLUMN comes without LVCF_WIDTH, and for the column SetCellText
// makes when a text arrives before any column.
constexpr int kDefaultColumnWidth = 50;

Qt::Alignment AlignmentOf(int fmt) {
  // The low two bits of an LVCFMT_ value hold the alignment, so other format flags are masked off
  // before the comparison. Whatever is neither right nor centre counts as left.
  const int a = fmt & 0x3;
  return (a == LVCFMT_RIGHT    ? Qt::AlignRight
          : a == LVCFMT_CENTER ? Qt::AlignHCenter
                               : Qt::AlignLeft) |
         Qt::AlignVCenter;
}

// Rows of cell texts. Views know the first `shown` rows; rows appended after
// them wait in storage until Flush tells the views.
class ListModel : public QAbstractTableModel {
 public:
  // A row's cell texts one after the other, each ended by a NUL (texts come
  // from C strings and hold none); cells past the last one stored are empty.
  // One allocation per row keeps a list of a million rows small.
  struct Row {
    // The texts "A", "" and "C" are held as A NUL NUL C NUL, five bytes with `stored` at 3.
    std::string cells;
    qlonglong param = 0;
    // Has to equal the number of NULs in `cells`, since Offset finds a cell by counting them. It
    // may be less than the number of columns.
    int stored = 0;  // cells in `cells`
  };

  explicit ListModel(QObject* parent) : QAbstractTableModel(parent) {}

  // Answers with the announced rows, not the stored ones: a view must not see a row count grow
  // before beginInsertRows. A valid parent has no children, as the table is flat.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_shown; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Columns(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    if (role == Qt::DisplayRole) {
      const std::string_view text = Text(index.row(), index.column());
      // Built anew on each request, so only cells a view really asks about are ever held as
      // UTF-16.
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(m_formats[Col(index.column())]));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns()) return {};
    if (role == Qt::DisplayRole) return m_headers[Col(section)];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(m_formats[Col(section)]));
    return {};
  }

  int Rows() const { return static_cast<int>(m_rows.size()); }
  int Columns() const { return static_cast<int>(m_headers.size()); }
  int Format(int col) const { return m_formats[Col(col)]; }
  const QString& Header(int col) const { return m_headers[Col(col)]; }
  // Skips `col` NULs from the row's start, so the cost grows with the column. For A NUL NUL C NUL
  // and column 2, begin goes 0, 2, 3 and the result is "C". The view points into the row's string
  // and lasts only until that row changes or the rows move in memory. The row is not
  // range-checked; callers do that.
  std::string_view Text(int row, int col) const {
    const std::string& cells = m_rows[static_cast<size_t>(row)].cells;
    size_t begin = 0;
    for (int c = 0; c < col; ++c) {
      const size_t end = cells.find('\0', begin);
      if (end == std::string::npos) return {};
      begin = end + 1;
    }
    // With exactly `col` cells stored, begin now stands at the end of the string and this search
    // finds nothing, which gives the empty text of a cell not stored.
    const size_t end = cells.find('\0', begin);
    if (end == std::string::npos) return {};
    return std::string_view(cells).substr(begin, end - begin);
  }
  qlonglong Param(int row) const { return m_rows[static_cast<size_t>(row)].param; }

  // Tells the views about rows appended since the last flush.
  void Flush() {
    // Cleared even when there is nothing to tell, so that the next append queues a timer again. A
    // flush forced early leaves the old timer running; when that fires it announces whatever has
    // come since, or returns below.
    m_flushQueued = false;
    if (m_shown >= Rows()) return;
    // The rows are already in m_rows, so only m_shown changes between begin and end. With 3 rows
    // shown and 5 stored, rows 3 to 4 are announced.
    beginInsertRows(QModelIndex(), m_shown, Rows() - 1);
    m_shown = Rows();
    endInsertRows();
  }

  // `row` must lie in 0..Rows(); InsertItem clamps it before calling. Rows() itself means append
  // and takes the cheap path, any other value moves the later rows up and tells the views at once.
  void InsertRow(int row) {
    if (row == Rows()) {
      // Appended: told to the views in one batch.
      m_rows.emplace_back();
      // One timer serves any number of appends in the same pass. Having `this` as its context
      // cancels the call if the model is destroyed first.
      if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, [this] { Flush(); });
      }
      return;
    }
    // Rows still waiting must be announced first. Otherwise the views' count would not match the
    // storage, and adding one to m_shown would leave the last row out.
    Flush();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, Row());
    ++m_shown;
    endInsertRows();
  }
  void RemoveRow(int row) {
    // The row may be one the views have not heard of yet, and they cannot be told that an unknown
    // row goes away.
    Flush();
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    --m_shown;
    endRemoveRows();
  }
  // Needs no flush: a reset makes the views drop all they know, and a timer still pending then
  // finds no rows to announce. Columns and their formats stay.
  void RemoveAllRows() {
    beginResetModel();
    m_rows.clear();
    m_shown = 0;
    endResetModel();
  }
  void InsertColumn(int col, const QString& header, int format) {
    Flush();
    beginInsertColumns(QModelIndex(), col, col);
    m_headers.insert(m_headers.begin() + col, header);
    m_formats.insert(m_formats.begin() + col, format);
    // Only rows that store a cell at or after `col` need an empty one put in; shorter rows already
    // read as empty there. Inserting column 1 turns A NUL B NUL into A NUL NUL B NUL, and `stored`
    // goes from 2 to 3.
    for (Row& r : m_rows)
      if (StoredCells(r) > col) {
        r.cells.insert(Offset(r, col), 1, '\0');
        ++r.stored;
      }
    endInsertColumns();
  }
  void RemoveColumn(int col) {
    Flush();
    beginRemoveColumns(QModelIndex(), col, col);
    m_headers.erase(m_headers.begin() + col);
    m_formats.erase(m_formats.begin() + col);
    for (Row& r : m_rows)
      if (StoredCells(r) > col) {
        // Takes the text together with its NUL, so later cells move down by one. Removing column 1
        // from A NUL B NUL C NUL erases two bytes at offset 2 and leaves A NUL C NUL.
        const size_t begin = Offset(r, col);
        r.cells.erase(begin, r.cells.find('\0', begin) + 1 - begin);
        --r.stored;
      }
    endRemoveColumns();
  }
  // Row and column must be valid, apart from the case SetCellText prepares by making column 0
  // first. A cell beyond the stored ones extends the row, one within them is replaced in place.
  void SetText(int row, int col, const char* text) {
    Row& r = m_rows[static_cast<size_t>(row)];
    // A string_view must not be built from a null pointer, so null is stored as the empty text.
    const std::string_view value = text ? text : "";
    const int stored = StoredCells(r);
    if (stored <= col) {
      // Filling a row left to right, the common case, only appends: room for
      // a row of short numbers comes in one allocation.
      if (r.cells.capacity() < 16 * static_cast<size_t>(Columns()))
        r.cells.reserve(16 * static_cast<size_t>(Columns()));
      // Cells skipped on the way become empty ones. With 1 cell stored and text for column 3, two
      // NULs fill columns 1 and 2, then the text and its own NUL follow, and `stored` becomes 4.
      r.cells.append(static_cast<size_t>(col - stored), '\0');
      r.cells.append(value);
      r.cells.push_back('\0');
      r.stored = col + 1;
    } else {
      const size_t begin = Offset(r, col);
      // The cell's closing NUL stays where it is in the order, so `stored` does not change; the
      // cells after it move if the length differs.
      r.cells.replace(begin, r.cells.find('\0', begin) - begin, value);
    }
    // A waiting row needs no signal, as the views read its texts once Flush announces it. Before
    // that, index() would give an invalid index for it.
    if (row < m_shown) {
      const QModelIndex i = index(row, col);
      emit dataChanged(i, i, {Qt::DisplayRole});
    }
  }
  // A row not yet told to the views gets its cell texts, `count` of them,
  // each ended by a NUL, as SetText for each from left to right stores them.
  void SetRowTexts(int row, std::string_view texts, int count) {
    // Replaces the whole row and emits nothing, hence the need for a row the views do not know.
    // `count` must be the number of NULs in `texts`, or Offset and SetText would look in the wrong
    // place.
    Row& r = m_rows[static_cast<size_t>(row)];
    r.cells.assign(texts);
    r.stored = count;
  }
  // Only makes room. No row comes into being and the views hear nothing, so Rows() stays as it
  // was.
  void Reserve(int rows) {
    if (rows > 0) m_rows.reserve(static_cast<size_t>(rows));
  }
  // No role in data() shows the value, so there is nothing to signal to the views.
  void SetParam(int row, qlonglong param) { m_rows[static_cast<size_t>(row)].param = param; }

 private:
  static size_t Col(int col) { return static_cast<size_t>(col); }
  static int StoredCells(const Row& r) { return r.stored; }
  // Where cell col (< StoredCells) begins.
  static size_t Offset(const Row& r, int col) {
    // Relies on col being below StoredCells: each search then finds its NUL. A failed one would
    // return npos, and adding 1 would wrap begin round to 0.
    size_t begin = 0;
    for (int c = 0; c < col; ++c) begin = r.cells.find('\0', begin) + 1;
    return begin;
  }

  std::vector<Row> m_rows;
  // Never above Rows(). While it is below, m_flushQueued is true, so the waiting rows are sure to
  // get their turn on the event loop.
  int m_shown = 0;
  bool m_flushQueued = false;
  // Runs in step with m_formats, one entry per column in both; Columns() counts this one.
  std::vector<QString> m_headers;
  std::vector<int> m_formats;
};

// Answers the list messages sent to one window by working on a QTableView and its ListModel. Cell
// texts and item values live in the model, while selection, focus and column widths live in the
// table. The latter know only announced rows, so code that touches them has to flush the model
// first.
class ListBackend : public ControlBackend {
 public:
  // m_table is declared before m_model and therefore exists when it is passed on as the model's
  // parent. The table thus owns the model and deletes it.
  ListBackend(WindowState& s, QWidget* parent)
      : m_table(new QTableView(parent)), m_model(new ListModel(m_table)), m_hwnd(s.Handle()) {
    m_table->setModel(m_model);
    SetUpControlWidget(s, m_table, true);
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    header->setVisible(!(s.style & LVS_NOCOLUMNHEADER));
    // Lets a column be 0 pixels wide, the lowest width that InsertColumn and LVM_SETCOLUMNWIDTH
    // pass on.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Though hidden, the vertical header still decides the row heights. Fixed mode gives the rows
    // one height, taken from the font, without measuring their contents.
    QHeaderView* rows = m_table->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode((s.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                        : QAbstractItemView::ExtendedSelection);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->setTabKeyNavigation(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setFrameShape((s.style & WS_BORDER) || (s.exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                   : QFrame::NoFrame);
    // Mouse events over the rows reach the viewport, not the table itself, so the filter has to
    // sit there. As a child of the table it goes away with it.
    m_table->viewport()->installEventFilter(new ClickForwarder(this, m_table));
  }

  QWidget* Widget() const override { return m_table; }

  // The header and the rows, inside the frame and left of / above the scroll
  // bars. Worked out from the frame and the header's size, so that it holds
  // before Qt first lays the table out (a dialog's initialisation runs then).
  QRect ClientArea() const override {
    QRect c = m_table->contentsRect();
    if (m_table->verticalScrollBar()->isVisible()) c.setRight(c.right() - m_table->verticalScrollBar()->width());
    if (m_table->horizontalScrollBar()->isVisible()) c.setBottom(c.bottom() - m_table->horizontalScrollBar()->height());
    return c;
  }
  int HeaderHeight() const {
    // isHidden tells whether the header was switched off. isVisible would also be false for as
    // long as the window is not on screen. The size hint is used because the real height is set
    // only at layout.
    const QHeaderView* header = m_table->horizontalHeader();
    return header->isHidden() ? 0 : header->sizeHint().height();
  }

  void SetText(const CString&) override {}
  CString Text() const override { return CString(); }
  void OverlayChanged() override {}

  // Runs in three steps: clear an overlay the message would make stale, flush the model unless the
  // message can do without, then act. The result starts at 0, so a case that returns early on a
  // bad index or null pointer reports failure. False means the message was not handled here,
  // though the flush has still taken place.
  bool Handle(WindowState& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    *result = 0;
    switch (message) {
      case LVM_INSERTITEM:
      case LVM_APPENDITEMS:
      case LVM_DELETEITEM:
      case LVM_DELETEALLITEMS:
      case LVM_SETITEM:
      case LVM_SETITEMTEXT:
      case LVM_INSERTCOLUMN:
      case LVM_DELETECOLUMN:
      case LVM_SETCOLUMNWIDTH:
        // What was drawn over the old rows would now cover the new ones.
        if (s.overlayShown) ClearOverlay(s);
        break;
      default:
        break;
    }
    // Inserting, setting and getting an item can involve its state as well; InsertItem, SetItem
    // and GetItem then flush on their own when LVIF_STATE is set.
    switch (message) {
      case LVM_INSERTITEM:
      case LVM_APPENDITEMS:
      case LVM_SETITEM:
      case LVM_SETITEMTEXT:
      case LVM_GETITEM:
      case LVM_GETITEMTEXT:
      case LVM_GETITEMCOUNT:
      case LVM_SETITEMCOUNT:
        break;  // the rows' texts: no need for the views to know every row yet
      default:
        m_model->Flush();
        break;
    }
    switch (message) {
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        NMHDR header{};
        header.code = message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
        NotifyParent(s, header);
        return true;
      }
      case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        *result = static_cast<LRESULT>(m_exStyle);
        // A zero mask means that all bits are replaced. Otherwise bits outside it keep their
        // value: style 0x21 with mask 0x1 and new value 0 becomes 0x20. The result, taken above,
        // is the style before the change.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        m_table->setShowGrid(m_exStyle & LVS_EX_GRIDLINES);
        return true;
      }
      case LVM_GETEXTENDEDLISTVIEWSTYLE:
        *result = static_cast<LRESULT>(m_exStyle);
        return true;
      case LVM_INSERTCOLUMN:
        *result = InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
        return true;
      case LVM_DELETECOLUMN:
        *result = DeleteColumn(static_cast<int>(wParam));
        return true;
      case LVM_GETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        *result = ValidColumn(c) ? m_table->columnWidth(c) : 0;
        return true;
      }
      case LVM_SETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        if (!ValidColumn(c)) return true;
        m_table->setColumnWidth(c, std::max(static_cast<int>(lParam), 0));
        *result = TRUE;
        return true;
      }
      case LVM_GETCOLUMN:
        *result = GetColumn(static_cast<int>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
        return true;
      case LVM_GETITEMCOUNT:
        *result = m_model->Rows();
        return true;
      case LVM_SETITEMCOUNT:
        m_model->Reserve(static_cast<int>(wParam));
        *result = TRUE;
        return true;
      case LVM_INSERTITEM:
        *result = InsertItem(reinterpret_cast<const LVITEM*>(lParam));
        return true;
      case LVM_APPENDITEMS:
        *result = AppendItems(static_cast<int>(wParam), reinterpret_cast<const LVAPPENDITEMS*>(lParam));
        return true;
      case LVM_DELETEITEM: {
        const int r = static_cast<int>(wParam);
        if (!ValidRow(r)) return true;
        m_model->RemoveRow(r);
        *result = TRUE;
        return true;
      }
      case LVM_DELETEALLITEMS:
        m_model->RemoveAllRows();
        *result = TRUE;
        return true;
      case LVM_SETITEM:
        *result = SetItem(reinterpret_cast<const LVITEM*>(lParam));
        return true;
      case LVM_GETITEM:
        *result = GetItem(reinterpret_cast<LVITEM*>(lParam));
        return true;
      case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) return true;
        *result = SetCellText(static_cast<int>(wParam), item->iSubItem, item->pszText);
        return true;
      }
      case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) return true;
        *result = CopyCellText(static_cast<int>(wParam), item->iSubItem, item->pszText, item->cchTextMax);
        return true;
      }
      case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item) return true;
        *result = SetState(static_cast<int>(static_cast<INT_PTR>(wParam)), item->state, item->stateMask);
        return true;
      }
      case LVM_GETITEMSTATE:
        *result = static_cast<LRESULT>(GetState(static_cast<int>(wParam), static_cast<UINT>(lParam)));
        return true;
      case LVM_GETSELECTEDCOUNT:
        *result = static_cast<LRESULT>(SelectedRows().size());
        return true;
      case LVM_GETNEXTITEM:
        *result = NextItem(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return true;
      case LVM_GETSUBITEMRECT: {
        // The RECT carries arguments in and the answer out: `top` holds the sub-item and `left`
        // the area. Both are passed by value, so SubItemRect may overwrite the structure.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return true;
        *result = SubItemRect(static_cast<int>(wParam), r->top, r->left, r);
        return true;
      }
      case LVM_GETITEMRECT: {
        // On entry `left` holds the wanted area. Anything other than LVIR_LABEL is answered with
        // the bounds of the whole row.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return true;
        *result = SubItemRect(static_cast<int>(wParam), 0, r->left == LVIR_LABEL ? LVIR_LABEL : LVIR_BOUNDS, r);
        return true;
      }
      case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) {
          *result = -1;
          return true;
        }
        HitTest(info);
        *result = info->iItem;
        return true;
      }
      case LVM_ENSUREVISIBLE: {
        const int r = static_cast<int>(wParam);
        // Without a column there is no cell (r, 0), and scrollTo would get an invalid index.
        if (!ValidRow(r) || m_model->Columns() == 0) return true;
        m_table->scrollTo(m_model->index(r, 0));
        *result = TRUE;
        return true;
      }
      default:
        return false;
    }
  }

  // A click on the rows becomes NM_CLICK / NM_DBLCLK / NM_RCLICK to the parent.
  void Clicked(QMouseEvent* e, UINT code) {
    // The window is looked up by its handle on each click, and a click is dropped when no state is
    // found for it.
    WindowState* s = StateOf(m_hwnd);
    if (!s) return;
    m_model->Flush();
    NMITEMACTIVATE n{};
    // The event's position counts from the viewport, which starts below the header. Adding the
    // header's height gives the client coordinates that HitTest expects and the parent gets in
    // ptAction.
    const QPoint client = e->position().toPoint() + QPoint(0, HeaderHeight());
    LVHITTESTINFO hit{};
    hit.pt = CPoint(client.x(), client.y());
    HitTest(&hit);
    n.hdr.code = code;
    // Both indices are -1 for a click beside or below the rows; the parent is notified of that
    // too.
    n.iItem = hit.iItem;
    n.iSubItem = hit.iSubItem;
    n.ptAction = hit.pt;
    n.uKeyFlags = MouseFlags(e->buttons(), e->modifiers());
    NotifyParent(*s, n.hdr);
  }

 private:
  // Watches the viewport's mouse events and passes clicks on to the list. A left double click
  // arrives from Qt as press, release, double click, release, so the parent gets NM_CLICK,
  // NM_DBLCLK and NM_CLICK.
  class ClickForwarder : public QObject {
   public:
    ClickForwarder(ListBackend* list, QObject* parent) : QObject(parent), m_list(list) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) m_list->Clicked(m, NM_CLICK);
        if (m->button() == Qt::RightButton) m_list->Clicked(m, NM_RCLICK);
      } else if (e->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) m_list->Clicked(m, NM_DBLCLK);
      }
      // The event goes on to the table, which needs it for its own handling. Clicked has already
      // run by then.
      return false;
    }

   private:
    ListBackend* m_list;
  };

  // Tests against the stored rows, including those the views do not know yet. Being valid here is
  // therefore not enough for a call on the table or its selection.
  bool ValidRow(int r) const { return r >= 0 && r < m_model->Rows(); }
  bool ValidColumn(int c) const { return c >= 0 && c < m_model->Columns(); }

  int InsertColumn(int col, const LVCOLUMN* c) {
    if (!c || col < 0) return -1;
    // A position past the end appends: with 3 columns, 10 becomes 3. The caller learns the real
    // position from the result.
    col = std::min(col, m_model->Columns());
    m_model->InsertColumn(col, (c->mask & LVCF_TEXT) ? ToQ(c->pszText) : QString(),
                          (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT);
    // Has to follow the insertion, since the header has no section to size before the model
    // announces the column.
    m_table->setColumnWidth(col, (c->mask & LVCF_WIDTH) ? std::max(c->cx, 0) : kDefaultColumnWidth);
    return col;
  }

  BOOL DeleteColumn(int col) {
    if (!ValidColumn(col)) return FALSE;
    m_model->RemoveColumn(col);
    return TRUE;
  }

  // Fills only the fields the mask names. An existing column gives TRUE even if no text could be
  // copied, which lets GetColumnCount use this as a test for existence.
  BOOL GetColumn(int col, LVCOLUMN* c) const {
    if (!c || !ValidColumn(col)) return FALSE;
    if (c->mask & LVCF_FMT) c->fmt = m_model->Format(col);
    if (c->mask & LVCF_WIDTH) c->cx = m_table->columnWidth(col);
    if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0)
      CopyText(FromQ(m_model->Header(col)), c->pszText, c->cchTextMax);
    if (c->mask & LVCF_SUBITEM) c->iSubItem = col;
    return TRUE;
  }

  int InsertItem(const LVITEM* item) {
    if (!item || item->iItem < 0) return -1;
    // An index past the end appends, so 1000 in a list of 5 rows gives row 5.
    const int row = std::min(item->iItem, m_model->Rows());
    m_model->InsertRow(row);
    if (item->mask & LVIF_TEXT) SetCellText(row, 0, item->pszText);
    if (item->mask & LVIF_PARAM) m_model->SetParam(row, item->lParam);
    if (item->mask & LVIF_STATE) {
      // Selection and focus are kept by the table's selection model, which cannot refer to a row
      // before it is announced.
      m_model->Flush();
      SetState(row, item->state, item->stateMask);
    }
    return row;
  }

  // The rows InsertItem and SetCellText would store, without a message for
  // every cell.
  int AppendItems(int rows, const LVAPPENDITEMS* items) {
    if (rows < 1 || !items || items->nCells < 1 || !items->pszTexts) return -1;
    const int first = m_model->Rows();
    const int cells = items->nCells;
    const char* text = items->pszTexts;
    for (int r = 0; r < rows; ++r) {
      const int row = m_model->Rows();
      // Adding at the end leaves the row unannounced, as no event loop runs in between;
      // SetRowTexts below depends on that.
      m_model->InsertRow(row);
      if (cells <= m_model->Columns()) {
        // Every cell has its column: the row's texts are stored as given.
        const char* end = text;
        // Moves past each text and its NUL. For "a" and "bc", end advances by 2 and then 3, so the
        // row's view covers 5 bytes, closing NUL included.
        for (int c = 0; c < cells; ++c) end += std::strlen(end) + 1;
        m_model->SetRowTexts(row, std::string_view(text, static_cast<size_t>(end - text)), cells);
        text = end;
      } else {
        // SetCellText refuses cells that have no column, but `text` still moves past them so that
        // the next row starts at its own first cell. In a list without columns, cell 0 creates the
        // first one; with one cell per row, the following rows then take the quick path.
        for (int c = 0; c < cells; ++c) {
          SetCellText(row, c, text);
          text += std::strlen(text) + 1;
        }
      }
    }
    return first;
  }

  BOOL SetCellText(int row, int col, LPCTSTR text) {
    if (!ValidRow(row)) return FALSE;
    // Sub-item 0 exists even before the first column does.
    if (col != 0 && !ValidColumn(col)) return FALSE;
    // The new column must be there before the text is stored, because SetText signals the cell's
    // index for a row already shown. Inserting it also flushes the model.
    if (m_model->Columns() == 0) {
      m_model->InsertColumn(0, QString(), LVCFMT_LEFT);
      m_table->setColumnWidth(0, kDefaultColumnWidth);
    }
    m_model->SetText(row, col, text);
    return TRUE;
  }

  static int CopyText(const CString& text, LPTSTR buffer, int size) { return CopyBytes(text.str(), buffer, size); }
  // Returns the bytes copied without the closing NUL. Five bytes into a buffer of 4 copy 3 and
  // return 3, which is size - 1, the sign that text may have been cut.
  static int CopyBytes(std::string_view text, LPTSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Byte-wise, as a narrow list does: a caller that sees size - 1 bytes
    // copied grows its buffer and asks again.
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    // An empty view may hold no pointer at all, which memcpy must not see.
    if (n > 0) std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
  }

  int CopyCellText(int row, int col, LPTSTR buffer, int size) const {
    // A row or column that does not exist reads as empty text: the buffer gets just a NUL and the
    // result is 0.
    return CopyBytes(ValidRow(row) && ValidColumn(col) ? m_model->Text(row, col) : std::string_view(), buffer, size);
  }

  BOOL SetItem(const LVITEM* item) {
    if (!item || !ValidRow(item->iItem)) return FALSE;
    // A text that cannot be stored ends the call before the value and the state are touched.
    if ((item->mask & LVIF_TEXT) && !SetCellText(item->iItem, item->iSubItem, item->pszText)) return FALSE;
    // The value belongs to the row as a whole, so it is taken only when the item names sub-item 0.
    if ((item->mask & LVIF_PARAM) && item->iSubItem == 0) m_model->SetParam(item->iItem, item->lParam);
    if (item->mask & LVIF_STATE) {
      m_model->Flush();
      SetState(item->iItem, item->state, item->stateMask);
    }
    return TRUE;
  }

  BOOL GetItem(LVITEM* item) {
    if (!item || !ValidRow(item->iItem)) return FALSE;
    if (item->mask & LVIF_TEXT) CopyCellText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM)
      item->lParam = m_model->Columns() ? static_cast<LPARAM>(m_model->Param(item->iItem)) : 0;
    if (item->mask & LVIF_STATE) {
      m_model->Flush();
      item->state = GetState(item->iItem, item->stateMask);
    }
    return TRUE;
  }

  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows()) rows.push_back(i.row());
    // Qt promises no order for selectedRows, so the rows are put in ascending order here.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  int CurrentRow() const {
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? current.row() : -1;
  }

  UINT GetState(int row, UINT mask) const {
    if (!ValidRow(row)) return 0;
    UINT state = 0;
    // True only if the whole row is selected, which is why SetState selects with the Rows flag.
    if (m_table->selectionModel()->isRowSelected(row, QModelIndex())) state |= LVIS_SELECTED;
    if (CurrentRow() == row) state |= LVIS_FOCUSED;
    return state & mask;
  }

  BOOL SetState(int row, UINT state, UINT mask) {
    // Row -1 stands for every row; in an empty list the loop then does nothing and the call still
    // succeeds.
    if (row != -1 && !ValidRow(row)) return FALSE;
    if (m_model->Columns() == 0) return FALSE;
    QItemSelectionModel* sel = m_table->selectionModel();
    const int first = row == -1 ? 0 : row;
    const int last = row == -1 ? m_model->Rows() - 1 : row;
    for (int r = first; r <= last; ++r) {
      const QModelIndex index = m_model->index(r, 0);
      // `mask` names the bits to change and `state` their new values. The Rows flag widens the
      // index in column 0 to the full row.
      if (mask & LVIS_SELECTED)
        sel->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
      // NoUpdate moves the focus without disturbing the selection. A request to take the focus
      // away changes nothing, and for row -1 the focus ends on the last row.
      if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    return TRUE;
  }

  int NextItem(int start, int flags) const {
    const int count = m_model->Rows();
    const int current = CurrentRow();
    // The search begins after `start`, so -1 covers the list from row 0. Flags given together must
    // all hold, and without flags the next row is the answer.
    for (int r = std::max(start + 1, 0); r < count; ++r) {
      if ((flags & LVNI_SELECTED) && !m_table->selectionModel()->isRowSelected(r, QModelIndex())) continue;
      if ((flags & LVNI_FOCUSED) && current != r) continue;
      return r;
    }
    return -1;
  }

  // Client coordinates of the list: the header's top-left is (0, 0).
  QPoint ViewportToClient(QPoint p) const { return p + QPoint(0, HeaderHeight()); }

  // Expects the model to be flushed, which Handle does for both rectangle messages. `out` is left
  // alone on failure. Parts scrolled out of sight give positions outside the client area, negative
  // ones included.
  BOOL SubItemRect(int row, int col, int area, RECT* out) const {
    if (!ValidRow(row) || !ValidColumn(col)) return FALSE;
    const int top = m_table->rowViewportPosition(row);
    const int height = m_table->rowHeight(row);
    int left = m_table->columnViewportPosition(col);
    int right = left + m_table->columnWidth(col);
    // The bounds of sub-item 0 span all columns. With widths 50 and 80 scrolled by 30 pixels, the
    // columns start at -30 and 20, so the row reaches from -30 to 100.
    if (col == 0 && area == LVIR_BOUNDS) {
      for (int c = 0; c < m_model->Columns(); ++c) {
        left = std::min(left, m_table->columnViewportPosition(c));
        right = std::max(right, m_table->columnViewportPosition(c) + m_table->columnWidth(c));
      }
    }
    const QPoint tl = ViewportToClient(QPoint(left, top));
    *out = CRect(tl.x(), tl.y(), tl.x() + (right - left), tl.y() + height);
    return TRUE;
  }

  void HitTest(LVHITTESTINFO* info) const {
    // Takes the header's height off, since rowAt and columnAt count from the viewport. A point on
    // the header gets a negative y and hits nothing.
    const QPoint vp = QPoint(info->pt.x, info->pt.y - HeaderHeight());
    const QRect client = ClientArea();
    // The client height includes the header while vp.y does not: with 200 pixels and a header of
    // 20, y must be below 180.
    const bool inside =
        vp.x() >= 0 && vp.y() >= 0 && vp.x() < client.width() && vp.y() < client.height() - HeaderHeight();
    const int row = inside ? m_table->rowAt(vp.y()) : -1;
    const int col = inside ? m_table->columnAt(vp.x()) : -1;
    // rowAt and columnAt give -1 in the empty space past the last row or column, which counts as a
    // miss just like a point outside.
    if (row < 0 || col < 0) {
      info->iItem = info->iSubItem = -1;
      info->flags = LVHT_NOWHERE;
    } else {
      info->iItem = row;
      info->iSubItem = col;
      info->flags = LVHT_ONITEMLABEL;
    }
  }

  QTableView* m_table;
  ListModel* m_model;
  HWND m_hwnd;
  DWORD m_exStyle = 0;
};

}  // namespace

std::unique_ptr<ControlBackend> CreateListBackend(WindowState& s, QWidget* parent) {
  return std::make_unique<ListBackend>(s, parent);
}

}  // namespace mensura::ui::detail

// CListCtrl: messages to its window.

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {
template <class T>
LPARAM P(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
}  // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "SysListView32", "", style | WS_CHILD, rect, parent, id);
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  // The zero wParam means no mask, so the whole style is replaced; the previous one is returned.
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}
DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<DWORD>(mensura::ui::detail::SendQuery(this, LVM_GETEXTENDEDLISTVIEWSTYLE));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<LPTSTR>(heading ? heading : "");
  c.fmt = nFormat;
  // A width of -1 leaves LVCF_WIDTH out, and the backend then uses its default width.
  if (nWidth != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = nWidth;
  }
  if (nSubItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &c);
}
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* c) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), P(c)));
}
BOOL CListCtrl::DeleteColumn(int nCol) {
  return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}
int CListCtrl::GetColumnWidth(int nCol) const {
  return static_cast<int>(mensura::ui::detail::SendQuery(this, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), cx));
}
// Asks for columns 0, 1, 2 and so on until one fails: three columns take four queries. Asking for
// just the width avoids copying header texts.
int CListCtrl::GetColumnCount() const {
  int n = 0;
  LVCOLUMN c{};
  c.mask = LVCF_WIDTH;
  while (mensura::ui::detail::SendQuery(this, LVM_GETCOLUMN, static_cast<WPARAM>(n), P(&c))) ++n;
  return n;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR text) {
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.pszText = const_cast<LPTSTR>(text ? text : "");
  return InsertItem(&item);
}
int CListCtrl::InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, P(item))); }
BOOL CListCtrl::DeleteItem(int nItem) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
// Reserves memory ahead of a long fill; GetItemCount does not change.
void CListCtrl::SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(mensura::ui::detail::SendQuery(this, LVM_GETITEMCOUNT)); }

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR text) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(text ? text : "");
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), P(&item)));
}

int CListCtrl::AppendItems(int nItems, int nCells, LPCTSTR texts) {
  LVAPPENDITEMS items{nCells, texts};
  return static_cast<int>(SendMessage(LVM_APPENDITEMS, static_cast<WPARAM>(nItems), P(&items)));
}

// A result of size - 1 may mean cut text, so the buffer doubles and the query repeats. A text of
// 600 bytes gives 255, then 511, then fits at size 1024. One of exactly 255 bytes also needs a
// second round, as the first cannot tell it from a longer one.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grow the buffer until the text fits.
  for (int size = 256;; size *= 2) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
    // Growth stops at 16 MiB; a text that long or longer comes back cut to one byte less than
    // that.
    if (n < size - 1 || size >= (1 << 24)) {
      buffer.resize(static_cast<std::size_t>(n));
      return CString(std::move(buffer));
    }
  }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR text, int nLen) const {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = text;
  item.cchTextMax = nLen;
  return static_cast<int>(mensura::ui::detail::SendQuery(this, LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), P(&item)));
}

BOOL CListCtrl::SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, P(item))); }
BOOL CListCtrl::GetItem(LVITEM* item) const {
  return static_cast<BOOL>(mensura::ui::detail::SendQuery(this, LVM_GETITEM, 0, P(item)));
}

// iSubItem stays 0 from the initialiser, and the backend stores the value only for sub-item 0.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR data) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(&item);
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // 0 comes back for a row that does not exist as well as for a stored 0; GetItem can tell them
  // apart.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  item.stateMask = nMask;
  // Widened with its sign, so that -1 reaches the backend as the request for every row.
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)), P(&item)));
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return static_cast<UINT>(mensura::ui::detail::SendQuery(this, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), nMask));
}
UINT CListCtrl::GetSelectedCount() const {
  return static_cast<UINT>(mensura::ui::detail::SendQuery(this, LVM_GETSELECTEDCOUNT));
}

// A position is the selected row plus one; null ends the iteration.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // With no selected row GetNextItem gives -1, and adding one makes that the null position. Row 0
  // becomes 1 and so stays distinct from it.
  const int first = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int row = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  // Looks ahead before returning. With rows 2 and 5 selected, the position goes 3, 6, null while
  // the calls return 2 and 5. It is a plain row number, so inserting or deleting rows before it
  // during the loop makes it point to another row. `pos` must not be null on entry, or the result
  // is -1 and the search starts over.
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(row, LVNI_SELECTED) + 1));
  return row;
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return static_cast<int>(
      mensura::ui::detail::SendQuery(this, LVM_GETNEXTITEM, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)), nFlags));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  // The area travels in `left` and the sub-item in `top`, where the backend reads them. A local
  // RECT keeps `ref` unchanged if the query fails.
  RECT r{nArea, iSubItem, 0, 0};
  if (!mensura::ui::detail::SendQuery(this, LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), P(&r))) return FALSE;
  ref = r;
  return TRUE;
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT r, UINT nCode) const {
  if (!r) return FALSE;
  // The area code is passed in the caller's own rectangle, so `left` is overwritten even when the
  // row does not exist.
  r->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(mensura::ui::detail::SendQuery(this, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), P(r)));
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  return static_cast<int>(mensura::ui::detail::SendQuery(this, LVM_SUBITEMHITTEST, 0, P(info)));
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
}
