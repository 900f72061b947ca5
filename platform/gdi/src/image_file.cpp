#include "mensura/platform/image_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "mensura/platform/trace.h"

namespace {

// Largest decoded image accepted, in megabytes (a 20-megapixel colour image needs 80).
constexpr int kAllocationLimitMb = 512;

struct BitmapHeader {
  bool isBitmap = false;
  bool truncated = false;  // the pixel rows the header announces are not all in the file
  int bitCount = 0;
  bool topDown = false;
};

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// The depth and row order a bitmap file declares; Qt's reader tells neither.
BitmapHeader ReadBitmapHeader(const QString& path) {
  BitmapHeader h;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return h;
  unsigned char b[34] = {};
  if (f.read(reinterpret_cast<char*>(b), sizeof b) < 26 || b[0] != 'B' || b[1] != 'M') return h;
  const std::uint32_t infoSize = Le32(b + 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {  // core header: 16-bit fields, always bottom-up
    width = Le16(b + 18);
    height = Le16(b + 20);
    h.bitCount = Le16(b + 24);
  } else if (infoSize >= 16) {
    width = static_cast<std::int32_t>(Le32(b + 18));
    height = static_cast<std::int32_t>(Le32(b + 22));
    h.bitCount = Le16(b + 28);
    h.topDown = height < 0;
    compression = infoSize >= 20 ? Le32(b + 30) : 0;
    if (compression == 4 || compression == 5) return h;  // embedded JPEG or PNG: no depth of its own
  } else {
    return h;
  }
  // Uncompressed rows must all be there; a short file is damaged, not a smaller picture.
  if (compression == 0 || compression == 3) {
    const std::int64_t stride = ((width * h.bitCount + 31) / 32) * 4;
    const std::int64_t needed = static_cast<std::int64_t>(Le32(b + 10)) + stride * (height < 0 ? -height : height);
    h.truncated = f.size() < needed;
  }
  h.isBitmap =
      h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
  return h;
}

int Stride(int width, int bpp) { return static_cast<int>(((static_cast<std::int64_t>(width) * bpp + 31) / 32) * 4); }

}  // namespace

HRESULT CImage::Load(LPCTSTR path) {
  Destroy();
  if (!path) return E_FAIL;
  const QString file = QString::fromUtf8(path);
  QImageReader reader(file);
  reader.setAllocationLimit(kAllocationLimitMb);
  reader.setAutoTransform(false);
  QImage img = reader.read();
  if (img.isNull()) {
    TRACE("CImage::Load: cannot read %s (%s)\n", path, reader.errorString().toUtf8().constData());
    return E_FAIL;
  }
  const BitmapHeader header = ReadBitmapHeader(file);
  if (header.truncated) {
    TRACE("CImage::Load: %s is shorter than its header says\n", path);
    return E_FAIL;
  }
  int bpp;
  bool topDown = true;
  if (header.isBitmap) {
    bpp = header.bitCount;
    topDown = header.topDown;
  } else if (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB) {
    bpp = 1;
  } else if (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Grayscale8 ||
             img.format() == QImage::Format_Grayscale16) {
    bpp = 8;
  } else {
    bpp = img.hasAlphaChannel() ? 32 : 24;
  }

  // Palette images keep their indices: convert only between index formats.
  if (bpp == 1) {
    if (img.format() != QImage::Format_Mono) img = img.convertToFormat(QImage::Format_Mono);
  } else if (bpp == 4 || bpp == 8) {
    if (img.format() == QImage::Format_Grayscale16) img = img.convertToFormat(QImage::Format_Grayscale8);
    if (img.format() != QImage::Format_Indexed8 && img.format() != QImage::Format_Grayscale8)
      img = img.convertToFormat(QImage::Format_Indexed8);
  } else {
    img = img.convertToFormat(bpp == 32 && img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
  if (img.isNull()) return E_FAIL;

  const int w = img.width(), h = img.height();
  const int stride = Stride(w, bpp);
  std::vector<BYTE> bits(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    // Picture row y goes to memory row y (top-down) or h-1-y (bottom-up).
    BYTE* out = bits.data() + static_cast<size_t>(topDown ? y : h - 1 - y) * static_cast<size_t>(stride);
    const uchar* in = img.constScanLine(y);
    switch (bpp) {
      case 1:
        std::memcpy(out, in, static_cast<size_t>((w + 7) / 8));
        break;
      case 4:
        for (int x = 0; x < w; ++x) out[x / 2] |= static_cast<BYTE>((in[x] & 0x0F) << ((x & 1) ? 0 : 4));
        break;
      case 8:
        std::memcpy(out, in, static_cast<size_t>(w));
        break;
      case 16: {
        const QRgb* px = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < w; ++x) {
          const unsigned v = ((qRed(px[x]) >> 3) << 10) | ((qGreen(px[x]) >> 3) << 5) | (qBlue(px[x]) >> 3);
          out[2 * x] = static_cast<BYTE>(v & 0xFF);
          out[2 * x + 1] = static_cast<BYTE>(v >> 8);
        }
        break;
      }
      case 24: {
        const QRgb* px = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < w; ++x) {
          out[3 * x] = static_cast<BYTE>(qBlue(px[x]));
          out[3 * x + 1] = static_cast<BYTE>(qGreen(px[x]));
          out[3 * x + 2] = static_cast<BYTE>(qRed(px[x]));
        }
        break;
      }
      default: {  // 32
        const QRgb* px = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < w; ++x) {
          out[4 * x] = static_cast<BYTE>(qBlue(px[x]));
          out[4 * x + 1] = static_cast<BYTE>(qGreen(px[x]));
          out[4 * x + 2] = static_cast<BYTE>(qRed(px[x]));
          out[4 * x + 3] = static_cast<BYTE>(qAlpha(px[x]));
        }
        break;
      }
    }
  }

  if (bpp <= 8) {
    if (img.format() == QImage::Format_Grayscale8) {
      for (int i = 0; i < 256; ++i) m_palette.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    } else {
      for (QRgb c : img.colorTable()) m_palette.push_back(RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    }
  }
  m_width = w;
  m_height = h;
  m_bpp = bpp;
  m_pitch = topDown ? stride : -stride;
  m_bits = std::move(bits);
  return S_OK;
}

void CImage::Destroy() {
  m_width = m_height = m_bpp = m_pitch = 0;
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_palette.clear();
}

void* CImage::GetBits() { return const_cast<void*>(static_cast<const CImage*>(this)->GetBits()); }

const void* CImage::GetBits() const {
  if (IsNull()) return nullptr;
  return m_pitch > 0 ? m_bits.data()
                     : m_bits.data() + static_cast<size_t>(-m_pitch) * static_cast<size_t>(m_height - 1);
}

void CImage::GetColorTable(UINT first, UINT count, RGBQUAD* out) const {
  if (!out) return;
  for (UINT i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(first) + i;
    out[i] = k < m_palette.size() ? m_palette[k] : RGBQUAD{0, 0, 0, 0};
  }
}
