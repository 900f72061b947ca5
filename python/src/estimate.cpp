// estimate: both parameter sets from point pairs, the residuals of every pair
// and the pairs that look mistyped.
#include <mensura/korvovis.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bindings.h"
#include "degenerate.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

using Points = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Parameters = std::array<float, 5>;

// A residual counts as suspect above this many times the RMS, as the
// command-line tool judges it.
constexpr double kSuspectFactor = 3.0;

struct Estimate {
  Parameters pixelToWorld{}, worldToPixel{};
  py::array_t<double> worldResiduals, pixelResiduals;
  double rmsWorld = 0, rmsPixel = 0;
  py::array_t<py::ssize_t> outliers;
};

std::vector<mensura::tools::Record> ReadPairs(const Points& pixels, const Points& worlds) {
  for (const Points* p : {&pixels, &worlds})
    if (p->ndim() != 2 || p->shape(1) != 2)
      throw py::value_error(std::string(p == &pixels ? "pixels" : "worlds") + " must be an N x 2 array of (x, y)");
  if (pixels.shape(0) != worlds.shape(0))
    throw py::value_error("pixels and worlds must hold as many points: " + std::to_string(pixels.shape(0)) + " and " +
                          std::to_string(worlds.shape(0)));
  std::vector<mensura::tools::Record> records(static_cast<size_t>(pixels.shape(0)));
  const double* p = pixels.data();
  const double* w = worlds.data();
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {p[2 * i], p[2 * i + 1], w[2 * i], w[2 * i + 1], 0};
    if (!std::isfinite(p[2 * i]) || !std::isfinite(p[2 * i + 1]) || !std::isfinite(w[2 * i]) ||
        !std::isfinite(w[2 * i + 1]))
      throw py::value_error("record " + std::to_string(i + 1) + ": a value is not a finite number");
  }
  return records;
}

bool Usable(const Parameters& p) {
  return std::all_of(p.begin(), p.end(), [](float v) { return std::isfinite(v); }) && p[1] != 0.0f && p[2] != 0.0f;
}

void Apply(const Parameters& p, double x, double y, double& xOut, double& yOut) {
  float fx = 0, fy = 0;
  affine_trans_point_2d(static_cast<float>(x), static_cast<float>(y), &p[0], &p[1], &p[2], &p[3], &p[4], &fx, &fy);
  xOut = fx;
  yOut = fy;
}

Estimate EstimatePairs(const Points& pixels, const Points& worlds) {
  const std::vector<mensura::tools::Record> records = ReadPairs(pixels, worlds);
  if (records.size() < 3) throw Error(std::to_string(records.size()) + " records; at least three are needed");
  const std::string degenerate = mensura::tools::DescribeDegenerate(records);
  if (!degenerate.empty()) throw Error("the records are degenerate: " + degenerate);

  const int n = static_cast<int>(records.size());
  std::vector<double> px, py_, wx, wy;
  for (const auto& r : records) {
    px.push_back(r.px);
    py_.push_back(r.py);
    wx.push_back(r.wx);
    wy.push_back(r.wy);
  }
  Estimate e;
  Parameters& a = e.pixelToWorld;
  Parameters& b = e.worldToPixel;
  camera_par_est(px.data(), py_.data(), wx.data(), wy.data(), &n, &a[0], &a[1], &a[2], &a[3], &a[4]);
  camera_par_est(wx.data(), wy.data(), px.data(), py_.data(), &n, &b[0], &b[1], &b[2], &b[3], &b[4]);
  if (!Usable(a) || !Usable(b))
    throw Error("the estimation gave no usable parameters (a scale of 0 or a value not finite)");

  e.worldResiduals = py::array_t<double>(n);
  e.pixelResiduals = py::array_t<double>(n);
  double* rw = e.worldResiduals.mutable_data();
  double* rp = e.pixelResiduals.mutable_data();
  double sumWorld = 0, sumPixel = 0, extent = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    double x = 0, y = 0;
    Apply(a, r.px, r.py, x, y);
    rw[i] = std::hypot(x - r.wx, y - r.wy);
    Apply(b, r.wx, r.wy, x, y);
    rp[i] = std::hypot(x - r.px, y - r.py);
    sumWorld += rw[i] * rw[i];
    sumPixel += rp[i] * rp[i];
    extent = std::max({extent, std::fabs(r.wx), std::fabs(r.wy)});
  }
  e.rmsWorld = std::sqrt(sumWorld / n);
  e.rmsPixel = std::sqrt(sumPixel / n);
  // Below the single-precision rounding of the parameters nothing is a mistake.
  const double floor = 1e-5 * std::max(extent, 1.0);
  std::vector<py::ssize_t> suspects;
  for (py::ssize_t i = 0; i < n; ++i)
    if (rw[i] > kSuspectFactor * e.rmsWorld && rw[i] > floor) suspects.push_back(i);
  e.outliers = py::array_t<py::ssize_t>(static_cast<py::ssize_t>(suspects.size()), suspects.data());
  return e;
}

py::tuple ParameterTuple(const Parameters& p) { return py::make_tuple(p[0], p[1], p[2], p[3], p[4]); }

}  // namespace

void BindEstimate(py::module_& m) {
  py::class_<Estimate>(m, "Estimate",
                       "The result of mensura.estimate: both parameter sets, the residual of every pair and the "
                       "pairs that look mistyped.")
      .def_property_readonly(
          "pixel_to_world", [](const Estimate& e) { return ParameterTuple(e.pixelToWorld); },
          "(angle, scale x, scale y, translation y, translation x) of pixel -> world; the angle in radians")
      .def_property_readonly(
          "world_to_pixel", [](const Estimate& e) { return ParameterTuple(e.worldToPixel); },
          "(angle, scale x, scale y, translation y, translation x) of world -> pixel")
      .def_readonly("world_residuals", &Estimate::worldResiduals,
                    "per pair: distance of the mapped pixel point from its world point, in world units")
      .def_readonly("pixel_residuals", &Estimate::pixelResiduals,
                    "per pair: distance of the mapped world point from its pixel point, in pixels")
      .def_readonly("rms_world", &Estimate::rmsWorld, "RMS of world_residuals")
      .def_readonly("rms_pixel", &Estimate::rmsPixel, "RMS of pixel_residuals")
      .def_readonly("outliers", &Estimate::outliers,
                    "indices (0-based) of the pairs whose residual is above three times the RMS, the usual sign "
                    "of a mistyped point")
      .def("__repr__", [](const Estimate& e) {
        return "<mensura.Estimate of " + std::to_string(e.worldResiduals.size()) + " pairs, RMS " +
               std::to_string(e.rmsPixel) + " px, " + std::to_string(e.outliers.size()) + " outliers>";
      });

  m.def("estimate", &EstimatePairs, py::arg("pixels"), py::arg("worlds"),
        R"(Estimates the five-parameter mapping both ways from point pairs (least squares, exact closed form).

pixels, worlds: N x 2 arrays of (x, y), N >= 3; pixel points may carry fractions.
The model maps p to R(angle) diag(sx, sy) p + (tx, ty); parameters come in the order angle, sx, sy, ty, tx.
Returns a mensura.Estimate. Raises mensura.Error for fewer than three pairs, or for pixel or world points
that repeat or lie on one line (naming the records, 1-based), and ValueError for shapes that do not match
or values that are not finite.)");
}

}  // namespace mensura::python::detail
