// Binary shapes: a mask of set pixels with a reference point, and polygons
// that also give their vertices, as the graphics view shows them over the
// image.
//
// The view reaches a shape only through the named virtual functions of
// CBinaryShape. They stand for the entries of the library's shape
// interface that the display uses: entry 5 GetBinaryArray, entry 7
// GetShapeArray, entry 8 GetReferencePoint, entry 10 GetShapeType and
// entry 11 GetPolygon. Callers name the function; nothing depends on where
// it sits in a virtual table.
//
// Coordinates are image coordinates (pixel (x, y) centred at (x, y), see
// image.h). Every array a shape returns is owned by the shape and stays
// valid until the shape next changes or is destroyed.
#pragma once

#include <mensura/platform/types.h>

#include <vector>

class CExtRegion;

class CBinaryShape {
 public:
  // Shape types of GetShapeType.
  static constexpr BYTE kShapeMask = 1;
  static constexpr BYTE kShapePolygon = 2;

  CBinaryShape() = default;
  CBinaryShape(const CBinaryShape&) = delete;
  CBinaryShape& operator=(const CBinaryShape&) = delete;
  virtual ~CBinaryShape();

  // Entry 5: the shape's pixels as height rows of width bytes, rows[r][c]
  // 1 for a set pixel and 0 elsewhere, with (startX, startY) the image
  // position of rows[0][0]. An empty shape gives null rows and zero sizes.
  virtual void GetBinaryArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const = 0;
  // Entry 7: the mask that places the whole shape, laid out as above. For a
  // mask it is the mask itself; for a polygon the filled polygon.
  virtual void GetShapeArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const = 0;
  // Entry 8: the point the shape turns and scales about.
  virtual void GetReferencePoint(double& x, double& y) const = 0;
  // Entry 10: kShapeMask or kShapePolygon.
  virtual BYTE GetShapeType() const = 0;
  // Entry 11: the vertices in order; a shape that is not a polygon gives
  // count 0 and null arrays.
  virtual void GetPolygon(int& count, const double*& xs, const double*& ys) const = 0;
};

// A mask of set pixels. Its reference point is the top-left of the mask.
class CBinaryMask : public CBinaryShape {
 public:
  // Largest mask (width x height bytes) a shape holds: 256 MiB.
  static constexpr long long kMaxMaskBytes = 1LL << 28;

  // Empty.
  CBinaryMask() = default;
  // The non-zero bytes of a width x height row-major mask whose first byte
  // is the image pixel (startX, startY); see SetMask.
  CBinaryMask(int startX, int startY, const BYTE* mask, int width, int height);
  // The pixels of a region over its bounding box; empty for an empty region.
  explicit CBinaryMask(const CExtRegion& region);

  // Replaces the mask. A null mask, a size that is not positive or a mask
  // above kMaxMaskBytes leaves the shape empty. Returns 1, 0 when empty.
  int SetMask(int startX, int startY, const BYTE* mask, int width, int height);

  void GetBinaryArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const override;
  void GetShapeArray(const BYTE* const*& rows, int& height, int& width, int& startX, int& startY) const override;
  void GetReferencePoint(double& x, double& y) const override;
  BYTE GetShapeType() const override;
  void GetPolygon(int& count, const double*& xs, const double*& ys) const override;

 protected:
  void Clear();

  int m_startX = 0;
  int m_startY = 0;
  int m_width = 0;
  int m_height = 0;
  std::vector<BYTE> m_bits;         // m_height rows of m_width bytes, 0 or 1
  std::vector<const BYTE*> m_rows;  // into m_bits
};

// A polygon given by its vertices. Its mask holds the pixels whose centres
// lie inside the polygon (alternate rule) or on its outline, over the
// bounding box of the pixels the vertices fall in. The reference point is
// the top-left of that box until SetReferencePoint moves it.
class CPolygonShape : public CBinaryMask {
 public:
  CPolygonShape() = default;
  // count vertices (x, y); see SetPolygon.
  CPolygonShape(const double* xs, const double* ys, int count);

  // Replaces the vertices. Null arrays, a count below 1 or a vertex that is
  // not finite or lies beyond CExtRegion::kMaxCoordinate leave the shape
  // empty (no vertices, no mask); a box too large for a mask keeps the
  // vertices with an empty mask. Returns 1, 0 when the shape is empty.
  int SetPolygon(const double* xs, const double* ys, int count);
  void SetReferencePoint(double x, double y);

  void GetReferencePoint(double& x, double& y) const override;
  BYTE GetShapeType() const override;
  void GetPolygon(int& count, const double*& xs, const double*& ys) const override;

 private:
  void Rasterise();

  std::vector<double> m_xs;
  std::vector<double> m_ys;
  double m_refX = 0;
  double m_refY = 0;
};
