// CDrawRect: every shape defined by its position rectangle alone.
//
// Which shape an instance is depends on m_type: GO_RECT, GO_ROTRECT,
// GO_ELLIPSE, GO_ROUNDRECT, GO_LINE (top-left to bottom-right, inset by half
// the pen width), GO_HVLINE, GO_MARKLINES (a line with an open arrowhead at
// its start and short marker lines through given points), GO_RAKE and
// GO_CROSS. The type may change after construction; every operation reads it
// afresh.
#pragma once

#include "graphics_obj.h"

class CDrawRect : public CGraphicsObj {
  DECLARE_SERIAL(CDrawRect)

 public:
  // For creation by class name: no roundness, no markers.
  CDrawRect();
  // A GO_RECT at position with corner roundness (160, 160).
  explicit CDrawRect(const RECT& position);
  ~CDrawRect() override;

  // The base fields, then m_type (16 bits) and m_roundness. Marker data is
  // not archived.
  void Serialize(CArchive& ar) override;

  // Drawing
  // The shape by type, rotated by m_angle; nothing when the pen or the brush
  // cannot be created.
  void Draw(CDC* dc) override;
  // The shape, its markers, arrowhead and rake axis, and the tracker; false
  // for the types this class does not draw itself.
  bool GetPaintBounds(CRect& bounds, bool selected) override;
  // Outline only (no fill, no rotation): ellipse, rounded rectangle or rectangle.
  virtual void DrawOutline(CDC* dc);

  // Handles: none for GO_CROSS; 2 for the line types (1 start, 2 end); 9 for
  // GO_ROTRECT, GO_RAKE and GO_ELLIPSE (9 rotates) and GO_ROUNDRECT (9 sets
  // the roundness); 8 otherwise.
  enum Handle : int {
    lineEndHandle = 2,              // a line's end point (the frame's handle 5)
    rotationHandle = kHandleTurn,   // GO_ROTRECT, GO_RAKE, GO_ELLIPSE: turns
    roundnessHandle = kHandleTurn,  // rounded rectangle: the corner's size
  };
  int GetHandleCount() override;
  CPoint GetHandle(int handle) override;
  HCURSOR GetHandleCursor(int handle) override;
  void MoveHandleTo(int handle, POINT point, CGraphicsView* view) override;

  // Whether rect (logical) touches the shape: by its region for ellipses,
  // rounded rectangles and lines, by the rectangle for the rest; never for
  // the types that have no region here (GO_POLY, GO_CIRCLE).
  BOOL Intersects(const RECT& rect) override;
  int QueryOpen(void*) override;

  // GO_MARKLINES only: n marker points (image coordinates) on an edge whose
  // direction is angle (radians); each marker line runs across the edge,
  // m_markLength to either side. Other types ignore the call.
  void SetMarkerLines(int n, const float* xs, const float* ys, double angle) override;

  // GO_RECT, GO_ROTRECT and GO_ELLIPSE: replaces region with the pixels the
  // shape covers as drawn, in image coordinates (the position normalised,
  // turned shapes where they are shown), and returns 1. Other types: a
  // message box, 0, region unchanged.
  BOOL GetRegion(CExtRegion& region) override;

  int m_markLength = 10;
  int m_markCount = 0;
  POINT* m_markStarts = nullptr;
  POINT* m_markEnds = nullptr;
  float* m_markXs = nullptr;
  float* m_markYs = nullptr;
  double m_markAngle = 0.0;
  CPoint m_roundness;

 private:
  // Recomputes every marker's end points from the marker points and the origin.
  void UpdateMarkers();
  void FreeMarkers();

  int m_markCapacity = 0;  // entries of each marker array
};
