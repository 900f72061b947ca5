/*
 * Rectangle arithmetic on half-open ranges: left and top belong to a rectangle, right and bottom
 * do not. One with no width or height, or with crossed edges, counts as empty, and the
 * intersection and union rely on that test. The CRect versions of those two store the result of
 * the free functions in the object itself.
 */
#include "mensura/platform/geometry.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

bool CRect::IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
bool CRect::UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

bool IsRectEmpty(const RECT* r) { return r->right <= r->left || r->bottom <= r->top; }
bool PtInRect(const RECT* r, POINT p) { return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
bool EqualRect(const RECT* a, const RECT* b) { return *a == *b; }
void SetRect(RECT* r, int l, int t, int rt, int b) { *r = RECT{l, t, rt, b}; }
void SetRectEmpty(RECT* r) { *r = RECT{0, 0, 0, 0}; }
void OffsetRect(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
void InflateRect(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  // Built apart from *out, which may be a or b. Ranges 0..10 and 10..20 only touch, give 10..10
  // and count as empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
  // An empty rectangle is left out, so its coordinates cannot stretch the union.
  const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  if (ea) {
    *out = *b;
    return true;
  }
  if (eb) {
    *out = *a;
    return true;
  }
  *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return true;
}
