// CImage: reads an image file into pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mensura/platform/types.h"

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// A decoded picture as a top-down device-independent bitmap.
struct ImagePixels {
  // Row r starts at bits + r * stride. Keeps the decoder's buffer alive; never
  // to be written.
  std::shared_ptr<const BYTE> bits;
  int width = 0;
  int height = 0;
  int bitCount = 0;  // 8: one byte a pixel (index or grey level); 32: B, G, R and one unused byte
  int stride = 0;    // a multiple of 4
};

class CImage {
 public:
  CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Decodes any format Qt's image reader knows. S_OK on success; E_FAIL (and
  // an empty image) for a missing, unreadable or undecodable file, and for a
  // bitmap file whose pixel rows are not all there: an uncompressed one
  // shorter than its rows, a run-length encoded one whose codes run out
  // before they end the picture.
  //
  // Memory: a load allocates at most kMaxLoadBytes for pixels in all (the
  // decoder's picture, a conversion of it to one of the layouts below, and
  // the one GetPixels makes for 1-, 4- and 16-bit files). A file whose
  // picture would need more is refused before it is decoded.
  //
  // Depth (GetBPP) and pixels (GetBits):
  //   bitmaps (.bmp) keep the file's own depth and row order:
  //     1, 4, 8 bits: packed palette indices (most significant bits first);
  //     16 bits: 5-5-5 (x, red, green, blue from the high bit down), little-endian;
  //     24 bits: B, G, R; 32 bits: B, G, R, X;
  //   other files: 8 bits for palette and grey images (the index or the grey
  //   level), 32 bits (B, G, R, A) with transparency, 24 bits (B, G, R) otherwise.
  // Rows are padded to 4 bytes.
  HRESULT Load(LPCTSTR path);
  static constexpr long long kMaxLoadBytes = 256LL << 20;  // 64 megapixels in colour
  void Destroy();
  bool IsNull() const { return m_width == 0; }

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBPP() const { return m_bpp; }
  // Bytes from one row to the next one down the picture: negative for
  // bottom-up images. 0 when empty.
  int GetPitch() const { return m_pitch; }
  // The top row of the picture (for bottom-up images the last row in memory),
  // null when empty. Row r starts at GetBits() + r * GetPitch().
  void* GetBits();
  const void* GetBits() const;
  // Number of colour table entries (palette images), and the entries.
  int GetMaxColorTableEntries() const { return static_cast<int>(m_palette.size()); }
  void GetColorTable(UINT first, UINT count, RGBQUAD* out) const;

  // The picture for an image of the vision library: 8-bit images as their
  // stored bytes, every other depth as 32-bit colour. 8-, 24- and 32-bit
  // pictures share the decoder's buffer (no copy); 1-, 4- and 16-bit ones
  // are converted in one pass. False when empty or out of memory.
  bool GetPixels(ImagePixels& out) const;

 private:
  // The pixels in the file's own layout (GetBits), made on first use.
  const std::vector<BYTE>& FileBits() const;

  int m_width = 0;
  int m_height = 0;
  int m_bpp = 0;
  int m_pitch = 0;
  // The decoder's picture, top-down: 1 bit a pixel (most significant first),
  // 1 byte (index or grey) or 4 bytes (B, G, R, A) as m_decodedBits says.
  std::shared_ptr<const BYTE> m_decoded;
  int m_decodedStride = 0;
  int m_decodedBits = 0;
  mutable std::vector<BYTE> m_bits;  // rows in memory order
  std::vector<RGBQUAD> m_palette;
};
