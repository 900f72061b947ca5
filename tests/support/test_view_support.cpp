// The shared helpers of test_support.h.
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <filesystem>

#include "scratch_folder.h"
#include "test_support.h"

namespace mensura::test {

// The work sits in the initialiser of a local static, so it runs on the first call and later calls
// do nothing. Any helper or test can therefore call this without checking whether another did.
void EnsureGuiEnvironment() {
  static const bool ready = [] {
    mensura::ui::EnsureApplication();
    // Static because its address is handed over below: the metrics have to outlive this
    // initialiser.
    static const mensura::ui::test::ScreenMetrics screen{1920, 1080, 96, 96};
    mensura::ui::test::SetScreenMetricsOverride(&screen);
    // The view's cursors are resources of the module, found in its state.
    AfxSetModuleState(AfxGetStaticModuleState());
    return true;
  }();
  (void)ready;
}

// Makes the folder on first use but not the file. The same name gives the same path throughout a
// process.
std::string TempPath(const std::string& name) { return ScratchPath("mensura_korvocommon", name); }

std::string OutputPath(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

// The four view notifications are checked, recorded and answered with 0 here; every other message
// takes the base class's normal route.
LRESULT NotifyRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const char* name = nullptr;
  switch (message) {
    case WM_VIEW_LBUTTONUP:
      name = "WM_VIEW_LBUTTONUP";
      break;
    case WM_VIEW_ZOOMED:
      name = "WM_VIEW_ZOOMED";
      break;
    case WM_VIEW_RBUTTONUP:
      name = "WM_VIEW_RBUTTONUP";
      break;
    case WM_VIEW_BRUSH:
      name = "WM_VIEW_BRUSH";
      break;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
  EXPECT_EQ(wParam, 0u) << name;
  EXPECT_EQ(lParam, 0) << name;
  messages.push_back(message);
  // The view may write to the same log, which then shows how its handle messages and these
  // notifications interleave.
  if (sequence) sequence->push_back(name);
  return 0;
}

BEGIN_MESSAGE_MAP(RecordingView, CGraphicsView)
ON_MESSAGE(WM_TOOL_HANDLE, &RecordingView::OnToolHandle)
END_MESSAGE_MAP()

LRESULT RecordingView::OnToolHandle(WPARAM wParam, LPARAM lParam) {
  EXPECT_EQ(lParam, 0);
  toolHandles.push_back(static_cast<int>(wParam));
  // Handle 3 is logged as "WM_TOOL_HANDLE 3".
  if (sequence) sequence->push_back("WM_TOOL_HANDLE " + std::to_string(wParam));
  return 0;
}

ViewHost::ViewHost(CSize clientSize, bool caption) {
  // Has to come before the class registrations and window creations below, which need the
  // application and the module's resources.
  EnsureGuiEnvironment();
  // Stale drag state of an earlier test must not leak into this one.
  CDrawTool::s_currentKind = 0;
  CDrawTool::s_selectMode = CDrawTool::none;

  LPCTSTR ownerClass = AfxRegisterWndClass(0, AfxGetApp()->LoadStandardCursor(IDC_ARROW));
  // The sizes leave room for the borders: for a client size of 800 x 600 the owner is 840 x 660
  // and the frame 802 x 602, whose one-pixel border leaves 800 x 600 inside. The owner stays
  // hidden until the view is complete.
  EXPECT_TRUE(owner.CreateEx(0, ownerClass, "view host", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0,
                             clientSize.cx + 40, clientSize.cy + 60, nullptr, nullptr));
  // The frame that hosts the view, like control 1017 of the calibration dialog.
  EXPECT_TRUE(frame.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 8, clientSize.cx + 2,
                             clientSize.cy + 2, owner.m_hWnd, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(1017))));

  doc = new CGraphicsDoc;
  doc->m_bAutoDelete = FALSE;  // the host deletes it after the view
  // Set before the view's style is read from the document below.
  if (!caption) doc->m_placement.dwStyle = 0;
  view = new RecordingView(&owner);
  LPCTSTR viewClass =
      AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, AfxGetApp()->LoadStandardCursor(IDC_ARROW), nullptr,
                          AfxGetApp()->LoadIcon(20000));
  CCreateContext context;
  context.m_pCurrentDoc = doc;
  CRect client;
  frame.GetClientRect(&client);
  doc->SetViewRect(client);
  const DWORD style = doc->GetViewStyle() | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  EXPECT_TRUE(view->CreateEx(0, viewClass, doc->GetTitle(), style, client.left, client.top, client.Width(),
                             client.Height(), frame.m_hWnd, nullptr, &context));
  // Called by hand, since the frame here is a plain window that does not send a new view its
  // initial update.
  view->OnInitialUpdate();
  view->ShowWindow(SW_SHOW);
  owner.ShowWindow(SW_SHOW);
  Paint();
}

ViewHost::~ViewHost() {
  CDrawTool::s_currentKind = 0;
  // A test may end in the middle of a drag; the capture is given up while the window holding it
  // still exists.
  if (CWnd::GetCapture() != nullptr) ReleaseCapture();
  owner.DestroyWindow();  // the frame and the view go with it; the view deletes itself
  delete doc;
}

namespace {

// A missing widget records a test failure but does not stop the test, so callers still check for
// null before sending.
QWidget* Widget(CWnd* view) {
  QWidget* w = mensura::ui::WidgetOf(view);
  EXPECT_NE(w, nullptr);
  return w;
}

// Shared by the whole process rather than kept in ViewInput, because ViewHost makes a temporary
// ViewInput for each call and a member would be lost between press and release.
Qt::MouseButtons gButtons;  // held between a press and its release

// button is the one that changed, buttons the state after the change. sendEvent delivers
// synchronously, so the view's handlers have run by the time this returns.
void SendMouse(CWnd* view, QEvent::Type type, CPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods) {
  QWidget* w = Widget(view);
  if (!w) return;
  const QPointF local = mensura::ui::ClientToWidget(view, p);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

}  // namespace

Qt::MouseButtons ViewInput::HeldButtons() { return gButtons; }

void ViewInput::ForgetHeldButtons() { gButtons = Qt::NoButton; }

void ViewInput::Press(CPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  // Added before sending, as Qt counts the pressed button among those held: a right press during a
  // left drag reports both.
  gButtons |= button;
  SendMouse(m_view, QEvent::MouseButtonPress, p, button, gButtons, mods);
}

void ViewInput::Release(CPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  // Removed before sending, so releasing the only held button reports none.
  gButtons &= ~Qt::MouseButtons(button);
  SendMouse(m_view, QEvent::MouseButtonRelease, p, button, gButtons, mods);
}

// The held buttons come from the argument, not from gButtons: a drag written out by hand has to
// pass Qt::LeftButton with each move.
void ViewInput::Move(CPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  SendMouse(m_view, QEvent::MouseMove, p, Qt::NoButton, buttons, mods);
}

void ViewInput::DoubleClick(CPoint p, Qt::KeyboardModifiers mods) {
  // What the window system delivers: press, release, double click, release.
  Press(p, Qt::LeftButton, mods);
  Release(p, Qt::LeftButton, mods);
  // Sent directly with the button states written out, so gButtons stays as the release above left
  // it.
  SendMouse(m_view, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, mods);
  SendMouse(m_view, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
}

void ViewInput::Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods, int steps) {
  Press(from, Qt::LeftButton, mods);
  // Each point is computed from the start, so integer rounding does not add up and the last move
  // lands exactly on to. From x = 10 to 21 in 4 steps: 12, 15, 18, 21.
  for (int i = 1; i <= steps; ++i) {
    const CPoint p(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    Move(p, Qt::LeftButton, mods);
  }
  Release(to, Qt::LeftButton, mods);
}

void ViewInput::Wheel(CPoint p, int delta, Qt::KeyboardModifiers mods) {
  QWidget* w = Widget(m_view);
  if (!w) return;
  const QPointF local = mensura::ui::ClientToWidget(m_view, p);
  // The delta travels as the vertical angle; the pixel delta stays null, as with an ordinary
  // notched wheel.
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

void ViewInput::Key(int qtKey, Qt::KeyboardModifiers mods) {
  QWidget* w = Widget(m_view);
  if (!w) return;
  // Modifier keys go down first and up last, as on a keyboard.
  std::vector<int> modifierKeys;
  // Only Shift and Control get key events of their own; other modifiers appear just as flags on
  // the events.
  if (mods & Qt::ShiftModifier) modifierKeys.push_back(Qt::Key_Shift);
  if (mods & Qt::ControlModifier) modifierKeys.push_back(Qt::Key_Control);
  for (int k : modifierKeys) {
    QKeyEvent down(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &down);
  }
  QKeyEvent press(QEvent::KeyPress, qtKey, mods);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, mods);
  QApplication::sendEvent(w, &release);
  // Released in reverse: Shift+Control+A goes up as A, Control, Shift.
  for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
    QKeyEvent up(QEvent::KeyRelease, *it, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }
}

void ViewHost::Paint() { view->UpdateWindow(); }

// With repaintAll false only the areas already invalid are painted, so the picture shows whether
// the code under test invalidated enough.
QImage ViewHost::Render(bool repaintAll) {
  if (repaintAll) view->Invalidate(FALSE);
  Paint();
  const QImage* backing = mensura::ui::BackingStoreOf(view);
  // A deep copy, so later paints do not alter a picture a test keeps for comparison. Without a
  // backing store the result is a null image.
  return backing ? backing->copy() : QImage();
}

CDrawRect* AddRectObject(CGraphicsView* view, const CRect& rect, int type) {
  CGraphicsDoc* doc = view->GetDocument();
  auto* obj = new CDrawRect(rect);
  obj->SetType(type);
  const CPoint origin = doc->GetOrigin();
  obj->SetOrigin(origin);
  // Shifts the rectangle by the document's origin: (10, 10, 50, 40) with origin (5, 5) moves to
  // (15, 15, 55, 45).
  obj->MoveTo(CRect(rect) + origin, view);
  // The list holds the same pointer that is returned, so a caller must not delete it while it is
  // listed.
  doc->m_objects.AddTail(obj);
  view->InvalidateGraphic(obj);
  return obj;
}

std::unique_ptr<VisImage> MakeImage(int width, int height, COLORREF (*colour)(int x, int y)) {
  std::vector<BYTE> bgr;
  bgr.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      // Blue first, rows packed without padding: RGB(1, 2, 3) is stored as 3, 2, 1.
      bgr.insert(bgr.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
  std::unique_ptr<VisImage> image(create_image(nullptr));
  // Height comes before width here, the reverse of this function's own parameters.
  EXPECT_EQ(image->SetRGBData(bgr.data(), height, width), 1);
  return image;
}

// The grey level is x + y modulo 256, equal along each falling-x, rising-y diagonal: pixel (200,
// 60) has 260 & 255 = 4.
std::unique_ptr<VisImage> MakeGreyImage(int width, int height) {
  std::vector<BYTE> grey(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grey[static_cast<size_t>(y) * width + x] = static_cast<BYTE>((x + y) & 0xFF);
  std::unique_ptr<VisImage> image(create_image(nullptr));
  EXPECT_EQ(image->SetGrayData(grey.data(), height, width), 1);
  return image;
}

}  // namespace mensura::test
