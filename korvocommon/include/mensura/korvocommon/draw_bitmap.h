// CDrawBitMap: a vision-library image stretched into the position rectangle.
//
// The view wraps every loaded image in one of these; the document's image
// list owns it and draws it below every other object. The object owns its
// own copy of the image, which shares the source's pixels. The image's own
// bitmap is already in a form the screen takes (8-bit with a grey ramp, or
// 32-bit), so a paint only scales the pixels that are visible.
// Optionally a centre marker is drawn over the image: a crosshair through the
// rectangle's centre and a small rectangle, ellipse, plus sign or diamond.
#pragma once

#include "draw_rect.h"

class VisImage;

class CDrawBitMap : public CDrawRect {
  DECLARE_SERIAL(CDrawBitMap)

 public:
  // No image: for creation by class name. Draws nothing.
  CDrawBitMap();
  // A copy of image (the caller keeps its own; null gives an empty image) at position.
  CDrawBitMap(const RECT& position, VisImage* image);
  ~CDrawBitMap() override;

  // The CDrawRect fields, then m_imageName. The image and the marker are not
  // archived: an object read back has no image.
  void Serialize(CArchive& ar) override;

  // The image scaled into the normalised position (never rotated), then the
  // marker when m_showMarker is set.
  void Draw(CDC* dc) override;
  // Whether Draw writes every pixel of the normalised position on a context
  // without a world transform: there is a picture to stretch over all of it.
  bool CoversPosition() const;
  // The picture and its marker; a bitmap draws no tracker.
  bool GetPaintBounds(CRect& bounds, bool selected) override;
  // A bitmap shows no tracker when selected.
  void DrawTracker(CDC* dc, int state, double zoom) override;
  // Replaces the image with a copy of image; a null image changes nothing.
  void SetImage(VisImage* image) override;

  // m_position := (0, 0, image width, image height) and 1; 0 without an image.
  BOOL SizeToImage();
  // Copy the image's width or height into the argument when there is an
  // image (else it is left alone); always 1.
  BOOL GetImageWidth(int& width);
  BOOL GetImageHeight(int& height);
  // The image shown, or null; owned by the object.
  const VisImage* GetImage() const { return m_image; }

  int m_markerHalfWidth = 0;   // logical units
  int m_markerHalfHeight = 0;  // logical units
  int m_markerKind = 0;        // 0 rectangle, 1 ellipse, 2 plus sign, 3 diamond; other values: crosshair only
  BYTE m_showMarker = 0;
  CString m_imageName;  // only archived

 private:
  void DrawMarker(CDC* dc, int cx, int cy);

  VisImage* m_image = nullptr;
};
