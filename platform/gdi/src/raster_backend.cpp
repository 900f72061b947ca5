// The raster painter: every drawing call paints the context's image.
//
// Calls that paint through QPainter share the context's open painter (see
// target_painter.h); calls that touch pixels themselves end it first, so that
// what the painter drew is in the image before they read or write it.
#include "dc_impl.h"
#include "draw_backend.h"
#include "raster.h"
#include "text.h"

namespace mensura::gdi::detail {
namespace {

class RasterPainter final : public DrawBackend {
 public:
  bool Serves(const DcImpl& dc) const override { return dc.target != nullptr; }

  bool MoveTo(DcImpl&, POINT) const override { return true; }
  bool LineTo(DcImpl& dc, POINT to) const override { return raster::Line(dc, dc.position, to); }
  bool Rectangle(DcImpl& dc, const RECT& r) const override {
    return raster::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  bool Ellipse(DcImpl& dc, const RECT& r) const override {
    return raster::Ellipse(dc, r.left, r.top, r.right, r.bottom);
  }
  bool RoundRect(DcImpl& dc, const RECT& r, SIZE corner) const override {
    return raster::RoundRect(dc, r.left, r.top, r.right, r.bottom, corner.cx, corner.cy);
  }
  bool Polygon(DcImpl& dc, const POINT* points, int count) const override { return raster::Polygon(dc, points, count); }
  bool Arc(DcImpl& dc, const RECT& r, POINT start, POINT end) const override {
    return raster::Arc(dc, r.left, r.top, r.right, r.bottom, start, end);
  }
  bool FillRect(DcImpl& dc, const RECT& r, const LOGBRUSH& brush) const override {
    return raster::FillRect(dc, r, brush);
  }
  bool DrawFocusRect(DcImpl& dc, const RECT& r) const override {
    dc.painter.End();
    return raster::DrawFocusRect(dc, r);
  }
  COLORREF SetPixel(DcImpl& dc, POINT p, COLORREF color) const override {
    dc.painter.End();
    return raster::SetPixel(dc, p.x, p.y, color);
  }

  bool DrawText(DcImpl& dc, const TextArg& s, const RECT& r, UINT format) const override {
    return text::DrawText(dc, s.text, r, format, nullptr, nullptr);
  }
  bool ExtTextOut(DcImpl& dc, POINT at, UINT options, const RECT* r, const TextArg& s) const override {
    return text::ExtTextOut(dc, at.x, at.y, options, r, s.text);
  }
  bool TextOut(DcImpl& dc, POINT at, const TextArg& s) const override {
    return text::ExtTextOut(dc, at.x, at.y, 0, nullptr, s.text);
  }

  bool BitBlt(DcImpl& dc, const Area& dest, const DcImpl* src, POINT from, DWORD) const override {
    if (!src || !src->target) return false;
    // The source is read as it stands, whoever paints it (this context included).
    TargetPainter::EndOn(src->target);
    return raster::BitBlt(dc, dest.x, dest.y, dest.width, dest.height, *src, from.x, from.y);
  }
  bool StretchDIBits(DcImpl& dc, const Dib& dib) const override {
    dc.painter.End();
    return raster::StretchDIBits(dc, dib.dest.x, dib.dest.y, dib.dest.width, dib.dest.height, dib.source.x,
                                 dib.source.y, dib.source.width, dib.source.height, dib.bits, *dib.info) > 0;
  }
};

}  // namespace

const DrawBackend& RasterBackend() {
  static const RasterPainter painter;
  return painter;
}

}  // namespace mensura::gdi::detail
