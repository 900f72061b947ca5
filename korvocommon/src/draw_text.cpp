#include "mensura/korvocommon/draw_text.h"

#include <mensura/platform_ui.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "archive_rollback.h"
#include "mensura/korvocommon/drawdef.h"
#include "mensura/korvocommon/graphics_view.h"

IMPLEMENT_SERIAL(CDrawText, CDrawRect, 0)

namespace {

// m_font keeps height and weight ten times their ordinary values.
constexpr int kFontScale = 10;
// The measured extent is padded by this much each way.
constexpr int kMeasurePadding = 20;
// The width search gives up after this many measurements.
constexpr int kMaxMeasurements = 21;
// Below this character width the search is not worth it.
constexpr int kMinSearchWidth = 6;
// Smallest rectangle and largest change per step a handle drag may make.
constexpr int kMinHeight = 6;
constexpr int kMinWidth = 9;
constexpr float kMaxRatio = 5.0f;
constexpr float kMinRatio = 0.2f;
// Drawing widens the text's rectangle to the right so that a fitted text is
// never cut at its last character.
constexpr int kDrawSpill = 550;
constexpr int kDrawSpillNoAttributes = 50;

// v times the font scale, saturated instead of overflowing.
LONG Scaled(LONG v) {
  constexpr LONG kLimit = std::numeric_limits<LONG>::max() / kFontScale;
  return std::clamp(v, -kLimit, kLimit) * kFontScale;
}

LOGFONT ScaledDefaultFont() {
  LOGFONT lf = CDrawDef::GetDefaultFont();
  lf.lfHeight *= kFontScale;
  lf.lfWeight *= kFontScale;
  return lf;
}

// |a / b| as a single-precision ratio; an empty old side makes any change
// unbounded.
float Ratio(int now, int before) {
  if (before == 0) return now == 0 ? 1.0f : kMaxRatio * 2;
  return std::abs(static_cast<float>(now) / static_cast<float>(before));
}

}  // namespace

// Construction

CDrawText::CDrawText() : m_font(ScaledDefaultFont()) { m_type = GO_TEXT; }

CDrawText::CDrawText(const RECT& position) : CDrawRect(position), m_font(ScaledDefaultFont()) { m_type = GO_TEXT; }

// Archive

void CDrawText::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CDrawRect::Serialize(ar);
    ar.Write(&m_font, sizeof(m_font));
    ar << m_text;
    return;
  }
  mensura::korvocommon::detail::ArchiveRollback rollback(*this);
  const CPoint roundness = m_roundness;
  LOGFONT font;
  CString text;
  try {
    CDrawRect::Serialize(ar);
    ar.ReadExact(&font, sizeof(font));
    ar >> text;
  } catch (...) {
    m_roundness = roundness;
    throw;
  }
  rollback.Commit();
  m_font = font;
  m_text = text;
}

// Drawing

void CDrawText::Draw(CDC* dc) {
  if (dc == nullptr) return;
  CFont font;
  if (!font.CreateFontIndirect(&m_font)) return;
  const int oldBkMode = dc->SetBkMode(m_bkMode);
  const COLORREF oldBkColor = dc->GetBkColor();
  if (m_bkMode == OPAQUE) dc->SetBkColor(m_brush.lbColor);
  CFont* oldFont = dc->SelectObject(&font);
  const COLORREF oldTextColor = dc->SetTextColor(m_pen.lopnColor);

  CRect r = m_position;
  r.NormalizeRect();
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (m_align == 1)
    format |= DT_CENTER;
  else if (m_align == 2)
    format |= DT_RIGHT;

  if (dc->m_hAttribDC != nullptr) {
    // Centred and right-aligned texts are placed in the widened rectangle.
    CRect wide = r;
    wide.right += kDrawSpill;
    dc->DrawText(m_text, wide, format);
  } else {
    r.right += kDrawSpillNoAttributes;
    UINT align = TA_LEFT;
    int x = r.left;
    if (format & DT_CENTER) {
      align = TA_CENTER;
      x = (r.left + r.right) / 2;
    } else if (format & DT_RIGHT) {
      align = TA_RIGHT;
      x = r.right;
    }
    // The reference point sits half a letter height below the middle; that
    // height is measured through a view, which a bare context does not
    // have, so it counts as 0 here.
    const int y = (r.top + r.bottom) / 2;
    const UINT oldAlign = dc->SetTextAlign(align);
    dc->ExtTextOut(x, y, 0, r, m_text);
    dc->SetTextAlign(oldAlign);
  }

  dc->SetTextColor(oldTextColor);
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->SetBkColor(oldBkColor);
  if (oldBkMode != 0) dc->SetBkMode(oldBkMode);
}

// Painting bounds

bool CDrawText::GetPaintBounds(CRect& bounds, bool selected) {
  // The text is drawn clipped to the rectangle widened on the right; a text
  // is never turned.
  CRect b = m_position;
  b.NormalizeRect();
  b.right += kDrawSpill;
  b.InflateRect(1, 1);
  if (selected) AddTrackerBounds(b);
  bounds = b;
  return true;
}

// Handles

int CDrawText::GetHandleCount() { return 8; }

void CDrawText::MoveHandleTo(int handle, POINT point, CGraphicsView* view) {
  const CRect old = m_position;
  CGraphicsObj::MoveHandleTo(handle, point, view);
  const int height = m_position.Height();
  const int width = m_position.Width();
  const float heightRatio = Ratio(height, old.Height());
  const float widthRatio = Ratio(width, old.Width());
  const bool accepted = !m_text.IsEmpty() && (height != old.Height() || width != old.Width()) &&
                        std::abs(height) >= kMinHeight && std::abs(width) >= kMinWidth && heightRatio <= kMaxRatio &&
                        heightRatio >= kMinRatio && widthRatio <= kMaxRatio && widthRatio >= kMinRatio;
  if (accepted)
    FitFontToRect(view);
  else
    m_position = old;
}

int CDrawText::QueryOpen(void*) { return 0; }

// Text and font

bool CDrawText::GetText(CString& text) {
  text = m_text;
  return true;
}

void CDrawText::SetFont(LOGFONT lf, CGraphicsView* view) {
  lf.lfHeight = Scaled(lf.lfHeight);
  lf.lfWeight = Scaled(lf.lfWeight);
  m_font = lf;
  if (m_type == GO_TEXT) UpdateSize(view);
}

LOGFONT CDrawText::GetFont() const {
  LOGFONT lf = m_font;
  lf.lfHeight /= kFontScale;
  lf.lfWeight /= kFontScale;
  return lf;
}

void CDrawText::SetText(LPCTSTR text, CGraphicsView* view) {
  m_text = text != nullptr ? text : "";
  if (view != nullptr) view->InvalidateGraphic(this);
}

CSize CDrawText::MeasureText(CGraphicsView* view, LOGFONT lf, const CString& text) {
  if (view == nullptr) return CSize(0, 0);
  CFont font;
  if (!font.CreateFontIndirect(&lf)) return CSize(0, 0);
  CClientDC dc(view);
  view->OnPrepareDC(&dc, nullptr);
  CFont* old = dc.SelectObject(&font);
  CSize extent = dc.GetTextExtent(text);
  if (old != nullptr) dc.SelectObject(old);
  return CSize(extent.cx + kMeasurePadding, extent.cy + kMeasurePadding);
}

int CDrawText::CountCharacters(const CString& text) {
  int count = 0;
  int pending = 0;  // continuation bytes still expected by the current character
  const char* bytes = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80 && b < 0xC0 && pending > 0) {
      --pending;
      continue;
    }
    pending = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A stray continuation byte shows as a replacement character: two.
    count += b < 0x80 ? 1 : 2;
  }
  return count;
}

void CDrawText::FitFontToRect(CGraphicsView* view) {
  m_font.lfHeight = std::abs(m_position.Height());
  int w = std::abs(m_position.Width());
  const CSize one = MeasureText(view, m_font, "1");
  if (m_font.lfItalic) w -= one.cy / 4;
  const int length = std::max(CountCharacters(m_text), 1);
  m_font.lfWidth = w / length;
  if (m_font.lfWidth >= kMinSearchWidth) {
    bool shrunk = false;
    bool grown = false;
    for (int measured = 0;; ++measured) {
      if (measured == kMaxMeasurements) {
        m_font.lfWidth = w / length;
        break;
      }
      const CSize s = MeasureText(view, m_font, m_text);
      const int slack = w - s.cx;
      if (slack > 0 && slack < one.cx) break;  // narrower by less than one character
      if (s.cx == 0 && s.cy == 0) break;
      if (s.cx > w) {
        // A width of 0 would ask for the face's natural width: stop at 1.
        if (m_font.lfWidth <= 1) break;
        --m_font.lfWidth;
        shrunk = true;
      } else {
        ++m_font.lfWidth;
        grown = true;
      }
      if (shrunk && grown) break;  // the width oscillates around the fit
    }
  }
  Invalidate();
}

void CDrawText::UpdateSize(CGraphicsView* view) {
  if (view != nullptr) view->InvalidateGraphic(this);
  const CSize s = MeasureText(view, m_font, m_text);
  CRect r = m_position;
  r.NormalizeRect();
  r.right = r.left + s.cx;
  r.top = r.bottom - s.cy;
  m_position = r;
  if (view != nullptr) view->InvalidateGraphic(this);
}

void CDrawText::ToggleUnderline() {
  m_font.lfUnderline = m_font.lfUnderline ? 0 : 1;
  Invalidate();
}

void CDrawText::ToggleItalic() {
  m_font.lfItalic = m_font.lfItalic ? 0 : 1;
  Invalidate();
}

void CDrawText::ToggleBold() {
  // The weight is kept in the scaled form: bold is 7000, normal 4000.
  m_font.lfWeight = m_font.lfWeight == FW_BOLD * kFontScale ? FW_NORMAL * kFontScale : FW_BOLD * kFontScale;
  Invalidate();
}
