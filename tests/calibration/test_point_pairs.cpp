// The calibration arithmetic on point pairs: estimate, residuals both ways,
// and the outlier verdict on synthetic sets.
#include <gtest/gtest.h>
#include <mensura/calibration.h>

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

// The goals, on sets of centres with Gaussian noise of sigma per coordinate:
// clean sets raise a false warning in fewer than 1 % of calibrations, and a
// mistyped world value, its error `mistype` x sigma in pixels, is flagged
// every time, alone. Fewer records leave the noise less well known, so a
// mistype must be larger to stand out: no test with 1 % false warnings
// finds a 5-sigma error every time (at 5 sigma this one finds 22 % with 9
// records, 55 % with 20, 65 % with 35).
struct GoalRow : mensura::test::NamedRow {
  int cols, rows;
  double sigma;    // pixels
  double mistype;  // sigmas
};

class OutlierGoals : public ::testing::TestWithParam<GoalRow> {};

constexpr int kCleanTrials = 4000;
constexpr int kMistypedTrials = 1000;

TEST_P(OutlierGoals, CleanSetsRarelyWarnAndAMistypedValueIsAlwaysFound) {
  const GoalRow& row = GetParam();
  std::mt19937_64 rng(20270103);
  const Camera cam;
  int falseWarnings = 0;
  for (int t = 0; t < kCleanTrials; ++t) {
    std::vector<PointPair> pairs = Grid(row.cols, row.rows, cam);
    AddNoise(pairs, row.sigma, rng);
    Fit fit;
    ASSERT_TRUE(EstimateFit(pairs, fit));
    if (!JudgeOutliers(pairs, fit).outliers.empty()) ++falseWarnings;
  }
  EXPECT_LT(falseWarnings, kCleanTrials / 100) << "false warnings in " << kCleanTrials << " clean calibrations";

  std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(row.cols * row.rows) - 1);
  std::uniform_int_distribution<int> which(0, 3);
  int missed = 0, wrong = 0;
  for (int t = 0; t < kMistypedTrials; ++t) {
    std::vector<PointPair> pairs = Grid(row.cols, row.rows, cam);
    AddNoise(pairs, row.sigma, rng);
    // One world value typed wrong, in either coordinate and either sense,
    // by row.mistype noise deviations measured in pixels.
    const size_t bad = pick(rng);
    const int w = which(rng);
    const double error = (w & 1 ? -1 : 1) * row.mistype * row.sigma / cam.PixelsPerWorld();
    (w & 2 ? pairs[bad].wy : pairs[bad].wx) += error;
    Fit fit;
    ASSERT_TRUE(EstimateFit(pairs, fit));
    const auto verdict = JudgeOutliers(pairs, fit);
    if (!verdict.IsOutlier(bad)) ++missed;
    if (verdict.outliers.size() > (verdict.IsOutlier(bad) ? 1u : 0u)) ++wrong;
  }
  EXPECT_EQ(missed, 0) << "mistyped values not flagged in " << kMistypedTrials;
  EXPECT_LT(wrong, kMistypedTrials / 100) << "good records flagged beside the mistyped one";
}

INSTANTIATE_TEST_SUITE_P(Sets, OutlierGoals,
                         ::testing::Values(GoalRow{{"NineFineCentres"}, 3, 3, 0.005, 16},
                                           GoalRow{{"NineWholePixelNoise"}, 3, 3, 0.3, 16},
                                           GoalRow{{"TwentyCentres"}, 5, 4, 0.01, 12},
                                           GoalRow{{"ThirtyFiveCentres"}, 7, 5, 0.02, 10}),
                         mensura::test::CaseName());

}  // namespace
