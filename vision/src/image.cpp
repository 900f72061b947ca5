#include "mensura/korvovis/image.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A header with its full colour table; it starts like BITMAPINFO, so a
// pointer to it is handed out as one.
struct DibInfo {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(offsetof(DibInfo, bmiColors) == offsetof(BITMAPINFO, bmiColors));

long long PaddedStride(int width, int bitCount) { return ((static_cast<long long>(width) * bitCount / 8) + 3) / 4 * 4; }

}  // namespace

struct VisImage::Data {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  int stride = 0;
  std::vector<BYTE> bits;
  DibInfo info{};

  Data() { FillHeader(); }

  // Replaces the pixels; on failure nothing changes.
  int Set(const BYTE* data, int h, int w, int bpp);

  void FillHeader() {
    info = DibInfo{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;  // top-down rows
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount == 24 ? 24 : 8);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(bits.size());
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

// Builds the padded pixel buffer for `height` packed rows of `rowBytes`
// bytes; false when the sizes are unusable.
bool PackRows(const BYTE* data, int height, int width, int bitCount, std::vector<BYTE>& out, int& stride) {
  if (data == nullptr || width <= 0 || height <= 0) return false;
  const long long s = PaddedStride(width, bitCount);
  if (s * height > VisImage::kMaxImageBytes) return false;
  stride = static_cast<int>(s);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount / 8);
  out.assign(static_cast<std::size_t>(s) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s),
                data + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  }
  return true;
}

}  // namespace

int VisImage::Data::Set(const BYTE* data, int h, int w, int bpp) {
  std::vector<BYTE> packed;
  int packedStride = 0;
  try {
    if (!PackRows(data, h, w, bpp, packed, packedStride)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  bits.swap(packed);
  width = w;
  height = h;
  bitCount = bpp;
  stride = packedStride;
  FillHeader();
  return 1;
}

int VisImage::SetGrayData(const BYTE* data, const int& height, const int& width) {
  return m_data->Set(data, height, width, 8);
}

int VisImage::SetRGBData(const BYTE* data, const int& height, const int& width) {
  return m_data->Set(data, height, width, 24);
}

int VisImage::ImageWidth() const { return m_data->width; }
int VisImage::ImageHeight() const { return m_data->height; }
int VisImage::ImageBitCount() const { return m_data->bitCount; }
int VisImage::RowStride() const { return m_data->stride; }

const BITMAPINFO* VisImage::ImageBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_data->info); }

const BYTE* VisImage::ImageBits() const { return m_data->bits.empty() ? nullptr : m_data->bits.data(); }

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
  const int stride = source->RowStride();
  const BYTE* src = source->ImageBits();
  try {
    std::vector<BYTE> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      const BYTE* row = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
      BYTE* out = grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      for (int x = 0; x < w; ++x) {
        const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
        // The weights sum to 1000, so this is the rounded BT.601 luma.
        out[x] = static_cast<BYTE>((299 * r + 587 * g + 114 * b + 500) / 1000);
      }
    }
    auto image = std::make_unique<VisImage>();
    if (!image->SetGrayData(grey.data(), h, w)) return nullptr;
    return image.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
