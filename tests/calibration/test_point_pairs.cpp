// The calibration arithmetic on point pairs: estimate, residuals both ways,
// and the outlier verdict on synthetic sets.
#include <gtest/gtest.h>
#include <mensura/calibration.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using mensura::calibration::ComputeResiduals;
using mensura::calibration::EstimateFit;
using mensura::calibration::Fit;
using mensura::calibration::JudgeOutliers;
using mensura::calibration::OutlierThreshold;
using mensura::calibration::PointPair;

// World = R(angle) diag(sx, sy) pixel + t: a camera with unequal pixel
// scales looking at a target (image y down, world y up), and its exact inverse.
struct Camera {
  double angle = 0.035, sx = 0.0752, sy = -0.0765, tx = -38.5, ty = 29.5;
  void ToPixel(double wx, double wy, double& px, double& py) const {
    const double c = std::cos(angle), s = std::sin(angle);
    const double a = c * sx, b = -s * sy, d = s * sx, e = c * sy, det = a * e - b * d;
    const double u = wx - tx, v = wy - ty;
    px = (e * u - b * v) / det;
    py = (-d * u + a * v) / det;
  }
  double PixelsPerWorld() const { return 1.0 / std::fabs(sx); }
};

// A grid of cols x rows world points at pitch 10, pixel points exact.
std::vector<PointPair> Grid(int cols, int rows, const Camera& cam = {}) {
  std::vector<PointPair> pairs;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      PointPair p;
      p.wx = 10.0 * (i - (cols - 1) / 2.0);
      p.wy = 10.0 * (j - (rows - 1) / 2.0);
      cam.ToPixel(p.wx, p.wy, p.px, p.py);
      pairs.push_back(p);
    }
  return pairs;
}

void AddNoise(std::vector<PointPair>& pairs, double sigma, std::mt19937_64& rng) {
  std::normal_distribution<double> gauss(0.0, sigma);
  for (PointPair& p : pairs) {
    p.px += gauss(rng);
    p.py += gauss(rng);
  }
}

TEST(PointPairs, EstimateRecoversBothDirectionsAndTheSetAgrees) {
  // Equal scales: the inverse of the camera is of the same form, so both
  // directions fit exactly.
  Camera cam;
  cam.sy = -cam.sx;
  const std::vector<PointPair> pairs = Grid(5, 4, cam);
  Fit fit;
  ASSERT_TRUE(EstimateFit(pairs, fit));
  // Pixel to world is the camera itself (float parameters).
  EXPECT_NEAR(fit.pixToWorld[0], cam.angle, 1e-6);
  EXPECT_NEAR(fit.pixToWorld[1], cam.sx, 1e-7);
  EXPECT_NEAR(fit.pixToWorld[2], cam.sy, 1e-7);
  EXPECT_NEAR(fit.pixToWorld[3], cam.ty, 1e-5);
  EXPECT_NEAR(fit.pixToWorld[4], cam.tx, 1e-5);
  // The residuals of exact pairs are float rounding in both directions.
  const auto r = ComputeResiduals(pairs, fit);
  ASSERT_EQ(r.world.size(), pairs.size());
  ASSERT_EQ(r.pixel.size(), pairs.size());
  EXPECT_LT(r.rmsPixel, 1e-3);
  EXPECT_LT(r.rmsWorld, 1e-5);

  // The set estimates through the same arithmetic: whole-pixel records give
  // the same parameters as their pairs.
  CalibrationSet set;
  std::vector<PointPair> whole;
  for (const PointPair& p : pairs) {
    CalibrationItem item;
    item.ptPixel = CPoint(static_cast<int>(std::lround(p.px)), static_cast<int>(std::lround(p.py)));
    item.dWorldX = p.wx;
    item.dWorldY = p.wy;
    set.AddItem(item);
    whole.push_back({static_cast<double>(item.ptPixel.x), static_cast<double>(item.ptPixel.y), p.wx, p.wy});
  }
  ASSERT_EQ(set.EstimateParameters(), 1);
  Fit wholeFit;
  ASSERT_TRUE(EstimateFit(whole, wholeFit));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(set.m_fPixToWorld[i], wholeFit.pixToWorld[i]) << i;
    EXPECT_EQ(set.m_fWorldToPix[i], wholeFit.worldToPix[i]) << i;
  }
}

TEST(PointPairs, ResidualsAreTheMappedPointLessTheGivenOne) {
  Camera cam;
  cam.sy = -cam.sx;
  std::vector<PointPair> pairs = Grid(4, 3, cam);
  Fit fit;
  ASSERT_TRUE(EstimateFit(pairs, fit));
  pairs[2].px += 0.5;    // off the fit by half a pixel in x
  pairs[5].wy -= 0.025;  // off by a fortieth of a world unit in y
  const auto r = ComputeResiduals(pairs, fit);
  EXPECT_NEAR(r.pixel[2].dx, -0.5, 1e-3);
  EXPECT_NEAR(r.pixel[2].dy, 0.0, 1e-3);
  EXPECT_NEAR(r.world[5].dy, 0.025, 1e-5);
  EXPECT_NEAR(r.world[5].Length(), 0.025, 1e-5);
  double sum = 0;
  for (const auto& p : r.pixel) sum += p.dx * p.dx + p.dy * p.dy;
  EXPECT_DOUBLE_EQ(r.rmsPixel, std::sqrt(sum / pairs.size()));
}

TEST(PointPairs, RefusedDirectionsKeepTheirValues) {
  std::vector<PointPair> line = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}};
  Fit fit;
  fit.pixToWorld = {1, 2, 3, 4, 5};
  EXPECT_FALSE(EstimateFit(line, fit));
  EXPECT_EQ(fit.pixToWorld, (mensura::calibration::Parameters{1, 2, 3, 4, 5}));
  EXPECT_FALSE(EstimateFit(std::vector<PointPair>(2), fit));
}

TEST(OutlierVerdict, TooFewPairsOrAnExactSetFlagNothing) {
  std::vector<PointPair> pairs = Grid(2, 2);
  Fit fit;
  ASSERT_TRUE(EstimateFit(pairs, fit));
  EXPECT_FALSE(JudgeOutliers(pairs, fit).judged);
  EXPECT_EQ(OutlierThreshold(4), 0.0);

  // Noise-free pairs misfit by float rounding only: no outlier.
  pairs = Grid(7, 5);
  ASSERT_TRUE(EstimateFit(pairs, fit));
  const auto verdict = JudgeOutliers(pairs, fit);
  EXPECT_TRUE(verdict.judged);
  EXPECT_TRUE(verdict.outliers.empty());
}

TEST(OutlierVerdict, TheThresholdIsTheFamilyLevelOfTheFDistribution) {
  // F(2, v) has the tail (1 + 2f/v)^(-v/2); at the threshold it is the
  // false-alarm rate shared among the n pairs.
  for (const size_t n : {5u, 9u, 35u, 1000u}) {
    const double v = 2.0 * n - 7.0, f = OutlierThreshold(n);
    EXPECT_NEAR(std::pow(1 + 2 * f / v, -v / 2) * n, mensura::calibration::kFalseAlarmRate, 1e-12) << n;
  }
}

// The ideal the verdict is held to: a test told the true noise sigma. Its
// statistic is the chi-square of each pair's leave-one-out residual with that
// sigma, q_i / sigma^2 ~ chi2(2), and its level the same rate per calibration
// shared among the pairs (chi2(2) has the tail exp(-x / 2)). Computed here on
// its own terms: the least-squares fit of the model linearised about the
// camera, with the world residuals carried back into the pixels where the
// noise is (so exactly chi-square under it), and the whole hat matrix.
class KnownNoiseTest {
 public:
  KnownNoiseTest(const std::vector<PointPair>& clean, const Camera& cam, double sigma)
      : cam_(cam), sigma_(sigma), n_(static_cast<int>(clean.size())) {
    const double c = std::cos(cam.angle), s = std::sin(cam.angle);
    Eigen::Matrix2d linear;
    linear << c * cam.sx, -s * cam.sy, s * cam.sx, c * cam.sy;
    toPixel_ = linear.inverse();
    Eigen::MatrixXd design(2 * n_, 5);
    for (int i = 0; i < n_; ++i) {
      const double x = clean[i].px, y = clean[i].py;
      Eigen::Matrix<double, 2, 5> j;  // d world / d (angle, sx, sy, ty, tx)
      j << -s * cam.sx * x - c * cam.sy * y, c * x, -s * y, 0, 1, c * cam.sx * x - s * cam.sy * y, s * x, c * y, 1, 0;
      design.middleRows<2>(2 * i) = toPixel_ * j;
    }
    residualMaker_ = Eigen::MatrixXd::Identity(2 * n_, 2 * n_) -
                     design * (design.transpose() * design).inverse() * design.transpose();
    level_ = -2.0 * std::log(mensura::calibration::kFalseAlarmRate / n_);
    // The normal's upper quantile for the rate, by bisection on its tail.
    double lo = 0, hi = 10;
    for (int k = 0; k < 100; ++k) {
      const double mid = 0.5 * (lo + hi);
      (0.5 * std::erfc(mid / std::sqrt(2.0)) > mensura::calibration::kFalseAlarmRate ? lo : hi) = mid;
    }
    oneSidedLevel_ = lo;
  }

  // The pairs it flags, by index.
  std::vector<bool> Flags(const std::vector<PointPair>& pairs) const {
    const Eigen::VectorXd r = Residuals(pairs);
    std::vector<bool> flags(n_);
    for (int i = 0; i < n_; ++i) {
      const Eigen::Vector2d ri = r.segment<2>(2 * i);
      flags[i] = ri.dot(Block(i).inverse() * ri) / (sigma_ * sigma_) > level_;
    }
    return flags;
  }

  // Whether the most powerful test for one given error (world units) of pair
  // i finds it: told the noise, the pair, the error's direction and sense, it
  // takes pair i's residual along that direction, N(0, 1) on a clean set, at
  // the rate allowed per calibration.
  bool FindsKnownError(const std::vector<PointPair>& pairs, int i, const Eigen::Vector2d& error) const {
    const Eigen::Vector2d d = toPixel_ * error;
    const double z = d.dot(Residuals(pairs).segment<2>(2 * i)) / (sigma_ * std::sqrt(d.dot(Block(i) * d)));
    return z > oneSidedLevel_;
  }

 private:
  // The pairs' least-squares residuals in pixels.
  Eigen::VectorXd Residuals(const std::vector<PointPair>& pairs) const {
    Eigen::VectorXd misfit(2 * n_);
    const double c = std::cos(cam_.angle), s = std::sin(cam_.angle);
    for (int i = 0; i < n_; ++i) {
      const double wx = c * cam_.sx * pairs[i].px - s * cam_.sy * pairs[i].py + cam_.tx;
      const double wy = s * cam_.sx * pairs[i].px + c * cam_.sy * pairs[i].py + cam_.ty;
      misfit.segment<2>(2 * i) = toPixel_ * Eigen::Vector2d(pairs[i].wx - wx, pairs[i].wy - wy);
    }
    return residualMaker_ * misfit;
  }
  Eigen::Matrix2d Block(int i) const { return residualMaker_.block<2, 2>(2 * i, 2 * i); }  // I - H_ii

 private:
  Camera cam_;
  double sigma_;
  int n_;
  Eigen::Matrix2d toPixel_;
  Eigen::MatrixXd residualMaker_;  // I - H
  double level_;                   // chi2(2), the rate shared among the pairs
  double oneSidedLevel_;           // N(0, 1), the whole rate
};

// The goals, on sets of centres with Gaussian noise of sigma per coordinate,
// a mistyped world value's error `mistype` x sigma in pixels: clean sets
// raise a false warning in fewer than 1 % of calibrations, and a mistype of
// `always` sigmas is flagged every time, alone.
//
// No test can flag a 5-sigma mistype every time: the most powerful test for
// the very error made (told the noise, the record, the coordinate and the
// sense) misses 1 to 5 % of them at this rate, and even one told the
// transform as well misses 0.64 % (the normal's tail beyond 5 - 2.51). The
// ideal above, which knows only the noise, misses a quarter to a third, so
// at 5 sigma the verdict is held to a share of what the ideal finds on the
// same sets. Its shortfall is the price of estimating the noise from the
// 2n - 7 degrees of freedom the pairs leave: with 9 records it finds 24 %
// against the ideal's 69 %, with 20 57 % against 77 %, with 35 66 %
// against 77 %. It finds a mistype every time from 16 sigma (9 records), 11
// (20) and 10 (35), where the ideal does from 11, 9 and 9.
struct GoalRow : mensura::test::NamedRow {
  int cols, rows;
  double sigma;         // pixels
  double always;        // sigmas: flagged in every calibration
  double shareOfIdeal;  // of the ideal's detections at 5 sigma, at least
};

class OutlierGoals : public ::testing::TestWithParam<GoalRow> {
 protected:
  // Calibrates `trials` sets with one world value of each off by mistype x
  // sigma (either coordinate, either sense) and counts the sets where the
  // verdict and the ideal flag it, and where the verdict flags another too.
  struct Found {
    int verdict = 0, ideal = 0, bound = 0, besides = 0;
  };
  Found Mistyped(double mistype, int trials, std::mt19937_64& rng) const {
    const GoalRow& row = GetParam();
    const std::vector<PointPair> clean = Grid(row.cols, row.rows, cam_);
    const KnownNoiseTest ideal(clean, cam_, row.sigma);
    std::uniform_int_distribution<size_t> pick(0, clean.size() - 1);
    std::uniform_int_distribution<int> which(0, 3);
    Found found;
    for (int t = 0; t < trials; ++t) {
      std::vector<PointPair> pairs = clean;
      AddNoise(pairs, row.sigma, rng);
      const size_t bad = pick(rng);
      const int w = which(rng);
      const double error = (w & 1 ? -1 : 1) * mistype * row.sigma / cam_.PixelsPerWorld();
      (w & 2 ? pairs[bad].wy : pairs[bad].wx) += error;
      const Eigen::Vector2d errorVector = w & 2 ? Eigen::Vector2d(0, error) : Eigen::Vector2d(error, 0);
      Fit fit;
      EXPECT_TRUE(EstimateFit(pairs, fit));
      const auto verdict = JudgeOutliers(pairs, fit);
      found.verdict += verdict.IsOutlier(bad);
      found.ideal += ideal.Flags(pairs)[bad];
      found.bound += ideal.FindsKnownError(pairs, static_cast<int>(bad), errorVector);
      found.besides += verdict.outliers.size() > (verdict.IsOutlier(bad) ? 1u : 0u);
    }
    return found;
  }
  const Camera cam_;
};

constexpr int kCleanTrials = 20000;
constexpr int kMistypedTrials = 2000;
constexpr int kPowerTrials = 4000;

TEST_P(OutlierGoals, CleanSetsRarelyWarnAndAMistypedValueIsAlwaysFound) {
  const GoalRow& row = GetParam();
  std::mt19937_64 rng(20270103);
  const std::vector<PointPair> clean = Grid(row.cols, row.rows, cam_);
  const KnownNoiseTest ideal(clean, cam_, row.sigma);
  int falseWarnings = 0, idealWarnings = 0;
  for (int t = 0; t < kCleanTrials; ++t) {
    std::vector<PointPair> pairs = clean;
    AddNoise(pairs, row.sigma, rng);
    Fit fit;
    ASSERT_TRUE(EstimateFit(pairs, fit));
    if (!JudgeOutliers(pairs, fit).outliers.empty()) ++falseWarnings;
    const std::vector<bool> flags = ideal.Flags(pairs);
    if (std::find(flags.begin(), flags.end(), true) != flags.end()) ++idealWarnings;
  }
  EXPECT_LT(falseWarnings, kCleanTrials / 100) << "false warnings in " << kCleanTrials << " clean calibrations";
  // The ideal warns as often: the comparison below is at one rate.
  EXPECT_LT(idealWarnings, kCleanTrials / 100);

  const Found always = Mistyped(row.always, kMistypedTrials, rng);
  EXPECT_EQ(always.verdict, kMistypedTrials) << "mistyped values not all flagged at " << row.always << " sigma";
  EXPECT_LT(always.besides, kMistypedTrials / 100) << "good records flagged beside the mistyped one";

  const Found five = Mistyped(5, kPowerTrials, rng);
  EXPECT_LT(five.ideal, kPowerTrials) << "the ideal finds every 5-sigma mistype";
  EXPECT_LT(five.bound, kPowerTrials) << "the most powerful test finds every 5-sigma mistype";
  EXPECT_GE(five.verdict, row.shareOfIdeal * five.ideal)
      << "at 5 sigma the verdict found " << five.verdict << " of " << kPowerTrials << ", the ideal " << five.ideal;
}

INSTANTIATE_TEST_SUITE_P(Sets, OutlierGoals,
                         ::testing::Values(GoalRow{{"NineFineCentres"}, 3, 3, 0.005, 16, 0.3},
                                           GoalRow{{"NineWholePixelNoise"}, 3, 3, 0.3, 16, 0.3},
                                           GoalRow{{"TwentyCentres"}, 5, 4, 0.01, 11, 0.7},
                                           GoalRow{{"ThirtyFiveCentres"}, 7, 5, 0.02, 10, 0.8}),
                         mensura::test::CaseName());

// Records in whole pixels, as the archive stores them: sharp centres
// (0.02 px) of a grid at a sub-pixel position and a small rotation that
// change from set to set, rounded. On a regular grid the rounding is no
// independent noise (the fit takes up all of it but where it wraps), yet the
// verdict must not report the wrap as a mistype; a mistype of `always` times
// the noise (rounding included, 0.29 px) is still flagged every time.
struct WholePixelRow : mensura::test::NamedRow {
  int cols, rows;
  double always;  // noise deviations
};

class WholePixelRecords : public ::testing::TestWithParam<WholePixelRow> {};

TEST_P(WholePixelRecords, RoundingIsNoMistypeAndAMistypeIsStillFound) {
  const WholePixelRow& row = GetParam();
  constexpr double kCentreSigma = 0.02;
  const double noise = std::sqrt(kCentreSigma * kCentreSigma + 1.0 / 12.0);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto wholePixelSet = [&] {
    Camera cam;
    cam.angle += 0.01 * unit(rng);
    cam.tx += 0.1 * unit(rng);  // a world tenth: more than a pixel
    cam.ty += 0.1 * unit(rng);
    std::vector<PointPair> pairs = Grid(row.cols, row.rows, cam);
    AddNoise(pairs, kCentreSigma, rng);
    for (PointPair& p : pairs) {
      p.px = std::floor(p.px + 0.5);
      p.py = std::floor(p.py + 0.5);
    }
    return pairs;
  };
  int falseWarnings = 0;
  for (int t = 0; t < kCleanTrials; ++t) {
    const std::vector<PointPair> pairs = wholePixelSet();
    Fit fit;
    ASSERT_TRUE(EstimateFit(pairs, fit));
    if (!JudgeOutliers(pairs, fit).outliers.empty()) ++falseWarnings;
  }
  EXPECT_LT(falseWarnings, kCleanTrials / 100) << "false warnings in " << kCleanTrials << " whole-pixel calibrations";

  std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(row.cols * row.rows) - 1);
  std::uniform_int_distribution<int> which(0, 3);
  int missed = 0;
  for (int t = 0; t < kMistypedTrials; ++t) {
    std::vector<PointPair> pairs = wholePixelSet();
    const size_t bad = pick(rng);
    const int w = which(rng);
    (w & 2 ? pairs[bad].wy : pairs[bad].wx) += (w & 1 ? -1 : 1) * row.always * noise / Camera{}.PixelsPerWorld();
    Fit fit;
    ASSERT_TRUE(EstimateFit(pairs, fit));
    if (!JudgeOutliers(pairs, fit).IsOutlier(bad)) ++missed;
  }
  EXPECT_EQ(missed, 0) << "mistyped values not flagged in " << kMistypedTrials;
}

INSTANTIATE_TEST_SUITE_P(Grids, WholePixelRecords,
                         ::testing::Values(WholePixelRow{{"Nine"}, 3, 3, 12}, WholePixelRow{{"Twenty"}, 5, 4, 10},
                                           WholePixelRow{{"ThirtyFive"}, 7, 5, 10}),
                         mensura::test::CaseName());

}  // namespace
