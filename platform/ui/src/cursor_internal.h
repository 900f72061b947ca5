// Cursor objects behind HCURSOR/HICON handles.
#pragma once

#include <QCursor>
#include <QPixmap>

#include "mensura/platform/cursor.h"

namespace mensura::ui::detail {

struct CursorObject {
  bool standard = false;
  int id = 0;
  QCursor cursor;
  QPixmap picture;  // resource cursors and icons
  CPoint hotSpot;
  CSize size;
};

const CursorObject* CursorOf(HCURSOR h);
const CursorObject* IconOf(HICON h);
HCURSOR StandardCursor(int id);
// A cursor or icon resource of the current module state; null when missing or unreadable.
HCURSOR ModuleCursor(int id);
HICON ModuleIcon(int id);
// Ends what SetCursor showed (the next mouse move shows class cursors again).
void ReleaseCursorOverride();

}  // namespace mensura::ui::detail
