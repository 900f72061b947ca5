// load_image and the views of NumPy arrays the vision functions read.
#include <mensura/korvovis.h>
#include <mensura/platform/read_image.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "bindings.h"
#include "file_checks.h"

namespace py = pybind11;

namespace mensura::python::detail {
namespace {

// The name of the capsule that owns a library image under an array.
constexpr const char* kImageCapsule = "mensura.VisImage";

void DeleteImage(PyObject* capsule) { delete static_cast<VisImage*>(PyCapsule_GetPointer(capsule, kImageCapsule)); }

// The library's image under an array: the capsule owns it, the array keeps
// the capsule, so the pixels live as long as any array over them.
py::array ArrayOver(std::unique_ptr<VisImage> image) {
  const VisImage* raw = image.get();
  py::capsule owner(image.release(), kImageCapsule, &DeleteImage);
  const py::ssize_t h = raw->ImageHeight(), w = raw->ImageWidth(), stride = raw->RowStride();
  py::array out;
  if (raw->ImageBitCount() == 8)
    out = py::array(py::dtype::of<std::uint8_t>(), {h, w}, {stride, py::ssize_t{1}}, raw->ImageBits(), owner);
  else
    out = py::array(py::dtype::of<std::uint8_t>(), {h, w, py::ssize_t{3}},
                    {stride, static_cast<py::ssize_t>(raw->PixelBytes()), py::ssize_t{1}}, raw->ImageBits(), owner);
  // The library never changes an image's pixels in place, and neither may a script.
  py::detail::array_proxy(out.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return out;
}

py::array LoadImage(const std::string& path) {
  std::string error;
  if (!mensura::tools::CheckReadable(path, "image file", error)) throw Error(error);
  std::unique_ptr<VisImage> loaded;
  {
    py::gil_scoped_release unlocked;
    loaded = mensura::gdi::ReadImageFile(path.c_str());
  }
  if (!loaded) throw Error("cannot read image file '" + path + "': not an image this program can decode");
  return ArrayOver(std::move(loaded));
}

// Where the pixels the library reads for `image` start: for an array of
// load_image, the start of its own image, taken from the image the array
// keeps (a slice of it starts further in); for any other array, the start of
// the view find_centres searches.
std::uintptr_t PixelsAddress(const py::array& image) {
  PyObject* base = py::detail::array_proxy(image.ptr())->base;
  if (base != nullptr && PyCapsule_IsValid(base, kImageCapsule))
    return reinterpret_cast<std::uintptr_t>(
        static_cast<const VisImage*>(PyCapsule_GetPointer(base, kImageCapsule))->ImageBits());
  VisImage view;
  ViewArray(image, view);
  return reinterpret_cast<std::uintptr_t>(view.ImageBits());
}

}  // namespace

void ViewArray(const py::array& array, VisImage& out) {
  if (array.dtype().kind() != 'u' || array.dtype().itemsize() != 1)
    throw py::type_error("image must be a uint8 array, not " + py::str(array.dtype()).cast<std::string>());
  const py::ssize_t n = array.ndim();
  const py::ssize_t h = n >= 1 ? array.shape(0) : 0, w = n >= 2 ? array.shape(1) : 0;
  int pixelBytes = 0;
  if (n == 2 && array.strides(1) == 1) pixelBytes = 1;
  if (n == 3 && array.strides(2) == 1 && array.shape(2) == 4 && array.strides(1) == 4) pixelBytes = 4;
  if (n == 3 && array.strides(2) == 1 && array.shape(2) == 3 && (array.strides(1) == 3 || array.strides(1) == 4))
    pixelBytes = static_cast<int>(array.strides(1));
  if (pixelBytes == 0 || h <= 0 || w <= 0 || array.strides(0) < w * pixelBytes)
    throw py::value_error(
        "image must be H x W grey or H x W x 3 (B, G, R) or H x W x 4 (B, G, R, unused), not empty, with its pixels "
        "in rows one after another (C-contiguous); use numpy.ascontiguousarray");
  if (h > INT_MAX || w > INT_MAX || array.strides(0) > INT_MAX ||
      !out.ViewPixels(static_cast<const BYTE*>(array.data()), static_cast<int>(h), static_cast<int>(w), pixelBytes,
                      static_cast<int>(array.strides(0))))
    throw py::value_error("image is larger than the library's limit of " +
                          std::to_string(VisImage::kMaxImageBytes >> 20) + " MB of pixels");
}

void BindImage(py::module_& m) {
  m.def("load_image", &LoadImage, py::arg("path"),
        R"(Reads an image file with the library's image reader (the one the calibration dialog uses).

Returns a read-only uint8 array over the library's own pixels, without a copy: H x W for an 8-bit file
(grey levels), H x W x 3 in B, G, R order for any other (its pixels lie four bytes apart, as the library
keeps them). The array keeps the pixels alive. Raises mensura.Error when the file is missing, a
directory, or not an image the reader decodes.)");
  m.def("pixels_address", &PixelsAddress, py::arg("image"),
        R"(The address of the first pixel the library reads for an image array, to check that nothing is copied.

For an array of load_image it is the start of the library's own image under the array (a slice of it
starts further in); for any other uint8 array, the start of the view that find_centres builds over it. Equal to image.ctypes.data
when the library reads the array's own memory. Raises as find_centres does for arrays it cannot read.)");
}

}  // namespace mensura::python::detail
