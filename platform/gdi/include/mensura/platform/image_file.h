// CImage: reads an image file into pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "mensura/platform/types.h"

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

class CImage {
 public:
  CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Decodes any format Qt's image reader knows. S_OK on success; E_FAIL (and
  // an empty image) for a missing, unreadable or undecodable file. Images of
  // more than 512 MB decoded are refused.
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

 private:
  int m_width = 0;
  int m_height = 0;
  int m_bpp = 0;
  int m_pitch = 0;
  std::vector<BYTE> m_bits;  // rows in memory order
  std::vector<RGBQUAD> m_palette;
};
