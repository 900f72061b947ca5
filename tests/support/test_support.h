// Shared helpers of the graphics framework's tests: the GUI environment
// (Qt application, a 1920 x 1080 screen at 96 dpi, the module's resources)
// and a view hosted as the calibration dialog hosts it, driven with real Qt
// mouse, wheel and key events at client points.
#pragma once

#include <gtest/gtest.h>
#include <mensura/korvocommon.h>
#include <mensura/korvocommon/draw_bitmap.h>
#include <mensura/korvocommon/draw_rect.h>
#include <mensura/korvovis.h>
#include <mensura/platform.h>
#include <mensura/platform_gdi.h>
#include <mensura/platform_ui.h>

#include <QImage>
#include <QPoint>
#include <Qt>
#include <memory>
#include <string>
#include <vector>

#include "test_printers.h"

namespace mensura::test {

// Creates the Qt application once, stands the tests on a 1920 x 1080 screen
// at 96 dpi and enters the module's state, so that its cursors load.
void EnsureGuiEnvironment();

// The selection tool, which keeps the drag in progress of every tool.
inline CSelectTool& SelectTool() { return *static_cast<CSelectTool*>(CDrawTool::FindTool(0)); }

// A path in a per-process scratch folder.
std::string TempPath(const std::string& name);
// A path in the folder the tests run in (the build tree under CTest).
std::string OutputPath(const std::string& name);

// The owner window of the view: records the notifications in order.
class NotifyRecorder : public CWnd {
 public:
  std::vector<UINT> messages;
  // When set, also gets the name of every notification.
  std::vector<std::string>* sequence = nullptr;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A view that also records the WM_TOOL_HANDLE messages the selection tool
// sends to its own window.
class RecordingView : public CGraphicsView {
 public:
  explicit RecordingView(CWnd* notify) : CGraphicsView(notify) {}
  std::vector<int> toolHandles;
  // When set, also gets "WM_TOOL_HANDLE <n>" for every message.
  std::vector<std::string>* sequence = nullptr;

 protected:
  afx_msg LRESULT OnToolHandle(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// Operator input at client points of a view window (the view of a ViewHost,
// or the one the calibration dialog hosts), sent as real Qt mouse, wheel and
// key events. Buttons pressed and not yet released are remembered for the
// moves and presses that follow, as the window system reports them.
class ViewInput {
 public:
  explicit ViewInput(CWnd* view) : m_view(view) {}

  void Press(CPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void Release(CPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier);
  // A move with the given buttons held.
  void Move(CPoint p, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void DoubleClick(CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier);
  // Press, moves in steps, release.
  void Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4);
  // One wheel notch is +-120.
  void Wheel(CPoint p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);

  // The buttons pressed and not released since.
  static Qt::MouseButtons HeldButtons();
  // The window that held them is gone: none are held any more.
  static void ForgetHeldButtons();

 private:
  CWnd* m_view;
};

// A rectangle object at rect (image coordinates) in the document's objects,
// placed at the origin like the view's display operations place marks.
CDrawRect* AddRectObject(CGraphicsView* view, const CRect& rect, int type = GO_RECT);

// A document and a view inside a frame window, set up like the calibration
// dialog does it: the view is created with CreateEx in the frame with the
// registered class and a creation context naming the document, and gets
// its initial update; the frame then has the view's client size.
class ViewHost {
 public:
  // With caption false the view has no caption of its own, so that its
  // client area is the frame's whole client area of clientSize.
  explicit ViewHost(CSize clientSize = CSize(800, 600), bool caption = true);
  ~ViewHost();
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  CGraphicsDoc* doc = nullptr;    // owned
  RecordingView* view = nullptr;  // deletes itself with its window
  NotifyRecorder owner;
  CWnd frame;

  // The view's handle messages and the owner's notifications go to one log.
  void SetSequence(std::vector<std::string>* log) {
    view->sequence = log;
    owner.sequence = log;
  }

  // Operator input at client points of the view (see ViewInput).
  void Press(CPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ViewInput(view).Press(p, button, mods);
  }
  void Release(CPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ViewInput(view).Release(p, button, mods);
  }
  void Move(CPoint p, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ViewInput(view).Move(p, buttons, mods);
  }
  void DoubleClick(CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) { ViewInput(view).DoubleClick(p, mods); }
  void Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4) {
    ViewInput(view).Drag(from, to, mods, steps);
  }
  void Wheel(CPoint p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ViewInput(view).Wheel(p, delta, mods);
  }
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) { ViewInput(view).Key(qtKey, mods); }

  // Paints whatever is invalid now.
  void Paint();
  // The view's client area as painted, after a full repaint unless told not to.
  QImage Render(bool repaintAll = true);

  // AddRectObject in this host's view.
  CDrawRect* AddRect(const CRect& rect, int type = GO_RECT) { return AddRectObject(view, rect, type); }
};

// A 24-bit image of width x height whose pixel (x, y) is colour(x, y).
std::unique_ptr<VisImage> MakeImage(int width, int height, COLORREF (*colour)(int x, int y));
// An 8-bit image filled with a grey ramp.
std::unique_ptr<VisImage> MakeGreyImage(int width, int height);

}  // namespace mensura::test
