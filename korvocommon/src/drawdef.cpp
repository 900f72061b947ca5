#include "mensura/korvocommon/drawdef.h"

namespace {

// Constant-initialised, so the values hold before any dynamic initialiser
// of any library runs.
constexpr LOGFONT kDefaultFont = {20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman"};
constexpr LOGPEN kDefaultPen = {PS_SOLID, {1, 1}, RGB(0xFF, 0, 0)};
constexpr LOGBRUSH kDefaultBrush = {BS_SOLID, RGB(0xC0, 0xC0, 0xC0), 0};

}  // namespace

LOGFONT CDrawDef::s_defaultFont = kDefaultFont;
LOGPEN CDrawDef::s_defaultPen = kDefaultPen;
LOGBRUSH CDrawDef::s_defaultBrush = kDefaultBrush;

// The module's one instance; its constructor runs at load time.
static CDrawDef s_drawDefaults;

CDrawDef::CDrawDef() {
  s_defaultFont = kDefaultFont;
  s_defaultPen = kDefaultPen;
  s_defaultBrush = kDefaultBrush;
}

CDrawDef::~CDrawDef() = default;

COLORREF CDrawDef::GetDefaultPenColor() { return s_defaultPen.lopnColor; }

COLORREF CDrawDef::GetDefaultBrushColor() { return s_defaultBrush.lbColor; }

WORD CDrawDef::GetDefaultBrushStyle() { return static_cast<WORD>(s_defaultBrush.lbStyle & 0xFFFF); }

LOGFONT CDrawDef::GetDefaultFont() { return s_defaultFont; }
