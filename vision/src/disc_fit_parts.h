// The parts of the blurred-disc fit that its files share: the split of a
// region's pixels (disc_pixel_sums.cpp), the edge model's evaluation
// (disc_edge.cpp) and the solver (disc_fit.cpp), with the seam that holds
// the vector paths back so that tests run the scalar code on any machine.
#pragma once

#include <mensura/platform/types.h>

#include <Eigen/Dense>
#include <cstddef>

#include "circle_scratch.h"
#include "disc_fit.h"

namespace mensura::vision::detail {

using Matrix8 = Eigen::Matrix<double, kDiscParams, kDiscParams>;
using Vector8 = Eigen::Matrix<double, kDiscParams, 1>;

// Sums over a set of pixels of 1, X, Y, X^2, XY, Y^2, V, XV, YV, V^2, with
// X and Y relative to the region centre.
struct Moments {
  double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0, v = 0, xv = 0, yv = 0, vv = 0;
};

// The split of the region's pixels for one stage of the fit.
struct Partition {
  int samples = 0;  // pixels of the annulus in the scratch arrays
  Moments inside;   // pixels well inside the edge (Phi = 1)
  Moments outside;  // pixels well outside it (Phi = 0)
};

// Normal equations [J r]' [J r] of a set of pixels: J' J, J' r and r' r.
struct Pass {
  Matrix8 jtj;
  Vector8 jtr;
  double cost = 0;
};

// With `scalar` set the pixel sums and the evaluation take their portable
// paths (no SSE2 sums, no AVX2 code) until it is cleared again. The results
// are the same up to the float rounding of the edge model: the sums are
// exact either way.
void ForceScalarPaths(bool scalar);
bool VectorPaths();  // false while ForceScalarPaths holds them back
bool UseAvx2();      // AVX2 and FMA are there and not held back

// Sums of v, x v and v^2 over the pixels xa .. xb of a row (x in region
// pixels), exact; `readable` is how many bytes from the row's start may be
// read.
struct PixelRowSums {
  long long v = 0, xv = 0, vv = 0;
};
PixelRowSums SumRow(const BYTE* row, int xa, int xb, long long readable);

// Pixels whose centre lies within halfWidth of the circle of m go to the
// scratch arrays, the rest into the flat sets' moments (coarse: only the
// annulus, on a coarse grid). ox, oy: the region centre.
void Split(const BYTE* roi, int w, int h, std::ptrdiff_t stride, double ox, double oy, const DiscModel& m,
           double halfWidth, bool coarse, FitScratch& s, Partition& part);

// From this blur variance (0.7 px) on, the whole pixel is taken as a
// Gaussian: the two boxes have variance (A^2 + B^2) / 12 = 1 / 12 in every
// direction, and what the Gaussian leaves out, their fourth cumulant
// -(A^4 + B^4) / 120, changes the edge by at most 6.5e-4 of the contrast at
// 0.7 px (1.7e-4 at 1 px, 4e-5 at 1.5 px). That error depends on the
// direction only through |nx| and |ny|: it has the square's symmetry, so it
// moves the radius and the blur, not the centre. One distribution function
// per sample instead of two or four.
constexpr double kWholePixelAsGaussian = 0.49;

// How the edge of a block of samples is evaluated: as one Gaussian of the
// whole spread (blur and pixel: the coarse stage, which only needs to come
// close, and blurred edges), or exactly, with the narrower box as a Gaussian in every lane
// (kBoxGaussian, two distribution functions per sample) or with both boxes
// where a lane needs them (kTwoBoxes, four).
enum class EdgeForm { kGaussian, kBoxGaussian, kTwoBoxes };

// Residuals and normal equations of the whole region for the model m (its
// centre relative to the region centre). With wholeGaussian the edge is
// one Gaussian of the whole spread; otherwise each block takes the exact
// form it needs.
void Evaluate(const DiscModel& m, const Partition& part, const FitScratch& s, bool wholeGaussian, Pass& out);

// One sample (x, y relative to the region centre, grey value v) under the
// edge form `form`: the model's derivatives by cx, cy, r, v, b0, kx, ky, a
// and the residual.
void EdgeSample(EdgeForm form, const DiscModel& m, float x, float y, float v, float (&columns)[kDiscParams + 1]);

// The residuals' part of the normal equations, J' r and r' r (out.jtj is
// left as it is), under the edge of a blur of the pixel values after
// integration (disc_edge_pixel_blur.cpp): the sharp disc's pixel areas
// convolved with the discrete Gaussian kernel of variance m.v.
void PixelBlurGradient(const DiscModel& m, const Partition& part, const FitScratch& s, Pass& out);

// One sample under that edge, as EdgeSample gives it.
void PixelBlurSample(const DiscModel& m, float x, float y, float v, float (&columns)[kDiscParams + 1]);

}  // namespace mensura::vision::detail
