// Helpers shared by the graphic objects' drawing and geometry code.
#pragma once

#include <mensura/platform.h>
#include <mensura/platform/dc.h>
#include <mensura/platform/gdiobj.h>

#include "view_math.h"

class CArchive;
class CGraphicsObj;

namespace mensura::korvocommon::detail {

// The quarter turn in the literal precision the rotation handles and the
// mark lines have always used; archived angles depend on it.
constexpr double kHalfPi = 1.5707963;

// r with left <= right and top <= bottom.
inline CRect Normalized(const RECT& r) {
  CRect n(r);
  n.NormalizeRect();
  return n;
}

// Largest coordinate magnitude an archived object may carry: far beyond any
// image, small enough that sums and differences of coordinates cannot
// overflow.
constexpr int kMaxArchivedCoordinate = 1 << 28;

// Raises CArchiveException for a loaded value that no object can hold;
// what names the field in the exception's detail.
[[noreturn]] void ThrowBadArchivedValue(const char* what, long long value);
// Raises it when a loaded value lies outside [lo, hi].
void CheckArchivedRange(long long value, long long lo, long long hi, const char* what);
void CheckArchivedPoint(const POINT& p, const char* what);
void CheckArchivedRect(const RECT& r, const char* what);

// The centre of imageRect (an object's rectangle in image coordinates)
// where the object shows it: turned by m_angle about the rotation centre.
// It is the rectangle's own centre unless a handle moved the rectangle since
// the rotation centre was last reset.
void DrawnCentre(const CGraphicsObj& obj, const RECT& imageRect, double& x, double& y);

// p turned by -m_angle about obj's rotation centre, as RotatePoint turns
// points: a point on the screen carried into the object's unturned frame.
CPoint TurnedBack(CGraphicsObj& obj, POINT p);
// The bounds of rect turned by -m_angle, normalised: a pick or rubber-band
// rectangle carried into the object's unturned frame.
CRect TurnedBackBounds(CGraphicsObj& obj, const RECT& rect);

// Installs the object's rotation on top of the context's world transform
// (the object's transform applied first) and puts the saved transform back
// when it goes out of scope. With active false it does nothing.
class ScopedObjectRotation {
 public:
  ScopedObjectRotation(CDC* dc, const CGraphicsObj& obj, bool active = true);
  ~ScopedObjectRotation();
  ScopedObjectRotation(const ScopedObjectRotation&) = delete;
  ScopedObjectRotation& operator=(const ScopedObjectRotation&) = delete;

 private:
  CDC* m_dc;
  XFORM m_saved{};
  bool m_installed = false;
};

// Remembers the pen, brush and raster operation selected into a context and
// selects them back when it goes out of scope, so that the objects selected
// meanwhile may be destroyed right after it.
class ScopedDcState {
 public:
  explicit ScopedDcState(CDC* dc);
  ~ScopedDcState();
  ScopedDcState(const ScopedDcState&) = delete;
  ScopedDcState& operator=(const ScopedDcState&) = delete;

  // Selects pen (or the stock null pen when on is false) and remembers the
  // pen it replaced the first time.
  void SelectPen(CPen* pen, bool on = true);
  void SelectBrush(CBrush* brush, bool on = true);
  void SetROP2(int rop);

 private:
  CDC* m_dc;
  CGdiObject* m_oldPen = nullptr;
  CGdiObject* m_oldBrush = nullptr;
  int m_oldRop = 0;
  bool m_penSaved = false;
  bool m_brushSaved = false;
  bool m_ropSaved = false;
};

// An object's own brush and pen, made from its m_brush and m_pen and
// selected into a context (the stock null brush or pen where m_brushOn or
// m_penOn is off) for as long as it lives; what the context had comes back
// when it goes out of scope. Nothing is selected when either cannot be made.
class ScopedObjectPaint {
 public:
  ScopedObjectPaint(CDC* dc, const CGraphicsObj& obj);
  ScopedObjectPaint(const ScopedObjectPaint&) = delete;
  ScopedObjectPaint& operator=(const ScopedObjectPaint&) = delete;

  // False when the brush or the pen could not be made.
  bool Selected() const { return m_selected; }
  // The context's saved state, for further selections that go back with it.
  ScopedDcState& State() { return m_state; }

 private:
  CBrush m_brush;
  CPen m_pen;
  ScopedDcState m_state;  // after the brush and pen: restores before they go
  bool m_selected = false;
};

}  // namespace mensura::korvocommon::detail
