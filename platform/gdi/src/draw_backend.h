// The back ends behind a context's drawing calls: the recorder and the raster
// painter. CDC checks its arguments, then hands each call to every back end
// the context has, the recorder first; a new primitive is one function here
// and one in each back end.
//
// Every function takes the call's logical arguments and the context (whose
// state the call runs under) and answers whether it drew.
#pragma once

#include <QString>
#include <string_view>

#include "mensura/platform/types.h"

namespace mensura::gdi::detail {

struct DcImpl;

// x, y, width, height in logical units, as BitBlt and StretchDIBits take them.
struct Area {
  int x, y, width, height;
};

// A string as the caller passed it (what is recorded) and as it is drawn.
struct TextArg {
  std::string_view bytes;
  QString text;
};

class DrawBackend {
 public:
  virtual ~DrawBackend() = default;

  // Whether dc draws through this back end.
  virtual bool Serves(const DcImpl& dc) const = 0;

  // Lines and shapes
  virtual bool MoveTo(DcImpl& dc, POINT to) const = 0;
  virtual bool LineTo(DcImpl& dc, POINT to) const = 0;  // from dc.position
  virtual bool Rectangle(DcImpl& dc, const RECT& r) const = 0;
  virtual bool Ellipse(DcImpl& dc, const RECT& r) const = 0;
  virtual bool RoundRect(DcImpl& dc, const RECT& r, SIZE corner) const = 0;
  virtual bool Polygon(DcImpl& dc, const POINT* points, int count) const = 0;
  virtual bool Arc(DcImpl& dc, const RECT& r, POINT start, POINT end) const = 0;
  virtual bool FillRect(DcImpl& dc, const RECT& r, const LOGBRUSH& brush) const = 0;
  virtual bool DrawFocusRect(DcImpl& dc, const RECT& r) const = 0;
  // The colour set, or CLR_INVALID.
  virtual COLORREF SetPixel(DcImpl& dc, POINT p, COLORREF color) const = 0;

  // Text
  virtual bool DrawText(DcImpl& dc, const TextArg& s, const RECT& r, UINT format) const = 0;
  virtual bool ExtTextOut(DcImpl& dc, POINT at, UINT options, const RECT* r, const TextArg& s) const = 0;
  virtual bool TextOut(DcImpl& dc, POINT at, const TextArg& s) const = 0;

  // Images. src may be null.
  virtual bool BitBlt(DcImpl& dc, const Area& dest, const DcImpl* src, POINT from, DWORD rop) const = 0;
  // The arguments of CDC::StretchDIBits, already checked.
  struct Dib {
    Area dest;
    Area source;
    const void* bits;
    const BITMAPINFO* info;
    UINT usage;
    DWORD rop;
  };
  virtual bool StretchDIBits(DcImpl& dc, const Dib& dib) const = 0;
};

// The two back ends; each serves the contexts that have its device.
const DrawBackend& RecordingBackend();
const DrawBackend& RasterBackend();

}  // namespace mensura::gdi::detail
