// Mouse cursors: the standard shapes and the module's own cursor resources.
//
// SetCursor shows a cursor now, over whatever window the mouse is in; the next
// mouse move into a window whose class has a cursor shows that class cursor
// again, unless the window's mouse handler sets one itself. The layer
// remembers the last cursor set, which tests read with GetCursor.
#pragma once

#include "messages.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// hInstance null: a standard cursor (IDC_*). Otherwise a cursor resource of
// the current module state by number (MAKEINTRESOURCE). Null when unknown.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
// Shows the cursor and returns the previous one; null hides nothing and
// shows the arrow.
HCURSOR SetCursor(HCURSOR hCursor);
// The cursor set last (null before the first SetCursor).
HCURSOR GetCursor();
// Screen position of the mouse.
BOOL GetCursorPos(LPPOINT lpPoint);

namespace mensura::ui {

struct CursorInfo {
  bool standard;   // an IDC_* shape
  int id;          // the IDC_* number or the resource number; 0 for null
  CPoint hotSpot;  // resource cursors: the hot spot in the picture
  CSize size;      // resource cursors: the picture's size
};
// What a cursor handle stands for; {false, 0} for null.
CursorInfo DescribeCursor(HCURSOR hCursor);

}  // namespace mensura::ui
