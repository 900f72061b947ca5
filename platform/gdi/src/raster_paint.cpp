/*
 * Translates pens and brush descriptions into Qt objects, draws fills and outlines with them, and
 * merges a painted layer into an image under a raster operation. The realised structs start out
 * invisible, and Fill and Stroke do nothing for those. Both leave their pen, brush and brush
 * origin set on the painter, which is the state Touches::kPenAndBrush allows for.
 */
#include "raster_paint.h"

#include <algorithm>

#include "mapping.h"

namespace mensura::gdi::detail::raster {
namespace {

// Beyond this a pen is wider than any device.
constexpr int kMaxPenWidth = 4096;

// HS_DIAGCROSS and unknown values both end in the default case.
Qt::BrushStyle HatchStyle(std::uint32_t hatch) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return Qt::HorPattern;
    case HS_VERTICAL:
      return Qt::VerPattern;
    case HS_FDIAGONAL:
      return Qt::FDiagPattern;
    case HS_BDIAGONAL:
      return Qt::BDiagPattern;
    case HS_CROSS:
      return Qt::CrossPattern;
    default:
      return Qt::DiagCrossPattern;
  }
}

}  // namespace

DevicePen RealisePen(const DcImpl& dc) {
  const LOGPEN& lp = dc.pen->pen;
  DevicePen pen;
  if (lp.lopnStyle == PS_NULL) return pen;
  pen.visible = true;
  pen.color = ToQ(lp.lopnColor);
  pen.insideFrame = lp.lopnStyle == PS_INSIDEFRAME;
  // Width 0 is one pixel at any scale; others scale with the mapping.
  if (lp.lopnWidth.x > 0) pen.width = std::clamp(RoundToInt(lp.lopnWidth.x * ScaleX(dc)), 1, kMaxPenWidth);
  // Styles depend on the device width, not the logical one: a dashed pen of width 1 at scale 2 is
  // drawn solid.
  if (pen.width == 1) {
    switch (lp.lopnStyle) {
      case PS_DASH:
        pen.dashes = {18, 6};
        break;
      case PS_DOT:
        pen.dashes = {3, 3};
        break;
      case PS_DASHDOT:
        pen.dashes = {9, 6, 3, 6};
        break;
      case PS_DASHDOTDOT:
        pen.dashes = {9, 3, 3, 3, 3, 3};
        break;
      default:
        break;
    }
  }
  return pen;
}

QPen ThinPen(const DevicePen& pen, const QColor& color, bool open, bool dashed) {
  QPen p(color, open ? 1 : 0);
  // Other caps would lengthen each dash at both ends and narrow the gaps.
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  if (dashed && !pen.dashes.isEmpty()) p.setDashPattern(pen.dashes);
  return p;
}

// Needs no dash pattern, because RealisePen sets one only at width 1.
QPen WidePen(const DevicePen& pen) { return QPen(pen.color, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Styles other than solid and hatched stay invisible, so Fill skips them.
DeviceBrush RealiseBrush(const LOGBRUSH& lb) {
  DeviceBrush b;
  const QColor c = ToQ(lb.lbColor);
  if (lb.lbStyle == BS_SOLID) {
    b.visible = true;
    b.brush = QBrush(c);
  } else if (lb.lbStyle == BS_HATCHED) {
    b.visible = true;
    b.hatched = true;
    b.brush = QBrush(c, HatchStyle(lb.lbHatch));
  }
  return b;
}

DeviceBrush SolidBrush(const QColor& color) {
  DeviceBrush b;
  b.visible = true;
  b.brush = QBrush(color);
  return b;
}

void Fill(QPainter& p, const DcImpl& dc, const DeviceBrush& brush, const QRect& rect) {
  if (!brush.visible || rect.isEmpty()) return;
  if (brush.hatched) {
    if (dc.bkMode == OPAQUE) p.fillRect(rect, ToQ(dc.bkColor));
    // The origin comes from the context, not the rectangle, so hatches of neighbouring fills line
    // up.
    p.setBrushOrigin(dc.brushOrg.x, dc.brushOrg.y);
  }
  p.fillRect(rect, brush.brush);
}

void Fill(QPainter& p, const DcImpl& dc, const DeviceBrush& brush, const QPainterPath& path) {
  if (!brush.visible) return;
  // drawPath also outlines with the current pen, which may be left over from an earlier step.
  p.setPen(Qt::NoPen);
  if (brush.hatched) {
    if (dc.bkMode == OPAQUE) {
      p.setBrush(ToQ(dc.bkColor));
      p.drawPath(path);
    }
    p.setBrushOrigin(dc.brushOrg.x, dc.brushOrg.y);
  }
  p.setBrush(brush.brush);
  p.drawPath(path);
}

void Stroke(QPainter& p, const DcImpl& dc, const DevicePen& pen, const QPainterPath& path) {
  if (!pen.visible) return;
  // Without this, drawPath would also fill the shape with the brush Fill left behind.
  p.setBrush(Qt::NoBrush);
  if (pen.width > 1) {
    p.setPen(WidePen(pen));
    p.drawPath(path);
    return;
  }
  // A solid pass in the background colour fills the gaps before the dashes go on top.
  if (!pen.dashes.isEmpty() && dc.bkMode == OPAQUE) {
    p.setPen(ThinPen(pen, ToQ(dc.bkColor), false, false));
    p.drawPath(path);
  }
  p.setPen(ThinPen(pen, pen.color, false, true));
  p.drawPath(path);
}

// The layer placed at this point must lie wholly inside dst, since rows and columns are not
// checked here.
void CombineRop(QImage& dst, const QImage& layer, QPoint at, int rop) {
  // The operation's code minus one is its truth table over (pen bit, destination bit).
  const std::uint32_t table = static_cast<std::uint32_t>(rop - 1);
  // Each mask switches on one pen and destination combination. R2_XORPEN is 7, so the table is 6
  // (binary 0110): m1 and m2 are set and r becomes (~P & D) | (P & ~D).
  const std::uint32_t m0 = (table & 1) ? 0xFFFFFFu : 0, m1 = (table & 2) ? 0xFFFFFFu : 0;
  const std::uint32_t m2 = (table & 4) ? 0xFFFFFFu : 0, m3 = (table & 8) ? 0xFFFFFFu : 0;
  for (int y = 0; y < layer.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(at.y() + y)) + at.x();
    for (int x = 0; x < layer.width(); ++x) {
      // Zero alpha marks a pixel that paint did not touch; without the skip, its zero colour would
      // be combined as a black pen.
      if (qAlpha(s[x]) == 0) continue;
      const std::uint32_t P = s[x] & 0xFFFFFFu, D = d[x] & 0xFFFFFFu;
      const std::uint32_t r = (~P & ~D & m0) | (~P & D & m1) | (P & ~D & m2) | (P & D & m3);
      d[x] = (d[x] & 0xFF000000u) | (r & 0xFFFFFFu);
    }
  }
}

}  // namespace mensura::gdi::detail::raster
