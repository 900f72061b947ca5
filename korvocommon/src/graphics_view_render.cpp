// CGraphicsView: image files into vision-library images, the image objects
// of the document, and the double-buffered paint.
#include <mensura/korvovis.h>
#include <mensura/platform_gdi.h>

#include <memory>
#include <typeinfo>
#include <utility>

#include "mensura/korvocommon/draw_bitmap.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"

namespace {

constexpr COLORREF kBackground = 0x808080;

// The logical rectangle of an image the document draws that will write
// every pixel under it, when the context maps without a world transform.
bool ImageCover(CGraphicsDoc& doc, CDC* dc, CRect& cover) {
  if (dc->GetGraphicsMode() == GM_ADVANCED) {
    XFORM x{};
    if (!dc->GetWorldTransform(&x) || x.eM11 != 1 || x.eM12 != 0 || x.eM21 != 0 || x.eM22 != 1 || x.eDx != 0 ||
        x.eDy != 0)
      return false;
  }
  POSITION pos = doc.m_images.GetHeadPosition();
  while (pos != nullptr) {
    const auto* image = dynamic_cast<const CDrawBitMap*>(doc.m_images.GetNext(pos));
    if (image == nullptr || typeid(*image) != typeid(CDrawBitMap) || !image->CoversPosition()) continue;
    cover = image->m_position;
    cover.NormalizeRect();
    return !cover.IsRectEmpty();
  }
  return false;
}

// Fills rect with the brush except inside cover (both logical), in up to four
// bands. The mapping is monotonic, so the bands and cover tile rect's device
// pixels exactly.
void FillAround(CDC* dc, const CRect& rect, const CRect& cover, CBrush* brush) {
  CRect inner;
  if (!inner.IntersectRect(rect, cover)) {
    dc->FillRect(rect, brush);
    return;
  }
  const CRect bands[4] = {
      CRect(rect.left, rect.top, rect.right, inner.top), CRect(rect.left, inner.bottom, rect.right, rect.bottom),
      CRect(rect.left, inner.top, inner.left, inner.bottom), CRect(inner.right, inner.top, rect.right, inner.bottom)};
  for (const CRect& band : bands)
    if (!band.IsRectEmpty()) dc->FillRect(band, brush);
}

}  // namespace

int CGraphicsView::LoadImageFile(VisImage** out, const char* path) {
  if (out == nullptr) return 0;
  std::unique_ptr<VisImage> image = mensura::gdi::ReadImageFile(path);
  if (!image) return 0;
  *out = image.release();
  return 1;
}

CDrawBitMap* CGraphicsView::AddImageObject(CRect rect, VisImage* img, int halfWidth, int halfHeight, BYTE showMarker,
                                           int markerKind) {
  if (img == nullptr) return nullptr;
  CGraphicsDoc* doc = GetDocument();

  auto* obj = new CDrawBitMap(rect, img);
  if (rect.IsRectNull()) obj->SizeToImage();
  obj->m_markerHalfWidth = halfWidth;
  obj->m_markerHalfHeight = halfHeight;
  obj->m_showMarker = showMarker;
  obj->m_markerKind = markerKind;

  const CPoint origin = doc->GetOrigin();
  obj->SetOrigin(origin);
  CRect position = obj->m_position;
  position.OffsetRect(origin);
  obj->MoveTo(position, nullptr);

  if (doc->m_images.GetCount() >= 2) delete doc->m_images.RemoveHead();
  doc->m_images.AddTail(obj);
  Invalidate(FALSE);
  return obj;
}

void CGraphicsView::OnDraw(CDC* pDC) {
  CGraphicsDoc* doc = GetDocument();
  ASSERT_VALID(doc);
  if (doc == nullptr) return;

  CRect client;
  pDC->GetClipBox(&client);
  client.NormalizeRect();
  client.InflateRect(5, 5);
  CRect rect = client;
  LogicalToDevice(rect);

  // Paint off screen into a bitmap the size of the invalid area, then copy
  // it in one transfer: no flicker while objects are dragged or the image
  // pans and zooms. A window's paint context needs no such bitmap: it draws
  // into the window's own off-screen backing store, which reaches the screen
  // in one piece when the paint ends, so a second bitmap would only add two
  // full copies of the picture to every paint.
  CDC memDC;
  CBitmap bitmap;
  CBitmap* oldBitmap = nullptr;
  CDC* drawDC = pDC;
  const bool backingStore = dynamic_cast<CPaintDC*>(pDC) != nullptr;
  if (!backingStore && !pDC->IsPrinting() && memDC.CreateCompatibleDC(pDC) &&
      bitmap.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height())) {
    OnPrepareDC(&memDC, nullptr);
    memDC.OffsetViewportOrg(-rect.left, -rect.top);
    oldBitmap = memDC.SelectObject(&bitmap);
    memDC.SetBrushOrg(rect.left % 8, rect.top % 8);
    memDC.IntersectClipRect(client);
    drawDC = &memDC;
  }

  CBrush background;
  if (!background.CreateSolidBrush(kBackground)) return;
  background.UnrealizeObject();
  // The window's own paint leaves out the background under an image that
  // covers its rectangle: the image writes each of those pixels anyway, and
  // filling them first costs a fifth of a paint at zoom 1 and above.
  CRect cover;
  if (backingStore && ImageCover(*doc, drawDC, cover))
    FillAround(drawDC, client, cover, &background);
  else
    drawDC->FillRect(client, &background);

  doc->Draw(drawDC, this);

  const CRect brush(m_ptBrush.x - m_nBrushHalfWidth, m_ptBrush.y - m_nBrushHalfHeight, m_ptBrush.x + m_nBrushHalfWidth,
                    m_ptBrush.y + m_nBrushHalfHeight);
  if (m_nBrushShape == 1)
    drawDC->Ellipse(brush);
  else if (m_nBrushShape == 2)
    drawDC->Rectangle(brush);

  if (drawDC == &memDC) {
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    pDC->SetMapMode(MM_TEXT);
    memDC.SetViewportOrg(0, 0);
    memDC.SetWindowOrg(0, 0);
    memDC.SetMapMode(MM_TEXT);
    pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(oldBitmap);
  } else if (backingStore) {
    // Overlays are drawn in client pixels, as after the copy above.
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    pDC->SetMapMode(MM_TEXT);
  }

  doc->DrawOverlays(pDC);
}

void CGraphicsView::DrawDotGrid(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  DeviceToLogical(client);
  pDC->SetROP2(R2_NOT);
  for (int x = 0; x < client.right; x += 100)
    for (int y = 0; y < client.bottom; y += 100) pDC->SetPixel(x, y, m_clrGrid);
  pDC->SetROP2(R2_COPYPEN);
}
