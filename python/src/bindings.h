// What the module's source files share: the exception the library's failures
// raise, and one function per part of the module that adds its names.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

class VisImage;

namespace mensura::python::detail {

// A failure the command-line tool reports as "mensura: MESSAGE"; Python sees
// mensura.Error carrying the same message.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes `out` a view of the pixels of a uint8 array, without a copy: H x W
// grey, H x W x 4 (B, G, R, unused) or H x W x 3 (B, G, R, three or four
// bytes a pixel, as load_image gives colour), rows one after another
// (C-contiguous or padded rows, as the library's own images have). Raises
// TypeError or ValueError naming what is wrong otherwise. The array must stay
// alive and unchanged while `out` is read.
void ViewArray(const pybind11::array& array, VisImage& out);

// An array of doubles, C-contiguous, as NumPy converts values to it.
using Doubles = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// `given` as Doubles when NumPy holds it as booleans, integers or floats.
// Anything else raises ValueError(refusal + repr(shown)): text; None, alone
// or in a list, which the conversion would read as NaN; complex numbers,
// whose imaginary part it would drop.
Doubles RealNumbers(const pybind11::handle& given, const std::string& refusal, const pybind11::handle& shown);

void BindImage(pybind11::module_& m);
void BindCentres(pybind11::module_& m);
void BindEstimate(pybind11::module_& m);
void BindSet(pybind11::module_& m);
void BindDetect(pybind11::module_& m);

}  // namespace mensura::python::detail
