// "导入记录": records appended from a text file of point pairs.
#include <mensura/calibration/calibration_set.h>
#include <mensura/dialog/calibration_dlg.h>

#include <fstream>
#include <vector>

void CCalibrationDlg::OnImportRecords() {
  SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
  // "*.*" matches every file, with or without an extension.
  CFileDialog dialog(TRUE, "txt", "*.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "txt (*.txt)|*.*||", nullptr, 0,
                     TRUE);
  if (dialog.DoModal() != IDOK) return;
  if (m_pSet != nullptr) {
    // The session reads the file as ReadRecordFile does, and the set gets
    // the same records from its new rows.
    SyncSession();
    std::ifstream in(dialog.GetPathName().GetString());
    const int first = m_session.RowCount();
    m_session.ImportLenient(in);
    std::vector<CalibrationItem*>& items = m_pSet->m_vecCalibrationItems;
    items.reserve(static_cast<size_t>(m_session.RowCount()));
    for (int i = first; i < m_session.RowCount(); ++i) {
      const mensura::session::Row& row = m_session.GetRow(i);
      CalibrationItem item;
      item.ptPixel = row.WholePixel();
      item.dWorldX = row.worldX;
      item.dWorldY = row.worldY;
      m_pSet->AddItem(item);
    }
  }
  // One rebuild at the end shows the same rows as one per record would.
  RefreshList();
  ShowResiduals();
}
