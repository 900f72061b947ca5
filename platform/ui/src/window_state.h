// The state behind a window handle, shared by the window layer's sources.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "mensura/platform/dc.h"
#include "mensura/platform/wnd.h"

class CDC;

namespace mensura::ui::detail {

enum class WindowKind { Generic, Dialog, Button, Edit, Static, List };

// A registered window class.
struct WndClass {
  CString name;
  UINT style = 0;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
};

struct WindowState;

// The native behaviour of a control class (button, edit, static, list):
// its Qt widget, its client area and its default message processing.
class ControlBackend {
 public:
  virtual ~ControlBackend() = default;
  virtual QWidget* Widget() const = 0;
  // The client area in widget coordinates.
  virtual QRect ClientArea() const { return Widget()->contentsRect(); }
  // Default processing of the control class; false when the message is not its own.
  virtual bool Handle(WindowState& state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual void SetText(const CString& text) = 0;
  virtual CString Text() const = 0;
  // Called when the overlay (what client DCs drew over the control) changed.
  virtual void OverlayChanged() {}
};

struct WindowState {
  HWND Handle() { return reinterpret_cast<HWND>(this); }

  std::uint64_t serial = 0;       // tells apart windows that reuse a freed address
  CWnd* owner = nullptr;          // gets the messages
  std::unique_ptr<CWnd> wrapper;  // FromHandle's object when nothing else is attached
  QPointer<QWidget> widget;
  WindowKind kind = WindowKind::Generic;
  const WndClass* cls = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT id = 0;
  HWND parent = nullptr;  // WS_CHILD: the parent; otherwise the owner window
  CString text;
  std::unique_ptr<ControlBackend> control;

  // Generic windows and dialogs paint into their own backing store.
  QImage backing;
  QRegion invalid;  // client coordinates
  bool erasePending = false;
  bool inPaintEvent = false;
  bool validated = false;  // a CPaintDC ran since WM_PAINT was sent
  QMargins nonClient;      // frame and caption the layer draws for child windows

  // Native controls: what client device contexts drew over them.
  QImage overlay;
  bool overlayShown = false;  // the overlay holds a drawing that is on screen

  std::vector<std::unique_ptr<CDC>> dcs;  // from GetDC, until ReleaseDC
  bool destroying = false;
};

// Reaches the protected parts of CWnd.
struct WindowAccess {
  static void PostNcDestroy(CWnd* w) { w->PostNcDestroy(); }
};

// Marks a widget as the widget of a window (for GetFocus and the like).
void TagWidget(QWidget* w, HWND h);

// The state of a live window, or null.
WindowState* StateOf(HWND hWnd);
WindowState* StateOf(const CWnd* wnd);
// The window whose widget is w or contains it, or null.
WindowState* StateOfWidget(const QWidget* w);
// Every live window in creation order.
const std::vector<WindowState*>& AllWindows();

// Registers a new state and returns it (owned by the registry).
WindowState* NewWindow();
// Destroys the window, its children and owned windows (WM_DESTROY,
// WM_NCDESTROY, PostNcDestroy) and frees the state.
void DestroyWindowTree(WindowState* state);

// Creates a window for owner (null: the window gets a wrapper object).
// Returns null on failure (a trace line says why).
HWND CreateWindowFor(CWnd* owner, DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                     int cx, int cy, HWND parent, HMENU idOrMenu, LPVOID param);

// Sends a message to the window's object. Returns 0 for a dead handle.
LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The object that handles the window's messages (its owner or its wrapper).
CWnd* TargetOf(WindowState& state);
// The message being handled now by a window procedure, for CWnd::Default.
struct CurrentMessage {
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
const CurrentMessage* CurrentMessageOf();

// Default processing of the window's class.
LRESULT DefaultProcessing(WindowState& state, UINT message, WPARAM wParam, LPARAM lParam);

// Geometry: the client area in widget coordinates, and its origin on the screen.
QRect ClientAreaInWidget(const WindowState& state);
QPoint ClientOriginOnScreen(const WindowState& state);
// Frame reported around the client area of a top-level window.
QMargins ReportedFrame(const WindowState& state);
// Sets the window rectangle: parent client coordinates for children, screen
// coordinates for top-level windows.
void PlaceWindow(WindowState& state, int x, int y, int cx, int cy);
// Keeps the backing store the size of the client area (invalidating all).
void SyncBackingStore(WindowState& state);

// Invalidation of client rectangles (null: all).
void InvalidateClient(WindowState& state, const QRect* rect, bool erase);
// Sends WM_PAINT now if anything is invalid.
void PaintNow(WindowState& state);

// Sends WM_COMMAND or WM_NOTIFY from a control to its parent.
LRESULT NotifyParentCommand(WindowState& control, UINT code);
LRESULT NotifyParent(WindowState& control, NMHDR& header);

// Mouse flags of the current buttons and modifiers.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Virtual key of a Qt key; 0 when there is none.
int VirtualKeyOf(int qtKey);

// Application-wide hooks: cursor restoration on mouse moves, key state.
void InstallApplicationHooks();

// Creates the Qt widget and backend of a control class.
std::unique_ptr<ControlBackend> CreateButtonBackend(WindowState& state, QWidget* parent);
std::unique_ptr<ControlBackend> CreateEditBackend(WindowState& state, QWidget* parent);
std::unique_ptr<ControlBackend> CreateStaticBackend(WindowState& state, QWidget* parent);
std::unique_ptr<ControlBackend> CreateListBackend(WindowState& state, QWidget* parent);
// The widget of a generic window or dialog.
QWidget* CreateGenericWidget(WindowState& state, QWidget* parent);

// Looks a class name up: a registered class, or a control class.
bool ResolveClass(LPCTSTR name, WindowKind* kind, const WndClass** cls);
const WndClass* DialogClass();

// Qt <-> UTF-8
QString ToQ(const char* s);
CString FromQ(const QString& s);

}  // namespace mensura::ui::detail
