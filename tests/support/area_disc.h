// A second, independent renderer of calibration circles for accuracy checks:
// it shares no model with the circle fit.
//
// 1. Each pixel takes the exact area of the sharp disc inside its unit square
//    (analytic disc/rectangle intersection), so that with no blur the edge is
//    the pixel-area integral alone.
// 2. The scene is lit: ground and disc levels are scaled by a linear fall-off
//    of the illumination, evaluated at pixel centres.
// 3. With blur > 0 the lit image is convolved with the discrete Gaussian
//    kernel e^-t I_n(t), t = blur^2 (separable, variance exactly blur^2 per
//    axis), on a canvas with a margin wide enough that the crop sees no
//    border.
// 4. Gaussian noise is added and the values are rounded to 8 bits.
//
// Step 3 blurs the pixel values, which a camera never sees: its lens blurs
// the scene before the pixels integrate it. For blur below about 1 px the
// two differ by several per cent of the contrast near the edge, with a
// pattern that follows the edge's sub-pixel phase (a straight edge fitted
// with the camera's own edge moves by up to 0.027 px at blur 0.5). With
// `lens` set, the scene is instead blurred as a camera does it: the lit
// scene is taken on a grid of n x n cells per pixel (exact
// disc areas in each cell), and each pixel is the integral over the cells of
// the scene times the continuous Gaussian integrated over the pixel's square,
// whose cell weights are exact (differences of the primitive of the box
// convolved with the Gaussian). Within a cell the scene is taken as uniform,
// which leaves an error that falls with the square of the cell's size
// (below 2e-4 of the contrast across a straight edge at blur 0.3 and 16
// cells, against 9e-2 for the blurred pixels); tests check it against the
// closed form of a straight edge and against finer cells.
//
// The noise-free values before rounding are also available (ExpectedImage),
// which the Cramer-Rao bound of the centre is computed from.
#pragma once

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "disc_coverage.h"

namespace mensura::test::areadisc {

struct Scene {
  int width = 100, height = 100;
  double cx = 50, cy = 50;         // disc centre; pixel (x, y) is the unit square centred at (x, y)
  double radius = 10;              // of the sharp disc
  double ground = 214, disc = 34;  // grey levels under unit illumination
  double shadeX = 0, shadeY = 0;   // relative change of the illumination per pixel from the image centre
  double blur = 0;                 // standard deviation of the optical blur, pixels
  double noise = 0;                // standard deviation of the sensor noise, grey levels
  bool lens = false;               // blur the scene before the pixels integrate it, not the pixels
  int subdivision = 0;             // lens: cells per pixel side (0: 16 up to blur 1, 8 above)
};

// Fits the region tightly about the disc of sc.radius: the four margins
// between the sharp disc's edge and the region's border are drawn by
// margin() (left, right, top, bottom, in that order), which sets the centre
// and the region's size. Pixel x covers [x - 1/2, x + 1/2]: the region spans
// [-1/2, width - 1/2].
template <class Margin>
void FitTightRegion(Scene& sc, Margin margin) {
  const double left = margin(), right = margin(), top = margin(), bottom = margin();
  sc.cx = left + sc.radius - 0.5;
  sc.cy = top + sc.radius - 0.5;
  sc.width = static_cast<int>(std::lround(sc.cx + sc.radius + right + 0.5));
  sc.height = static_cast<int>(std::lround(sc.cy + sc.radius + bottom + 0.5));
}

// The discrete Gaussian kernel of variance t = blur^2, taps -n .. n with the
// tail beyond n below 1e-12 of the total.
inline std::vector<double> DiscreteGaussian(double blur) {
  const double t = blur * blur;
  std::vector<double> k;
  for (int n = 0;; ++n) {
    const double v = std::exp(-t) * std::cyl_bessel_i(static_cast<double>(n), t);
    k.push_back(v);
    if (n > 0 && v < 1e-13) break;
  }
  std::vector<double> full(2 * k.size() - 1);
  const int c = static_cast<int>(k.size()) - 1;
  for (int i = 0; i <= c; ++i)
    full[static_cast<size_t>(c + i)] = full[static_cast<size_t>(c - i)] = k[static_cast<size_t>(i)];
  return full;
}

// Weights of the cells of a pixel's neighbourhood along one axis, for the
// lens: cell o covers [o h - 1/2, (o + 1) h - 1/2] relative to the pixel's
// centre (h = 1 / n, o = 0 .. n - 1 inside the pixel), and its weight is the
// integral there of k(t) = Phi((t + 1/2) / s) - Phi((t - 1/2) / s), the
// pixel's box convolved with the Gaussian. The primitive of k is
// P(t) = G(t + 1/2) - G(t - 1/2) with G(t) = t Phi(t / s) + s phi(t / s).
// Entry o + reach n of the result belongs to cell o, for |o| <= reach n.
inline std::vector<double> LensWeights(double blur, int n, int reach) {
  auto G = [blur](double t) {
    const double z = t / blur;
    return t * 0.5 * std::erfc(-z / std::numbers::sqrt2) +
           blur * std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi);
  };
  auto P = [&](double t) { return G(t + 0.5) - G(t - 0.5); };
  const double h = 1.0 / n;
  std::vector<double> w(static_cast<size_t>(2 * reach * n + n));
  for (int o = -reach * n; o < reach * n + n; ++o)
    w[static_cast<size_t>(o + reach * n)] = P((o + 1) * h - 0.5) - P(o * h - 0.5);
  return w;
}

// The lens: the ground, lit, is linear across the image and the symmetric
// kernel of unit mass keeps it as it is, so only the disc's part is blurred:
// (disc - ground) times the blur of the lit disc, over the cells of the
// disc's bounding square, rows and then columns.
inline std::vector<double> LensImage(const Scene& sc) {
  const int n = sc.subdivision > 0 ? sc.subdivision : sc.blur <= 1 ? 16 : 8;
  const double h = 1.0 / n;
  const int reach = static_cast<int>(std::ceil(0.5 + 8.5 * sc.blur)) + 1;  // k < 1e-16 beyond
  const std::vector<double> w = LensWeights(sc.blur, n, reach);
  const double mx = 0.5 * (sc.width - 1), my = 0.5 * (sc.height - 1);
  auto light = [&](double x, double y) { return 1.0 + sc.shadeX * (x - mx) + sc.shadeY * (y - my); };
  // Cells i0 .. i1 along x (cell i covers [i h - 1/2, (i + 1) h - 1/2]) hold the disc; j0 .. j1 along y.
  int i0 = static_cast<int>(std::floor((sc.cx - sc.radius + 0.5) * n)) - 1;
  int i1 = static_cast<int>(std::ceil((sc.cx + sc.radius + 0.5) * n)) + 1;
  int j0 = static_cast<int>(std::floor((sc.cy - sc.radius + 0.5) * n)) - 1;
  int j1 = static_cast<int>(std::ceil((sc.cy + sc.radius + 0.5) * n)) + 1;
  // ... as far as the kernel reaches into the image, and the pixels the disc reaches.
  i0 = std::max(i0, -reach * n);
  i1 = std::min(i1, (sc.width + reach) * n);
  j0 = std::max(j0, -reach * n);
  j1 = std::min(j1, (sc.height + reach) * n);
  const int cols = i1 - i0 + 1, rowsN = j1 - j0 + 1;
  const int x0 = std::max(0, static_cast<int>(std::floor(static_cast<double>(i0) / n)) - reach);
  const int x1 = std::min(sc.width - 1, static_cast<int>(std::floor(static_cast<double>(i1) / n)) + reach);
  const int y0 = std::max(0, static_cast<int>(std::floor(static_cast<double>(j0) / n)) - reach);
  const int y1 = std::min(sc.height - 1, static_cast<int>(std::floor(static_cast<double>(j1) / n)) + reach);
  std::vector<double> out(static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height));
  for (int y = 0; y < sc.height; ++y) {
    for (int x = 0; x < sc.width; ++x) out[static_cast<size_t>(y) * sc.width + x] = sc.ground * light(x, y);
  }
  if (x0 > x1 || y0 > y1 || i0 > i1 || j0 > j1) return out;
  const int outW = x1 - x0 + 1;
  // The lit disc's mean over each cell, then the rows blurred into columns.
  std::vector<double> rowsBlurred(static_cast<size_t>(rowsN) * static_cast<size_t>(outW), 0.0);
  std::vector<double> cell(static_cast<size_t>(cols));
  const double r2 = sc.radius * sc.radius;
  for (int j = j0; j <= j1; ++j) {
    const double ya = j * h - 0.5 - sc.cy, yb = ya + h;
    bool any = false;
    for (int i = i0; i <= i1; ++i) {
      const double xa = i * h - 0.5 - sc.cx, xb = xa + h;
      const double nearX = std::max({xa, -xb, 0.0}), nearY = std::max({ya, -yb, 0.0});
      const double farX = std::max(std::abs(xa), std::abs(xb)), farY = std::max(std::abs(ya), std::abs(yb));
      double cover;
      if (nearX * nearX + nearY * nearY >= r2) {
        cover = 0;
      } else if (farX * farX + farY * farY <= r2) {
        cover = 1;
      } else {
        cover = DiscRectArea(sc.radius, xa, ya, xb, yb) / (h * h);
      }
      cell[static_cast<size_t>(i - i0)] = cover * light((i + 0.5) * h - 0.5, (j + 0.5) * h - 0.5);
      any = any || cover > 0;
    }
    if (!any) continue;
    double* dst = rowsBlurred.data() + static_cast<size_t>(j - j0) * outW;
    for (int x = x0; x <= x1; ++x) {
      // Cells i with |i - n x| within the kernel's reach.
      const int ia = std::max(i0, n * x - reach * n), ib = std::min(i1, n * x + reach * n + n - 1);
      double sum = 0;
      for (int i = ia; i <= ib; ++i)
        sum += w[static_cast<size_t>(i - n * x + reach * n)] * cell[static_cast<size_t>(i - i0)];
      dst[x - x0] = sum;
    }
  }
  for (int y = y0; y <= y1; ++y) {
    const int ja = std::max(j0, n * y - reach * n), jb = std::min(j1, n * y + reach * n + n - 1);
    for (int x = x0; x <= x1; ++x) {
      double sum = 0;
      for (int j = ja; j <= jb; ++j) {
        sum +=
            w[static_cast<size_t>(j - n * y + reach * n)] * rowsBlurred[static_cast<size_t>(j - j0) * outW + (x - x0)];
      }
      out[static_cast<size_t>(y) * sc.width + x] += (sc.disc - sc.ground) * sum;
    }
  }
  return out;
}

// Blurs a canvas of (width + 2 m) x (height + 2 m) pixels, m the kernel's
// half length, along its rows, then its columns, keeping only what the crop
// needs, and hands every pixel of the width x height inside the margin to
// put(index, value), row by row (not emit: Qt defines that word away).
template <class Put>
void BlurInside(const std::vector<double>& canvas, const std::vector<double>& kernel, int width, int height, Put put) {
  const int m = static_cast<int>(kernel.size()) / 2;
  const int W = width + 2 * m, H = height + 2 * m;
  std::vector<double> rows(static_cast<size_t>(width) * static_cast<size_t>(H));
  for (int Y = 0; Y < H; ++Y) {
    const double* src = canvas.data() + static_cast<size_t>(Y) * static_cast<size_t>(W);
    for (int x = 0; x < width; ++x) {
      double s = 0;
      for (int k = -m; k <= m; ++k) s += kernel[static_cast<size_t>(k + m)] * src[x + m + k];
      rows[static_cast<size_t>(Y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = s;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double s = 0;
      for (int k = -m; k <= m; ++k) {
        s += kernel[static_cast<size_t>(k + m)] *
             rows[static_cast<size_t>(y + m + k) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      }
      put(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x), s);
    }
  }
}

// Noise-free grey values of the scene, row-major, before noise and rounding.
inline std::vector<double> ExpectedImage(const Scene& sc) {
  if (sc.lens && sc.blur > 0) return LensImage(sc);
  const std::vector<double> kernel = sc.blur > 0 ? DiscreteGaussian(sc.blur) : std::vector<double>{1.0};
  const int m = static_cast<int>(kernel.size()) / 2;  // margin of the canvas
  const int W = sc.width + 2 * m, H = sc.height + 2 * m;
  const double mx = 0.5 * (sc.width - 1), my = 0.5 * (sc.height - 1);
  std::vector<double> canvas(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const double x = X - m, y = Y - m;  // region pixel coordinates
      const double dx = x - sc.cx, dy = y - sc.cy;
      const double d = std::hypot(dx, dy);
      double cover;
      if (d >= sc.radius + 0.75) {
        cover = 0;
      } else if (d <= sc.radius - 0.75) {
        cover = 1;
      } else {
        cover = DiscRectArea(sc.radius, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
      }
      const double light = 1.0 + sc.shadeX * (x - mx) + sc.shadeY * (y - my);
      canvas[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] =
          light * (sc.ground + (sc.disc - sc.ground) * cover);
    }
  }
  std::vector<double> out(static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height));
  BlurInside(canvas, kernel, sc.width, sc.height, [&](size_t i, double v) { out[i] = v; });
  return out;
}

// Grey bytes, row-major, top row first: the expected image with noise,
// rounded and clamped to 0 .. 255.
inline std::vector<std::uint8_t> Render(const Scene& sc, std::mt19937_64& rng) {
  const std::vector<double> v = ExpectedImage(sc);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<std::uint8_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const double g = sc.noise > 0 ? v[i] + sc.noise * gauss(rng) : v[i];
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(g), 0L, 255L));
  }
  return out;
}

// Cramer-Rao bound of the 2-D RMS centre error for this image model: the
// inverse Fisher information of (cx, cy) with the radius, the two levels,
// the illumination slopes (unless lightingUnknown is false: the bound of an
// estimator that knows the lighting to be even) and (when the image is
// blurred) the blur unknown.
// The noise is taken as white with variance noise^2 + 1/12, the second term
// being the 8-bit rounding, which no estimator can undo. The derivatives are
// central differences of the noise-free image.
inline double CentreBound(const Scene& sc, bool lightingUnknown = true) {
  if (sc.noise <= 0) return 0;
  constexpr int kParams = 8;  // cx, cy, radius, ground, disc, shadeX, shadeY, blur
  std::vector<int> unknowns = {0, 1, 2, 3, 4};
  if (lightingUnknown) unknowns.insert(unknowns.end(), {5, 6});
  if (sc.blur > 0) unknowns.push_back(7);
  const int used = static_cast<int>(unknowns.size());
  auto with = [&](int p, double delta) {
    Scene s = sc;
    double* field[kParams] = {&s.cx, &s.cy, &s.radius, &s.ground, &s.disc, &s.shadeX, &s.shadeY, &s.blur};
    *field[p] += delta;
    return ExpectedImage(s);
  };
  const double steps[kParams] = {1e-3, 1e-3, 1e-3, 1e-2, 1e-2, 1e-6, 1e-6, 1e-3};
  const size_t n = static_cast<size_t>(sc.width) * static_cast<size_t>(sc.height);
  Eigen::MatrixXd J(static_cast<Eigen::Index>(n), used);
  for (int c = 0; c < used; ++c) {
    const int p = unknowns[static_cast<size_t>(c)];
    const std::vector<double> up = with(p, steps[p]), down = with(p, -steps[p]);
    for (size_t i = 0; i < n; ++i) J(static_cast<Eigen::Index>(i), c) = (up[i] - down[i]) / (2 * steps[p]);
  }
  const Eigen::MatrixXd fisher = J.transpose() * J / (sc.noise * sc.noise + 1.0 / 12.0);
  const Eigen::MatrixXd cov = fisher.ldlt().solve(Eigen::MatrixXd::Identity(used, used));
  return std::sqrt(cov(0, 0) + cov(1, 1));
}

// Plates: many discs on one image, for the grid detector. Each disc is
// painted over what lies below it with its exact area in every pixel it
// touches (nested discs, such as a plate's round edge under its circles, are
// exact as long as two edges never cross one pixel), then the scene is lit,
// blurred with the same discrete Gaussian, given noise and rounded as above.
struct PaintedDisc {
  double cx = 0, cy = 0, radius = 1;
  double level = 0;  // grey level under unit illumination
};

struct Plate {
  int width = 640, height = 480;
  double background = 200;         // grey level where no disc lies
  std::vector<PaintedDisc> discs;  // painted in order
  double shadeX = 0, shadeY = 0;   // relative change of the illumination per pixel from the image centre
  double blur = 0, noise = 0;
};

inline std::vector<std::uint8_t> RenderPlate(const Plate& p, std::mt19937_64& rng) {
  const std::vector<double> kernel = p.blur > 0 ? DiscreteGaussian(p.blur) : std::vector<double>{1.0};
  const int m = static_cast<int>(kernel.size()) / 2;
  const int W = p.width + 2 * m, H = p.height + 2 * m;
  std::vector<double> canvas(static_cast<size_t>(W) * static_cast<size_t>(H), p.background);
  for (const PaintedDisc& d : p.discs) {
    const int x0 = std::max(0, static_cast<int>(std::floor(d.cx - d.radius - 1)) + m);
    const int x1 = std::min(W - 1, static_cast<int>(std::ceil(d.cx + d.radius + 1)) + m);
    const int y0 = std::max(0, static_cast<int>(std::floor(d.cy - d.radius - 1)) + m);
    const int y1 = std::min(H - 1, static_cast<int>(std::ceil(d.cy + d.radius + 1)) + m);
    for (int Y = y0; Y <= y1; ++Y) {
      for (int X = x0; X <= x1; ++X) {
        const double dx = X - m - d.cx, dy = Y - m - d.cy;
        const double r = std::hypot(dx, dy);
        double cover;
        if (r >= d.radius + 0.75) {
          continue;
        } else if (r <= d.radius - 0.75) {
          cover = 1;
        } else {
          cover = DiscRectArea(d.radius, dx - 0.5, dy - 0.5, dx + 0.5, dy + 0.5);
        }
        double& v = canvas[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)];
        v += (d.level - v) * cover;
      }
    }
  }
  const double mx = 0.5 * (p.width - 1), my = 0.5 * (p.height - 1);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      canvas[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] *=
          1.0 + p.shadeX * (X - m - mx) + p.shadeY * (Y - m - my);
    }
  }
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<std::uint8_t> out(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  BlurInside(canvas, kernel, p.width, p.height, [&](size_t i, double v) {
    if (p.noise > 0) v += p.noise * gauss(rng);
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  });
  return out;
}

}  // namespace mensura::test::areadisc
