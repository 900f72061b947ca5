/*
 * Exports the two C entry points that open the calibration dialog modally. Both funnel into
 * RunDialog, which checks the argument, makes sure a Qt application exists, and only then builds
 * the dialog. The Ex variant first translates the host's options structure into the dialog's
 * extensions, reading it through Field so that hosts compiled with a shorter structure still work.
 */
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/mensura.h>

#include <cstddef>
#include <cstring>

namespace {

// A field counts when the host's structure is large enough to hold it.
template <typename T>
T Field(const MensuraOptions* options, std::size_t offset) {
  T value{};
  // With size 8, subPixel at offset 4 is read (8 >= 4 + 4), but showResiduals at offset 8 needs 12
  // and stays 0. Testing before copying keeps the read inside the host's memory.
  if (options->size >= offset + sizeof(T))
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(options) + offset, sizeof(T));
  return value;
}

int RunDialog(CalibrationSet** ppSet, const CCalibrationDlg::Extensions& extensions) {
  if (ppSet == nullptr) return 0;
  // Windows need a Qt application; a host that has its own keeps it.
  if (!mensura::ui::EnsureApplication()) return 0;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CCalibrationDlg dialog(nullptr);
  // Only the pointer's value is handed over; *ppSet itself is not written here.
  dialog.m_pSet = *ppSet;
  dialog.m_extensions = extensions;
  return dialog.DoModal() == IDOK ? 1 : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int WINAPI Show_MensuraWindow(CalibrationSet** ppSet) {
  return RunDialog(ppSet, CCalibrationDlg::Extensions{});
}

extern "C" __attribute__((visibility("default"))) int WINAPI Show_MensuraWindowEx(CalibrationSet** ppSet,
                                                                                  const MensuraOptions* options) {
  CCalibrationDlg::Extensions extensions;
  if (options != nullptr) {
    extensions.subPixel = Field<int32_t>(options, offsetof(MensuraOptions, subPixel)) != 0;
    extensions.residuals = Field<int32_t>(options, offsetof(MensuraOptions, showResiduals)) != 0;
    extensions.warn = Field<int32_t>(options, offsetof(MensuraOptions, warnBeforeConfirm)) != 0;
    extensions.maxRmsWorld = Field<double>(options, offsetof(MensuraOptions, maxRmsWorld));
    if (!(extensions.maxRmsWorld > 0)) extensions.maxRmsWorld = 0;  // NaN and negatives: no limit
    extensions.reportImageErrors = Field<int32_t>(options, offsetof(MensuraOptions, reportImageErrors)) != 0;
    extensions.autoDetect = Field<int32_t>(options, offsetof(MensuraOptions, autoDetect)) != 0;
  }
  return RunDialog(ppSet, extensions);
}
