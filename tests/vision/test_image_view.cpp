// VisImage views of pixels owned elsewhere: no copy, every layout read as the
// image's own pixels, and the refusals.
#include <gtest/gtest.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "synthetic_circle.h"

namespace {

using mensura::test::synthetic::DiscProfile;
using mensura::test::synthetic::Render;
using mensura::test::synthetic::Scene;

// One memory layout to test: a row takes width * pixelBytes + padding bytes, so the stride need
// not be a multiple of four.
struct Layout {
  const char* name;
  int pixelBytes;
  int padding;  // bytes after each row
};

// The grey bytes laid out as the layout says: grey, or the same level in B, G
// and R (and 0xFF after them in four-byte pixels).
std::vector<BYTE> Lay(const std::vector<std::uint8_t>& grey, int w, int h, const Layout& l, int& stride) {
  stride = w * l.pixelBytes + l.padding;
  // The loop below writes pixel bytes only, so row padding keeps 0xAB; a reader that stepped by
  // width instead of stride would run into it and drift along the row.
  std::vector<BYTE> out(static_cast<size_t>(stride) * static_cast<size_t>(h), 0xAB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < l.pixelBytes; ++k)
        out[static_cast<size_t>(y * stride + x * l.pixelBytes + k)] =
            k < 3 ? grey[static_cast<size_t>(y * w + x)] : BYTE{0xFF};
  return out;
}

TEST(VisImageView, EveryLayoutIsReadInPlaceAndFindsTheCircleTheImageFinds) {
  Scene scene;
  scene.width = 61;
  scene.height = 47;
  scene.cx = 30.3;
  scene.cy = 22.8;
  scene.noise = 3;
  std::mt19937_64 rng(11);
  const std::vector<std::uint8_t> grey = Render(scene, DiscProfile(9.5, 1.0), rng);
  VisImage owned;
  ASSERT_EQ(owned.SetGrayData(grey.data(), scene.height, scene.width), 1);
  const int filter = 2;
  float ex = 0, ey = 0, er = 0;
  // The result on the image's own grey pixels is the reference that every view below must
  // reproduce.
  ASSERT_EQ(circle_center_extrt(&owned, 2, 2, 59, 45, &filter, &ex, &ey, &er), 1);

  // At width 61 the strides come to 61, 64, 183, 188 and 244 bytes.
  const Layout layouts[] = {
      {"grey, packed rows of an odd width", 1, 0},
      {"grey, rows of an odd stride", 1, 3},
      {"packed B, G, R", 3, 0},
      {"B, G, R with row padding", 3, 5},
      {"B, G, R, unused", 4, 0},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    int stride = 0;
    // Declared before the view and the copy, so the buffer outlives both; they point into it.
    const std::vector<BYTE> pixels = Lay(grey, scene.width, scene.height, l, stride);
    VisImage view;
    ASSERT_EQ(view.ViewPixels(pixels.data(), scene.height, scene.width, l.pixelBytes, stride), 1);
    EXPECT_EQ(view.ImageBits(), pixels.data()) << "no copy";
    EXPECT_EQ(view.PixelBytes(), l.pixelBytes);
    // Four-byte pixels also report 24 bits, so the bit count cannot tell them from packed B, G, R;
    // PixelBytes can.
    EXPECT_EQ(view.ImageBitCount(), l.pixelBytes == 1 ? 8 : 24);
    EXPECT_EQ(view.RowStride(), stride);
    float cx = 0, cy = 0, r = 0;
    ASSERT_EQ(circle_center_extrt(&view, 2, 2, 59, 45, &filter, &cx, &cy, &r), 1);
    // Exact equality is meant: each layout carries the same grey levels, so the search has the
    // same input and no tolerance is needed.
    EXPECT_EQ(cx, ex);
    EXPECT_EQ(cy, ey);
    EXPECT_EQ(r, er);
    // The grey conversion reads the view's pixels at their own size.
    const std::unique_ptr<VisImage> converted(create_gray_image(&view));
    ASSERT_NE(converted, nullptr);
    for (int y = 0; y < scene.height; ++y)
      for (int x = 0; x < scene.width; ++x)
        ASSERT_EQ(converted->ImageBits()[y * converted->RowStride() + x],
                  grey[static_cast<size_t>(y * scene.width + x)]);
    // A copy is a view of the same pixels.
    const std::unique_ptr<VisImage> copy(create_image(&view));
    EXPECT_EQ(copy->ImageBits(), pixels.data());
  }
}

TEST(VisImageView, BadLayoutsAreRefusedAndTheImageKept) {
  std::vector<BYTE> bits(64, 1);
  struct Case {
    const char* name;
    const BYTE* bits;
    int height, width, pixelBytes, stride;
  };
  // Each row breaks one rule and keeps the rest plausible: three pixels of 3 bytes need 9 bytes,
  // one more than the stride of 8, and 65536 rows of 32768 bytes make 2^31, one past the largest
  // 32-bit int.
  const Case cases[] = {
      {"null bits", nullptr, 2, 2, 1, 2},
      {"zero width", bits.data(), 2, 0, 1, 2},
      {"negative height", bits.data(), -1, 2, 1, 2},
      {"two bytes a pixel", bits.data(), 2, 2, 2, 4},
      {"stride shorter than a row", bits.data(), 2, 3, 3, 8},
      {"beyond the size limit", bits.data(), 1 << 16, 1 << 15, 1, 1 << 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisImage image;
    const BYTE grey[4] = {1, 2, 3, 4};
    ASSERT_EQ(image.SetGrayData(grey, 2, 2), 1);
    EXPECT_EQ(image.ViewPixels(c.bits, c.height, c.width, c.pixelBytes, c.stride), 0);
    EXPECT_EQ(image.ImageWidth(), 2);
    EXPECT_EQ(image.PixelBytes(), 1);
    // The last pixel, 4, sits at index 5 and not 3 because the image's own rows are padded to four
    // bytes: row 1 starts at 4, column 1 follows.
    EXPECT_EQ(image.ImageBits()[5], 4);
  }
}

}  // namespace
