// The report list on a QTableWidget, and CListCtrl over its messages.
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "control_common.h"
#include "mensura/platform/controls.h"

namespace mensura::ui::detail {

namespace {

constexpr int kDefaultColumnWidth = 50;

class ListBackend : public ControlBackend {
 public:
  ListBackend(WindowState& s, QWidget* parent) : m_table(new QTableWidget(parent)), m_hwnd(s.Handle()) {
    SetUpControlWidget(s, m_table, true);
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    header->setVisible(!(s.style & LVS_NOCOLUMNHEADER));
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    const QHeaderView* header = m_table->horizontalHeader();
    return header->isHidden() ? 0 : header->sizeHint().height();
  }

  void SetText(const CString&) override {}
  CString Text() const override { return CString(); }
  void OverlayChanged() override {}

  bool Handle(WindowState& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    *result = 0;
    switch (message) {
      case LVM_INSERTITEM:
      case LVM_DELETEITEM:
      case LVM_DELETEALLITEMS:
      case LVM_SETITEM:
      case LVM_SETITEMTEXT:
      case LVM_INSERTCOLUMN:
      case LVM_DELETECOLUMN:
      case LVM_SETCOLUMNWIDTH:
        // What was drawn over the old rows would now cover the new ones.
        ClearOverlay(s);
        break;
      default:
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
        *result = m_table->rowCount();
        return true;
      case LVM_INSERTITEM:
        *result = InsertItem(reinterpret_cast<const LVITEM*>(lParam));
        return true;
      case LVM_DELETEITEM: {
        const int r = static_cast<int>(wParam);
        if (!ValidRow(r)) return true;
        m_table->removeRow(r);
        *result = TRUE;
        return true;
      }
      case LVM_DELETEALLITEMS:
        m_table->setRowCount(0);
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
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return true;
        *result = SubItemRect(static_cast<int>(wParam), r->top, r->left, r);
        return true;
      }
      case LVM_GETITEMRECT: {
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
        if (!ValidRow(r) || m_table->columnCount() == 0) return true;
        m_table->scrollTo(m_table->model()->index(r, 0));
        *result = TRUE;
        return true;
      }
      default:
        return false;
    }
  }

  // A click on the rows becomes NM_CLICK / NM_DBLCLK / NM_RCLICK to the parent.
  void Clicked(QMouseEvent* e, UINT code) {
    WindowState* s = StateOf(m_hwnd);
    if (!s) return;
    NMITEMACTIVATE n{};
    const QPoint client = e->position().toPoint() + QPoint(0, HeaderHeight());
    LVHITTESTINFO hit{};
    hit.pt = CPoint(client.x(), client.y());
    HitTest(&hit);
    n.hdr.code = code;
    n.iItem = hit.iItem;
    n.iSubItem = hit.iSubItem;
    n.ptAction = hit.pt;
    n.uKeyFlags = MouseFlags(e->buttons(), e->modifiers());
    NotifyParent(*s, n.hdr);
  }

 private:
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
      return false;
    }

   private:
    ListBackend* m_list;
  };

  bool ValidRow(int r) const { return r >= 0 && r < m_table->rowCount(); }
  bool ValidColumn(int c) const { return c >= 0 && c < m_table->columnCount(); }

  static Qt::Alignment AlignmentOf(int fmt) {
    const int a = fmt & 0x3;
    return (a == LVCFMT_RIGHT    ? Qt::AlignRight
            : a == LVCFMT_CENTER ? Qt::AlignHCenter
                                 : Qt::AlignLeft) |
           Qt::AlignVCenter;
  }

  int InsertColumn(int col, const LVCOLUMN* c) {
    if (!c || col < 0) return -1;
    col = std::min(col, m_table->columnCount());
    m_table->insertColumn(col);
    m_formats.insert(m_formats.begin() + col, (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT);
    auto* header = new QTableWidgetItem((c->mask & LVCF_TEXT) ? ToQ(c->pszText) : QString());
    header->setTextAlignment(AlignmentOf(m_formats[static_cast<std::size_t>(col)]));
    m_table->setHorizontalHeaderItem(col, header);
    m_table->setColumnWidth(col, (c->mask & LVCF_WIDTH) ? std::max(c->cx, 0) : kDefaultColumnWidth);
    return col;
  }

  BOOL DeleteColumn(int col) {
    if (!ValidColumn(col)) return FALSE;
    m_table->removeColumn(col);
    m_formats.erase(m_formats.begin() + col);
    return TRUE;
  }

  BOOL GetColumn(int col, LVCOLUMN* c) const {
    if (!c || !ValidColumn(col)) return FALSE;
    if (c->mask & LVCF_FMT) c->fmt = m_formats[static_cast<std::size_t>(col)];
    if (c->mask & LVCF_WIDTH) c->cx = m_table->columnWidth(col);
    if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) {
      const QTableWidgetItem* h = m_table->horizontalHeaderItem(col);
      CopyText(h ? FromQ(h->text()) : CString(), c->pszText, c->cchTextMax);
    }
    if (c->mask & LVCF_SUBITEM) c->iSubItem = col;
    return TRUE;
  }

  int InsertItem(const LVITEM* item) {
    if (!item || item->iItem < 0) return -1;
    const int row = std::min(item->iItem, m_table->rowCount());
    m_table->insertRow(row);
    if (item->mask & LVIF_TEXT) SetCellText(row, 0, item->pszText);
    if (item->mask & LVIF_PARAM) Cell(row, 0)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item->lParam));
    if (item->mask & LVIF_STATE) SetState(row, item->state, item->stateMask);
    return row;
  }

  QTableWidgetItem* Cell(int row, int col) {
    QTableWidgetItem* cell = m_table->item(row, col);
    if (!cell) {
      cell = new QTableWidgetItem;
      cell->setTextAlignment(AlignmentOf(ValidColumn(col) ? m_formats[static_cast<std::size_t>(col)] : 0));
      m_table->setItem(row, col, cell);
    }
    return cell;
  }

  BOOL SetCellText(int row, int col, LPCTSTR text) {
    if (!ValidRow(row)) return FALSE;
    // Sub-item 0 exists even before the first column does.
    if (col != 0 && !ValidColumn(col)) return FALSE;
    if (m_table->columnCount() == 0) m_table->setColumnCount(1), m_formats.assign(1, LVCFMT_LEFT);
    Cell(row, col)->setText(ToQ(text));
    return TRUE;
  }

  static int CopyText(const CString& text, LPTSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Byte-wise, as a narrow list does: a caller that sees size - 1 bytes
    // copied grows its buffer and asks again.
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
  }

  int CopyCellText(int row, int col, LPTSTR buffer, int size) const {
    CString text;
    if (ValidRow(row) && ValidColumn(col))
      if (const QTableWidgetItem* cell = m_table->item(row, col)) text = FromQ(cell->text());
    return CopyText(text, buffer, size);
  }

  BOOL SetItem(const LVITEM* item) {
    if (!item || !ValidRow(item->iItem)) return FALSE;
    if ((item->mask & LVIF_TEXT) && !SetCellText(item->iItem, item->iSubItem, item->pszText)) return FALSE;
    if ((item->mask & LVIF_PARAM) && item->iSubItem == 0)
      Cell(item->iItem, 0)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item->lParam));
    if (item->mask & LVIF_STATE) SetState(item->iItem, item->state, item->stateMask);
    return TRUE;
  }

  BOOL GetItem(LVITEM* item) {
    if (!item || !ValidRow(item->iItem)) return FALSE;
    if (item->mask & LVIF_TEXT) CopyCellText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM) {
      const QTableWidgetItem* cell = m_table->columnCount() ? m_table->item(item->iItem, 0) : nullptr;
      item->lParam = cell ? static_cast<LPARAM>(cell->data(Qt::UserRole).toLongLong()) : 0;
    }
    if (item->mask & LVIF_STATE) item->state = GetState(item->iItem, item->stateMask);
    return TRUE;
  }

  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  UINT GetState(int row, UINT mask) const {
    if (!ValidRow(row)) return 0;
    UINT state = 0;
    if (m_table->selectionModel()->isRowSelected(row, QModelIndex())) state |= LVIS_SELECTED;
    if (m_table->currentRow() == row) state |= LVIS_FOCUSED;
    return state & mask;
  }

  BOOL SetState(int row, UINT state, UINT mask) {
    if (row != -1 && !ValidRow(row)) return FALSE;
    if (m_table->columnCount() == 0) return FALSE;
    QItemSelectionModel* sel = m_table->selectionModel();
    const int first = row == -1 ? 0 : row;
    const int last = row == -1 ? m_table->rowCount() - 1 : row;
    for (int r = first; r <= last; ++r) {
      const QModelIndex index = m_table->model()->index(r, 0);
      if (mask & LVIS_SELECTED)
        sel->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
      if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    return TRUE;
  }

  int NextItem(int start, int flags) const {
    const int count = m_table->rowCount();
    for (int r = std::max(start + 1, 0); r < count; ++r) {
      if ((flags & LVNI_SELECTED) && !m_table->selectionModel()->isRowSelected(r, QModelIndex())) continue;
      if ((flags & LVNI_FOCUSED) && m_table->currentRow() != r) continue;
      return r;
    }
    return -1;
  }

  // Client coordinates of the list: the header's top-left is (0, 0).
  QPoint ViewportToClient(QPoint p) const { return p + QPoint(0, HeaderHeight()); }

  BOOL SubItemRect(int row, int col, int area, RECT* out) const {
    if (!ValidRow(row) || !ValidColumn(col)) return FALSE;
    const int top = m_table->rowViewportPosition(row);
    const int height = m_table->rowHeight(row);
    int left = m_table->columnViewportPosition(col);
    int right = left + m_table->columnWidth(col);
    if (col == 0 && area == LVIR_BOUNDS) {
      for (int c = 0; c < m_table->columnCount(); ++c) {
        left = std::min(left, m_table->columnViewportPosition(c));
        right = std::max(right, m_table->columnViewportPosition(c) + m_table->columnWidth(c));
      }
    }
    const QPoint tl = ViewportToClient(QPoint(left, top));
    *out = CRect(tl.x(), tl.y(), tl.x() + (right - left), tl.y() + height);
    return TRUE;
  }

  void HitTest(LVHITTESTINFO* info) const {
    const QPoint vp = QPoint(info->pt.x, info->pt.y - HeaderHeight());
    const QRect client = ClientArea();
    const bool inside =
        vp.x() >= 0 && vp.y() >= 0 && vp.x() < client.width() && vp.y() < client.height() - HeaderHeight();
    const int row = inside ? m_table->rowAt(vp.y()) : -1;
    const int col = inside ? m_table->columnAt(vp.x()) : -1;
    if (row < 0 || col < 0) {
      info->iItem = info->iSubItem = -1;
      info->flags = LVHT_NOWHERE;
    } else {
      info->iItem = row;
      info->iSubItem = col;
      info->flags = LVHT_ONITEMLABEL;
    }
  }

  QTableWidget* m_table;
  HWND m_hwnd;
  DWORD m_exStyle = 0;
  std::vector<int> m_formats;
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
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}
DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<DWORD>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<LPTSTR>(heading ? heading : "");
  c.fmt = nFormat;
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
  return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), cx));
}
int CListCtrl::GetColumnCount() const {
  int n = 0;
  LVCOLUMN c{};
  c.mask = LVCF_WIDTH;
  while (const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(n), P(&c))) ++n;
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
int CListCtrl::GetItemCount() const {
  return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMCOUNT));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR text) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(text ? text : "");
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), P(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grow the buffer until the text fits.
  for (int size = 256;; size *= 2) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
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
  return static_cast<int>(
      const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), P(&item)));
}

BOOL CListCtrl::SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, P(item))); }
BOOL CListCtrl::GetItem(LVITEM* item) const {
  return static_cast<BOOL>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEM, 0, P(item)));
}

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
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  item.stateMask = nMask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)), P(&item)));
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return static_cast<UINT>(
      const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), nMask));
}
UINT CListCtrl::GetSelectedCount() const {
  return static_cast<UINT>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETSELECTEDCOUNT));
}

// A position is the selected row plus one; null ends the iteration.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int first = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int row = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(row, LVNI_SELECTED) + 1));
  return row;
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(
      LVM_GETNEXTITEM, static_cast<WPARAM>(static_cast<INT_PTR>(nItem)), nFlags));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  RECT r{nArea, iSubItem, 0, 0};
  if (!const_cast<CListCtrl*>(this)->SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), P(&r))) return FALSE;
  ref = r;
  return TRUE;
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT r, UINT nCode) const {
  if (!r) return FALSE;
  r->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(
      const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), P(r)));
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_SUBITEMHITTEST, 0, P(info)));
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
}
