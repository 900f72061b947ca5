// Region shapes and the run-length region CExtRegion.
//
// Coordinates are image coordinates: pixel (x, y) is centred at (x, y) (see
// image.h). A pixel belongs to a shape when its centre lies inside the shape.
// A centre exactly on the boundary belongs to it when it lies on the shape's
// left or top side in the shape's own, unrotated frame, so that a w x h
// shape placed on whole coordinates covers exactly w columns and h rows.
// Widths and heights are full extents. A positive angle phi (radians) turns a
// shape counter-clockwise as seen on the screen, where y grows downwards.
#pragma once

#include <mensura/platform/types.h>

#include <vector>

// One run of a region: the pixels colBegin .. colEnd (both included) of row.
struct Hrun {
  int row;
  int colBegin;
  int colEnd;
  friend bool operator==(const Hrun&, const Hrun&) = default;
};

// The run table of a region: runs ordered by row, then column; the runs of a
// row neither overlap nor touch.
struct Hrlregion {
  std::vector<Hrun> runs;
};

class CPoint2D {
 public:
  CPoint2D() = default;
  CPoint2D(double px, double py) : x(px), y(py) {}
  double x = 0;
  double y = 0;
};

// Axis-parallel rectangle: the pixels left <= x < right, top <= y < bottom.
// An empty or inverted rectangle covers nothing.
class CRectangle1 {
 public:
  CRectangle1(double left, double top, double right, double bottom)
      : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}
  double m_left, m_top, m_right, m_bottom;
};

// Rectangle of full width x height about `centre`, turned by phi.
class CRectangle2 {
 public:
  CRectangle2(const CPoint2D& centre, double width, double height, double phi)
      : m_centre(centre), m_width(width), m_height(height), m_phi(phi) {}
  CPoint2D m_centre;
  double m_width, m_height, m_phi;
};

// Ellipse with full axes width x height about `centre`, turned by phi.
class CEllipse {
 public:
  CEllipse(const CPoint2D& centre, double width, double height, double phi)
      : m_centre(centre), m_width(width), m_height(height), m_phi(phi) {}
  CPoint2D m_centre;
  double m_width, m_height, m_phi;
};

// A set of pixels stored as runs. Shapes with a size that is not positive or
// not finite, an extent above kMaxShapeExtent pixels, or a centre farther than
// kMaxCoordinate from the origin give an empty region.
class CExtRegion {
 public:
  static constexpr double kMaxShapeExtent = 1 << 20;
  static constexpr double kMaxCoordinate = 1 << 30;
  // Largest mask (width x height bytes) the mask operations accept: 1 GiB.
  static constexpr long long kMaxMaskBytes = 1LL << 30;
  // Largest contour array gen_contourArray allocates: 256 MiB.
  static constexpr long long kMaxContourBytes = 1LL << 28;

  CExtRegion() = default;
  // The pixel whose square holds the point.
  explicit CExtRegion(const CPoint2D& point);
  explicit CExtRegion(const CRectangle1& rect);
  explicit CExtRegion(const CRectangle2& rect);
  explicit CExtRegion(const CEllipse& ellipse);
  // The pixels whose mask byte is not 0. The byte for image pixel (x, y) is
  // mask[(y - y0) * width + (x - x0)]. A null mask, a size that is not
  // positive, a mask above kMaxMaskBytes or one whose pixels would leave the
  // int range gives an empty region.
  CExtRegion(int x0, int y0, const BYTE* mask, int width, int height);
  CExtRegion(const CExtRegion&) = default;
  CExtRegion(CExtRegion&&) noexcept = default;
  CExtRegion& operator=(const CExtRegion&) = default;
  CExtRegion& operator=(CExtRegion&&) noexcept = default;
  virtual ~CExtRegion();

  // Union with, or removal of, the non-zero pixels of a mask laid out as for
  // the mask constructor. Return 1, or 0 with the region unchanged when the
  // mask is unusable as described there.
  virtual int addBinArray(int x0, int y0, const BYTE* mask, int width, int height);
  virtual int delBinArray(int x0, int y0, const BYTE* mask, int width, int height);

  // A byte form of the region: "KRL1", the run count, then row, colBegin and
  // colEnd of every run, all 32-bit little-endian. saveToBuff allocates
  // *buffer with new[] (the caller releases it with delete[]) and returns 1.
  // LoadFromBuff replaces the region and returns 1, or returns 0 and leaves
  // the region unchanged when the bytes are not a well-formed region.
  virtual int saveToBuff(BYTE*& buffer, int& size) const;
  virtual int LoadFromBuff(const BYTE* buffer, int size);

  // The run table; null when the region is empty. Valid until the region
  // next changes.
  const Hrlregion* GetRL() const { return m_rl.runs.empty() ? nullptr : &m_rl; }

  // The region's contour over its bounding box: (x0, y0) its top-left pixel,
  // width x height its size, mask a new[] array (released by the caller with
  // delete[]), row-major, 1 for a region pixel with a 4-neighbour outside
  // the region and 0 elsewhere. Returns 1; returns 0 with mask null and the
  // sizes 0 when the region is empty or the box exceeds kMaxContourBytes.
  int gen_contourArray(int& x0, int& y0, BYTE*& mask, int& width, int& height) const;

 private:
  Hrlregion m_rl;
};
