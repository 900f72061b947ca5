#include <mensura/dialog/calibration_dlg.h>
#include <mensura/dialog/numeric_locale.h>
#include <mensura/mensura.h>

extern "C" __attribute__((visibility("default"))) int WINAPI Show_MensuraWindow(CalibrationSet** ppSet) {
  if (ppSet == nullptr) return 0;
  // Windows need a Qt application; a host that has its own keeps it.
  if (!mensura::ui::EnsureApplication()) return 0;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CNumericLocaleScope cLocale;
  CCalibrationDlg dialog(nullptr);
  dialog.m_pSet = *ppSet;
  return dialog.DoModal() == IDOK ? 1 : 0;
}
