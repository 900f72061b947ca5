// CGraphicsObj: the common base of every shape shown over the image.
//
// Coordinates are the view's logical coordinates (one unit is one image pixel
// shifted by the document origin; x right, y down). Angles are radians; a
// positive angle turns the object clockwise on the screen about
// m_rotateCenter. Objects are owned by the document's lists, which delete
// them through the virtual destructor.
#pragma once

#include <mensura/platform.h>

class CDC;
class CGraphicsView;
class CExtRegion;
class VisImage;

// Type codes held in m_type.
enum : int {
  GO_RECT = 1,
  GO_ELLIPSE = 2,
  GO_POLY = 3,
  GO_BITMAP = 4,
  GO_TEXT = 5,
  GO_ROUNDRECT = 6,
  GO_LINE = 10,
  GO_HVLINE = 11,
  GO_MARKLINES = 12,
  GO_ROTRECT = 13,
  GO_RAKE = 14,
  GO_CIRCLE = 15,
  GO_CROSS = 16,
};

// Handle numbers: 1..8 clockwise from the top-left corner, then the special
// handles below. The selection tool turns an object by the two turning
// handles (RotateByHandle) instead of moving them (MoveHandleTo).
enum : int {
  kHandleTurn = 9,     // the rotation handle
  kHandleSecond = 10,  // a second turning handle
  kHandleBody = 100,   // inside the body, on no handle
};

// Resource number of the four-way move cursor, over an object's body.
constexpr UINT IDC_MOVE4WAY_CURSOR = 252;

class CGraphicsObj : public CObject {
  DECLARE_SERIAL(CGraphicsObj)

 public:
  // For creation by class name when an archive is read: points (0, 0), an
  // empty rectangle, no result tables; Serialize or a kind fills the rest.
  CGraphicsObj();
  // Every field at its default; the rotation centre is the centre of position.
  explicit CGraphicsObj(const RECT& position);
  // Frees the result tables.
  ~CGraphicsObj() override;
  CGraphicsObj(const CGraphicsObj&) = delete;
  CGraphicsObj& operator=(const CGraphicsObj&) = delete;

  void Serialize(CArchive& ar) override;

  // Drawing
  virtual void Draw(CDC* dc);
  // The selection tracker; only state 1 (selected) draws.
  virtual void DrawTracker(CDC* dc, int state, double zoom);

  // Editing. A null view changes the object without repainting.
  virtual void MoveTo(const RECT& position, CGraphicsView* view);
  // With selected: the lowest handle whose square holds the point, 100 inside
  // the body, 0 elsewhere; unselected: 1 inside the body, 0 elsewhere. Needs a view.
  virtual int HitTest(POINT point, CGraphicsView* view, BOOL selected);
  virtual int GetHandleCount();
  virtual void MoveHandleTo(int handle, POINT point, CGraphicsView* view);
  virtual CPoint GetHandle(int handle);
  virtual HCURSOR GetHandleCursor(int handle);
  virtual void RecenterRotation(POINT point, CGraphicsView* view);
  virtual BOOL Intersects(const RECT& rect);
  // Deletes the object; callers unlink it from every list first.
  virtual void Remove();
  virtual BOOL QueryEnable(int, int, int);
  virtual int QueryOpen(void*);
  virtual void RotateByHandle(const POINT& point, const POINT& ref, int handle);
  virtual void SetImage(VisImage* image);
  virtual void SetMarkerLines(int n, const float* xs, const float* ys, double angle);
  // A copy for the rectangle-like types (the caller owns it), else null.
  virtual CGraphicsObj* Clone();
  virtual BOOL GetRegion(CExtRegion& region);
  virtual BOOL SetCircleRect(int x, int y, int r);
  virtual BOOL SetRect(const RECT& rect);
  virtual bool GetText(CString& text);
  virtual void SetFont(LOGFONT font, CGraphicsView* view);
  virtual void SetPair(int, int);

  // Painting bounds
  // Sets bounds to a logical rectangle holding every pixel that Draw paints,
  // and DrawTracker as well when selected, and returns true; a kind that
  // cannot tell returns false and is then always drawn. The document skips
  // only objects whose bounds lie outside what is repainted. The base cannot
  // tell.
  virtual bool GetPaintBounds(CRect& bounds, bool selected);

  // Placement and attributes
  void SetOrigin(const POINT& origin) { m_origin = origin; }
  CPoint GetOrigin() const { return m_origin; }
  // m_position in image coordinates (offset by -m_origin).
  CRect GetImageRect() const;
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  double GetAngle() const { return m_angle; }
  void SetAngle(double angle) { m_angle = angle; }
  int IsSelectable() const { return m_selectable; }
  void SetLineColor(COLORREF color);
  void SetFillColor(COLORREF color);
  void SetLineWidth(int width);
  LOGPEN GetLogPen() const { return m_pen; }
  LOGBRUSH GetLogBrush() const { return m_brush; }
  void Invalidate();

  // Rotation geometry
  void GetXForm(XFORM& xform) const;
  // A logical point turned by -m_angle about m_rotateCenter.
  CPoint ToObjectFrame(POINT point) const;
  // A point turned by +m_angle about m_rotateCenter.
  CPoint RotatePoint(int x, int y) const;
  CRect GetRotatedBounds(RECT rect) const;
  void GetDisplayBounds(RECT& bounds) const;
  // The 8 x 8 client-pixel sensitive square of a handle, in logical units.
  CRect GetHandleRect(int handle, CGraphicsView* view);

  // Result points (image coordinates)
  void SetResultRowCount(int n);
  int SetResultRow(int row, const float* xs, const float* ys, int n);

  CPoint m_rotateCenter;
  double m_angle = 0.0;
  CPoint m_origin;
  int m_penOn = 0;
  LOGPEN m_pen{};
  int m_brushOn = 0;
  LOGBRUSH m_brush{};
  int m_type = 0;
  int m_selectable = 0;
  int m_locked = 0;
  CRect m_position;
  int m_markMode = 0;
  int m_lineSpacing = 0;
  int m_lineDirection = 0;
  CPoint m_axisEnd;
  CPoint m_axisStart;
  int m_resultRowCount = 0;
  int* m_resultCounts = nullptr;
  POINT** m_resultRows = nullptr;

 protected:
  // Grows bounds (unrotated frame) by what the base tracker draws: handle
  // squares, the rotation handle and, for rakes, the search lines, arrows
  // and result points.
  void AddTrackerBounds(CRect& bounds);
  // The paint bounds of a kind that turns and has a tracker: drawn (what
  // the kind draws, unrotated) grown by the pen, by the tracker when
  // selected, then turned with the object.
  CRect PenTrackerAndTurnBounds(CRect drawn, bool selected);
};
