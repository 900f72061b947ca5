/*
 * Connects client and paint device contexts to the image that holds a window's drawing. The
 * constructors attach the image; the destructors detach it first and then ask for the result to be
 * shown. A paint context also takes the collected invalid region as its clip and marks the window
 * validated, which PaintNow checks after WM_PAINT.
 */
#include "mensura/platform/paint_dc.h"

#include "control_common.h"
#include "mensura/platform/gdi_qt.h"
#include "window_state.h"

using namespace mensura::ui::detail;

namespace {

// The image a client context of the window draws into: the backing store of a
// window, or the overlay over a native control.
QImage* ClientImage(WindowState& s) {
  if (!s.control) {
    SyncBackingStore(s);
    return &s.backing;
  }
  // An area of zero size still gets one pixel, so the image is never null. A changed size drops
  // the old drawing and starts transparent.
  const QSize size = ClientAreaInWidget(s).size().expandedTo(QSize(1, 1));
  if (s.overlay.size() != size) {
    QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    mensura::gdi::ReleaseRaster(&s.overlay);
    s.overlay = fresh;
  }
  return &s.overlay;
}

void Show(HWND h) {
  WindowState* s = StateOf(h);
  if (!s || !s->widget) return;
  if (s->control) {
    s->overlayShown = true;
    RefreshOverlay(*s);
    s->control->OverlayChanged();
  } else if (!s->inPaintEvent) {
    // Inside a paint event an update would schedule another paint event, and the window would
    // repaint without end.
    s->widget->update(ClientAreaInWidget(*s));
  }
}

}  // namespace

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (WindowState* s = StateOf(m_hWnd)) mensura::gdi::AttachRaster(*this, ClientImage(*s));
}

CClientDC::~CClientDC() {
  mensura::gdi::AttachRaster(*this, nullptr);
  Show(m_hWnd);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  m_ps.hdc = this;
  WindowState* s = StateOf(m_hWnd);
  if (!s) return;
  QImage* image = ClientImage(*s);
  mensura::gdi::AttachRaster(*this, image);
  const QRegion region = s->invalid.intersected(QRect(QPoint(0, 0), image->size()));
  const QRect b = region.boundingRect();
  // QRect's right and bottom are inclusive, CRect's exclusive: a region 10 wide at 0 has right() 9
  // and becomes 10.
  m_ps.rcPaint = b.isEmpty() ? CRect() : CRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
  mensura::gdi::SetDeviceClip(*this, region);
  const bool erase = s->erasePending;
  // Painting validates at once: invalidations made while painting collect anew.
  s->invalid = QRegion();
  s->erasePending = false;
  s->validated = true;
  m_ps.fErase = FALSE;
  // The handler draws through this context, so it must be attached and clipped by now. fErase
  // stays TRUE only when the handler returns 0.
  if (erase)
    m_ps.fErase = Dispatch(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0) ? FALSE : TRUE;
}

CPaintDC::~CPaintDC() {
  mensura::gdi::AttachRaster(*this, nullptr);
  Show(m_hWnd);
}
