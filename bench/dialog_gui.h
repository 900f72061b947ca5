// The window layer made ready once for the benchmarks that open the
// calibration dialog without a host: the application object, and the
// module's state, where the dialog finds its resources.
#pragma once

#include <mensura/platform_ui.h>

namespace mensura::test {

inline void EnsureDialogGui() {
  static const bool ready = [] {
    mensura::ui::EnsureApplication();
    AfxSetModuleState(AfxGetStaticModuleState());
    return true;
  }();
  (void)ready;
}

}  // namespace mensura::test
