// CGraphicsView's region and mask display: vision-library masks, shapes and
// region contours shown as point sets or polygons over the image, placed at
// the document origin like the other marks.
#include <mensura/korvovis/binary_shape.h>
#include <mensura/korvovis/region.h>

#include <cmath>
#include <memory>

#include "draw_support.h"
#include "mensura/korvocommon/draw_poly.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/show_bin_points.h"

using mensura::korvocommon::detail::TruncToInt;

namespace {

// The neighbours a contour chain walks to, in the order they are tried:
// east, south-east, south, south-west, west, north-west, north, north-east.
constexpr int kChainSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// Splits the contour pixels (1) of a width x height array into chains, in
// the order a row-by-row scan meets their first pixels. Each chain walks
// greedily to the first unvisited neighbour, marking every pixel it takes
// as visited (2) in the array itself. Chains past the point set's last are
// still walked, so that their pixels start no further chains.
void TraceChains(BYTE* contour, int width, int height, CShowBinPoints& points) {
  const auto at = [&](int x, int y) -> BYTE& {
    return contour[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  };
  int chain = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (at(x, y) != 1) continue;
      CPoint cur(x, y);
      for (;;) {
        points.AppendContourPoint(cur, chain);
        at(cur.x, cur.y) = 2;
        bool moved = false;
        for (const auto& step : kChainSteps) {
          const int nx = cur.x + step[0];
          const int ny = cur.y + step[1];
          if (nx >= 0 && nx < width && ny >= 0 && ny < height && at(nx, ny) == 1) {
            cur = CPoint(nx, ny);
            moved = true;
            break;
          }
        }
        if (!moved) break;
      }
      ++chain;
    }
  }
}

// The set pixels of a mask, each turned by angle about (cx, cy) and scaled,
// as offsets from that centre: trunc(value + bias) of each coordinate.
void AppendMaskPoints(CShowBinPoints& points, const BYTE* const* rows, int height, int width, int cx, int cy,
                      double angle, double scale, double bias) {
  if (rows == nullptr) return;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (int r = 0; r < height; ++r) {
    for (int col = 0; col < width; ++col) {
      if (rows[r][col] != 1) continue;
      const double dx = col - cx;
      const double dy = r - cy;
      points.AppendPoint(
          CPoint(TruncToInt((c * dx + s * dy) * scale + bias), TruncToInt((-s * dx + c * dy) * scale + bias)));
    }
  }
}

}  // namespace

CGraphicsObj* CGraphicsView::DisplayBinaryArray(const CBinaryShape* shape, COLORREF lineColor, int x, int y,
                                                double angle) {
  if (shape == nullptr || GetDocument() == nullptr) return nullptr;
  const BYTE* const* rows = nullptr;
  int height = 0, width = 0, sx = 0, sy = 0;
  shape->GetBinaryArray(rows, height, width, sx, sy);
  if (x != 0 || y != 0) {
    sx = x;
    sy = y;
  }
  auto* points = new CShowBinPoints(CRect(CPoint(sx, sy), CSize(width, height)));
  PlaceAtOrigin(points);
  points->m_pen.lopnColor = lineColor;
  // About the mask's centre, rounded half up, not scaled.
  AppendMaskPoints(*points, rows, height, width, width / 2, height / 2, angle, 1.0, 0.5);
  GetDocument()->m_objects.AddTail(points);
  Invalidate(FALSE);
  return points;
}

CGraphicsObj* CGraphicsView::DisplayBinaryShape(const CBinaryShape* shape, COLORREF lineColor, int x, int y,
                                                double angle, double scale) {
  if (shape == nullptr || GetDocument() == nullptr) return nullptr;
  const BYTE* const* rows = nullptr;
  int height = 0, width = 0, sx = 0, sy = 0;
  shape->GetShapeArray(rows, height, width, sx, sy);
  // An explicit position takes the mask's place and centres it there.
  int centreWidth = 0, centreHeight = 0;
  if (x != 0 || y != 0) {
    sx = x;
    sy = y;
    centreWidth = width;
    centreHeight = height;
  }
  const CRect rect(CPoint(sx, sy), CSize(width, height));
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  if (shape->GetShapeType() == CBinaryShape::kShapePolygon) {
    // The vertices turned and scaled about the reference point, which goes
    // to (sx, sy); rounded half up.
    int count = 0;
    const double* xs = nullptr;
    const double* ys = nullptr;
    shape->GetPolygon(count, xs, ys);
    double rx = 0, ry = 0;
    shape->GetReferencePoint(rx, ry);
    auto* poly = new CDrawPoly(rect);
    for (int i = 0; xs != nullptr && ys != nullptr && i < count; ++i) {
      const double dx = xs[i] - rx;
      const double dy = ys[i] - ry;
      poly->AddPoint(
          CPoint(TruncToInt((c * dx + s * dy) * scale + 0.5) + sx, TruncToInt((-s * dx + c * dy) * scale + 0.5) + sy),
          nullptr);
    }
    PlaceAtOrigin(poly);
    poly->m_pen.lopnColor = lineColor;
    return AppendDisplayed(poly, false);
  }
  auto* points = new CShowBinPoints(rect);
  PlaceAtOrigin(points);
  points->m_pen.lopnColor = lineColor;
  // Plain truncation here, unlike the mask's points.
  AppendMaskPoints(*points, rows, height, width, centreWidth / 2, centreHeight / 2, angle, scale, 0.0);
  return AppendDisplayed(points, false);
}

CGraphicsObj* CGraphicsView::DisplayRegionContour(const CExtRegion* region, COLORREF lineColor) {
  CGraphicsDoc* doc = GetDocument();
  if (region == nullptr || region->GetRL() == nullptr || doc == nullptr) return nullptr;
  int startX = 0, startY = 0, width = 0, height = 0;
  BYTE* raw = nullptr;
  if (region->gen_contourArray(startX, startY, raw, width, height) == 0 || raw == nullptr) return nullptr;
  const std::unique_ptr<BYTE[]> contour(raw);

  auto* points = new CShowBinPoints(CRect(CPoint(startX, startY), CSize(width, height)));
  const CPoint origin = doc->GetOrigin();
  points->SetOrigin(origin);
  points->MoveTo(points->m_position + origin, nullptr);
  points->m_pen.lopnColor = lineColor;
  TraceChains(contour.get(), width, height, *points);
  doc->m_binPoints.AddTail(points);
  InvalidateGraphic(points);
  return points;
}
