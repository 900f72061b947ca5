/*
 * Connects a device context to Qt: it points the raster back end at a caller's image, sets the
 * device clip, and converts colours and fonts. The context keeps only a raw pointer to the image,
 * so the image must outlive its attachment. Painting goes through a painter held open between
 * calls, so pixels are read through RasterImage, which ends it first.
 */
#include "mensura/platform/gdi_qt.h"

#include "dc_impl.h"
#include "mensura/platform/trace.h"
#include "text.h"

namespace mensura::gdi {

using detail::DcAccess;

void AttachRaster(CDC& dc, QImage* image) {
  detail::DcImpl& d = DcAccess::Of(dc);
  const bool usable = image && !image->isNull() &&
                      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                       image->format() == QImage::Format_ARGB32_Premultiplied);
  if (image && !usable)
    TRACE("AttachRaster: image format %d cannot be drawn into\n", static_cast<int>(image->format()));
  d.SetTarget(usable ? image : nullptr);
  d.memory = false;
  // Dropped only after SetTarget has ended a painter that may still be open on this bitmap.
  d.bitmap.reset();
  // A recording context keeps its handles (and its choice of attribute context).
  if (d.log) return;
  dc.m_hDC = dc.m_hAttribDC = usable ? reinterpret_cast<HDC>(&dc) : nullptr;
}

QImage* RasterImage(const CDC& dc) {
  // The caller reads the image: what the context's painter drew must be in it.
  detail::DcImpl& d = DcAccess::Of(dc);
  d.painter.End();
  return d.target;
}

void ReleaseRaster(const QImage* image) { detail::TargetPainter::EndOn(image); }

void SetDeviceClip(CDC& dc, const QRegion& region) {
  detail::DcImpl& d = DcAccess::Of(dc);
  // The flag, not the region, turns clipping on, so an empty region still counts as a clip.
  d.hasDeviceClip = true;
  d.deviceClip = region;
}

void ClearDeviceClip(CDC& dc) {
  detail::DcImpl& d = DcAccess::Of(dc);
  d.hasDeviceClip = false;
  d.deviceClip = QRegion();
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF ToColorRef(QColor c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

QFont ToQFont(const LOGFONT& font) { return detail::text::RealiseFont(font, 1.0, 1.0); }

}  // namespace mensura::gdi
