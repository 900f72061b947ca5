// The calibration arithmetic on point pairs: both mappings estimated from
// pixel/world pairs, the residual of every pair in both directions, and the
// verdict which pairs are outliers. The set, the session, the command-line
// tool and the host program all calibrate through these functions.
//
// Parameters are the five floats in camera_par_est's order: angle (radians),
// scale x, scale y, translation y, translation x (<mensura/korvovis/estimation.h>).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

class CalibrationSet;

namespace mensura::calibration {

// One pixel point paired with the world point it shows.
struct PointPair {
  double px = 0, py = 0;  // pixels, image y down
  double wx = 0, wy = 0;  // world units
};

using Parameters = std::array<float, 5>;

// Both directions of a calibration.
struct Fit {
  Parameters pixToWorld{};
  Parameters worldToPix{};
};

// The whole pixel that holds the coordinate v (pixel x covers x - 0.5 ..
// x + 0.5): floor(v + 0.5), saturated to the int range; 0 for NaN. Records
// store sub-pixel points so.
int NearestWholePixel(double v);

// The set's records as pairs, in list order (whole pixels, as stored).
std::vector<PointPair> RecordPairs(const CalibrationSet& set);
// The set's two parameter vectors.
Fit FitOf(const CalibrationSet& set);

// Estimates both directions by least squares: pixel to world with the pixel
// points as sources, then world to pixel with the world points as sources,
// each one camera_par_est call, as CalibrationSet::EstimateParameters makes
// them. A direction the library refuses (fewer than 3 pairs, a degenerate or
// non-finite point set) keeps the values *fit held. Returns true when both
// directions were estimated.
bool EstimateFit(std::span<const PointPair> pairs, Fit& fit);

// Maps (x, y) with parameters p (affine_trans_point_2d: float inputs,
// double evaluation).
void MapWith(const Parameters& p, double x, double y, double& xOut, double& yOut);

// The residual of one pair in one direction: the mapped point less the given one.
struct Residual {
  double dx = 0, dy = 0;
  double Length() const;
};

struct Residuals {
  std::vector<Residual> world;  // pixel point mapped to world, less the world point (world units)
  std::vector<Residual> pixel;  // world point mapped to pixels, less the pixel point (pixels)
  double rmsWorld = 0;          // root mean square of the lengths; 0 without pairs
  double rmsPixel = 0;
};

Residuals ComputeResiduals(std::span<const PointPair> pairs, const Fit& fit);

// A pixel-to-world residual as the displacement in the image that causes it:
// d with R(angle) diag(sx, sy) d = world (pixToWorld's linear part). The
// pair's pixel point less d is where its world point lies under the
// pixel-to-world mapping. Zero for a singular mapping.
Residual InPixels(const Parameters& pixToWorld, const Residual& world);

// Which pairs do not fit the others: leave-one-out (externally studentized)
// residuals of the pixel-to-world fit.
//
// The pixel points are taken as carrying independent Gaussian noise of one
// unknown standard deviation per coordinate (the circle centres), which the
// near-similarity mapping carries into the world residuals alike in x and y.
// (The pixel-to-world direction is the model's exact one: a camera with
// unequal pixel scales fits it exactly, while world to pixel is left with a
// systematic misfit that would hide an outlier.) For pair i, with r its world
// residual and H the 2 x 2 block of the fit's hat matrix (linearised about
// the estimate), the residual it would have in a fit without it is
// (I - H)^-1 r, and
//   F_i = r' (I - H)^-1 r / (2 s_i^2),
//   s_i^2 = (sum of all squared residuals - r' (I - H)^-1 r) / (2n - 7),
// s_i being the noise estimated from the other pairs. On a clean set F_i
// follows an F(2, 2n - 7) distribution. When every pixel point is a whole
// pixel, s_i^2 is taken as no less than the rounding's 1/12 px^2 (in world
// units): rounding on a regular grid is no independent noise, the fit takes
// up all of it but where it wraps, and that pair would otherwise stand out
// (in 3 % of 9-record grids of sharp centres). Pair i is an outlier when F_i exceeds
// the level that a clean set of n pairs passes with probability
// 1 - kFalseAlarmRate at its largest F_i (F(2, v) has the tail
// (1 + 2f / v)^(-v / 2); the level is taken for kFalseAlarmRate / n per pair)
// and its leave-one-out residual, in pixels (world units over the mean of the
// two scales), is longer than kOutlierFloorPixels.
//
// A verdict needs at least kMinPairsForVerdict pairs; with fewer, or when the
// fit is degenerate, `judged` is false and nothing is flagged.
//
// The rate is 0.6 %, with room below the 1 % a clean calibration may warn
// in: centres as the circle search finds them err a little more often than
// Gaussian noise does, and clean sets of them warn in 0.73 % of calibrations
// at this rate (Gaussian noise: 0.6 %). Sharing the rate among the pairs
// (Bonferroni) is all but exact at such rates (on simulated clean grids of 9
// to 35 pairs the largest F_i passes the level in the nominal share of sets),
// so an exact level for the maximum would gain nothing. What the verdict
// cannot recover is the noise it does not know: with 9 pairs s_i rests on 11
// degrees of freedom, and a test told the true noise finds a 5-sigma mistype
// more than twice as often (tests/calibration's OutlierGoals holds the
// verdict to a share of that ideal). A known noise level is not used: real
// residuals also hold the model's misfit (lens distortion), which such a
// test would report as outliers.
inline constexpr double kFalseAlarmRate = 0.006;
inline constexpr double kOutlierFloorPixels = 1e-3;  // below this a misfit is rounding, not a mistake
inline constexpr std::size_t kMinPairsForVerdict = 5;

struct OutlierVerdict {
  bool judged = false;
  double threshold = 0;               // the level F_i is compared with
  std::vector<double> statistic;      // F_i per pair (0 where it cannot be formed)
  std::vector<double> deletedPixels;  // length of the leave-one-out pixel residual per pair
  std::vector<std::size_t> outliers;  // indices of the outliers, ascending
  bool IsOutlier(std::size_t i) const;
};

OutlierVerdict JudgeOutliers(std::span<const PointPair> pairs, const Fit& fit);

// The threshold of the verdict for n pairs (0 below kMinPairsForVerdict).
double OutlierThreshold(std::size_t n);

}  // namespace mensura::calibration
