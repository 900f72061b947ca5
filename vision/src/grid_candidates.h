// Candidate circles of a plate: blobs of either polarity, thresholded against
// their neighbourhood, that are filled ellipses of plausible size.
#pragma once

#include <mensura/korvovis/image.h>

#include <vector>

namespace mensura::vision::detail {

struct GridCandidate {
  double x = 0, y = 0;          // centroid, image coordinates
  double radius = 0;            // sqrt(area / pi)
  double major = 0, minor = 0;  // semi-axes of the ellipse of equal moments
  bool dark = false;            // darker than its surroundings
};

// Blob radii the detector looks for, pixels.
constexpr double kMinCandidateRadius = 4.0;
constexpr double kMaxCandidateRadius = 260.0;

// Appends the candidates of an 8-bit grey or 24-bit colour image to out, at
// most `limit` of them. Returns false when there were more (out then holds
// `limit`). One pass over the pixels for the neighbourhood levels, one for
// the blobs; memory a few bytes per 16 pixels plus a few rows.
bool FindGridCandidates(const VisImage& image, int limit, std::vector<GridCandidate>& out);

}  // namespace mensura::vision::detail
