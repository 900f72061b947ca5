/*
 * Rasterizes the document's rectangles, ellipses and polygons into one square byte mask, then
 * builds a region from it, adds it to a region or subtracts it from one. BuildShapeMask makes two
 * passes: the first finds the shapes' common box and sizes the mask, the second fills it. Buffer,
 * origin and side are file-wide, so a new build, for whichever view, replaces the previous mask.
 * The mask outlives the region call until the next build or FreeShapeMask.
 */
#include "mensura/korvocommon/shape_region.h"

#include <mensura/korvovis/binregion.h>
#include <mensura/korvovis/region.h>

#include <algorithm>
#include <new>

#include "mensura/korvocommon/draw_poly.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"

namespace {

// The byte for image pixel (x, y) is at (y - origin.y) * side + (x - origin.x). With origin (900,
// 675) and side 300, pixel (910, 677) is at 2 * 300 + 10 = 610.
std::unique_ptr<BYTE[]> s_maskBuffer;
CPoint s_maskOrigin;
int s_maskSide = 0;  // the mask's width and height in bytes

// Both passes of BuildShapeMask use this same test; if they differed, a shape could be drawn that
// the mask was not sized for.
bool GoesIntoMask(int type) { return type == GO_RECT || type == GO_ROTRECT || type == GO_ELLIPSE || type == GO_POLY; }

// The object's rectangle in image coordinates, normalized.
CRect ImageBounds(const CGraphicsObj& obj) {
  CRect r = obj.GetImageRect();
  r.NormalizeRect();
  return r;
}

// Sets the mask bytes of the pixels of bounds that the polygon (alternate
// filling, vertices in image coordinates) holds; pixels off the mask are
// skipped.
void AddPolygon(const CDrawPoly& poly, const CRect& bounds) {
  if (poly.m_vertexCount < 3 || poly.m_vertices == nullptr) return;
  std::unique_ptr<POINT[]> points(new (std::nothrow) POINT[static_cast<size_t>(poly.m_vertexCount)]);
  if (!points) return;
  for (int i = 0; i < poly.m_vertexCount; ++i) {
    // Subtracting the object's origin takes the vertices into image coordinates, where the bounds
    // and the mask origin already are.
    points[i].x = poly.m_vertices[i].x - poly.m_origin.x;
    points[i].y = poly.m_vertices[i].y - poly.m_origin.y;
  }
  CRgn region;
  if (!region.CreatePolygonRgn(points.get(), poly.m_vertexCount, ALTERNATE)) return;
  // The box is cut to the mask, with both ends inclusive, hence the - 1 on the mask's far edge.
  // Without the cut, the row index could run outside the buffer. If box and mask do not meet, the
  // loops do not run.
  const long long x0 = std::max<long long>(bounds.left, s_maskOrigin.x);
  const long long y0 = std::max<long long>(bounds.top, s_maskOrigin.y);
  const long long x1 = std::min<long long>(bounds.right, static_cast<long long>(s_maskOrigin.x) + s_maskSide - 1);
  const long long y1 = std::min<long long>(bounds.bottom, static_cast<long long>(s_maskOrigin.y) + s_maskSide - 1);
  for (long long y = y0; y <= y1; ++y) {
    BYTE* row = s_maskBuffer.get() + (y - s_maskOrigin.y) * s_maskSide;
    for (long long x = x0; x <= x1; ++x) {
      if (region.PtInRegion(static_cast<int>(x), static_cast<int>(y))) row[x - s_maskOrigin.x] = 1;
    }
  }
}

}  // namespace

int BuildShapeMask(CGraphicsView* view, CSize& size) {
  CGraphicsObjList* objects = view->GetDocument()->GetObjects();
  // The union of the shapes that go into the mask; (0, 0, 0, 0) for none.
  long long left = 0, top = 0, right = 0, bottom = 0;
  // The first shape sets the box outright. Merging it with the initial zeros would stretch the box
  // to the image origin.
  bool any = false;
  POSITION pos = objects->GetHeadPosition();
  while (pos != nullptr) {
    const CGraphicsObj* obj = objects->GetNext(pos);
    if (!GoesIntoMask(obj->GetType())) continue;
    const CRect b = ImageBounds(*obj);
    left = any ? std::min<long long>(left, b.left) : b.left;
    top = any ? std::min<long long>(top, b.top) : b.top;
    right = any ? std::max<long long>(right, b.right) : b.right;
    bottom = any ? std::max<long long>(bottom, b.bottom) : b.bottom;
    any = true;
  }

  // The old mask goes before the size check, so a refused build leaves a null buffer and a zero
  // size instead of the previous result.
  s_maskBuffer.reset();
  s_maskSide = 0;
  size = CSize(0, 0);
  // The side is twice the box's width plus height, which leaves room for shapes turned by an
  // angle. A box from (1000, 800) to (1100, 850) gives s = 150, centre (1050, 825), origin (900,
  // 675) and side 300. With no fitting shape s is 0, and the build succeeds with an empty mask.
  const long long s = (right - left) + (bottom - top);
  // The mask grows with the square of the shapes' spread: refuse it before
  // it takes the machine's memory.
  if (2 * s > 0 && (2 * s) * (2 * s) > kMaxShapeMaskBytes) return 0;
  const long long cx = (left + right) / 2;
  const long long cy = (top + bottom) / 2;
  // The origin is held at 0 or above without shrinking the side, so near the image's edge the
  // square reaches further right and down instead.
  s_maskOrigin =
      CPoint(static_cast<int>(std::max<long long>(cx - s, 0)), static_cast<int>(std::max<long long>(cy - s, 0)));
  const int side = static_cast<int>(2 * s);
  // The trailing parentheses zero the bytes. This matters because AddPolygon writes just the
  // pixels inside and leaves the rest untouched.
  s_maskBuffer.reset(new (std::nothrow) BYTE[static_cast<size_t>(side) * static_cast<size_t>(side)]());
  if (!s_maskBuffer) return 0;
  // Must be set before the second pass, since AddPolygon takes its limits and row length from
  // s_maskSide.
  s_maskSide = side;

  pos = objects->GetHeadPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = objects->GetNext(pos);
    const int type = obj->GetType();
    if (!GoesIntoMask(type)) continue;
    const CRect b = ImageBounds(*obj);
    const CPoint c = b.CenterPoint();
    const int x = c.x, y = c.y, w = b.Width(), h = b.Height();
    const double phi = -obj->m_angle;
    if (type == GO_RECT || type == GO_ROTRECT)
      rectangle2binregion(&x, &y, &phi, &w, &h, s_maskBuffer.get(), side, side, s_maskOrigin.x, s_maskOrigin.y);
    else if (type == GO_ELLIPSE)
      ellipse2binregion(&x, &y, &phi, &w, &h, s_maskBuffer.get(), side, side, s_maskOrigin.x, s_maskOrigin.y);
    else if (auto* poly = dynamic_cast<CDrawPoly*>(obj))
      AddPolygon(*poly, b);
  }
  size = CSize(side, side);
  return 1;
}

// Returns null for a document without objects and for a mask that could not be built. Otherwise
// the region comes from new and is handed to the caller.
CExtRegion* CreateRegionFromShapes(CGraphicsView* view) {
  if (view->GetDocument()->GetObjects()->IsEmpty()) return nullptr;
  CSize size;
  if (BuildShapeMask(view, size) == 0) return nullptr;
  return new CExtRegion(s_maskOrigin.x, s_maskOrigin.y, s_maskBuffer.get(), size.cx, size.cy);
}

int AddShapesToRegion(CGraphicsView* view, CExtRegion*& region) {
  if (view->GetDocument()->GetObjects()->IsEmpty()) return 1;
  CSize size;
  if (BuildShapeMask(view, size) == 0) return 0;
  // The region is created after the mask succeeds, so a failed build leaves the caller's null
  // pointer null. An empty document also leaves it null, but returns 1.
  if (region == nullptr) region = new CExtRegion();
  return region->addBinArray(s_maskOrigin.x, s_maskOrigin.y, s_maskBuffer.get(), size.cx, size.cy);
}

int SubtractShapesFromRegion(CGraphicsView* view, CExtRegion* region) {
  // A null region gives 0 even when there is nothing to subtract; an empty document counts as
  // success just for an existing region.
  if (region == nullptr) return 0;
  if (view->GetDocument()->GetObjects()->IsEmpty()) return 1;
  CSize size;
  if (BuildShapeMask(view, size) == 0) return 0;
  region->delBinArray(s_maskOrigin.x, s_maskOrigin.y, s_maskBuffer.get(), size.cx, size.cy);
  return 1;
}

void FreeShapeMask() {
  s_maskBuffer.reset();
  s_maskSide = 0;
}

// The pointer is null when there is no mask, and stops being valid at the next build or
// FreeShapeMask.
const BYTE* GetShapeMask() { return s_maskBuffer.get(); }

CPoint GetShapeMaskOrigin() { return s_maskOrigin; }
