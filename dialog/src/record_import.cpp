// "导入记录": records appended from a text file of point pairs.
#include <mensura/calibration/record_file.h>
#include <mensura/dialog/calibration_dlg.h>

#include <fstream>

void CCalibrationDlg::OnImportRecords() {
  SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
  // "*.*" matches every file, with or without an extension.
  CFileDialog dialog(TRUE, "txt", "*.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "txt (*.txt)|*.*||", nullptr, 0,
                     TRUE);
  if (dialog.DoModal() != IDOK) return;
  {
    std::ifstream in(dialog.GetPathName().GetString());
    ReadRecordFile(in, m_pSet);
  }
  // One rebuild at the end shows the same rows as one per record would.
  RefreshList();
}
