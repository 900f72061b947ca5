// viewhost: shows an image file in the graphics view with a few marks over
// it. Wheel zooms about the cursor, the middle button pans, the left button
// selects, moves, resizes and rotates the marks, Delete removes the
// selection and the arrow keys nudge it.
//
//   viewhost [--grab PICTURE.png] [IMAGE]
//
// --grab paints the window once, saves it and exits (for use without a screen:
// there it asks for Qt's offscreen platform itself).
#include <mensura/korvocommon.h>
#include <mensura/korvocommon/draw_bitmap.h>
#include <mensura/korvocommon/draw_rect.h>
#include <mensura/korvovis.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform_ui.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kFrameId = 1017;

// The top-level window: it owns the frame that hosts the view and receives
// the view's notifications (and, like the calibration dialog, ignores them).
class HostWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_VIEW_LBUTTONUP:
      case WM_VIEW_ZOOMED:
      case WM_VIEW_RBUTTONUP:
      case WM_VIEW_BRUSH:
        return 0;
      case WM_DESTROY:
        QApplication::quit();
        break;
      default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

CDrawRect* AddMark(CGraphicsDoc* doc, CGraphicsView* view, const CRect& imageRect, int type, COLORREF colour) {
  auto* mark = new CDrawRect(imageRect);
  mark->SetType(type);
  mark->SetOrigin(doc->GetOrigin());
  mark->MoveTo(CRect(imageRect) + doc->GetOrigin(), view);
  mark->SetLineColor(colour);
  doc->m_objects.AddTail(mark);
  view->InvalidateGraphic(mark);
  return mark;
}

const char kUsage[] =
    "usage: viewhost [--grab PICTURE.png] [IMAGE]\n"
    "  Shows IMAGE (or an empty picture) in the graphics view with a few marks.\n"
    "  --grab renders one frame to PICTURE.png and exits; it works without a display.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "viewhost: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether a window shown here reaches a screen: the offscreen and minimal
// platforms show nothing, and without a display the window layer falls back
// to them.
bool HasDisplay() {
  if (IsSet("QT_QPA_PLATFORM")) {
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    return platform.rfind("offscreen", 0) != 0 && platform.rfind("minimal", 0) != 0;
  }
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  const char* grabPath = nullptr;
  const char* imagePath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--grab") {
      if (i + 1 >= argc) return Usage("--grab needs a picture file name");
      grabPath = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else if (!imagePath) {
      imagePath = argv[i];
    } else {
      return Usage("one image only: '" + a + "' is one too many");
    }
  }

  // Without a screen a window would run unseen until killed.
  if (!grabPath && !HasDisplay()) {
    std::fprintf(stderr, "viewhost: no display to show the window on; use --grab picture.png to render one frame\n");
    return 1;
  }
  // One frame needs no screen: without a display it is rendered off screen.
  if (grabPath && !HasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  if (std::string why; !mensura::ui::EnsureApplication(&why)) {
    std::fprintf(stderr, "viewhost: %s\n", why.c_str());
    return 1;
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());

  // An image that cannot be read ends the program before any window opens.
  std::unique_ptr<VisImage> image;
  if (imagePath) {
    VisImage* loaded = nullptr;
    if (!CGraphicsView::LoadImageFile(&loaded, imagePath)) {
      std::fprintf(stderr, "viewhost: %s is not an image this program can read\n", imagePath);
      return 1;
    }
    image.reset(loaded);
  }

  HostWindow host;
  host.CreateEx(0, AfxRegisterWndClass(0, AfxGetApp()->LoadStandardCursor(IDC_ARROW)), "Mensura view host",
                WS_OVERLAPPEDWINDOW, 80, 60, 900, 700, nullptr, nullptr);
  // The frame fills the host's client area (the window size given above
  // includes the host's frame and caption).
  CRect hostClient;
  host.GetClientRect(&hostClient);
  CWnd frame;
  frame.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 8, hostClient.Width() - 16,
                 hostClient.Height() - 16, host.m_hWnd, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kFrameId)));

  // The document and the view, created the way the calibration dialog does.
  auto* doc = new CGraphicsDoc;
  doc->m_bAutoDelete = FALSE;
  auto* view = new CGraphicsView(&host);
  CCreateContext context;
  context.m_pCurrentDoc = doc;
  CRect client;
  frame.GetClientRect(&client);
  doc->SetViewRect(client);
  LPCTSTR viewClass =
      AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, AfxGetApp()->LoadStandardCursor(IDC_ARROW), nullptr,
                          AfxGetApp()->LoadIcon(20000));
  if (!view->CreateEx(0, viewClass, doc->GetTitle(), doc->GetViewStyle() | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      client.left, client.top, client.Width(), client.Height(), frame.m_hWnd, nullptr, &context)) {
    std::fprintf(stderr, "viewhost: the view window could not be created\n");
    delete doc;
    return 1;
  }
  view->OnInitialUpdate();
  view->ShowWindow(SW_SHOW);

  int width = 640, height = 480;
  if (image) {
    width = image->ImageWidth();
    height = image->ImageHeight();
    // Large images are scaled down to fit the view; small ones are not enlarged.
    CRect viewClient;
    view->GetClientRect(&viewClient);
    const double s =
        std::max(static_cast<double>(height) / viewClient.Height(), static_cast<double>(width) / viewClient.Width());
    if (s > 1.0) doc->m_zoom = 1.0 / s;
    view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  }

  // A few marks to try the selection tool on.
  AddMark(doc, view, CRect(width / 10, height / 10, width / 4, height / 4), GO_RECT, RGB(255, 0, 0));
  CDrawRect* turned =
      AddMark(doc, view, CRect(width / 3, height / 8, width / 2, height / 3), GO_ROTRECT, RGB(0, 200, 0));
  turned->SetAngle(0.35);
  AddMark(doc, view, CRect(width / 2, height / 2, width * 3 / 4, height * 2 / 3), GO_ELLIPSE, RGB(0, 128, 255));
  AddMark(doc, view, CRect(width / 8, height * 2 / 3, width / 3, height * 5 / 6), GO_LINE, RGB(255, 200, 0));

  host.ShowWindow(SW_SHOW);

  int rc = 0;
  if (grabPath) {
    view->SelectGraphic(turned, FALSE);
    view->UpdateWindow();
    QWidget* widget = mensura::ui::WidgetOf(&host);
    if (!widget || !widget->grab().save(QString::fromLocal8Bit(grabPath))) {
      std::fprintf(stderr, "viewhost: could not save %s\n", grabPath);
      rc = 1;
    }
    host.DestroyWindow();
  } else {
    rc = QApplication::exec();
  }
  delete doc;
  return rc;
}
