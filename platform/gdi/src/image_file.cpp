#include "mensura/platform/image_file.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "bitmap_rows.h"
#include "mensura/platform/trace.h"

using mensura::gdi::detail::BitmapRowBytes;

namespace {

struct BitmapHeader {
  bool isBitmap = false;
  bool truncated = false;      // the pixel rows the header announces are not all in the file
  bool unknownHeader = false;  // "BM" followed by an info header of no size a bitmap has
  int bitCount = 0;
  bool topDown = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, positive
  std::uint32_t infoSize = 0;
  std::uint32_t compression = 0;
  int planes = 0;
  std::int64_t offBits = 0;  // where the pixel rows start
};

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Whether a run-length encoded pixel stream (8 or 4 bits a pixel), read from
// the file's position to its end, finishes the picture: it reaches its
// end-of-bitmap code, or ends (or jumps past) its last row, before the bytes
// run out. Reads the stream in blocks; allocates nothing that depends on the
// file.
bool RunLengthComplete(QFile& f, std::int64_t rows, bool fourBits) {
  unsigned char block[16384];
  qint64 have = 0, at = 0;
  auto next = [&](unsigned& v) {
    if (at == have) {
      have = f.read(reinterpret_cast<char*>(block), sizeof block);
      at = 0;
      if (have <= 0) return false;
    }
    v = block[at++];
    return true;
  };
  auto skip = [&](unsigned n) {
    unsigned v;
    for (unsigned i = 0; i < n; ++i)
      if (!next(v)) return false;
    return true;
  };
  std::int64_t row = 0;
  unsigned count, code;
  while (row < rows) {
    if (!next(count) || !next(code)) return false;
    if (count != 0) continue;  // a run of count pixels
    if (code == 0) {           // end of row
      ++row;
    } else if (code == 1) {  // end of bitmap
      return true;
    } else if (code == 2) {  // jump right and down
      unsigned dx, dy;
      if (!next(dx) || !next(dy)) return false;
      row += dy;
    } else {  // code pixels stored as they are, padded to a 16-bit boundary
      const unsigned bytes = fourBits ? (code + 1) / 2 : code;
      if (!skip(bytes + (bytes & 1))) return false;
    }
  }
  return true;
}

// The depth, size and row order a bitmap file declares, and whether its rows
// are all there; Qt's reader tells neither and pads what is missing.
BitmapHeader ReadBitmapHeader(const QString& path) {
  BitmapHeader h;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return h;
  unsigned char b[34] = {};
  if (f.read(reinterpret_cast<char*>(b), sizeof b) < 26 || b[0] != 'B' || b[1] != 'M') return h;
  const std::uint32_t infoSize = Le32(b + 14);
  h.infoSize = infoSize;
  std::int64_t height = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {  // core header: 16-bit fields; Qt reads the height signed, as the info header's
    h.width = Le16(b + 18);
    height = static_cast<std::int16_t>(Le16(b + 20));
    h.topDown = height < 0;
    h.planes = Le16(b + 22);
    h.bitCount = Le16(b + 24);
  } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
             infoSize == 124) {  // the info header and its longer forms
    h.width = static_cast<std::int32_t>(Le32(b + 18));
    height = static_cast<std::int32_t>(Le32(b + 22));
    h.planes = Le16(b + 26);
    h.bitCount = Le16(b + 28);
    h.topDown = height < 0;
    compression = Le32(b + 30);
    if (compression == 4 || compression == 5) return h;  // embedded JPEG or PNG: no depth of its own
  } else {
    // Qt's reader takes any other size for a core header and pads whatever
    // rows are missing, so nothing here could prove the rows: refused.
    h.unknownHeader = true;
    return h;
  }
  h.height = height < 0 ? -height : height;
  h.compression = compression;
  const std::int64_t offBits = Le32(b + 10);
  h.offBits = offBits;
  if (compression == 0 || compression == 3) {
    // Uncompressed rows must all be there; a short file is damaged, not a smaller picture.
    const std::int64_t stride = BitmapRowBytes(h.width, h.bitCount);
    // Rows the file holds, so that no product of declared sizes can overflow.
    const std::int64_t room = f.size() - offBits;
    h.truncated = stride > 0 ? room < 0 || room / stride < h.height : f.size() < offBits;
  } else if ((compression == 1 && h.bitCount == 8) || (compression == 2 && h.bitCount == 4)) {
    // So must encoded ones: the codes have to finish the picture.
    h.truncated = !f.seek(offBits) || !RunLengthComplete(f, h.height, compression == 2);
  }
  h.isBitmap =
      h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
  return h;
}

// Bytes of one pixel row of a picture whose rows fit an int.
int Stride(int width, int bpp) { return static_cast<int>(BitmapRowBytes(width, bpp)); }

// Whether the file is a plain uncompressed 24-bit bitmap with all its rows,
// the usual camera format. Such files are read here straight into 32-bit
// pixels; Qt's reader fetches and converts them a pixel at a time, which
// costs several times the reading of the file. Anything less plain goes to
// Qt's reader.
bool PlainColourBitmap(const BitmapHeader& h) {
  return h.isBitmap && !h.truncated && h.bitCount == 24 && h.compression == 0 && h.planes == 1 &&
         (h.infoSize == 40 || h.infoSize == 108 || h.infoSize == 124) && h.width > 0 && h.width <= INT_MAX &&
         h.height > 0 && h.height <= INT_MAX && h.offBits >= 14 + static_cast<std::int64_t>(h.infoSize);
}

// n pixels of B, G, R bytes to Qt's RGB32 (0xFFRRGGBB). Reads one byte past
// the last pixel: the caller's buffer has room for it.
void ExpandBgr(const unsigned char* src, QRgb* dst, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i, src += 3) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint32_t v;
      std::memcpy(&v, src, 4);
      dst[i] = v | 0xFF000000u;
    } else {
      dst[i] = qRgb(src[2], src[1], src[0]);
    }
  }
}

// Reads exactly n bytes; false at the end of the file or on an error.
bool ReadFully(QFile& f, unsigned char* to, std::int64_t n) {
  while (n > 0) {
    const qint64 got = f.read(reinterpret_cast<char*>(to), n);
    if (got <= 0) return false;
    to += got;
    n -= got;
  }
  return true;
}

// The picture of a plain colour bitmap (PlainColourBitmap) in Qt's RGB32,
// the layout colour pictures are kept in; null when the file cannot be read.
// Rows are read in blocks through one buffer of a fixed size, so the only
// allocation that depends on the file is the picture itself, which the load's
// bound has already admitted.
QImage ReadPlainColourBitmap(const QString& path, const BitmapHeader& h) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !f.seek(h.offBits)) return {};
  const auto width = static_cast<int>(h.width), height = static_cast<int>(h.height);
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) return {};
  const std::int64_t pixelBytes = 3 * h.width;
  const std::int64_t stride = Stride(width, 24);
  constexpr std::int64_t kBlock = 3 << 16;  // whole pixels
  std::vector<unsigned char> buffer(static_cast<size_t>(kBlock) + 4, 0);
  auto line = [&](std::int64_t fileRow) {
    return reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(h.topDown ? fileRow : h.height - 1 - fileRow)));
  };
  if (stride <= kBlock) {
    // Whole rows per read.
    const std::int64_t rowsPerBlock = kBlock / stride;
    for (std::int64_t row = 0; row < h.height; row += rowsPerBlock) {
      const std::int64_t rows = std::min(rowsPerBlock, h.height - row);
      if (!ReadFully(f, buffer.data(), rows * stride)) return {};
      for (std::int64_t k = 0; k < rows; ++k) ExpandBgr(buffer.data() + k * stride, line(row + k), h.width);
    }
  } else {
    // A row longer than the buffer comes in pieces of whole pixels, then its padding.
    for (std::int64_t row = 0; row < h.height; ++row) {
      QRgb* out = line(row);
      for (std::int64_t x = 0; x < h.width;) {
        const std::int64_t n = std::min(kBlock / 3, h.width - x);
        if (!ReadFully(f, buffer.data(), 3 * n)) return {};
        ExpandBgr(buffer.data(), out + x, n);
        x += n;
      }
      if (!ReadFully(f, buffer.data(), stride - pixelBytes)) return {};
    }
  }
  return img;
}

// The depth a picture gets: a bitmap's own, else from the decoder's format.
int DepthOf(const BitmapHeader& header, QImage::Format format, bool alpha) {
  if (header.isBitmap) return header.bitCount;
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
      return 8;
    default:
      return alpha ? 32 : 24;
  }
}

// The layout a picture of that depth is kept in, given the decoder's format:
// palette images keep their indices (only index formats convert to each
// other); colour ones are kept in 32-bit pixels, B, G, R, A in memory.
QImage::Format KeptFormat(int bpp, QImage::Format decoded, bool alpha) {
  if (bpp == 1) return QImage::Format_Mono;
  if (bpp == 4 || bpp == 8) {
    if (decoded == QImage::Format_Grayscale8 || decoded == QImage::Format_Grayscale16) return QImage::Format_Grayscale8;
    return QImage::Format_Indexed8;
  }
  if (decoded == QImage::Format_RGB32 || decoded == QImage::Format_ARGB32) return decoded;
  return bpp == 32 && alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Pixel bytes a load needs in all: the decoder's picture, its conversion to
// the kept layout, and the colour picture GetPixels makes for 1, 4 and 16 bits.
std::int64_t LoadBytes(QImage::Format decoded, QImage::Format kept, int bpp, std::int64_t width, std::int64_t height) {
  // Summed in long double, exact below 2^64: a header may declare sides
  // whose products overflow 64 bits.
  const auto w = static_cast<long double>(width), h = static_cast<long double>(height);
  auto image = [&](QImage::Format f) {
    const int depth = f == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(f).bitsPerPixel();
    return static_cast<long double>(BitmapRowBytes(width, depth)) * h;
  };
  long double bytes = image(decoded);
  if (kept != decoded) bytes += image(kept);
  if (bpp == 1 || bpp == 4 || bpp == 16) bytes += 4 * w * h;
  return bytes >= 9.2e18L ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

// 5-bit channel to 8 bits, spreading the top bits into the bottom ones.
inline BYTE Expand5(unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }

}  // namespace

HRESULT CImage::Load(LPCTSTR path) {
  Destroy();
  if (!path) return E_FAIL;
  const QString file = QString::fromUtf8(path);
  const BitmapHeader header = ReadBitmapHeader(file);
  if (header.truncated) {
    TRACE("CImage::Load: %s is shorter than its header says\n", path);
    return E_FAIL;
  }
  if (header.unknownHeader) {
    TRACE("CImage::Load: %s has a bitmap header of unknown size\n", path);
    return E_FAIL;
  }
  QImageReader reader(file);
  reader.setAutoTransform(false);
  // Qt's own guard for pictures whose size is known only once decoding starts.
  reader.setAllocationLimit(static_cast<int>(kMaxLoadBytes >> 20));

  // Refuse what would exceed the bound before decoding anything.
  const QSize declared = header.isBitmap ? QSize(static_cast<int>(std::min<std::int64_t>(header.width, INT_MAX)),
                                                 static_cast<int>(std::min<std::int64_t>(header.height, INT_MAX)))
                                         : reader.size();
  if (declared.isValid()) {
    // A reader that cannot tell its format is taken to decode straight into
    // the layout kept; if it does not, the check after decoding catches it.
    QImage::Format decoded = reader.imageFormat();
    if (decoded == QImage::Format_Invalid) decoded = QImage::Format_RGB32;
    const int bpp = DepthOf(header, decoded, true);
    if (LoadBytes(decoded, KeptFormat(bpp, decoded, true), bpp, declared.width(), declared.height()) > kMaxLoadBytes) {
      TRACE("CImage::Load: %s is refused before decoding: %d x %d needs more than %lld bytes\n", path, declared.width(),
            declared.height(), kMaxLoadBytes);
      return E_FAIL;
    }
  }

  const bool plain = PlainColourBitmap(header);
  QImage img = plain ? ReadPlainColourBitmap(file, header) : reader.read();
  if (img.isNull()) {
    TRACE("CImage::Load: cannot read %s (%s)\n", path,
          plain ? "a read of its rows failed" : reader.errorString().toUtf8().constData());
    return E_FAIL;
  }
  const int bpp = DepthOf(header, img.format(), img.hasAlphaChannel());
  const QImage::Format kept = KeptFormat(bpp, img.format(), img.hasAlphaChannel());
  if (LoadBytes(img.format(), kept, bpp, img.width(), img.height()) > kMaxLoadBytes) {
    TRACE("CImage::Load: %s is refused once decoded: %d x %d needs more than %lld bytes\n", path, img.width(),
          img.height(), kMaxLoadBytes);
    return E_FAIL;
  }
  if (img.format() != kept) img = img.convertToFormat(kept);
  if (img.isNull()) return E_FAIL;

  if (bpp <= 8) {
    if (img.format() == QImage::Format_Grayscale8) {
      for (int i = 0; i < 256; ++i) m_palette.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    } else {
      for (QRgb c : img.colorTable()) m_palette.push_back(RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    }
  }
  m_width = img.width();
  m_height = img.height();
  m_bpp = bpp;
  m_pitch = header.isBitmap && !header.topDown ? -Stride(m_width, bpp) : Stride(m_width, bpp);
  m_decodedBits = img.depth();
  m_decodedStride = static_cast<int>(img.bytesPerLine());
  // The picture stays where the decoder put it; whoever shares the pixels
  // keeps it alive.
  auto owner = std::make_shared<const QImage>(std::move(img));
  m_decoded = std::shared_ptr<const BYTE>(owner, owner->constBits());
  return S_OK;
}

void CImage::Destroy() {
  m_width = m_height = m_bpp = m_pitch = 0;
  m_decoded.reset();
  m_decodedStride = m_decodedBits = 0;
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_palette.clear();
}

const std::vector<BYTE>& CImage::FileBits() const {
  if (!m_bits.empty() || IsNull()) return m_bits;
  const int w = m_width, h = m_height, bpp = m_bpp;
  const int stride = Stride(w, bpp);
  const bool topDown = m_pitch > 0;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    // Picture row y goes to memory row y (top-down) or h-1-y (bottom-up).
    BYTE* out = bits.data() + static_cast<size_t>(topDown ? y : h - 1 - y) * static_cast<size_t>(stride);
    const BYTE* in = m_decoded.get() + static_cast<size_t>(y) * static_cast<size_t>(m_decodedStride);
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
      case 24:
        for (int x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        break;
      default:  // 32
        std::memcpy(out, in, static_cast<size_t>(w) * 4);
        break;
    }
  }
  m_bits = std::move(bits);
  return m_bits;
}

void* CImage::GetBits() { return const_cast<void*>(static_cast<const CImage*>(this)->GetBits()); }

const void* CImage::GetBits() const {
  if (IsNull()) return nullptr;
  const std::vector<BYTE>& bits = FileBits();
  if (bits.empty()) return nullptr;
  return m_pitch > 0 ? bits.data() : bits.data() + static_cast<size_t>(-m_pitch) * static_cast<size_t>(m_height - 1);
}

void CImage::GetColorTable(UINT first, UINT count, RGBQUAD* out) const {
  if (!out) return;
  for (UINT i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(first) + i;
    out[i] = k < m_palette.size() ? m_palette[k] : RGBQUAD{0, 0, 0, 0};
  }
}

bool CImage::GetPixels(ImagePixels& out) const {
  if (IsNull()) return false;
  if (m_bpp == 8 || m_bpp == 24 || m_bpp == 32) {
    out = ImagePixels{m_decoded, m_width, m_height, m_bpp == 8 ? 8 : 32, m_decodedStride};
    return true;
  }
  // 1, 4 and 16 bits become colour.
  const size_t w = static_cast<size_t>(m_width);
  std::shared_ptr<BYTE[]> colour;
  try {
    colour.reset(new BYTE[w * 4 * static_cast<size_t>(m_height)]);  // every byte is written below
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < m_height; ++y) {
    const BYTE* in = m_decoded.get() + static_cast<size_t>(y) * static_cast<size_t>(m_decodedStride);
    BYTE* dst = colour.get() + static_cast<size_t>(y) * w * 4;
    for (size_t x = 0; x < w; ++x, dst += 4) {
      if (m_bpp == 16) {
        const QRgb c = reinterpret_cast<const QRgb*>(in)[x];
        dst[0] = Expand5(static_cast<unsigned>(qBlue(c)) >> 3);
        dst[1] = Expand5(static_cast<unsigned>(qGreen(c)) >> 3);
        dst[2] = Expand5(static_cast<unsigned>(qRed(c)) >> 3);
      } else {
        // Palette indices: 1 bit (most significant first) or one byte each.
        const size_t index = m_decodedBits == 1 ? (in[x / 8] >> (7 - x % 8)) & 1u : in[x];
        const RGBQUAD q = index < m_palette.size() ? m_palette[index] : RGBQUAD{0, 0, 0, 0};
        dst[0] = q.rgbBlue;
        dst[1] = q.rgbGreen;
        dst[2] = q.rgbRed;
      }
      dst[3] = 0xFF;
    }
  }
  out = ImagePixels{std::shared_ptr<const BYTE>(colour, colour.get()), m_width, m_height, 32, static_cast<int>(w * 4)};
  return true;
}
