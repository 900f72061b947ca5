// CPolyTool (kind 6): draws a polygon vertex by vertex.
//
// Every press fixes the vertex under the pointer and appends the next one,
// one unit to its right, which follows the mouse until the next press. A
// double click or a right-button release finishes the polygon; the view
// keeps the mouse capture between vertices.
#pragma once

#include "draw_tool.h"

class CDrawPoly;

class CPolyTool : public CDrawTool {
 public:
  CPolyTool();

  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Finishes the polygon: one of two vertices or fewer is discarded, a last
  // vertex within 4 units of the one before it is dropped.
  void OnLButtonDblClk(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Nothing: the capture stays with the view between vertices.
  void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // The arrow cursor, then the selection tool's drag of the newest vertex.
  void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Forgets the polygon; it stays in the document as drawn.
  void OnCancel() override;

  CDrawPoly* m_pPolygon = nullptr;  // the polygon in progress, in the main list

 protected:
  void OnObjectLeaving(CGraphicsObj* obj) override;
};
