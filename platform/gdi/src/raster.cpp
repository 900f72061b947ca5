/*
 * Turns logical drawing calls into pixels of a context's image. Shapes are mapped to device space
 * and passed to Paint as a lambda, which settles the clip and the raster operation. The bounds
 * passed along must cover the pen's whole reach, because they also size the layer used for
 * operations other than R2_COPYPEN. Axis-aligned mappings are worked out on whole pixels, while
 * turned ones build a logical path and map it. SetPixel, GetPixel and DrawFocusRect go to the
 * image directly and test bounds and clip themselves.
 */
#include "raster.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "mapping.h"
#include "raster_paint.h"

namespace mensura::gdi::detail::raster {
namespace {

QPoint ClampPoint(POINT p) { return QPoint(ClampDevice(p.x), ClampDevice(p.y)); }

// Cuts the segment a-b to box (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
  // The kept part of the segment is t0..t1, as fractions of the way from a to b; each edge of the
  // box can only narrow it.
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // Entry i belongs to one edge: left, right, top, bottom. p is the movement towards the outside
  // of that edge and q the distance of a from it, negative when a is outside. With x from -10 to
  // 30 and a box from 0 to 20, left gives t0 = -10/-40 = 0.25 and right gives t1 = 30/40 = 0.75,
  // so the ends become 0 and 20.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so dividing would fail; it is either wholly outside
    // or not limited by this edge.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both ends are computed from the old start, which the next line overwrites.
  const QPointF a0 = a;
  a = a0 + QPointF(dx * t0, dy * t0);
  b = a0 + QPointF(dx * t1, dy * t1);
  return true;
}

// Odd-even filling leaves areas that a self-crossing outline encloses twice empty, such as the
// middle of a five-pointed star.
QPainterPath ClosedPath(const QPolygon& poly) {
  QPainterPath path;
  path.addPolygon(QPolygonF(poly));
  path.closeSubpath();
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

// Qt's parametric angle (degrees) of the point of the ellipse with radii rx, ry
// that lies on the ray from the centre in direction (dx, dy), y down.
double ParametricAngle(double dx, double dy, double rx, double ry) {
  // Equals atan2(-dy / ry, dx / rx) with both terms multiplied by rx * ry, which avoids dividing
  // by a zero radius. For rx = 20, ry = 10 and direction (10, 10) it is atan2(-200, 100), about
  // -63.4 degrees rather than -45. The minus sign is there because Qt's angles grow
  // counter-clockwise while y grows downwards.
  return std::atan2(-dy * rx, dx * ry) * 180.0 / M_PI;
}

// Counter-clockwise sweep from a to b in (0, 360]; 360 when the rays coincide.
double CcwSweep(double a, double b) {
  // fmod keeps the sign of its first argument, so a = 90 and b = 0 gives -90 and then 270. The
  // small tolerance makes nearly equal angles count as coinciding.
  double s = std::fmod(b - a, 360.0);
  if (s <= 1e-9) s += 360.0;
  return s;
}

}  // namespace

bool Line(DcImpl& dc, POINT from, POINT to) {
  const POINT a = ToDevice(dc, from);
  const POINT b = ToDevice(dc, to);
  const DevicePen pen = RealisePen(dc);
  // A line without length has no pixel left once its end pixel is excluded, so there is nothing to
  // draw and the call still succeeds.
  if (!pen.visible || (a.x == b.x && a.y == b.y)) return true;
  // The margin puts cut ends beyond the image's edge, so that the round cap of a wide pen at such
  // an end does not show.
  const int m = pen.width + 2;
  const QRectF box = QRectF(dc.Bounds()).adjusted(-m, -m, m, m);
  QPointF fa(a.x, a.y), fb(b.x, b.y);
  if (!ClipSegment(fa, fb, box)) return true;
  const QRect bounds = AlignedDeviceRect(QRectF(fa, fb)).adjusted(-m, -m, m, m);
  return Paint<Touches::kPenAndBrush>(dc, bounds, dc.rop2, [&](QPainter& p) {
    if (pen.width == 1) {
      // Integer ends and a flat cap: the end pixel is left out, as LineTo does.
      const QLine line(QPoint(qRound(fa.x()), qRound(fa.y())), QPoint(qRound(fb.x()), qRound(fb.y())));
      // The gaps of a styled pen get the background colour in OPAQUE mode: a solid line goes down
      // first and the dashes are drawn over it.
      if (!pen.dashes.isEmpty() && dc.bkMode == OPAQUE) {
        p.setPen(ThinPen(pen, ToQ(dc.bkColor), true, false));
        p.drawLine(line);
      }
      p.setPen(ThinPen(pen, pen.color, true, true));
      p.drawLine(line);
    } else {
      p.setPen(WidePen(pen));
      // Pixel 10 spans 10 to 11, so half a pixel is added to run the wide pen through pixel
      // centres.
      p.drawLine(fa + QPointF(0.5, 0.5), fb + QPointF(0.5, 0.5));
    }
  });
}

bool Rectangle(DcImpl& dc, int left, int top, int right, int bottom) {
  const DevicePen pen = RealisePen(dc);
  const DeviceBrush brush = RealiseBrush(dc.brush->brush);
  if (!AxisAligned(dc)) {
    // Turned by the world transform: the outline runs through the corner pixels.
    double inset = pen.visible && pen.insideFrame ? dc.pen->pen.lopnWidth.x / 2.0 : 0.0;
    // The inset is half the pen's logical width, because the rectangle is still in logical units
    // here and is only mapped afterwards.
    const QRectF r = LogicalRectF(left, top, right, bottom).normalized().adjusted(inset, inset, -inset, -inset);
    const QPolygonF poly = DeviceTransform(dc).map(QPolygonF(r));
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    const QRect bounds =
        AlignedDeviceRect(poly.boundingRect()).adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1);
    return Paint<Touches::kPenAndBrush>(dc, ClampDevice(bounds), dc.rop2, [&](QPainter& p) {
      Fill(p, dc, brush, path);
      Stroke(p, dc, pen, path);
    });
  }
  const int w = pen.width;
  const QRect device = DeviceRect(dc, left, top, right, bottom);
  // An empty rectangle draws neither fill nor frame, and counts as success.
  if (device.isEmpty()) return true;
  return Paint<Touches::kPenAndBrush>(dc, device.adjusted(-w, -w, w, w), dc.rop2, [&](QPainter& p) {
    if (!pen.visible) {
      Fill(p, dc, brush, device);
      return;
    }
    if (w == 1 && !pen.dashes.isEmpty()) {
      // The interior stops one pixel short of the outline, so the gaps between dashes show the
      // background colour or the old picture, not the brush.
      Fill(p, dc, brush, device.adjusted(1, 1, -1, -1));
      QPainterPath path;
      // Runs through the centres of the edge pixels: pixels 10 to 14 give a line from 10.5 to
      // 14.5, hence the width less one.
      path.addRect(QRectF(device.left() + 0.5, device.top() + 0.5, device.width() - 1, device.height() - 1));
      Stroke(p, dc, pen, path);
      return;
    }
    // A frame of width w: inside the rectangle for PS_INSIDEFRAME, else centred on its edge pixels.
    const int a = pen.insideFrame ? 0 : (w - 1) / 2;
    // With w = 3 and pixels 10 to 19, a is 1, outer covers 9 to 20 and inner 12 to 17, so the left
    // side paints 9, 10 and 11. An even width puts its extra pixel inside.
    const QRect outer = device.adjusted(-a, -a, a, a);
    const QRect inner = outer.adjusted(w, w, -w, -w);
    // The sides of the frame meet, leaving no interior, so one block of pen colour replaces the
    // four strips.
    if (inner.isEmpty()) {
      p.fillRect(outer, pen.color);
      return;
    }
    Fill(p, dc, brush, inner);
    // The top and bottom strips take the corners and the side strips only the height of inner, so
    // no pixel is painted twice. QRect's right() and bottom() name the last pixel inside, hence
    // the + 1 below.
    p.fillRect(QRect(outer.left(), outer.top(), outer.width(), w), pen.color);
    p.fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), w), pen.color);
    p.fillRect(QRect(outer.left(), inner.top(), w, inner.height()), pen.color);
    p.fillRect(QRect(inner.right() + 1, inner.top(), w, inner.height()), pen.color);
  });
}

namespace {

// Fill and outline of an ellipse-like closed shape given by make(rect), where
// rect passes through the centres of the outermost pixels.
template <class MakePath>
bool ClosedShape(DcImpl& dc, int left, int top, int right, int bottom, MakePath make) {
  const DevicePen pen = RealisePen(dc);
  const DeviceBrush brush = RealiseBrush(dc.brush->brush);
  if (!AxisAligned(dc)) {
    const double inset = pen.visible && pen.insideFrame ? dc.pen->pen.lopnWidth.x / 2.0 : 0.0;
    const QRectF r = LogicalRectF(left, top, right, bottom).normalized().adjusted(inset, inset, -inset, -inset);
    // The shape is made in logical units with scales of 1, since the transform then scales corner
    // sizes along with everything else.
    const QPainterPath path = DeviceTransform(dc).map(make(r, 1.0, 1.0));
    const QRect bounds =
        AlignedDeviceRect(path.boundingRect()).adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1);
    return Paint<Touches::kPenAndBrush>(dc, ClampDevice(bounds), dc.rop2, [&](QPainter& p) {
      Fill(p, dc, brush, path);
      Stroke(p, dc, pen, path);
    });
  }
  const QRect R = DeviceRect(dc, left, top, right, bottom);
  if (R.isEmpty()) return true;
  // Here the rectangle is already in device pixels, so make needs the scales to convert logical
  // sizes such as RoundRect's corners.
  const double sx = ScaleX(dc), sy = ScaleY(dc);
  const int w = pen.width;
  const QRectF thin(R.left() + 0.5, R.top() + 0.5, R.width() - 1, R.height() - 1);
  return Paint<Touches::kPenAndBrush>(dc, R.adjusted(-w, -w, w, w), dc.rop2, [&](QPainter& p) {
    // The fill comes first because the stroke must cover its edge.
    Fill(p, dc, brush, make(thin, sx, sy));
    if (!pen.visible) return;
    if (w > 1 && pen.insideFrame) {
      const double h = w / 2.0;
      // The centre line moves in by half the pen width so that the stroke ends at the edge of R.
      // With R from 10 to 30 and w = 4 it runs from 12 to 28.
      const QRectF inside(R.left() + h, R.top() + h, R.width() - w, R.height() - w);
      // The pen is at least as wide as the shape, so no centre line is left; the whole shape is
      // filled in the pen's colour instead.
      if (inside.width() <= 0 || inside.height() <= 0) {
        Fill(p, dc, SolidBrush(pen.color), make(QRectF(R), sx, sy));
        return;
      }
      Stroke(p, dc, pen, make(inside, sx, sy));
      return;
    }
    Stroke(p, dc, pen, make(thin, sx, sy));
  });
}

}  // namespace

bool Ellipse(DcImpl& dc, int left, int top, int right, int bottom) {
  return ClosedShape(dc, left, top, right, bottom, [](const QRectF& r, double, double) {
    QPainterPath path;
    path.addEllipse(r);
    return path;
  });
}

bool RoundRect(DcImpl& dc, int left, int top, int right, int bottom, int width, int height) {
  return ClosedShape(dc, left, top, right, bottom, [&](const QRectF& r, double sx, double sy) {
    // The width given is that of the full corner ellipse, so it is halved, and its sign is
    // ignored. The radius is capped at half the side: width 30 at scale 1 on a side of 20 gives
    // min(15, 10) = 10.
    const double rx = std::min(std::abs(width) * sx / 2.0, r.width() / 2.0);
    const double ry = std::min(std::abs(height) * sy / 2.0, r.height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    return path;
  });
}

bool Polygon(DcImpl& dc, const POINT* points, int count) {
  const DevicePen pen = RealisePen(dc);
  const DeviceBrush brush = RealiseBrush(dc.brush->brush);
  QPolygon poly(count);
  // Points are clamped before the path and its bounding box are derived, so both rest on the same
  // limited coordinates.
  for (int i = 0; i < count; ++i) poly[i] = ClampPoint(ToDevice(dc, points[i]));
  const int m = pen.width + 1;
  const QPainterPath path = ClosedPath(poly);
  return Paint<Touches::kPenAndBrush>(dc, poly.boundingRect().adjusted(-m, -m, m, m), dc.rop2, [&](QPainter& p) {
    Fill(p, dc, brush, path);
    if (!pen.visible) return;
    if (pen.width == 1) {
      Stroke(p, dc, pen, path);
    } else {
      // Only the wide stroke moves to pixel centres; the fill and the thin outline keep the
      // whole-number corners.
      QPainterPath shifted = path.translated(0.5, 0.5);
      Stroke(p, dc, pen, shifted);
    }
  });
}

bool Arc(DcImpl& dc, int left, int top, int right, int bottom, POINT start, POINT end) {
  const DevicePen pen = RealisePen(dc);
  // An arc has no interior to fill, so without a visible pen there is nothing to do.
  if (!pen.visible) return true;
  QPainterPath path;
  QRect bounds;
  if (AxisAligned(dc)) {
    const QRect R = DeviceRect(dc, left, top, right, bottom);
    if (R.isEmpty()) return true;
    const QRectF r(R.left() + 0.5, R.top() + 0.5, R.width() - 1, R.height() - 1);
    const POINT s = ToDevice(dc, start), e = ToDevice(dc, end);
    const QPointF c = r.center();
    // A rectangle one pixel wide or high gives r a zero side; the minimum radius keeps both
    // directions counting in the angle.
    const double rx = std::max(r.width() / 2, 0.5), ry = std::max(r.height() / 2, 0.5);
    const double a0 = ParametricAngle(s.x + 0.5 - c.x(), s.y + 0.5 - c.y(), rx, ry);
    const double a1 = ParametricAngle(e.x + 0.5 - c.x(), e.y + 0.5 - c.y(), rx, ry);
    double sweep = CcwSweep(a0, a1);
    // A mirroring mapping turns the logical counter-clockwise sense around.
    const QTransform t = DeviceTransform(dc);
    if (t.determinant() < 0) sweep = sweep - 360.0;
    path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
    bounds = R;
  } else {
    const QRectF r = LogicalRectF(left, top, right, bottom).normalized();
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    // Angles are taken in logical space, so the transform applied to the finished path brings any
    // mirroring with it and the sweep needs no correction.
    const double a0 = ParametricAngle(start.x - c.x(), start.y - c.y(), rx, ry);
    const double a1 = ParametricAngle(end.x - c.x(), end.y - c.y(), rx, ry);
    QPainterPath logical;
    logical.arcMoveTo(r, a0);
    logical.arcTo(r, a0, CcwSweep(a0, a1));
    path = DeviceTransform(dc).map(logical);
    bounds = ClampDevice(AlignedDeviceRect(path.boundingRect()));
  }
  const int m = pen.width + 1;
  if (pen.width > 1) path.translate(0.5, 0.5);
  return Paint<Touches::kPenAndBrush>(dc, bounds.adjusted(-m, -m, m, m), dc.rop2,
                                      [&](QPainter& p) { Stroke(p, dc, pen, path); });
}

bool FillRect(DcImpl& dc, const RECT& rect, const LOGBRUSH& lb) {
  const DeviceBrush brush = RealiseBrush(lb);
  // A brush that paints nothing counts as success. The brush is the argument, not the context's
  // selected one, and the operation is R2_COPYPEN whatever rop2 says.
  if (!brush.visible) return true;
  if (!AxisAligned(dc)) {
    const QPolygonF poly =
        DeviceTransform(dc).map(QPolygonF(LogicalRectF(rect.left, rect.top, rect.right, rect.bottom)));
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return Paint<Touches::kPenAndBrush>(dc, ClampDevice(AlignedDeviceRect(poly.boundingRect())), R2_COPYPEN,
                                        [&](QPainter& p) { Fill(p, dc, brush, path); });
  }
  // Cutting to the image limits the work for huge rectangles and does not shift a hatch, whose
  // origin comes from the context.
  const QRect R = DeviceRect(dc, rect.left, rect.top, rect.right, rect.bottom) & dc.Bounds();
  if (R.isEmpty()) return true;
  return Paint<Touches::kPenAndBrush>(dc, R, R2_COPYPEN, [&](QPainter& p) { Fill(p, dc, brush, R); });
}

COLORREF SetPixel(DcImpl& dc, int x, int y, COLORREF color) {
  const POINT d = ToDevice(dc, {x, y});
  const QPoint q(d.x, d.y);
  // This test must come before the pixel access below, which checks no range. The clip region is
  // only asked for when a clip is set.
  if (!dc.Bounds().contains(q) || (!dc.Unclipped() && !dc.EffectiveClip().contains(q))) return CLR_INVALID;
  QRgb* line = reinterpret_cast<QRgb*>(dc.target->scanLine(q.y()));
  // The pixel is written opaque and without regard to rop2.
  line[q.x()] = 0xFF000000u | qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
  return color & 0xFFFFFF;
}

COLORREF GetPixel(const DcImpl& dc, int x, int y) {
  const POINT d = ToDevice(dc, {x, y});
  const QPoint q(d.x, d.y);
  if (!dc.Bounds().contains(q) || (!dc.Unclipped() && !dc.EffectiveClip().contains(q))) return CLR_INVALID;
  const QRgb c = dc.target->pixel(q);
  // QRgb keeps red in the high colour byte and COLORREF in the low one: pure red is 0xFFFF0000
  // there and 0x000000FF here. The top byte stays zero, so no colour equals CLR_INVALID.
  return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
}

bool DrawFocusRect(DcImpl& dc, const RECT& rect) {
  const QRect R = DeviceRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  if (R.isEmpty()) return true;
  const QRect bounds = dc.Bounds();
  const bool clipped = !dc.Unclipped();
  const QRegion clip = clipped ? dc.EffectiveClip() : QRegion();
  QImage& img = *dc.target;
  // Every other pixel of the frame, each exactly once, so that a second call restores the picture.
  auto invert = [&](int x, int y) {
    if (((x + y) & 1) != 0 || !bounds.contains(x, y) || (clipped && !clip.contains(QPoint(x, y)))) return;
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Flips the colour bits and leaves alpha: 0xFF102030 becomes 0xFFEFDFCF, and a second pass
    // turns it back.
    line[x] ^= 0x00FFFFFFu;
  };
  const int l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
  // The loops go at most one pixel beyond the image, so a huge rectangle costs no more than the
  // image's size. Rows exclude t and b, because the horizontal runs already inverted the corners.
  const int x0 = std::max(l, bounds.left() - 1), x1 = std::min(r, bounds.right() + 1);
  const int y0 = std::max(t + 1, bounds.top() - 1), y1 = std::min(b - 1, bounds.bottom() + 1);
  for (int x = x0; x <= x1; ++x) {
    invert(x, t);
    // In a frame one pixel high both edges are the same row, and inverting it twice would undo it.
    // The column loop has the same guard.
    if (b != t) invert(x, b);
  }
  for (int y = y0; y <= y1; ++y) {
    invert(l, y);
    if (r != l) invert(r, y);
  }
  return true;
}

bool BitBlt(DcImpl& dc, int x, int y, int width, int height, const DcImpl& src, int xSrc, int ySrc) {
  // The saturated sums keep a far corner from overflowing int.
  QRect dst = DeviceRect(dc, x, y, SaturatedSum(x, width), SaturatedSum(y, height));
  QRect from = DeviceRect(src, xSrc, ySrc, SaturatedSum(xSrc, width), SaturatedSum(ySrc, height));
  if (dst.isEmpty() || from.isEmpty()) return true;
  const QRect srcBounds = src.target->rect();
  if (dst.size() == from.size()) {
    // Keep only what the source has, moving the destination along.
    const QRect kept = from & srcBounds;
    if (kept.isEmpty()) return true;
    // If the source starts at -5 and the destination at 100, kept starts at 0 and the destination
    // moves to 105. Blocks of unequal size skip this and are stretched by drawImage.
    dst = QRect(dst.topLeft() + (kept.topLeft() - from.topLeft()), kept.size());
    from = kept;
  }
  dst = ClampDevice(dst);
  // Copying within one image needs the source first.
  const QImage copy = src.target == dc.target ? src.target->copy(from) : QImage();
  // Uses the default Touches::kAnything, since the composition mode set inside must not leak into
  // later calls on the shared painter. Source mode replaces pixels, alpha included, instead of
  // blending.
  return Paint(dc, dst, R2_COPYPEN, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!copy.isNull())
      p.drawImage(dst, copy);
    else
      p.drawImage(dst, *src.target, from);
  });
}

}  // namespace mensura::gdi::detail::raster
