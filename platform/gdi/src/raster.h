// The raster back end: draws a context's calls into its QImage.
//
// Every function takes logical arguments, converts them with the context's
// mapping and paints device pixels; each returns whether it could draw (a
// context without an image cannot). Clipping, the raster operation and the
// selected objects come from the context.
#pragma once

#include <string>

#include "dc_impl.h"

namespace mensura::gdi::detail::raster {

bool Line(DcImpl& dc, POINT from, POINT to);
bool Rectangle(DcImpl& dc, int left, int top, int right, int bottom);
bool Ellipse(DcImpl& dc, int left, int top, int right, int bottom);
bool RoundRect(DcImpl& dc, int left, int top, int right, int bottom, int width, int height);
bool Polygon(DcImpl& dc, const POINT* points, int count);
bool Arc(DcImpl& dc, int left, int top, int right, int bottom, POINT start, POINT end);
bool FillRect(DcImpl& dc, const RECT& rect, const LOGBRUSH& brush);
COLORREF SetPixel(DcImpl& dc, int x, int y, COLORREF color);
COLORREF GetPixel(const DcImpl& dc, int x, int y);
bool DrawFocusRect(DcImpl& dc, const RECT& rect);
bool BitBlt(DcImpl& dc, int x, int y, int width, int height, const DcImpl& src, int xSrc, int ySrc);
int StretchDIBits(DcImpl& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO& info);

}  // namespace mensura::gdi::detail::raster
