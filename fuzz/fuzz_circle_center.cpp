// circle_center_extrt on arbitrary images and rectangles: it must never read
// outside the image, and a found circle must lie inside the clipped
// rectangle with finite numbers.
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mensura::test::FuzzInput in{data, size};
  const int w = 1 + in.Byte() % 96, h = 1 + in.Byte() % 96;
  const bool colour = in.Byte() & 1;
  const int left = in.Int16() % 200, top = in.Int16() % 200, right = in.Int16() % 200, bottom = in.Int16() % 200;
  const int filter = static_cast<std::int8_t>(in.Byte());
  const bool nullFilter = in.Byte() == 0xFF;

  // The rest of the input is the pixels, repeated to fill the image; a
  // generated disc under it keeps the search busy beyond the blob stage.
  const std::size_t n = static_cast<std::size_t>(w) * h * (colour ? 3 : 1);
  std::vector<BYTE> pixels(n);
  const double cx = w * (in.Byte() / 255.0), cy = h * (in.Byte() / 255.0), r = in.Byte() / 8.0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = colour ? i / 3 : i;
    const double d = std::hypot(static_cast<double>(p % static_cast<std::size_t>(w)) - cx,
                                static_cast<double>(p / static_cast<std::size_t>(w)) - cy);
    const int base = d < r ? 40 : 200;
    const int noise = in.size ? static_cast<std::int8_t>(in.data[i % in.size]) / 4 : 0;
    pixels[i] = static_cast<BYTE>(std::clamp(base + noise, 0, 255));
  }
  VisImage image;
  if (colour) {
    image.SetRGBData(pixels.data(), h, w);
  } else {
    image.SetGrayData(pixels.data(), h, w);
  }

  float x = -1, y = -1, radius = -1;
  const int found =
      circle_center_extrt(&image, left, top, right, bottom, nullFilter ? nullptr : &filter, &x, &y, &radius);
  if (!found) {
    if (x != -1 || y != -1 || radius != -1) std::abort();  // a refusal writes nothing
    return 0;
  }
  const int x0 = std::max(left, 0), y0 = std::max(top, 0), x1 = std::min(right, w), y1 = std::min(bottom, h);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || radius <= 0) std::abort();
  if (x < x0 - 0.5f || x > x1 - 0.5f || y < y0 - 0.5f || y > y1 - 0.5f) std::abort();
  return 0;
}
