// CShowBinPoints: a display-only point set from the vision library.
//
// It holds up to kMaxContours contour polylines (for example the outlines of
// a run-length region) and one list of loose points (for example the pixels
// of a mask). Every stored point is relative to the top-left corner of
// m_position: it is drawn at (x + left, y + top). The object cannot be hit,
// selected, resized or archived; the document list that holds it owns it.
#pragma once

#include <utility>
#include <vector>

#include "graphics_obj.h"

// Type code of point sets; outside the shape codes, so that type tests of
// the shape kinds pass it by.
constexpr int GO_BINPOINTS = 64;

class CShowBinPoints : public CGraphicsObj {
  DECLARE_DYNCREATE(CShowBinPoints)

 public:
  static constexpr int kMaxContours = 30;

  // Empty; for creation by class name.
  CShowBinPoints();
  // Empty at position, outline on; the fill is on unless the default brush
  // style is BS_NULL.
  explicit CShowBinPoints(const RECT& position);
  ~CShowBinPoints() override;

  // Appends point to polyline row. Returns 1, or 0 and stores nothing when
  // row is outside 0 .. kMaxContours - 1.
  int AppendContourPoint(POINT point, int row);
  void AppendPoint(POINT point);

  // Archives nothing: a point set is rebuilt from its source, not stored.
  void Serialize(CArchive& ar) override;

  // Draws each polyline up to the first empty one, then a line between every
  // two loose points that are 8-neighbours (or equal); a loose point without
  // a neighbour leaves no mark.
  void Draw(CDC* dc) override;

  // No handles and no intersection: the tools never pick a point set.
  int GetHandleCount() override;
  CPoint GetHandle(int handle) override;
  HCURSOR GetHandleCursor(int handle) override;
  void MoveHandleTo(int handle, POINT point, CGraphicsView* view) override;
  BOOL Intersects(const RECT& rect) override;
  void RecenterRotation(POINT point, CGraphicsView* view) override;

  int m_contourCounts[kMaxContours] = {};
  int m_contourCapacities[kMaxContours] = {};
  POINT* m_contours[kMaxContours] = {};
  int m_nPoints = 0;
  int m_nPointCapacity = 0;
  POINT* m_points = nullptr;

 private:
  // Pairs (k, l), k < l, of neighbouring loose points in the order a pass
  // over all pairs meets them; rebuilt whenever the points differ from
  // those the pairs were built from (m_points is open to everyone).
  const std::vector<std::pair<int, int>>& NeighbourPairs();

  std::vector<std::pair<int, int>> m_pairs;
  std::vector<POINT> m_pairsFrom;  // the loose points when m_pairs was built
};
