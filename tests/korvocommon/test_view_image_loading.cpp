// Image files into vision-library images: every bitmap depth, both row
// orders, other formats, and files that are not images.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::TempPath;

// Blue comes first, matching the byte order of 24-bit and 32-bit bitmap pixels, so expected rows
// can be built member by member.
struct Bgr {
  BYTE b, g, r;
  bool operator==(const Bgr&) const = default;
};

// The test picture: 5 x 3 pixels (odd width, so rows need padding), every
// pixel different.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
// Blue depends only on x and green only on y, so a swapped axis or a flipped row order changes the
// result. Inside 5 x 3 no channel exceeds 200. The larger paint pictures rely on the casts
// wrapping modulo 256: x = 7 gives 290, stored as 34.
Bgr PixelAt(int x, int y) {
  return Bgr{static_cast<BYTE>(10 + 40 * x), static_cast<BYTE>(200 - 60 * y), static_cast<BYTE>(17 * (x + 3 * y))};
}
// A palette index per pixel, for the palette depths.
int IndexAt(int x, int y, int colours) { return (x + 2 * y) % colours; }
// A deliberately non-grey palette.
RGBQUAD PaletteEntry(int i) {
  // RGBQUAD lists blue, green, red and a reserved byte, so index 1 is blue 254, green 7, red 4.
  // The three channels differ, which exposes a reader that mixes up their order.
  return RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 3 + 1), 0};
}

// Writes a BMP of the test picture at the given depth (and size).
std::vector<BYTE> MakeBmp(int bpp, bool topDown, int width = kWidth, int height = kHeight) {
  // Depths up to 8 bits carry a full palette of 2, 16 or 256 entries; deeper ones carry none, and
  // the palette loop below then does nothing.
  const int colours = bpp <= 8 ? (1 << bpp) : 0;
  // Bitmap rows are rounded up to whole 4-byte units. Five pixels at 24 bits are 120 bits, (120 +
  // 31) / 32 = 4 units, so 16 bytes of which 15 hold pixels.
  const int stride = ((width * bpp + 31) / 32) * 4;
  const DWORD offBits = 14 + 40 + 4 * colours;
  // The zero fill matters: row padding stays zero, and the palette depths OR their indices into
  // these bytes.
  std::vector<BYTE> out(offBits + static_cast<size_t>(stride) * height, 0);

  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(out.size()), 0, 0, offBits};
  BITMAPINFOHEADER ih{};
  ih.biSize = 40;
  ih.biWidth = width;
  // A negative height is how the format marks rows stored top first.
  ih.biHeight = topDown ? -height : height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(bpp);
  ih.biCompression = BI_RGB;
  ih.biClrUsed = static_cast<DWORD>(colours);
  // The headers are copied as raw bytes: 14 for the file header, then 40 for the info header, so
  // the palette starts at byte 54.
  std::memcpy(out.data(), &fh, 14);
  std::memcpy(out.data() + 14, &ih, 40);
  for (int i = 0; i < colours; ++i) {
    const RGBQUAD q = PaletteEntry(i);
    std::memcpy(out.data() + 54 + 4 * i, &q, 4);
  }
  for (int y = 0; y < height; ++y) {
    // With three rows stored bottom-up, picture row 0 lands in file row 2 and row 2 in file row 0.
    const int fileRow = topDown ? y : height - 1 - y;
    BYTE* row = out.data() + offBits + static_cast<size_t>(stride) * fileRow;
    for (int x = 0; x < width; ++x) {
      const Bgr p = PixelAt(x, y);
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / bpp;
          // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts by 4
          // and x = 1 by 0; at 1 bit, x = 0 shifts by 7 and x = 4 by 3.
          const int shift = 8 - bpp * (x % perByte + 1);
          row[x / perByte] |= static_cast<BYTE>(IndexAt(x, y, colours) << shift);
          break;
        }
        case 16: {
          // Five bits per channel with red on top and the highest bit unused. Pixel (0, 0) is blue
          // 10, green 200, red 0, giving 25 * 32 + 1 = 801, stored low byte first as 0x21, 0x03.
          const unsigned v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
          row[2 * x] = static_cast<BYTE>(v & 0xFF);
          row[2 * x + 1] = static_cast<BYTE>(v >> 8);
          break;
        }
        default:
          row[x * (bpp / 8)] = p.b;
          row[x * (bpp / 8) + 1] = p.g;
          row[x * (bpp / 8) + 2] = p.r;
          if (bpp == 32) row[x * 4 + 3] = 0x5A;  // dropped by the reader
      }
    }
  }
  return out;
}

std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes) {
  const std::string path = TempPath(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // caller opens the path. An empty vector produces an empty file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path;
}

// The pixels of an image as packed rows (grey bytes or B, G, R), whatever
// its row padding and pixel size.
std::vector<BYTE> Packed(const VisImage& image) {
  // The header's depth gives the step between pixels and ImageBitCount the bytes worth comparing.
  // If 24-bit colour were held in 32-bit cells, the loop would step by 4 and copy 3.
  const int stored = image.ImageBitmapInfo()->bmiHeader.biBitCount / 8;
  const int used = image.ImageBitCount() / 8;
  std::vector<BYTE> out;
  for (int y = 0; y < image.ImageHeight(); ++y) {
    // Rows are read downwards from ImageBits, so a picture held upside down in memory fails the
    // comparison instead of being corrected here.
    const BYTE* row = image.ImageBits() + static_cast<size_t>(y) * image.RowStride();
    for (int x = 0; x < image.ImageWidth(); ++x) out.insert(out.end(), row + x * stored, row + x * stored + used);
  }
  return out;
}

// Works at the small picture's size only: 15 pixels, 45 bytes, without row padding, which is the
// form Packed returns.
std::vector<BYTE> ExpectedColour(const std::function<Bgr(int, int)>& pixel) {
  std::vector<BYTE> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Bgr p = pixel(x, y);
      out.insert(out.end(), {p.b, p.g, p.r});
    }
  return out;
}

// One row of the depth table. The expected pixels are a function, so they are computed when the
// test body runs and not while the table is being registered.
struct DepthCase : mensura::test::NamedRow {
  int bpp;
  bool topDown;
  int bitCount;  // of the image read
  std::function<std::vector<BYTE>()> expected;
};

// The largest index in the small picture is 4 + 2 * 2 = 8, so the modulus of 256 changes nothing
// and each grey level is simply x + 2y.
std::vector<BYTE> GreyIndices() {
  std::vector<BYTE> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out.push_back(static_cast<BYTE>(IndexAt(x, y, 256)));
  return out;
}

// Looks up the same index and palette entry that MakeBmp wrote. At 1 bit, the index (x + 2y) % 2
// alternates along a row between entries 0 and 1.
std::vector<BYTE> PaletteColours(int bpp) {
  return ExpectedColour([bpp](int x, int y) {
    const RGBQUAD q = PaletteEntry(IndexAt(x, y, 1 << bpp));
    return Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed};
  });
}

// Reproduces the loss of going through five bits: the top five are kept and their upper three are
// repeated at the bottom. 200 becomes 25, then 200 + 6 = 206; 10 becomes 8; 255 stays 255.
Bgr Expand555(Bgr p) {
  auto e = [](BYTE v) { return static_cast<BYTE>(((v >> 3) << 3) | ((v >> 3) >> 2)); };
  return Bgr{e(p.b), e(p.g), e(p.r)};
}

class LoadImageDepth : public ::testing::TestWithParam<DepthCase> {
 protected:
  void SetUp() override { EnsureGuiEnvironment(); }
};

// The case name goes into the file name, so each depth and row order writes its own file.
TEST_P(LoadImageDepth, GivesThePackedTopDownPixels) {
  const DepthCase& c = GetParam();
  const std::string path = WriteFile(std::string("depth_") + c.name + ".bmp", MakeBmp(c.bpp, c.topDown));
  VisImage* image = nullptr;
  ASSERT_EQ(CGraphicsView::LoadImageFile(&image, path.c_str()), 1);
  ASSERT_NE(image, nullptr);
  // The caller owns the image that the loader hands back, so it is deleted when the test ends.
  std::unique_ptr<VisImage> owned(image);
  EXPECT_EQ(image->ImageWidth(), kWidth);
  EXPECT_EQ(image->ImageHeight(), kHeight);
  EXPECT_EQ(image->ImageBitCount(), c.bitCount);
  EXPECT_EQ(Packed(*image), c.expected());
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, LoadImageDepth,
    ::testing::Values(
        // 8 bits: the stored index is the grey level, whatever the palette says.
        DepthCase{"Grey8BottomUp", 8, false, 8, GreyIndices}, DepthCase{"Grey8TopDown", 8, true, 8, GreyIndices},
        DepthCase{"Rgb24BottomUp", 24, false, 24, [] { return ExpectedColour(PixelAt); }},
        DepthCase{"Rgb24TopDown", 24, true, 24, [] { return ExpectedColour(PixelAt); }},
        // The fourth byte of a 32-bit pixel is dropped: the same as 24 bits.
        DepthCase{"Rgb32BottomUp", 32, false, 24, [] { return ExpectedColour(PixelAt); }},
        DepthCase{"Rgb32TopDown", 32, true, 24, [] { return ExpectedColour(PixelAt); }},
        // The other depths become colour images rather than empty ones.
        DepthCase{"Palette1", 1, false, 24, [] { return PaletteColours(1); }},
        DepthCase{"Palette4", 4, false, 24, [] { return PaletteColours(4); }},
        DepthCase{"Rgb16", 16, false, 24,
                  [] { return ExpectedColour([](int x, int y) { return Expand555(PixelAt(x, y)); }); }}),
    mensura::test::CaseName());

// A loaded file paints as the picture it holds: drawn by its bitmap object
// at the view's zooms it matches the expected pixels drawn from a packed
// 24-bit bitmap made here (an 8-bit file shows its indices as grey). Odd
// width, both row orders.
struct PaintCase {
  std::string name;
  int bpp;
  bool topDown;
  double zoom;
};
// Rows print as their names in test output.
void PrintTo(const PaintCase& row, std::ostream* os) { *os << row.name; }

// Twelve cases. Zoom is kept as a whole percentage until the last step so that names such as
// Grey8BottomUpZoom15 hold only letters and digits, as GoogleTest requires.
std::vector<PaintCase> PaintCases() {
  std::vector<PaintCase> cases;
  for (int bpp : {8, 24})
    for (bool topDown : {false, true})
      for (int zoom : {15, 100, 400})
        cases.push_back({(bpp == 8 ? "Grey8" : "Rgb24") + std::string(topDown ? "TopDown" : "BottomUp") + "Zoom" +
                             std::to_string(zoom),
                         bpp, topDown, zoom / 100.0});
  return cases;
}

class LoadedImagePaint : public ::testing::TestWithParam<PaintCase> {
 protected:
  void SetUp() override { EnsureGuiEnvironment(); }
};

TEST_P(LoadedImagePaint, ShowsTheFilesPixels) {
  const PaintCase& c = GetParam();
  // At 67 pixels, 8-bit rows need 1 byte of padding and 24-bit rows need 3. At zoom 4 the picture
  // ends at (3 + 67) * 4 = 280 by (2 + 41) * 4 = 172, still inside the canvas.
  constexpr int w = 67, h = 41, canvasW = 300, canvasH = 200;
  const std::string path = WriteFile("paint_" + c.name + ".bmp", MakeBmp(c.bpp, c.topDown, w, h));
  VisImage* loaded = nullptr;
  ASSERT_EQ(CGraphicsView::LoadImageFile(&loaded, path.c_str()), 1);
  std::unique_ptr<VisImage> image(loaded);
  // The rectangle is exactly the image's size, one logical unit per pixel, and starts at (3, 2)
  // like the reference drawing below. The two must stay in step.
  CDrawBitMap obj(CRect(3, 2, 3 + w, 2 + h), image.get());
  EXPECT_EQ(obj.GetImage()->ImageBits(), image->ImageBits()) << "the object's copy shares the pixels";

  // Both pictures go through this one function, so canvas, mapping and zoom are the same and a
  // difference can only come from the drawing call.
  auto paint = [&](const std::function<void(CDC&)>& draw) {
    CDC dc;
    CBitmap bitmap;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, canvasW, canvasH));
    dc.SelectObject(&bitmap);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1920, 1080);
    // The zoom is the ratio of viewport to window extent: at 0.15 it is 288 / 1920 and 162 / 1080.
    dc.SetViewportExt(static_cast<int>(1920 * c.zoom), static_cast<int>(1080 * c.zoom));
    draw(dc);
    // Pixels are read back in device coordinates; under the zoomed mapping GetPixel would scale x
    // and y.
    dc.SetMapMode(MM_TEXT);
    std::vector<COLORREF> out;
    for (int y = 0; y < canvasH; ++y)
      for (int x = 0; x < canvasW; ++x) out.push_back(dc.GetPixel(x, y));
    return out;
  };
  const std::vector<COLORREF> shown = paint([&](CDC& dc) { obj.Draw(&dc); });

  // The expected picture as packed, bottom-up 24-bit rows.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The largest index here is 66 + 2 * 40 = 146, so the grey ramp does not wrap.
      const Bgr p = c.bpp == 8 ? Bgr{BYTE(IndexAt(x, y, 256)), BYTE(IndexAt(x, y, 256)), BYTE(IndexAt(x, y, 256))}
                               : PixelAt(x, y);
      BYTE* px = bits.data() + static_cast<size_t>(h - 1 - y) * stride + 3 * x;
      px[0] = p.b;
      px[1] = p.g;
      px[2] = p.r;
    }
  BITMAPINFO info{};
  // The positive height declares bottom-up rows, matching the h - 1 - y used to fill them.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const std::vector<COLORREF> expected = paint([&](CDC& dc) {
    // This mode drops surplus rows and columns without blending them, so the picture shrunk to 15
    // % can be compared exactly.
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(3, 2, w, h, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  });
  // Counting the pixels that are not black in the expected picture keeps two blank canvases from
  // passing as a match.
  int differ = 0, inked = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    differ += shown[i] != expected[i];
    inked += expected[i] != 0;
  }
  EXPECT_GT(inked, 0);
  EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadedImagePaint, ::testing::ValuesIn(PaintCases()), mensura::test::CaseName());

// PNG is lossless, so the pixels can be compared exactly with the same expected bytes as the
// 24-bit bitmaps.
TEST(LoadImageFile, ReadsOtherFormatsQtKnows) {
  EnsureGuiEnvironment();
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Bgr p = PixelAt(x, y);
      picture.setPixel(x, y, qRgb(p.r, p.g, p.b));
    }
  const std::string path = TempPath("picture.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));

  VisImage* image = nullptr;
  ASSERT_EQ(CGraphicsView::LoadImageFile(&image, path.c_str()), 1);
  std::unique_ptr<VisImage> owned(image);
  EXPECT_EQ(image->ImageBitCount(), 24);
  EXPECT_EQ(Packed(*image), ExpectedColour(PixelAt));
}

TEST(LoadImageFile, FilesThatAreNotImagesReturnZeroAndLeaveTheOutputAlone) {
  EnsureGuiEnvironment();
  // The complete file is 54 + 3 * 16 = 102 bytes. The first 54 are headers without any pixels, and
  // cutting 20 from the end loses one whole row and part of another.
  const std::vector<BYTE> good = MakeBmp(24, false);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty", WriteFile("empty.bmp", {})},
      {"text", WriteFile("text.bmp", std::vector<BYTE>{'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e', '\n'})},
      {"header only", WriteFile("header.bmp", std::vector<BYTE>(good.begin(), good.begin() + 54))},
      {"truncated pixels", WriteFile("truncated.bmp", std::vector<BYTE>(good.begin(), good.end() - 20))},
      {"missing", TempPath("does_not_exist.bmp")},
      {"directory", std::filesystem::temp_directory_path().string()},
  };
  for (const auto& [name, path] : files) {
    // The output starts at a known object and not at null, so a loader that resets it to null on
    // failure is caught too.
    VisImage sentinel;
    VisImage* image = &sentinel;
    EXPECT_EQ(CGraphicsView::LoadImageFile(&image, path.c_str()), 0) << name;
    EXPECT_EQ(image, &sentinel) << name;
  }
  // A null path and a null output pointer must also return 0.
  VisImage* image = nullptr;
  EXPECT_EQ(CGraphicsView::LoadImageFile(&image, nullptr), 0);
  EXPECT_EQ(CGraphicsView::LoadImageFile(nullptr, files[1].second.c_str()), 0);
}

}  // namespace
