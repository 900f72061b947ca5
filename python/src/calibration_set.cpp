// CalibrationSet for scripts: the archive the host reads, its records as
// arrays, estimation and point mapping on scalars and arrays.
#include <mensura/calibration.h>
#include <mensura/korvovis.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "calibration_report.h"
#include "degenerate.h"
#include "set_file.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

using Array = Doubles;

// Each mapping function calls this first with the parameter set it is about to use, so the array
// forms refuse an uncalibrated set before they convert any input. The direction only fills in the
// message.
void RequireCalibration(const float p[5], const char* direction) {
  if (!mensura::tools::UsableParameters(p))
    throw Error(std::string("the set holds no ") + direction +
                " calibration (a scale of 0 or a value not finite): estimate it from three records or more first");
}

// Both parameter sets and the matrices from the records, refused as the
// command-line tool refuses them.
void EstimateSet(CalibrationSet& set) {
  // The checks work on a copy of the records and throw before EstimateParameters runs, so a
  // refused set keeps the parameters and matrices it had.
  std::vector<mensura::tools::Record> records;
  for (const CalibrationItem* item : set.GetItems())
    records.push_back(
        {static_cast<double>(item->ptPixel.x), static_cast<double>(item->ptPixel.y), item->dWorldX, item->dWorldY, 0});
  // Two records give four coordinates for five unknown parameters, which is too few; three give
  // six.
  if (records.size() < 3)
    throw Error("the set has " + std::to_string(records.size()) + " records; at least three are needed");
  const std::string degenerate = mensura::tools::DescribeDegenerate(records);
  if (!degenerate.empty()) throw Error("the records of the set are degenerate: " + degenerate);
  set.EstimateParameters();
  set.BuildMatrices();
}

// Fewer than three records skip the estimation and leave the parameters as the archive gave them.
// Unlike EstimateSet, this does not refuse degenerate records, so such an archive can still be
// opened and edited.
std::unique_ptr<CalibrationSet> Load(const std::string& path) {
  auto set = std::make_unique<CalibrationSet>();
  std::string error;
  if (!mensura::tools::LoadSetFile(path, *set, error)) throw Error(error);
  // As `mensura map` does: the archive keeps the pixel-to-world parameters; the
  // world-to-pixel ones and the matrices come from the records again.
  if (set->GetItemCount() >= 3) {
    // EstimateParameters writes both parameter sets, so the archived pixel-to-world values are put
    // aside first and copied back after it.
    float stored[5];
    std::copy(set->m_fPixToWorld, set->m_fPixToWorld + 5, stored);
    // Five zeros mean that the archive held no estimate, and the fresh one stays. Stored values
    // such as 0, 0.5, 0.5, 0, 0 count as an estimate because the scales differ from 0, and they
    // replace the fresh one.
    const bool estimated = std::any_of(stored, stored + 5, [](float v) { return v != 0.0f; });
    set->EstimateParameters();
    if (estimated) std::copy(stored, stored + 5, set->m_fPixToWorld);
  }
  // Comes after the copy back, so that the matrices are built with the parameters the set finally
  // keeps.
  set->BuildMatrices();
  return set;
}

void Save(CalibrationSet& set, const std::string& path) {
  std::string error;
  if (!mensura::tools::StoreSetFile(path, set, error)) throw Error(error);
}

// The tuple is a copy. Python changes parameters by assigning five values at once, which goes
// through SetParameters.
py::tuple GetParameters(const float p[5]) { return py::make_tuple(p[0], p[1], p[2], p[3], p[4]); }

// The count is checked before the copy because p has room for just five floats; a wrong count
// leaves the old values in place. Only the parameters are written here, and no matrix is rebuilt.
void SetParameters(float p[5], const std::vector<float>& values) {
  if (values.size() != 5)
    throw py::value_error("parameters are five values: angle, scale x, scale y, translation y, translation x");
  std::copy(values.begin(), values.end(), p);
}

// Without a base object pybind11 copies the nine values, so the array stays valid after the set
// changes or is gone. Row r, column c is m[3 * r + c].
py::array_t<float> Matrix(const float m[9]) { return py::array_t<float>({3, 3}, m); }

// Refuses anything but two dimensions with the given column count, so a single point must be
// written [[x, y]], not [x, y]. Zero rows pass. The result shares the data of a; AddRecords calls
// this for the check alone.
Array Rows(const Array& a, py::ssize_t columns, const char* what) {
  if (a.ndim() != 2 || a.shape(1) != columns)
    throw py::value_error(std::string(what) + " must be an N x " + std::to_string(columns) + " array");
  return a;
}

int WholePixel(double v, const char* what) {
  if (!std::isfinite(v) || std::fabs(v) >= 1e9) throw py::value_error(std::string(what) + " must be finite pixels");
  return static_cast<int>(std::lround(v));
}

// Works in two passes: the first converts and checks every row into a local vector, and the second
// appends to the set. A throw in the first pass leaves the set as it was.
void AddRecords(CalibrationSet& set, const py::object& pixelValues, const py::object& worldValues,
                const py::object& regionValues) {
  const Array pixels = RealNumbers(pixelValues, "pixels must be numbers, not ", pixelValues);
  const Array worlds = RealNumbers(worldValues, "worlds must be numbers, not ", worldValues);
  std::optional<Array> regions;
  if (!regionValues.is_none()) regions = RealNumbers(regionValues, "regions must be numbers, not ", regionValues);
  Rows(pixels, 2, "pixels");
  Rows(worlds, 2, "worlds");
  if (regions) Rows(*regions, 4, "regions");
  const py::ssize_t n = pixels.shape(0);
  if (worlds.shape(0) != n || (regions && regions->shape(0) != n))
    throw py::value_error("pixels, worlds and regions must hold as many rows");
  // Doubles are C-contiguous, so row i of a two-column array starts at index 2 * i, and row i of
  // the regions at 4 * i.
  const double* p = pixels.data();
  const double* w = worlds.data();
  std::vector<CalibrationItem> items(static_cast<size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) {
    CalibrationItem& item = items[static_cast<size_t>(i)];
    // The archive keeps whole pixels: a sub-pixel centre is rounded, as the dialog stores it.
    item.ptPixel = CPoint(WholePixel(p[2 * i], "pixels"), WholePixel(p[2 * i + 1], "pixels"));
    if (!std::isfinite(w[2 * i]) || !std::isfinite(w[2 * i + 1]))
      throw py::value_error("worlds must be finite numbers");
    item.dWorldX = w[2 * i];
    item.dWorldY = w[2 * i + 1];
    if (regions) {
      const double* r = regions->data() + 4 * i;
      item.rcRegion = CRect(WholePixel(r[0], "regions"), WholePixel(r[1], "regions"), WholePixel(r[2], "regions"),
                            WholePixel(r[3], "regions"));
      // Corners may come in either order: left 40, top 10, right 20, bottom 30 is stored as 20,
      // 10, 40, 30.
      item.rcRegion.NormalizeRect();
    }
  }
  // Checked whole before the first is added: a bad row adds nothing.
  for (CalibrationItem& item : items) {
    // The region is saved before the call and written into the stored record after it. Reaching
    // that record with back() relies on AddItem putting the new one last.
    const CRect region = item.rcRegion;
    set.AddItem(item);  // AddItem leaves the region empty
    set.m_vecCalibrationItems.back()->rcRegion = region;
  }
}

// (x, y[, angle]) broadcast against each other as NumPy broadcasts them;
// a value that holds no real numbers is named, not read.
std::vector<Array> Broadcast(const std::vector<py::object>& values) {
  // In the order of the values the callers pass; MapToPixelArray passes only x and y and so uses
  // the first two.
  static const char* const kNames[] = {"x", "y", "angle"};
  // Shapes 3 x 1 and 2 become 3 x 2 for both, and a scalar is repeated to fit. Shapes that do not
  // fit make NumPy raise its own ValueError, which passes through to the caller.
  py::tuple arrays = py::module_::import("numpy").attr("broadcast_arrays")(*py::cast(values));
  std::vector<Array> out;
  for (py::handle a : arrays) {
    const size_t i = out.size();
    // The broadcast result is a view that may repeat elements through zero strides; the conversion
    // to Doubles makes it contiguous, so callers can walk it with a flat index. The refusal shows
    // values[i], what the caller gave, not the broadcast array.
    out.push_back(RealNumbers(a, std::string(kNames[i]) + " is not a number or an array of numbers: ", values[i]));
  }
  return out;
}

// The new array has the shape of a but uninitialised contents, so the caller must write each
// element. For a shape without dimensions it holds one element.
py::array_t<double> Like(const Array& a) {
  return py::array_t<double>(std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim()));
}

// Registered before MapArray because pybind11 tries overloads in order and MapArray accepts any
// object: the other way round, plain floats would go through NumPy as well.
py::tuple MapScalar(const CalibrationSet& set, float x, float y, float angle) {
  RequireCalibration(set.m_fPixToWorld, "pixel-to-world");
  float ox = 0, oy = 0, oa = 0;
  set.MapPoint(x, y, angle, &ox, &oy, &oa);
  return py::make_tuple(ox, oy, oa);
}

// Inputs are narrowed to float for MapPoint and the results widened again, so the double arrays
// carry float precision: an x of 0.1 is mapped as about 0.1000000015.
py::tuple MapArray(const CalibrationSet& set, const py::object& x, const py::object& y, const py::object& angle) {
  RequireCalibration(set.m_fPixToWorld, "pixel-to-world");
  const std::vector<Array> in = Broadcast({x, y, angle});
  py::array_t<double> ox = Like(in[0]), oy = Like(in[0]), oa = Like(in[0]);
  const double *xs = in[0].data(), *ys = in[1].data(), *as = in[2].data();
  double *px = ox.mutable_data(), *py_ = oy.mutable_data(), *pa = oa.mutable_data();
  // Broadcasting gave all inputs one shape, and the outputs copy it, so index i means the same
  // element in each array. An empty input skips the loop and returns empty arrays.
  for (py::ssize_t i = 0; i < in[0].size(); ++i) {
    float fx = 0, fy = 0, fa = 0;
    set.MapPoint(static_cast<float>(xs[i]), static_cast<float>(ys[i]), static_cast<float>(as[i]), &fx, &fy, &fa);
    px[i] = fx;
    py_[i] = fy;
    pa[i] = fa;
  }
  // Scalars the float overload did not take (integers, NumPy scalars) give floats too.
  if (in[0].ndim() == 0) return py::make_tuple(px[0], py_[0], pa[0]);
  return py::make_tuple(ox, oy, oa);
}

// The inverse of MapPoint, as `mensura map --to-pixel` computes it: the
// offsets MapPoint subtracts are added back first.
void ToPixel(const CalibrationSet& set, float x, float y, float& px, float& py_) {
  // With an offset of 2 in x, a point that MapPoint moved from 7 to 5 is taken back to 7 before
  // the transform. The parameters go in by address in their stored order, translation y before
  // translation x.
  const float* p = set.m_fWorldToPix;
  affine_trans_point_2d(x + set.m_fAux[10], y + set.m_fAux[11], &p[0], &p[1], &p[2], &p[3], &p[4], &px, &py_);
}

// Takes no angle and returns none, unlike MapScalar. It is registered ahead of its array form for
// the same reason.
py::tuple MapToPixelScalar(const CalibrationSet& set, float x, float y) {
  RequireCalibration(set.m_fWorldToPix, "world-to-pixel");
  float px = 0, py_ = 0;
  ToPixel(set, x, y, px, py_);
  return py::make_tuple(px, py_);
}

// Depends on the other parameter set than MapArray does: a new set given only pixel_to_world can
// map forward but is refused here until world_to_pixel is set or estimated.
py::tuple MapToPixelArray(const CalibrationSet& set, const py::object& x, const py::object& y) {
  RequireCalibration(set.m_fWorldToPix, "world-to-pixel");
  const std::vector<Array> in = Broadcast({x, y});
  py::array_t<double> ox = Like(in[0]), oy = Like(in[0]);
  const double *xs = in[0].data(), *ys = in[1].data();
  double *px = ox.mutable_data(), *py_ = oy.mutable_data();
  for (py::ssize_t i = 0; i < in[0].size(); ++i) {
    float fx = 0, fy = 0;
    ToPixel(set, static_cast<float>(xs[i]), static_cast<float>(ys[i]), fx, fy);
    px[i] = fx;
    py_[i] = fy;
  }
  if (in[0].ndim() == 0) return py::make_tuple(px[0], py_[0]);
  return py::make_tuple(ox, oy);
}

// Builds an N x columns array by passing a write pointer from record to record. The fill function
// must write exactly columns values and return the pointer just past them: with four columns the
// third record starts at element 8. An empty set gives a 0 x columns array.
template <typename T, typename F>
py::array_t<T> PerRecord(const CalibrationSet& set, py::ssize_t columns, F fill) {
  const auto items = set.GetItems();
  py::array_t<T> out({static_cast<py::ssize_t>(items.size()), columns});
  T* o = out.mutable_data();
  for (const CalibrationItem* item : items) o = fill(*item, o);
  return out;
}

}  // namespace

// Load's unique_ptr matches the default holder of py::class_, so Python takes over ownership of
// the loaded set.
void BindSet(py::module_& m) {
  py::class_<CalibrationSet>(
      m, "CalibrationSet",
      R"(A calibration set: the archive a machine-vision host reads and the calibration dialog edits.

Records pair a pixel point (whole pixels, as the archive stores them) with a world point and the search
region that found it. The parameters come in the order angle, scale x, scale y, translation y,
translation x (angle in radians).)")
      .def(py::init<>(), "An empty set: no records, every parameter 0.")
      .def_static("load", &Load, py::arg("path"),
                  "Reads a set archive. The stored pixel-to-world parameters are kept; the world-to-pixel ones "
                  "and the matrices, which are not archived, are estimated again from the records (three or more), "
                  "as `mensura map` does. Raises mensura.Error when the file is missing, unreadable or corrupt.")
      .def("save", &Save, py::arg("path"),
           "Writes the set archive through a temporary file renamed into place, so that a failed write leaves "
           "an old file whole. Raises mensura.Error when it cannot be written.")
      .def_property(
          "name", [](const CalibrationSet& s) { return s.m_strName.str(); },
          [](CalibrationSet& s, const std::string& v) { s.m_strName = v; }, "the set's name")
      .def_property(
          "image_path", [](const CalibrationSet& s) { return s.m_strImagePath.str(); },
          [](CalibrationSet& s, const std::string& v) { s.m_strImagePath = v; }, "the calibration image's path")
      .def_readwrite("numeric", &CalibrationSet::m_bNumeric, "the numeric-calibration flag")
      .def_readwrite("numeric_value", &CalibrationSet::m_fNumericValue, "the numeric-calibration value")
      .def_property(
          "pixel_to_world", [](const CalibrationSet& s) { return GetParameters(s.m_fPixToWorld); },
          [](CalibrationSet& s, const std::vector<float>& v) { SetParameters(s.m_fPixToWorld, v); },
          "(angle, scale x, scale y, translation y, translation x) of pixel -> world, archived")
      .def_property(
          "world_to_pixel", [](const CalibrationSet& s) { return GetParameters(s.m_fWorldToPix); },
          [](CalibrationSet& s, const std::vector<float>& v) { SetParameters(s.m_fWorldToPix, v); },
          "(angle, scale x, scale y, translation y, translation x) of world -> pixel, not archived")
      .def_property_readonly(
          "pixel_to_world_matrix", [](const CalibrationSet& s) { return Matrix(s.m_matPixToWorld); },
          "the 3 x 3 pixel-to-world matrix, row-major")
      .def_property_readonly(
          "world_to_pixel_matrix", [](const CalibrationSet& s) { return Matrix(s.m_matWorldToPix); },
          "the 3 x 3 world-to-pixel matrix, row-major")
      .def("__len__", &CalibrationSet::GetItemCount, "the number of records")
      .def_property_readonly(
          "pixels",
          [](const CalibrationSet& s) {
            // The 2 must match the two writes in the lambda. Pixels read back as stored, so a
            // point added at 10.6 comes out as 11.
            return PerRecord<int>(s, 2, [](const CalibrationItem& i, int* o) {
              *o++ = i.ptPixel.x;
              *o++ = i.ptPixel.y;
              return o;
            });
          },
          "N x 2 int array: every record's pixel point")
      .def_property_readonly(
          "worlds",
          [](const CalibrationSet& s) {
            return PerRecord<double>(s, 2, [](const CalibrationItem& i, double* o) {
              *o++ = i.dWorldX;
              *o++ = i.dWorldY;
              return o;
            });
          },
          "N x 2 float array: every record's world point")
      .def_property_readonly(
          "regions",
          [](const CalibrationSet& s) {
            // Left, top, right, bottom is also the order AddRecords reads, so this array can be
            // passed back as its regions.
            return PerRecord<int>(s, 4, [](const CalibrationItem& i, int* o) {
              *o++ = i.rcRegion.left;
              *o++ = i.rcRegion.top;
              *o++ = i.rcRegion.right;
              *o++ = i.rcRegion.bottom;
              return o;
            });
          },
          "N x 4 int array: every record's search region, left top right bottom")
      .def("add_records", &AddRecords, py::arg("pixels"), py::arg("worlds"), py::arg("regions") = py::none(),
           "Appends one record per row: pixels N x 2 (rounded to whole pixels, as the archive stores them), "
           "worlds N x 2, regions N x 4 (left top right bottom) or None for empty regions. A bad row adds "
           "nothing.")
      .def(
          "delete_record",
          [](CalibrationSet& s, int index) {
            // A refused index becomes IndexError, and the message gives the current count so that
            // the caller can see the range.
            if (!s.DeleteItem(index))
              throw py::index_error("record " + std::to_string(index) + " does not exist; the set has " +
                                    std::to_string(s.GetItemCount()));
          },
          py::arg("index"), "Deletes the record at index (0-based).")
      .def(
          "clear_records",
          [](CalibrationSet& s) {
            while (s.GetItemCount() > 0) s.DeleteItem(s.GetItemCount() - 1);
          },
          "Deletes every record.")
      .def("estimate", &EstimateSet,
           "Estimates both parameter sets from the records (whole pixels) and builds the matrices, as a host's "
           "EstimateParameters and BuildMatrices do. Raises mensura.Error for fewer than three records or "
           "records that repeat a point or lie on one line.")
      .def("map", &MapScalar, py::arg("x"), py::arg("y"), py::arg("angle") = 0.0f)
      .def("map", &MapArray, py::arg("x"), py::arg("y"), py::arg("angle") = 0.0,
           R"(Maps pixel points to world points with the pixel-to-world parameters, as a host's MapPoint does
(the offsets of the set subtracted). x, y and the angle (radians) are scalars or arrays, broadcast
against each other. Returns (world x, world y, angle in degrees): floats for scalars, arrays for arrays.
Raises mensura.Error when the set holds no pixel-to-world calibration, ValueError for a value that is
not a number (naming x, y or angle).)")
      .def("map_to_pixel", &MapToPixelScalar, py::arg("x"), py::arg("y"))
      .def("map_to_pixel", &MapToPixelArray, py::arg("x"), py::arg("y"),
           R"(Maps world points to pixels with the world-to-pixel parameters, the inverse of map (the offsets
added back), as `mensura map --to-pixel` does. Scalars or arrays; returns (pixel x, pixel y).
Raises mensura.Error when the set holds no world-to-pixel calibration.)")
      .def("__repr__", [](const CalibrationSet& s) {
        return "<mensura.CalibrationSet '" + s.m_strName.str() + "', " + std::to_string(s.GetItemCount()) + " records>";
      });
}

}  // namespace mensura::python::detail
