// Dialogs made from templates, and data exchange between their controls and
// the dialog object's members.
//
// DoModal builds the dialog from its template in the current module state
// (see winapp.h): the dialog units of the template are converted with base
// units measured from the template's font. The dialog gets WM_INITDIALOG
// (OnInitDialog), then runs a modal loop until EndDialog. Keys: Enter presses
// the focused push button, else the default push button (BS_DEFPUSHBUTTON),
// else sends IDOK; Escape and the close box send IDCANCEL. IDOK and IDCANCEL
// reach the virtual OnOK and OnCancel unless the message map routes them
// elsewhere.
#pragma once

#include <mensura/platform/exception.h>

#include "wnd.h"

// Thrown by CDataExchange::Fail and caught by UpdateData.
class CUserException : public CException {
 public:
  CString GetMessage() const override { return "data exchange failed"; }
};

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

  // The control of that id (remembered for Fail), or null with a trace line.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Ends the exchange: focuses the last prepared control (an edit gets its
  // text selected) and throws CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;  // TRUE: controls to members, with validation
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

// Attaches rControl to the dialog's control nIDC (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Numbers: loading writes "%d" / "%.6g" (float) / "%.15g" (double). Saving
// accepts the whole text (surrounding blanks allowed) as a number; anything
// else - empty text, trailing characters, out of range, NaN or infinity -
// shows "请输入一个整数。" or "请输入一个数字。" and fails the exchange,
// leaving the member unchanged.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

// The message shown when a number field does not hold a number.
extern const char* const kDdxRealMessage;
extern const char* const kDdxIntMessage;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog modally. Returns the EndDialog value (IDOK, IDCANCEL ...),
  // or -1 when the template is missing or malformed or the dialog cannot be
  // created.
  virtual INT_PTR DoModal();
  using CWnd::Create;
  // Creates the dialog modeless (shown when its template has WS_VISIBLE).
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Ends the modal loop with nResult once the current message is handled;
  // the window is destroyed before DoModal returns.
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();  // the base exchanges data into the controls
  virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK) if it succeeded
  virtual void OnCancel();      // EndDialog(IDCANCEL)

  // Converts a rectangle from dialog units to pixels of this dialog.
  BOOL MapDialogRect(LPRECT lpRect) const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  bool CreateFromTemplate(CWnd* parent);

  int m_nModalResult = -1;
  bool m_bEnded = false;
  void* m_pLoop = nullptr;  // the running modal loop
  CSize m_baseUnits;

  DECLARE_MESSAGE_MAP()
};

class CDialogEx : public CDialog {
  DECLARE_DYNAMIC(CDialogEx)

 public:
  CDialogEx() = default;
  explicit CDialogEx(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : CDialog(nIDTemplate, pParentWnd) {}

  DECLARE_MESSAGE_MAP()
};
