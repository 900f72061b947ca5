// Writes 8-bit grey and 24-bit bitmap files, the dialog's image formats, for
// the tests and benchmarks that read images from disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mensura::test {

namespace detail {

// The file and info headers of a bottom-up uncompressed bitmap of bitCount
// bits a pixel whose rows are stride bytes, followed by paletteEntries colours.
inline std::string BmpHeaders(int width, int height, int bitCount, int stride, std::uint32_t paletteEntries) {
  const std::uint32_t bitsOffset = 14 + 40 + paletteEntries * 4;
  const std::uint32_t bits = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height);
  std::string out;
  out.reserve(bitsOffset + bits);
  auto u16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out += "BM";
  u32(bitsOffset + bits);
  u32(0);
  u32(bitsOffset);
  u32(40);  // BITMAPINFOHEADER
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(static_cast<std::uint32_t>(bitCount));
  u32(0);  // no compression
  u32(bits);
  u32(2835);
  u32(2835);
  u32(paletteEntries);
  u32(0);
  return out;
}

}  // namespace detail

// The bytes of a bottom-up 8-bit .bmp file with a grey palette whose pixel
// (x, y) is grey[y * width + x] (top row first).
inline std::string GreyBmp(int width, int height, const std::vector<std::uint8_t>& grey) {
  const int stride = (width + 3) & ~3;
  std::string out = detail::BmpHeaders(width, height, 8, stride, 256);
  for (int i = 0; i < 256; ++i) {
    const char g = static_cast<char>(i);
    out += g;
    out += g;
    out += g;
    out += '\0';
  }
  for (int y = height - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(grey.data()) + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    out.append(static_cast<size_t>(stride - width), '\0');
  }
  return out;
}

// The bytes of a bottom-up 24-bit .bmp file (a camera's usual format) whose
// pixel (x, y) has the grey level grey[y * width + x] in all three channels.
inline std::string Grey24Bmp(int width, int height, const std::vector<std::uint8_t>& grey) {
  const int stride = (3 * width + 3) & ~3;
  std::string out = detail::BmpHeaders(width, height, 24, stride, 0);
  std::string row(static_cast<size_t>(stride), '\0');
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* src = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x)
      row[3 * static_cast<size_t>(x)] = row[3 * static_cast<size_t>(x) + 1] = row[3 * static_cast<size_t>(x) + 2] =
          static_cast<char>(src[x]);
    out += row;
  }
  return out;
}

}  // namespace mensura::test
