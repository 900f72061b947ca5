/*
 * Turns a polygon outline into row spans, whole regions and hit tests. OutlineRowSpans does the
 * geometry for one row; OutlineRegion leaves shorter outlines to Qt and stacks those spans into
 * rectangles for taller ones, and OutlineMeetsRect looks for a span that touches the rectangle.
 * The ways must follow the same pixel rule, or an answer would change with the height of the
 * outline.
 */
#include "region_outline.h"

#include <algorithm>
#include <utility>

namespace mensura::gdi::detail {
namespace {

// C++ division cuts toward zero, so 1 is taken off when there is a remainder and the signs differ:
// -7 / 2 is -3, but the floor is -4.
long long FloorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Qt builds polygon regions itself only for outlines of at most this many
// rows; beyond it, it returns an empty region and loses its edge tables.
constexpr int kLongestQtOutline = 100000;
// A rectangle of more rows than this is tested against the whole region.
constexpr int kLongestRowTest = 4096;

}  // namespace

QRect OutlineBounds(const RegionOutline& outline) {
  QRect b = outline.points.boundingRect();
  if (outline.cut.isValid()) b &= outline.cut;
  return b;
}

void OutlineRowSpans(const RegionOutline& outline, int y, std::vector<int>& spans) {
  spans.clear();
  std::vector<std::pair<long long, int>> crossings;
  const QPolygon& p = outline.points;
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n; ++i) {
    QPoint a = p[i];
    QPoint b = p[(i + 1) % n];
    // A level edge crosses no row, and would make dy zero in the division below.
    if (a.y() == b.y()) continue;
    int dir = 1;
    if (a.y() > b.y()) {
      std::swap(a, b);
      dir = -1;
    }
    if (y < a.y() || y >= b.y()) continue;
    const long long dy = static_cast<long long>(b.y()) - a.y();
    const long long t = (static_cast<long long>(y) - a.y()) * (static_cast<long long>(b.x()) - a.x());
    // Negating before and after the floor gives the ceiling. For the edge (0,0) to (3,2) on row 1,
    // t is 3 and dy is 2; the floor of -3/2 is -2, so the crossing is 2.
    crossings.emplace_back(a.x() - FloorDiv(-t, dy), dir);  // the crossing, rounded up
  }
  std::sort(crossings.begin(), crossings.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  // Limits outside the int range, so they cut nothing when there is no cut rectangle.
  long long lo = -(1LL << 40);
  long long hi = 1LL << 40;
  if (outline.cut.isValid()) {
    if (y < outline.cut.top() || y > outline.cut.bottom()) return;
    lo = outline.cut.left();
    hi = static_cast<long long>(outline.cut.right()) + 1;
  }
  int w = 0;
  for (size_t i = 0; i + 1 < crossings.size(); ++i) {
    w += outline.winding ? crossings[i].second : 1;
    const bool inside = outline.winding ? w != 0 : (w & 1) != 0;
    const long long x0 = std::max(lo, crossings[i].first);
    const long long x1 = std::min(hi, crossings[i + 1].first);
    if (!inside || x0 >= x1) continue;
    // Touching spans are joined: crossings 2, 5, 5, 9 under the odd-even rule give [2,5) and
    // [5,9), stored as the single pair 2, 9. OutlineRegion relies on this when it compares rows.
    if (!spans.empty() && spans.back() >= x0) {
      spans.back() = std::max<int>(spans.back(), static_cast<int>(x1));
    } else {
      spans.push_back(static_cast<int>(x0));
      spans.push_back(static_cast<int>(x1));
    }
  }
}

QRegion OutlineRegion(const RegionOutline& outline) {
  if (outline.points.size() < 3) return QRegion();
  const QRect bounds = outline.points.boundingRect();
  if (bounds.height() <= kLongestQtOutline) {
    QRegion r(outline.points, outline.winding ? Qt::WindingFill : Qt::OddEvenFill);
    return outline.cut.isValid() ? r & QRegion(outline.cut) : r;
  }
  // Rows of equal spans make one band of rectangles.
  const QRect rows = OutlineBounds(outline);
  std::vector<QRect> rects;
  std::vector<int> spans;
  std::vector<int> band;
  int bandTop = rows.top();
  // Takes the last row of the band, inclusive. Spans exclude their right end and QRect includes
  // it, so [3,7) becomes columns 3 to 6.
  auto closeBand = [&](int bottom) {
    for (size_t i = 0; i + 1 < band.size(); i += 2)
      rects.emplace_back(QPoint(band[i], bandTop), QPoint(band[i + 1] - 1, bottom));
  };
  for (int y = rows.top(); y <= rows.bottom(); ++y) {
    OutlineRowSpans(outline, y, spans);
    if (y > rows.top() && spans == band) continue;
    // On the first row the band is still empty, so this adds nothing.
    closeBand(y - 1);
    band = spans;
    bandTop = y;
  }
  if (!rows.isEmpty()) closeBand(rows.bottom());
  QRegion r;
  // setRects needs rectangles sorted by top, then left, without overlap; the row loop and the
  // sorted spans produce them in that order.
  if (!rects.empty()) r.setRects(rects.data(), static_cast<int>(rects.size()));
  return r;
}

bool OutlineMeetsRect(const RegionOutline& outline, const QRect& rect) {
  const QRect common = rect & OutlineBounds(outline);
  if (common.isEmpty() || outline.points.size() < 3) return false;
  if (common.height() > kLongestRowTest) return OutlineRegion(outline).intersects(rect);
  std::vector<int> spans;
  for (int y = common.top(); y <= common.bottom(); ++y) {
    OutlineRowSpans(outline, y, spans);
    // The span's right end is exclusive, hence the strict test: [3,7) does not meet a rectangle
    // that starts at column 7.
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
      if (spans[i] <= common.right() && spans[i + 1] > common.left()) return true;
  }
  return false;
}

}  // namespace mensura::gdi::detail
