// camera_par_est: recovery of known parameters, the least-squares minimum on
// noisy pairs (against an independent brute-force search), the sign and angle
// conventions, refusal of degenerate input, and agreement of the parameters
// with affine_trans_point_2d and with the composed hom_mat2d matrix.
#include <gtest/gtest.h>
#include <mensura/korvovis.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A float parameter is recovered when it is within rounding of the truth:
// one float epsilon relative, and for angles one float ulp at pi.
constexpr double kRelTol = FLT_EPSILON;
constexpr double kAngleTol = 2.5e-7;
// Mapped points: a few float roundings of the target coordinates' magnitude.
constexpr double kMapRelTol = 4 * FLT_EPSILON;

struct Params {
  double angle = 0, sx = 1, sy = 1, tx = 0, ty = 0;
};

void Map(const Params& p, double x, double y, double& qx, double& qy) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  qx = c * p.sx * x - s * p.sy * y + p.tx;
  qy = s * p.sx * x + c * p.sy * y + p.ty;
}

// The representation camera_par_est promises: sx >= 0, angle in (-pi, pi].
Params Canonical(Params p) {
  if (p.sx < 0 || (p.sx == 0 && p.sy < 0)) {
    p.angle += kPi;
    p.sx = -p.sx;
    p.sy = -p.sy;
  }
  p.angle = std::remainder(p.angle, 2 * kPi);
  if (p.angle <= -kPi + 1e-12) p.angle += 2 * kPi;
  return p;
}

double AngleDiff(double a, double b) { return std::remainder(a - b, 2 * kPi); }

using Points = std::vector<std::array<double, 2>>;

struct Pairs {
  std::vector<double> x1, y1, x2, y2;
  int n() const { return static_cast<int>(x1.size()); }
  void Add(double px, double py, double qx, double qy) {
    x1.push_back(px);
    y1.push_back(py);
    x2.push_back(qx);
    y2.push_back(qy);
  }
};

Points Grid(double x0, double y0, double dx, double dy, int cols, int rows) {
  Points pts;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) pts.push_back({x0 + i * dx, y0 + j * dy});
  return pts;
}

Points RandomPoints(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0, 2000), uy(0, 1500);
  Points pts;
  for (int i = 0; i < n; ++i) pts.push_back({ux(rng), uy(rng)});
  return pts;
}

Pairs MakePairs(const Params& truth, const Points& sources, double noise = 0, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
  Pairs d;
  for (const auto& p : sources) {
    double qx, qy;
    Map(truth, p[0], p[1], qx, qy);
    if (noise > 0) {
      qx += gauss(rng);
      qy += gauss(rng);
    }
    d.Add(p[0], p[1], qx, qy);
  }
  return d;
}

double Residual(const Pairs& d, const Params& p) {
  double sum = 0;
  for (int i = 0; i < d.n(); ++i) {
    double qx, qy;
    Map(p, d.x1[i], d.y1[i], qx, qy);
    sum += (qx - d.x2[i]) * (qx - d.x2[i]) + (qy - d.y2[i]) * (qy - d.y2[i]);
  }
  return sum;
}

double MaxTargetMagnitude(const Pairs& d) {
  double m = 1;
  for (int i = 0; i < d.n(); ++i) m = std::max({m, std::abs(d.x2[i]), std::abs(d.y2[i])});
  return m;
}

// The five outputs in their call order; the defaults are sentinels that a
// refused call must leave in place.
struct Fit {
  int rc = -1;
  float angle = 11, sx = 12, sy = 13, ty = 14, tx = 15;
  Params AsParams() const { return {angle, sx, sy, tx, ty}; }
};

Fit Estimate(const Pairs& d) {
  Fit f;
  const int n = d.n();
  f.rc = camera_par_est(d.x1.data(), d.y1.data(), d.x2.data(), d.y2.data(), &n, &f.angle, &f.sx, &f.sy, &f.ty, &f.tx);
  return f;
}

void ExpectUntouched(const Fit& f) {
  const Fit fresh;
  EXPECT_EQ(f.angle, fresh.angle);
  EXPECT_EQ(f.sx, fresh.sx);
  EXPECT_EQ(f.sy, fresh.sy);
  EXPECT_EQ(f.ty, fresh.ty);
  EXPECT_EQ(f.tx, fresh.tx);
}

// Independent of the closed form: for a fixed angle, the other four
// parameters enter linearly and are solved from the uncentred 4 x 4 normal
// equations; the angle is scanned over the full circle, then refined by
// golden-section search around the best sample.
double ProfileResidual(const Pairs& d, double angle, Params* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  double a[4][5] = {};
  for (int i = 0; i < d.n(); ++i) {
    const double rows[2][5] = {{c * d.x1[i], -s * d.y1[i], 1, 0, d.x2[i]}, {s * d.x1[i], c * d.y1[i], 0, 1, d.y2[i]}};
    for (const auto& r : rows)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 5; ++k) a[j][k] += r[j] * r[k];
  }
  for (int col = 0; col < 4; ++col) {  // Gauss-Jordan with partial pivoting
    int piv = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(a[r][col]) > std::abs(a[piv][col])) piv = r;
    std::swap(a[col], a[piv]);
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 5; ++k) a[r][k] -= f * a[col][k];
    }
  }
  const Params p{angle, a[0][4] / a[0][0], a[1][4] / a[1][1], a[2][4] / a[2][2], a[3][4] / a[3][3]};
  if (out) *out = p;
  return Residual(d, p);
}

Params BruteForceMinimum(const Pairs& d) {
  constexpr int kSteps = 3600;
  const double step = 2 * kPi / kSteps;
  double best = std::numeric_limits<double>::infinity(), bestAngle = 0;
  for (int k = 0; k < kSteps; ++k) {
    const double a = -kPi + k * step;
    const double r = ProfileResidual(d, a, nullptr);
    if (r < best) {
      best = r;
      bestAngle = a;
    }
  }
  const double g = (std::sqrt(5.0) - 1) / 2;
  double lo = bestAngle - step, hi = bestAngle + step;
  for (int it = 0; it < 200; ++it) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (ProfileResidual(d, m1, nullptr) < ProfileResidual(d, m2, nullptr))
      hi = m2;
    else
      lo = m1;
  }
  Params p;
  ProfileResidual(d, 0.5 * (lo + hi), &p);
  return p;
}

// --- Noise-free pairs: the known parameters come back to float precision ---

struct RecoveryCase {
  std::string name;
  Params truth;
  Points sources;
};
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

std::vector<RecoveryCase> RecoveryCases() {
  const Points grid = Grid(100, 80, 200, 150, 4, 3);
  return {
      {"Identity", {0, 1, 1, 0, 0}, grid},
      {"MirroredWorldYUp", {0.3, 0.05, -0.05, 12.5, -40}, grid},
      {"QuarterTurnAnisotropic", {kPi / 2, 0.02, 0.03, -5, 7}, grid},
      {"HalfTurnMirrored", {kPi, 0.05, -0.05, 100, 50}, grid},
      {"JustAboveMinusPi", {-kPi + 1e-3, 0.04, 0.04, 1, 2}, grid},
      {"WithinRoundingOfMinusPi", {-kPi + 1e-8, 0.04, -0.04, 1, 2}, grid},
      {"NegativeScaleX", {0.7, -0.04, 0.06, 3, -3}, grid},
      {"BothScalesNegative", {-1.2, -0.1, -0.1, 0, 0}, grid},
      {"LargeTranslation", {2.0, 3.0, 0.25, -1500, 800}, grid},
      {"WorldToPixel", {-0.3, 20, -20, 1024, 768}, Grid(-60, -40, 30, 20, 5, 5)},
      {"ThreePairs", {0.9, 0.05, -0.07, 10, 20}, {{10, 10}, {900, 40}, {300, 700}}},
      {"FarFromOrigin", {0.2, 0.5, -0.5, -5e4, 4e4}, Grid(1e5, 1e5, 10, 10, 5, 5)},
      {"ThinButPlanar", {0.4, 0.05, -0.05, 1, 1}, Grid(0, 0, 100, 0.1, 11, 2)},
  };
}

class Recovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, ReturnsTheKnownParameters) {
  const RecoveryCase& tc = GetParam();
  const Pairs d = MakePairs(tc.truth, tc.sources);
  const Pairs before = d;
  const Fit f = Estimate(d);
  ASSERT_EQ(f.rc, 1);

  EXPECT_GT(f.angle, -static_cast<float>(kPi));
  EXPECT_LE(f.angle, static_cast<float>(kPi));
  const Params want = Canonical(tc.truth);
  EXPECT_NEAR(AngleDiff(f.angle, want.angle), 0, kAngleTol) << "angle " << f.angle << " want " << want.angle;
  EXPECT_NEAR(f.sx, want.sx, kRelTol * std::abs(want.sx)) << "sx";
  EXPECT_NEAR(f.sy, want.sy, kRelTol * std::abs(want.sy)) << "sy";
  // Translations and mapped points: float rounding of the target magnitude.
  const double tol = kMapRelTol * MaxTargetMagnitude(d);
  EXPECT_NEAR(f.tx, want.tx, tol) << "tx";
  EXPECT_NEAR(f.ty, want.ty, tol) << "ty";
  for (int i = 0; i < d.n(); ++i) {
    float qx = 0, qy = 0;
    affine_trans_point_2d(static_cast<float>(d.x1[i]), static_cast<float>(d.y1[i]), &f.angle, &f.sx, &f.sy, &f.ty,
                          &f.tx, &qx, &qy);
    double ex, ey;
    Map(f.AsParams(), d.x1[i], d.y1[i], ex, ey);
    EXPECT_NEAR(ex, d.x2[i], tol) << "pair " << i;
    EXPECT_NEAR(ey, d.y2[i], tol) << "pair " << i;
  }
  // The inputs are read only.
  EXPECT_EQ(d.x1, before.x1);
  EXPECT_EQ(d.y1, before.y1);
  EXPECT_EQ(d.x2, before.x2);
  EXPECT_EQ(d.y2, before.y2);
}

INSTANTIATE_TEST_SUITE_P(CameraParEst, Recovery, ::testing::ValuesIn(RecoveryCases()),
                         [](const auto& row) { return row.param.name; });

// Every rotation and every sign pattern of the scales: the result has sx >= 0,
// an angle in (-pi, pi] and the canonical form of the truth.
TEST(CameraParEst, SignConventionAndAngleRangeOverTheCircle) {
  const Points grid = Grid(50, 60, 120, 90, 5, 4);
  const float topAngle = static_cast<float>(kPi);
  for (int k = -8; k <= 8; ++k)
    for (const double signX : {1.0, -1.0})
      for (const double signY : {1.0, -1.0}) {
        const Params truth{k * kPi / 8, signX * 0.05, signY * 0.08, 7, -9};
        SCOPED_TRACE("angle " + std::to_string(truth.angle) + " sx " + std::to_string(truth.sx) + " sy " +
                     std::to_string(truth.sy));
        const Fit f = Estimate(MakePairs(truth, grid));
        ASSERT_EQ(f.rc, 1);
        EXPECT_GE(f.sx, 0.0f);
        EXPECT_GT(f.angle, -topAngle);
        EXPECT_LE(f.angle, topAngle);
        const Params want = Canonical(truth);
        EXPECT_NEAR(AngleDiff(f.angle, want.angle), 0, kAngleTol);
        EXPECT_NEAR(f.sx, want.sx, kRelTol * std::abs(want.sx));
        EXPECT_NEAR(f.sy, want.sy, kRelTol * std::abs(want.sy));
      }
}

// --- Noisy pairs: the true least-squares minimum, not an approximation ---

struct NoisyCase {
  std::string name;
  Params truth;
  int n;
  double noise;  // standard deviation on each target coordinate
  unsigned seed;
};
void PrintTo(const NoisyCase& c, std::ostream* os) { *os << c.name; }

class NoisyMinimum : public ::testing::TestWithParam<NoisyCase> {};

TEST_P(NoisyMinimum, NoNearbyParametersFitBetter) {
  const NoisyCase& tc = GetParam();
  const Pairs d = MakePairs(tc.truth, RandomPoints(tc.n, tc.seed), tc.noise, tc.seed + 100);
  const Fit f = Estimate(d);
  ASSERT_EQ(f.rc, 1);
  const Params got = f.AsParams();
  const double r = Residual(d, got);

  // The brute-force minimum is not lower (beyond the float rounding of our
  // parameters, which changes the residual only to second order).
  const Params brute = BruteForceMinimum(d);
  const double rb = Residual(d, brute);
  EXPECT_LE(r, rb * (1 + 1e-6) + 1e-12) << "ours " << r << " brute force " << rb;
  EXPECT_NEAR(AngleDiff(2 * got.angle, 2 * brute.angle), 0, 1e-4);  // same angle up to the pi ambiguity

  // No parameter set on a small box around ours fits better. The steps are
  // far above float rounding, so a true minimum wins against every corner.
  const double step[5] = {2e-5, 1e-4 * std::abs(got.sx), 1e-4 * std::abs(got.sy), 1e-4 * (1 + std::abs(got.tx)),
                          1e-4 * (1 + std::abs(got.ty))};
  for (int code = 0; code < 243; ++code) {
    if (code == 121) continue;  // all offsets zero
    int c = code;
    double off[5];
    for (double& o : off) {
      o = c % 3 - 1;
      c /= 3;
    }
    const Params p{got.angle + off[0] * step[0], got.sx + off[1] * step[1], got.sy + off[2] * step[2],
                   got.tx + off[3] * step[3], got.ty + off[4] * step[4]};
    ASSERT_GT(Residual(d, p), r) << "offset code " << code;
  }
}

INSTANTIATE_TEST_SUITE_P(CameraParEst, NoisyMinimum,
                         ::testing::Values(NoisyCase{"ThreePairs", {0.3, 0.05, -0.05, 12, -40}, 3, 0.5, 1},
                                           NoisyCase{"FourPairs", {-2.0, 0.05, 0.06, 0, 5}, 4, 0.2, 2},
                                           NoisyCase{"TwelvePairsMirrored", {0.3, 0.05, -0.05, 12, -40}, 12, 0.05, 3},
                                           NoisyCase{"ManyPairsAnisotropic", {1.1, 0.02, -0.08, -30, 60}, 200, 0.1, 4},
                                           // Noise as large as a tenth of the field: here an affine fit
                                           // rounded to the model is far from the minimum.
                                           NoisyCase{"StrongNoise", {2.7, 0.05, -0.03, 5, 5}, 30, 8.0, 5}),
                         [](const auto& row) { return row.param.name; });

// When every angle fits equally well the result is still a minimum, at angle 0.
TEST(CameraParEst, TiedAnglesGiveAngleZero) {
  // Centred sources (1,1), (1,-1), (-1,1), (-1,-1), (0,0); targets built from
  // the two directions orthogonal to both source coordinates and the ones.
  const double px[5] = {1, 1, -1, -1, 0}, py[5] = {1, -1, 1, -1, 0};
  const double q1[5] = {1, -1, -1, 1, 0}, q2[5] = {1, 1, 1, 1, -4};
  struct {
    const char* name;
    double wx[5], wy[5];
    Params want;
  } cases[] = {
      // x target = px - py: at every angle a the fit R(a) diag(cos a, sin a) is as good.
      {"AllAnglesEqual", {0, 2, -2, 0, 0}, {1, 1, 1, 1, -4}, {0, 1, 0, 0, 0}},
      // Targets unrelated to the sources: zero scales, the targets' mean.
      {"TargetsIndependent", {}, {}, {0, 0, 0, 3, -2}},
  };
  for (int i = 0; i < 5; ++i) {
    cases[1].wx[i] = q1[i] + 3;
    cases[1].wy[i] = q2[i] - 2;
  }
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Pairs d;
    for (int i = 0; i < 5; ++i) d.Add(px[i], py[i], tc.wx[i], tc.wy[i]);
    const Fit f = Estimate(d);
    ASSERT_EQ(f.rc, 1);
    EXPECT_EQ(f.angle, 0.0f);
    EXPECT_NEAR(f.sx, tc.want.sx, 1e-7);
    EXPECT_NEAR(f.sy, tc.want.sy, 1e-7);
    EXPECT_NEAR(f.tx, tc.want.tx, 1e-6);
    EXPECT_NEAR(f.ty, tc.want.ty, 1e-6);
    EXPECT_NEAR(Residual(d, f.AsParams()), Residual(d, BruteForceMinimum(d)), 1e-9);
  }
}

// --- Refused input: 0, and the outputs keep their values ---

TEST(CameraParEst, DegenerateInputIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    Points sources, targets;
  };
  const Points tri = {{0, 0}, {10, 0}, {0, 10}};
  const Points square = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const Row rows[] = {
      {"TwoPairs", {{0, 0}, {10, 0}}, {{0, 0}, {1, 0}}},
      {"OnePointRepeated", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, square},
      {"TwoDistinctPoints", {{0, 0}, {10, 0}, {0, 0}, {10, 0}}, square},
      {"SourcesOnALine", {{0, 0}, {1, 1}, {2, 2}, {5, 5}}, square},
      {"SourcesOnAVerticalLine", {{3, 0}, {3, 1}, {3, 7}}, tri},
      {"SourcesThinnerThanRounding", {{0, 0}, {1000, 0}, {500, 1e-7}}, tri},
      {"TargetsOnALine", tri, {{0, 0}, {2, 1}, {4, 2}}},
      {"NaNSource", {{0, 0}, {10, nan}, {0, 10}}, tri},
      {"InfiniteTarget", tri, {{0, 0}, {inf, 0}, {0, 1}}},
      {"SumsOverflow", {{0, 0}, {1e308, 0}, {0, 1e308}}, tri},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.sources.size(), row.targets.size());
    Pairs d;
    for (size_t i = 0; i < row.sources.size(); ++i)
      d.Add(row.sources[i][0], row.sources[i][1], row.targets[i][0], row.targets[i][1]);
    const Fit f = Estimate(d);
    EXPECT_EQ(f.rc, 0);
    ExpectUntouched(f);
  }
}

TEST(CameraParEst, NullPointersAndBadCountsAreRefused) {
  const Pairs d = MakePairs({0.3, 0.05, -0.05, 1, 2}, Grid(0, 0, 10, 10, 3, 3));
  for (int missing = 0; missing < 10; ++missing) {
    SCOPED_TRACE("null argument " + std::to_string(missing + 1));
    Fit f;
    const int n = d.n();
    auto pick = [&](int k, auto* p) { return k == missing ? nullptr : p; };
    f.rc =
        camera_par_est(pick(0, d.x1.data()), pick(1, d.y1.data()), pick(2, d.x2.data()), pick(3, d.y2.data()),
                       pick(4, &n), pick(5, &f.angle), pick(6, &f.sx), pick(7, &f.sy), pick(8, &f.ty), pick(9, &f.tx));
    EXPECT_EQ(f.rc, 0);
    ExpectUntouched(f);
  }
  for (const int n : {2, 0, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE("n " + std::to_string(n));
    Fit f;
    f.rc = camera_par_est(d.x1.data(), d.y1.data(), d.x2.data(), d.y2.data(), &n, &f.angle, &f.sx, &f.sy, &f.ty, &f.tx);
    EXPECT_EQ(f.rc, 0);
    ExpectUntouched(f);
  }
}

// --- The parameters, affine_trans_point_2d and the composed matrix agree ---

TEST(AffineTransPoint2d, ReadsTheParametersInEstimationOrder) {
  // angle, sx, sy, ty, tx: the fourth is the y translation, the fifth the x.
  const float p[5] = {0, 1, 1, 5, 7};
  float x = 0, y = 0;
  affine_trans_point_2d(0, 0, &p[0], &p[1], &p[2], &p[3], &p[4], &x, &y);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 5.0f);

  // Scale first, then turn counter-clockwise: (1, 1) -> (2, 3) -> (-3, 2).
  const float q[5] = {static_cast<float>(kPi / 2), 2, 3, 0, 0};
  affine_trans_point_2d(1, 1, &q[0], &q[1], &q[2], &q[3], &q[4], &x, &y);
  EXPECT_NEAR(x, -3.0f, 1e-6);
  EXPECT_NEAR(y, 2.0f, 1e-6);

  x = y = 42;
  affine_trans_point_2d(1, 1, &q[0], nullptr, &q[2], &q[3], &q[4], &x, &y);
  affine_trans_point_2d(1, 1, &q[0], &q[1], &q[2], &q[3], &q[4], nullptr, &y);
  EXPECT_EQ(x, 42.0f);
  EXPECT_EQ(y, 42.0f);
}

TEST(CameraParEst, ParametersAndComposedMatrixMapAlike) {
  const Params truths[] = {{0.3, 0.05, -0.05, 12.5, -40}, {-2.4, 18, -21, 1200, -300}};
  for (const Params& truth : truths) {
    SCOPED_TRACE("angle " + std::to_string(truth.angle));
    const Pairs d = MakePairs(truth, Grid(100, 80, 200, 150, 4, 3), 0.01, 9);
    const Fit f = Estimate(d);
    ASSERT_EQ(f.rc, 1);

    // Composed as the calibration set composes it: scale by (P1, P2), rotate by
    // P0, translate by (P4, P3).
    const float p[5] = {f.angle, f.sx, f.sy, f.ty, f.tx};
    const float zero = 0;
    float m[9];
    hom_mat2d_identity(m);
    hom_mat2d_scale(m, &p[1], &p[2], &zero, &zero, m);
    hom_mat2d_rotate(m, &p[0], &zero, &zero, m);
    hom_mat2d_translate(m, &p[4], &p[3], m);

    const double tol = kMapRelTol * MaxTargetMagnitude(d);
    for (int i = 0; i < d.n(); ++i) {
      const float x = static_cast<float>(d.x1[i]), y = static_cast<float>(d.y1[i]);
      float ax = 0, ay = 0;
      affine_trans_point_2d(x, y, &p[0], &p[1], &p[2], &p[3], &p[4], &ax, &ay);
      const double mx = double{m[0]} * x + double{m[1]} * y + m[2];
      const double my = double{m[3]} * x + double{m[4]} * y + m[5];
      EXPECT_NEAR(ax, mx, tol) << "pair " << i;
      EXPECT_NEAR(ay, my, tol) << "pair " << i;
      EXPECT_NEAR(ax, d.x2[i], 0.1) << "pair " << i;  // the noise is 0.01
      EXPECT_NEAR(ay, d.y2[i], 0.1) << "pair " << i;
    }
  }
}

}  // namespace
