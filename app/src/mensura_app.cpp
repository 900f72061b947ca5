#include <mensura/mensura_app.h>

BEGIN_MESSAGE_MAP(CMensuraApp, CWinApp)
END_MESSAGE_MAP()

CMensuraApp::CMensuraApp() = default;

BOOL CMensuraApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

// The one application object of the module.
CMensuraApp theApp;
