// The hit test of outline regions answers from the outline's edges, whatever
// the number of rows the probe spans: the answer is that of the region the
// outline stands for, on shapes small enough to build (every pixel, every
// strip across the whole shape and seeded random rectangles), and a rubber
// band over shapes of 2^28 rows gets the answer the rows give one by one.
#include <gtest/gtest.h>

#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "region_outline.h"
#include "test_printers.h"

namespace {

using mensura::gdi::detail::EllipseOutline;
using mensura::gdi::detail::OutlineBounds;
using mensura::gdi::detail::OutlineMeetsRect;
using mensura::gdi::detail::OutlineRegion;
using mensura::gdi::detail::OutlineRowSpans;
using mensura::gdi::detail::RegionOutline;
using mensura::gdi::detail::RoundRectOutline;

RegionOutline Polygon(const std::vector<QPoint>& points, bool winding) {
  return RegionOutline{QPolygon(points.begin(), points.end()), winding, QRect()};
}

// The corners of a w x h rectangle turned by angle about (cx, cy).
std::vector<QPoint> Turned(double cx, double cy, double w, double h, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  std::vector<QPoint> v;
  for (const auto& [u, t] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
    v.emplace_back(static_cast<int>(std::lround(cx + u * c - t * s)),
                   static_cast<int>(std::lround(cy + u * s + t * c)));
  return v;
}

// Row by row, from the spans: the answer the hit test must give.
bool MeetsRowByRow(const RegionOutline& outline, const QRect& probe) {
  const QRect common = probe & OutlineBounds(outline);
  if (common.isEmpty() || outline.points.size() < 3) return false;
  std::vector<int> spans;
  for (int y = common.top(); y <= common.bottom(); ++y) {
    OutlineRowSpans(outline, y, spans);
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
      if (spans[i] <= common.right() && spans[i + 1] > common.left()) return true;
  }
  return false;
}

struct SmallShape : mensura::test::NamedRow {
  RegionOutline outline;
};

class SmallOutlines : public ::testing::TestWithParam<SmallShape> {};

TEST_P(SmallOutlines, HitTestsAnswerAsTheBuiltRegion) {
  const RegionOutline& outline = GetParam().outline;
  const QRegion built = OutlineRegion(outline);
  const QRect box = outline.points.boundingRect().adjusted(-3, -3, 3, 3);
  int probes = 0, mismatches = 0;
  auto check = [&](const QRect& probe) {
    ++probes;
    if (OutlineMeetsRect(outline, probe) != built.intersects(probe) && ++mismatches <= 5)
      ADD_FAILURE() << "probe " << probe.left() << "," << probe.top() << " " << probe.width() << "x" << probe.height()
                    << ": region says " << built.intersects(probe);
  };
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) check(QRect(x, y, 1, 1));
  // Strips across the whole box, as a rubber band over the shape.
  for (int a = box.left(); a <= box.right(); ++a)
    for (int b = a; b <= box.right(); ++b) check(QRect(QPoint(a, box.top()), QPoint(b, box.bottom())));
  for (int a = box.top(); a <= box.bottom(); ++a)
    for (int b = a; b <= box.bottom(); ++b) check(QRect(QPoint(box.left(), a), QPoint(box.right(), b)));
  std::mt19937 random(17);
  std::uniform_int_distribution<int> xs(box.left(), box.right()), ys(box.top(), box.bottom());
  for (int i = 0; i < 20000; ++i) {
    const int x0 = xs(random), x1 = xs(random), y0 = ys(random), y1 = ys(random);
    check(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
  }
  EXPECT_EQ(mismatches, 0) << "of " << probes << " probes";
}

std::vector<SmallShape> SmallShapes() {
  const std::vector<QPoint> star = {{0, 20}, {80, 25}, {10, 70}, {40, 0}, {60, 75}};
  // Twice round a square and once round a smaller one inside it, the other way.
  const std::vector<QPoint> twice = {{0, 0},  {40, 0}, {40, 40}, {0, 40},  {0, 0},   {40, 0},  {40, 40},
                                     {0, 40}, {0, 0},  {10, 10}, {10, 30}, {30, 30}, {30, 10}, {10, 10}};
  return {
      {{"Ellipse"}, EllipseOutline(QRect(-20, 5, 57, 41))},
      {{"ThinEllipse"}, EllipseOutline(QRect(3, 0, 3, 90))},
      {{"FlatEllipse"}, EllipseOutline(QRect(0, 0, 90, 2))},
      {{"OnePixelEllipse"}, EllipseOutline(QRect(4, 4, 1, 1))},
      {{"RoundRect"}, RoundRectOutline(QRect(-7, 3, 61, 45), 28, 18)},
      {{"RoundRectCornersWiderThanIt"}, RoundRectOutline(QRect(2, 2, 30, 50), 80, 12)},
      {{"TurnedRect"}, Polygon(Turned(40, 40, 60, 25, 0.52), true)},
      {{"TurnedSliver"}, Polygon(Turned(30, 50, 2, 90, 0.07), false)},
      {{"Needle"}, Polygon({{0, 0}, {1, 97}, {2, 0}}, false)},
      {{"CrossingNeedles"}, Polygon({{0, 0}, {3, 80}, {1, 0}, {2, 80}}, false)},
      {{"StarAlternate"}, Polygon(star, false)},
      {{"StarWinding"}, Polygon(star, true)},
      {{"BowTie"}, Polygon({{0, 0}, {50, 40}, {50, 0}, {0, 40}}, true)},
      {{"DoubledBack"}, Polygon({{0, 0}, {30, 30}, {0, 0}, {10, 40}, {30, 30}}, false)},
      {{"TwiceRoundWinding"}, Polygon(twice, true)},
      {{"TwiceRoundAlternate"}, Polygon(twice, false)},
      {{"RepeatedAndCollinearPoints"}, Polygon({{0, 0}, {0, 0}, {20, 10}, {40, 20}, {40, 20}, {10, 35}}, false)},
      {{"Cut"}, RegionOutline{QPolygon(QVector<QPoint>{{-10, 0}, {50, 5}, {20, 60}}), false, QRect(0, 10, 30, 30)}},
  };
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmallOutlines, ::testing::ValuesIn(SmallShapes()), mensura::test::CaseName());

// Shapes of 2^28 rows (the largest coordinates an archive holds) with probes
// that must hit or miss from their geometry alone, at margins far wider than
// any rounding.
struct HugeShape : mensura::test::NamedRow {
  RegionOutline outline;
  std::vector<QRect> hits, misses;
};

class HugeOutlines : public ::testing::TestWithParam<HugeShape> {};

constexpr int kTall = 1 << 28;

TEST_P(HugeOutlines, RubberBandsAnswerFromTheirGeometry) {
  const HugeShape& s = GetParam();
  const QRect bounds = OutlineBounds(s.outline);
  EXPECT_TRUE(OutlineMeetsRect(s.outline, bounds));
  EXPECT_TRUE(OutlineMeetsRect(s.outline, bounds.adjusted(-1000, -1000, 1000, 1000)));
  for (const QRect& r : s.hits) EXPECT_TRUE(OutlineMeetsRect(s.outline, r)) << r.x() << "," << r.y();
  for (const QRect& r : s.misses) EXPECT_FALSE(OutlineMeetsRect(s.outline, r)) << r.x() << "," << r.y();
}

// Short probes anywhere, and around the ends of the spans of random rows
// (where rounding decides), against the rows taken one by one.
TEST_P(HugeOutlines, ShortProbesAnswerAsTheRowsOneByOne) {
  const RegionOutline& outline = GetParam().outline;
  const QRect bounds = OutlineBounds(outline);
  std::mt19937 random(29);
  std::uniform_int_distribution<int> rows(bounds.top() - 2, bounds.bottom() + 2);
  std::uniform_int_distribution<int> columns(bounds.left() - 2, bounds.right() + 2);
  std::uniform_int_distribution<int> height(1, 40), width(1, 6), near(-3, 3);
  std::vector<int> spans;
  int mismatches = 0;
  for (int i = 0; i < 3000; ++i) {
    const int y = rows(random);
    int x = columns(random);
    OutlineRowSpans(outline, y, spans);
    if (!spans.empty() && i % 2 == 0) x = spans[random() % spans.size()] + near(random);
    const QRect probe(x - width(random) / 2, y - height(random) / 2, width(random), height(random));
    mismatches += OutlineMeetsRect(outline, probe) != MeetsRowByRow(outline, probe);
  }
  EXPECT_EQ(mismatches, 0);
}

std::vector<HugeShape> HugeShapes() {
  const int w = 1 << 20;
  // An ellipse misses the corner squares of 0.12 of its box and meets those
  // of 0.18 (its curve passes 0.146 of the way in along the diagonal).
  const QRect box(0, 0, w, kTall);
  auto corner = [&](double f) { return QRect(0, 0, static_cast<int>(w * f), static_cast<int>(kTall * f)); };
  auto farCorner = [&](double f) {
    return QRect(QPoint(static_cast<int>(w * (1 - f)), static_cast<int>(kTall * (1 - f))), box.bottomRight());
  };
  const double r = 0.1;  // the round rect's corner radius, of its sides
  const std::vector<QPoint> turned = Turned(w, kTall / 2.0, 2000, kTall * 0.9, 0.001);
  const std::vector<QPoint> star = {{0, kTall / 4}, {w, kTall / 3}, {w / 8, kTall}, {w / 2, 0}, {3 * w / 4, kTall}};
  return {
      {{"Ellipse"},
       EllipseOutline(box),
       {corner(0.18), farCorner(0.18), QRect(w / 2, 0, 1, kTall)},
       {corner(0.12), farCorner(0.12), QRect(0, 0, w / 100, kTall / 5)}},
      {{"ThinEllipse"},
       EllipseOutline(QRect(0, 0, 3, kTall)),
       {QRect(1, 0, 1, kTall)},
       {QRect(-5, 0, 5, kTall), QRect(0, 0, 3, kTall / 1000)}},
      {{"RoundRect"},
       RoundRectOutline(box, static_cast<int>(2 * r * w), static_cast<int>(2 * r * kTall)),
       {QRect(0, kTall / 4, 1, kTall / 2), QRect(w / 2, 0, 1, kTall), corner(0.1)},
       {QRect(0, 0, static_cast<int>(w * r * 0.25), static_cast<int>(kTall * r * 0.25)),
        QRect(0, kTall / 4, 1, kTall / 2).translated(-1, 0)}},
      // A rectangle 2000 wide and nine tenths of the height tall, leaning by
      // a milliradian: 67000 columns aside a quarter of the height from its centre.
      {{"TurnedRect"},
       Polygon(turned, true),
       {QRect(w, kTall / 4, 1, kTall / 2), QRect(w + 65000, kTall / 4, 5000, 1000)},
       {QRect(w - 300000, kTall / 4, 200000, kTall / 2), QRect(w + 100000, kTall / 4, 200000, kTall / 2),
        QRect(w - 1000000, 0, 2000000, kTall / 50)}},
      // Filled alternately, the star's inner pentagon is a hole.
      {{"Star"},
       Polygon(star, false),
       {QRect(w / 2, kTall / 16, 1, 1), QRect(w / 2, 0, 1, kTall)},
       {QRect(0, 0, w / 20, kTall / 10), QRect(w / 2 - 1000, kTall / 2 - 1000, 2000, 2000)}},
  };
}

INSTANTIATE_TEST_SUITE_P(Shapes, HugeOutlines, ::testing::ValuesIn(HugeShapes()), mensura::test::CaseName());

}  // namespace
