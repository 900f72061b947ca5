// CGraphicsView: the scrolling, zooming view that shows the image and the
// graphic objects of a CGraphicsDoc, routes the mouse and the keyboard to
// the current drawing tool and notifies its owner window.
//
// Coordinates: client (pixels of the client area), logical (what the objects
// store; client = logical x zoom at zero scroll) and image (logical minus
// the document origin). The zoom, the origin and the extent live in the
// document; the view keeps only transient state and owns no heap data.
#pragma once

#include <mensura/platform.h>
#include <mensura/platform_ui.h>

class CBinaryShape;
class CDC;
class CDrawBitMap;
class CDrawRect;
class CDrawText;
class CExtRegion;
class CGraphicsDoc;
class CGraphicsObj;
class VisImage;

// Notifications sent to the owner window, wParam 0 and lParam 0.
constexpr UINT WM_VIEW_LBUTTONUP = WM_USER + 5000;  // after every left-button release
constexpr UINT WM_VIEW_ZOOMED = WM_USER + 5001;     // after every wheel zoom step
constexpr UINT WM_VIEW_RBUTTONUP = WM_USER + 5003;  // after every right-button release
constexpr UINT WM_VIEW_BRUSH = WM_USER + 5004;      // brush-cursor press and left drag

// Update hints understood by OnUpdate.
constexpr LPARAM GVH_REPAINT_ALL = 0;       // hint object ignored
constexpr LPARAM GVH_OBJECT = 1;            // hint object: the object to repaint
constexpr LPARAM GVH_SELECTION = 2;         // hint object: a CGraphicsObjList, or null for the selection
constexpr LPARAM GVH_DELETE_SELECTION = 3;  // hint object: a CGraphicsObjList to repaint and remove

// Resource number of the brush cursor (32 x 32, hot spot (15, 15)).
constexpr UINT IDC_BRUSH_CURSOR = 315;

class CGraphicsView : public CScrollView {
  DECLARE_DYNCREATE(CGraphicsView)

 public:
  // No owner window: notifications are not sent.
  CGraphicsView();
  // pNotifyWnd (not owned, may be null) receives the WM_VIEW_* notifications.
  explicit CGraphicsView(CWnd* pNotifyWnd);
  ~CGraphicsView() override;
  CGraphicsView(const CGraphicsView&) = delete;
  CGraphicsView& operator=(const CGraphicsView&) = delete;

  // The document given by the creation context; not checked.
  CGraphicsDoc* GetDocument();

  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Coordinates (in place; each call measures through a fresh client DC).
  void DeviceToLogical(CPoint& point);
  void DeviceToLogical(CRect& rect);
  void LogicalToDevice(CPoint& point);
  // The result is normalised.
  void LogicalToDevice(CRect& rect);

  // Zoom and origin
  // Keeps the image point under disp (client) in place after a zoom step:
  // moves the origin and every object of the four lists by
  // trunc(disp x (1 - coefficient) / newZoom). newZoom is already stored in
  // the document. Overlays do not move.
  void ZoomAboutPoint(CPoint disp, double coefficient, double newZoom);
  // Moves every object back by the origin and sets the origin to (0, 0).
  void ResetOrigin();
  // cx, cy in 1/200 inch, converted with the screen's pixels per inch.
  void SetScrollExtent(int cx, int cy);

  // Images
  // Reads an image file into a new image stored in *out (the caller owns
  // it): 8-bit files give a grey image of the stored values, every other
  // decodable file a B, G, R colour image. Returns 0 and leaves *out alone
  // when the file cannot be read or decoded, or out or path is null. The
  // reading is mensura::gdi::ReadImageFile, which needs no view.
  static int LoadImageFile(VisImage** out, const char* path);
  // Wraps a copy of img in a bitmap object at rect (logical; the null
  // rectangle means the image's own size), places it at the document origin
  // and appends it to the image list, deleting the oldest image when two are
  // there already. Returns the object (the document owns it), or null for a
  // null img.
  CDrawBitMap* AddImageObject(CRect rect, VisImage* img, int halfWidth, int halfHeight, BYTE showMarker,
                              int markerKind);
  // Draws a dot grid every 100 logical units; nothing calls it by itself.
  void DrawDotGrid(CDC* pDC);

  // Selection
  // Whether obj is in the document's selection (pointer comparison).
  virtual BOOL IsSelected(const CObject* obj) const;
  // Without add the selection is emptied first. A null, already selected or
  // unselectable object is not added.
  void SelectGraphic(CGraphicsObj* obj, BOOL add);
  void DeselectGraphic(CGraphicsObj* obj);
  // Selects every object of m_objects that intersects rect (client).
  void SelectGraphicsInRect(CRect rect, BOOL add);
  // Repaints the object's rotated bounds, grown by 55 client pixels.
  void InvalidateGraphic(CGraphicsObj* obj);

  // Display operations. Inputs are image coordinates; each builds a mark,
  // places it at the document origin (overlays keep the client rectangle
  // given and are neither panned nor zoomed), appends it to the document and
  // repaints it. They return the mark, which the document owns, or null when
  // the view has no document.
  CGraphicsObj* DisplayRectangle(CRect rect, COLORREF lineColor, BOOL fill, COLORREF fillColor, BOOL overlay);
  // An ellipse of half sizes rx, ry about (cx, cy), turned by angle (radians).
  CGraphicsObj* DisplayEllipse(int cx, int cy, int rx, int ry, double angle, COLORREF lineColor);
  // A ring sector of outer radius r about (cx, cy), ringWidth wide, from
  // startAngle to endAngle (radians, counter-clockwise on the screen).
  CGraphicsObj* DisplayCircle(int cx, int cy, int r, int ringWidth, double startAngle, double endAngle,
                              COLORREF lineColor);
  // A polygon through count points (count >= 1; null for fewer or a null
  // array), each turned by angle (radians) about (cx, cy) and scaled about it
  // by scale; the offsets are rounded by trunc(v + 0.5), so -1.7 gives -1.
  CGraphicsObj* DisplayPolygon(const POINT* points, int count, COLORREF lineColor, int cx, int cy, double angle,
                               double scale);
  // A line from (x1, y1) to (x2, y2), the rectangle kept as given.
  CGraphicsObj* DisplayLine(int x1, int y1, int x2, int y2, COLORREF lineColor);
  // A line from the top-left to the bottom-right corner with an arrowhead at
  // its start; marker lines are set afterwards with SetMarkerLines.
  CGraphicsObj* DisplayMarkLines(CRect rect, COLORREF lineColor);
  CGraphicsObj* DisplayMarkLines(int x1, int y1, int x2, int y2, COLORREF lineColor);
  // A rectangle with a rotation handle.
  CGraphicsObj* DisplayRotRect(CRect rect, COLORREF lineColor);
  // A rake showing its search lines when selected; DisplayRakeMarks shows
  // ticks through its result points instead.
  CGraphicsObj* DisplayRake(CRect rect, COLORREF lineColor);
  CGraphicsObj* DisplayRakeMarks(CRect rect, COLORREF lineColor);
  // Both diagonals and both centre lines of the square of half size r.
  CGraphicsObj* DisplayCross(int cx, int cy, int r, COLORREF lineColor);
  // A new mark of the kind of src (rectangle, ellipse, rotatable rectangle
  // or rake) at src's position, which already holds the origin of src's own
  // placement and is offset by the current origin once more. Any other kind
  // shows a message box and gives null.
  CGraphicsObj* display_GraphicsObj(CGraphicsObj* src, COLORREF lineColor);

  // Changing and removing displayed marks. obj may be any pointer: marks the
  // document no longer holds are refused (FALSE) and never touched.
  // The mark takes rect as it stands (no origin added), the fill and the line
  // colour; the whole view is repainted.
  BOOL ModifyGraphic(CGraphicsObj* obj, CRect rect, COLORREF lineColor, BOOL fill, COLORREF fillColor);
  // Repaints the mark's area and lets the document delete it. FALSE for a
  // null mark or without a document; a mark of no list the document removes
  // from is left alone.
  BOOL RemoveGraphic(CGraphicsObj* obj);
  // RemoveGraphic without the result.
  void DeleteGraphic(CGraphicsObj* obj);
  // A one-line text in rect, its font fitted to the rectangle, in the text
  // colour; an overlay keeps the client rectangle given.
  CDrawText* DisplayText(const CString& text, CRect rect, COLORREF textColor, BOOL overlay);
  // Changes a displayed text: colour, text and rectangle (taken as it is,
  // no origin added), then fits the font to the new rectangle. FALSE, and
  // nothing changes, for an object the document does not hold (any more).
  BOOL ModifyText(CDrawText* obj, const CString& text, CRect rect, COLORREF textColor, int unused);

  // Region and mask display. Inputs are image coordinates; the point sets
  // and polygons are placed at the document origin like the marks above.
  // The set pixels of the shape's mask as loose points about the mask's
  // centre, turned by angle (radians), in a point set whose top-left is the
  // mask's start, or (x, y) when either is not 0. In m_objects; null for a
  // null shape or without a document.
  CGraphicsObj* DisplayBinaryArray(const CBinaryShape* shape, COLORREF lineColor, int x, int y, double angle);
  // A polygon shape as a polygon of its vertices turned by angle and scaled
  // about its reference point, which goes to the mask's start; any other
  // shape as loose points turned and scaled about the mask's top-left. A
  // position (x, y) other than (0, 0) takes the start's place, and the loose
  // points turn about the mask's centre there. In m_objects.
  CGraphicsObj* DisplayBinaryShape(const CBinaryShape* shape, COLORREF lineColor, int x, int y, double angle,
                                   double scale);
  // The region's contour as up to 30 chains of points, traced pixel by
  // pixel, in m_binPoints. Null for a null or empty region, or one whose
  // contour the library cannot give.
  CGraphicsObj* DisplayRegionContour(const CExtRegion* region, COLORREF lineColor);

  // Brush cursor: shape 1 ellipse, 2 rectangle, 0 none; half sizes logical.
  void SetBrushCursor(int shape, int halfWidth, int halfHeight);
  void GetBrushCursor(int& halfWidth, int& halfHeight, CPoint& centre, int& shape) const;
  void ClearBrushCursor();

  // Document/view
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnDraw(CDC* pDC) override;

 protected:
  // Message handlers
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

  int m_nBrushShape = 0;
  int m_nBrushHalfWidth = 0;
  int m_nBrushHalfHeight = 0;
  CPoint m_ptBrush;
  CWnd* m_pNotifyWnd = nullptr;
  CSize m_sizeLastTotal;
  CPoint m_ptPanPress;
  int m_bGrid = 0;
  COLORREF m_clrGrid = 0x800000;
  CPoint m_ptPanLast;

 private:
  void Notify(UINT message);
  // Steps shared by the display operations.
  void PlaceAtOrigin(CGraphicsObj* obj);
  CGraphicsObj* AppendDisplayed(CGraphicsObj* obj, bool overlay);
  // A CDrawRect of the type at rect (image coordinates) in m_objects.
  CDrawRect* DisplayShape(const CRect& rect, int type, COLORREF lineColor);
  // Whether obj is in a list the document removes from.
  bool IsRemovable(const CGraphicsObj* obj);
  void MoveAllObjects(const CPoint& delta, const CPoint& newOrigin);
};
