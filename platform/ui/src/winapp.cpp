/*
 * Keeps two module states, one for the process and one for this module, and a current pointer that
 * the AFX_MAINTAIN_STATE2 guard switches and puts back; nested guards must therefore end in
 * reverse order. A CWinApp takes a free state when constructed, and its InitInstance runs the
 * first time a guard enters that state. The window class registry is searched by both
 * AfxRegisterWndClass and ResolveClass, and EnsureApplication makes the Qt application on demand.
 */
#include <QApplication>
#include <QFont>
#include <clocale>
#include <cstdio>
#include <deque>

#include "display_check.h"
#include "mensura/platform/trace.h"
#include "module_state.h"
#include "window_state.h"

namespace {

// Like ModuleState, allocated once and not deleted, so that the destructor of a global app object
// still finds it during static destruction.
AFX_MODULE_STATE& ProcessState() {
  static AFX_MODULE_STATE* state = [] {
    auto* s = new AFX_MODULE_STATE;
    s->name = "process";
    return s;
  }();
  return *state;
}

AFX_MODULE_STATE& ModuleState() {
  static AFX_MODULE_STATE* state = [] {
    auto* s = new AFX_MODULE_STATE;
    s->name = "mensura";
    return s;
  }();
  return *state;
}

AFX_MODULE_STATE*& Current() {
  static AFX_MODULE_STATE* current = nullptr;
  return current;
}

// The flag is set before InitInstance, so a guard opened inside InitInstance does not start it
// again. Without an app the flag stays false, and a later guard tries again.
void InitialiseApp(AFX_MODULE_STATE* state) {
  if (!state->app || state->appInitialised) return;
  state->appInitialised = true;
  state->app->InitInstance();
}

// Windows fonts named by templates and LOGFONTs, mapped to fonts that exist here.
void InstallFontSubstitutes() {
  const QStringList substitutes = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"};
  for (const char* face : {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma",
                           "SimSun", "宋体", "Microsoft YaHei", "微软雅黑"})
    QFont::insertSubstitutions(QString::fromUtf8(face), substitutes);
}

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return Current() ? Current() : &ProcessState(); }
AFX_MODULE_STATE* AfxGetStaticModuleState() { return &ModuleState(); }
AFX_MODULE_STATE* AfxGetAppModuleState() { return &ProcessState(); }

// Returns the state in force before, never null, which the guard keeps for its destructor; a null
// argument selects the process state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  Current() = state ? state : &ProcessState();
  return previous;
}

// The switch happens first, in the initialiser, so InitInstance already runs with its own state
// current.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevState(AfxSetModuleState(state)) {
  InitialiseApp(AfxGetModuleState());
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevState); }

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName ? lpszAppName : "") {
  m_pszAppName = m_strAppName.GetString();
  // The first app takes the module state and the next the process state; with both taken, a
  // further app belongs to neither.
  AFX_MODULE_STATE* home = ModuleState().app ? &ProcessState() : &ModuleState();
  if (!home->app) home->app = this;
}

CWinApp::~CWinApp() {
  for (AFX_MODULE_STATE* s : {&ModuleState(), &ProcessState()})
    if (s->app == this) {
      // Clearing the flag too lets an app that takes this state later have its own InitInstance
      // run.
      s->app = nullptr;
      s->appInitialised = false;
    }
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return mensura::ui::detail::ModuleCursor(static_cast<int>(nIDResource));
}
HCURSOR CWinApp::LoadCursor(LPCTSTR name) const {
  return IS_INTRESOURCE(name) ? LoadCursor(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }
HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return mensura::ui::detail::ModuleIcon(static_cast<int>(nIDResource));
}
HICON CWinApp::LoadIcon(LPCTSTR name) const {
  return IS_INTRESOURCE(name) ? LoadIcon(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
}

CWinApp* AfxGetApp() {
  if (CWinApp* app = AfxGetModuleState()->app) return app;
  if (CWinApp* app = ModuleState().app) return app;
  static CWinApp* fallback = [] {
    // A stand-in so that callers never get null; it belongs to no state.
    auto* app = new CWinApp("mensura");
    for (AFX_MODULE_STATE* s : {&ModuleState(), &ProcessState()})
      if (s->app == app) s->app = nullptr;
    return app;
  }();
  return fallback;
}

HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(AfxGetModuleState()); }
HINSTANCE AfxGetResourceHandle() { return reinterpret_cast<HINSTANCE>(AfxGetModuleState()); }

namespace mensura::ui::detail {

namespace {

// A deque, because push_back leaves references to its elements valid: ResolveClass and DialogClass
// hand out pointers into it.
std::deque<WndClass>& Classes() {
  static std::deque<WndClass>* classes = new std::deque<WndClass>;
  return *classes;
}

struct ControlClass {
  const char* name;
  WindowKind kind;
};
constexpr ControlClass kControlClasses[] = {
    {"Button", WindowKind::Button},
    {"Edit", WindowKind::Edit},
    {"Static", WindowKind::Static},
    {"SysListView32", WindowKind::List},
};

}  // namespace

const WndClass* DialogClass() {
  static const WndClass* cls = [] {
    WndClass c;
    c.name = "#32770";
    c.style = CS_DBLCLKS | CS_SAVEBITS;
    c.cursor = StandardCursor(32512);
    c.background = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    Classes().push_back(c);
    return &Classes().back();
  }();
  return cls;
}

bool ResolveClass(LPCTSTR name, WindowKind* kind, const WndClass** cls) {
  *cls = nullptr;
  if (!name || IS_INTRESOURCE(name)) {
    // CWnd::Create without a class: the framework's plain window class.
    name = AfxRegisterWndClass(CS_DBLCLKS, StandardCursor(32512));
  }
  for (const ControlClass& c : kControlClasses)
    if (CString(name).CompareNoCase(c.name) == 0) {
      *kind = c.kind;
      return true;
    }
  // Handled before the search below, where the entry DialogClass adds would come out as Generic.
  if (CString(name) == "#32770") {
    *kind = WindowKind::Dialog;
    *cls = DialogClass();
    return true;
  }
  for (const WndClass& c : Classes())
    if (c.name == name) {
      *kind = WindowKind::Generic;
      *cls = &c;
      return true;
    }
  return false;
}

}  // namespace mensura::ui::detail

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  using mensura::ui::detail::Classes;
  // The same four values give the same class and name, so repeated calls add no entries. The
  // prefix test keeps the dialog class out of the match.
  for (const auto& c : Classes())
    if (c.style == nClassStyle && c.cursor == hCursor && c.background == hbrBackground && c.icon == hIcon &&
        c.name.Left(4) == "Afx:")
      return c.name;
  mensura::ui::detail::WndClass c;
  c.name.Format("Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                static_cast<void*>(hIcon));
  c.style = nClassStyle;
  c.cursor = hCursor;
  c.background = hbrBackground;
  c.icon = hIcon;
  Classes().push_back(c);
  return Classes().back().name;
}

namespace mensura::ui {

bool EnsureApplication(std::string* why) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(app)) {
      if (why) *why = "a non-GUI Qt application runs: no windows can be made";
      TRACE("a non-GUI Qt application runs: no windows can be made\n");
      return false;
    }
    static const bool once = (InstallFontSubstitutes(), true);
    (void)once;
    detail::InstallApplicationHooks();
    return true;
  }
  // Checked first, since QApplication ends the process when it cannot open a display.
  const std::string problem = detail::DisplayProblem();
  if (!problem.empty()) {
    if (why) *why = problem;
    return false;
  }
  detail::QuietRuntimeDirectory();
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "mensura";
  static char* argv[] = {name, nullptr};
  // Qt sets every locale category from the environment; the host's numbers
  // (printf, strtod) stay in the numeric locale the host had, "C" unless it
  // chose another, so that "0.035" is not printed "0,035" under de_DE.
  const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  new QApplication(argc, argv);  // lives until the process ends
  std::setlocale(LC_NUMERIC, numeric.c_str());
  detail::EndDisplayCheck();
  // The instance exists now, so this call takes the branch above, which installs the font
  // substitutes and hooks, and goes no deeper.
  return EnsureApplication(why);
}

bool EnsureApplication() {
  std::string why;
  if (EnsureApplication(&why)) return true;
  // Each reason is said once: every window the caller then tries to make
  // fails the same way.
  static std::string said;
  if (why != said) std::fprintf(stderr, "mensura: %s\n", why.c_str());
  said = why;
  return false;
}

}  // namespace mensura::ui
