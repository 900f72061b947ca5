// Bridge between device contexts and Qt, for the window layer only: code above
// the platform layer never includes this header.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>

#include "mensura/platform/dc.h"

namespace mensura::gdi {

// The dc draws into *image (not owned) with the raster back end until another
// attach or the dc's destruction. Device (0,0) is the image's top-left; one
// device pixel is one image pixel (the image's device pixel ratio must be 1).
// The image must be Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied
// and must not be open in another QPainter while the dc draws. A null pointer, or an
// image of another format, detaches (with a trace line for the format).
void AttachRaster(CDC& dc, QImage* image);
// The image a raster dc currently draws into, or null. Everything the dc drew
// is in the image when this returns.
QImage* RasterImage(const CDC& dc);
// A raster dc keeps a painter open on its image between drawing calls. This
// ends whichever is open on image (nothing when none is): call it before
// reading the image outside the layer, and before assigning to, resizing or
// destroying an image that a dc may still be attached to.
void ReleaseRaster(const QImage* image);
// Restricts all drawing of dc to region (device pixels), as a paint's invalid
// region does; GetClipBox then reports it in logical units. An empty region
// clips everything away; call ClearDeviceClip to lift it.
void SetDeviceClip(CDC& dc, const QRegion& region);
void ClearDeviceClip(CDC& dc);
// 0x00BBGGRR to an opaque QColor (the high byte is ignored).
QColor ToQColor(COLORREF c);
COLORREF ToColorRef(QColor c);
// The Qt font of a LOGFONT at one device pixel per logical unit.
QFont ToQFont(const LOGFONT& font);

}  // namespace mensura::gdi
