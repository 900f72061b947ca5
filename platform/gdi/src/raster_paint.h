// Pens, brushes and the painting step shared by the raster drawing calls.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include "dc_impl.h"

namespace mensura::gdi::detail::raster {

inline QColor ToQ(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The selected pen at device scale.
struct DevicePen {
  bool visible = false;
  int width = 1;  // device pixels
  QColor color;
  bool insideFrame = false;
  QVector<qreal> dashes;  // pixel pattern of a thin styled pen; empty: solid
};
DevicePen RealisePen(const DcImpl& dc);
// Thin pens: open lines leave out their end pixel; closed outlines use a cosmetic pen.
QPen ThinPen(const DevicePen& pen, const QColor& color, bool open, bool dashed);
QPen WidePen(const DevicePen& pen);

struct DeviceBrush {
  bool visible = false;
  bool hatched = false;
  QBrush brush;
};
DeviceBrush RealiseBrush(const LOGBRUSH& lb);
DeviceBrush SolidBrush(const QColor& color);

// Fill with the brush (an OPAQUE background under a hatch) and stroke with the pen.
void Fill(QPainter& p, const DcImpl& dc, const DeviceBrush& brush, const QRect& rect);
void Fill(QPainter& p, const DcImpl& dc, const DeviceBrush& brush, const QPainterPath& path);
void Stroke(QPainter& p, const DcImpl& dc, const DevicePen& pen, const QPainterPath& path);

// Applies rop to dst where layer is not transparent, with the layer's colour as the pen.
void CombineRop(QImage& dst, const QImage& layer, QPoint at, int rop);

// What a drawing call's paint function may change on the painter.
enum class Touches {
  kAnything,     // the whole state is saved and restored around it
  kPenAndBrush,  // pen, brush and brush origin only
};

// Runs paint(QPainter&) in device coordinates under the context's clip region.
// R2_COPYPEN paints straight into the image with the context's open painter; every other operation paints a
// layer over bounds first and then combines each covered pixel exactly once,
// so that drawing twice with R2_XORPEN or R2_NOT restores the picture.
template <Touches touches = Touches::kAnything, class F>
bool Paint(DcImpl& dc, QRect bounds, int rop, F&& paint) {
  if (rop == R2_NOP) return true;
  if (rop == R2_COPYPEN && dc.target != nullptr && dc.ClipHolds(dc.Bounds())) {
    // The clip leaves the whole image, whose edge the painter keeps anyway:
    // setting it and building the region would change no pixel.
    bounds &= dc.Bounds();
    if (bounds.isEmpty()) return true;
    if constexpr (touches == Touches::kPenAndBrush) {
      const PenAndBrushCall call(dc.painter, dc.target);
      if (!call.Painter()) return false;
      paint(*call.Painter());
    } else {
      const PaintCall call(dc.painter, dc.target);
      if (!call.Painter()) return false;
      paint(*call.Painter());
    }
    return true;
  }
  const bool clipped = !dc.Unclipped();
  const QRegion clip = clipped ? dc.EffectiveClip() : QRegion(dc.Bounds());
  bounds &= clip.boundingRect();
  if (bounds.isEmpty()) return true;
  if (rop == R2_COPYPEN) {
    const PaintCall call(dc.painter, dc.target);
    if (!call.Painter()) return false;
    if (clipped) call.Painter()->setClipRegion(clip);
    paint(*call.Painter());
    return true;
  }
  // The layer is combined pixel by pixel, after what the painter drew.
  dc.painter.End();
  QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return false;
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.translate(-bounds.topLeft());
    p.setClipRegion(clip);
    paint(p);
  }
  CombineRop(*dc.target, layer, bounds.topLeft(), rop);
  return true;
}

}  // namespace mensura::gdi::detail::raster
