// CImage: bitmap files keep their own depth and row order; other formats open
// through Qt's reader; failures leave an empty image.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mensura/platform/image_file.h"
#include "mensura/platform/trace.h"

namespace {

// Picture used by every file: index (or grey level) 3x + 40y + 1 at (x, y).
constexpr int kW = 7, kH = 5;
int Value(int x, int y) { return 3 * x + 40 * y + 1; }

// A bitmap file of the given depth; 1/4/8 bits use a palette whose entries are not a grey ramp.
std::vector<char> BitmapFile(int bpp, bool topDown) {
  const int stride = ((kW * bpp + 31) / 32) * 4;
  const int colours = bpp <= 8 ? (1 << bpp) : 0;
  const int offBits = 14 + 40 + 4 * colours;
  std::vector<char> f(static_cast<size_t>(offBits + stride * kH), 0);
  auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&f[static_cast<size_t>(at)], &v, 4); };
  auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&f[static_cast<size_t>(at)], &v, 2); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size()));
  put32(10, static_cast<std::uint32_t>(offBits));
  put32(14, 40);
  put32(18, kW);
  put32(22, static_cast<std::uint32_t>(topDown ? -kH : kH));
  put16(26, 1);
  put16(28, static_cast<std::uint16_t>(bpp));
  for (int i = 0; i < colours; ++i) {
    const unsigned char bgr[4] = {static_cast<unsigned char>(255 - i), static_cast<unsigned char>(i * 2),
                                  static_cast<unsigned char>(i / 2), 0};
    std::memcpy(&f[static_cast<size_t>(54 + 4 * i)], bgr, 4);
  }
  for (int y = 0; y < kH; ++y) {
    char* row = &f[static_cast<size_t>(offBits + (topDown ? y : kH - 1 - y) * stride)];
    for (int x = 0; x < kW; ++x) {
      const int v = Value(x, y);
      switch (bpp) {
        case 1:
          row[x / 8] = static_cast<char>(row[x / 8] | ((v & 1) << (7 - x % 8)));
          break;
        case 4:
          row[x / 2] = static_cast<char>(row[x / 2] | ((v & 15) << ((x & 1) ? 0 : 4)));
          break;
        case 8:
          row[x] = static_cast<char>(v);
          break;
        case 16: {
          const std::uint16_t p = static_cast<std::uint16_t>(((v & 31) << 10) | (((v >> 1) & 31) << 5) | 7);
          std::memcpy(row + 2 * x, &p, 2);
          break;
        }
        default: {  // 24, 32
          const int bytes = bpp / 8;
          row[x * bytes] = static_cast<char>(v);
          row[x * bytes + 1] = static_cast<char>(v + 1);
          row[x * bytes + 2] = static_cast<char>(v + 2);
          break;
        }
      }
    }
  }
  return f;
}

class ImageFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The picture as the view reads it: rows from the top with the pitch's sign, bytes per pixel.
  static std::vector<unsigned char> Rows(const CImage& img, int bytesPerPixel) {
    std::vector<unsigned char> out;
    const auto* top = static_cast<const unsigned char*>(img.GetBits());
    for (int r = 0; r < img.GetHeight(); ++r)
      for (int c = 0; c < img.GetWidth() * bytesPerPixel; ++c)
        out.push_back(top[static_cast<std::ptrdiff_t>(r) * img.GetPitch() + c]);
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(ImageFiles, BitmapsReportTheirOwnDepth) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    CImage img;
    const std::string name = std::to_string(bpp) + "bit.bmp";
    ASSERT_EQ(img.Load(Write(name, BitmapFile(bpp, false)).c_str()), S_OK) << bpp;
    EXPECT_EQ(img.GetBPP(), bpp);
    EXPECT_EQ(img.GetWidth(), kW);
    EXPECT_EQ(img.GetHeight(), kH);
    EXPECT_EQ(img.GetPitch(), -(((kW * bpp + 31) / 32) * 4)) << "bottom-up rows give a negative pitch";
  }
}

TEST_F(ImageFiles, EightBitsGiveThePaletteIndices) {
  CImage up, down;
  ASSERT_EQ(up.Load(Write("up.bmp", BitmapFile(8, false)).c_str()), S_OK);
  ASSERT_EQ(down.Load(Write("down.bmp", BitmapFile(8, true)).c_str()), S_OK);
  EXPECT_LT(up.GetPitch(), 0);
  EXPECT_GT(down.GetPitch(), 0);
  const std::vector<unsigned char> rows = Rows(up, 1);
  EXPECT_EQ(rows, Rows(down, 1));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(rows[static_cast<size_t>(y * kW + x)], Value(x, y)) << x << "," << y;
  EXPECT_EQ(up.GetMaxColorTableEntries(), 256);
  RGBQUAD entry{};
  up.GetColorTable(10, 1, &entry);
  EXPECT_EQ(entry.rgbBlue, 245);
  EXPECT_EQ(entry.rgbGreen, 20);
}

TEST_F(ImageFiles, ThirtyTwoBitsCarryTheSameColoursAsTwentyFour) {
  CImage rgb, rgbx;
  ASSERT_EQ(rgb.Load(Write("c24.bmp", BitmapFile(24, false)).c_str()), S_OK);
  ASSERT_EQ(rgbx.Load(Write("c32.bmp", BitmapFile(32, true)).c_str()), S_OK);
  const std::vector<unsigned char> a = Rows(rgb, 3), b = Rows(rgbx, 4);
  for (int i = 0; i < kW * kH; ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(a[static_cast<size_t>(3 * i + k)], b[static_cast<size_t>(4 * i + k)]);
    EXPECT_EQ(a[static_cast<size_t>(3 * i)], Value(i % kW, i / kW));  // blue first
  }
}

TEST_F(ImageFiles, OtherFormatsOpenThroughQt) {
  struct Row {
    const char* name;
    QImage::Format format;
    int bpp;
  } rows[] = {{"grey.png", QImage::Format_Grayscale8, 8},
              {"colour.png", QImage::Format_RGB32, 24},
              {"alpha.png", QImage::Format_ARGB32, 32},
              {"colour.jpg", QImage::Format_RGB32, 24}};
  for (const Row& r : rows) {
    QImage q(kW, kH, r.format);
    q.fill(QColor(10, 200, 30, 128));
    const QString path = dir.filePath(r.name);
    ASSERT_TRUE(q.save(path)) << r.name;
    CImage img;
    ASSERT_EQ(img.Load(path.toUtf8().constData()), S_OK) << r.name;
    EXPECT_EQ(img.GetBPP(), r.bpp) << r.name;
    EXPECT_GT(img.GetPitch(), 0) << r.name;
  }
}

TEST_F(ImageFiles, FailuresLeaveAnEmptyImage) {
  CImage img;
  ASSERT_EQ(img.Load(Write("ok.bmp", BitmapFile(8, false)).c_str()), S_OK);
  EXPECT_EQ(img.Load(dir.filePath("missing.bmp").toUtf8().constData()), E_FAIL);
  EXPECT_TRUE(img.IsNull());
  EXPECT_EQ(img.GetBits(), nullptr);
  EXPECT_EQ(img.GetPitch(), 0);
  std::vector<char> truncated = BitmapFile(24, false);
  truncated.resize(60);
  EXPECT_EQ(img.Load(Write("cut.bmp", truncated).c_str()), E_FAIL);
  EXPECT_EQ(img.Load(Write("noise.bmp", std::vector<char>(300, 'x')).c_str()), E_FAIL);
  EXPECT_EQ(img.Load(nullptr), E_FAIL);
  EXPECT_TRUE(img.IsNull());
}

// A bitmap file with an info header, a colour table and the given pixel bytes.
std::vector<char> Bitmap(int width, int height, int bpp, std::uint32_t compression, const std::vector<char>& pixels) {
  const int colours = bpp <= 8 ? (1 << bpp) : 0;
  const int offBits = 14 + 40 + 4 * colours;
  std::vector<char> f(static_cast<size_t>(offBits), 0);
  auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&f[static_cast<size_t>(at)], &v, 4); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(offBits + pixels.size()));
  put32(10, static_cast<std::uint32_t>(offBits));
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = static_cast<char>(bpp);
  put32(30, compression);
  put32(34, static_cast<std::uint32_t>(pixels.size()));
  for (int i = 0; i < colours; ++i) f[static_cast<size_t>(54 + 4 * i + 1)] = static_cast<char>(i);  // green = index
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// A run-length encoded picture of width x rows, bottom row first: each row
// holds a run, a few pixels stored as they are and, on every third row, a
// jump of one pixel to the right; the stream ends with its end mark.
std::vector<char> RunLengthRows(int width, int rows, bool fourBits, bool endMark = true) {
  std::vector<char> s;
  auto put = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) s.push_back(static_cast<char>(b));
  };
  for (int y = 0; y < rows; ++y) {
    const int v = fourBits ? y % 16 : y;
    const int pair = fourBits ? (v << 4) | v : v;
    put({width - 4, pair});  // a run
    // Three pixels stored as they are, padded to a 16-bit boundary.
    if (fourBits)
      put({0, 3, pair, pair});
    else
      put({0, 3, pair, pair, pair, 0});
    if (y % 3 == 0) put({0, 2, 1, 0});  // jump one pixel right
    put({0, 0});                        // end of row
  }
  if (endMark) put({0, 1});
  return s;
}

// CRC of a PNG chunk (type and data).
std::uint32_t Crc32(const std::vector<unsigned char>& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG file declaring a width x height 8-bit picture of the given colour
// type (2 colour, 0 grey) whose pixel data is one short zlib stream: enough
// to be refused by its size, too little to be decoded.
std::vector<char> PngHeader(std::uint32_t width, std::uint32_t height, int colourType) {
  std::vector<char> f = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  auto be32 = [](std::vector<unsigned char>& v, std::uint32_t x) {
    for (int k = 3; k >= 0; --k) v.push_back(static_cast<unsigned char>(x >> (8 * k)));
  };
  std::vector<unsigned char> out;
  auto chunk = [&](std::vector<unsigned char> typeAndData) {
    be32(out, static_cast<std::uint32_t>(typeAndData.size() - 4));
    out.insert(out.end(), typeAndData.begin(), typeAndData.end());
    be32(out, Crc32(typeAndData));
  };
  std::vector<unsigned char> header = {'I', 'H', 'D', 'R'};
  be32(header, width);
  be32(header, height);
  header.insert(header.end(), {8, static_cast<unsigned char>(colourType), 0, 0, 0});
  chunk(header);
  chunk({'I', 'D', 'A', 'T', 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk({'I', 'E', 'N', 'D'});
  f.insert(f.end(), out.begin(), out.end());
  return f;
}

// Captures the trace lines of one load.
struct TraceLines {
  std::string text;
  mensura::TraceSink previous;
  TraceLines() : previous(mensura::SetTraceSink([this](const std::string& line) { text += line; })) {}
  ~TraceLines() { mensura::SetTraceSink(previous); }
};

// Files that declare more than they hold, or more than a load may allocate,
// are refused before anything is decoded (the trace says which check did it).
// The bound counts bytes, not pixels.
TEST_F(ImageFiles, OversizedAndUnfinishedFilesAreRefusedBeforeDecoding) {
  std::vector<char> core = {'B', 'M', 31, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0};  // 31 bytes declaring 4099 x 18723
  core.insert(core.end(), {12, 0, 0, 0, '\x03', '\x10', '\x23', '\x49', 1, 0, 24, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(core.size(), 31u);
  std::vector<char> rle4 = Bitmap(8000, 8000, 4, 2, {'\xff', '\x11'});  // 120 bytes
  ASSERT_EQ(rle4.size(), 120u);
  std::vector<char> rle8 = Bitmap(64, 32, 8, 1, RunLengthRows(64, 32, false));
  rle8.resize(rle8.size() - 40);  // cut inside the last rows
  const std::vector<char> noEnd = Bitmap(64, 32, 8, 1, RunLengthRows(64, 31, false, false));
  const std::vector<char> fuzzedBitmap = {'B', 'M', 'M', 'M',    'M', 'M', 'M',    'M', ']', 'M', '%', 'M',
                                          0,   0,   '`', '\x80', 0,   8,   '0',    'q', 'M', 'M', 'M', 'M',
                                          'M', 'M', 'M', 0,      1,   0,   '\xf3', 0,   0,   0,   0};
  // From the fuzzer: an info header of size 0, which Qt reads as a core one,
  // declaring 29273 x 2050 at one bit with its pixels past the file's end.
  const std::vector<char> sizeZeroHeader = {'B', 'M', '\xa6', 4, 0, 0, 0,   2,   0,      3,      10,    '6',
                                            4,   0,   0,      0, 0, 0, 'Y', 'r', '\xfe', '\xf7', 1,     0,
                                            1,   0,   0,      0, 0, 0, 0,   'Y', 'r',    '\xff', '\xff'};
  // The same, from the fuzzer too, with an info header size of 0xfffe7ffe: 3327 x 2137 to Qt.
  const std::vector<char> sizeHugeHeader = {
      'B',    'M',    '\xa6', 4, 0, 0, 2, 0, 3, '\x0a', 0,   '6', 4, 0, '\xfe', '\x7f', '\xfe', '\xff', '\xff', '\x0c',
      '\xa7', '\xf7', 1,      0, 1, 0, 0, 0, 4, 0,      '5', 4,   0, 1, '\x28', 'B',    'M',    0,      '\xff'};
  const long long side = 8193;  // just beyond the bound in colour: 8193 x 8193 x 4 bytes
  static_assert(8193LL * 8193 * 4 > CImage::kMaxLoadBytes && 8192LL * 8192 * 4 <= CImage::kMaxLoadBytes);
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
  } cases[] = {
      {"31-byte bitmap of 4099 x 18723", core, "shorter than its header says"},
      {"120-byte 4-bit run-length bitmap of 8000 x 8000", rle4, "shorter than its header says"},
      {"8-bit run-length bitmap cut short", rle8, "shorter than its header says"},
      {"8-bit run-length bitmap that stops a row early", noEnd, "shorter than its header says"},
      {"PNG of 11000 x 11000 in colour", PngHeader(11000, 11000, 2), "refused before decoding"},
      {"PNG just beyond the bound", PngHeader(side, side, 2), "refused before decoding"},
      // The same size in grey needs a quarter: it reaches the decoder, which finds no pixels.
      {"grey PNG within the bound", PngHeader(side, side, 0), "cannot read"},
      // A header from the fuzzer whose byte counts overflow 64 bits when multiplied.
      {"35-byte bitmap whose sides overflow 64-bit byte counts", fuzzedBitmap, nullptr},
      {"35-byte bitmap with an info header of size 0", sizeZeroHeader, "bitmap header of unknown size"},
      {"39-byte bitmap with an info header of size 0xfffe7ffe", sizeHugeHeader, "bitmap header of unknown size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImage img;
    TraceLines trace;
    EXPECT_EQ(img.Load(Write("big.img", c.bytes).c_str()), E_FAIL);
    EXPECT_TRUE(img.IsNull());
    if (c.reason) {
      EXPECT_NE(trace.text.find(c.reason), std::string::npos) << trace.text;
    }
  }
}

// Run-length files whose codes finish the picture open, with the pixels
// their codes give.
TEST_F(ImageFiles, FinishedRunLengthFilesOpen) {
  for (bool fourBits : {false, true}) {
    SCOPED_TRACE(fourBits ? "4 bits" : "8 bits");
    const int w = 20, rows = 12;
    for (bool endMark : {true, false}) {
      CImage img;
      const auto bytes = Bitmap(w, rows, fourBits ? 4 : 8, fourBits ? 2 : 1, RunLengthRows(w, rows, fourBits, endMark));
      if (img.Load(Write("rle.bmp", bytes).c_str()) != S_OK) {
        // Without its end mark the stream finishes the picture too; the
        // decoder may still want the mark.
        EXPECT_FALSE(endMark);
        continue;
      }
      EXPECT_EQ(img.GetBPP(), fourBits ? 4 : 8);
      ASSERT_EQ(img.GetWidth(), w);
      // Bottom row first in the file: picture row r holds file row rows-1-r,
      // whose run and stored pixels all have the value of that row.
      for (int r = 0; r < rows; ++r) {
        const auto* row = static_cast<const unsigned char*>(img.GetBits()) + r * img.GetPitch();
        const int v = fourBits ? (rows - 1 - r) % 16 : rows - 1 - r;
        for (int x : {0, w - 5, w - 4, w - 2}) {
          const int got = fourBits ? (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15 : row[x];
          EXPECT_EQ(got, v) << "row " << r << " column " << x;
        }
      }
    }
  }
}

// What a load of an 8-, 24- or 32-bit file hands on is the decoder's buffer
// itself; other depths become colour in one conversion.
TEST_F(ImageFiles, PixelsAreSharedWithTheDecoder) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    CImage img;
    ASSERT_EQ(img.Load(Write("p.bmp", BitmapFile(bpp, false)).c_str()), S_OK);
    ImagePixels a, b;
    ASSERT_TRUE(img.GetPixels(a));
    ASSERT_TRUE(img.GetPixels(b));
    EXPECT_EQ(a.bitCount, bpp == 8 ? 8 : 32);
    EXPECT_EQ(a.width, kW);
    EXPECT_EQ(a.height, kH);
    EXPECT_EQ(a.stride % 4, 0);
    EXPECT_EQ(a.bits == b.bits, bpp == 8 || bpp >= 24) << "shared, not copied";
    if (bpp == 8 || bpp == 24 || bpp == 32) {
      const std::vector<unsigned char> rows = Rows(img, bpp / 8);
      // Row by row the same values as the file's own layout.
      const int bytes = bpp / 8, stored = a.bitCount / 8;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          for (int k = 0; k < std::min(bytes, 3); ++k)
            ASSERT_EQ(a.bits.get()[y * a.stride + x * stored + k], rows[static_cast<size_t>((y * kW + x) * bytes + k)]);
    }
  }
}

// Plain uncompressed 24-bit bitmaps are read without Qt's reader; they must
// give the very pixels Qt's reader gives, whatever the row padding (widths
// 1 to 8 cover all four), the row order, the header's size, a gap or a colour
// table before the rows, or rows longer than one read. A byte short is refused.
TEST_F(ImageFiles, PlainColourBitmapsGiveQtsPixels) {
  struct Case {
    int width, height;
    bool topDown;
    std::uint32_t infoSize;
    int gap;  // bytes between the headers and the rows
  };
  const Case cases[] = {{1, 3, false, 40, 0},     {2, 3, true, 40, 0},     {3, 4, false, 40, 0},
                        {4, 2, true, 40, 0},      {5, 5, false, 108, 0},   {6, 3, true, 124, 0},
                        {7, 9, false, 40, 8},     {8, 2, true, 124, 12},   {13, 17, false, 40, 0},
                        {333, 41, true, 40, 0},   {1001, 7, false, 40, 0}, {65537, 2, false, 40, 0},
                        {65539, 3, true, 108, 4}, {70001, 2, false, 40, 0}};
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>(seed >> 16);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.topDown ? " top-down" : " bottom-up") +
                 ", header " + std::to_string(c.infoSize) + ", gap " + std::to_string(c.gap));
    const int stride = ((c.width * 3 + 3) / 4) * 4;
    const int offBits = 14 + static_cast<int>(c.infoSize) + c.gap;
    std::vector<char> f(static_cast<size_t>(offBits), 0);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&f[static_cast<size_t>(at)], &v, 4); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(offBits + stride * c.height));
    put32(10, static_cast<std::uint32_t>(offBits));
    put32(14, c.infoSize);
    put32(18, static_cast<std::uint32_t>(c.width));
    put32(22, static_cast<std::uint32_t>(c.topDown ? -c.height : c.height));
    f[26] = 1;
    f[28] = 24;
    if (c.gap >= 8) {
      put32(46, static_cast<std::uint32_t>(c.gap / 4));  // a colour table the rows do not use
      for (int i = 14 + static_cast<int>(c.infoSize); i < offBits; ++i) f[static_cast<size_t>(i)] = next();
    }
    // Every byte of the rows set, padding included: padding is no pixel.
    for (int i = 0; i < stride * c.height; ++i) f.push_back(next());
    const std::string path = Write("plain.bmp", f);

    QImageReader reader(QString::fromStdString(path));
    const QImage qt = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
    CImage img;
    ASSERT_EQ(img.Load(path.c_str()), S_OK);
    EXPECT_EQ(img.GetBPP(), 24);
    EXPECT_EQ(img.GetPitch(), c.topDown ? stride : -stride);
    ImagePixels pixels;
    ASSERT_TRUE(img.GetPixels(pixels));
    ASSERT_EQ(pixels.width, qt.width());
    ASSERT_EQ(pixels.height, qt.height());
    long differ = 0;
    for (int y = 0; y < qt.height(); ++y)
      differ += std::memcmp(pixels.bits.get() + static_cast<std::ptrdiff_t>(y) * pixels.stride, qt.constScanLine(y),
                            static_cast<size_t>(qt.width()) * 4) != 0;
    EXPECT_EQ(differ, 0) << "rows that differ from Qt's";

    f.pop_back();
    TraceLines trace;
    EXPECT_EQ(img.Load(Write("plain.bmp", f).c_str()), E_FAIL);
    EXPECT_NE(trace.text.find("shorter than its header says"), std::string::npos) << trace.text;
  }
}

}  // namespace
