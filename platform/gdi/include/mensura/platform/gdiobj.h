// GDI objects: pens, brushes, fonts, bitmaps and regions.
//
// An object holds a shared handle to its description. Selecting it into a
// device context shares that handle, so deleting or destroying an object that
// is still selected is harmless: the context keeps drawing with it until
// something else is selected.
#pragma once

#include <memory>

#include "mensura/platform/gdi_constants.h"
#include "mensura/platform/geometry.h"
#include "mensura/platform/object.h"
#include "mensura/platform/types.h"

class CDC;

namespace mensura::gdi::detail {
struct ObjectData;
struct ObjectAccess;
}  // namespace mensura::gdi::detail

class CGdiObject : public CObject {
 public:
  CGdiObject();
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Releases the description; contexts that still have it selected keep their share.
  BOOL DeleteObject();
  // Makes this object the stock object of that index (WHITE_BRUSH .. DEFAULT_GUI_FONT).
  // FALSE for an unknown index or one of another kind than this object.
  BOOL CreateStockObject(int index);
  // Brushes: lets the next selection realign the pattern to the brush origin. TRUE for brushes.
  BOOL UnrealizeObject();
  // Null while nothing was created.
  HGDIOBJ GetSafeHandle() const;
  operator HGDIOBJ() const { return GetSafeHandle(); }  // NOLINT: handle conversion

 protected:
  friend struct mensura::gdi::detail::ObjectAccess;
  // Kind of object this class may hold (mensura::gdi::detail::ObjectKind as int).
  virtual int Kind() const { return -1; }
  void Adopt(std::shared_ptr<mensura::gdi::detail::ObjectData> data);

  std::shared_ptr<mensura::gdi::detail::ObjectData> m_data;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // Styles PS_SOLID .. PS_INSIDEFRAME. Width in logical units; 0 draws one
  // device pixel whatever the mapping; negative widths are refused.
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* pen);
  // Copies the description; 0 when nothing was created.
  int GetLogPen(LOGPEN* out) const;

 protected:
  int Kind() const override;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  // Styles BS_SOLID, BS_NULL and BS_HATCHED (hatch HS_HORIZONTAL .. HS_DIAGCROSS).
  BOOL CreateBrushIndirect(const LOGBRUSH* brush);
  int GetLogBrush(LOGBRUSH* out) const;

 protected:
  int Kind() const override;
};

class CFont : public CGdiObject {
 public:
  // Height in logical units: negative for the character height, positive for
  // the cell height, 0 for a default. A non-zero lfWidth is the average
  // character width in logical units: the text is narrowed or widened to it.
  // Weight 0..1000, italic, underline, strike-out and the face (UTF-8) are
  // honoured; escapement and orientation are not (text is drawn upright).
  BOOL CreateFontIndirect(const LOGFONT* font);
  int GetLogFont(LOGFONT* out) const;

 protected:
  int Kind() const override;
};

class CBitmap : public CGdiObject {
 public:
  // A width × height bitmap for memory contexts, filled black. FALSE for
  // sizes below 1 or above 32767 on either side, or when memory is short.
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // Size in pixels; (0, 0) when nothing was created.
  CSize GetPixelSize() const;

 protected:
  int Kind() const override;
};

// A set of pixels. Coordinates are those of the caller (device units when the
// region is used for clipping); a rectangle covers left .. right-1 and
// top .. bottom-1 as everywhere in this layer.
class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(LPCRECT rect);
  // The ellipse inscribed in the rectangle.
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreateEllipticRgnIndirect(LPCRECT rect);
  // A rectangle whose corners are quarters of an ellipse of width × height.
  BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
  // FALSE for a null array or fewer than 2 points. mode ALTERNATE or WINDING.
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode);

  // Whether the pixel lies in the region; FALSE for an empty object.
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  // Whether any pixel of the (normalised) rectangle lies in the region.
  BOOL RectInRegion(LPCRECT rect) const;
  // Bounding box; returns NULLREGION, SIMPLEREGION, COMPLEXREGION, or RGN_ERROR without a region.
  int GetRgnBox(LPRECT rect) const;

 protected:
  int Kind() const override;
};
