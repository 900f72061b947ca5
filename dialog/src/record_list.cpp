// The record list: one row per record of the set, edited in place.
#include <mensura/calibration/calibration_set.h>
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/dialog/calibration_ids.h>
#include <mensura/dialog/cell_format.h>
#include <mensura/platform/number_text.h>

#include <cstddef>
#include <vector>

namespace {

// Height of the dialog's caption and frame above its client area.
constexpr int kCaptionAndFrame = 28;

}  // namespace

void CCalibrationDlg::InitListColumns() {
  CRect client;
  m_listRecords.GetClientRect(&client);
  const int w = client.Width() / 8;
  m_listRecords.InsertColumn(0, "序号", LVCFMT_LEFT, w);
  m_listRecords.InsertColumn(1, "像素X", LVCFMT_LEFT, 2 * w);
  m_listRecords.InsertColumn(2, "像素Y", LVCFMT_LEFT, 2 * w);
  m_listRecords.InsertColumn(3, "世界X", LVCFMT_LEFT, 2 * w);
  m_listRecords.InsertColumn(4, "世界Y", LVCFMT_LEFT, 2 * w);
  // The extended export's residual of each record (world to pixel, pixels).
  if (m_extensions.residuals) m_listRecords.InsertColumn(5, "残差", LVCFMT_LEFT, 2 * w);
}

void CCalibrationDlg::RefreshList() {
  m_listRecords.DeleteAllItems();
  if (m_pSet == nullptr) return;
  const std::vector<CalibrationItem*>& items = m_pSet->m_vecCalibrationItems;
  m_listRecords.SetItemCount(static_cast<int>(items.size()));
  // The rows' texts go to the list a block at a time, one message a block
  // rather than one a cell; the list stores the same texts either way.
  constexpr int kCells = 5;
  // FormatCellInt needs 12 bytes, FormatCellWorld 330; each is given what is
  // left of the block, so that both write in place.
  constexpr std::size_t kRowRoom = 3 * 12 + 2 * 330;
  std::vector<char> block(64 * 1024);
  std::size_t used = 0;
  int rows = 0;
  auto append = [&] {
    if (rows > 0) m_listRecords.AppendItems(rows, kCells, block.data());
    used = 0;
    rows = 0;
  };
  auto at = [&] { return block.data() + used; };
  auto room = [&] { return block.size() - used; };
  // A text that did not fit is "" (length -1): it still takes its NUL.
  auto put = [&](int length) { used += static_cast<std::size_t>(length < 0 ? 0 : length) + 1; };
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const CalibrationItem& item = *items[static_cast<size_t>(i)];
    if (room() < kRowRoom) append();
    put(FormatCellInt(at(), room(), i));               // "%i"
    put(FormatCellInt(at(), room(), item.ptPixel.x));  // "%d"
    put(FormatCellInt(at(), room(), item.ptPixel.y));
    put(FormatCellWorld(at(), room(), item.dWorldX));  // "%04f"
    put(FormatCellWorld(at(), room(), item.dWorldY));
    ++rows;
  }
  append();
  FillResidualColumn();
}

void CCalibrationDlg::OnClickList(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  Invalidate(TRUE);
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  // Kept in members because the text is stored later, when OnKillFocusCellEdit or
  // StorePendingCellEdit passes them to CommitCellEdit.
  m_nEditRow = click->iItem;
  m_nEditCol = click->iSubItem;
  if (m_nEditCol == -1 || m_nEditCol == 0 || m_nEditRow == -1) return;

  const CString text = GetCellText(&m_listRecords, m_nEditRow, m_nEditCol);
  CRect cell;
  m_listRecords.GetSubItemRect(m_nEditRow, m_nEditCol, LVIR_BOUNDS, cell);
  CRect listWindow, dialogWindow;
  m_listRecords.GetWindowRect(&listWindow);
  GetWindowRect(&dialogWindow);
  const int dx = listWindow.left - dialogWindow.left;
  const int dy = listWindow.top - dialogWindow.top;

  CWnd* edit = GetDlgItem(IDC_CELL_EDIT);
  if (edit == nullptr) return;
  // The cell is relative to the list and dx, dy to the dialog's outer window, while a child is
  // placed in client coordinates, hence the subtraction: cell top 40 and dy 78 give 40 + 78 - 28 =
  // 90. The null first argument with flags 0 also raises the editor above the list.
  edit->SetWindowPos(nullptr, cell.left + dx, cell.top + dy - kCaptionAndFrame, cell.Width() - 3, cell.Height() - 1, 0);
  edit->ShowWindow(SW_SHOW);
  edit->SetFocus();
  // Painted directly onto the list, so the frame lasts only until that area is repainted.
  if (CDC* dc = m_listRecords.GetDC()) {
    dc->Rectangle(cell.left, cell.top - 1, cell.right, cell.bottom);
    m_listRecords.ReleaseDC(dc);
  }
  edit->SetWindowText(text);
}

CString CCalibrationDlg::GetCellText(CListCtrl* pList, int row, int col) {
  std::vector<char> buffer(256);
  for (;;) {
    const int length = pList->GetItemText(row, col, buffer.data(), static_cast<int>(buffer.size()));
    // A completely filled buffer may mean truncated text, so it is read again at twice the size:
    // 255 characters in 256 bytes cause a second pass with 512.
    if (length != static_cast<int>(buffer.size()) - 1) return CString(buffer.data(), length);
    buffer.assign(buffer.size() * 2, '\0');
  }
}

// Also runs when StorePendingCellEdit sends WM_KILLFOCUS; the same text is then committed twice
// with the same result.
void CCalibrationDlg::OnKillFocusCellEdit() {
  CWnd* edit = GetDlgItem(IDC_CELL_EDIT);
  if (edit == nullptr) return;
  CString text;
  edit->GetWindowText(text);
  CommitCellEdit(&m_listRecords, text, m_nEditRow, m_nEditCol);
  edit->ShowWindow(SW_HIDE);
}

void CCalibrationDlg::CommitCellEdit(CListCtrl* pList, const CString& text, int row, int col) {
  // No cell under edit yet (nothing clicked): nothing to store.
  if (row < 0) return;
  const int count = m_pSet != nullptr ? m_pSet->GetItemCount() : 0;
  if (count < row) {
    AfxMessageBox("error", MB_OK);
    return;
  }
  if (row >= count) return;

  CalibrationItem* item = m_pSet->m_vecCalibrationItems[static_cast<size_t>(row)];
  using namespace mensura::core;
  // "%0.4f" of the largest doubles takes 315 characters: the cell gets the
  // whole text, as RefreshList gives it, never a number cut short.
  char shown[512] = "";
  switch (col) {
    case 1:
      item->ptPixel.x = ReadInt(text);                    // atoi
      WriteInt(shown, sizeof shown, item->ptPixel.x, 4);  // "%4d"
      break;
    case 2:
      item->ptPixel.y = ReadInt(text);
      WriteInt(shown, sizeof shown, item->ptPixel.y, 4);
      break;
    case 3:
      item->dWorldX = ReadDouble(text);                   // atof
      WriteFixed(shown, sizeof shown, item->dWorldX, 4);  // "%0.4f"
      break;
    case 4:
      item->dWorldY = ReadDouble(text);
      WriteFixed(shown, sizeof shown, item->dWorldY, 4);
      break;
    default:
      break;
  }
  // The row takes what was typed: a pixel typed replaces the centre found.
  if (m_session.RowCount() == count) {
    if (col == 1 || col == 2) m_session.SetPixel(row, item->ptPixel.x, item->ptPixel.y);
    if (col == 3 || col == 4) m_session.SetWorld(row, item->dWorldX, item->dWorldY);
  }
  LVITEM cell{};
  cell.mask = LVIF_TEXT;
  cell.iItem = row;
  cell.iSubItem = col;
  cell.pszText = shown;
  pList->SetItem(&cell);
  if (col >= 1 && col <= 4) ShowResiduals();
}

void CCalibrationDlg::OnAddRecord() {
  if (m_pSet != nullptr) {
    m_pSet->AddItem(CalibrationItem{});
    m_session.AddRow(mensura::session::Row{});
  }
  RefreshList();
}

void CCalibrationDlg::OnDeleteRecord() {
  std::vector<int> rows;
  POSITION pos = m_listRecords.GetFirstSelectedItemPosition();
  while (pos != nullptr) rows.push_back(m_listRecords.GetNextSelectedItem(pos));
  // From the highest index down, so that each removal leaves the indices of
  // the rows still to go unchanged.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    m_listRecords.DeleteItem(*it);
    if (m_pSet != nullptr && m_pSet->DeleteItem(*it)) m_session.DeleteRow(*it);
  }
  if (!rows.empty()) ShowResiduals();
}
