// CImage: bitmap files keep their own depth and row order; other formats open
// through Qt's reader; failures leave an empty image.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "mensura/platform/image_file.h"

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
    ASSERT_EQ(img.Load(Write("d" + std::to_string(bpp) + ".bmp", BitmapFile(bpp, false)).c_str()), S_OK) << bpp;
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

}  // namespace
