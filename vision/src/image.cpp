#include "mensura/korvovis/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A header with its full colour table; it starts like BITMAPINFO, so a
// pointer to it is handed out as one.
struct DibInfo {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(offsetof(DibInfo, bmiColors) == offsetof(BITMAPINFO, bmiColors));

long long PaddedStride(int width, int bytesPerPixel) {
  return (static_cast<long long>(width) * bytesPerPixel + 3) / 4 * 4;
}

// Bytes a pixel takes in the buffer: grey 1, colour 4.
int BytesPerPixel(int bitCount) { return bitCount == 24 ? 4 : 1; }

}  // namespace

struct VisImage::Data {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  int stride = 0;
  int pixelBytes = 0;
  // Shared by the copies of an image; never written once filled.
  std::shared_ptr<const BYTE> bits;
  DibInfo info{};

  Data() { FillHeader(); }

  // Replaces the pixels with a copy of packed rows; on failure nothing changes.
  int Set(const BYTE* data, int h, int w, int bpp);

  // Takes the pixels; the sizes have been checked.
  void Take(std::shared_ptr<const BYTE> pixels, int h, int w, int bpp, int rowStride, int pixelSize) {
    bits = std::move(pixels);
    width = w;
    height = h;
    bitCount = bpp;
    stride = rowStride;
    pixelBytes = pixelSize;
    FillHeader();
  }

  void FillHeader() {
    info = DibInfo{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;  // top-down rows
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(8 * std::max(pixelBytes, 1));
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(static_cast<long long>(stride) * height);
    if (h.biBitCount == 8) {
      h.biClrUsed = 256;
      for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        info.bmiColors[i] = RGBQUAD{v, v, v, 0};
      }
    }
  }
};

VisImage::VisImage() : m_data(std::make_unique<Data>()) {}
VisImage::~VisImage() = default;

namespace {

// The row stride for an image of these sizes, or 0 when they are unusable.
int StrideFor(int height, int width, int bitCount) {
  if (width <= 0 || height <= 0) return 0;
  const long long s = PaddedStride(width, BytesPerPixel(bitCount));
  if (s * height > VisImage::kMaxImageBytes) return 0;
  return static_cast<int>(s);
}

// A buffer for `height` rows of `stride` bytes, filled from packed rows of
// `width` pixels: grey bytes copied, B, G, R triples widened to four bytes.
// Null when memory runs out.
std::shared_ptr<const BYTE> PackRows(const BYTE* data, int height, int width, int bitCount, int stride) {
  const std::size_t s = static_cast<std::size_t>(stride);
  std::shared_ptr<BYTE[]> out;
  try {
    out.reset(new BYTE[s * static_cast<std::size_t>(height)]);  // every byte is written below
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    BYTE* row = out.get() + static_cast<std::size_t>(y) * s;
    if (bitCount == 8) {
      const BYTE* in = data + static_cast<std::size_t>(y) * w;
      std::memcpy(row, in, w);
      std::memset(row + w, 0, s - w);
    } else {
      const BYTE* in = data + static_cast<std::size_t>(y) * w * 3;
      for (std::size_t x = 0; x < w; ++x, in += 3, row += 4) {
        row[0] = in[0];
        row[1] = in[1];
        row[2] = in[2];
        row[3] = 0xFF;
      }
    }
  }
  return std::shared_ptr<const BYTE>(out, out.get());
}

}  // namespace

int VisImage::Data::Set(const BYTE* data, int h, int w, int bpp) {
  if (data == nullptr) return 0;
  const int s = StrideFor(h, w, bpp);
  if (s == 0) return 0;
  std::shared_ptr<const BYTE> packed = PackRows(data, h, w, bpp, s);
  if (!packed) return 0;
  Take(std::move(packed), h, w, bpp, s, BytesPerPixel(bpp));
  return 1;
}

int VisImage::SetGrayData(const BYTE* data, const int& height, const int& width) {
  return m_data->Set(data, height, width, 8);
}

int VisImage::SetRGBData(const BYTE* data, const int& height, const int& width) {
  return m_data->Set(data, height, width, 24);
}

int VisImage::ShareBits(std::shared_ptr<const BYTE> bits, int height, int width, int bitCount, int stride) {
  if (!bits || (bitCount != 8 && bitCount != 24) || stride % 4 != 0) return 0;
  const int minimum = StrideFor(height, width, bitCount);
  if (minimum == 0 || stride < minimum) return 0;
  if (static_cast<long long>(stride) * height > kMaxImageBytes) return 0;
  m_data->Take(std::move(bits), height, width, bitCount, stride, BytesPerPixel(bitCount));
  return 1;
}

int VisImage::ViewPixels(const BYTE* bits, int height, int width, int pixelBytes, int stride) {
  if (bits == nullptr || width <= 0 || height <= 0) return 0;
  if (pixelBytes != 1 && pixelBytes != 3 && pixelBytes != 4) return 0;
  if (stride < static_cast<long long>(width) * pixelBytes) return 0;
  if (static_cast<long long>(stride) * height > kMaxImageBytes) return 0;
  try {
    // Not owned: the deleter leaves the buffer to its owner.
    std::shared_ptr<const BYTE> view(bits, [](const BYTE*) {});
    m_data->Take(std::move(view), height, width, pixelBytes == 1 ? 8 : 24, stride, pixelBytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int VisImage::ImageWidth() const { return m_data->width; }
int VisImage::ImageHeight() const { return m_data->height; }
int VisImage::ImageBitCount() const { return m_data->bitCount; }
int VisImage::RowStride() const { return m_data->stride; }
int VisImage::PixelBytes() const { return m_data->pixelBytes; }

const BITMAPINFO* VisImage::ImageBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_data->info); }

const BYTE* VisImage::ImageBits() const { return m_data->bits.get(); }

VisImage* create_image(const VisImage* source) {
  try {
    auto image = std::make_unique<VisImage>();
    if (source != nullptr) *image->m_data = *source->m_data;
    return image.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VisImage* create_gray_image(const VisImage* source) {
  if (source == nullptr) return nullptr;
  if (source->ImageBitCount() != 24) return create_image(source);
  const int w = source->ImageWidth();
  const int h = source->ImageHeight();
  const std::size_t inStride = static_cast<std::size_t>(source->RowStride());
  const std::size_t outStride = static_cast<std::size_t>(StrideFor(h, w, 8));
  const BYTE* src = source->ImageBits();
  const int step = source->PixelBytes();
  try {
    std::shared_ptr<BYTE[]> grey(new BYTE[outStride * static_cast<std::size_t>(h)]);
    for (int y = 0; y < h; ++y) {
      const BYTE* row = src + static_cast<std::size_t>(y) * inStride;
      BYTE* out = grey.get() + static_cast<std::size_t>(y) * outStride;
      for (int x = 0; x < w; ++x, row += step) {
        const int b = row[0], g = row[1], r = row[2];
        // The weights sum to 1000, so this is the rounded BT.601 luma.
        out[x] = static_cast<BYTE>((299 * r + 587 * g + 114 * b + 500) / 1000);
      }
      std::memset(out + w, 0, outStride - static_cast<std::size_t>(w));
    }
    auto image = std::make_unique<VisImage>();
    if (!image->ShareBits(std::shared_ptr<const BYTE>(grey, grey.get()), h, w, 8, static_cast<int>(outStride)))
      return nullptr;
    return image.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
