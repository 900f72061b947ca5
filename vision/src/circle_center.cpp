#include "mensura/korvovis/circle_center.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "circle_blob.h"
#include "circle_scratch.h"
#include "circle_search.h"
#include "disc_fit.h"

namespace {

using mensura::vision::kMinCircleRegionSide;
using mensura::vision::detail::BlobSearch;
using mensura::vision::detail::BlobStart;
using mensura::vision::detail::DiscFitInfo;
using mensura::vision::detail::DiscModel;
using mensura::vision::detail::kLightingBits;
using mensura::vision::detail::kLightingEvenUpTo;
using mensura::vision::detail::kLightingLitFrom;
using mensura::vision::detail::kMaxLightingFallOff;
using mensura::vision::detail::kPixelVariance;
using mensura::vision::detail::Restricted;
using mensura::vision::detail::RestrictFit;
constexpr double kMinRadius = mensura::vision::kMinCircleRadius;
// A disc whose contrast is three times the noise is still found reliably (its
// whole edge takes part); regions of pure noise fit far less than that.
constexpr double kMinContrastToNoise = mensura::vision::kMinCircleContrastToNoise;
constexpr double kMinDetection = mensura::vision::kMinCircleDetection;
// A start edge width between the sharpest and the most blurred edges met.
constexpr double kStartEdgeWidth = 1.0;
// A small disc under heavy blur and noise trades radius, blur and contrast
// along a long valley of the cost: its fit may end with a little less
// contrast than kMinContrastToNoise or an edge a little wider than EdgeLimit,
// though its centre is as good as any. Such a fit is kept when it clears the
// wider limits (kWideContrastToNoise, kWideEdge), its DetectionRatio is at
// least kMinDetection and its radius at most kMaxGraceRadius. Of 64 000
// evenly lit regions of noise alone (24 to 144 px, blur 0 to 2.4, noise 2 to
// 10) none fitted a contrast above 1.3 times the noise;
// the small blurred discs that miss the ordinary limits fit 2.4 to 2.9 times
// and ratios of 18 and more. The edge limit widens only this far, so that a
// wide faint structure that is no disc is still refused. Above a radius of
// kMaxGraceRadius the edge gets no grace and the contrast only when it is
// kMinContrastToNoise times the pixels' own noise (PixelNoise): of the discs
// of the benchmark's table (radius 4 to 60, blur 0 to 2.5, noise 2 to 10,
// seeds 1 and 2) the fits that needed the wider limits had radii under 5 px,
// and a large disc needs them where parts of its neighbours in the rectangle
// swell the residual, not the noise; regions of noise alone under uneven
// light (16 to 160 px a side, noise 2 to 10, a linear fall-off of up to
// 100 % across and a smooth dip of up to 3 % towards the middle) took them
// with "discs" of 12 to 58 px whose residual was the noise, their
// matched-filter ratio high only through the many pixels they cover.
constexpr double kWideContrastToNoise = 2.0;
constexpr double kMaxGraceRadius = mensura::vision::kMaxCircleGraceRadius;
// Where a fit slides down that valley, or fails, it is done once more with
// the edge spread held at the widest taken for a small disc (EdgeLimit's
// floor). The centre does not depend on how the valley's trade is settled:
// any edge spread fits a round disc symmetrically, so a held one still finds
// its centre, only a little less precisely than the right one would. Of
// 15 000 small faint blurred discs (radius 4 to 8, blur 2.5, noise 10) the
// first fit lost 17, with the held spread none, at the same RMS; no region
// of noise alone and no cut disc fared differently.
constexpr double kHeldEdgeWidth = mensura::vision::kSmallCircleEdgeLimit;

// The clipped rectangle's grey bytes. An 8-bit image is searched where it
// lies; a colour one is converted into the thread's buffer.
mensura::vision::detail::Region RegionGrey(const VisImage& image, int x0, int y0, int w, int h) {
  const BYTE* bits = image.ImageBits();
  const std::ptrdiff_t stride = image.RowStride();
  if (image.ImageBitCount() != 24) return {bits + y0 * stride + x0, w, h, stride};
  const std::size_t step = static_cast<std::size_t>(image.PixelBytes());  // 4, or 3 in a view of packed pixels
  std::vector<BYTE>& grey = mensura::vision::detail::ThreadScratch().grey;
  const std::size_t cols = static_cast<std::size_t>(w);
  grey.resize(cols * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const BYTE* src = bits + (y0 + y) * stride + static_cast<std::ptrdiff_t>(step) * x0;  // B, G, R
    BYTE* dst = grey.data() + static_cast<std::size_t>(y) * cols;
    for (std::size_t x = 0; x < cols; ++x) {
      const BYTE* px = src + step * x;
      dst[x] = static_cast<BYTE>((114 * px[0] + 587 * px[1] + 299 * px[2] + 500) / 1000);
    }
  }
  return {grey.data(), w, h, w};
}

// Matched-filter signal-to-noise ratio of the fitted disc: its contrast
// times the root sum of squares of its edge profile over the region, divided
// by the residual noise. The profile is taken as a Gaussian edge of the
// fitted spread; pixels more than six spreads inside the edge count as 1.
double DetectionRatio(const DiscModel& m, int w, int h, double rms) {
  const double s = mensura::vision::detail::EdgeWidth(m);
  const double reach = m.r + 6 * s, core = std::max(0.0, m.r - 6 * s);
  const int y0 = std::max(0, static_cast<int>(std::floor(m.cy - reach)));
  const int y1 = std::min(h - 1, static_cast<int>(std::ceil(m.cy + reach)));
  const int x0 = std::max(0, static_cast<int>(std::floor(m.cx - reach)));
  const int x1 = std::min(w - 1, static_cast<int>(std::ceil(m.cx + reach)));
  double sum = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x - m.cx, y - m.cy);
      if (d <= core) {
        sum += 1;
      } else if (d < reach) {
        const double e = 0.5 * std::erfc((d - m.r) / (std::numbers::sqrt2 * s));
        sum += e * e;
      }
    }
  }
  return std::abs(m.a) * std::sqrt(sum) / std::max(rms, 1e-9);
}

// The standard deviation of the pixels' noise, from the differences of
// horizontal neighbours: their median absolute value (interpolated within
// its grey level) over 0.6745 sqrt(2), which edges and smooth structure
// hardly move.
double PixelNoise(const mensura::vision::detail::Region& roi) {
  std::array<long long, 256> count{};
  for (int y = 0; y < roi.h; ++y) {
    const BYTE* row = roi.bits + y * roi.stride;
    for (int x = 1; x < roi.w; ++x) ++count[static_cast<std::size_t>(std::abs(row[x] - row[x - 1]))];
  }
  const double half = 0.5 * static_cast<double>(roi.h) * (roi.w - 1);
  double below = 0;
  for (std::size_t k = 0; k < count.size(); ++k) {
    const double n = static_cast<double>(count[k]);
    if (below + n >= half && n > 0) {
      // Level k holds the differences from k - 1/2 to k + 1/2 (0: 0 to 1/2).
      const double lo = k == 0 ? 0.0 : k - 0.5, width = k == 0 ? 0.5 : 1.0;
      return (lo + width * (half - below) / n) / (0.6745 * std::numbers::sqrt2);
    }
    below += n;
  }
  return 255;
}

// Accept only a disc of the blob's polarity, clearly above the noise,
// whose centre stays inside the blob and whose edge stays inside the ROI.
bool Accepted(const DiscModel& m, const DiscFitInfo& info, const BlobStart& blob,
              const mensura::vision::detail::Region& roi) {
  const int w = roi.w, h = roi.h;
  if (m.r < kMinRadius || m.a * blob.contrast <= 0) return false;
  const double edge = mensura::vision::detail::EdgeWidth(m), edgeLimit = mensura::vision::detail::EdgeLimit(m);
  if (std::abs(m.a) < kMinContrastToNoise * info.rms || edge > edgeLimit) {
    if (std::abs(m.a) < kWideContrastToNoise * info.rms || mensura::vision::detail::EdgePastWideLimit(m)) return false;
    // A larger disc gets no grace on its edge, and on its contrast only
    // where its residual is swollen by more than the noise.
    if (m.r > kMaxGraceRadius && (edge > edgeLimit || std::abs(m.a) < kMinContrastToNoise * PixelNoise(roi)))
      return false;
    if (DetectionRatio(m, w, h, info.rms) < kMinDetection) return false;
  }
  if (m.cx < blob.left || m.cx > blob.right || m.cy < blob.top || m.cy > blob.bottom) return false;
  return m.cx - m.r >= -0.5 && m.cy - m.r >= -0.5 && m.cx + m.r <= w - 0.5 && m.cy + m.r <= h - 0.5;
}

// A fit that failed, or whose radius vanished or whose edge grew past every
// limit: on a small disc under heavy blur and noise, radius, blur and
// contrast trade off along a long valley of the cost, and the fit may slide
// down it though the disc is plain to see.
bool SlidDownTheValley(const DiscModel& m) { return m.r < kMinRadius || mensura::vision::detail::EdgePastWideLimit(m); }

// The fit from `start`, and where it fails or slides down the valley, once
// more with the edge spread held. False when neither is accepted.
bool FitAccepted(const mensura::vision::detail::Region& roi, const BlobStart& blob, const DiscModel& start,
                 bool holdLighting, DiscModel& m, DiscFitInfo& info) {
  m = start;
  const bool fitted = mensura::vision::detail::FitBlurredDisc(roi.bits, roi.w, roi.h, roi.stride, m, info,
                                                              {.holdLighting = holdLighting});
  if (fitted && Accepted(m, info, blob, roi)) return true;
  if (fitted && !SlidDownTheValley(m)) return false;
  m = start;
  m.v = kHeldEdgeWidth * kHeldEdgeWidth - kPixelVariance;
  return mensura::vision::detail::FitBlurredDisc(roi.bits, roi.w, roi.h, roi.stride, m, info,
                                                 {.holdBlur = true, .holdLighting = holdLighting}) &&
         Accepted(m, info, blob, roi);
}

// Whether the lit fit's illumination changes by no more than
// kMaxLightingFallOff between the region's middle and its corners. A fit with
// steeper slopes has not found a fall-off: on a small, heavily blurred disc
// that fills its region, slopes that scale the disc trade off against its
// centre and radius, and such a fit can end a pixel from the disc with
// slopes no lighting has.
bool PlausibleLighting(const DiscModel& m, const mensura::vision::detail::Region& roi) {
  return std::abs(m.kx) * 0.5 * (roi.w - 1) + std::abs(m.ky) * 0.5 * (roi.h - 1) <= kMaxLightingFallOff;
}

// The lighting test's weight of the lit fit for the slopes' Wald statistic.
double LightingWeight(double statistic) {
  return std::clamp((statistic - kLightingEvenUpTo) / (kLightingLitFrom - kLightingEvenUpTo), 0.0, 1.0);
}

// The point `weight` of the way from the evenly lit fit to the lit one, in
// every parameter.
DiscModel Between(const DiscModel& even, const DiscModel& lit, double weight) {
  auto at = [weight](double a, double b) { return a + weight * (b - a); };
  DiscModel m;
  m.cx = at(even.cx, lit.cx);
  m.cy = at(even.cy, lit.cy);
  m.r = at(even.r, lit.r);
  m.v = at(even.v, lit.v);
  m.b0 = at(even.b0, lit.b0);
  m.kx = at(even.kx, lit.kx);
  m.ky = at(even.ky, lit.ky);
  m.a = at(even.a, lit.a);
  return m;
}

}  // namespace

namespace mensura::vision::detail {

bool FindCircle(const VisImage* image, int left, int top, int right, int bottom, const int* filter, CircleFit& out,
                CircleMiss* why) {
  auto miss = [why](CircleMiss reason) {
    if (why) *why = reason;
    return false;
  };
  if (image == nullptr) return miss(CircleMiss::kBadImage);
  const int bpp = image->ImageBitCount();
  if ((bpp != 8 && bpp != 24) || image->ImageBits() == nullptr) return miss(CircleMiss::kBadImage);
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(right, image->ImageWidth()), y1 = std::min(bottom, image->ImageHeight());
  if (x1 - x0 < kMinCircleRegionSide || y1 - y0 < kMinCircleRegionSide)
    return miss(CircleMiss::kRegionTooSmall);  // also empty, inverted or outside
  const Region roi = RegionGrey(*image, x0, y0, x1 - x0, y1 - y0);

  const int f = filter == nullptr ? 0 : std::clamp(*filter, 0, kMaxBoxRadius);
  BlobStart blob;
  const BlobSearch found = FindCircleBlob(roi.bits, roi.w, roi.h, roi.stride, f, blob);
  if (found == BlobSearch::kSeveral) return miss(CircleMiss::kSeveralDiscs);
  if (found != BlobSearch::kOne) return miss(CircleMiss::kNoBlob);
  if (blob.radius < kMinRadius) return miss(CircleMiss::kNoBlob);

  DiscModel start;
  start.cx = blob.cx;
  start.cy = blob.cy;
  start.r = blob.radius;
  start.v = kStartEdgeWidth * kStartEdgeWidth - kPixelVariance;
  start.b0 = blob.ground;
  start.a = blob.contrast;
  // The lighting slopes are fitted first; the evenly lit fit comes from the
  // same normal equations, and the lighting test weighs the two (a fit that
  // started with even lighting under a steep fall-off might end far from the
  // disc; one that starts with the slopes free and finds none is close to
  // the even fit).
  DiscModel m;
  DiscFitInfo info;
  out.lighting = 1;
  if (FitAccepted(roi, blob, start, false, m, info) && PlausibleLighting(m, roi)) {
    Restricted even;
    if (RestrictFit(m, info, kLightingBits, even) && Accepted(even.model, info, blob, roi)) {
      const double w = LightingWeight(even.statistic);
      const DiscModel between = Between(even.model, m, w);
      if (w < 1 && Accepted(between, info, blob, roi)) {
        m = between;
        // The two fits' centres are nearly one estimate: their variances
        // blend as the centres do.
        info.centreErrorX = std::sqrt((1 - w) * even.errorX * even.errorX + w * info.centreErrorX * info.centreErrorX);
        info.centreErrorY = std::sqrt((1 - w) * even.errorY * even.errorY + w * info.centreErrorY * info.centreErrorY);
        out.lighting = w;
      }
    }
  } else {
    // With the slopes free the fit has one way more to fail on a faint disc.
    if (!FitAccepted(roi, blob, start, true, m, info)) return miss(CircleMiss::kNoFit);
    out.lighting = 0;
  }
  out.cx = m.cx + x0;
  out.cy = m.cy + y0;
  // The edge spread pulls the half level of a curved edge inwards by s^2 / (2 r).
  const double s = EdgeWidth(m);
  out.radius = m.r + s * s / (2 * m.r);
  out.errorX = info.centreErrorX;
  out.errorY = info.centreErrorY;
  if (why) *why = CircleMiss::kFound;
  return true;
}

}  // namespace mensura::vision::detail

namespace mensura::vision {

CircleMiss WhyNoCircle(const VisImage* image, int left, int top, int right, int bottom, const int* filter) {
  detail::CircleFit fit;
  CircleMiss why = CircleMiss::kFound;
  detail::FindCircle(image, left, top, right, bottom, filter, fit, &why);
  return why;
}

}  // namespace mensura::vision

int circle_center_extrt(const VisImage* image, int left, int top, int right, int bottom, const int* filter, float* cx,
                        float* cy, float* radius) {
  if (cx == nullptr || cy == nullptr || radius == nullptr) return 0;
  mensura::vision::detail::CircleFit fit;
  if (!mensura::vision::detail::FindCircle(image, left, top, right, bottom, filter, fit)) return 0;
  *cx = static_cast<float>(fit.cx);
  *cy = static_cast<float>(fit.cy);
  *radius = static_cast<float>(fit.radius);
  return 1;
}

int circle_center_extrt_error(const VisImage* image, int left, int top, int right, int bottom, const int* filter,
                              float* cx, float* cy, float* radius, float* errorX, float* errorY) {
  if (cx == nullptr || cy == nullptr || radius == nullptr || errorX == nullptr || errorY == nullptr) return 0;
  mensura::vision::detail::CircleFit fit;
  if (!mensura::vision::detail::FindCircle(image, left, top, right, bottom, filter, fit)) return 0;
  *cx = static_cast<float>(fit.cx);
  *cy = static_cast<float>(fit.cy);
  *radius = static_cast<float>(fit.radius);
  *errorX = static_cast<float>(fit.errorX);
  *errorY = static_cast<float>(fit.errorY);
  return 1;
}
