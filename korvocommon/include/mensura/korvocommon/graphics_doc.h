// CGraphicsDoc: the document of the graphics framework.
//
// It owns every graphic object shown over the image, in six ordered lists
// with different roles, and holds the selection, the zoom factor and the
// drawing origin that the view works with. It keeps no pointer to its view:
// operations that need the view take it as an argument. Its archive form
// carries only its settings, never the objects.
#pragma once

#include <mensura/platform.h>
#include <mensura/platform_ui.h>

#include <functional>
#include <utility>
#include <vector>

class CDC;
class CGraphicsDoc;
class CGraphicsObj;
class CGraphicsView;

namespace mensura::korvocommon {

// What a holder of non-owning links to a document's objects watches the
// document with: the document calls it with every object of its main and
// binary-point lists just before it deletes the object (Remove, the selection
// tool's Delete key, the document's destructor), so that the holder drops its
// link while the address still means that object. A watch follows one
// document at a time and lets go of it when either of them goes. The call
// must not watch or unwatch a document.
class RemovalWatch {
 public:
  explicit RemovalWatch(std::function<void(CGraphicsObj*)> leaving) : m_leaving(std::move(leaving)) {}
  ~RemovalWatch() { Watch(nullptr); }
  RemovalWatch(const RemovalWatch&) = delete;
  RemovalWatch& operator=(const RemovalWatch&) = delete;

  // Watches doc from now on (null: none), no longer the document before.
  void Watch(CGraphicsDoc* doc);

 private:
  friend class ::CGraphicsDoc;
  std::function<void(CGraphicsObj*)> m_leaving;
  CGraphicsDoc* m_doc = nullptr;
};

}  // namespace mensura::korvocommon

// A list of graphic objects. Lists never own what they point to; the
// document deletes the objects of its owning lists itself.
using CGraphicsObjList = CTypedPtrList<CObList, CGraphicsObj*>;

// Window settings of the view window, archived as these 44 raw bytes.
struct GraphicsViewPlacement {
  int32_t nBorder = 0;            // 1 thin border, 2 sizing frame, else none
  int32_t bPopup = 0;             // 0: the view is a child window
  uint32_t dwStyle = 0x00C80000;  // WS_CAPTION | WS_SYSMENU
  int32_t reserved1 = 0;
  int32_t bMaximized = 0;
  int32_t reserved2 = 0;
  int32_t reserved3 = 0;
  RECT rcWindow{100, 70, 800, 600};  // where the view's initial update puts its host window
};
static_assert(sizeof(GraphicsViewPlacement) == 44);

class CGraphicsDoc : public CDocument {
  DECLARE_DYNCREATE(CGraphicsDoc)

 public:
  CGraphicsDoc();
  // Empties the selection, tells the watches about the objects of the main
  // and binary-point lists, then deletes the objects of the owning lists.
  ~CGraphicsDoc() override;
  CGraphicsDoc(const CGraphicsDoc&) = delete;
  CGraphicsDoc& operator=(const CGraphicsDoc&) = delete;

  // Paper colour, placement, info string, scroll flags, zoom and origin, in
  // that order. Loading leaves the object lists as they are; corrupt or short
  // data raises CArchiveException and changes nothing.
  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Object queries and changes
  // The topmost object of m_objects whose Intersects holds the 1 x 1
  // rectangle at point (logical coordinates) and that is selectable; null
  // when there is none.
  CGraphicsObj* ObjectAt(const CPoint& point);
  // Unlinks the object from m_objects (and the selection) or m_binPoints and
  // deletes it. Any other pointer changes nothing and deletes nothing.
  void Remove(CGraphicsObj* obj);
  // Remove for every object of objs, in one pass over each list rather than
  // a search per object: each goes after its notification (NotifyRemoving),
  // in the order the lists hold them. Pointers listed twice, null or not in
  // those lists are skipped. The notifications must not change the lists.
  void RemoveObjects(const std::vector<CGraphicsObj*>& objs);
  bool ContainsObject(const CGraphicsObj* obj) const;
  // Called with each object of m_objects or m_binPoints just before it is
  // unlinked and deleted (Remove, the selection tool's Delete key), so that
  // whoever keeps a non-owning link to it can drop the link while the address
  // still means that object. Not called by the destructor.
  std::function<void(CGraphicsObj*)> m_onRemoving;
  // Calls m_onRemoving and every watch (RemovalWatch) with the object.
  void NotifyRemoving(CGraphicsObj* obj);
  bool ContainsOverlay(const CGraphicsObj* obj) const;
  CGraphicsObjList* GetObjects() { return &m_objects; }

  // Drawing
  // Draws m_images, m_binPoints, m_auxObjects, then m_objects with the
  // trackers of the objects the view reports selected; recomputes m_extent.
  void Draw(CDC* dc, CGraphicsView* view);
  // Draws m_overlays, head to tail.
  void DrawOverlays(CDC* dc);

  // Settings
  CPoint GetOrigin() const { return m_origin; }
  void SetOrigin(const CPoint& origin) { m_origin = origin; }
  // The placement's style without WS_VISIBLE; a child window also gets
  // WS_CHILD and WS_CLIPSIBLINGS.
  DWORD GetViewStyle() const;
  // Stores the placement rectangle and marks the document modified.
  void SetViewRect(const RECT& rect);
  CRect GetPlacementRect() const { return m_placement.rcWindow; }

  CSize m_extent{100, 100};
  CGraphicsObjList m_selection;  // not owning; objects of m_objects only
  double m_zoom = 1.0;
  CPoint m_origin;
  CGraphicsObjList m_objects;     // owning: the editable objects
  CGraphicsObjList m_binPoints;   // owning: region contours as point sets
  CGraphicsObjList m_images;      // owning: the image objects (at most two)
  CGraphicsObjList m_auxObjects;  // owning: drawn and freed, never filled here
  CGraphicsObjList m_overlays;    // owning: drawn in client pixels after the copy to the screen
  COLORREF m_paperColor = 0xFFFFFF;
  int m_bTrimScrollX = 0;
  int m_bTrimScrollY = 0;
  CString m_strInfo;
  GraphicsViewPlacement m_placement;

 private:
  friend class mensura::korvocommon::RemovalWatch;
  std::vector<mensura::korvocommon::RemovalWatch*> m_watches;  // not owning

  DECLARE_MESSAGE_MAP()
};
