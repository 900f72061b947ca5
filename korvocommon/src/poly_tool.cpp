#include "mensura/korvocommon/poly_tool.h"

#include <cstdlib>

#include "mensura/korvocommon/draw_poly.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/select_tool.h"
#include "select_support.h"

namespace {

// A last vertex this close to the one before it (logical units, on both
// axes) is the rest of the double click that finished the polygon.
constexpr int kFinishSlop = 4;

}  // namespace

CPolyTool::CPolyTool() : CDrawTool(polygonKind) {}

void CPolyTool::OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  CDrawTool::OnLButtonDown(view, nFlags, point);
  CGraphicsDoc* doc = view->GetDocument();
  // A polygon of another document (the tool serves every view) is not
  // drawn on; one that left its document is already forgotten.
  if (m_pPolygon != nullptr && !doc->ContainsObject(m_pPolygon)) m_pPolygon = nullptr;

  CPoint local = point;
  view->DeviceToLogical(local);
  if (m_pPolygon == nullptr) {
    view->SetCapture();
    m_pPolygon = new CDrawPoly(CRect(local, CSize(0, 0)));
    // Placed at the document's origin like every mark, so that its image
    // coordinates hold after a pan.
    m_pPolygon->SetOrigin(doc->GetOrigin());
    WatchDocument(doc);
    doc->GetObjects()->AddTail(m_pPolygon);
    view->SelectGraphic(m_pPolygon, FALSE);
    m_pPolygon->AddPoint(local, view);
  }
  local.x += 1;
  m_pPolygon->AddPoint(local, view);
  mensura::korvocommon::detail::SelectionTool().BeginResize(m_pPolygon->GetHandleCount(), s_downPoint, local);
}

void CPolyTool::OnLButtonDblClk(CGraphicsView* view, UINT /*nFlags*/, const CPoint& /*point*/) {
  ReleaseCapture();
  CGraphicsDoc* doc = view->GetDocument();
  if (m_pPolygon != nullptr && doc->ContainsObject(m_pPolygon)) {
    CDrawPoly* poly = m_pPolygon;
    if (poly->m_vertexCount <= 2) {
      view->InvalidateGraphic(poly);
      doc->Remove(poly);
      view->SelectGraphic(nullptr, FALSE);
    } else {
      const POINT& last = poly->m_vertices[poly->m_vertexCount - 1];
      const POINT& before = poly->m_vertices[poly->m_vertexCount - 2];
      if (std::abs(last.x - before.x) <= kFinishSlop && std::abs(last.y - before.y) <= kFinishSlop) {
        // The bounds follow, so that they stay the vertices' bounding box.
        --poly->m_vertexCount;
        view->InvalidateGraphic(poly);
        poly->UpdateBounds(view);
      }
    }
  }
  m_pPolygon = nullptr;
  s_currentKind = selectionKind;
}

void CPolyTool::OnLButtonUp(CGraphicsView* /*view*/, UINT /*nFlags*/, const CPoint& /*point*/) {}

void CPolyTool::OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) {
  SetCursor(AfxGetApp()->LoadStandardCursor(IDC_ARROW));
  mensura::korvocommon::detail::SelectionTool().OnMouseMove(view, nFlags, point);
}

void CPolyTool::OnObjectLeaving(CGraphicsObj* obj) {
  if (obj == m_pPolygon) m_pPolygon = nullptr;
}

void CPolyTool::OnCancel() {
  CDrawTool::OnCancel();
  m_pPolygon = nullptr;
}
