// Image files into images of the vision library, without a window system:
// the reader the view, the calibration session and the programs share.
#pragma once

#include <memory>

class VisImage;

namespace mensura::gdi {

// Reads the image file at path (any format CImage::Load decodes, within its
// memory limit) into a new image: 8-bit files as grey levels (the stored
// value, a palette index for bitmaps), every other depth as colour. The
// picture is shared with the decoder, not copied, for 8-, 24- and 32-bit
// files. Null for a null path and for a file that cannot be read or decoded.
std::unique_ptr<VisImage> ReadImageFile(const char* path);

}  // namespace mensura::gdi
