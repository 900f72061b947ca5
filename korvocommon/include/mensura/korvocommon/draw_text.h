// CDrawText: a one-line text label in a rectangle of the view.
//
// The font follows the rectangle: when the operator resizes a text its font
// height becomes the rectangle's height and the character width is searched
// so that the text fills the width (FitFontToRect); when the text or the font
// changes, the rectangle follows the measured text instead (UpdateSize).
// Text is measured and drawn through the platform's fonts. The text colour is
// the line colour; an opaque background takes the fill colour. A text is
// never drawn rotated.
#pragma once

#include <mensura/platform/gdi_constants.h>

#include "draw_rect.h"

class CDrawText : public CDrawRect {
  DECLARE_SERIAL(CDrawText)

 public:
  // For creation by class name: empty text, the default font, transparent,
  // left-aligned.
  CDrawText();
  // The same defaults at position.
  explicit CDrawText(const RECT& position);

  // The rectangle fields, then m_font (60 raw bytes, scaled form) and
  // m_text. m_bkMode and m_align are not archived. A load that fails
  // changes nothing.
  void Serialize(CArchive& ar) override;

  // Drawing
  void Draw(CDC* dc) override;
  // The rectangle widened by the room the text may spill into on the right.
  bool GetPaintBounds(CRect& bounds, bool selected) override;

  // Eight handles, no rotation handle. A resize is undone when the text is
  // empty, when it would be less than 6 high or 9 wide, or when it would
  // grow or shrink more than five times in one step; an accepted one fits
  // the font to the new rectangle.
  int GetHandleCount() override;
  void MoveHandleTo(int handle, POINT point, CGraphicsView* view) override;
  int QueryOpen(void*) override;

  // Text and font
  bool GetText(CString& text) override;
  // lf in ordinary form; it is kept with height and weight times ten. A
  // GO_TEXT then sizes its rectangle to the text.
  void SetFont(LOGFONT lf, CGraphicsView* view) override;
  // m_font with height and weight divided by ten again.
  LOGFONT GetFont() const;
  // m_text := text; repaints through view when given. Resizes nothing.
  virtual void SetText(LPCTSTR text, CGraphicsView* view);

  // The extent of text in font lf, in the view's logical units at its
  // current zoom, plus 20 each way; (0, 0) without a view.
  static CSize MeasureText(CGraphicsView* view, LOGFONT lf, const CString& text);
  // Number of characters as the width search counts them: one per ASCII
  // character and two per other (UTF-8) character.
  static int CountCharacters(const CString& text);
  // Font height := the rectangle's height; the character width is searched
  // (at most 21 measurements) until the text is narrower than the rectangle
  // by less than one character.
  void FitFontToRect(CGraphicsView* view);
  // The rectangle := the measured text, keeping its bottom-left corner.
  void UpdateSize(CGraphicsView* view);

  void ToggleUnderline();
  void ToggleItalic();
  void ToggleBold();

  LOGFONT m_font{};
  CString m_text;
  int m_bkMode = TRANSPARENT;
  int m_align = 0;  // 0 left, 1 centred, 2 right
};
