// Sub-pixel centre and radius of one circle in a search rectangle.
#pragma once

#include "image.h"

namespace mensura::vision {

// The values the circle search is tuned by, named where its callers and its
// description below can refer to them.
//
// Filter radius that suits noisy images (the result barely depends on it).
inline constexpr int kCircleFilterRadius = 2;
// Largest filter radius; larger values are taken as this.
inline constexpr int kMaxCircleFilterRadius = 7;
// Smallest clipped rectangle searched: kMinCircleRegionSide on each side.
inline constexpr int kMinCircleRegionSide = 8;
// Smallest blob, in pixels, that the coarse search takes for a circle.
inline constexpr int kMinCircleBlobArea = 12;
// Smallest radius returned, pixels.
inline constexpr double kMinCircleRadius = 2.0;
// Smallest contrast of a disc, in multiples of the residual noise.
inline constexpr double kMinCircleContrastToNoise = 3.0;
// The widest edge spread taken for a disc smaller than this, pixels (for a
// larger one: its radius).
inline constexpr double kSmallCircleEdgeLimit = 3.0;
// Matched-filter signal-to-noise ratio from which a disc counts as detected
// beyond doubt.
inline constexpr double kMinCircleDetection = 15.0;
// Largest radius, pixels, of a disc that may fall short of the edge limit,
// or of the contrast limit against its residual, when detected beyond doubt.
// Only a small disc needs that grace as a rule: under the widest blur met
// (2.5 px) its edge spread is a third of its radius or more, and its fit
// trades radius, blur and contrast along a long valley of the cost. A larger
// disc meets the edge limit; it keeps the grace on its contrast only where
// that is at least kMinCircleContrastToNoise times the pixels' own noise
// (measured from neighbouring pixels), its residual swollen by something
// else in the rectangle (parts of neighbouring circles). A larger "disc"
// that misses the limits otherwise is a wide, faint structure of the ground
// (uneven light, a smooth dip), whose matched-filter ratio is high only
// because it covers many pixels.
inline constexpr double kMaxCircleGraceRadius = 8.0;

// Why the circle search of a rectangle found no circle (kFound when it found one).
enum class CircleMiss {
  kFound,
  kBadImage,        // no image, or not 8/24-bit
  kRegionTooSmall,  // the clipped rectangle is below kMinCircleRegionSide on a side, or outside the image
  kNoBlob,          // blank, pure noise, or the only disc cut by the border
  kSeveralDiscs,    // more than one disc of comparable size
  kNoFit,           // a blob, but no disc fits it to the limits below
};

// The search circle_center_extrt makes, for the reason it finds nothing:
// what a program tells the operator about a region without a centre.
CircleMiss WhyNoCircle(const VisImage* image, int left, int top, int right, int bottom, const int* filter);

}  // namespace mensura::vision

// Finds the one circle (a dark disc on a light ground or a light disc on a
// dark ground) inside the search rectangle of `image` and writes its centre
// (*cx, *cy) in image coordinates (pixel (x, y) centred at (x, y)) and its
// radius *radius in pixels. Returns 1 when a circle was found.
//
// The rectangle covers columns left .. right - 1 and rows top .. bottom - 1
// and is clipped to the image. A colour image is searched in its BT.601 grey.
//
// Method: a coarse blob search, then a least-squares fit to the unsmoothed
// grey values of every pixel of the rectangle of a disc integrated over the
// square pixel and blurred by a Gaussian: centre, radius, blur, ground and
// disc levels, and the two slopes of a linear fall-off of the illumination
// on the target, which scales ground and disc alike. A test on the fitted
// slopes (their Wald statistic T, chi-square with two degrees of freedom
// where the lighting is even) decides whether they are there: up to T = 4
// the fit with even lighting is taken, from T = 16 the lit one, and in
// between the point that far along the way from the one to the other (slopes
// that would change the light by more than 30 % from the middle of the
// rectangle to its corners are no lighting: the evenly lit fit is made). A
// disc that is evenly lit then mostly pays nothing for lighting it does not
// have, and one that is not loses little to it, also where (on small,
// heavily blurred light discs) a slope is hardly told from a shift of the
// centre. The edge model holds from sharp focus (no
// blur: the pixel-area ramp alone) to strong blur, and the fit iterates to
// convergence on the pixels the rectangle holds: where its border cuts the
// blurred edge, the part of the edge inside is fitted as it is. With
// Gaussian sensor noise the centre comes close to its Cramer-Rao bound. The
// radius is that of the sharp disc (the half-level contour of a blurred
// curved edge lies s^2 / (2 r) further in; s is the fitted edge spread, blur
// and pixel together). On a small disc under heavy blur and noise, radius,
// blur and contrast can hardly be told apart; when the fit fails there, or
// ends with a vanishing radius or an edge wider than every limit, it is done
// once more with the edge spread held at kSmallCircleEdgeLimit (a held
// spread moves the centre of a round disc nowhere), and then the radius is
// only roughly that of the disc.
//
// `filter` is the radius in pixels of the box filter that smooths the image
// for the coarse search only: the blob is thresholded on the image averaged
// over (2 * filter + 1)^2 pixels, less a plane fitted to the rectangle's
// border (uneven lighting of the ground), half-way between its extremes;
// where every blob found so touches the border, once more three quarters of
// the way to the disc's extreme (the top of a small, heavily blurred disc
// drawn tight in its rectangle is clear of the border where its half level
// is not).
// Smoothing the fit's input would only throw information away, so the fit
// never sees it. 0 or a null pointer searches the raw image; values are
// limited to 0 .. kMaxCircleFilterRadius; kCircleFilterRadius suits noisy
// images.
//
// Returns 0 and writes nothing when: image or an out-pointer is null; the
// image is empty or not 8/24-bit; the clipped rectangle is smaller than
// kMinCircleRegionSide on a side (also when it is empty, inverted or outside
// the image); the rectangle holds no blob of at least kMinCircleBlobArea
// pixels that stays clear of its border (a blank region, pure noise, or a
// circle cut by the border); it holds more than one disc (a second blob of
// comparable size clear of the border); or the fit does not converge
// to a disc of radius >= kMinCircleRadius, of the blob's polarity, whose
// contrast is at least kMinCircleContrastToNoise times the residual noise,
// whose edge spread is at most its radius (or kSmallCircleEdgeLimit), and
// which lies inside the rectangle. A disc detected beyond doubt (a
// matched-filter signal-to-noise ratio of kMinCircleDetection or more) may
// fall short by a third on the contrast and, up to a radius of
// kMaxCircleGraceRadius, a quarter on the edge; above that radius only when
// its contrast is still kMinCircleContrastToNoise times the noise of the
// pixels themselves. Writes
// only through cx, cy and radius; reentrant; uses per-thread scratch
// buffers that grow with the rectangle, no allocation per pixel.
int circle_center_extrt(const VisImage* image, int left, int top, int right, int bottom, const int* filter, float* cx,
                        float* cy, float* radius);

// circle_center_extrt, and also the standard errors of the centre's x and y
// from the fit, in pixels (*errorX, *errorY): the inverse of the fit's
// normal equations over the parameters it fitted, scaled by the variance of
// its residuals (where the lighting test takes a point between the evenly
// lit fit and the lit one, their variances weighted alike). Where the model holds and the noise is white, they are
// what the centre's scatter would be over repeated images; a record with a
// larger error deserves less weight, and an error far above its neighbours'
// marks a circle to look at. Returns 0 and writes nothing in the same cases
// as circle_center_extrt, and when errorX or errorY is null.
int circle_center_extrt_error(const VisImage* image, int left, int top, int right, int bottom, const int* filter,
                              float* cx, float* cy, float* radius, float* errorX, float* errorY);
