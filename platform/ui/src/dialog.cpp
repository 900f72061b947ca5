/*
 * Builds dialogs from text templates held as module resources and runs them modally or modeless.
 * DoModal and Create both go through CreateFromTemplate, which parses the template, scales its
 * dialog units by the font, makes the hidden window and its controls, and sends WM_INITDIALOG
 * before anything is shown. DoModal then spins a nested event loop that EndDialog stops through
 * m_pLoop. The result travels in m_nModalResult, while m_bEnded covers a dialog that ends before
 * its loop runs.
 */
#include "mensura/platform/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>

#include "mensura/platform/dialog_template.h"
#include "mensura/platform/resource.h"
#include "mensura/platform/trace.h"
#include "mensura/platform/winapp.h"
#include "modal.h"
#include "module_state.h"
#include "seams_internal.h"
#include "window_state.h"

using namespace mensura::ui::detail;

IMPLEMENT_DYNAMIC(CDialog, CWnd)
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CDialogEx, CDialog)
BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

namespace {

// Average character width and height of a font, as dialog units use them.
CSize BaseUnitsOf(const QFont& font) {
  // The average is rounded to the nearest pixel: if the 52 letters measure 390, 390 / 26 = 15 and
  // (15 + 1) / 2 = 8.
  const QFontMetrics m(font);
  const int width = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return CSize((width / 26 + 1) / 2, m.height());
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. With
// a base of 8 x 16, a 100 x 50 control becomes 200 x 100 pixels. Width and height are scaled apart
// from the position, so equal controls keep equal sizes wherever they stand.
CRect ToPixels(const CSize& base, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, base.cx, 4);
  const int top = MulDiv(y, base.cy, 8);
  return CRect(left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8));
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

bool CDialog::CreateFromTemplate(CWnd* parent) {
  const mensura::ui::ResourceEntry* res =
      mensura::ui::FindModuleResource(mensura::ui::ResourceType::Dialog, static_cast<int>(m_nIDTemplate));
  if (!res) {
    TRACE("dialog template %u is not in module state '%s'\n", m_nIDTemplate, AfxGetModuleState()->name);
    return false;
  }
  mensura::ui::DialogTemplate t;
  std::string error;
  if (!mensura::ui::ParseDialogTemplate(std::string_view(reinterpret_cast<const char*>(res->data), res->size), &t,
                                        &error)) {
    TRACE("dialog template %u: %s\n", m_nIDTemplate, error.c_str());
    return false;
  }
  if (!mensura::ui::EnsureApplication()) return false;

  QFont font(ToQ(t.faceName));
  font.setPointSize(t.pointSize);
  m_baseUnits = BaseUnitsOf(font);
  const CRect client = ToPixels(m_baseUnits, t.x, t.y, t.cx, t.cy);

  // Even a template that asks for WS_VISIBLE starts hidden; DoModal and Create show the dialog
  // once the controls exist and OnInitDialog has run.
  const DWORD style = t.style & ~WS_VISIBLE;
  const HWND parentHandle = parent ? parent->m_hWnd : nullptr;
  if (!CreateWindowFor(this, t.exStyle, "#32770", t.caption, style, 0, 0, client.Width(), client.Height(), parentHandle,
                       nullptr, nullptr))
    return false;
  WindowState* s = StateOf(m_hWnd);
  s->widget->setFont(font);
  s->widget->resize(client.Width(), client.Height());  // the template gives the client size
  SyncBackingStore(*s);

  for (const mensura::ui::DialogItemTemplate& item : t.items) {
    const CRect r = ToPixels(m_baseUnits, item.x, item.y, item.cx, item.cy);
    if (!CreateWindowFor(nullptr, item.exStyle, item.className, item.text, item.style, r.left, r.top, r.Width(),
                         r.Height(), m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(item.id))),
                         nullptr)) {
      TRACE("dialog template %u: control %d of class '%s' cannot be made\n", m_nIDTemplate, item.id,
            item.className.GetString());
      DestroyWindow();
      return false;
    }
  }
  // Group boxes frame other controls: keep them underneath.
  for (WindowState* c : AllWindows())
    if (c->parent == m_hWnd && c->kind == WindowKind::Button && (c->style & 0x0F) == 0x7 && c->widget)
      c->widget->lower();
  CenterWindow();

  HWND firstTab = nullptr;
  for (WindowState* c : AllWindows())
    if (c->parent == m_hWnd && (c->style & WS_TABSTOP) && !(c->style & WS_DISABLED)) {
      firstTab = c->Handle();
      break;
    }
  // The WM_INITDIALOG handler may destroy the window, so the handle is kept in a local to check
  // afterwards that the dialog still exists.
  const HWND self = m_hWnd;
  // A nonzero answer asks for the default focus; zero leaves the focus where the handler put it.
  const LRESULT focusDefault = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0);
  if (!StateOf(self)) return false;
  if (focusDefault) {
    // The first tab stop that is still shown and enabled gets the focus.
    for (WindowState* c : AllWindows())
      if (c->parent == self && (c->style & WS_TABSTOP) && c->widget && !c->widget->isHidden() &&
          c->widget->isEnabled()) {
        ::SetFocus(c->Handle());
        break;
      }
  }
  return true;
}

INT_PTR CDialog::DoModal() {
  m_nModalResult = -1;
  m_bEnded = false;
  if (!CreateFromTemplate(m_pParentWnd)) return -1;
  WindowState* s = StateOf(m_hWnd);
  // OnInitDialog may already have called EndDialog; the dialog is then never shown and its result
  // is returned directly.
  if (!m_bEnded && s && s->widget) {
    QEventLoop loop;
    m_pLoop = &loop;
    s->widget->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    {
      ModalScope scope([this] { EndDialog(IDABORT); });
      RunningModalDialogs().push_back(m_hWnd);
      // Showing the window can run handlers that end the dialog. A quit() issued before exec() is
      // lost, so the flag has to be tested again here.
      if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
      RunningModalDialogs().pop_back();
    }
    // The loop lives on the stack of this block, so the pointer must be cleared before EndDialog
    // or WM_NCDESTROY can use it again.
    m_pLoop = nullptr;
  }
  // Read before DestroyWindow, whose handlers could still call EndDialog and change the value.
  const INT_PTR result = m_nModalResult;
  DestroyWindow();
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  if (!CreateFromTemplate(pParentWnd)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Only records the result and stops the loop; DoModal destroys the window. For a dialog made with
// Create there is no loop, so the window stays open.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bEnded = true;
  if (m_pLoop) static_cast<QEventLoop*>(m_pLoop)->quit();
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A modal dialog destroyed from inside its loop ends the loop.
  if (message == WM_NCDESTROY && m_pLoop) {
    // m_nModalResult is left alone, so DoModal returns -1 unless EndDialog ran earlier.
    m_bEnded = true;
    static_cast<QEventLoop*>(m_pLoop)->quit();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed transfer from the controls keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::MapDialogRect(LPRECT r) const {
  // Base units are zero until a template has been measured, and no conversion is possible before
  // that.
  if (!r || m_baseUnits.cx == 0) return FALSE;
  *r = ToPixels(m_baseUnits, r->left, r->top, r->right - r->left, r->bottom - r->top);
  return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) pWndCtrl->SetFocus();
}

void CDialog::NextDlgCtrl() const {
  if (WindowState* s = StateOf(m_hWnd); s && s->widget) {
    if (QWidget* f = QApplication::focusWidget(); f && s->widget->isAncestorOf(f))
      f->nextInFocusChain()->setFocus(Qt::TabFocusReason);
  }
}
