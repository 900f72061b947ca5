#include "mensura/korvovis/grid_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "grid_candidates.h"
#include "grid_lattice.h"
#include "mensura/korvovis/circle_center.h"

namespace mensura::vision {
namespace {

using detail::GridCandidate;
using detail::Lattice;

// A grid the image cannot hold: every circle needs a square of this side
// (a circle of 5 px radius and a gap).
constexpr int kMinCellSide = 12;
// Largest side of a grid asked for (keeps every count far from overflow).
constexpr int kMaxGridSide = 10000;
// A second complete lattice of this many circles, spanning two rows and two
// columns, is a second plate in view (clutter scattered at random seldom
// lines up into a lattice, and never into a complete one).
constexpr int kSecondPlateNodes = 6;
// The coarse search's smoothing, as the dialog searches its regions.
constexpr int kFilter = 2;
// A fitted centre further than this from its blob (a fraction of the radius,
// at least kMinShift px) belongs to something else.
constexpr double kMaxShift = 0.5, kMinShift = 2.0;
// Region about a circle: this many radii plus kRegionPad px on each side of
// the centre where the neighbours leave room, at least the radius plus
// kMinMargin, and kNeighbourGap px clear of every neighbour's disc.
constexpr double kRegionRadii = 1.5, kRegionPad = 6.0, kMinMargin = 2.0, kNeighbourGap = 3.0;

std::string Size(int c, int r) { return std::to_string(c) + " x " + std::to_string(r); }

// A lattice in world orientation: u along world x, v along world y, both
// from 0 at the circle seen bottom left.
struct Oriented {
  const Lattice* lattice = nullptr;
  std::vector<int> u, v;
  int columns = 0, rows = 0;
  bool complete = false;
  double cx = 0, cy = 0;  // mean centre, for messages

  int Count() const { return static_cast<int>(u.size()); }
  bool Spans() const { return columns >= 2 && rows >= 2; }
};

Oriented Orient(const Lattice& l, const std::vector<GridCandidate>& c) {
  Oriented o;
  o.lattice = &l;
  // World x: of +-a and +-b the direction nearest the image's +x; world y:
  // the other, signed to point up (image -y).
  const double na = std::hypot(l.ax, l.ay), nb = std::hypot(l.bx, l.by);
  const bool xAlongA = std::abs(l.ax) / na >= std::abs(l.bx) / nb;
  const int sx = xAlongA ? (l.ax >= 0 ? 1 : -1) : (l.bx >= 0 ? 1 : -1);
  const int sy = xAlongA ? (l.by <= 0 ? 1 : -1) : (l.ay <= 0 ? 1 : -1);
  int umin = std::numeric_limits<int>::max(), vmin = umin, umax = std::numeric_limits<int>::min(), vmax = umax;
  for (const auto& n : l.nodes) {
    const int u = sx * (xAlongA ? n.i : n.j), v = sy * (xAlongA ? n.j : n.i);
    o.u.push_back(u);
    o.v.push_back(v);
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
    o.cx += c[static_cast<std::size_t>(n.candidate)].x;
    o.cy += c[static_cast<std::size_t>(n.candidate)].y;
  }
  for (std::size_t k = 0; k < o.u.size(); ++k) {
    o.u[k] -= umin;
    o.v[k] -= vmin;
  }
  o.cx /= static_cast<double>(o.u.size());
  o.cy /= static_cast<double>(o.u.size());
  o.columns = umax - umin + 1;
  o.rows = vmax - vmin + 1;
  o.complete = l.conflicts == 0 && static_cast<long long>(o.columns) * o.rows == o.Count();
  return o;
}

std::string Describe(const Oriented& o) {
  char where[64];
  std::snprintf(where, sizeof where, " about (%.0f, %.0f)", o.cx, o.cy);
  std::string s = Size(o.columns, o.rows) + " lattice";
  if (!o.complete) {
    const long long slots = static_cast<long long>(o.columns) * o.rows;
    s += " with " + std::to_string(o.Count()) + " of its " + std::to_string(slots) + " circles";
    if (o.lattice->conflicts > 0) s += " and " + std::to_string(o.lattice->conflicts) + " misplaced";
  }
  return s + where;
}

GridResult Refuse(GridResult r, std::string why) {
  r.found = false;
  r.circles.clear();
  r.reason = std::move(why);
  return r;
}

// The half side of the square region about a circle: as large as the blobs
// about it leave room for (its neighbours, and clutter between them), at
// most the wanted size; blobs are taken at their longer semi-axis. A square's reach toward a blob at unit direction
// (ux, uy) is half-side * (|ux| + |uy|). byX: the candidates' indices in the
// order of their x.
double HalfSide(const GridCandidate& me, int own, const std::vector<GridCandidate>& c, const std::vector<int>& byX) {
  double s = kRegionRadii * me.major + kRegionPad;
  const double reach = 1.5 * s + detail::kMaxCandidateRadius + kNeighbourGap;
  auto first = std::lower_bound(byX.begin(), byX.end(), me.x - reach,
                                [&](int k, double x) { return c[static_cast<std::size_t>(k)].x < x; });
  for (auto it = first; it != byX.end() && c[static_cast<std::size_t>(*it)].x <= me.x + reach; ++it) {
    if (*it == own) continue;
    const GridCandidate& n = c[static_cast<std::size_t>(*it)];
    const double dx = n.x - me.x, dy = n.y - me.y, d = std::hypot(dx, dy);
    if (d > reach || d <= 0) continue;
    s = std::min(s, (d - n.major - kNeighbourGap) / ((std::abs(dx) + std::abs(dy)) / d));
  }
  return std::max(s, me.major + kMinMargin);
}

}  // namespace

GridResult FindCircleGrid(const VisImage& image, const GridRequest& request) {
  GridResult result;
  const bool automatic = request.columns == 0 && request.rows == 0;
  const int w = image.ImageWidth(), h = image.ImageHeight(), bpp = image.ImageBitCount();
  if (w <= 0 || h <= 0 || image.ImageBits() == nullptr) return Refuse(result, "the image is empty");
  if (bpp != 8 && bpp != 24) return Refuse(result, "the image is neither 8-bit grey nor 24-bit colour");
  if (!automatic) {
    if (request.columns < 2 || request.rows < 2)
      return Refuse(result,
                    "a grid needs at least 2 circles along each axis, not " + Size(request.columns, request.rows));
    if (request.columns > kMaxGridSide || request.rows > kMaxGridSide ||
        static_cast<double>(request.columns) * request.rows * kMinCellSide * kMinCellSide > static_cast<double>(w) * h)
      return Refuse(result, "a " + Size(request.columns, request.rows) + " grid cannot fit in a " + Size(w, h) +
                                " image (each circle needs at least " + Size(kMinCellSide, kMinCellSide) + " px)");
  }
  if (!(request.pitchX > 0) || !(request.pitchY > 0) || !std::isfinite(request.pitchX) ||
      !std::isfinite(request.pitchY))
    return Refuse(result, "the pitch must be a positive number");

  std::vector<GridCandidate> candidates;
  const bool complete = detail::FindGridCandidates(image, kMaxGridCandidates, candidates);
  result.candidates = static_cast<int>(candidates.size());
  if (!complete)
    return Refuse(result, "more than " + std::to_string(kMaxGridCandidates) +
                              " blobs in the image: a texture or a page of dots, no calibration plate");
  if (candidates.empty())
    return Refuse(result,
                  "no candidate circles: the image is flat or noise, or holds no round blobs of 4 to 260 px radius");

  const std::vector<Lattice> lattices = detail::GrowLattices(candidates, w, h);
  std::vector<Oriented> oriented;
  oriented.reserve(lattices.size());
  for (const Lattice& l : lattices) oriented.push_back(Orient(l, candidates));
  std::sort(oriented.begin(), oriented.end(), [](const Oriented& a, const Oriented& b) {
    if (a.complete != b.complete) return a.complete;
    return a.Count() > b.Count();
  });
  const std::string counted = std::to_string(candidates.size()) + " candidate circles";
  if (oriented.empty()) return Refuse(result, counted + ", but no lattice of 4 or more among them");
  // The best lattice for the message: the largest, complete or not.
  const Oriented* largest = &*std::max_element(
      oriented.begin(), oriented.end(), [](const Oriented& a, const Oriented& b) { return a.Count() < b.Count(); });
  result.bestColumns = largest->columns;
  result.bestRows = largest->rows;
  result.bestCircles = largest->Count();

  const Oriented* chosen = nullptr;
  for (const Oriented& o : oriented) {
    if (!o.complete || !o.Spans()) continue;
    if (automatic || (o.columns == request.columns && o.rows == request.rows)) {
      chosen = &o;
      break;
    }
  }
  if (chosen == nullptr) {
    const std::string asked = automatic ? "a complete grid of at least 2 x 2"
                                        : "the " + Size(request.columns, request.rows) + " grid asked for";
    std::string why = counted + "; the largest lattice found is a " + Describe(*largest) + ", not " + asked;
    if (!automatic && largest->complete && largest->columns >= request.columns && largest->rows >= request.rows)
      why += " (the plate holds more circles than the grid)";
    return Refuse(result, why);
  }
  for (const Oriented& o : oriented) {
    if (&o == chosen || !o.complete || o.Count() < kSecondPlateNodes || !o.Spans()) continue;
    return Refuse(result,
                  "two grids in view: a " + Describe(*chosen) + " and a " + Describe(o) + "; show one plate only");
  }

  // The grid in world order, then every centre fitted on its region.
  result.columns = chosen->columns;
  result.rows = chosen->rows;
  std::vector<GridCircle> grid(static_cast<std::size_t>(chosen->Count()));
  std::vector<int> owner(grid.size());
  for (std::size_t k = 0; k < chosen->u.size(); ++k) {
    const int own = chosen->lattice->nodes[k].candidate;
    const GridCandidate& c = candidates[static_cast<std::size_t>(own)];
    const std::size_t slot = static_cast<std::size_t>(chosen->v[k]) * chosen->columns + chosen->u[k];
    owner[slot] = own;
    GridCircle& g = grid[slot];
    g.cx = c.x;
    g.cy = c.y;
    g.radius = c.radius;
    g.column = chosen->u[k];
    g.row = chosen->v[k];
    g.worldX = g.column * request.pitchX;
    g.worldY = g.row * request.pitchY;
  }
  std::vector<int> byX(candidates.size());
  for (std::size_t k = 0; k < byX.size(); ++k) byX[k] = static_cast<int>(k);
  std::sort(byX.begin(), byX.end(), [&](int a, int b) {
    return candidates[static_cast<std::size_t>(a)].x < candidates[static_cast<std::size_t>(b)].x;
  });
  std::vector<GridCircle> fitted = grid;
  for (GridCircle& g : fitted) {
    const GridCircle& blob = grid[static_cast<std::size_t>(g.row) * chosen->columns + g.column];
    const int own = owner[static_cast<std::size_t>(g.row) * chosen->columns + g.column];
    const int half =
        static_cast<int>(std::floor(HalfSide(candidates[static_cast<std::size_t>(own)], own, candidates, byX)));
    const int cx = static_cast<int>(std::lround(blob.cx)), cy = static_cast<int>(std::lround(blob.cy));
    g.left = std::max(0, cx - half);
    g.top = std::max(0, cy - half);
    g.right = std::min(w, cx + half + 1);
    g.bottom = std::min(h, cy + half + 1);
    float fx = 0, fy = 0, fr = 0;
    const bool ok = circle_center_extrt(&image, g.left, g.top, g.right, g.bottom, &kFilter, &fx, &fy, &fr) != 0;
    const double shift = std::hypot(fx - blob.cx, fy - blob.cy);
    if (!ok || shift > std::max(kMinShift, kMaxShift * blob.radius)) {
      char what[160];
      std::snprintf(what, sizeof what, "the centre of circle (%d, %d) near pixel (%.1f, %.1f) could not be fitted",
                    g.column, g.row, blob.cx, blob.cy);
      return Refuse(result, counted + "; " + Describe(*chosen) + " found, but " + what);
    }
    g.cx = fx;
    g.cy = fy;
    g.radius = fr;
  }
  result.circles = std::move(fitted);
  result.found = true;
  return result;
}

}  // namespace mensura::vision
