// find_centres: the circle in every search region of an image, in one call.
#include <mensura/korvovis.h>

#include <cmath>
#include <limits>
#include <string>

#include "bindings.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

using Regions = Doubles;

// The regions as whole pixels, checked before the search starts.
std::vector<int> RegionBounds(const Regions& regions) {
  // The dimension count is tested first because shape(1) may only be asked of an array that has a
  // second axis. Zero rows (0 x 4) pass and give empty results, while a single region written as
  // four bare numbers is refused.
  if (regions.ndim() != 2 || regions.shape(1) != 4)
    throw py::value_error("regions must be an N x 4 array: left top right bottom in image pixels");
  const py::ssize_t n = regions.shape(0);
  std::vector<int> out(static_cast<size_t>(n) * 4);
  const double* v = regions.data();
  for (py::ssize_t i = 0; i < 4 * n; ++i) {
    // NaN fails the first test, since it differs from itself; infinity passes it and is stopped by
    // the second. The 1e9 bound keeps the cast below defined for a 32-bit int. The message counts
    // rows from 0: a bad value at flat index 6 is reported as region 1.
    if (v[i] != std::trunc(v[i]) || !(std::fabs(v[i]) < 1e9))
      throw py::value_error("region " + std::to_string(i / 4) +
                            ": the values are not whole pixels (each row holds: left top right bottom)");
    out[static_cast<size_t>(i)] = static_cast<int>(v[i]);
  }
  return out;
}

py::tuple FindCentres(const py::array& image, const py::object& regionValues, int filter) {
  VisImage view;
  ViewArray(image, view);
  const Regions regions = RealNumbers(regionValues, "regions must be numbers, not ", regionValues);
  const std::vector<int> bounds = RegionBounds(regions);
  const py::ssize_t n = regions.shape(0);
  py::array_t<double> centres({n, py::ssize_t{2}});
  py::array_t<double> radii(n);
  py::array_t<bool> found(n);
  double* c = centres.mutable_data();
  double* r = radii.mutable_data();
  bool* f = found.mutable_data();
  {
    // From here to the end of the block no Python object may be touched, which is why the bounds
    // were copied and the raw output pointers taken beforehand. The tuple is built only after the
    // lock is held again.
    py::gil_scoped_release unlocked;
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    for (py::ssize_t i = 0; i < n; ++i) {
      const int* b = &bounds[static_cast<size_t>(4 * i)];
      float cx = 0, cy = 0, radius = 0;
      // Only a return of exactly 1 counts as a circle; after any other return, whatever was left
      // in cx, cy and radius is dropped and never reaches the caller.
      f[i] = circle_center_extrt(&view, b[0], b[1], b[2], b[3], &filter, &cx, &cy, &radius) == 1;
      c[2 * i] = f[i] ? cx : kNone;
      c[2 * i + 1] = f[i] ? cy : kNone;
      r[i] = f[i] ? radius : kNone;
    }
  }
  return py::make_tuple(centres, radii, found);
}

}  // namespace

void BindCentres(py::module_& m) {
  m.def("find_centres", &FindCentres, py::arg("image"), py::arg("regions"), py::arg("filter") = 2,
        R"(Finds the one circle in each search region, as the calibration dialog's centre search does.

image: a uint8 array, H x W grey, H x W x 3 (B, G, R) or H x W x 4 (B, G, R, unused), with its rows one
after another (any C-contiguous array, or what load_image returns). It is read where it lies, never
copied; colour is searched in its BT.601 grey.
regions: N x 4 whole pixels, left top right bottom (columns left .. right - 1, rows top .. bottom - 1).
filter: radius of the box filter smoothing the coarse search only (0 .. 7; 2 suits noisy images).

Returns (centres, radii, found): an N x 2 float array of sub-pixel centres (x, y), N radii in pixels and
N booleans; a region without a circle (blank, noisy, cut by its border, smaller than 8 x 8 pixels inside
the image) has found False and NaN centre and radius. All regions are searched in one call, with the GIL
released.)");
}

}  // namespace mensura::python::detail
