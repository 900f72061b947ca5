// The dialog shell: data exchange, initialisation, the hosted view,
// confirmation, numeric calibration and tear-down.
#include <mensura/calibration/calibration_set.h>
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/dialog/calibration_ids.h>
#include <mensura/korvocommon/graphics_doc.h>
#include <mensura/korvocommon/graphics_view.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <vector>

#include "calibration_view.h"

namespace {

// Drawing arguments of a region rectangle: purple outline, not filled.
constexpr COLORREF kRegionColor = 0xA449A3;
constexpr COLORREF kRegionFill = 0x8000;

}  // namespace

IMPLEMENT_DYNAMIC(CCalibrationDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCalibrationDlg, CDialogEx)
ON_BN_CLICKED(IDC_LOAD_IMAGE, &CCalibrationDlg::OnLoadImage)
ON_BN_CLICKED(IDC_SELECT_REGION, &CCalibrationDlg::OnSelectRegion)
ON_BN_CLICKED(IDC_GET_CIRCLE_CENTER, &CCalibrationDlg::OnGetCircleCenter)
ON_BN_CLICKED(IDC_CONFIRM, &CCalibrationDlg::OnConfirm)
ON_NOTIFY(NM_CLICK, IDC_RECORD_LIST, &CCalibrationDlg::OnClickList)
ON_EN_CHANGE(IDC_CELL_EDIT, &CCalibrationDlg::OnChangeCellEdit)
ON_EN_KILLFOCUS(IDC_CELL_EDIT, &CCalibrationDlg::OnKillFocusCellEdit)
ON_BN_CLICKED(IDC_ADD_RECORD, &CCalibrationDlg::OnAddRecord)
ON_MESSAGE(WM_VIEW_LBUTTONUP, &CCalibrationDlg::OnViewLButtonUp)
ON_MESSAGE(WM_VIEW_ZOOMED, &CCalibrationDlg::OnViewZoomed)
ON_BN_CLICKED(IDC_NUMERIC_CHECK, &CCalibrationDlg::OnNumericCheck)
ON_BN_CLICKED(IDC_IMPORT_RECORDS, &CCalibrationDlg::OnImportRecords)
ON_BN_CLICKED(IDC_DELETE_RECORD, &CCalibrationDlg::OnDeleteRecord)
ON_BN_CLICKED(IDC_AUTO_DETECT, &CCalibrationDlg::OnAutoDetect)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCalibrationDlg::CCalibrationDlg(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CCalibrationDlg::~CCalibrationDlg() {
  delete m_pImage;
  m_pImage = nullptr;
  ForgetAllRegions();
  delete m_pDoc;
  m_pDoc = nullptr;
}

void CCalibrationDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RECORD_LIST, m_listRecords);
  DDX_Text(pDX, IDC_CALIBRATION_NAME, m_strName);
  DDX_Text(pDX, IDC_NUMERIC_VALUE, m_fNumericValue);
}

BOOL CCalibrationDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();

  m_listRecords.SetExtendedStyle(m_listRecords.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InitListColumns();

  if (CWnd* edit = GetDlgItem(IDC_CELL_EDIT)) edit->ShowWindow(SW_HIDE);
  if (CWnd* edit = GetDlgItem(IDC_UNUSED_EDIT)) edit->ShowWindow(SW_HIDE);

  // The dialog deletes the document itself (after the view has gone).
  auto* doc = new CGraphicsDoc;
  doc->m_bAutoDelete = FALSE;
  doc->m_onRemoving = [this](CGraphicsObj* obj) {
    if (m_droppingResidualMarks) return;
    ForgetRegion(obj);
    std::erase(m_residualMarks, obj);
  };
  m_pDoc = doc;
  m_pView = new mensura::dialog::detail::CalibrationView(this, [this] { OnRegionsMoved(); });
  if (!CreateGraphicsView()) {
    // The view object deletes itself when its window fails in creation;
    // either way the dialog carries on without one.
    TRACE("the calibration view could not be created\n");
    m_pView = nullptr;
  }

  if (m_extensions.autoDetect) CreateAutoDetectButton();

  if (m_pSet != nullptr) {
    m_strName = m_pSet->m_strName;
    m_strImagePath = m_pSet->m_strImagePath;
    if (!m_strImagePath.IsEmpty()) ShowImage();
    for (CalibrationItem* item : m_pSet->GetItems()) item->pRegion = AddRegion(item->rcRegion);
    m_session.LoadFromSet(*m_pSet);
    if (m_pSet->GetItemCount() > 0) OnGetCircleCenter();
    m_bNumeric = m_pSet->m_bNumeric;
    CheckDlgButton(IDC_NUMERIC_CHECK, m_bNumeric ? BST_CHECKED : BST_UNCHECKED);
    m_fNumericValue = m_pSet->m_fNumericValue;
    UpdateData(FALSE);
  }
  return TRUE;
}

BOOL CCalibrationDlg::CreateGraphicsView() {
  CWnd* frame = GetDlgItem(IDC_VIEW_FRAME);
  if (frame == nullptr || m_pView == nullptr) return FALSE;
  LPCTSTR viewClass = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW),
                                          nullptr, AfxGetApp()->LoadIcon(IDI_VIEW_ICON));
  CCreateContext context;
  context.m_pCurrentDoc = m_pDoc;
  const DWORD style = m_pDoc->GetViewStyle() | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  CRect client;
  frame->GetClientRect(&client);
  m_pDoc->SetViewRect(client);
  if (!m_pView->CreateEx(0, viewClass, m_pDoc->GetTitle(), style, client.left, client.top, client.Width(),
                         client.Height(), frame->m_hWnd, nullptr, &context))
    return FALSE;
  m_pView->OnInitialUpdate();
  m_pView->ShowWindow(SW_SHOW);
  return TRUE;
}

CGraphicsObj* CCalibrationDlg::AddRegion(const CRect& rect) {
  if (m_pView == nullptr) return nullptr;
  return m_pView->DisplayRectangle(rect, kRegionColor, FALSE, kRegionFill, FALSE);
}

void CCalibrationDlg::ForgetRegion(CGraphicsObj* obj) {
  if (m_pSet == nullptr || obj == nullptr) return;
  for (CalibrationItem* item : m_pSet->m_vecCalibrationItems)
    if (item->pRegion == obj) item->pRegion = nullptr;
}

void CCalibrationDlg::ForgetAllRegions() {
  // The region objects go with the document: no link may outlive them. Every
  // link in the set was made by this dialog (opening replaces them all).
  if (m_pSet == nullptr) return;
  for (CalibrationItem* item : m_pSet->m_vecCalibrationItems) item->pRegion = nullptr;
}

void CCalibrationDlg::OnDestroy() {
  ForgetAllRegions();
  CDialogEx::OnDestroy();
  // The view window goes with the dialog's and deletes its object.
  m_pView = nullptr;
}

// Confirmation

void CCalibrationDlg::OnConfirm() {
  // Enter in the cell editor presses this default button: keep what was typed.
  StorePendingCellEdit();
  if (m_extensions.warn && !ConfirmDespiteWarnings()) return;
  UpdateData(TRUE);
  if (m_pSet != nullptr) {
    m_pSet->m_bNumeric = m_bNumeric;
    m_pSet->m_strName = m_strName;
    m_pSet->m_strImagePath = m_strImagePath;
    m_pSet->m_fNumericValue = m_fNumericValue;
    m_pSet->EstimateParameters();
    if (m_extensions.subPixel) {
      // The records keep their whole pixels; the parameters come from the
      // centres as found (rows without one: their whole-pixel point).
      const mensura::session::Estimate sub = CurrentEstimate();
      if (sub.ok) {
        std::copy(sub.fit.pixToWorld.begin(), sub.fit.pixToWorld.end(), m_pSet->m_fPixToWorld);
        std::copy(sub.fit.worldToPix.begin(), sub.fit.worldToPix.end(), m_pSet->m_fWorldToPix);
      }
    }
    m_pSet->BuildMatrices();
  }
  CDialogEx::OnOK();
}

void CCalibrationDlg::OnOK() {
  StorePendingCellEdit();
  CDialogEx::OnOK();
}

void CCalibrationDlg::StorePendingCellEdit() {
  CWnd* edit = GetDlgItem(IDC_CELL_EDIT);
  if (edit == nullptr || CWnd::GetFocus() == nullptr || CWnd::GetFocus()->m_hWnd != edit->m_hWnd) return;
  CString text;
  edit->GetWindowText(text);
  CommitCellEdit(&m_listRecords, text, m_nEditRow, m_nEditCol);
  edit->SendMessage(WM_KILLFOCUS, 0, 0);
  edit->ShowWindow(SW_HIDE);
}

// Numeric calibration and view notifications

void CCalibrationDlg::OnNumericCheck() {
  m_bNumeric = !m_bNumeric;
  CheckDlgButton(IDC_NUMERIC_CHECK, m_bNumeric ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CCalibrationDlg::OnViewLButtonUp(WPARAM, LPARAM) {
  // A drag or a size ends here.
  OnRegionsMoved();
  return 0;
}

LRESULT CCalibrationDlg::OnViewZoomed(WPARAM, LPARAM) {
  // The marks are drawn in image pixels, so a zoom step would scale their
  // magnification with it; the plain dialog does nothing here.
  ShowResiduals();
  return 0;
}

void CCalibrationDlg::OnChangeCellEdit() {}
