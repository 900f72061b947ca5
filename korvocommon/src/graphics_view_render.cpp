// CGraphicsView: image files into vision-library images, the image objects
// of the document, and the double-buffered paint.
#include <mensura/korvovis.h>
#include <mensura/platform_gdi.h>

#include <memory>
#include <utility>

#include "mensura/korvocommon/draw_bitmap.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"

namespace {

constexpr COLORREF kBackground = 0x808080;

}  // namespace

int CGraphicsView::LoadImageFile(VisImage** out, const char* path) {
  if (out == nullptr || path == nullptr) return 0;
  CImage file;
  if (file.Load(path) != S_OK || file.IsNull()) return 0;
  // The image takes the decoded pixels as they are: 8-bit files as grey
  // levels (the stored value, a palette index for bitmaps), everything else
  // as colour. No copy is made for 8-, 24- and 32-bit files.
  ImagePixels pixels;
  if (!file.GetPixels(pixels)) return 0;
  std::unique_ptr<VisImage> image(create_image(nullptr));
  if (!image || !image->ShareBits(std::move(pixels.bits), pixels.height, pixels.width, pixels.bitCount == 8 ? 8 : 24,
                                  pixels.stride))
    return 0;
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
