/*
 * Moves values between a dialog's controls and its members, in either direction. UpdateData builds
 * a CDataExchange and hands it to DoDataExchange, whose overrides call the DDX functions field by
 * field. These look the control up first, which also records it as the last one, and
 * m_bSaveAndValidate then picks the direction. Text that doesn't parse or fit brings a message
 * box, focus on that recorded control and a CUserException, which UpdateData turns into FALSE.
 */
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "mensura/platform/controls.h"
#include "mensura/platform/dialog.h"
#include "mensura/platform/msgbox.h"
#include "mensura/platform/number_text.h"
#include "mensura/platform/trace.h"
#include "window_state.h"

using namespace mensura::ui::detail;

const char* const kDdxRealMessage = "请输入一个数字。";
const char* const kDdxIntMessage = "请输入一个整数。";

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    // Nothing is rolled back on a throw: members stored by earlier DDX calls keep their new
    // values, while the failing field and those after it stay as they were.
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  CWnd* item = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
  if (!item) {
    TRACE("data exchange: the dialog has no control %d\n", nIDC);
    return nullptr;
  }
  m_hWndLastControl = item->m_hWnd;
  // Cleared for each control, so that Fail sends EM_SETSEL only to one prepared through
  // PrepareEditCtrl.
  m_bEditLastControl = FALSE;
  return item->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = h != nullptr;
  return h;
}

void CDataExchange::Fail() {
  if (CWnd* last = CWnd::FromHandle(m_hWndLastControl)) {
    last->SetFocus();
    // 0 to -1 selects the whole text, so typing replaces the refused entry.
    if (m_bEditLastControl) last->SendMessage(EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // DoDataExchange runs on every UpdateData; an object that already has its window is left alone,
  // so the control is attached once.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h) rControl.SubclassWindow(h);
}

namespace {

CString ControlText(HWND h) {
  CString text;
  if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(text);
  return text;
}

void SetControlText(HWND h, const char* text) {
  if (CWnd* w = CWnd::FromHandle(h)) w->SetWindowText(text);
}

bool OnlyBlanks(const char* p) {
  for (; *p; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// The whole text as a number; false for anything else.
bool ParseLong(const CString& text, long long* v) {
  const char* s = text.GetString();
  char* end = nullptr;
  // strtoll sets errno on overflow but never resets it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  *v = std::strtoll(s, &end, 10);
  // "12 " passes; "12.5", "12a" and an empty text fail.
  return end != s && errno != ERANGE && OnlyBlanks(end);
}

// The whole text as a number in the C locale's notation, whatever the
// process's locale; false for anything else, an infinity, a NaN or a value
// out of range.
bool ParseDouble(const CString& text, double* v) {
  const char* s = text.GetString();
  const char* end = nullptr;
  bool outOfRange = false;
  *v = mensura::core::ReadDouble(s, &end, &outOfRange);
  return end != s && !outOfRange && std::isfinite(*v) && OnlyBlanks(end);
}

// The "%.*g" text of a value, in the C locale's notation.
void SetGeneralText(HWND h, double value, int precision) {
  char text[64];
  mensura::core::WriteGeneral(text, sizeof text, value, precision);
  SetControlText(h, text);
}

// The box comes first, since Fail throws; focus moves to the field after the box has closed.
[[noreturn]] void FailWith(CDataExchange* pDX, const char* message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  pDX->Fail();
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate)
    value = ControlText(h);
  else
    SetControlText(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // 3000000000 parses as long long but is refused here rather than cut down by the cast.
    if (!ParseLong(ControlText(h), &v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      FailWith(pDX, kDdxIntMessage);
    value = static_cast<int>(v);
  } else {
    CString text;
    text.Format("%d", value);
    SetControlText(h, text);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // Parsing signed lets "-1" be seen and refused instead of wrapping to 4294967295.
    if (!ParseLong(ControlText(h), &v) || v < 0 || v > std::numeric_limits<UINT>::max()) FailWith(pDX, kDdxIntMessage);
    value = static_cast<UINT>(v);
  } else {
    CString text;
    text.Format("%u", value);
    SetControlText(h, text);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    // 1e39 is a finite double but beyond float's range.
    if (!ParseDouble(ControlText(h), &v) || std::fabs(v) > FLT_MAX) FailWith(pDX, kDdxRealMessage);
    value = static_cast<float>(v);
  } else {
    // Six digits show 0.1f as 0.1; widened to double it is nearer 0.10000000149.
    SetGeneralText(h, static_cast<double>(value), FLT_DIG);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(ControlText(h), &v)) FailWith(pDX, kDdxRealMessage);
    value = v;
  } else {
    SetGeneralText(h, value, DBL_DIG);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, BM_GETCHECK));
  else
    ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value));
}
