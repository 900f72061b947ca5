// Regions made from an outline (ellipse, round rectangle, polygon), kept as
// the outline and turned into pixels row by row.
//
// Pixel (x, y) belongs to the outline when, on row y sampled at the integer
// y, it lies between two crossings of the outline's edges, with the crossing
// x rounded up, left one in, right one out, and the fill rule deciding which
// pairs are inside; an edge counts for the rows from its upper end up to, not
// including, its lower end. These are the pixels the window system's polygon
// regions hold, so a region answers alike whichever way it was built.
#pragma once

#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <vector>

namespace mensura::gdi::detail {

struct RegionOutline {
  QPolygon points;
  bool winding = false;
  QRect cut;  // the pixels are also cut to this rectangle when it is valid
};

// The outlines of CreateEllipticRgn and CreateRoundRectRgn over the pixels
// of r (not empty); width and height are the corners' diameters.
RegionOutline EllipseOutline(const QRect& r);
RegionOutline RoundRectOutline(const QRect& r, int width, int height);

// The spans [x0, x1) of row y, sorted, merged and cut, as pairs in spans.
void OutlineRowSpans(const RegionOutline& outline, int y, std::vector<int>& spans);
// Whether any pixel of rect (not empty) belongs to the outline. The cost
// grows with the outline's edges and the places where they cross inside the
// rect's rows, not with the rows themselves: a band of rows between two such
// places is answered at once from sums of the edges' crossings.
bool OutlineMeetsRect(const RegionOutline& outline, const QRect& rect);
// Every pixel of the outline as a region.
QRegion OutlineRegion(const RegionOutline& outline);
// The rows and columns the outline may cover.
QRect OutlineBounds(const RegionOutline& outline);

}  // namespace mensura::gdi::detail
