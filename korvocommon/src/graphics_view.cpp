// CGraphicsView: construction, the coordinate model, zoom about the cursor,
// the origin and the scroll extent.
#include "mensura/korvocommon/graphics_view.h"

#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "view_math.h"

// Lets the framework create the view by class, which uses the default constructor; a view made
// that way starts without a notify window from its caller.
IMPLEMENT_DYNCREATE(CGraphicsView, CScrollView)

#define VIEW_TRACE(fmt, ...) TRACE("%s(%d): " fmt, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

CGraphicsView::CGraphicsView() = default;

CGraphicsView::CGraphicsView(CWnd* pNotifyWnd) : m_pNotifyWnd(pNotifyWnd) {}

CGraphicsView::~CGraphicsView() = default;

CGraphicsDoc* CGraphicsView::GetDocument() { return static_cast<CGraphicsDoc*>(m_pDocument); }

void CGraphicsView::AssertValid() const { CScrollView::AssertValid(); }

void CGraphicsView::Dump(CDumpContext& dc) const { CScrollView::Dump(dc); }

// Coordinates

void CGraphicsView::DeviceToLogical(CPoint& point) {
  // A fresh device context has no scroll offset or zoom. OnPrepareDC supplies both, so the
  // conversion matches what painting uses.
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.DPtoLP(&point);
}

void CGraphicsView::DeviceToLogical(CRect& rect) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.DPtoLP(&rect);
  // The mapping never flips an axis, so this holds as long as the caller passes an ordered
  // rectangle.
  ASSERT(rect.left <= rect.right && rect.top <= rect.bottom);
}

void CGraphicsView::LogicalToDevice(CPoint& point) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.LPtoDP(&point);
}

void CGraphicsView::LogicalToDevice(CRect& rect) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.LPtoDP(&rect);
  rect.NormalizeRect();
}

void CGraphicsView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  CScrollView::OnPrepareDC(pDC, pInfo);
  // World transforms, such as the one GetXForm fills in, work only in advanced graphics mode.
  if (pDC->GetGraphicsMode() != GM_ADVANCED) pDC->SetGraphicsMode(GM_ADVANCED);

  CGraphicsDoc* doc = GetDocument();
  if (doc == nullptr) return;
  const double zoom = doc->m_zoom;

  CSize total(mensura::korvocommon::detail::TruncToInt(doc->m_extent.cx * zoom),
              mensura::korvocommon::detail::TruncToInt(doc->m_extent.cy * zoom));
  if (total != m_sizeLastTotal) {
    // The new size is remembered before SetScrollSizes runs, so a nested call finds it unchanged
    // and does not start over.
    m_sizeLastTotal = total;
    const bool trimX = doc->m_bTrimScrollX != 0;
    const bool trimY = doc->m_bTrimScrollY != 0;
    // Takes 10 off but never goes below zero: 640 gives 630 and 8 gives 0. An axis without its
    // trim flag gets size 0 and does not scroll; with neither flag set, the scroll sizes stay as
    // they were.
    auto trimmed = [](int v) { return v > 10 ? v - 10 : 0; };
    if (trimX || trimY) {
      const CSize size(trimX ? trimmed(total.cx) : 0, trimY ? trimmed(total.cy) : 0);
      SetScrollSizes(MM_TEXT, size, sizeDefault, sizeDefault);
    }
    // The base class runs again so that the viewport origin follows the new scroll sizes.
    CScrollView::OnPrepareDC(pDC, pInfo);
  }

  // This must follow the base call, which sets its own mapping mode, and precede the extents,
  // which MM_TEXT ignores. A 1920 wide screen at zoom 1.5 gets window 1920 and viewport 2880, so
  // logical 100 lands 150 pixels from the origin.
  pDC->SetMapMode(MM_ANISOTROPIC);
  const CSize window(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
  pDC->SetWindowExt(window);
  pDC->SetViewportExt(mensura::korvocommon::detail::TruncToInt(window.cx * zoom),
                      mensura::korvocommon::detail::TruncToInt(window.cy * zoom));
}

void CGraphicsView::OnInitialUpdate() {
  CRect placement = GetDocument()->GetPlacementRect();
  placement.NormalizeRect();
  // Scrolling starts with an empty range; OnPrepareDC sets the real one once it knows the zoomed
  // extent.
  SetScrollSizes(MM_TEXT, CSize(0, 0), sizeDefault, sizeDefault);
  if (CWnd* parent = GetParent())
    parent->MoveWindow(placement.left, placement.top, placement.Width(), placement.Height(), TRUE);
}

// Zoom and origin

void CGraphicsView::MoveAllObjects(const CPoint& delta, const CPoint& newOrigin) {
  CGraphicsDoc* doc = GetDocument();
  // Overlays are not in this set, so they keep their coordinates when the image is panned or
  // zoomed.
  for (CGraphicsObjList* list : {&doc->m_objects, &doc->m_images, &doc->m_binPoints, &doc->m_auxObjects}) {
    POSITION pos = list->GetHeadPosition();
    while (pos != nullptr) {
      CGraphicsObj* obj = list->GetNext(pos);
      CRect position = obj->m_position;
      position.OffsetRect(delta);
      obj->MoveTo(position, this);
      obj->SetOrigin(newOrigin);
    }
  }
}

void CGraphicsView::ZoomAboutPoint(CPoint disp, double coefficient, double newZoom) {
  CGraphicsDoc* doc = GetDocument();

  // These two points and changeAfterOrg only feed the trace output; the actual move comes from
  // delta alone.
  CPoint changeBefore = disp;
  CPoint changeAfter = disp;
  {
    CClientDC dc(this);
    dc.DPtoLP(&changeBefore);
    OnPrepareDC(&dc, nullptr);
    dc.DPtoLP(&changeAfter);
  }

  // newZoom already includes the coefficient. The point under the cursor was at disp / old zoom
  // and is now at disp / newZoom, and delta is the difference. For disp.x = 110 going from zoom 1
  // to 1.1 it is 110 * -0.1 / 1.1 = -10: what stood at 110 moves to 100 and is again drawn at
  // pixel 110.
  const CPoint delta(mensura::korvocommon::detail::TruncToInt(disp.x * (1.0 - coefficient) / newZoom),
                     mensura::korvocommon::detail::TruncToInt(disp.y * (1.0 - coefficient) / newZoom));
  const CPoint oldOrigin = doc->GetOrigin();
  const CPoint changeAfterOrg(mensura::korvocommon::detail::TruncToInt(oldOrigin.x * coefficient),
                              mensura::korvocommon::detail::TruncToInt(oldOrigin.y * coefficient));

  VIEW_TRACE("\n------------------------------------------------\n");
  VIEW_TRACE("coefficient = %f \n", coefficient);
  VIEW_TRACE("---disp.x=%d,disp.y=%d, \n", static_cast<int>(disp.x), static_cast<int>(disp.y));
  VIEW_TRACE("---changebefore.x=%d,changebefore.y=%d, \n", static_cast<int>(changeBefore.x),
             static_cast<int>(changeBefore.y));
  VIEW_TRACE("---changeafter.x=%d,changeafter.y=%d, \n", static_cast<int>(changeAfter.x),
             static_cast<int>(changeAfter.y));
  VIEW_TRACE("---delta.x=%d,delta.y=%d, \n", static_cast<int>(delta.x), static_cast<int>(delta.y));
  VIEW_TRACE("---changeafter_org_point.x=%d,changeafter_org_point.y=%d, \n", static_cast<int>(changeAfterOrg.x),
             static_cast<int>(changeAfterOrg.y));

  // Origin and objects shift by the same delta, so positions relative to the image stay the same.
  const CPoint newOrigin = oldOrigin + delta;
  doc->SetOrigin(newOrigin);

  POSITION pos = doc->m_images.GetHeadPosition();
  while (pos != nullptr) {
    const CRect r = doc->m_images.GetNext(pos)->m_position;
    VIEW_TRACE("---position.tx=%d,position.ty=%d, \n", static_cast<int>(r.left), static_cast<int>(r.top));
    VIEW_TRACE("---position.bx=%d,position.by=%d, \n", static_cast<int>(r.right), static_cast<int>(r.bottom));
    VIEW_TRACE("---move x=%d,move y=%d, \n", static_cast<int>(delta.x), static_cast<int>(delta.y));
  }
  MoveAllObjects(delta, newOrigin);
  VIEW_TRACE("\n------------------------------------------------\n");
}

void CGraphicsView::ResetOrigin() {
  CGraphicsDoc* doc = GetDocument();
  const CPoint origin = doc->GetOrigin();
  // Shifting by the negated origin brings the objects back to plain image coordinates.
  MoveAllObjects(-origin, CPoint(0, 0));
  doc->SetOrigin(CPoint(0, 0));
}

void CGraphicsView::SetScrollExtent(int cx, int cy) {
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  // The size scales with screen resolution: at 96 dots per inch, 2000 becomes 960. MulDiv uses a
  // 64-bit product, so large extents don't overflow on the way.
  const CSize size(MulDiv(cx, screen.GetDeviceCaps(LOGPIXELSX), 200),
                   MulDiv(cy, screen.GetDeviceCaps(LOGPIXELSY), 200));
  SetScrollSizes(MM_TEXT, size, sizeDefault, sizeDefault);
  GetDocument()->UpdateAllViews(nullptr, GVH_REPAINT_ALL, nullptr);
}
