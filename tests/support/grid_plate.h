// Calibration plates for the grid detector's tests and benchmark: a grid of
// discs placed by a known rotation, scales and perspective tilt, with
// clutter discs of other sizes on and off the plate, painted by the area
// renderer (area_disc.h), which knows nothing of the detector.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "area_disc.h"

namespace mensura::test {

struct PlateLayout {
  int width = 1280, height = 1024;
  int columns = 7, rows = 5;
  double pitch = 80;               // pixels between neighbours along world x, at the image centre
  double pitchRatio = 1.0;         // pitch along world y over pitch along world x (unequal scales)
  double radiusFraction = 0.28;    // disc radius over the pitch along x
  double angleDeg = 0;             // world x turned from the image's +x towards +y
  double tiltX = 0, tiltY = 0;     // perspective: w = 1 + tiltX * (x - cx) + tiltY * (y - cy), pixels
  bool dark = true;                // dark discs on a light plate, else light on dark
  double ground = 200, disc = 50;  // levels of the plate and its discs (swapped when !dark)
  double falloff = 0;              // illumination lost across the image's width (0.4: 40 %)
  double blur = 1.0, noise = 2.0;
  int clutter = 0;         // discs of other sizes, on and off the plate
  bool plateEdge = false;  // the plate a large round disc on a background of its opposite level
  int missing = -1;        // index (row * columns + column) of a circle left out, or -1
  std::uint64_t seed = 1;
};

struct PlateTruth {
  // Centre of circle (column, row) at [row * columns + column], the index
  // counted as the detector counts: world x along image +x, y up.
  std::vector<double> cx, cy;
  double radius = 0;
};

// Where the lattice point (u, v) lands: the grid is centred in the image.
inline void PlatePoint(const PlateLayout& l, double u, double v, double& x, double& y) {
  const double a = l.angleDeg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double px = l.pitch, py = l.pitch * l.pitchRatio;
  const double du = (u - 0.5 * (l.columns - 1)) * px, dv = (v - 0.5 * (l.rows - 1)) * py;
  // World x along (c, s), world y (up) along (s, -c).
  const double ox = du * c + dv * s, oy = du * s - dv * c;
  const double w = 1.0 + l.tiltX * ox + l.tiltY * oy;
  x = 0.5 * (l.width - 1) + ox / w;
  y = 0.5 * (l.height - 1) + oy / w;
}

inline std::vector<std::uint8_t> RenderGridPlate(const PlateLayout& l, PlateTruth& truth) {
  std::mt19937_64 rng(l.seed);
  areadisc::Plate p;
  p.width = l.width;
  p.height = l.height;
  const double ground = l.dark ? l.ground : l.disc, disc = l.dark ? l.disc : l.ground;
  p.background = ground;
  p.blur = l.blur;
  p.noise = l.noise;
  p.shadeX = -l.falloff / l.width;
  const double r = l.radiusFraction * l.pitch;
  truth.radius = r;
  truth.cx.assign(static_cast<size_t>(l.columns) * static_cast<size_t>(l.rows), 0);
  truth.cy = truth.cx;
  if (l.plateEdge) {
    double x0, y0, x1, y1;
    PlatePoint(l, -0.5, -0.5, x0, y0);
    PlatePoint(l, l.columns - 0.5, l.rows - 0.5, x1, y1);
    p.background = disc;
    p.discs.push_back({0.5 * (l.width - 1), 0.5 * (l.height - 1), 0.5 * std::hypot(x1 - x0, y1 - y0) + r, ground});
  }
  for (int v = 0; v < l.rows; ++v) {
    for (int u = 0; u < l.columns; ++u) {
      double x, y;
      PlatePoint(l, u, v, x, y);
      // The local scale of the tilt shrinks far discs a little.
      double xr, yr;
      PlatePoint(l, u + 0.01, v, xr, yr);
      const double scale = std::hypot(xr - x, yr - y) / (0.01 * l.pitch);
      if (v * l.columns + u != l.missing) p.discs.push_back({x, y, r * scale, disc});
      truth.cx[static_cast<size_t>(v) * l.columns + u] = x;
      truth.cy[static_cast<size_t>(v) * l.columns + u] = y;
    }
  }
  // Clutter: discs of a third or twice the grid's radius, placed where they
  // touch nothing (between the circles or off the plate).
  std::uniform_real_distribution<double> ux(0, l.width), uy(0, l.height), coin(0, 1);
  for (int k = 0, tries = 0; k < l.clutter && tries < 1000 * (l.clutter + 1); ++tries) {
    const double cr = coin(rng) < 0.5 ? 0.35 * r : 2.0 * r;
    const double x = ux(rng), y = uy(rng);
    if (x < cr + 4 || y < cr + 4 || x > l.width - cr - 4 || y > l.height - cr - 4) continue;
    bool clear = true;
    for (const auto& d : p.discs) {
      if (d.radius > 0.45 * std::max(l.width, l.height)) continue;  // the plate itself
      if (std::hypot(d.cx - x, d.cy - y) < d.radius + cr + 6) clear = false;
    }
    if (!clear) continue;
    p.discs.push_back({x, y, cr, disc});
    ++k;
  }
  return areadisc::RenderPlate(p, rng);
}

}  // namespace mensura::test
