/*
 * Measures and draws text with Qt fonts made from a LOGFONT. RealiseFont builds the font at device
 * size, CachedFont keeps the results, and Extent, DrawText and ExtTextOut measure with them in
 * device pixels, dividing by the scale where a logical size is handed back. Drawing goes through
 * raster::Paint, with DrawLine placing each line. Without a QGuiApplication nothing is drawn, and
 * Extent and DrawText give estimated sizes instead.
 */
#include "text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "mapping.h"
#include "raster_paint.h"

namespace mensura::gdi::detail::text {
namespace {

// Font sizes beyond this many device pixels are drawn at this size.
constexpr int kMaxPixelSize = 4096;
// Height of a LOGFONT whose lfHeight is 0, in logical units.
constexpr int kDefaultHeight = 16;

// At least 1, because Qt refuses a pixel size of 0: 0.3 gives 1 and 5000 gives 4096.
int PixelSize(double v) { return std::clamp(static_cast<int>(std::lround(v)), 1, kMaxPixelSize); }

// Orders fonts by the raw bytes of the LOGFONT, then by the two scales. Equal fonts must therefore
// be equal byte for byte, including the part of the face name behind its terminator.
struct FontKey {
  LOGFONT lf;
  double sx, sy;
  bool operator<(const FontKey& o) const {
    const int c = std::memcmp(&lf, &o.lf, sizeof(LOGFONT));
    if (c != 0) return c < 0;
    if (sx != o.sx) return sx < o.sx;
    return sy < o.sy;
  }
};

// Realising a font measures it up to twice; contexts are made per paint, so the results are kept.
QFont CachedFont(const LOGFONT& lf, double sx, double sy) {
  static std::mutex mutex;
  static std::map<FontKey, QFont> cache;
  constexpr size_t kMaxEntries = 256;
  FontKey key{lf, sx, sy};
  std::memset(key.lf.lfFaceName + std::strlen(key.lf.lfFaceName), 0,
              LF_FACESIZE - std::strlen(key.lf.lfFaceName));  // compare the name, not what follows it
  // Held from the lookup to the insertion, so two threads cannot realise the same font twice or
  // change the map during a search.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // A full cache is emptied as a whole. Callers hold QFont copies, not references into the map, so
  // this does not disturb them.
  if (cache.size() >= kMaxEntries) cache.clear();
  QFont f = RealiseFont(lf, sx, sy);
  cache.emplace(key, f);
  return f;
}

struct Metrics {
  double width;
  double ascent;
  double descent;
};

Metrics Measure(const QFont& f, const QString& s) {
  const QFontMetricsF m(f);
  return {m.horizontalAdvance(s), m.ascent(), m.descent()};
}

QRect TextDeviceRect(const DcImpl& dc, const RECT& r) { return DeviceRect(dc, r.left, r.top, r.right, r.bottom); }

}  // namespace

QString SubstituteFace(const QString& face) {
  // Texts are laid out in widths measured with "Times New Roman"; the set-up
  // installs Liberation Serif, which has the same advance widths, so the
  // layout does not depend on what else the machine has installed.
  if (face.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Liberation Serif");
  return face;
}

// The cast gives null both when there is no application object and when there is only a
// QCoreApplication, which has no font database.
bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The order of steps matters: the pixel size is set first, corrected for a cell height next, and
// the width is measured last, on the final height. Changing the size after the stretch would make
// the width wrong.
QFont RealiseFont(const LOGFONT& lf, double sx, double sy) {
  QFont f;
  const QString face =
      SubstituteFace(QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE))));
  if (!face.isEmpty()) f.setFamily(face);
  // The sign only tells cell from em, so -12 at a scale of 2 asks for 24 pixels. The value becomes
  // a double before abs, since the smallest int has no positive counterpart.
  const double height = (lf.lfHeight == 0 ? kDefaultHeight : std::abs(static_cast<double>(lf.lfHeight))) * sy;
  f.setPixelSize(PixelSize(height));
  // Zero or less means the normal weight, 400; other values are held between 100 and 900.
  const int weight = lf.lfWeight <= 0 ? 400 : std::clamp(static_cast<int>(lf.lfWeight), 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  if (lf.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
  if (!FontsAvailable()) return f;
  if (lf.lfHeight > 0) {
    // A positive height is the cell (ascent + descent), not the em.
    const QFontMetricsF m(f);
    const double cell = m.ascent() + m.descent();
    // Scales by how far the measured cell misses the wanted height: if 20 is asked for and a 20
    // pixel font has a cell of 23, 20 * 20 / 23 gives 17.
    if (cell > 0) f.setPixelSize(PixelSize(height * f.pixelSize() / cell));
  }
  if (lf.lfWidth != 0) {
    // The average character width asks for a narrower or wider face.
    const QFontMetricsF m(f);
    const double natural = m.averageCharWidth();
    // The stretch is a percentage: a wanted width of 6 at scale 1 against a natural 8 gives 75. Qt
    // accepts 1 to 4000.
    if (natural > 0)
      f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * std::abs(lf.lfWidth) * sx / natural)), 1, 4000));
  }
  return f;
}

// A negative count means the text ends at its terminator; otherwise it ends at the terminator or
// after count bytes, whichever comes first. The count is of UTF-8 bytes, not characters.
QString FromNarrow(const char* text, int count) {
  if (!text) return QString();
  const int n =
      count < 0 ? static_cast<int>(std::strlen(text)) : static_cast<int>(strnlen(text, static_cast<size_t>(count)));
  return QString::fromUtf8(text, n);
}

QString StripPrefix(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    // An ampersand at the very end has nothing to mark and is kept, so "a&b&&c&" becomes "ab&c&".
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
      ++i;  // "&x" shows x; "&&" shows "&"
    }
    out += s[i];
  }
  return out;
}

namespace {
// Largest extent the estimate without fonts gives, so that a rectangle's
// coordinate plus it stays in the int range.
constexpr long long kMaxEstimate = 1 << 28;
int ClampEstimate(long long v) { return static_cast<int>(std::clamp<long long>(v, -kMaxEstimate, kMaxEstimate)); }
}  // namespace

CSize Extent(const DcImpl& dc, const QString& s) {
  const LOGFONT& lf = dc.font->font;
  const double sx = ScaleX(dc), sy = ScaleY(dc);
  if (!FontsAvailable()) {
    // Without fonts: a fixed estimate so that layouts stay deterministic.
    // In 64 bits and cut to the int range: a font from a corrupt document
    // may be of any size.
    const long long h = lf.lfHeight == 0 ? kDefaultHeight : std::llabs(static_cast<long long>(lf.lfHeight));
    // Without a given width a character counts as half the height, but at least 1: at height 16,
    // "abc" is 24 by 16. Counting in UCS-4 makes a surrogate pair one character.
    const long long w = lf.lfWidth != 0 ? std::llabs(static_cast<long long>(lf.lfWidth)) : std::max(1LL, h / 2);
    const long long cx = std::min<long long>(w * static_cast<long long>(s.toUcs4().size()), kMaxEstimate);
    return CSize(static_cast<int>(cx), static_cast<int>(std::min<long long>(h, kMaxEstimate)));
  }
  const Metrics m = Measure(CachedFont(lf, sx, sy), s);
  // The small offset absorbs floating-point noise, so a width of 42.0000001 stays 42 instead of
  // rising to 43.
  const double cx = std::ceil(m.width - 1e-6), cy = std::ceil(m.ascent + m.descent - 1e-6);
  return CSize(RoundToInt(cx / sx), RoundToInt(cy / sy));
}

namespace {

// The background is filled before the text, or it would cover it. drawText wants the baseline,
// hence the ascent added to the top.
void DrawLine(QPainter& p, const DcImpl& dc, const QFont& f, const QString& s, QPointF topLeft, const Metrics& m) {
  if (dc.bkMode == OPAQUE) p.fillRect(QRectF(topLeft, QSizeF(m.width, m.ascent + m.descent)), raster::ToQ(dc.bkColor));
  p.setFont(f);
  p.setPen(raster::ToQ(dc.textColor));
  p.drawText(QPointF(topLeft.x(), topLeft.y() + m.ascent), s);
}

}  // namespace

// With calcOut the text is only measured and the result is true. Without fonts the sizes are still
// written, but the result is false.
bool DrawText(DcImpl& dc, const QString& raw, const RECT& rect, UINT format, int* heightOut, RECT* calcOut) {
  const QString s = (format & DT_NOPREFIX) ? raw : StripPrefix(raw);
  const double sx = ScaleX(dc), sy = ScaleY(dc);
  const bool fonts = FontsAvailable();
  // Carriage returns are dropped first, so "a\r\nb" becomes two lines, or "a b" when a single line
  // is asked for.
  const QStringList lines =
      (format & DT_SINGLELINE)
          ? QStringList{QString(s).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '))}
          : QString(s).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
  if (!fonts) {
    const CSize e = Extent(dc, s);
    const int height = ClampEstimate(static_cast<long long>(e.cy) * lines.size());
    if (heightOut) *heightOut = height;
    if (calcOut) {
      calcOut->right = ClampEstimate(static_cast<long long>(calcOut->left) + e.cx);
      calcOut->bottom = ClampEstimate(static_cast<long long>(calcOut->top) + height);
    }
    return false;
  }
  const QFont f = CachedFont(dc.font->font, sx, sy);
  std::vector<Metrics> metrics;
  double width = 0, height = 0;
  for (const QString& line : lines) {
    metrics.push_back(Measure(f, line));
    width = std::max(width, metrics.back().width);
    height += metrics.back().ascent + metrics.back().descent;
  }
  if (heightOut) *heightOut = RoundToInt(std::ceil(height - 1e-6) / sy);
  if (calcOut) {
    calcOut->right = calcOut->left + RoundToInt(std::ceil(width - 1e-6) / sx);
    calcOut->bottom = calcOut->top + RoundToInt(std::ceil(height - 1e-6) / sy);
    return true;
  }
  const QRect R = TextDeviceRect(dc, rect);
  // Text that may leave its rectangle can touch any pixel of the context, so the whole bounds are
  // given.
  QRect bounds = (format & DT_NOCLIP) ? dc.Bounds() : R;
  return raster::Paint(dc, bounds, R2_COPYPEN, [&](QPainter& p) {
    if (!(format & DT_NOCLIP)) p.setClipRect(R, Qt::IntersectClip);
    double y = R.top();
    if (format & DT_SINGLELINE) {
      if (format & DT_VCENTER)
        y = R.top() + (R.height() - height) / 2.0;
      else if (format & DT_BOTTOM)
        y = R.top() + R.height() - height;
    }
    for (int i = 0; i < lines.size(); ++i) {
      const Metrics& m = metrics[static_cast<size_t>(i)];
      double x = R.left();
      if (format & DT_CENTER)
        x = R.left() + (R.width() - m.width) / 2.0;
      else if (format & DT_RIGHT)
        x = R.left() + R.width() - m.width;
      // Only the drawn position is cut to whole pixels; y keeps its fraction, so rounding does not
      // add up from line to line.
      DrawLine(p, dc, f, lines[i], QPointF(std::floor(x), std::floor(y)), m);
      y += m.ascent + m.descent;
    }
  });
}

bool ExtTextOut(DcImpl& dc, int x, int y, UINT options, const RECT* rect, const QString& s) {
  if (!FontsAvailable()) return false;
  const double sx = ScaleX(dc), sy = ScaleY(dc);
  const QFont f = CachedFont(dc.font->font, sx, sy);
  const Metrics m = Measure(f, s);
  const POINT ref = ToDevice(dc, {x, y});
  // The alignments are values within a mask, not separate bits: TA_CENTER contains the bit of
  // TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. They must be compared for equality after masking.
  const UINT horizontal = dc.textAlign & (TA_LEFT | TA_RIGHT | TA_CENTER);
  const UINT vertical = dc.textAlign & (TA_TOP | TA_BOTTOM | TA_BASELINE);
  double left = ref.x;
  if (horizontal == TA_CENTER)
    left -= m.width / 2.0;
  else if (horizontal == TA_RIGHT)
    left -= m.width;
  // Finds the top of the line from the reference point: on a baseline at 100 with an ascent of 12
  // it is 88, and DrawLine adds the 12 back.
  double top = ref.y;
  if (vertical == TA_BASELINE)
    top -= m.ascent;
  else if (vertical == TA_BOTTOM)
    top -= m.ascent + m.descent;
  const QRect R = rect ? TextDeviceRect(dc, *rect) : QRect();
  const QRect bounds = dc.Bounds();
  return raster::Paint(dc, bounds, R2_COPYPEN, [&](QPainter& p) {
    // Filled before the text is drawn so that the text lies on top; this happens whatever the
    // background mode, which DrawLine applies to the text's own box.
    if (rect && (options & ETO_OPAQUE)) p.fillRect(R, raster::ToQ(dc.bkColor));
    if (rect && (options & ETO_CLIPPED)) p.setClipRect(R, Qt::IntersectClip);
    DrawLine(p, dc, f, s, QPointF(std::floor(left), std::floor(top)), m);
  });
}

}  // namespace mensura::gdi::detail::text
