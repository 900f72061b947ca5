// VisImage: the padded, top-down DIB it keeps for StretchDIBits, refusal of
// bad data, shared and copied pixels, and the BT.601 grey conversion.
#include <gtest/gtest.h>
#include <mensura/korvovis/image.h>

#include <memory>
#include <vector>

namespace {

// EXPECT is used because ASSERT needs a function that returns void, so a failed load is recorded
// and the test still gets its image. The bytes are h tightly packed rows of w, height passed
// before width, so px must hold at least h * w of them.
std::unique_ptr<VisImage> Gray(const std::vector<BYTE>& px, int h, int w) {
  auto image = std::make_unique<VisImage>();
  EXPECT_EQ(image->SetGrayData(px.data(), h, w), 1);
  return image;
}

TEST(VisImage, GreyRowsArePaddedTopDownWithAGreyPalette) {
  // 3 x 2 grey: rows of 3 bytes padded to 4.
  const auto image = Gray({1, 2, 3, 4, 5, 6}, 2, 3);
  EXPECT_EQ(image->ImageWidth(), 3);
  EXPECT_EQ(image->ImageHeight(), 2);
  EXPECT_EQ(image->ImageBitCount(), 8);
  EXPECT_EQ(image->RowStride(), 4);
  const BYTE* bits = image->ImageBits();
  ASSERT_NE(bits, nullptr);
  // Rows are compared apart because the padding byte at index 3 has no promised value; the second
  // row starts one stride in, at byte 4.
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 3), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(std::vector<BYTE>(bits + 4, bits + 7), (std::vector<BYTE>{4, 5, 6}));

  const BITMAPINFO* info = image->ImageBitmapInfo();
  ASSERT_NE(info, nullptr);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, -2);  // top-down
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biClrUsed, 256u);
  // Stride 4 times 2 rows: the size includes the padding, not just the 6 pixel bytes.
  EXPECT_EQ(h.biSizeImage, 8u);
  const RGBQUAD* palette = info->bmiColors;
  // An 8-bit DIB pixel is an index into the palette, so entry i must be the grey (i, i, i) for a
  // byte to be shown as its own brightness. Both ends, a low value and the middle are sampled.
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(palette[i].rgbRed, i);
    EXPECT_EQ(palette[i].rgbGreen, i);
    EXPECT_EQ(palette[i].rgbBlue, i);
  }
}

TEST(VisImage, ColourRowsKeepBgrOrderInFourBytesAPixel) {
  // 3 x 2 colour: each B, G, R triple takes four bytes, so a row is 12.
  const std::vector<BYTE> px = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35};
  VisImage image;
  ASSERT_EQ(image.SetRGBData(px.data(), 2, 3), 1);
  EXPECT_EQ(image.ImageBitCount(), 24);
  EXPECT_EQ(image.RowStride(), 12);
  // The image reports 24 bits while its header says 32: the first counts the three colour
  // channels, the second the four stored bytes, which GDI needs to step through a row correctly.
  EXPECT_EQ(image.ImageBitmapInfo()->bmiHeader.biBitCount, 32);
  EXPECT_EQ(image.ImageBitmapInfo()->bmiHeader.biHeight, -2);
  EXPECT_EQ(image.ImageBitmapInfo()->bmiHeader.biSizeImage, 24u);
  const BYTE* bits = image.ImageBits();
  // Source pixels are 3 bytes apart and stored ones 4. Pixel 4 is read from px[12..14] = 14, 24,
  // 34 and expected at bits[16..18]. One flat index works across both rows because 3 pixels fill
  // the 12-byte stride exactly; the fourth byte of a pixel is not checked.
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(bits[4 * i + k], px[static_cast<size_t>(3 * i + k)]) << i << "," << k;
}

TEST(VisImage, SharedBitsAreTakenWithoutACopyAndCheckedFirst) {
  const auto buffer = std::make_shared<std::vector<BYTE>>(std::vector<BYTE>(64, 7));
  // The aliasing constructor shares ownership of the vector but points at its bytes, so the pixels
  // live as long as some holder of this pointer does.
  const std::shared_ptr<const BYTE> bits(buffer, buffer->data());
  struct Case {
    const char* name;
    std::shared_ptr<const BYTE> bits;
    int height, width, bitCount, stride;
    int result;
  };
  // Accepted rows stay inside the 64-byte buffer: 4 rows of 16, or 2 of 32. A colour row of 3
  // pixels needs 12 bytes, so stride 8 fails; stride 6 would hold 3 grey pixels but breaks the
  // 4-byte alignment of DIB rows. The last case asks for 2^31 bytes, one more than an int can
  // hold.
  const Case cases[] = {
      {"grey", bits, 4, 13, 8, 16, 1},
      {"colour", bits, 2, 3, 24, 12, 1},
      {"stride beyond the row", bits, 2, 3, 24, 32, 1},
      {"null bits", nullptr, 2, 2, 8, 4, 0},
      {"stride too small for colour", bits, 2, 3, 24, 8, 0},
      {"stride not a multiple of 4", bits, 2, 3, 8, 6, 0},
      {"unknown bit count", bits, 2, 3, 32, 12, 0},
      {"zero height", bits, 0, 3, 8, 4, 0},
      {"beyond the size limit", bits, 1 << 16, 1 << 15, 8, 1 << 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh 2 x 2 image per case gives a refusal something to preserve: byte 5 is row 1, column
    // 1 at stride 4, which holds 4.
    const auto image = Gray({1, 2, 3, 4}, 2, 2);
    EXPECT_EQ(image->ShareBits(c.bits, c.height, c.width, c.bitCount, c.stride), c.result);
    if (c.result) {
      EXPECT_EQ(image->ImageBits(), buffer->data()) << "no copy";
      EXPECT_EQ(image->RowStride(), c.stride);
      EXPECT_EQ(image->ImageBitCount(), c.bitCount);
      const std::unique_ptr<VisImage> copy(create_image(image.get()));
      EXPECT_EQ(copy->ImageBits(), buffer->data()) << "copies share the pixels";
    } else {
      EXPECT_EQ(image->ImageWidth(), 2);
      EXPECT_EQ(image->ImageBits()[5], 4);
    }
  }
}

// A null source gives an empty image here, not a null pointer, unlike create_gray_image. The
// header exists even without pixels, so it can be read before any data is set.
TEST(VisImage, EmptyImageHasAZeroSizeHeaderAndNoBits) {
  const std::unique_ptr<VisImage> image(create_image(nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->ImageWidth(), 0);
  EXPECT_EQ(image->ImageHeight(), 0);
  EXPECT_EQ(image->ImageBitCount(), 0);
  EXPECT_EQ(image->ImageBits(), nullptr);
  ASSERT_NE(image->ImageBitmapInfo(), nullptr);
  EXPECT_EQ(image->ImageBitmapInfo()->bmiHeader.biWidth, 0);
  EXPECT_EQ(image->ImageBitmapInfo()->bmiHeader.biHeight, 0);
}

TEST(VisImage, BadDataIsRefusedAndTheImageKept) {
  const std::vector<BYTE> px(16, 9);
  struct Case {
    const char* name;
    const BYTE* data;
    int height, width;
  };
  // In the last case 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so a limit
  // tested on such a product would let it through.
  const Case cases[] = {
      {"null data", nullptr, 2, 2},         {"zero height", px.data(), 0, 2},
      {"zero width", px.data(), 2, 0},      {"negative height", px.data(), -2, 2},
      {"negative width", px.data(), 2, -2}, {"beyond the size limit", px.data(), 1 << 16, 1 << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Gray({1, 2, 3, 4}, 2, 2);
    EXPECT_EQ(image->SetGrayData(c.data, c.height, c.width), 0);
    // Both setters run on the same image, which works because the first refusal must already have
    // left it unchanged.
    EXPECT_EQ(image->SetRGBData(c.data, c.height, c.width), 0);
    EXPECT_EQ(image->ImageWidth(), 2);
    EXPECT_EQ(image->ImageBitCount(), 8);
    EXPECT_EQ(image->ImageBits()[5], 4);
  }
}

TEST(VisImage, CopiesStayIndependent) {
  auto source = Gray({1, 2, 3, 4}, 2, 2);
  const std::unique_ptr<VisImage> copy(create_image(source.get()));
  ASSERT_NE(copy, nullptr);
  const std::vector<BYTE> other = {9, 9, 9, 9, 9, 9};
  // The source first gets other pixels and another width, then is destroyed, so the copy must
  // depend neither on its current contents nor on its lifetime.
  source->SetGrayData(other.data(), 2, 3);
  source.reset();
  EXPECT_EQ(copy->ImageWidth(), 2);
  EXPECT_EQ(copy->ImageBitmapInfo()->bmiHeader.biWidth, 2);
  EXPECT_EQ(copy->ImageBits()[0], 1);
  EXPECT_EQ(copy->ImageBits()[5], 4);
}

TEST(VisImage, GreyImageUsesRoundedBt601Weights) {
  struct Case {
    BYTE b, g, r, grey;
  };
  // 0.299 R + 0.587 G + 0.114 B, rounded half up.
  const Case cases[] = {
      {0, 0, 255, 76},                                          // 76.245
      {0, 255, 0, 150},                                         // 149.685
      {255, 0, 0, 29},                                          // 29.07
      {255, 255, 255, 255}, {0, 0, 0, 0}, {100, 50, 200, 101},  // 59.8 + 29.35 + 11.4 = 100.55
      {250, 0, 0, 29},                                          // exactly 28.5: halves round up
  };
  std::vector<BYTE> px;
  for (const Case& c : cases) px.insert(px.end(), {c.b, c.g, c.r});
  VisImage colour;
  // All cases sit in a single row, one pixel each, so no padding falls between them and grey byte
  // i belongs to case i.
  ASSERT_EQ(colour.SetRGBData(px.data(), 1, static_cast<int>(std::size(cases))), 1);
  const std::unique_ptr<VisImage> grey(create_gray_image(&colour));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->ImageBitCount(), 8);
  EXPECT_EQ(grey->ImageWidth(), colour.ImageWidth());
  EXPECT_EQ(grey->ImageHeight(), 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(grey->ImageBits()[i], cases[i].grey) << "pixel " << i;
}

TEST(VisImage, GreyImageOfGreyIsACopyAndOfNothingIsNull) {
  const auto source = Gray({7, 8, 9, 10}, 2, 2);
  const std::unique_ptr<VisImage> grey(create_gray_image(source.get()));
  ASSERT_NE(grey, nullptr);
  // A distinct object is required even when nothing needs converting: both pointers own what they
  // hold, and one shared object would be deleted twice.
  EXPECT_NE(grey.get(), source.get());
  EXPECT_EQ(grey->ImageBitCount(), 8);
  EXPECT_EQ(grey->ImageBits()[4], 9);
  EXPECT_EQ(create_gray_image(nullptr), nullptr);
}

}  // namespace
