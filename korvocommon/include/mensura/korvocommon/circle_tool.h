// CCircleTool (kind 12): draws ring sectors (CDrawCircle) like the rectangle
// tool draws rectangles. Its own drag turns the sector only by handle 9; the
// end-angle handle 10 is dragged like the others.
#pragma once

#include "draw_tool.h"

class CCircleTool : public CDrawTool {
 public:
  CCircleTool();

  // A zero-size sector at the pointer: ring width 10, from angle 0 to a
  // quarter turn; resized by handle 1.
  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // As the rectangle tool's release.
  void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) override;

  static constexpr int kRingWidth = 10;
  static constexpr double kEndAngle = 1.57079632675;

  CGraphicsObj* m_pNewShape = nullptr;  // the sector the current press created, until its release

 protected:
  void OnObjectLeaving(CGraphicsObj* obj) override;
};
