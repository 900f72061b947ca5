/*
 * Places a text object at a press and then feeds typed characters into it. The view keeps the
 * mouse capture after the press, and that capture marks typing as in progress. OnChar hands each
 * byte to TakeByte, which holds an unfinished UTF-8 character in m_pending between calls. The next
 * press, or Enter, goes through OnLButtonDown, which ends the current text first.
 */
#include "mensura/korvocommon/text_tool.h"

#include "mensura/korvocommon/draw_text.h"
#include "mensura/korvocommon/drawdef.h"
#include "mensura/korvocommon/graphics_doc.h"
#include "mensura/korvocommon/graphics_view.h"
#include "mensura/korvocommon/select_tool.h"
#include "select_support.h"

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;

constexpr bool IsContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of the UTF-8 character that starts with lead; 0 for a byte that
// cannot start one.
constexpr size_t SequenceLength(unsigned char lead) {
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 would only encode overlong forms, and
  // bytes above 0xF4 lie beyond the Unicode range, so these all give 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

CTextTool::CTextTool() : CRectTool(textKind) {}

void CTextTool::ForgetLostText(CGraphicsView* view) {
  if (m_pText != nullptr && !view->GetDocument()->ContainsObject(m_pText)) m_pText = nullptr;
}

void CTextTool::OnLButtonDown(CGraphicsView* view, UINT /*nFlags*/, const CPoint& point) {
  CGraphicsDoc* doc = view->GetDocument();
  ForgetLostText(view);
  // Drops a half-received character so that its bytes cannot run into the next text.
  m_pending.clear();
  m_pendingNeed = 0;
  if (mensura::korvocommon::detail::IsCapturing(view)) {
    // An empty text is removed and the tool gives way to selection; one with content stays in the
    // document, and a new text is started below.
    if (m_pText != nullptr && m_pText->m_text.IsEmpty()) {
      // Remove unlinks it from the selection too: no entry is left dangling.
      view->InvalidateGraphic(m_pText);
      doc->Remove(m_pText);
      ReleaseCapture();
      m_pText = nullptr;
      s_currentKind = selectionKind;
      return;
    }
    ReleaseCapture();
    m_pText = nullptr;
  }

  CPoint local = point;
  view->DeviceToLogical(local);
  const CSize a = CDrawText::MeasureText(view, CDrawDef::GetDefaultFont(), "A");

  view->SetCapture();
  // The initial size comes from the measured letter: a width of 28 gives (28 - 20) * 10 = 80
  // units.
  m_pText = new CDrawText(CRect(local.x, local.y, local.x + (a.cx - 20) * 10, local.y + (a.cy - 20) * 10));
  m_pText->SetOrigin(doc->GetOrigin());
  WatchDocument(doc);
  doc->GetObjects()->AddTail(m_pText);
  view->SelectGraphic(m_pText, FALSE);
  mensura::korvocommon::detail::SelectionTool().BeginResize(1, point, local);
}

void CTextTool::OnObjectLeaving(CGraphicsObj* obj) {
  CRectTool::OnObjectLeaving(obj);
  if (obj == m_pText) m_pText = nullptr;
}

// Overrides the inherited handler, which would treat the release as a click and remove the new
// text.
void CTextTool::OnLButtonUp(CGraphicsView* /*view*/, UINT /*nFlags*/, const CPoint& /*point*/) {}

void CTextTool::OnMouseMove(CGraphicsView* /*view*/, UINT /*nFlags*/, const CPoint& /*point*/) {}

// Removes a whole character, not a byte: for C3 A9 first A9 goes, then its lead C3. Empty text
// stays empty.
void CTextTool::RemoveLastCharacter(CString& text) {
  std::string s = text.GetString();
  // Continuation bytes, then the byte that leads them.
  while (!s.empty() && IsContinuationByte(static_cast<unsigned char>(s.back()))) s.pop_back();
  if (!s.empty()) s.pop_back();
  text = s.c_str();
}

// Appends only complete characters. C3 sets m_pendingNeed to 2 and waits; A9 then completes the
// pair and both are added. A new lead byte discards an unfinished character.
void CTextTool::TakeByte(CString& text, unsigned char byte) {
  if (byte == kBackspace) {
    m_pending.clear();
    m_pendingNeed = 0;
    RemoveLastCharacter(text);
    return;
  }
  if (byte == 0x7F) return;  // DEL is a control character, not text
  if (IsContinuationByte(byte)) {
    // A stray continuation byte, or one that completes nothing, is dropped.
    if (m_pendingNeed == 0) return;
    m_pending.push_back(static_cast<char>(byte));
    if (m_pending.size() < m_pendingNeed) return;
  } else {
    m_pending.clear();
    m_pendingNeed = SequenceLength(byte);
    if (m_pendingNeed == 0) return;
    m_pending.push_back(static_cast<char>(byte));
    if (m_pendingNeed > 1) return;
  }
  text += m_pending.c_str();
  m_pending.clear();
  m_pendingNeed = 0;
}

void CTextTool::OnChar(CGraphicsView* view, UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  ForgetLostText(view);
  if (m_pText == nullptr) return;
  if (nChar == kBackspace || nChar > 31 || !mensura::korvocommon::detail::IsCapturing(view)) {
    CString text = m_pText->m_text;
    if (nChar == kBackspace || (nChar > 31 && nChar <= 0xFF)) TakeByte(text, static_cast<unsigned char>(nChar));
    m_pText->SetText(text, view);
    m_pText->UpdateSize(view);
    view->InvalidateGraphic(m_pText);
    return;
  }
  if (nChar == kEnter) {
    CRect r = m_pText->m_position;
    r.NormalizeRect();
    // The new text starts one height below the old one: with top 100 and height 20 it begins at
    // 140, while the old one ends at 120.
    CPoint below(r.left, r.top + 2 * r.Height());
    view->LogicalToDevice(below);
    OnLButtonDown(view, 1, below);
    return;
  }
  OnLButtonDown(view, 0, CPoint(0, 0));
}
