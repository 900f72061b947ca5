// CMensuraApp: the module's application object, one global instance made when
// the library is loaded.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older
#include <mensura/platform_ui.h>

class CMensuraApp : public CWinApp {
 public:
  CMensuraApp();
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
