// CDrawPoly: a polygon, or an open polyline, given by its vertices.
//
// The polygon tool builds one vertex by vertex; the view's display routines
// build them from point lists. m_position is always the bounding box of the
// vertices and every vertex is a handle. With the fill switch on the shape is
// closed (and filled with the brush); with it off it is an open polyline whose
// last vertex is not joined to the first.
#pragma once

#include "graphics_obj.h"

class CDrawPoly : public CGraphicsObj {
  DECLARE_SERIAL(CDrawPoly)

 public:
  // For creation by class name: no vertices.
  CDrawPoly();
  // No vertices yet; outline on, fill on unless the default brush style is
  // BS_NULL.
  explicit CDrawPoly(const RECT& position);
  ~CDrawPoly() override;

  // The base fields, then the vertex count and capacity (16 bits each) and
  // the vertices. A polygon of more than 65535 vertices cannot be stored:
  // storing one raises CArchiveException. A load that fails changes nothing.
  void Serialize(CArchive& ar) override;

  // Appends a vertex (a repeat of the last one is dropped) and updates the
  // bounds, repainting through view when given.
  void AddPoint(const POINT& point, CGraphicsView* view);
  // m_position := bounding box of the vertices, m_rotateCenter := its centre,
  // old and new areas repainted. FALSE when there are no vertices.
  BOOL UpdateBounds(CGraphicsView* view);

  // Drawing
  void Draw(CDC* dc) override;

  // Editing. MoveTo translates the vertices (never scales them) by the move
  // of the top-left corner; a polygon ignores m_locked.
  void MoveTo(const RECT& position, CGraphicsView* view) override;
  // One handle per vertex, numbered from 1.
  int GetHandleCount() override;
  CPoint GetHandle(int handle) override;
  HCURSOR GetHandleCursor(int handle) override;
  // Moves a vertex under the pointer and keeps the rest of a turned polygon
  // where it is on the screen although the rotation centre moves.
  void MoveHandleTo(int handle, POINT point, CGraphicsView* view) override;
  void RecenterRotation(POINT point, CGraphicsView* view) override;

  // Hit test: whether rect (logical) touches the area the vertices enclose
  // (alternate rule; an open polyline counts as closed).
  BOOL Intersects(const RECT& rect) override;

  int m_vertexCount = 0;
  int m_vertexCapacity = 0;
  POINT* m_vertices = nullptr;  // owned, m_vertexCapacity entries
};
