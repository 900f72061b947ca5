// The one way the module reads numbers from Python values.
#include "bindings.h"

namespace py = pybind11;

namespace mensura::python::detail {

Doubles RealNumbers(const py::handle& given, const std::string& refusal, const py::handle& shown) {
  const py::array held = py::array::ensure(given);
  if (held) {
    const char kind = held.dtype().kind();
    if (kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f') {
      Doubles numbers = Doubles::ensure(held);
      if (numbers) return numbers;
    }
  }
  PyErr_Clear();  // a failed ensure leaves NumPy's own error set
  throw py::value_error(refusal + std::string(py::repr(shown)));
}

}  // namespace mensura::python::detail
