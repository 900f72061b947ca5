// CRectTool: draws the rectangle-like shapes of CDrawRect (the line,
// horizontal/vertical line, rectangle, rounded rectangle, ellipse, marked
// line and turned rectangle kinds), and CBitMapTool (the bitmap kind), which
// creates nothing.
//
// A press creates a zero-size shape at the pointer, selects it and leaves the
// drag to the selection tool, which sizes it by handle 1. A release within 8
// client pixels of the press is a click: the new shape goes again (unless it
// has left the document meanwhile) and the click selects what lies under it.
#pragma once

#include "draw_tool.h"

class CGraphicsObj;

class CRectTool : public CDrawTool {
 public:
  explicit CRectTool(Kind kind);

  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // The cross cursor, then the selection tool's drag.
  void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) override;

  // The type code the shapes of a tool kind get; 0 for a kind that draws no
  // rectangle-like shape.
  static int TypeForKind(int kind);

  CGraphicsObj* m_pNewShape = nullptr;  // the shape the current press created, until its release

 protected:
  void OnObjectLeaving(CGraphicsObj* obj) override;
};

class CBitMapTool : public CRectTool {
 public:
  CBitMapTool();
  // The base press, then the selection kind takes the rest of the gesture.
  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
};
