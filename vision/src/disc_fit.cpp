// The blurred-disc fit's solver: damped Gauss-Newton in two stages over
// the region's pixels, and fits with parameters dropped.
#include "disc_fit.h"

#include <mensura/korvovis/circle_center.h>

#include <Eigen/Dense>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

#include "disc_fit_parts.h"

namespace mensura::vision::detail {
namespace {

constexpr int kParams = kDiscParams;
constexpr int kMinSamples = 40;
constexpr int kMaxIterations = 12;
constexpr double kMaxLevel = 1e4;  // grey levels are 0 .. 255
// The coarse stage stops at centre steps below this, in pixels: the fine
// stage only needs a start that puts its band on the edge.
constexpr double kCoarseTolerance = 0.05;
// ... and at steps of the blur variance below this fraction of the edge
// spread's variance (5 % of its width).
constexpr double kCoarseWidthChange = 0.1;
// The fine stage iterates until a step moves the centre by less than this;
// Gauss-Newton converges quadratically near the minimum, so the step then
// taken unchecked leaves an error far below it.
constexpr double kFineTolerance = 1e-3;
// When the fine stage has moved the edge by more than this fraction of the
// band's half-width from where the band was cut, the band is cut again.
constexpr double kBandDrift = 0.2;
// Half-width of the fine annulus in edge spreads (EdgeWidth: blur and pixel
// box), measured at pixel centres: |z| <= 2.5 holds 99.96 % of the
// information on the centre. Beyond it the edge E is 0 or 1 to within 0.6 %,
// an error that is the same all round the edge and so moves r and v, not the
// centre.
constexpr double kFineReach = 2.5;
// The least residual variance, grey levels^2, that the Wald statistic of
// RestrictFit divides by: four times the 8-bit rounding's 1/12. The rounding
// of a noise-free image is not white noise: the flat levels round to whole
// values, the blurred tails of the edge stay at them until they have risen
// by the rest of a level, and that leaves a ring of one-sided residuals
// about the edge, which a region not centred on the disc cuts unevenly.
// Measured on noise-free lens discs (radius 6 to 45, blur 1.5 and 2.5, tight
// regions) the slopes' statistic averaged 3 to 12 where chi-square gives 2,
// 1.5 to 3.6 with the levels whole, and 2.1 to 2.5 with noise of 0.3 grey
// levels added. Any noise above 0.58 grey levels is unaffected.
constexpr double kLeastTestVariance = 4.0 / 12.0;
// Blur variances (px^2) of the lens fit between which the edge of a blur of
// the pixel values is tried beside the lens's: below, the two edges differ
// too little to matter (at 0 they are one); above, the lens's is within
// the bound on such images too.
constexpr double kPixelBlurFrom = 0.08, kPixelBlurTo = 0.6;
// The pixel blur's step is taken when its cost ends below the lens fit's by
// more than this many residual variances: under heavy noise the two costs
// differ by chance about as much as the edges do, and a lens's image, the
// camera's, then keeps the lens's edge (at noise 10 a margin of 0 chose the
// other edge often enough to add 0.7 % to the error on lens images).
constexpr double kPixelBlurMargin = 4;

DiscModel Stepped(const DiscModel& m, const Vector8& d) {
  DiscModel q = m;
  q.cx += d[0];
  q.cy += d[1];
  q.r += d[2];
  q.v = std::max(0.0, q.v + d[3]);
  q.b0 += d[4];
  q.kx += d[5];
  q.ky += d[6];
  q.a += d[7];
  return q;
}

// A model the float evaluation can take: finite, and of the scale of a
// region (a step that throws the disc far away is a diverging fit).
bool Plausible(const DiscModel& m, double extent) {
  const bool finite = std::isfinite(m.cx) && std::isfinite(m.cy) && std::isfinite(m.r) && std::isfinite(m.v) &&
                      std::isfinite(m.b0) && std::isfinite(m.kx) && std::isfinite(m.ky) && std::isfinite(m.a);
  return finite && std::abs(m.cx) <= extent && std::abs(m.cy) <= extent && m.r > 0 && m.r <= extent &&
         m.v <= extent * extent && std::abs(m.b0) <= kMaxLevel && std::abs(m.a) <= kMaxLevel && std::abs(m.kx) <= 1 &&
         std::abs(m.ky) <= 1;
}

// Solves A x = b for a symmetric positive definite A by Cholesky, in plain
// loops: for an 8 x 8 system several times faster than a general pivoting
// solver, and as accurate for a positive definite matrix whatever the
// scaling of its rows. False when A is not positive definite.
bool SolveCholesky(const Matrix8& A, const Vector8& b, Vector8& x) {
  double L[kParams][kParams];
  for (int i = 0; i < kParams; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = A(i, j);
      for (int k = 0; k < j; ++k) sum -= L[i][k] * L[j][k];
      if (i == j) {
        if (!(sum > 0)) return false;
        L[i][i] = std::sqrt(sum);
      } else {
        L[i][j] = sum / L[j][j];
      }
    }
  }
  double y[kParams];
  for (int i = 0; i < kParams; ++i) {
    double sum = b[i];
    for (int k = 0; k < i; ++k) sum -= L[i][k] * y[k];
    y[i] = sum / L[i][i];
  }
  for (int i = kParams - 1; i >= 0; --i) {
    double sum = y[i];
    for (int k = i + 1; k < kParams; ++k) sum -= L[k][i] * x[k];
    x[i] = sum / L[i][i];
  }
  return true;
}

// The Gauss-Newton step of a pass, (J' J)^-1 J' r with the held parameters
// left out and J' J's diagonal scaled by 1 + lambda (Levenberg-Marquardt's
// damping), and the cost the quadratic model predicts after it. False when
// the step is not finite.
bool Step(const Pass& pass, unsigned held, double lambda, Vector8& delta, double& predicted) {
  Matrix8 A = pass.jtj;
  Vector8 g = pass.jtr;
  for (int k = 0; k < kParams; ++k) {  // held parameters take no step
    if ((held & (1u << k)) == 0) continue;
    A.row(k).setZero();
    A.col(k).setZero();
    A(k, k) = 1;
    g[k] = 0;
  }
  A.diagonal() *= 1.0 + lambda;
  if (!SolveCholesky(A, g, delta)) delta = A.ldlt().solve(g);  // semi-definite: pivot
  predicted = pass.cost - delta.dot(g);
  return delta.allFinite() && std::isfinite(predicted);
}

// Damped Gauss-Newton (Levenberg-Marquardt) on a fixed partition, until a
// step moves the centre by less than centreTol and the radius by less than
// 2 * centreTol; that last, small step is taken without another pass.
//
// `coarse` is the first stage: the edge is a Gaussian of the whole spread,
// and the edge width of m is a guess. The slope of the model's
// edge, and with it the centre and radius parts of a step, scales with
// 1 / s: from too narrow a start the first step falls short by the ratio of
// the widths (two thirds for the most blurred edges), from too wide a one it
// overshoots. That first step is therefore scaled by the ratio of the new
// width to the old, which saves a pass.
//
// `ends` receives the cost the quadratic model predicts after the last step
// (the cost of `last` when no step was left untried).
bool Refine(DiscModel& m, const Partition& part, const FitScratch& s, double extent, double centreTol, bool coarse,
            unsigned held, Pass& last, double& ends) {
  // One edge form for the whole refinement, so that the costs it compares
  // come from the same model.
  const bool wholeGaussian = coarse || m.v >= kWholePixelAsGaussian;
  Pass cur, next;
  Evaluate(m, part, s, wholeGaussian, cur);
  double lambda = 1e-6;
  for (int it = 0; it < kMaxIterations; ++it) {
    Vector8 delta;
    double predicted = 0;
    if (!Step(cur, held, lambda, delta, predicted)) return false;
    if (it == 0 && coarse) {
      const double scale = EdgeWidth(Stepped(m, delta)) / EdgeWidth(m);
      for (int k = 0; k < 3; ++k) delta[k] *= scale;
    }
    const DiscModel trial = Stepped(m, delta);
    if (!Plausible(trial, extent) || (coarse && EdgePastWideLimit(trial))) {
      // A step out of range (a negative radius, mostly: on a small blurred
      // disc under noise radius, blur and contrast trade off along a long
      // valley) is a step too long, not a fit that has failed: damp it. The
      // first stage also stays where the edge is no wider than a disc's
      // (EdgeLimit): from a start down that valley the second stage ends at
      // a vanishing radius, and the disc is lost.
      lambda = std::max(lambda * 10, 1e-4);
      if (lambda > 1e6) break;
      continue;
    }
    // The coarse stage also settles the edge width to within 5 %: the fine
    // band is cut to it, and a width that still moves would make the fine
    // stage cut its band again.
    const bool widthSettled = !coarse || std::abs(delta[3]) < kCoarseWidthChange * (m.v + kPixelVariance);
    if (std::abs(delta[0]) < centreTol && std::abs(delta[1]) < centreTol && std::abs(delta[2]) < 2 * centreTol &&
        widthSettled) {
      m = trial;
      last = cur;
      ends = predicted;
      return true;
    }
    Evaluate(trial, part, s, wholeGaussian, next);
    if (next.cost <= cur.cost) {
      m = trial;
      std::swap(cur, next);
      lambda = std::max(lambda * 0.1, 1e-9);
    } else {
      lambda = std::max(lambda * 10, 1e-4);
      if (lambda > 1e6) break;  // no descent left: at the minimum within float precision
    }
  }
  last = cur;
  ends = cur.cost;
  return true;
}

// Parameters that take no step, as a mask of bits 1 << index.
unsigned HeldParameters(const DiscFitOptions& options) {
  unsigned held = 0;
  if (options.holdBlur) held |= kBlurBit;
  if (options.holdLighting) held |= kLightingBits;
  return held;
}

// The inverse of the normal equations over the free parameters, with 0 in
// the rows and columns of the held ones (NaN where it does not exist).
Matrix8 FreeInverse(const Matrix8& normal, unsigned held) {
  // Held rows and columns become those of the identity, which leaves the
  // free block's inverse where it was; fixed sizes, no allocation.
  Matrix8 a;
  for (int i = 0; i < kParams; ++i) {
    for (int j = 0; j < kParams; ++j) {
      const bool heldIJ = ((held >> i) & 1u) != 0 || ((held >> j) & 1u) != 0;
      a(i, j) = heldIJ ? (i == j ? 1.0 : 0.0) : normal(i, j);
    }
  }
  const Eigen::LDLT<Matrix8> ldlt(a);
  if (ldlt.info() != Eigen::Success) return Matrix8::Constant(NAN);
  Matrix8 out = ldlt.solve(Matrix8::Identity());
  for (int k = 0; k < kParams; ++k) {
    if (((held >> k) & 1u) == 0) continue;
    out.row(k).setZero();
    out.col(k).setZero();
  }
  return out;
}

// How far the lens fit's blur variance falls below the kernel's on an image
// whose pixel values were blurred (0.04 px^2 at 0.05, 0.08 at 0.17, 0.1 from
// 0.4 on, to within 0.01).
double PixelBlurShortfall(double v) { return 0.1 * (1 - std::exp(-10 * v)); }

}  // namespace

double EdgeWidth(const DiscModel& m) { return std::sqrt(m.v + kPixelVariance); }

double EdgeLimit(const DiscModel& m) { return std::max(m.r, mensura::vision::kSmallCircleEdgeLimit); }

bool EdgePastWideLimit(const DiscModel& m) { return EdgeWidth(m) > kWideEdge * EdgeLimit(m); }

bool FitBlurredDisc(const BYTE* roi, int w, int h, std::ptrdiff_t stride, DiscModel& model, DiscFitInfo& info,
                    const DiscFitOptions& options) {
  FitScratch& s = ThreadScratch().fit;
  // Coordinates relative to the region centre keep the lighting terms well
  // conditioned and the float sums accurate.
  const double ox = 0.5 * (w - 1), oy = 0.5 * (h - 1);
  DiscModel m = model;
  m.cx -= ox;
  m.cy -= oy;
  const double extent = static_cast<double>(w) + h;
  if (!Plausible(m, extent)) return false;

  const unsigned held = HeldParameters(options);
  if (options.holdLighting) m.kx = m.ky = 0;
  Pass last;
  Partition part;
  info = DiscFitInfo{};
  // Coarse: a quarter of the pixels of a wide annulus that tolerates the
  // start estimate, on their own. Fine: every pixel of the region, those
  // within kFineReach edge widths of the refined edge one by one.
  Split(roi, w, h, stride, ox, oy, m, 4.0 * std::max(EdgeWidth(m), 1.0) + 1.5, true, s, part);
  double ends = 0;
  if (part.samples < kMinSamples / 4 || !Refine(m, part, s, extent, kCoarseTolerance, true, held, last, ends))
    return false;
  auto halfWidth = [](const DiscModel& q) { return kFineReach * std::max(EdgeWidth(q), 0.4); };
  for (int cut = 0;; ++cut) {
    const DiscModel at = m;
    Split(roi, w, h, stride, ox, oy, m, halfWidth(m), false, s, part);
    if (part.samples < kMinSamples || !Refine(m, part, s, extent, kFineTolerance, false, held, last, ends))
      return false;
    const double drift =
        std::hypot(m.cx - at.cx, m.cy - at.cy) + std::abs(m.r - at.r) + std::abs(halfWidth(m) - halfWidth(at));
    if (drift < kBandDrift * halfWidth(at)) break;
    // Cut twice and still moving. On a disc the second cut mostly ends within
    // half a band's width of where it was cut, and is kept. An edge that has
    // left its band altogether was fitted to pixels that entered as flat
    // ground or disc, and describes nothing (on noise alone such a fit can
    // claim any contrast): it gets a third cut, and is refused when it leaves
    // that band too.
    if (drift < halfWidth(at) ? cut >= 1 : cut >= 2) {
      if (drift >= halfWidth(at)) return false;
      break;
    }
  }

  // A blur of the pixel values after integration has another edge than the
  // lens's, and at light blurs the lens's edge fitted to it takes a blur
  // variance 0.08 to 0.1 px^2 too low and errs by 2.5 to 3.5 times the
  // rounding's bound. One step with the pixel blur's edge from the lens
  // fit's end, with the blur variance raised by the lens's usual shortfall
  // and held, is taken when the quadratic model of its cost ends below the
  // lens fit's minimum (by kPixelBlurMargin residual variances): a step, because the two fits end within a few
  // thousandths of a pixel of each other, where one step of Gauss-Newton
  // leaves far less; with the lens's normal equations, because the two edges
  // differ by a few per cent, so that only J' r needs the other edge.
  if (!options.holdBlur && m.v > kPixelBlurFrom && m.v < kPixelBlurTo) {
    Vector8 delta;
    double predicted = 0;
    DiscModel alt = m;
    alt.v = m.v + PixelBlurShortfall(m.v);
    Pass altPass = last;
    PixelBlurGradient(alt, part, s, altPass);
    if (Step(altPass, held | kBlurBit, 0.0, delta, predicted) &&
        predicted < ends - kPixelBlurMargin * ends / std::max(1.0, static_cast<double>(w) * h - kParams)) {
      const DiscModel stepped = Stepped(alt, delta);
      if (Plausible(stepped, extent)) {
        m = stepped;
        last = altPass;
        last.cost = predicted;
      }
    }
  }

  m.cx += ox;
  m.cy += oy;
  model = m;
  info.samples = part.samples;
  const int fitted = kParams - std::popcount(held);
  info.rms = std::sqrt(std::max(0.0, last.cost) / std::max(1.0, static_cast<double>(w) * h - fitted));
  info.held = held;
  const double noise2 = info.rms * info.rms;
  const Matrix8 inverse = FreeInverse(last.jtj, held);
  for (int i = 0; i < kParams; ++i) {
    for (int j = 0; j < kParams; ++j) info.inverse[i][j] = inverse(i, j);
  }
  if (inverse(0, 0) >= 0 && inverse(1, 1) >= 0) {
    info.centreErrorX = std::sqrt(noise2 * inverse(0, 0));
    info.centreErrorY = std::sqrt(noise2 * inverse(1, 1));
  }
  return true;
}

bool RestrictFit(const DiscModel& m, const DiscFitInfo& info, unsigned drop, Restricted& out) {
  if ((drop & info.held) != 0 || drop == 0) return false;
  const Eigen::Map<const Eigen::Matrix<double, kParams, kParams, Eigen::RowMajor>> c(&info.inverse[0][0]);
  if (!c.allFinite()) return false;
  const double theta[kParams] = {m.cx, m.cy, m.r, m.v, m.b0, m.kx, m.ky, m.a};
  // Dropped parameters go to 0: the slopes (even lighting) and the blur
  // variance (sharp focus).
  int d[kParams], nd = 0;
  for (int k = 0; k < kParams; ++k) {
    if ((drop & (1u << k)) != 0) d[nd++] = k;
  }
  using Small = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kParams, kParams>;
  using SmallVector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kParams, 1>;
  Small cdd(nd, nd);
  SmallVector t(nd);
  for (int i = 0; i < nd; ++i) {
    t[i] = theta[d[i]];
    for (int j = 0; j < nd; ++j) cdd(i, j) = c(d[i], d[j]);
  }
  const Eigen::LDLT<Small> ldlt(cdd);
  if (ldlt.info() != Eigen::Success) return false;
  const SmallVector u = ldlt.solve(t);
  const double noise2 = info.rms * info.rms;
  out.statistic = t.dot(u) / std::max(noise2, kLeastTestVariance);
  // The minimum of the quadratic model of the cost with the dropped
  // parameters at 0 lies at theta - C[:, D] C[D, D]^-1 theta_D, and its
  // covariance is the Schur complement C - C[:, D] C[D, D]^-1 C[D, :].
  double shifted[kParams];
  for (int k = 0; k < kParams; ++k) {
    double s = 0;
    for (int i = 0; i < nd; ++i) s += c(k, d[i]) * u[i];
    shifted[k] = theta[k] - s;
  }
  for (int i = 0; i < nd; ++i) shifted[d[i]] = 0;
  out.model = m;
  out.model.cx = shifted[0];
  out.model.cy = shifted[1];
  out.model.r = shifted[2];
  out.model.v = std::max(0.0, shifted[3]);
  out.model.b0 = shifted[4];
  out.model.kx = shifted[5];
  out.model.ky = shifted[6];
  out.model.a = shifted[7];
  double var[2];
  for (int p = 0; p < 2; ++p) {
    SmallVector cp(nd);
    for (int i = 0; i < nd; ++i) cp[i] = c(p, d[i]);
    const SmallVector q = ldlt.solve(cp);
    var[p] = c(p, p) - cp.dot(q);
  }
  out.errorX = var[0] >= 0 ? std::sqrt(noise2 * var[0]) : 0;
  out.errorY = var[1] >= 0 ? std::sqrt(noise2 * var[1]) : 0;
  return std::isfinite(out.statistic) && std::isfinite(out.model.cx) && std::isfinite(out.model.cy);
}

}  // namespace mensura::vision::detail
