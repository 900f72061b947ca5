// Least-squares fit of a blurred disc to the grey values of a search region.
//
// Model of the grey value at a pixel centre (x, y), with d the distance to
// (cx, cy) and (X, Y) = (x, y) - region centre:
//   g(x, y) = L(X, Y) * (b0 + a * Phi((r - d) / s)),   L = 1 + kx * X + ky * Y
// Phi is the standard normal distribution function: the edge of a disc
// blurred by a Gaussian and integrated over the square pixel, with s the
// combined width (the pixel's box adds about 1/12 px^2 to the blur variance).
// b0 is the ground level, a the signed contrast of the disc, and L a linear
// fall-off of the lighting that scales ground and disc alike, as uneven
// illumination and vignetting do.
//
// Every pixel of the region takes part. Pixels within 2.5 edge widths of the
// edge are evaluated one by one; the others, where Phi is 0 or 1 to within
// 0.6 %, enter through their moment sums, so they pin down the levels and
// the lighting at almost no cost. The model is radially symmetric: whatever
// of the true edge profile it misses moves r and s, not the centre.
//
// The fit runs in two stages: damped Gauss-Newton on a sparse grid of a wide
// annulus until the centre moves by less than 0.05 px, then one pass over
// the whole region, whose step is taken without another pass when it moves
// the centre by less than 0.15 px (a further pass follows only otherwise).
#pragma once

#include <mensura/platform/types.h>

namespace korvovis::detail {

struct DiscModel {
  double cx = 0, cy = 0;  // centre, region pixel coordinates
  double r = 0;           // radius of the half-level contour
  double s = 1;           // edge width (Gaussian sigma), pixels
  double b0 = 0;          // ground level at the region centre
  double kx = 0, ky = 0;  // relative change of the lighting per pixel
  double a = 0;           // disc level minus ground level, at the region centre
};

struct DiscFitInfo {
  double rms = 0;   // residual root mean square over the region, grey levels
  int samples = 0;  // pixels of the annulus in the last pass
};

// Refines `model` in place on the w x h grey bytes of roi. Returns false when
// the fit has too few pixels, does not converge to finite numbers, or the
// disc leaves the region.
bool FitBlurredDisc(const BYTE* roi, int w, int h, DiscModel& model, DiscFitInfo& info);

}  // namespace korvovis::detail
