#include "mensura/korvocommon/graphics_doc.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "mensura/korvocommon/graphics_obj.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_DYNCREATE(CGraphicsDoc, CDocument)

BEGIN_MESSAGE_MAP(CGraphicsDoc, CDocument)
END_MESSAGE_MAP()

namespace {

// Deletes every object of an owning list and empties it.
void DeleteAll(CGraphicsObjList& list) {
  POSITION pos = list.GetHeadPosition();
  while (pos != nullptr) delete list.GetNext(pos);
  list.RemoveAll();
}

bool Contains(const CGraphicsObjList& list, const CGraphicsObj* obj) {
  return obj != nullptr && list.CObList::Find(obj) != nullptr;
}

// The logical area a paint can change: the clip box grown by the device
// pixels that rounding between logical and device units may add. A logical
// coordinate outside it lands at least a pixel outside the clip. Marks are
// compared in logical units, which hold any coordinate an object carries;
// their device coordinates need not fit an int.
constexpr int kRoundingPixels = 2;

struct PaintArea {
  enum { kNothing, kRect, kUnknown } kind = kUnknown;
  CRect logical;
};

// Unknown on a turned context, where a logical rectangle maps to no device
// rectangle, and when the clip cannot be read.
PaintArea PaintedArea(CDC* dc) {
  XFORM world;
  if (dc->GetWorldTransform(&world) &&
      (world.eM11 != 1.0f || world.eM12 != 0.0f || world.eM21 != 0.0f || world.eM22 != 1.0f))
    return {};
  CRect clip;
  const int kind = dc->GetClipBox(&clip);
  if (kind == NULLREGION) return {PaintArea::kNothing, CRect()};
  if (kind == RGN_ERROR) return {};
  dc->LPtoDP(&clip);
  clip.NormalizeRect();
  clip.InflateRect(kRoundingPixels, kRoundingPixels);
  if (!dc->DPtoLP(&clip)) return {};
  clip.NormalizeRect();
  return {PaintArea::kRect, clip};
}

// Whether nothing the object paints can reach the area: it tells what it
// paints, and all of it lies outside.
bool PaintsOutside(CGraphicsObj* obj, bool selected, const PaintArea& area) {
  if (area.kind == PaintArea::kNothing) return true;
  if (area.kind == PaintArea::kUnknown) return false;
  CRect bounds;
  if (!obj->GetPaintBounds(bounds, selected)) return false;
  bounds.NormalizeRect();
  const CRect& a = area.logical;
  return bounds.right < a.left || bounds.left > a.right || bounds.bottom < a.top || bounds.top > a.bottom;
}

void DrawAll(const CGraphicsObjList& list, CDC* dc) {
  POSITION pos = list.GetHeadPosition();
  while (pos != nullptr) list.GetNext(pos)->Draw(dc);
}

}  // namespace

void mensura::korvocommon::RemovalWatch::Watch(CGraphicsDoc* doc) {
  if (doc == m_doc) return;
  if (m_doc != nullptr) std::erase(m_doc->m_watches, this);
  m_doc = doc;
  if (m_doc != nullptr) m_doc->m_watches.push_back(this);
}

CGraphicsDoc::CGraphicsDoc() = default;

CGraphicsDoc::~CGraphicsDoc() {
  m_selection.RemoveAll();
  for (mensura::korvocommon::RemovalWatch* watch : m_watches) {
    for (CGraphicsObjList* list : {&m_objects, &m_binPoints}) {
      POSITION pos = list->GetHeadPosition();
      while (pos != nullptr) watch->m_leaving(list->GetNext(pos));
    }
    watch->m_doc = nullptr;
  }
  m_watches.clear();
  DeleteAll(m_objects);
  DeleteAll(m_images);
  DeleteAll(m_binPoints);
  DeleteAll(m_auxObjects);
  DeleteAll(m_overlays);
}

void CGraphicsDoc::AssertValid() const { CDocument::AssertValid(); }

void CGraphicsDoc::Dump(CDumpContext& dc) const { CDocument::Dump(dc); }

CGraphicsObj* CGraphicsDoc::ObjectAt(const CPoint& point) {
  const CRect probe(point, CSize(1, 1));
  POSITION pos = m_objects.GetTailPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = m_objects.GetPrev(pos);
    if (obj->Intersects(probe) && obj->m_selectable != 0) return obj;
  }
  return nullptr;
}

void CGraphicsDoc::Remove(CGraphicsObj* obj) {
  if (obj == nullptr) return;
  if (POSITION pos = m_objects.Find(obj)) {
    NotifyRemoving(obj);
    m_objects.RemoveAt(pos);
    // Unlink from the selection before the object goes, so that no list
    // ever holds a deleted pointer.
    if (POSITION sel = m_selection.Find(obj)) m_selection.RemoveAt(sel);
    delete obj;
    return;
  }
  if (POSITION pos = m_binPoints.Find(obj)) {
    NotifyRemoving(obj);
    m_binPoints.RemoveAt(pos);
    delete obj;
  }
}

void CGraphicsDoc::RemoveObjects(const std::vector<CGraphicsObj*>& objs) {
  std::unordered_set<const CGraphicsObj*> doomed(objs.begin(), objs.end());
  doomed.erase(nullptr);
  std::vector<CGraphicsObj*> gone;
  for (CGraphicsObjList* list : {&m_objects, &m_binPoints}) {
    POSITION pos = list->GetHeadPosition();
    while (pos != nullptr && !doomed.empty()) {
      const POSITION at = pos;
      CGraphicsObj* obj = list->GetNext(pos);
      // Erased when found: each object goes once, however often it is listed.
      if (doomed.erase(obj) == 0) continue;
      NotifyRemoving(obj);
      list->RemoveAt(at);
      gone.push_back(obj);
    }
  }
  if (gone.empty()) return;
  // Unlinked from the selection before any of them goes.
  const std::unordered_set<const CGraphicsObj*> goneSet(gone.begin(), gone.end());
  POSITION pos = m_selection.GetHeadPosition();
  while (pos != nullptr) {
    const POSITION at = pos;
    if (goneSet.count(m_selection.GetNext(pos)) != 0) m_selection.RemoveAt(at);
  }
  for (CGraphicsObj* obj : gone) delete obj;
}

void CGraphicsDoc::NotifyRemoving(CGraphicsObj* obj) {
  if (m_onRemoving) m_onRemoving(obj);
  for (mensura::korvocommon::RemovalWatch* watch : m_watches) watch->m_leaving(obj);
}

bool CGraphicsDoc::ContainsObject(const CGraphicsObj* obj) const { return Contains(m_objects, obj); }

bool CGraphicsDoc::ContainsOverlay(const CGraphicsObj* obj) const { return Contains(m_overlays, obj); }

void CGraphicsDoc::Draw(CDC* dc, CGraphicsView* view) {
  m_extent = CSize(100, 100);
  DrawAll(m_images, dc);
  DrawAll(m_binPoints, dc);
  DrawAll(m_auxObjects, dc);

  // Painting costs what is visible: objects that paint nothing in the clip
  // region are skipped (they still count for the extent).
  const PaintArea area = PaintedArea(dc);
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CGraphicsObj* obj = m_objects.GetNext(pos);
    CRect r = obj->m_position;
    r.NormalizeRect();
    const int cx = r.right / 10;
    const int cy = r.bottom / 10;
    if (cx > m_extent.cx) m_extent.cx = cx + 10;
    if (cy > m_extent.cy) m_extent.cy = cy + 10;
    const bool selected = view != nullptr && view->IsSelected(obj);
    if (PaintsOutside(obj, selected, area)) continue;
    obj->Draw(dc);
    if (selected) obj->DrawTracker(dc, 1, m_zoom);
  }
}

void CGraphicsDoc::DrawOverlays(CDC* dc) { DrawAll(m_overlays, dc); }

DWORD CGraphicsDoc::GetViewStyle() const {
  DWORD style = m_placement.dwStyle & ~WS_VISIBLE;
  if (m_placement.bPopup == 0) style |= WS_CHILD | WS_CLIPSIBLINGS;
  return style;
}

void CGraphicsDoc::SetViewRect(const RECT& rect) {
  m_placement.rcWindow = rect;
  SetModifiedFlag(TRUE);
}

void CGraphicsDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_paperColor);
    ar.Write(&m_placement, sizeof(m_placement));
    ar << m_strInfo;
    ar << static_cast<int32_t>(m_bTrimScrollX) << static_cast<int32_t>(m_bTrimScrollY);
    ar << m_zoom;
    ar << static_cast<int32_t>(m_origin.x) << static_cast<int32_t>(m_origin.y);
    return;
  }
  // Read everything first so that a short or corrupt archive leaves the
  // document as it was.
  DWORD paper = 0;
  GraphicsViewPlacement placement;
  CString info;
  int32_t trimX = 0;
  int32_t trimY = 0;
  double zoom = 0.0;
  int32_t ox = 0;
  int32_t oy = 0;
  ar >> paper;
  ar.ReadExact(&placement, sizeof(placement));
  ar >> info;
  ar >> trimX >> trimY;
  ar >> zoom;
  ar >> ox >> oy;
  // The view divides by the zoom and scales the screen by it: a stored
  // value no view could have written is corrupt data.
  if (!std::isfinite(zoom) || zoom <= 0.0)
    AfxThrowArchiveException(CArchiveException::genericException, CString(), "zoom factor is not a positive number");
  m_paperColor = paper;
  m_placement = placement;
  m_strInfo = info;
  m_bTrimScrollX = trimX;
  m_bTrimScrollY = trimY;
  m_zoom = zoom;
  m_origin = CPoint(ox, oy);
}
