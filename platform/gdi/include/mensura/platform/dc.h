// CDC: a device context with the Windows drawing model.
//
// State: mapping mode with window and viewport origins and extents, the
// advanced graphics mode with a world transform, selected pen, brush, font and
// (memory contexts) bitmap, raster operation, background, text colour and
// alignment, brush origin, stretch mode, clipping and the current position.
//
// Coordinates: drawing calls take logical units. A logical point p goes to the
// page by the world transform (GM_ADVANCED only), then to the device by
//   device = viewportOrg + N((page - windowOrg) * viewportExt / windowExt)
// where N rounds to the nearest integer, halves away from zero. DPtoLP is the
// inverse with the same rounding. In MM_TEXT both extents are (1, 1).
//
// Pixels: Rectangle, Ellipse, RoundRect and FillRect cover left .. right-1 and
// top .. bottom-1 of the converted rectangle; PS_INSIDEFRAME pens stay inside
// it; a pen of width 0 is one device pixel; LineTo leaves out its end point;
// Polygon fills with the alternate rule; Arc runs counter-clockwise. Nothing is
// antialiased.
//
// Back ends: a context draws into a raster image (a memory context's bitmap,
// or an image attached by the window layer) and/or appends every drawing call
// to a record list (CRecordingDC). A context with neither draws nothing and
// its drawing calls return FALSE; state calls always work.
#pragma once

#include <memory>

#include "mensura/platform/cstring.h"
#include "mensura/platform/gdi_constants.h"
#include "mensura/platform/gdiobj.h"
#include "mensura/platform/geometry.h"
#include "mensura/platform/object.h"
#include "mensura/platform/types.h"

namespace mensura::gdi::detail {
struct DcImpl;
struct DcAccess;
}  // namespace mensura::gdi::detail

class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Handles: null until the context has a device (memory context, attached
  // image, recording). m_hAttribDC is the context that answers attribute
  // queries; it is the context itself for every context of this layer.
  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  // The context of a handle from m_hDC, or null for a null handle.
  static CDC* FromHandle(HDC hdc);

  // Turns this context into a memory context compatible with dc (the screen
  // when dc is null): defaults restored, a 1 × 1 bitmap selected. A memory
  // context made from a recording context records into the same list.
  BOOL CreateCompatibleDC(CDC* dc);
  // Drops the device; the context becomes empty.
  BOOL DeleteDC();
  // Printing is not supported: always FALSE.
  BOOL IsPrinting() const { return FALSE; }

  // Device capabilities: HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY of the screen
  // (see screen_metrics.h), BITSPIXEL 32, PLANES 1; 0 for anything else.
  int GetDeviceCaps(int index) const;

  // Mapping. SetMapMode accepts MM_TEXT and MM_ANISOTROPIC and returns the
  // previous mode, 0 for other modes (nothing changes). Extents are ignored in
  // MM_TEXT; a zero extent is refused (the previous extent stays).
  int SetMapMode(int mode);
  int GetMapMode() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  CSize GetWindowExt() const;
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  CSize GetViewportExt() const;

  // In-place conversions of count points or of both corners of a rectangle.
  // They allocate nothing. DPtoLP fails (FALSE, nothing changed) only when the
  // world transform cannot be inverted.
  BOOL LPtoDP(LPPOINT points, int count = 1) const;
  BOOL LPtoDP(LPRECT rect) const;
  BOOL DPtoLP(LPPOINT points, int count = 1) const;
  BOOL DPtoLP(LPRECT rect) const;

  // Graphics mode and world transform. SetWorldTransform needs GM_ADVANCED and
  // an invertible, finite matrix; going back to GM_COMPATIBLE needs the
  // identity transform. The set functions return the previous mode or
  // TRUE/FALSE.
  int SetGraphicsMode(int mode);
  int GetGraphicsMode() const;
  BOOL SetWorldTransform(const XFORM* xform);
  BOOL GetWorldTransform(XFORM* xform) const;

  // Attributes; each setter returns the previous value.
  int SetROP2(int rop);  // R2_BLACK .. R2_WHITE; other values are refused (returns 0)
  int GetROP2() const;
  int SetBkMode(int mode);  // TRANSPARENT or OPAQUE; others refused (returns 0)
  int GetBkMode() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;
  CPoint SetBrushOrg(int x, int y);  // device units
  CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }
  CPoint GetBrushOrg() const;
  // Every mode samples the nearest source pixel (COLORONCOLOR); others refused (returns 0).
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;

  // Clipping. The clip region is the device, cut by the window layer's paint
  // region and by the context's own clip. IntersectClipRect takes logical
  // units; SelectClipRgn takes a region in device units (null removes the
  // context's own clip). Both return the kind of the resulting region.
  // GetClipBox gives its bounding box in logical units.
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(LPCRECT rect);
  int SelectClipRgn(CRgn* region);
  int GetClipBox(LPRECT rect) const;

  // Selection returns the previously selected object, which stays valid while
  // this context lives; null when the object is empty or of the wrong kind.
  // Bitmaps can only be selected into memory contexts.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  // A region selects the clip region (SelectClipRgn).
  int SelectObject(CRgn* region) { return SelectClipRgn(region); }
  CGdiObject* SelectStockObject(int index);

  // Drawing with the selected pen and brush, under the raster operation.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect);
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(LPCRECT rect);
  // width, height: size of the ellipse that rounds the corners.
  BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
  BOOL RoundRect(LPCRECT rect, POINT corner);
  // Closed and filled; FALSE for a null array or fewer than 2 points.
  BOOL Polygon(const POINT* points, int count);
  // The part of the ellipse inscribed in the rectangle from the ray through
  // start to the ray through end, counter-clockwise; the whole ellipse when
  // both rays coincide.
  BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Arc(LPCRECT rect, POINT start, POINT end);
  // Fills with brush, ignoring the pen and the raster operation.
  void FillRect(LPCRECT rect, CBrush* brush);
  // Sets one pixel whatever the raster operation; returns the colour set, or
  // CLR_INVALID outside the device or the clip region.
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  // A dotted frame inverted into the picture: drawing it twice erases it.
  void DrawFocusRect(LPCRECT rect);

  // Text with the selected font and the text colour; an OPAQUE background
  // fills the text cell with the background colour.
  // DrawText: DT_SINGLELINE with DT_TOP/DT_VCENTER/DT_BOTTOM and
  // DT_LEFT/DT_CENTER/DT_RIGHT; without DT_SINGLELINE the lines at '\n' are
  // stacked from the top. Clipped to rect unless DT_NOCLIP; '&' marks are
  // removed unless DT_NOPREFIX ("&&" gives "&"). DT_CALCRECT only sets
  // rect's right and bottom to the text's extent. Returns the text height in
  // logical units, 0 on failure. count -1 takes the string up to its NUL.
  int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
  int DrawText(const CString& text, LPRECT rect, UINT format);
  // At (x, y) with the text alignment; ETO_OPAQUE fills rect with the
  // background colour, ETO_CLIPPED clips to it. Character advances (dx) are not
  // supported and ignored.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx = nullptr);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx = nullptr);
  BOOL TextOut(int x, int y, LPCTSTR text, int count);
  BOOL TextOut(int x, int y, const CString& text);
  // Width and cell height of the text in logical units.
  CSize GetTextExtent(LPCTSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const;

  // Copies a width × height logical rectangle of src at (xSrc, ySrc) to (x, y).
  // Only SRCCOPY; other operations return FALSE.
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
  // Draws a device-independent bitmap: 8 bits with a colour table, 24 or 32
  // bits, uncompressed, rows bottom-up (biHeight > 0) or top-down (< 0),
  // each row padded to 4 bytes. The source rectangle counts from the top-left
  // of the picture; source pixels outside the picture are not drawn. Only
  // DIB_RGB_COLORS and SRCCOPY. Returns the number of source rows, 0 on failure.
  int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

 private:
  friend struct mensura::gdi::detail::DcAccess;
  std::unique_ptr<mensura::gdi::detail::DcImpl> m_impl;
};

// The same operations on a context handle, as the window system exports them.
// A null or empty handle fails.
int GetDeviceCaps(HDC hdc, int index);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
BOOL SetWorldTransform(HDC hdc, const XFORM* xform);
BOOL GetWorldTransform(HDC hdc, XFORM* xform);
int SetStretchBltMode(HDC hdc, int mode);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// out = first applied, then second. out may be one of the inputs. FALSE for a null pointer.
BOOL CombineTransform(XFORM* out, const XFORM* first, const XFORM* second);
