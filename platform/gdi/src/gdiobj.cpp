/*
 * Builds, checks and shares the descriptions behind pens, brushes, fonts, bitmaps and regions.
 * Create calls check their input, fill a fresh ObjectData and pass it to Adopt as the last step,
 * so a refused call leaves the object's earlier description in place. Shapes other than rectangles
 * keep an outline that hit tests query directly, until RegionOf turns it into pixels. Stock
 * objects are made by the same create calls in one table, and their descriptions are handed out as
 * further shares. The owner pointer in a description leads from the handle back to one object, so
 * Adopt and DeleteObject must keep it current.
 */
#include "mensura/platform/gdiobj.h"

#include <QPolygon>
#include <cstring>

#include "gdi_data.h"
#include "mensura/platform/trace.h"

using mensura::gdi::detail::ObjectAccess;
using mensura::gdi::detail::ObjectData;
using mensura::gdi::detail::ObjectKind;
using mensura::gdi::detail::OutlineMeetsRect;
using mensura::gdi::detail::RegionOf;

namespace {

// Largest side of a bitmap; beyond it the raster engine's coordinates overflow.
constexpr int kMaxBitmapSide = 32767;

int KindOf(ObjectKind k) { return static_cast<int>(k); }

std::shared_ptr<ObjectData> NewData(ObjectKind kind) { return std::make_shared<ObjectData>(kind); }

// The style is unsigned here, so a negative one given to CreatePen arrives as a huge number and
// fails this single comparison.
bool ValidPenStyle(UINT style) { return style <= PS_INSIDEFRAME; }

// The hatch counts only for BS_HATCHED. It is compared unsigned, so a hatch of -1 becomes
// 0xFFFFFFFF and is refused.
bool ValidBrush(const LOGBRUSH& b) {
  if (b.lbStyle == BS_SOLID || b.lbStyle == BS_NULL) return true;
  return b.lbStyle == BS_HATCHED && b.lbHatch <= static_cast<std::uint32_t>(HS_DIAGCROSS);
}

}  // namespace

// --- CGdiObject

CGdiObject::CGdiObject() = default;

// A context may keep the description alive after this object is gone; DeleteObject clears the
// owner so that it does not point at a destroyed object.
CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
  if (!m_data) return FALSE;
  // An object that merely shares a description, such as one holding a stock pen, is not its owner
  // and must leave the pointer alone.
  if (m_data->owner == this) m_data->owner = nullptr;
  m_data.reset();
  return TRUE;
}

// The by-value parameter holds its own share, so the description survives the DeleteObject below
// even if it is the one already held. An existing owner is kept: adopting a stock description does
// not take it from the stock table.
void CGdiObject::Adopt(std::shared_ptr<ObjectData> data) {
  DeleteObject();
  m_data = std::move(data);
  // Only an object of the matching class may stand for the handle, so that a
  // context can hand it back as a CPen*, CBrush* ...
  if (m_data && !m_data->owner && Kind() == KindOf(m_data->kind)) m_data->owner = this;
}

BOOL CGdiObject::CreateStockObject(int index) {
  std::shared_ptr<ObjectData> data = mensura::gdi::detail::StockData(index);
  // StockData also knows kStockBitmap, which is not an index for callers of this method.
  if (!data || data->kind == ObjectKind::Bitmap) return FALSE;
  // A plain CGdiObject has kind -1 and takes any of the remaining kinds; a CPen asked for
  // WHITE_BRUSH gets FALSE and keeps what it had.
  if (Kind() != -1 && Kind() != KindOf(data->kind)) return FALSE;
  Adopt(std::move(data));
  return TRUE;
}

BOOL CGdiObject::UnrealizeObject() { return m_data && m_data->kind == ObjectKind::Brush ? TRUE : FALSE; }

// The handle is the description's address, so two objects made from the same stock index return
// equal handles.
HGDIOBJ CGdiObject::GetSafeHandle() const { return reinterpret_cast<HGDIOBJ>(m_data.get()); }

// --- CPen

int CPen::Kind() const { return KindOf(ObjectKind::Pen); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  // The width travels in the x of a POINT; y is set to 0 and not checked.
  LOGPEN lp{static_cast<UINT>(style), {width, 0}, color};
  return CreatePenIndirect(&lp);
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen) {
  if (!pen || !ValidPenStyle(pen->lopnStyle) || pen->lopnWidth.x < 0) {
    TRACE("CPen: refused pen (style %u, width %d)\n", pen ? pen->lopnStyle : 0u, pen ? pen->lopnWidth.x : 0);
    return FALSE;
  }
  auto data = NewData(ObjectKind::Pen);
  data->pen = *pen;
  Adopt(std::move(data));
  return TRUE;
}

int CPen::GetLogPen(LOGPEN* out) const {
  if (!m_data || !out) return 0;
  *out = m_data->pen;
  return static_cast<int>(sizeof(LOGPEN));
}

// --- CBrush

int CBrush::Kind() const { return KindOf(ObjectKind::Brush); }

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, static_cast<std::uint32_t>(hatch)};
  return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush || !ValidBrush(*brush)) {
    TRACE("CBrush: refused brush (style %u)\n", brush ? brush->lbStyle : 0u);
    return FALSE;
  }
  auto data = NewData(ObjectKind::Brush);
  data->brush = *brush;
  Adopt(std::move(data));
  return TRUE;
}

int CBrush::GetLogBrush(LOGBRUSH* out) const {
  if (!m_data || !out) return 0;
  *out = m_data->brush;
  return static_cast<int>(sizeof(LOGBRUSH));
}

// --- CFont

int CFont::Kind() const { return KindOf(ObjectKind::Font); }

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  if (!font) return FALSE;
  auto data = NewData(ObjectKind::Font);
  data->font = *font;
  // The face may come from a stored record: make sure it ends.
  data->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  Adopt(std::move(data));
  return TRUE;
}

int CFont::GetLogFont(LOGFONT* out) const {
  if (!m_data || !out) return 0;
  *out = m_data->font;
  return static_cast<int>(sizeof(LOGFONT));
}

// --- CBitmap

int CBitmap::Kind() const { return KindOf(ObjectKind::Bitmap); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height) {
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
    TRACE("CBitmap: refused size %d x %d\n", width, height);
    return FALSE;
  }
  auto data = NewData(ObjectKind::Bitmap);
  // The format is fixed whatever the context, which is why the dc argument goes unused.
  data->image = QImage(width, height, QImage::Format_RGB32);
  if (data->image.isNull()) {
    TRACE("CBitmap: no memory for %d x %d\n", width, height);
    return FALSE;
  }
  // QImage leaves new pixels uninitialised, so the fill is what makes the bitmap start black.
  data->image.fill(Qt::black);
  Adopt(std::move(data));
  return TRUE;
}

CSize CBitmap::GetPixelSize() const {
  if (!m_data) return CSize(0, 0);
  return CSize(m_data->image.width(), m_data->image.height());
}

// --- CRgn

int CRgn::Kind() const { return KindOf(ObjectKind::Region); }

namespace {

// Takes the edges in either order and turns exclusive right and bottom into QRect's inclusive
// corners. Edges 10, 5, 4, 9 give left 4, top 5, right 9, bottom 8: 6 pixels wide, 4 high. Equal
// edges give a width or height of 0.
QRect NormalRect(int l, int t, int r, int b) {
  return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
}

// An outline's pixels are made when first needed (RegionOf), so that a hit
// test of a large shape costs only the rows it touches; outlines too long for
// Qt's own polygon regions are made row by row.
void SetOutline(ObjectData& data, mensura::gdi::detail::RegionOutline outline) {
  data.outline = std::move(outline);
  data.outlinePending = true;
}

// Counts the rectangles Qt splits the region into: an L shape needs two and is COMPLEXREGION.
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  auto data = NewData(ObjectKind::Region);
  data->region = QRegion(NormalRect(left, top, right, bottom));
  Adopt(std::move(data));
  return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
  auto data = NewData(ObjectKind::Region);
  const QRect r = NormalRect(left, top, right, bottom);
  // With no area no outline is set, so the region stays empty and the call still succeeds;
  // GetRgnBox then answers NULLREGION.
  if (r.width() > 0 && r.height() > 0) SetOutline(*data, mensura::gdi::detail::EllipseOutline(r));
  Adopt(std::move(data));
  return TRUE;
}

BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rect) {
  return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  auto data = NewData(ObjectKind::Region);
  const QRect r = NormalRect(left, top, right, bottom);
  if (r.width() > 0 && r.height() > 0) SetOutline(*data, mensura::gdi::detail::RoundRectOutline(r, width, height));
  Adopt(std::move(data));
  return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int mode) {
  if (!points || count < 2 || (mode != ALTERNATE && mode != WINDING)) return FALSE;
  QPolygon poly(count);
  // The points are copied, so the caller's array may go once the call returns.
  for (int i = 0; i < count; ++i) poly.setPoint(i, points[i].x, points[i].y);
  auto data = NewData(ObjectKind::Region);
  SetOutline(*data, mensura::gdi::detail::RegionOutline{std::move(poly), mode == WINDING, QRect()});
  Adopt(std::move(data));
  return TRUE;
}

BOOL CRgn::PtInRegion(int x, int y) const {
  if (!m_data) return FALSE;
  // While the outline is pending, data->region is still empty and must not be asked; a 1 × 1
  // rectangle stands for the pixel.
  if (m_data->outlinePending) return OutlineMeetsRect(m_data->outline, QRect(x, y, 1, 1)) ? TRUE : FALSE;
  return m_data->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL CRgn::RectInRegion(LPCRECT rect) const {
  if (!m_data || !rect) return FALSE;
  const QRect r = NormalRect(rect->left, rect->top, rect->right, rect->bottom);
  if (r.isEmpty()) return FALSE;
  if (m_data->outlinePending) return OutlineMeetsRect(m_data->outline, r) ? TRUE : FALSE;
  return m_data->region.intersects(r) ? TRUE : FALSE;
}

int CRgn::GetRgnBox(LPRECT rect) const {
  if (!m_data || !rect) return RGN_ERROR;
  // This makes the pixels of a pending outline, so later hit tests on the same description use the
  // region instead.
  const QRegion& region = RegionOf(*m_data);
  // Qt's right and bottom are inclusive, hence the + 1 below: a region created with right 10 is
  // stored with 9 and reported as 10 again.
  const QRect b = region.boundingRect();
  if (region.isEmpty()) {
    *rect = RECT{0, 0, 0, 0};
  } else {
    *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  }
  return RegionKind(region);
}

// --- Stock objects and wrappers

namespace mensura::gdi::detail {
namespace {

// Owns the stock objects. Being the first to adopt their descriptions, these members become the
// owners, which is how a stock handle leads back to a CPen or CBrush here.
struct StockTable {
  CBrush brushes[6];  // WHITE_BRUSH .. NULL_BRUSH
  CPen pens[3];       // WHITE_PEN .. NULL_PEN
  CFont systemFont;
  CFont guiFont;
  CBitmap bitmap;

  StockTable() {
    // In index order from WHITE_BRUSH to BLACK_BRUSH; the hollow brush follows as number 5.
    const COLORREF greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = 0; i < 5; ++i) brushes[i].CreateSolidBrush(greys[i]);
    LOGBRUSH hollow{BS_NULL, 0, 0};
    brushes[5].CreateBrushIndirect(&hollow);
    // Width 0 keeps the stock pens one device pixel wide under any mapping.
    pens[0].CreatePen(PS_SOLID, 0, 0xFFFFFF);
    pens[1].CreatePen(PS_SOLID, 0, 0x000000);
    pens[2].CreatePen(PS_NULL, 0, 0);
    LOGFONT lf{};
    // Positive means cell height; the -12 of the GUI font below is a character height.
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    systemFont.CreateFontIndirect(&lf);
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    guiFont.CreateFontIndirect(&lf);
    bitmap.CreateCompatibleBitmap(nullptr, 1, 1);
    // Must come last: an object has no description to mark until it is created.
    for (CGdiObject* o : All()) ObjectAccess::Data(*o)->stock = true;
  }

  // An object added to the table must be listed here too, or its description is not marked as
  // stock.
  std::vector<CGdiObject*> All() {
    std::vector<CGdiObject*> v;
    for (auto& b : brushes) v.push_back(&b);
    for (auto& p : pens) v.push_back(&p);
    v.push_back(&systemFont);
    v.push_back(&guiFont);
    v.push_back(&bitmap);
    return v;
  }

  // Indices in the gaps, such as 9 to 12, give null. BLACK_PEN, 7, gives pens[1].
  CGdiObject* Get(int index) {
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return &brushes[index - WHITE_BRUSH];
    if (index >= WHITE_PEN && index <= NULL_PEN) return &pens[index - WHITE_PEN];
    if (index == SYSTEM_FONT) return &systemFont;
    if (index == DEFAULT_GUI_FONT) return &guiFont;
    if (index == kStockBitmap) return &bitmap;
    return nullptr;
  }
};

// Built on first use, so it is ready even for objects created during static initialisation.
StockTable& Stock() {
  static StockTable table;
  return table;
}

}  // namespace

std::shared_ptr<ObjectData> StockData(int index) {
  CGdiObject* o = Stock().Get(index);
  return o ? ObjectAccess::Data(*o) : nullptr;
}

CGdiObject* StockObject(int index) { return Stock().Get(index); }

// Converts at most once per outline. The description is shared, so each object and context holding
// it sees the result; the reference is valid only while the description lives.
const QRegion& RegionOf(ObjectData& data) {
  if (data.outlinePending) {
    data.region = OutlineRegion(data.outline);
    data.outlinePending = false;
  }
  return data.region;
}

// The data must not be null. The wrapper becomes the owner only if the description has none, for
// instance after its creating object was deleted; otherwise it is just another share.
std::unique_ptr<CGdiObject> ObjectAccess::MakeWrapper(const std::shared_ptr<ObjectData>& data) {
  std::unique_ptr<CGdiObject> w;
  switch (data->kind) {
    case ObjectKind::Pen:
      w = std::make_unique<CPen>();
      break;
    case ObjectKind::Brush:
      w = std::make_unique<CBrush>();
      break;
    case ObjectKind::Font:
      w = std::make_unique<CFont>();
      break;
    case ObjectKind::Bitmap:
      w = std::make_unique<CBitmap>();
      break;
    case ObjectKind::Region:
      w = std::make_unique<CRgn>();
      break;
  }
  w->Adopt(data);
  return w;
}

}  // namespace mensura::gdi::detail
