/*
 * Implements the device context as a thin shell over one DcImpl, which holds the mapping, colours,
 * selected objects, clip and current position. Setters validate a value, store it there and hand
 * back the previous one, so callers can restore it. Drawing calls check their arguments and pass
 * logical coordinates, unconverted, to the back ends that serve the context: a recorder first,
 * then a raster painter. Selected objects are shared handles, so a context keeps its own share of
 * whatever is selected into it. A memory context must be created before a bitmap can be selected,
 * and MM_ANISOTROPIC must be set before extents are accepted. Free functions on handles forward to
 * the same methods.
 */
#include "mensura/platform/dc.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dc_impl.h"
#include "draw_backend.h"
#include "mapping.h"
#include "mensura/platform/screen_metrics.h"
#include "mensura/platform/trace.h"
#include "raster.h"
#include "text.h"

using namespace mensura::gdi::detail;

// --- DcImpl

namespace mensura::gdi::detail {

// An attached image takes precedence over the recorder's nominal size. With neither, the null
// rectangle makes the effective clip empty, so GetClipBox reports NULLREGION.
QRect DcImpl::Bounds() const {
  if (target) return target->rect();
  if (log) return QRect(QPoint(0, 0), recordSize);
  return QRect();
}

// Intersects three limits in device pixels: the surface, the clip imposed from outside and the
// caller's own clip. Separate flags are needed because an empty region is a valid clip that hides
// everything, which differs from having no clip. Since the parts are only intersected, a caller's
// clip can't reach beyond the device clip.
QRegion DcImpl::EffectiveClip() const {
  QRegion r(Bounds());
  if (hasDeviceClip) r &= deviceClip;
  if (hasOwnClip) r &= ownClip;
  return r;
}

// Restores the defaults of a fresh context. Target, log, memory flag, number and temporaries are
// left alone, so CreateCompatibleDC and DeleteDC handle those themselves.
void DcImpl::ResetState() {
  painter.End();  // the bitmap it may paint on is let go below
  mapMode = MM_TEXT;
  windowOrg = {0, 0};
  windowExt = {1, 1};
  viewportOrg = {0, 0};
  viewportExt = {1, 1};
  graphicsMode = GM_COMPATIBLE;
  world = XFORM{1, 0, 0, 1, 0, 0};
  // Cached result of comparing world with the identity; it must change together with world,
  // because the mode switch and DPtoLP rely on the flag instead of looking at the matrix.
  worldIdentity = true;
  rop2 = R2_COPYPEN;
  bkMode = OPAQUE;
  bkColor = 0xFFFFFF;
  textColor = 0;
  textAlign = TA_LEFT | TA_TOP;
  brushOrg = {0, 0};
  stretchMode = BLACKONWHITE;
  position = {0, 0};
  // Stock descriptions fill these three slots from the start, so the first selection already has a
  // previous object to return. The bitmap slot stays null until the context becomes a memory
  // context.
  pen = StockData(BLACK_PEN);
  brush = StockData(WHITE_BRUSH);
  font = StockData(SYSTEM_FONT);
  bitmap.reset();
  hasDeviceClip = false;
  deviceClip = QRegion();
  hasOwnClip = false;
  ownClip = QRegion();
}

}  // namespace mensura::gdi::detail

namespace {

// The handle is simply the address of the CDC, which FromHandle casts back. It is therefore valid
// only as long as that object lives and isn't moved.
HDC HandleOf(CDC* dc) { return reinterpret_cast<HDC>(dc); }

// Classifies by the number of rectangles: none is NULLREGION, one is SIMPLEREGION, and an L shape,
// which needs two, is COMPLEXREGION.
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The previous object of a selection as an object of the caller's class: its
// owner, or a temporary that the context keeps while it lives.
CGdiObject* WrapperFor(DcImpl& dc, const std::shared_ptr<ObjectData>& data) {
  if (!data) return nullptr;
  if (data->owner) return data->owner;
  // Reusing an existing wrapper keeps the returned pointer the same for the same description and
  // stops the list from growing each time a pair of objects is swapped back and forth.
  for (auto& t : dc.temporaries)
    if (ObjectAccess::Data(*t) == data) return t.get();
  dc.temporaries.push_back(ObjectAccess::MakeWrapper(data));
  return dc.temporaries.back().get();
}

}  // namespace

// --- Construction

CDC::CDC() : m_impl(std::make_unique<DcImpl>(this)) { m_impl->ResetState(); }

// Defaulted here rather than inline because destroying the unique_ptr needs the complete DcImpl
// from dc_impl.h.
CDC::~CDC() = default;

CDC* CDC::FromHandle(HDC hdc) { return reinterpret_cast<CDC*>(hdc); }

// Turns this object into a memory context whatever it was before: state goes back to defaults and
// wrappers returned by earlier selections are destroyed. Attributes of dc aren't copied; the only
// thing taken from it is its recording log. A null dc is accepted.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  DcImpl& d = *m_impl;
  d.ResetState();
  d.temporaries.clear();
  d.memory = true;
  // Gives the context a surface at once, so it has bounds and a target before the caller selects a
  // bitmap of its own.
  d.bitmap = StockData(kStockBitmap);
  d.SetTarget(&d.bitmap->image);
  d.log.reset();
  d.dcNumber = 0;
  if (dc && dc->m_impl->log) {
    d.log = dc->m_impl->log;
    // Sharing the log puts this context's calls in the same list as the source's, and the fresh
    // number tells them apart.
    d.dcNumber = d.log->nextDc++;
  }
  m_hDC = m_hAttribDC = HandleOf(this);
  return TRUE;
}

// FALSE when there is neither a handle nor a device to let go. Otherwise the object returns to its
// unattached state and can be used again through CreateCompatibleDC. Pointers to temporary
// wrappers from earlier selections end here.
BOOL CDC::DeleteDC() {
  if (!m_hDC && !m_impl->HasDevice()) return FALSE;
  DcImpl& d = *m_impl;
  // The target may point into the selected bitmap, so it is cleared before ResetState drops the
  // context's share of that bitmap.
  d.SetTarget(nullptr);
  d.ResetState();
  d.memory = false;
  d.log.reset();
  d.temporaries.clear();
  m_hDC = m_hAttribDC = nullptr;
  return TRUE;
}

// Answers from the screen metrics alone, so a memory context reports the screen's size and
// resolution, not those of its bitmap. Unknown indices give 0.
int CDC::GetDeviceCaps(int index) const {
  const mensura::gdi::ScreenMetrics m = mensura::gdi::GetScreenMetrics();
  switch (index) {
    case HORZRES:
      return m.width;
    case VERTRES:
      return m.height;
    case LOGPIXELSX:
      return m.dpiX;
    case LOGPIXELSY:
      return m.dpiY;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

// --- Mapping

int CDC::SetMapMode(int mode) {
  if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
    TRACE("CDC::SetMapMode: mode %d is not supported\n", mode);
    return 0;
  }
  const int old = m_impl->mapMode;
  m_impl->mapMode = mode;
  // MM_TEXT means one unit per pixel, so both extents return to 1. The origins survive the switch.
  // Going to MM_ANISOTROPIC keeps the current extents until the caller sets new ones.
  if (mode == MM_TEXT) {
    m_impl->windowExt = {1, 1};
    m_impl->viewportExt = {1, 1};
  }
  return old;
}

int CDC::GetMapMode() const { return m_impl->mapMode; }

CPoint CDC::SetWindowOrg(int x, int y) {
  const CPoint old(m_impl->windowOrg);
  m_impl->windowOrg = {x, y};
  return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  const CPoint old(m_impl->windowOrg);
  m_impl->windowOrg = {old.x + dx, old.y + dy};
  return old;
}

CPoint CDC::GetWindowOrg() const { return CPoint(m_impl->windowOrg); }

// Ignored in MM_TEXT, so the mapping mode has to be set first. A refused call returns the current
// extent just as a successful one returns the old, so only GetWindowExt tells them apart.
CSize CDC::SetWindowExt(int cx, int cy) {
  const CSize old(m_impl->windowExt);
  if (m_impl->mapMode == MM_TEXT) return old;
  // Extents act as the two sides of a scaling ratio; a zero on either side would leave one
  // direction of the conversion dividing by zero. Negative values pass and flip the axis.
  if (cx == 0 || cy == 0) {
    TRACE("CDC::SetWindowExt: zero extent refused\n");
    return old;
  }
  m_impl->windowExt = {cx, cy};
  return old;
}

CSize CDC::GetWindowExt() const { return CSize(m_impl->windowExt); }

CPoint CDC::SetViewportOrg(int x, int y) {
  const CPoint old(m_impl->viewportOrg);
  m_impl->viewportOrg = {x, y};
  return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const CPoint old(m_impl->viewportOrg);
  m_impl->viewportOrg = {old.x + dx, old.y + dy};
  return old;
}

CPoint CDC::GetViewportOrg() const { return CPoint(m_impl->viewportOrg); }

CSize CDC::SetViewportExt(int cx, int cy) {
  const CSize old(m_impl->viewportExt);
  if (m_impl->mapMode == MM_TEXT) return old;
  if (cx == 0 || cy == 0) {
    TRACE("CDC::SetViewportExt: zero extent refused\n");
    return old;
  }
  m_impl->viewportExt = {cx, cy};
  return old;
}

CSize CDC::GetViewportExt() const { return CSize(m_impl->viewportExt); }

BOOL CDC::LPtoDP(LPPOINT points, int count) const {
  if (!points || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ToDevice(*m_impl, points[i]);
  return TRUE;
}

// Maps two opposite corners and doesn't reorder them, so with a flipped axis top may come out
// greater than bottom. Callers that need an ordered rectangle must normalise it.
BOOL CDC::LPtoDP(LPRECT rect) const {
  if (!rect) return FALSE;
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  a = ToDevice(*m_impl, a);
  b = ToDevice(*m_impl, b);
  *rect = RECT{a.x, a.y, b.x, b.y};
  return TRUE;
}

BOOL CDC::DPtoLP(LPPOINT points, int count) const {
  if (!points || count < 0) return FALSE;
  // Tested before the loop so that a transform without an inverse leaves the whole array untouched
  // instead of partly converted.
  if (!m_impl->worldIdentity && !Invertible(m_impl->world)) return FALSE;
  for (int i = 0; i < count; ++i) ToLogical(*m_impl, points[i]);
  return TRUE;
}

BOOL CDC::DPtoLP(LPRECT rect) const {
  if (!rect) return FALSE;
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  // Works on copies of the corners; the caller's rectangle is written only after both conversions
  // succeeded.
  if (!ToLogical(*m_impl, a) || !ToLogical(*m_impl, b)) return FALSE;
  *rect = RECT{a.x, a.y, b.x, b.y};
  return TRUE;
}

// --- Graphics mode and world transform

int CDC::SetGraphicsMode(int mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  // Keeps the rule that a compatible context has an identity world transform. To go back, first
  // set the identity with SetWorldTransform while still in GM_ADVANCED, then change the mode.
  if (mode == GM_COMPATIBLE && !m_impl->worldIdentity) {
    TRACE("CDC::SetGraphicsMode: reset the world transform before GM_COMPATIBLE\n");
    return 0;
  }
  const int old = m_impl->graphicsMode;
  m_impl->graphicsMode = mode;
  return old;
}

int CDC::GetGraphicsMode() const { return m_impl->graphicsMode; }

// Accepts a matrix only in GM_ADVANCED and only if it can be inverted, so that device points can
// be mapped back to logical ones. On refusal the old transform stays.
BOOL CDC::SetWorldTransform(const XFORM* xform) {
  if (!xform || m_impl->graphicsMode != GM_ADVANCED || !Invertible(*xform)) return FALSE;
  m_impl->world = *xform;
  m_impl->worldIdentity = IsIdentity(*xform);
  return TRUE;
}

BOOL CDC::GetWorldTransform(XFORM* xform) const {
  if (!xform) return FALSE;
  *xform = m_impl->world;
  return TRUE;
}

// --- Attributes

int CDC::SetROP2(int rop) {
  // Valid codes run from 1 to 16, which leaves 0 free to signal a refusal. SetBkMode and
  // SetStretchBltMode use 0 the same way.
  if (rop < R2_BLACK || rop > R2_WHITE) return 0;
  const int old = m_impl->rop2;
  m_impl->rop2 = rop;
  return old;
}

int CDC::GetROP2() const { return m_impl->rop2; }

int CDC::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  const int old = m_impl->bkMode;
  m_impl->bkMode = mode;
  return old;
}

int CDC::GetBkMode() const { return m_impl->bkMode; }

COLORREF CDC::SetBkColor(COLORREF color) {
  const COLORREF old = m_impl->bkColor;
  m_impl->bkColor = color;
  return old;
}

COLORREF CDC::GetBkColor() const { return m_impl->bkColor; }

COLORREF CDC::SetTextColor(COLORREF color) {
  const COLORREF old = m_impl->textColor;
  m_impl->textColor = color;
  return old;
}

COLORREF CDC::GetTextColor() const { return m_impl->textColor; }

UINT CDC::SetTextAlign(UINT align) {
  const UINT old = m_impl->textAlign;
  m_impl->textAlign = align;
  return old;
}

UINT CDC::GetTextAlign() const { return m_impl->textAlign; }

CPoint CDC::SetBrushOrg(int x, int y) {
  const CPoint old(m_impl->brushOrg);
  m_impl->brushOrg = {x, y};
  return old;
}

CPoint CDC::GetBrushOrg() const { return CPoint(m_impl->brushOrg); }

int CDC::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int old = m_impl->stretchMode;
  m_impl->stretchMode = mode;
  return old;
}

int CDC::GetStretchBltMode() const { return m_impl->stretchMode; }

// --- Clipping

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  DcImpl& d = *m_impl;
  QRegion r;
  if (AxisAligned(d)) {
    r = QRegion(DeviceRect(d, left, top, right, bottom));
  } else {
    // A turned rectangle clips to the pixels it covers.
    const QPolygonF poly = DeviceTransform(d).map(QPolygonF(LogicalRectF(left, top, right, bottom)));
    // Cut to the device range while still in floating point, because toPolygon then rounds the
    // vertices to integers.
    r = QRegion(CutToDeviceRange(poly).toPolygon(), Qt::OddEvenFill);
  }
  // Without an earlier clip of its own the context takes r as it is; intersecting with the unset,
  // empty ownClip would hide everything.
  d.ownClip = d.hasOwnClip ? d.ownClip & r : r;
  d.hasOwnClip = true;
  return RegionKind(d.EffectiveClip());
}

int CDC::IntersectClipRect(LPCRECT rect) {
  return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : RGN_ERROR;
}

// Replaces the caller's clip, where IntersectClipRect narrows it. The region is taken as device
// units without mapping. Null lifts only this clip and the device clip stays in force; an object
// with no region gives RGN_ERROR and changes nothing.
int CDC::SelectClipRgn(CRgn* region) {
  DcImpl& d = *m_impl;
  if (!region) {
    d.hasOwnClip = false;
    d.ownClip = QRegion();
  } else {
    if (!ObjectAccess::Data(*region)) return RGN_ERROR;
    d.hasOwnClip = true;
    d.ownClip = RegionOf(*ObjectAccess::Data(*region));
  }
  return RegionKind(d.EffectiveClip());
}

int CDC::GetClipBox(LPRECT rect) const {
  if (!rect) return RGN_ERROR;
  const QRegion clip = m_impl->EffectiveClip();
  if (clip.isEmpty()) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  const QRect b = clip.boundingRect();
  const DcImpl& d = *m_impl;
  // QRect's right and bottom are inclusive, so 1 is added for exclusive edges: a surface 1920 wide
  // has right() 1919 and yields 1920. All four corners are needed because under a rotation any of
  // them may hold an extreme.
  POINT corners[4] = {
      {b.left(), b.top()}, {b.right() + 1, b.top()}, {b.left(), b.bottom() + 1}, {b.right() + 1, b.bottom() + 1}};
  for (POINT& c : corners)
    if (!ToLogical(d, c)) return RGN_ERROR;
  // Taking minimum and maximum over the mapped corners gives an ordered box that encloses the
  // clip, even when the mapping flips an axis.
  RECT out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const POINT& c : corners) {
    out.left = std::min(out.left, c.x);
    out.top = std::min(out.top, c.y);
    out.right = std::max(out.right, c.x);
    out.bottom = std::max(out.bottom, c.y);
  }
  *rect = out;
  return RegionKind(clip);
}

// --- Objects

namespace {

// Finds where the context keeps an object of this kind. Null means it can't be selected that way:
// bitmaps outside a memory context, and regions, which become the clip instead.
std::shared_ptr<ObjectData>* SlotFor(DcImpl& d, ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Pen:
      return &d.pen;
    case ObjectKind::Brush:
      return &d.brush;
    case ObjectKind::Font:
      return &d.font;
    case ObjectKind::Bitmap:
      return d.memory ? &d.bitmap : nullptr;
    case ObjectKind::Region:
      return nullptr;
  }
  return nullptr;
}

bool IsKind(const CGdiObject& o, ObjectKind kind) {
  const std::shared_ptr<ObjectData>& data = ObjectAccess::Data(o);
  return data && data->kind == kind;
}

}  // namespace

// Swaps the object's description into its slot and returns the former one as an object. Null
// stands for a refusal but also for a region, whose selection sets the clip and has no previous
// object.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object || !ObjectAccess::Data(*object)) return nullptr;
  const std::shared_ptr<ObjectData> data = ObjectAccess::Data(*object);
  if (data->kind == ObjectKind::Region) {
    SelectClipRgn(static_cast<CRgn*>(object));
    return nullptr;
  }
  std::shared_ptr<ObjectData>* slot = SlotFor(*m_impl, data->kind);
  if (!slot) {
    TRACE("CDC::SelectObject: a bitmap needs a memory context\n");
    return nullptr;
  }
  // Holds the old description until the end of the call, so a replaced bitmap's image still exists
  // while SetTarget moves to the new one. Selecting the same object again is harmless for the same
  // reason.
  std::shared_ptr<ObjectData> previous = std::move(*slot);
  *slot = data;
  if (data->kind == ObjectKind::Bitmap) m_impl->SetTarget(&data->image);
  return WrapperFor(*m_impl, previous);
}

CPen* CDC::SelectObject(CPen* pen) {
  if (!pen || !IsKind(*pen, ObjectKind::Pen)) return nullptr;
  // The inner cast picks the general overload; without it this method would call itself. The outer
  // downcast holds because a slot receives only descriptions of its own kind, so what comes back
  // from the pen slot is a pen.
  return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen)));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush || !IsKind(*brush, ObjectKind::Brush)) return nullptr;
  return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush)));
}

CFont* CDC::SelectObject(CFont* font) {
  if (!font || !IsKind(*font, ObjectKind::Font)) return nullptr;
  return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!bitmap || !IsKind(*bitmap, ObjectKind::Bitmap)) return nullptr;
  return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
}

CGdiObject* CDC::SelectStockObject(int index) {
  CGdiObject* stock = StockObject(index);
  // The stock bitmap is the initial surface of memory contexts and can't be selected by index.
  if (!stock || index == kStockBitmap) return nullptr;
  return SelectObject(stock);
}

// --- Drawing
//
// Each call checks its arguments, then goes to every back end the context
// has (draw_backend.h); it succeeds when one of them drew.

namespace {

template <class Call>
bool EachBackend(DcImpl& d, Call&& call) {
  // The order matters: the raster back end comes last, so its answer is the one SetPixel keeps
  // when both serve the context.
  static const DrawBackend* const backends[] = {&RecordingBackend(), &RasterBackend()};
  bool done = false;
  for (const DrawBackend* b : backends)
    if (b->Serves(d)) done = call(*b) || done;
  return done;
}

}  // namespace

CPoint CDC::MoveTo(int x, int y) {
  DcImpl& d = *m_impl;
  const CPoint old(d.position);
  EachBackend(d, [&](const DrawBackend& b) { return b.MoveTo(d, {x, y}); });
  // Updated after the back ends ran, since a record stores the position before the call.
  d.position = {x, y};
  return old;
}

CPoint CDC::GetCurrentPosition() const { return CPoint(m_impl->position); }

BOOL CDC::LineTo(int x, int y) {
  DcImpl& d = *m_impl;
  const bool done = EachBackend(d, [&](const DrawBackend& b) { return b.LineTo(d, {x, y}); });
  // The back ends read the start of the segment from position, so it moves only afterwards. It
  // moves even if nothing was drawn, so a chain of LineTo calls continues from the right point.
  d.position = {x, y};
  return done ? TRUE : FALSE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  DcImpl& d = *m_impl;
  return EachBackend(d,
                     [&](const DrawBackend& b) {
                       return b.Rectangle(d, {left, top, right, bottom});
                     })
             ? TRUE
             : FALSE;
}

BOOL CDC::Rectangle(LPCRECT rect) { return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE; }

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  DcImpl& d = *m_impl;
  return EachBackend(d, [&](const DrawBackend& b) { return b.Ellipse(d, {left, top, right, bottom}); }) ? TRUE : FALSE;
}

BOOL CDC::Ellipse(LPCRECT rect) { return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE; }

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  DcImpl& d = *m_impl;
  return EachBackend(d,
                     [&](const DrawBackend& b) {
                       return b.RoundRect(d, {left, top, right, bottom}, {width, height});
                     })
             ? TRUE
             : FALSE;
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner) {
  return rect ? RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y) : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  // Two points are enough, the same minimum as CreatePolygonRgn states.
  if (!points || count < 2) return FALSE;
  DcImpl& d = *m_impl;
  return EachBackend(d, [&](const DrawBackend& b) { return b.Polygon(d, points, count); }) ? TRUE : FALSE;
}

BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  DcImpl& d = *m_impl;
  return EachBackend(d,
                     [&](const DrawBackend& b) {
                       return b.Arc(d, {left, top, right, bottom}, {xStart, yStart}, {xEnd, yEnd});
                     })
             ? TRUE
             : FALSE;
}

BOOL CDC::Arc(LPCRECT rect, POINT start, POINT end) {
  return rect ? Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y) : FALSE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  if (!rect || !brush || !ObjectAccess::Data(*brush)) return;
  DcImpl& d = *m_impl;
  // Passes the brush description directly, so the selected brush isn't replaced and needs no
  // restoring.
  const LOGBRUSH lb = ObjectAccess::Data(*brush)->brush;
  EachBackend(d, [&](const DrawBackend& b) { return b.FillRect(d, *rect, lb); });
}

// Gives CLR_INVALID when no back end serves the context.
COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  DcImpl& d = *m_impl;
  // The raster back end, when there is one, answers with what the device took.
  COLORREF result = CLR_INVALID;
  EachBackend(d, [&](const DrawBackend& b) {
    result = b.SetPixel(d, {x, y}, color);
    return true;
  });
  return result;
}

COLORREF CDC::GetPixel(int x, int y) const {
  if (!m_impl->target) return CLR_INVALID;
  // The painter kept open between drawing calls is closed first, so that what was drawn has
  // reached the image before the pixel is read.
  m_impl->painter.End();
  return raster::GetPixel(*m_impl, x, y);
}

void CDC::DrawFocusRect(LPCRECT rect) {
  if (!rect) return;
  DcImpl& d = *m_impl;
  EachBackend(d, [&](const DrawBackend& b) { return b.DrawFocusRect(d, *rect); });
}

int CDC::DrawText(LPCTSTR str, int count, LPRECT rect, UINT format) {
  if (!str || !rect) return 0;
  DcImpl& d = *m_impl;
  // A negative count means the text ends at its terminator. Otherwise exactly count bytes are
  // taken without looking for one, so the caller must supply that many.
  const TextArg s{count < 0 ? std::string_view(str) : std::string_view(str, static_cast<size_t>(count)),
                  text::FromNarrow(str, count)};
  RECT calc = *rect;
  int height = 0;
  text::DrawText(d, s.text, *rect, format, &height, &calc);
  // A measuring request ends here: the caller's rectangle receives the computed one, and nothing
  // is drawn or recorded.
  if (format & DT_CALCRECT) {
    *rect = calc;
    return height;
  }
  const bool done = EachBackend(d, [&](const DrawBackend& b) { return b.DrawText(d, s, *rect, format); });
  // Zero is reserved for failure, so text that was drawn with no height still reports 1.
  return done ? std::max(height, 1) : 0;
}

int CDC::DrawText(const CString& str, LPRECT rect, UINT format) {
  return DrawText(str.GetString(), str.GetLength(), rect, format);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR str, UINT count, const int* /*dx*/) {
  if (!str) return FALSE;
  DcImpl& d = *m_impl;
  // Here count is an upper bound: "abc" with a count of 10 gives 3 bytes. TextOut differs, taking
  // a non-negative count as it is.
  const int n = static_cast<int>(strnlen(str, count));
  const TextArg s{std::string_view(str, static_cast<size_t>(n)), text::FromNarrow(str, n)};
  return EachBackend(d, [&](const DrawBackend& b) { return b.ExtTextOut(d, {x, y}, options, rect, s); }) ? TRUE : FALSE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& str, const int* dx) {
  return ExtTextOut(x, y, options, rect, str.GetString(), static_cast<UINT>(str.GetLength()), dx);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR str, int count) {
  if (!str) return FALSE;
  DcImpl& d = *m_impl;
  const int n = count < 0 ? static_cast<int>(std::strlen(str)) : count;
  const TextArg s{std::string_view(str, static_cast<size_t>(n)), text::FromNarrow(str, n)};
  return EachBackend(d, [&](const DrawBackend& b) { return b.TextOut(d, {x, y}, s); }) ? TRUE : FALSE;
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str.GetString(), str.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR str, int count) const {
  if (!str) return CSize(0, 0);
  return text::Extent(*m_impl, text::FromNarrow(str, count));
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
  if (rop != SRCCOPY) {
    TRACE("CDC::BitBlt: only SRCCOPY is supported\n");
    return FALSE;
  }
  DcImpl& d = *m_impl;
  // A null source is passed on as null, leaving the decision to each back end. The braces in the
  // call below hold position and size, not two corners as for Rectangle.
  const DcImpl* from = src ? src->m_impl.get() : nullptr;
  return EachBackend(d,
                     [&](const DrawBackend& b) {
                       return b.BitBlt(d, {x, y, width, height}, from, {xSrc, ySrc}, rop);
                     })
             ? TRUE
             : FALSE;
}

int CDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) {
    TRACE("CDC::StretchDIBits: needs bits, a header, DIB_RGB_COLORS and SRCCOPY\n");
    return 0;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Larger headers pass because only the leading BITMAPINFOHEADER is read here. A negative height
  // is legal and marks a top-down bitmap; the smallest LONG is refused because negating it would
  // overflow.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == std::numeric_limits<LONG>::min() || h.biCompression != BI_RGB ||
      (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)) {
    TRACE("CDC::StretchDIBits: unsupported bitmap (%d x %d, %u bits, compression %u)\n", h.biWidth, h.biHeight,
          h.biBitCount, h.biCompression);
    return 0;
  }
  DcImpl& d = *m_impl;
  const DrawBackend::Dib dib{
      {xDest, yDest, destWidth, destHeight}, {xSrc, ySrc, srcWidth, srcHeight}, bits, info, usage, rop};
  // Success is reported as the number of source rows, not destination rows: a srcHeight of -200
  // stretched to 50 rows returns 200.
  return EachBackend(d, [&](const DrawBackend& b) { return b.StretchDIBits(d, dib); }) ? std::abs(srcHeight) : 0;
}

// --- Functions on handles

int GetDeviceCaps(HDC hdc, int index) { return hdc ? CDC::FromHandle(hdc)->GetDeviceCaps(index) : 0; }
// Like its neighbours, tests for null before FromHandle, as the result is dereferenced at once; a
// null handle gives the function's failure value.
int SetGraphicsMode(HDC hdc, int mode) { return hdc ? CDC::FromHandle(hdc)->SetGraphicsMode(mode) : 0; }
int GetGraphicsMode(HDC hdc) { return hdc ? CDC::FromHandle(hdc)->GetGraphicsMode() : 0; }
BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
  return hdc ? CDC::FromHandle(hdc)->SetWorldTransform(xform) : FALSE;
}
BOOL GetWorldTransform(HDC hdc, XFORM* xform) { return hdc ? CDC::FromHandle(hdc)->GetWorldTransform(xform) : FALSE; }
int SetStretchBltMode(HDC hdc, int mode) { return hdc ? CDC::FromHandle(hdc)->SetStretchBltMode(mode) : 0; }

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!hdc) return 0;
  return CDC::FromHandle(hdc)->StretchDIBits(xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits,
                                             info, usage, rop);
}

// The result applies a first and then b. With a doubling and b shifting by 10, eDx is 10 and x = 3
// becomes 16; in the opposite order eDx is 10 * 2 = 20 and 3 becomes 26.
BOOL CombineTransform(XFORM* out, const XFORM* a, const XFORM* b) {
  if (!out || !a || !b) return FALSE;
  // Computed into a local so that out may be the same object as a or b.
  const XFORM r{a->eM11 * b->eM11 + a->eM12 * b->eM21,        a->eM11 * b->eM12 + a->eM12 * b->eM22,
                a->eM21 * b->eM11 + a->eM22 * b->eM21,        a->eM21 * b->eM12 + a->eM22 * b->eM22,
                a->eDx * b->eM11 + a->eDy * b->eM21 + b->eDx, a->eDx * b->eM12 + a->eDy * b->eM22 + b->eDy};
  *out = r;
  return TRUE;
}
