// Fonts and text: realising a LOGFONT at the context's scale, measuring and drawing.
#pragma once

#include <QFont>
#include <QString>

#include "dc_impl.h"

namespace mensura::gdi::detail::text {

// Whether fonts can be used (Qt needs a GUI application for them).
bool FontsAvailable();
// The face drawn for a requested face name: a metric-compatible face that
// the set-up installs where one is known, else the name itself.
QString SubstituteFace(const QString& face);
// The font of lf realised for a device where one logical unit is scaleX × scaleY pixels.
QFont RealiseFont(const LOGFONT& lf, double scaleX, double scaleY);
QString FromNarrow(const char* text, int count);
// Removes '&' marks ("&&" keeps one).
QString StripPrefix(const QString& s);

CSize Extent(const DcImpl& dc, const QString& s);
bool DrawText(DcImpl& dc, const QString& s, const RECT& rect, UINT format, int* heightOut, RECT* calcOut);
bool ExtTextOut(DcImpl& dc, int x, int y, UINT options, const RECT* rect, const QString& s);

}  // namespace mensura::gdi::detail::text
