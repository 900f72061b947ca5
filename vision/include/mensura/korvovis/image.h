// VisImage: the library's image, 8-bit grey or 24-bit colour, kept in the
// form a device context's StretchDIBits draws directly: colour pixels take
// four bytes (B, G, R and an unused one), so that a screen row is a copy.
//
// Coordinates: pixel (x, y) is centred at the coordinates (x, y) and covers
// x - 0.5 .. x + 0.5 and y - 0.5 .. y + 0.5; x grows to the right, y
// downwards, (0, 0) is the top-left pixel. Every function of the library
// that takes or returns image coordinates follows this convention.
#pragma once

#include <mensura/platform/types.h>

#include <memory>

class VisImage {
 public:
  // An empty image: 0 x 0 pixels, bit count 0.
  VisImage();
  virtual ~VisImage();
  VisImage(const VisImage&) = delete;
  VisImage& operator=(const VisImage&) = delete;

  // Replace the pixels with a copy of `height` packed, top-down rows of
  // `width` grey bytes. Returns 1, or 0 and leaves the image unchanged when
  // data is null, a size is not positive, or the image would exceed
  // kMaxImageBytes.
  virtual int SetGrayData(const BYTE* data, const int& height, const int& width);
  // The same for 24-bit colour: packed rows of B, G, R triples.
  virtual int SetRGBData(const BYTE* data, const int& height, const int& width);

  // Takes pixels already laid out as ImageBits() describes, without copying
  // them: bitCount 8 (grey bytes) or 24 (B, G, R, unused: four bytes a
  // pixel), `stride` bytes from one top-down row to the next, a multiple of
  // 4. The buffer is shared, never written: whoever hands it over must not
  // change it either. Returns 0 and keeps the image for null bits, sizes that
  // are not positive, a stride too small or not a multiple of 4, or more than
  // kMaxImageBytes.
  int ShareBits(std::shared_ptr<const BYTE> bits, int height, int width, int bitCount, int stride);

  // Shows pixels that someone else owns, without copying or keeping them (an
  // array of a script, a camera's frame): the buffer must outlive this image
  // and its copies, and stay unchanged while the vision functions read it.
  // `pixelBytes` is 1 for grey bytes (bit count 8), 3 for packed B, G, R and 4
  // for B, G, R, unused (bit count 24); `stride` is the bytes from one
  // top-down row to the next, at least width * pixelBytes, of any value. The
  // vision functions read every such layout; the bitmap header describes it
  // for StretchDIBits only when the stride is a multiple of 4. Returns 0 and
  // keeps the image for null bits, sizes that are not positive, another pixel
  // size, a stride too small, or more than kMaxImageBytes.
  int ViewPixels(const BYTE* bits, int height, int width, int pixelBytes, int stride);

  virtual int ImageWidth() const;
  virtual int ImageHeight() const;
  // 8 for grey, 24 for colour, 0 for an empty image.
  virtual int ImageBitCount() const;

  // The device-independent bitmap header for StretchDIBits: top-down
  // (negative biHeight), BI_RGB, rows padded to 4 bytes, 8 bits a pixel
  // followed by a 256-entry grey ramp palette for grey images, 32 bits a
  // pixel (B, G, R, unused) for colour ones. Never null: an empty image
  // has a 0 x 0 header. Valid until the pixels are next set or the image is
  // destroyed.
  virtual const BITMAPINFO* ImageBitmapInfo() const;
  // The pixels in the layout of the header above (row y starts at
  // y * RowStride()); null for an empty image. Same lifetime as the header.
  virtual const BYTE* ImageBits() const;

  // Bytes from the start of one row to the next in ImageBits().
  int RowStride() const;
  // Bytes of one pixel in ImageBits(): 1 grey, 4 colour (3 in a view of
  // packed colour pixels), 0 for an empty image.
  int PixelBytes() const;

  // Largest pixel buffer (padded rows) an image may hold: 1 GiB.
  static constexpr long long kMaxImageBytes = 1LL << 30;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
  friend VisImage* create_image(const VisImage* source);
};

// A new image owned by the caller (release it with delete): empty when
// source is null, else a copy of source. The copy shares the source's pixel
// buffer, which no image ever changes in place (setting pixels replaces the
// buffer), so the two are independent. Null only when memory runs out.
VisImage* create_image(const VisImage* source);

// A new 8-bit grey image of the same size, owned by the caller. Colour pixels
// become round(0.299 R + 0.587 G + 0.114 B) (ITU-R BT.601 weights); a grey
// source is copied and an empty source gives an empty image. Null when source
// is null or memory runs out.
VisImage* create_gray_image(const VisImage* source);
