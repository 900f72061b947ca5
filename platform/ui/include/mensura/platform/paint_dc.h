// Device contexts of a window's client area.
//
// CPaintDC is made by a WM_PAINT handler: it sends WM_ERASEBKGND first when
// the invalidation asked for erasing, restricts drawing to the invalid
// region (GetClipBox reports its bounds) and validates it. CClientDC draws
// anywhere in the client area, outside WM_PAINT; what it draws stays until
// the area is painted again. Both show their drawing when destroyed.
#pragma once

#include <mensura/platform/dc.h>

#include "wnd.h"

struct PAINTSTRUCT {
  CDC* hdc;
  BOOL fErase;   // the background still needs erasing (WM_ERASEBKGND returned 0)
  RECT rcPaint;  // bounds of the invalid region, client coordinates
};

class CClientDC : public CDC {
 public:
  // A context on nothing (drawing calls return FALSE) when pWnd has no window.
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};
