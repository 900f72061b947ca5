// The Python module `mensura`: the library's images, circle centres,
// estimation and calibration sets for scripts, with NumPy arrays.
#include "bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(mensura, m) {
  m.doc() =
      "Mensura for scripts: images, sub-pixel circle centres, whole calibration grids, the five-parameter "
      "calibration and the set archive a machine-vision host reads.\n\n"
      "Image coordinates: pixel (x, y) is centred at (x, y), x grows to the right and y downwards. "
      "Failures of the library raise mensura.Error with the messages of the command-line tool.";
  m.attr("__version__") = MENSURA_VERSION;
  py::register_exception<mensura::python::detail::Error>(m, "Error", PyExc_RuntimeError);
  mensura::python::detail::BindImage(m);
  mensura::python::detail::BindCentres(m);
  mensura::python::detail::BindEstimate(m);
  mensura::python::detail::BindSet(m);
  mensura::python::detail::BindDetect(m);
}
