// detect_grid: the circles of a whole calibration plate, ordered and named,
// from an image array read in place.
#include <mensura/korvovis.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

// Row i of every array describes the same circle. The arrays are Python objects, so a Grid may
// only be made, copied or destroyed with the GIL held.
struct Grid {
  int columns = 0, rows = 0;
  py::array_t<double> centres, radii, worlds;
  py::array_t<int> indices, regions;
};

// A pitch is one number for both axes or a pair (x, y).
std::pair<double, double> Pitch(const py::object& pitch) {
  // A Python bool also passes as an int, so True is a pitch of 1. The single number serves both
  // axes: 5 gives (5, 5).
  if (py::isinstance<py::float_>(pitch) || py::isinstance<py::int_>(pitch)) {
    const double p = pitch.cast<double>();
    return {p, p};
  }
  std::vector<double> pair;
  try {
    pair = pitch.cast<std::vector<double>>();
  } catch (const py::cast_error&) {
    pair.clear();  // text, or a sequence that holds something else than numbers
  }
  // A failed conversion arrives here with an empty vector, so text, wrong lengths and sequences of
  // non-numbers share one refusal.
  if (pair.size() != 2)
    throw py::value_error("pitch is one number or a pair (x, y), not " + std::string(py::repr(pitch)));
  return {pair[0], pair[1]};
}

Grid DetectGrid(const py::array& image, int columns, int rows, const py::object& pitch) {
  VisImage view;
  ViewArray(image, view);
  // The detector refuses sizes and pitches it cannot use, with its reason.
  const auto [px, py_] = Pitch(pitch);
  vision::GridResult found;
  {
    py::gil_scoped_release unlocked;
    found = vision::FindCircleGrid(view, {columns, rows, px, py_});
  }
  // A request for 7 x 5 reads "no 7 x 5 grid in the image: " followed by the detector's reason;
  // with columns 0 there is no size to quote.
  if (!found.found) {
    const std::string asked =
        columns == 0 ? "no complete grid" : "no " + std::to_string(columns) + " x " + std::to_string(rows) + " grid";
    throw Error(asked + " in the image: " + found.reason);
  }
  const py::ssize_t n = static_cast<py::ssize_t>(found.circles.size());
  Grid g;
  // The size comes from the result rather than the arguments, which are 0 when the largest grid
  // was asked for.
  g.columns = found.columns;
  g.rows = found.rows;
  g.centres = py::array_t<double>({n, py::ssize_t{2}});
  g.worlds = py::array_t<double>({n, py::ssize_t{2}});
  g.radii = py::array_t<double>(n);
  g.indices = py::array_t<int>({n, py::ssize_t{2}});
  g.regions = py::array_t<int>({n, py::ssize_t{4}});
  // Write cursors into the arrays, taken once the arrays have their final size; giving a member a
  // new array later would leave its cursor pointing into the old one.
  double *c = g.centres.mutable_data(), *w = g.worlds.mutable_data(), *r = g.radii.mutable_data();
  int *ix = g.indices.mutable_data(), *rg = g.regions.mutable_data();
  // Each pass moves the cursors by one row: two values for centres, worlds and indices, one for
  // radii, four for regions. Circle 3 therefore fills centres 6 and 7 and regions 12 to 15. A
  // field added or dropped here must match the array's width above, or all later rows shift.
  for (const vision::GridCircle& circle : found.circles) {
    *c++ = circle.cx;
    *c++ = circle.cy;
    *w++ = circle.worldX;
    *w++ = circle.worldY;
    *r++ = circle.radius;
    *ix++ = circle.column;
    *ix++ = circle.row;
    *rg++ = circle.left;
    *rg++ = circle.top;
    *rg++ = circle.right;
    *rg++ = circle.bottom;
  }
  return g;
}

}  // namespace

void BindDetect(py::module_& m) {
  // Registered before detect_grid, so that the signature pybind11 writes into that function's help
  // can name the Python type. No constructor is bound, so a script cannot make a Grid by calling
  // the class.
  py::class_<Grid>(m, "Grid",
                   "The circles of a plate found by mensura.detect_grid, from the origin along world x, then y. "
                   "Unpacks as (centres, indices, worlds).")
      .def_readonly("columns", &Grid::columns, "circles along world x")
      .def_readonly("rows", &Grid::rows, "circles along world y")
      .def_readonly("centres", &Grid::centres, "N x 2 sub-pixel centres (x, y) in image coordinates")
      .def_readonly("radii", &Grid::radii, "N radii in pixels")
      .def_readonly("indices", &Grid::indices, "N x 2 grid indices (column along world x, row along world y)")
      .def_readonly("worlds", &Grid::worlds, "N x 2 world points: column * pitch x, row * pitch y")
      .def_readonly("regions", &Grid::regions,
                    "N x 4 search regions the centres were fitted on (left top right bottom), clear of the "
                    "neighbours")
      .def("__iter__", [](const Grid& g) { return py::iter(py::make_tuple(g.centres, g.indices, g.worlds)); })
      .def("__repr__", [](const Grid& g) {
        return "<mensura.Grid " + std::to_string(g.columns) + " x " + std::to_string(g.rows) + ">";
      });

  m.def("detect_grid", &DetectGrid, py::arg("image"), py::arg("cols"), py::arg("rows"), py::arg("pitch"),
        R"(Finds the circles of a cols x rows calibration grid in an image, as `mensura detect` does.

image: a uint8 array as find_centres takes it, read in place. cols, rows: circles along world x and y
(both 0: the largest complete grid in view). pitch: world distance between neighbouring circles, one
number or (x, y). World +x runs along the grid direction nearest the image's +x axis, world +y along
the one nearest the image's up, (0, 0) is the circle seen at the bottom left.

Returns a mensura.Grid (unpacks as centres, indices, worlds; also radii and regions). Raises
mensura.Error with the reason when the whole grid is not found: never a partial grid.)");
}

}  // namespace mensura::python::detail
