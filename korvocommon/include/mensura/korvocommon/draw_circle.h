// CDrawCircle: a ring sector, the part of a circular ring between a start and
// an end angle, as a region of interest for circle measurements.
//
// The outer circle is inscribed in m_position (radius width / 2); the ring
// reaches m_nRingWidth inward from it; radial lines divide the sector into
// m_nDivisions equal parts. Sector angles are radians counter-clockwise on
// the screen from the positive x axis (a point at angle a lies at
// (cx + r cos a, cy - r sin a)), the opposite sense to m_angle, which turns
// the whole drawing about m_rotateCenter like every graphic object.
//
// Handles: 1-4 the outer radius (top, right, bottom, left), 5-8 the ring
// width on the same sides, 9 the start angle (turns the sector), 10 the end
// angle.
#pragma once

#include "graphics_obj.h"

class CDrawCircle : public CGraphicsObj {
  DECLARE_SERIAL(CDrawCircle)

 public:
  // For creation by class name: ring width 10, both angles 0, 5 divisions.
  CDrawCircle();
  // A GO_CIRCLE at position with the ring width and the sector's angles.
  CDrawCircle(const RECT& position, int ringWidth, double startAngle, double endAngle);

  // The base fields, then m_type (16 bits). Ring width, angles and divisions
  // are not archived: a loaded sector has the defaults. A load that fails
  // changes nothing.
  void Serialize(CArchive& ar) override;

  // Drawing
  void Draw(CDC* dc) override;
  // Squares on handles 1-8 and circles on 9 and 10, larger when zoomed out.
  void DrawTracker(CDC* dc, int state, double zoom) override;

  // Handles
  enum Handle : int {
    startAngleHandle = kHandleTurn,  // turns the sector, keeping its span
    endAngleHandle = kHandleSecond,  // moves the end angle alone
  };
  int GetHandleCount() override;
  CPoint GetHandle(int handle) override;
  HCURSOR GetHandleCursor(int handle) override;
  // 1-4 resize the circle (square, opposite edge fixed, centred across the
  // drag); 5-8 set the ring width (at least 5, not across the centre); 9 and
  // 10 change nothing here (see RotateByHandle).
  void MoveHandleTo(int handle, POINT point, CGraphicsView* view) override;
  // Handles 9 and 10: the pointer's angle about the centre becomes the start
  // angle (keeping the span) or the end angle. Both point and press point are
  // logical; a pointer or press point straight above or below the centre
  // changes nothing. m_angle is not changed.
  void RotateByHandle(const POINT& point, const POINT& ref, int handle) override;

  // Hit test by the bounding square, not by the ring's shape.
  BOOL Intersects(const RECT& rect) override;
  // The full ellipse of the bounds (image coordinates) where it is drawn.
  BOOL GetRegion(CExtRegion& region) override;

  int m_nRingWidth = 10;
  double m_dStartAngle = 0.0;
  double m_dEndAngle = 0.0;
  int m_nDivisions = 5;
};
