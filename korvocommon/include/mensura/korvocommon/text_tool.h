// CTextTool (kind 7): places a text and takes the characters typed into it.
//
// A press places a new text (and removes the previous one if it stayed
// empty); the view keeps the capture until the next press. Characters
// arrive as WM_CHAR bytes of UTF-8: a character is appended once all its
// bytes are in, and backspace removes one whole character.
#pragma once

#include <string>

#include "rect_tool.h"

class CDrawText;

class CTextTool : public CRectTool {
 public:
  CTextTool();

  void OnLButtonDown(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  void OnLButtonUp(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  void OnMouseMove(CGraphicsView* view, UINT nFlags, const CPoint& point) override;
  // Printable bytes build the text, backspace (8) removes a character, Enter
  // (13) starts a new text two lines below, other control characters a new
  // text at the client origin.
  void OnChar(CGraphicsView* view, UINT nChar, UINT nRepCnt, UINT nFlags) override;

  CDrawText* m_pText = nullptr;  // the text being placed, in the main list

 protected:
  void OnObjectLeaving(CGraphicsObj* obj) override;

 private:
  // Edits the text with one byte.
  void TakeByte(CString& text, unsigned char byte);
  // Removes the last whole character of text.
  static void RemoveLastCharacter(CString& text);
  // Drops m_pText when the document no longer holds it.
  void ForgetLostText(CGraphicsView* view);

  std::string m_pending;     // leading bytes of a character not yet complete
  size_t m_pendingNeed = 0;  // bytes the pending character has in all
};
