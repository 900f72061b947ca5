#include "region_outline.h"

#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace mensura::gdi::detail {
namespace {

// C++ division cuts toward zero, so 1 is taken off when there is a remainder and the signs differ:
// -7 / 2 is -3, but the floor is -4.
long long FloorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Qt builds polygon regions itself only for outlines of at most this many
// rows; beyond it, it returns an empty region and loses its edge tables.
constexpr int kLongestQtOutline = 100000;
// The product of a coordinate and an extent needs up to 64 bits plus a sign,
// and sums of such crossings over every row up to 96.
__extension__ typedef __int128 Wide;

Wide FloorDivWide(Wide a, Wide b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// An edge from its upper end (x0, y0) down by (dx, dy), dy > 0, covering the
// rows y0 .. y0 + dy - 1; its crossing on row y is x0 + ceil((y - y0) dx / dy).
struct Edge {
  long long x0, y0, dx, dy;
  int dir;  // +1 drawn downwards, -1 upwards
};

// Calls visit(a, b, dir) for every edge of the polygon that is not
// horizontal: a its upper end, b its lower one, dir as Edge's. (The ends go
// by value: the row loops that call this run as fast as written out.)
template <class Visit>
void ForEachEdge(const QPolygon& p, Visit visit) {
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n; ++i) {
    QPoint a = p[i];
    QPoint b = p[(i + 1) % n];
    if (a.y() == b.y()) continue;
    int dir = 1;
    if (a.y() > b.y()) {
      std::swap(a, b);
      dir = -1;
    }
    visit(a, b, dir);
  }
}

// The probe's columns, both inclusive.
struct Columns {
  long long left, right;
};

// The first row past the one where edges a and b meet, or a row outside any
// band when they run parallel: on the rows before it one edge lies left of
// (or on) the other, from it on the other way round.
long long RowPast(const Edge& a, const Edge& b) {
  // a's x minus b's x on row y, times a.dy * b.dy: y * k + c.
  const Wide k = Wide{a.dx} * b.dy - Wide{b.dx} * a.dy;
  if (k == 0) return std::numeric_limits<long long>::min();
  const Wide ca = Wide{a.x0} * a.dy - Wide{a.y0} * a.dx;
  const Wide cb = Wide{b.x0} * b.dy - Wide{b.y0} * b.dx;
  const Wide c = ca * b.dy - cb * a.dy;
  const Wide past = FloorDivWide(-c, k) + 1;
  if (past > std::numeric_limits<int>::max()) return std::numeric_limits<long long>::max();
  if (past < std::numeric_limits<int>::min()) return std::numeric_limits<long long>::min();
  return static_cast<long long>(past);
}

// The crossings of rows top and bottom added up, times the edge's dy: a key
// that orders edges which keep their order over the rows between.
Wide EndsSum(const Edge& e, long long top, long long bottom) {
  return Wide{2 * e.x0} * e.dy + Wide{top - e.y0 + bottom - e.y0} * e.dx;
}

// Sum of floor((a i + b) / m) over i = 0 .. n - 1, m > 0, n >= 0.
Wide FloorSum(Wide n, Wide m, Wide a, Wide b) {
  Wide sum = 0;
  while (n > 0) {
    if (a < 0 || a >= m) {
      const Wide q = FloorDivWide(a, m);
      sum += q * (n * (n - 1) / 2);
      a -= q * m;
    }
    if (b < 0 || b >= m) {
      const Wide q = FloorDivWide(b, m);
      sum += q * n;
      b -= q * m;
    }
    const Wide top = a * n + b;
    if (top < m) break;
    n = top / m;
    b = top % m;
    std::swap(m, a);
  }
  return sum;
}

// The crossings of the edge added up over rows first .. last, less x0 each.
Wide CrossingSum(const Edge& e, long long first, long long last) {
  // ceil(t dx / dy) = floor((t dx + dy - 1) / dy) for t = first - y0 + i.
  return FloorSum(last - first + 1, e.dy, e.dx, Wide{first - e.y0} * e.dx + e.dy - 1);
}

// Narrows the rows [from, to] to those on which the edge's crossing is at
// most (atMost) or more than (!atMost) column x; false when none is left.
bool RowsBeside(const Edge& e, long long x, bool atMost, long long& from, long long& to) {
  // The crossing's real value x0 + t dx / dy against x, with t = y - y0:
  // t dx <= (x - x0) dy, or t dx > (x - x0) dy.
  const Wide room = Wide{x - e.x0} * e.dy;
  if (e.dx == 0) return atMost ? room >= 0 : room < 0;
  Wide lo = from, hi = to;
  if (e.dx > 0) {
    const Wide t = FloorDivWide(room, e.dx);  // the last t with t dx <= room
    if (atMost)
      hi = std::min(hi, e.y0 + t);
    else
      lo = std::max(lo, e.y0 + t + 1);
  } else {
    const Wide t = -FloorDivWide(-room, e.dx);  // the first t with t dx <= room
    if (atMost)
      lo = std::max(lo, e.y0 + t);
    else
      hi = std::min(hi, e.y0 + t - 1);
  }
  if (lo > hi) return false;
  from = static_cast<long long>(lo);
  to = static_cast<long long>(hi);
  return true;
}

// Whether a pixel of columns on rows [first, last] lies inside, for edges
// that cover all those rows and keep their order over them.
bool BandMeetsColumns(std::vector<const Edge*>& active, bool winding, long long first, long long last,
                      const Columns& columns) {
  std::sort(active.begin(), active.end(), [&](const Edge* l, const Edge* r) {
    return EndsSum(*l, first, last) * r->dy < EndsSum(*r, first, last) * l->dy;
  });
  int w = 0;
  for (size_t i = 0; i + 1 < active.size(); ++i) {
    w += winding ? active[i]->dir : 1;
    if (winding ? w == 0 : (w & 1) == 0) continue;
    const Edge& l = *active[i];
    const Edge& r = *active[i + 1];
    // A pixel of the columns lies between them on row y when l's crossing
    // is at most the right column, r's is past the left one and r's comes
    // after l's: the sum over rows of r's crossing less l's is positive.
    long long from = first, to = last;
    if (!RowsBeside(l, columns.right, true, from, to) || !RowsBeside(r, columns.left, false, from, to)) continue;
    const Wide gap = (Wide{r.x0} - l.x0) * (to - from + 1) + CrossingSum(r, from, to) - CrossingSum(l, from, to);
    if (gap > 0) return true;
  }
  return false;
}

}  // namespace

RegionOutline EllipseOutline(const QRect& r) {
  QPainterPath path;
  path.addEllipse(QRectF(r));
  return RegionOutline{path.toFillPolygon().toPolygon(), true, QRect()};
}

RegionOutline RoundRectOutline(const QRect& r, int width, int height) {
  const double rx = std::min(std::abs(width) / 2.0, r.width() / 2.0);
  const double ry = std::min(std::abs(height) / 2.0, r.height() / 2.0);
  QPainterPath path;
  path.addRoundedRect(QRectF(r), rx, ry);
  return RegionOutline{path.toFillPolygon().toPolygon(), true, r};
}

QRect OutlineBounds(const RegionOutline& outline) {
  QRect b = outline.points.boundingRect();
  if (outline.cut.isValid()) b &= outline.cut;
  return b;
}

void OutlineRowSpans(const RegionOutline& outline, int y, std::vector<int>& spans) {
  spans.clear();
  std::vector<std::pair<long long, int>> crossings;
  ForEachEdge(outline.points, [&](QPoint a, QPoint b, int dir) {
    if (y < a.y() || y >= b.y()) return;
    const long long dy = static_cast<long long>(b.y()) - a.y();
    const long long t = (static_cast<long long>(y) - a.y()) * (static_cast<long long>(b.x()) - a.x());
    crossings.emplace_back(a.x() - FloorDiv(-t, dy), dir);  // the crossing, rounded up
  });
  std::sort(crossings.begin(), crossings.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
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
  const Columns columns{common.left(), common.right()};
  std::vector<Edge> edges;
  std::vector<int> rows{common.top()};  // where the edges crossing the probe's rows change
  ForEachEdge(outline.points, [&](QPoint a, QPoint b, int dir) {
    if (b.y() <= common.top() || a.y() > common.bottom()) return;
    edges.push_back(
        Edge{a.x(), a.y(), static_cast<long long>(b.x()) - a.x(), static_cast<long long>(b.y()) - a.y(), dir});
    if (a.y() > common.top()) rows.push_back(a.y());
    if (b.y() <= common.bottom()) rows.push_back(b.y());
  });
  rows.push_back(common.bottom() + 1);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<const Edge*> active;
  std::vector<long long> cuts;
  for (size_t k = 0; k + 1 < rows.size(); ++k) {
    const long long top = rows[k], end = rows[k + 1];
    active.clear();
    for (const Edge& e : edges)
      if (e.y0 <= top && e.y0 + e.dy >= end) active.push_back(&e);
    if (active.size() < 2) continue;
    // Rows where two edges change places split the band further.
    cuts.assign({top, end});
    for (size_t i = 0; i < active.size(); ++i)
      for (size_t j = i + 1; j < active.size(); ++j) {
        const long long r = RowPast(*active[i], *active[j]);
        if (r > top && r < end) cuts.push_back(r);
      }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t c = 0; c + 1 < cuts.size(); ++c)
      if (BandMeetsColumns(active, outline.winding, cuts[c], cuts[c + 1] - 1, columns)) return true;
  }
  return false;
}

}  // namespace mensura::gdi::detail
