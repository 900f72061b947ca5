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
  bool lit = false;  // the lighting slopes were fitted
};

// The lighting test. Each region is first fitted with the two slopes of the
// lighting free; the slopes are kept when their Wald statistic
// (RestrictFit's statistic for the slopes) exceeds this, and otherwise the
// fit with even lighting is taken from the same normal equations.
// Where the lighting is even and the noise Gaussian, the statistic follows a
// chi-square distribution of two degrees of freedom, whose tail beyond t is
// exp(-t / 2): this threshold is its 1 % point, so that about one evenly lit
// disc in a hundred pays for slopes it does not need (a fit only as good as
// one that always fits them), while a fall-off the centre can feel is
// hardly ever missed. The benchmark measures both rates.
constexpr double kLightingTestThreshold = 9.2103;  // -2 ln 0.01

// The circle of the rectangle left .. right - 1, top .. bottom - 1 of image,
// as circle_center_extrt describes. False when there is none, with the
// reason in *why when why is not null.
bool FindCircle(const VisImage* image, int left, int top, int right, int bottom, const int* filter, CircleFit& out,
                CircleMiss* why = nullptr);

}  // namespace mensura::vision::detail
