// CPoint, CSize and CRect: the POINT/SIZE/RECT records with their usual operations.
// A rectangle covers left .. right-1 and top .. bottom-1; it is normalised when
// left <= right and top <= bottom.
#pragma once

#include "types.h"

// Gives the plain geometry records constructors and arithmetic without adding any data, so a
// record and its class convert freely. Points and sizes combine component by component. In the
// rectangle class, moving goes through OffsetRect, symmetric growing and shrinking through
// InflateRect, and the & and | operators through IntersectRect and UnionRect. No constructor or
// edge operation here puts the edges in order: a caller that may hold swapped edges calls
// NormalizeRect before intersecting or uniting.
class CSize;
class CRect;

// Adds no members or virtual functions, so its layout stays that of POINT; CRect::TopLeft and
// BottomRight depend on this.
class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int ix, int iy) : POINT{ix, iy} {}
  constexpr CPoint(const POINT& p) : POINT(p) {}  // NOLINT: implicit like the record it wraps
  // Explicit, so a size becomes a point only where the caller asks for it.
  constexpr explicit CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(const POINT& p) { Offset(p.x, p.y); }
  void SetPoint(int ix, int iy) {
    x = ix;
    y = iy;
  }

  CPoint& operator+=(const POINT& p) {
    x += p.x;
    y += p.y;
    return *this;
  }
  CPoint& operator-=(const POINT& p) {
    x -= p.x;
    y -= p.y;
    return *this;
  }
  CPoint& operator+=(const SIZE& s) {
    x += s.cx;
    y += s.cy;
    return *this;
  }
  CPoint& operator-=(const SIZE& s) {
    x -= s.cx;
    y -= s.cy;
    return *this;
  }
  constexpr CPoint operator-() const { return CPoint(-x, -y); }
  constexpr CPoint operator+(const POINT& p) const { return CPoint(x + p.x, y + p.y); }
  constexpr CPoint operator+(const SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
  constexpr CPoint operator-(const SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
  // The difference of two points is a size.
  CSize operator-(const POINT& p) const;
};

// Components may be negative: subtracting points yields a signed displacement in this type.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  constexpr CSize(const SIZE& s) : SIZE(s) {}  // NOLINT
  constexpr explicit CSize(const POINT& p) : SIZE{p.x, p.y} {}

  CSize& operator+=(const SIZE& s) {
    cx += s.cx;
    cy += s.cy;
    return *this;
  }
  CSize& operator-=(const SIZE& s) {
    cx -= s.cx;
    cy -= s.cy;
    return *this;
  }
  constexpr CSize operator+(const SIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
  constexpr CSize operator-(const SIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
  constexpr CSize operator-() const { return CSize(-cx, -cy); }
};

// Defined here because returning a CSize by value needs the complete class. (5,7) - (2,3) gives 3
// by 4.
inline CSize CPoint::operator-(const POINT& p) const { return CSize(x - p.x, y - p.y); }

class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}   // NOLINT
  // Dereferences r at once, so it must not be null.
  constexpr CRect(const RECT* r) : RECT(*r) {}  // NOLINT
  // The far edges are exclusive: point (10,20) with size (30,40) gives (10,20,40,60). A negative
  // size gives swapped edges.
  constexpr CRect(const POINT& p, const SIZE& s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  constexpr CRect(const POINT& tl, const POINT& br) : RECT{tl.x, tl.y, br.x, br.y} {}

  // Negative when the edges are swapped.
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return CSize(Width(), Height()); }
  // Refers to the stored edges themselves: writing through it moves this corner alone and so
  // changes the size. It relies on left and top lying in the order of x and y.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  constexpr CPoint TopLeft() const { return CPoint(left, top); }
  constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer halves truncated toward zero.
  constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Empty: no area (width or height <= 0). Null: all four values zero.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  // (5,5,5,5) is empty but not null.
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Half-open: the right and bottom edges are outside.
  constexpr bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
  bool EqualRect(const RECT* r) const { return *this == *r; }
  void NormalizeRect();
  // Both sides move, so the width grows by 2 * dx: (10,10,20,20) inflated by 2, 3 becomes
  // (8,7,22,23).
  void InflateRect(int dx, int dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
  }
  void InflateRect(const SIZE& s) { InflateRect(s.cx, s.cy); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Deflating too far swaps the edges: a width of 10 deflated by 6 becomes -2, which IsRectEmpty
  // reports as empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(const SIZE& s) { InflateRect(-s.cx, -s.cy); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
  void OffsetRect(const SIZE& s) { OffsetRect(s.cx, s.cy); }
  // Keeps the size: with left 10 and right 30, moving to x = 5 offsets both by -5, giving 5 and
  // 25.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  // Intersection and union of normalised rectangles; an empty result is (0,0,0,0).
  bool IntersectRect(const RECT* a, const RECT* b);
  bool UnionRect(const RECT* a, const RECT* b);

  CRect& operator+=(const POINT& p) {
    OffsetRect(p);
    return *this;
  }
  CRect& operator-=(const POINT& p) {
    OffsetRect(-p.x, -p.y);
    return *this;
  }
  // This rectangle is both input and output, so IntersectRect must finish reading its inputs
  // before it overwrites them. The bool result is dropped; test IsRectEmpty afterwards.
  CRect& operator&=(const RECT& r) {
    IntersectRect(this, &r);
    return *this;
  }
  CRect& operator|=(const RECT& r) {
    UnionRect(this, &r);
    return *this;
  }
  CRect operator+(const POINT& p) const {
    CRect r(*this);
    r.OffsetRect(p);
    return r;
  }
  CRect operator-(const POINT& p) const {
    CRect r(*this);
    r.OffsetRect(-p.x, -p.y);
    return r;
  }
  CRect operator&(const RECT& o) const {
    CRect r;
    r.IntersectRect(this, &o);
    return r;
  }
  CRect operator|(const RECT& o) const {
    CRect r;
    r.UnionRect(this, &o);
    return r;
  }

  // Lets a CRect be passed where a RECT* is expected; the callee writes directly into this object,
  // and the pointer is valid only as long as it lives.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

// The RECT helpers of the window system, on plain records.
bool IsRectEmpty(const RECT* r);
// Inside CRect the members of the same names hide these functions, so a call from there needs the
// :: prefix.
bool PtInRect(const RECT* r, POINT p);
bool IntersectRect(RECT* out, const RECT* a, const RECT* b);
bool UnionRect(RECT* out, const RECT* a, const RECT* b);
bool EqualRect(const RECT* a, const RECT* b);
void SetRect(RECT* r, int l, int t, int rt, int b);
void SetRectEmpty(RECT* r);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
