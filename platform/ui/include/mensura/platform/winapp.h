// The application object, module states and window classes.
//
// Module states: the host runs under the process state; this module (the
// libraries built on this layer) has its own, AfxGetStaticModuleState(). The
// module's resources (dialog templates, icons, cursors) are registered with
// the module's state, and resource look-ups search the *current* state only,
// so code entered from a host switches first:
//
//   int WINAPI Show_MensuraWindow(CalibrationSet** set) {
//     AFX_MANAGE_STATE(AfxGetStaticModuleState());  // restored at every exit
//     ...
//   }
//
// Tests that load module resources directly switch the same way.
#pragma once

#include <string>

#include "cursor.h"
#include "msgmap.h"

struct AFX_MODULE_STATE;

// The current state of this thread (the process state until switched).
AFX_MODULE_STATE* AfxGetModuleState();
// This module's own state.
AFX_MODULE_STATE* AfxGetStaticModuleState();
// The host process's state.
AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes state current (null: the process state) and returns the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Switches to a module state for its lifetime and restores the previous state
// on destruction, on every exit path. Entering a state whose application has
// not been initialised yet runs its InitInstance once.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevState;
};
#define MENSURA_CONCAT_(a, b) a##b
#define MENSURA_CONCAT(a, b) MENSURA_CONCAT_(a, b)
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 MENSURA_CONCAT(mensuraManageState_, __LINE__)(p)

class CWnd;

// The module's application object. One global instance registers itself with
// the module's state when constructed (a second one goes to the process
// state). InitInstance runs when the module's state is first entered.
class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  // A cursor resource of the current module state, by number; null (with a
  // trace line) when there is none.
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  // IDC_ARROW, IDC_CROSS, IDC_SIZEALL ...; null for an unknown name.
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCTSTR lpszResourceName) const;

  CString m_strAppName;
  LPCTSTR m_pszAppName = nullptr;
  CWnd* m_pMainWnd = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The application of the current module state; the module's one when the
// current state has none; never null (a default application serves last).
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Registers a window class and returns its name (stable for the process).
// The same arguments give the same name. hCursor is set over the window
// whenever the mouse moves into it; hbrBackground fills on WM_ERASEBKGND;
// CS_DBLCLKS makes double clicks arrive as WM_xBUTTONDBLCLK.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

namespace mensura::ui {

// Makes sure a Qt GUI application exists: creates one when the host has none
// (and keeps the process's numeric locale as it was: Qt would set it from
// the environment).
// Returns false, with the reason in why, when none can be made:
// - a non-GUI Qt application already runs;
// - there is no display (neither DISPLAY nor WAYLAND_DISPLAY set) and no
//   platform was asked for: windows nobody sees would wait for ever. A host
//   that wants windows off screen asks for them with
//   QT_QPA_PLATFORM=offscreen;
// - the X server DISPLAY names cannot be reached ("cannot connect to display
//   :99"), where Qt would end the process.
bool EnsureApplication(std::string* why);
// The same; a failure is said once on stderr ("mensura: no display ...").
bool EnsureApplication();

}  // namespace mensura::ui
