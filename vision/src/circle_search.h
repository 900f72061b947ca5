// The circle search behind circle_center_extrt and its variant with
// standard errors: blob search, fit and acceptance, with the values that
// tune them.
#pragma once

#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>
#include <mensura/platform/types.h>

#include <cstddef>

namespace mensura::vision::detail {

// The grey bytes of a search region: w x h, row y at bits + y * stride.
struct Region {
  const BYTE* bits;
  int w, h;
  std::ptrdiff_t stride;
};

// A circle found, in image coordinates, with the standard errors of its
// centre from the fit.
struct CircleFit {
  double cx = 0, cy = 0, radius = 0;
  double errorX = 0, errorY = 0;
  // The lighting test's weight of the fit with the lighting slopes free: 0
  // for the evenly lit fit alone, 1 for the lit one alone.
  double lighting = 0;
};

// The lighting test. Each region is first fitted with the two slopes of the
// lighting free, and the fit with even lighting is worked out from the same
// normal equations (RestrictFit), with the slopes' Wald statistic T. Where
// the lighting is even and the noise Gaussian, T follows a chi-square
// distribution of two degrees of freedom, whose tail beyond t is exp(-t / 2).
// The answer is the evenly lit fit up to T = kLightingEvenUpTo (exceeded by
// chance on 13.5 % of evenly lit discs), the lit one from T =
// kLightingLitFrom (0.03 %), and in between the point that far along the
// way from the one to the other, (T - kLightingEvenUpTo) / (kLightingLitFrom
// - kLightingEvenUpTo).
//
// Why not a hard test at one threshold: on a small, heavily blurred light
// disc a slope that scales the disc is nearly the same signal as a shift of
// its centre. There the lit fit's centre is several times less certain than
// the even one's, so that an evenly lit disc taken as lit (a false alarm)
// costs much, and a 10 % fall-off taken as even (a miss) moves the centre
// as much; and T tells the two apart only weakly. A test at chi-square's
// 1 % point (9.21) left such cells 10 to 15 % above their bounds, one at
// the 0.1 % point more; the ramp shares the two risks where T is
// ambiguous, and where it is not (most discs, and every large one) it is
// the plain choice. The benchmark reports how often each end is taken on
// evenly and on unevenly lit discs. Over its 13 440 evenly lit circles per
// noise level (radius 4 to 60, blur 0 to 2.5, tight regions, noise 2, 5
// and 10) the lit fit is taken wholly for 10, 6 and 5 of them and in part
// for about 14 %, a mean weight of 0.027, 0.023 and 0.022; of as many under
// a 10 % fall-off the evenly lit fit is taken wholly for 0, 5 and 61 and in
// part for 2, 42 and 239, a mean weight of the lit fit of 0.9999, 0.998
// and 0.987. The test at 9.21 took 165, 152 and 135 false alarms and 1, 23
// and 151 misses there. Noise-free images, whose rounding is not white,
// divide T by no less than four times the rounding's variance
// (kLeastTestVariance): of their evenly lit circles the lit fit was taken
// wholly for 888 before, 235 with it.
constexpr double kLightingEvenUpTo = 4.0;
constexpr double kLightingLitFrom = 16.0;
// The steepest fall-off of the illumination a lit fit may claim, from the
// region's middle to its corners, as a fraction of the light in the middle
// (three times what a 10 % fall-off from the middle to the edge gives). A
// lit fit beyond it is no lighting: on a small, heavily blurred disc filling
// its region slopes that scale the disc can stand in for part of its centre
// and radius, and such a fit ended a pixel from the disc. The evenly lit fit
// is made instead. Over the benchmark's table (seeds 1 and 2) it changes only
// circles of radius 4 to 8 at a blur of 2.5 px and noise 10.
constexpr double kMaxLightingFallOff = 0.3;

// The circle of the rectangle left .. right - 1, top .. bottom - 1 of image,
// as circle_center_extrt describes. False when there is none, with the
// reason in *why when why is not null.
bool FindCircle(const VisImage* image, int left, int top, int right, int bottom, const int* filter, CircleFit& out,
                CircleMiss* why = nullptr);

}  // namespace mensura::vision::detail
