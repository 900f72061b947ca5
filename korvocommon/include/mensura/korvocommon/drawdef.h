// CDrawDef: the class-wide drawing defaults of the graphics framework.
//
// New graphic objects take their pen and brush colours from here, the
// polygon and binary-point objects their fill switch, and texts their font.
// The defaults are set once when the library is loaded and never change.
#pragma once

#include <mensura/platform.h>

class CDrawDef : public CObject {
 public:
  // Sets the defaults (they already hold these values from load time, so
  // objects built by other libraries' static initialisers see them too).
  CDrawDef();
  ~CDrawDef() override;

  // Colour of the default pen: red, 0x000000FF.
  static COLORREF GetDefaultPenColor();
  // Colour of the default brush: light grey, 0x00C0C0C0.
  static COLORREF GetDefaultBrushColor();
  // Low 16 bits of the default brush style: BS_SOLID (0).
  static WORD GetDefaultBrushStyle();
  // A copy of the default font: height 20, weight 700 (bold),
  // face "Times New Roman", every other field 0.
  static LOGFONT GetDefaultFont();

 private:
  static LOGFONT s_defaultFont;
  static LOGPEN s_defaultPen;
  static LOGBRUSH s_defaultBrush;
};
