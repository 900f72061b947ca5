// CGraphicsView: image files into vision-library images, the image objects
// of the document, and the double-buffered paint.
#include <mensura/korvovis.h>
#include <mensura/platform_gdi.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "mensura/korvocommon/draw_bitmap.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"

namespace {

constexpr COLORREF kBackground = 0x808080;

// 5-bit channel to 8 bits, spreading the top bits into the bottom ones.
inline BYTE Expand5(unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }

// Packed B, G, R rows of a decoded file of any depth but 8 bits. Returns
// false for a depth this reader does not know.
bool ToBgr(const CImage& image, std::vector<BYTE>& out) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int bpp = image.GetBPP();
  const int pitch = image.GetPitch();
  const auto* top = static_cast<const BYTE*>(image.GetBits());

  std::vector<RGBQUAD> palette;
  if (bpp == 1 || bpp == 4) {
    palette.resize(static_cast<size_t>(image.GetMaxColorTableEntries()));
    if (!palette.empty()) image.GetColorTable(0, static_cast<UINT>(palette.size()), palette.data());
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    return false;
  }

  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  BYTE* dst = out.data();
  for (int r = 0; r < height; ++r) {
    const BYTE* row = top + static_cast<std::ptrdiff_t>(r) * pitch;
    for (int c = 0; c < width; ++c, dst += 3) {
      switch (bpp) {
        case 24:
        case 32: {
          const BYTE* px = row + static_cast<std::ptrdiff_t>(c) * (bpp / 8);
          dst[0] = px[0];
          dst[1] = px[1];
          dst[2] = px[2];
          break;
        }
        case 16: {
          const unsigned v = row[2 * c] | (row[2 * c + 1] << 8);
          dst[0] = Expand5(v & 0x1F);
          dst[1] = Expand5((v >> 5) & 0x1F);
          dst[2] = Expand5((v >> 10) & 0x1F);
          break;
        }
        default: {  // 1 or 4 bits: palette indices, most significant bits first
          const int perByte = 8 / bpp;
          const unsigned byte = row[c / perByte];
          const int shift = 8 - bpp * (c % perByte + 1);
          const unsigned index = (byte >> shift) & ((1u << bpp) - 1);
          if (index < palette.size()) {
            dst[0] = palette[index].rgbBlue;
            dst[1] = palette[index].rgbGreen;
            dst[2] = palette[index].rgbRed;
          } else {
            dst[0] = dst[1] = dst[2] = 0;
          }
          break;
        }
      }
    }
  }
  return true;
}

// Fills image from the decoded file: 8-bit files as grey levels (the stored
// value, a palette index for bitmaps), everything else as B, G, R.
bool FillImage(const CImage& file, VisImage& image) {
  const int width = file.GetWidth();
  const int height = file.GetHeight();
  if (file.GetBPP() == 8) {
    std::vector<BYTE> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto* top = static_cast<const BYTE*>(file.GetBits());
    for (int r = 0; r < height; ++r)
      std::memcpy(grey.data() + static_cast<size_t>(r) * width, top + static_cast<std::ptrdiff_t>(r) * file.GetPitch(),
                  static_cast<size_t>(width));
    return image.SetGrayData(grey.data(), height, width) != 0;
  }
  std::vector<BYTE> bgr;
  if (!ToBgr(file, bgr)) return false;
  return image.SetRGBData(bgr.data(), height, width) != 0;
}

}  // namespace

int CGraphicsView::LoadImageFile(VisImage** out, const char* path) {
  if (out == nullptr || path == nullptr) return 0;
  CImage file;
  if (file.Load(path) != S_OK || file.IsNull() || file.GetBits() == nullptr) return 0;

  std::unique_ptr<VisImage> image(create_image(nullptr));
  if (!image) return 0;
  try {
    if (!FillImage(file, *image)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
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
