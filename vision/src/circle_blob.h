// Coarse search for the circle of a search rectangle: the image is smoothed
// and sampled at every other pixel of every other row (every fourth in a
// large region, when the disc is large enough for that), less a plane fitted
// to the rectangle's border (the ground under uneven lighting), thresholded
// half-way between its extremes, and the largest blob that stays clear of the
// rectangle's border gives a centre and radius from its moments (to a few
// tenths of a pixel, which is all the fit needs to start from), unless
// another blob of comparable size says that the rectangle holds more than
// one disc. Where every blob touches the border, the search is done once
// more at every pixel, thresholded three quarters of the way to the disc's
// extreme.
#pragma once

#include <mensura/korvovis/circle_center.h>
#include <mensura/platform/types.h>

#include <cstddef>

namespace mensura::vision::detail {

struct BlobStart {
  double cx = 0;  // centroid, ROI pixel coordinates
  double cy = 0;
  double radius = 0;    // sqrt(area / pi)
  double ground = 0;    // grey level of the ground (mean of the ROI border)
  double contrast = 0;  // disc level minus ground level (negative: dark disc)
  int left = 0;         // bounding box of the blob, ROI pixels, inclusive
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Largest box radius: (2 * 7 + 1)^2 * 255 grey sums fit 16 bits.
constexpr int kMaxBoxRadius = mensura::vision::kMaxCircleFilterRadius;
static_assert((2 * kMaxBoxRadius + 1) * (2 * kMaxBoxRadius + 1) * 255 <= 0xffff);
// Minimum blob size in pixels.
constexpr int kMinBlobArea = mensura::vision::kMinCircleBlobArea;
// Regions whose shorter side is at least this are searched on a grid of
// every fourth pixel first, and the blob found there is kept when its radius
// is at least kCoarseGridMinRadius.
constexpr int kCoarseGridSide = 64;
constexpr double kCoarseGridMinRadius = 12;
// Smallest difference between the smoothed extremes that can hold a circle.
constexpr int kMinRangeGrey = 12;
// A second blob clear of the border of at least this fraction of the
// largest one's area (and of kMinBlobArea) makes the rectangle one of
// several discs. Noise never forms blobs of that size beside a disc: its
// smoothed extremes lie far inside the half-way threshold.
constexpr double kRivalAreaFraction = 0.25;

enum class BlobSearch {
  kNone,         // no usable blob
  kOne,          // one blob, written to `out`
  kSeveral,      // the largest blob has a rival: more than one disc; `out` holds the largest
  kAtTheBorder,  // on one grid (never returned): every blob large enough touches the border
};

// roi: w x h grey bytes, row y at roi + y * stride.
BlobSearch FindCircleBlob(const BYTE* roi, int w, int h, std::ptrdiff_t stride, int filterRadius, BlobStart& out);

}  // namespace mensura::vision::detail
