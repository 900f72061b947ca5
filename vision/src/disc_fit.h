// Least-squares fit of a blurred disc to the grey values of a search region.
//
// Model of the grey value of the pixel centred at (x, y), with d the distance
// to (cx, cy), n = ((x, y) - (cx, cy)) / d the outward normal and (X, Y) =
// (x, y) - region centre:
//   g = L * (b0 + a * E(r - d; n, v)) - v * a * E'(r - d; n, v) * (k . n),
//   L = 1 + kx * X + ky * Y,  k = (kx, ky)
// E is the edge of the sharp disc integrated over the square pixel and
// blurred by a Gaussian of variance v: across a straight edge with normal n
// the pixel's square projects to the convolution of two boxes, of widths
// |nx| and |ny|, so E is the step convolved with both boxes and the Gaussian.
// At v = 0 that is the pixel-area ramp of a sharp edge, and as v grows it
// tends to a Gaussian edge (from a blur of 0.7 px on it is evaluated as one,
// to within 6.5e-4 of the contrast and with no effect on the centre); v is
// fitted. b0 is the ground level, a the signed
// contrast of the disc and L a linear fall-off of the illumination that
// scales ground and disc alike. The illumination falls on the target before
// the lens blurs it, and blurring a lit scene L * D gives L * (G * D) +
// v * grad L . grad (G * D): the last term of g, which would otherwise move
// the centre by about v * |k| on blurred, unevenly lit discs.
//
// This is the edge of a blur that acts before the pixels integrate the
// scene, as a lens's does. A blur of the pixel values after integration (a
// discrete kernel: a smoothing filter, the area renderer's pixel blur) has
// another edge: across an axis-parallel edge, the pixel's ramp shifted by
// whole pixels and weighted by the kernel, piecewise linear, which differs
// from the lens's edge of the same variance by up to 9 % of the contrast at
// a blur of 0.5 px (a fourth-cumulant correction leaves 4 %: the difference
// is the kinks, not a smooth shape the edge could take). On such images the
// lens's edge takes a blur variance 0.08 to 0.1 px^2 below the kernel's and,
// without noise, errs by 2.5 to 3.5 times the 8-bit rounding's bound. So
// where the lens fit ends with a light blur (v between 0.08 and 0.6 px^2),
// the fit also takes that other edge (disc_edge_pixel_blur.cpp: the sharp
// disc's pixel areas convolved with the discrete Gaussian kernel e^-v I_n(v)
// along both axes, in closed form), for one Gauss-Newton step from the lens
// fit's end with the kernel's variance set to the lens's usual shortfall
// above it, and keeps the step when the quadratic model of its cost ends
// below the lens fit's minimum (same parameters, same pixels). On a lens's
// image the lens's edge is kept; on a pixel-blurred one the centre comes to
// about the rounding's bound (0.0005 to 0.002 px without noise at blurs of
// 0.5 and 0.7 px), and at noise 2 its bias falls from 0.4 to 0.15-0.25 of
// the noise's bound. Heavier blurs keep the lens's edge, where the two
// differ less (at 1 px without noise 0.0034 against 0.0022 px on discs of
// radius 4 to 8, within the bound from noise 2 on) and another pass of the
// region would cost more time than it saves; at blur 0 they are one edge.
//
// Every pixel of the region takes part. Pixels within 2.5 edge widths of the
// edge are evaluated one by one; the others, where E is 0 or 1 to within
// 0.6 %, enter through their moment sums, so they pin down the levels and
// the lighting at almost no cost. The error of that cut is the same all
// round the edge: it moves r and v, not the centre.
//
// The fit runs in two stages: damped Gauss-Newton on a sparse grid of a wide
// annulus, with the edge taken as one Gaussian of the whole spread (a fourth
// of the cost, and close enough to start from), until the centre moves by
// less than 0.05 px; then Gauss-Newton with the exact edge over
// the whole region until a step moves the centre by less than 0.001 px (one
// or two passes on sharp, well-lit discs, more on small blurred noisy ones,
// where a single pass leaves errors of a tenth of a pixel).
#pragma once

#include <mensura/platform/types.h>

#include <cstddef>

namespace mensura::vision::detail {

// Variance of the pixel's box, 1/12 px^2 in any direction: part of every
// edge's spread.
constexpr double kPixelVariance = 1.0 / 12.0;

struct DiscModel {
  double cx = 0, cy = 0;  // centre, region pixel coordinates
  double r = 0;           // radius where the edge is at half level (the sharp disc's less (v + kPixelVariance) / (2 r))
  double v = 1;           // variance of the optical blur, pixels^2 (0: sharp focus)
  double b0 = 0;          // ground level at the region centre
  double kx = 0, ky = 0;  // relative change of the lighting per pixel
  double a = 0;           // disc level minus ground level, at the region centre
};

// Standard deviation of the whole edge spread: the blur and the pixel's box.
double EdgeWidth(const DiscModel& m);

// The widest edge spread taken for a disc: its radius, or
// kSmallCircleEdgeLimit for a small one. A fit may end past it by up to kWideEdge when its disc is detected
// beyond doubt (the caller judges that), and the first stage of the fit keeps
// within that much so that it does not slide down the valley where radius,
// blur and contrast trade off towards a vanishing radius.
double EdgeLimit(const DiscModel& m);
constexpr double kWideEdge = 1.25;
// True when the edge spread is wider than kWideEdge * EdgeLimit.
bool EdgePastWideLimit(const DiscModel& m);

constexpr int kDiscParams = 8;  // cx, cy, r, v, b0, kx, ky, a: bit k of a mask is parameter k
constexpr unsigned kBlurBit = 1u << 3;
constexpr unsigned kLightingBits = (1u << 5) | (1u << 6);

struct DiscFitInfo {
  double rms = 0;   // residual root mean square over the region, grey levels
  int samples = 0;  // pixels of the annulus in the last pass
  // Standard errors of the centre from the fit: the inverse of the normal
  // equations over the fitted parameters, times the residual variance.
  double centreErrorX = 0, centreErrorY = 0;
  // The parameters that were held, and the inverse of the last pass's
  // normal equations (J' J) over the free ones, 0 in the held rows and
  // columns.
  unsigned held = 0;
  double inverse[kDiscParams][kDiscParams] = {};
};

struct DiscFitOptions {
  bool holdBlur = false;      // the blur variance stays at the model's v
  bool holdLighting = false;  // the lighting slopes stay at 0
};

// Refines `model` in place on the w x h grey bytes of roi, row y at roi + y *
// stride. Returns false when the fit has too few pixels, does not converge to
// finite numbers, starts out of all plausible range (a centre or radius
// farther than the region's width plus height, a radius not above 0, levels
// beyond 10 000 grey levels), or still moves its edge out of the band of
// pixels it is fitted on after that band has been cut anew twice; a step out
// of that range is damped until it stays in it. It does not check that the
// disc lies inside the region: the caller decides that. Parameters held by
// `options` keep their values (the slopes 0) and the others are fitted.
bool FitBlurredDisc(const BYTE* roi, int w, int h, std::ptrdiff_t stride, DiscModel& model, DiscFitInfo& info,
                    const DiscFitOptions& options = {});

// A fit with some of its parameters dropped (held at 0), from the normal
// equations of the full one: the minimum of the cost's quadratic model
// under that constraint, the centre's standard errors there, and the Wald
// statistic of the dropped parameters (the cost's rise over the residual
// variance). Where the dropped parameters are 0 in truth and the noise is
// Gaussian, the statistic follows a chi-square distribution with as many
// degrees of freedom as parameters were dropped. The residual variance is
// taken as no less than four times the 8-bit rounding's, whose residuals on
// a noise-free image are not white (see kLeastTestVariance).
struct Restricted {
  DiscModel model;
  double errorX = 0, errorY = 0;
  double statistic = 0;
};
// `drop`: a mask of parameters free in the fit. False when they were not
// free or the equations are singular.
bool RestrictFit(const DiscModel& m, const DiscFitInfo& info, unsigned drop, Restricted& out);

}  // namespace mensura::vision::detail
