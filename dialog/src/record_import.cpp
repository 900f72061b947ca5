// "导入记录": records appended from a text file of point pairs.
#include <mensura/calibration/calibration_set.h>
#include <mensura/calibration/record_file.h>
#include <mensura/dialog/calibration_dlg.h>

#include <fstream>

void CCalibrationDlg::OnImportRecords() {
  SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
  // "*.*" matches every file, with or without an extension.
  CFileDialog dialog(TRUE, "txt", "*.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "txt (*.txt)|*.*||", nullptr, 0,
                     TRUE);
  if (dialog.DoModal() != IDOK) return;
  if (m_pSet != nullptr) {
    // The set reads the file as it always has; the session gets a row for each
    // record appended.
    SyncSession();
    std::ifstream in(dialog.GetPathName().GetString());
    const int first = m_pSet->GetItemCount();
    ReadRecordFile(in, m_pSet);
    m_session.AppendRecords(*m_pSet, first);
  }
  // One rebuild at the end shows the same rows as one per record would.
  RefreshList();
  ShowResiduals();
}
