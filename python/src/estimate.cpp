// estimate: both parameter sets from point pairs, the residuals of every pair
// and the pairs that do not fit the others, by the calibration module.
#include <mensura/calibration/point_pairs.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bindings.h"
#include "calibration_report.h"
#include "degenerate.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

using Points = Doubles;
using calibration::Parameters;

// Holds NumPy arrays next to plain numbers, so it has to be made, copied and destroyed with the
// GIL held. Row i of both residual arrays and the values in outliers refer to pair i as the caller
// passed it.
struct Estimate {
  Parameters pixelToWorld{}, worldToPixel{};
  py::array_t<double> worldResiduals, pixelResiduals;
  double rmsWorld = 0, rmsPixel = 0;
  bool judged = false;
  py::array_t<py::ssize_t> outliers;
};

// Checks shapes, then counts, then values, in that order: the flat indexing below is in range only
// once both arrays are known to be N x 2 with the same N. The records are copies, so the arrays
// may go away afterwards.
std::vector<mensura::tools::Record> ReadPairs(const Points& pixels, const Points& worlds) {
  // Looping over the addresses lets the message tell which argument is at fault by comparing the
  // pointer.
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
    // NaN or infinity in any of the four values refuses the whole input, naming the first such
    // pair counted from 0. This raises ValueError, like the shape checks, whereas records that are
    // finite but unfit for estimation raise mensura.Error later.
    if (!std::isfinite(p[2 * i]) || !std::isfinite(p[2 * i + 1]) || !std::isfinite(w[2 * i]) ||
        !std::isfinite(w[2 * i + 1]))
      throw py::value_error("record " + std::to_string(i) + ": a value is not a finite number");
  }
  return records;
}

// Residual vectors as an N x 2 array.
py::array_t<double> Vectors(const std::vector<calibration::Residual>& residuals) {
  py::array_t<double> out({static_cast<py::ssize_t>(residuals.size()), py::ssize_t{2}});
  double* o = out.mutable_data();
  for (const calibration::Residual& r : residuals) {
    *o++ = r.dx;
    *o++ = r.dy;
  }
  return out;
}

Estimate EstimatePairs(const py::object& pixels, const py::object& worlds) {
  // The two conversions are arguments of one call, so C++ leaves their order open: when both
  // pixels and worlds are not numbers, either may be the one named.
  const std::vector<mensura::tools::Record> records =
      ReadPairs(RealNumbers(pixels, "pixels must be numbers, not ", pixels),
                RealNumbers(worlds, "worlds must be numbers, not ", worlds));
  // Each pair gives two equations and the model has five unknowns (angle, two scales, two
  // translations): two pairs give 4, too few, and three give 6.
  if (records.size() < 3) throw Error(std::to_string(records.size()) + " records; at least three are needed");
  const std::string degenerate = mensura::tools::DescribeDegenerate(records);
  if (!degenerate.empty()) throw Error("the records are degenerate: " + degenerate);

  std::vector<calibration::PointPair> pairs;
  pairs.reserve(records.size());
  for (const auto& r : records) pairs.push_back({r.px, r.py, r.wx, r.wy});
  calibration::Fit fit;
  // The order matters: the parameters are looked at only after EstimateFit reports success. Both
  // directions must be usable, so one bad set discards the other as well.
  if (!calibration::EstimateFit(pairs, fit) || !mensura::tools::UsableParameters(fit.pixToWorld.data()) ||
      !mensura::tools::UsableParameters(fit.worldToPix.data()))
    throw Error("the estimation gave no usable parameters (a scale of 0 or a value not finite)");
  const calibration::Residuals residuals = calibration::ComputeResiduals(pairs, fit);
  // Judged on the same pairs and fit as the residuals; outliers stay in the fit, and nothing is
  // estimated again without them.
  const calibration::OutlierVerdict verdict = calibration::JudgeOutliers(pairs, fit);

  Estimate e;
  e.pixelToWorld = fit.pixToWorld;
  e.worldToPixel = fit.worldToPix;
  e.worldResiduals = Vectors(residuals.world);
  e.pixelResiduals = Vectors(residuals.pixel);
  e.rmsWorld = residuals.rmsWorld;
  e.rmsPixel = residuals.rmsPixel;
  e.judged = verdict.judged;
  // The indices are converted to py::ssize_t first because the array is filled from a pointer to
  // its own element type. With no owner given, pybind11 copies the data, so the local vector may
  // go out of scope.
  std::vector<py::ssize_t> outliers(verdict.outliers.begin(), verdict.outliers.end());
  e.outliers = py::array_t<py::ssize_t>(static_cast<py::ssize_t>(outliers.size()), outliers.data());
  return e;
}

// Makes a new tuple at every access. Translation y sits at index 3, ahead of translation x at
// index 4.
py::tuple ParameterTuple(const Parameters& p) { return py::make_tuple(p[0], p[1], p[2], p[3], p[4]); }

}  // namespace

void BindEstimate(py::module_& m) {
  py::class_<Estimate>(m, "Estimate",
                       "The result of mensura.estimate: both parameter sets, the residual of every pair and the "
                       "pairs that do not fit the others.")
      .def_property_readonly(
          "pixel_to_world", [](const Estimate& e) { return ParameterTuple(e.pixelToWorld); },
          "(angle, scale x, scale y, translation y, translation x) of pixel -> world; the angle in radians")
      .def_property_readonly(
          "world_to_pixel", [](const Estimate& e) { return ParameterTuple(e.worldToPixel); },
          "(angle, scale x, scale y, translation y, translation x) of world -> pixel")
      .def_readonly("world_residuals", &Estimate::worldResiduals,
                    "N x 2: every pixel point mapped to world, less its world point (world units)")
      .def_readonly("pixel_residuals", &Estimate::pixelResiduals,
                    "N x 2: every world point mapped to pixels, less its pixel point (pixels)")
      .def_readonly("rms_world", &Estimate::rmsWorld, "root mean square of the world residuals' lengths")
      .def_readonly("rms_pixel", &Estimate::rmsPixel, "root mean square of the pixel residuals' lengths")
      .def_readonly("judged", &Estimate::judged,
                    "whether the outlier verdict could be made (it needs five pairs or more)")
      .def_readonly("outliers", &Estimate::outliers,
                    "indices (0-based, ascending) of the pairs that do not fit the others: leave-one-out "
                    "(studentized) residuals of the pixel-to-world fit above the level a clean set passes "
                    "with probability 99.4 %, the usual sign of a mistyped point")
      .def("__repr__", [](const Estimate& e) {
        // The pair count is not stored; it is read off the residual array, which has a row per
        // pair.
        return "<mensura.Estimate of " + std::to_string(e.worldResiduals.shape(0)) + " pairs, RMS " +
               std::to_string(e.rmsPixel) + " px, " + std::to_string(e.outliers.size()) + " outliers>";
      });

  m.def("estimate", &EstimatePairs, py::arg("pixels"), py::arg("worlds"),
        R"(Estimates the five-parameter mapping both ways from point pairs (least squares, exact closed form),
with the calibration module's own arithmetic (the one the dialog, the host and the tool use).

pixels, worlds: N x 2 arrays of (x, y), N >= 3; pixel points may carry fractions.
The model maps p to R(angle) diag(sx, sy) p + (tx, ty); parameters come in the order angle, sx, sy, ty, tx.
Returns a mensura.Estimate: both parameter sets, the residuals both ways and the outliers. Raises
mensura.Error for fewer than three pairs, or for pixel or world points that repeat or lie on one line
(naming the records, 0-based), and ValueError for shapes that do not match or values that are not
finite.)");
}

}  // namespace mensura::python::detail
