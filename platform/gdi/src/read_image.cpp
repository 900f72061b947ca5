/*
 * Loads an image file into a new VisImage by handing over the decoded pixel buffer; any failed
 * step yields null.
 */
#include "mensura/platform/read_image.h"

#include <mensura/korvovis/image.h>

#include <utility>

#include "mensura/platform/image_file.h"

namespace mensura::gdi {

std::unique_ptr<VisImage> ReadImageFile(const char* path) {
  if (path == nullptr) return nullptr;
  CImage file;
  if (file.Load(path) != S_OK || file.IsNull()) return nullptr;
  ImagePixels pixels;
  if (!file.GetPixels(pixels)) return nullptr;
  // Owned from here on, so the early return below frees the image when ShareBits fails.
  std::unique_ptr<VisImage> image(create_image(nullptr));
  if (!image || !image->ShareBits(std::move(pixels.bits), pixels.height, pixels.width, pixels.bitCount == 8 ? 8 : 24,
                                  pixels.stride))
    return nullptr;
  return image;
}

}  // namespace mensura::gdi
