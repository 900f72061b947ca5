// CCalibrationDlg: the modal dialog "标定设置" in which an operator sets up a
// camera calibration. It shows the target image in a graphics view with one
// search region per record, finds the circle centres, lists the records for
// editing and, on "确定", stores its fields into the host's set and solves.
//
// The dialog edits the host's CalibrationSet in place and never owns it. It
// owns its vision image; the view and the document live as long as its window.
#pragma once

#include <mensura/platform.h>
#include <mensura/platform_ui.h>
#include <mensura/session/calibration_session.h>

#include <vector>

class CalibrationSet;
class CGraphicsDoc;
class CGraphicsObj;
class CGraphicsView;
class VisImage;

class CCalibrationDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCalibrationDlg)

 public:
  enum { IDD = 355 };

  explicit CCalibrationDlg(CWnd* pParent = nullptr);
  // Destroys the image.
  ~CCalibrationDlg() override;

  CGraphicsView* m_pView = nullptr;
  CGraphicsDoc* m_pDoc = nullptr;
  CString m_strImagePath;
  CalibrationSet* m_pSet = nullptr;
  VisImage* m_pImage = nullptr;
  CListCtrl m_listRecords;
  int m_nEditRow = -1;
  int m_nEditCol = -1;
  CString m_strName;
  bool m_bNumeric = false;
  float m_fNumericValue = 0.0f;

  // What the extended export (Show_MensuraWindowEx) turns on; all off, the
  // dialog is the plain export's.
  struct Extensions {
    bool subPixel = false;           // "确定" estimates both parameter sets from the sub-pixel centres
    bool residuals = false;          // residual vectors over the image, a residual column in the list
    bool warn = false;               // a message box before confirming with an outlier or a large RMS
    double maxRmsWorld = 0;          // with warn: the pixel-to-world RMS limit, world units (0: none)
    bool reportImageErrors = false;  // a message box names an image that cannot be read
    bool autoDetect = false;         // a button "自动识别" that finds the whole grid of circles
  };
  Extensions m_extensions;
  // How many times a residual is drawn longer than it is, per unit of zoom:
  // at any zoom 0.1 px shows as kResidualScreenScale / 10 screen pixels.
  static constexpr double kResidualScreenScale = 100.0;

  // The operator's work. Row i stands for record i of the set (and its
  // region object, the record's pRegion); it keeps the sub-pixel centre the
  // record's whole pixels came from.
  mensura::session::CalibrationSession m_session;
  // The estimate the extensions show: residuals, outliers.
  mensura::session::Estimate CurrentEstimate();

  // Record list
  void InitListColumns();
  // Rebuilds every row from the set.
  void RefreshList();
  // Writes text into the record and the cell (row, col) of pList.
  void CommitCellEdit(CListCtrl* pList, const CString& text, int row, int col);
  CString GetCellText(CListCtrl* pList, int row, int col);

  // Image and circle centres
  void ShowImage();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnLoadImage();
  afx_msg void OnSelectRegion();
  afx_msg void OnGetCircleCenter();
  afx_msg void OnConfirm();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnChangeCellEdit();
  afx_msg void OnKillFocusCellEdit();
  afx_msg void OnAddRecord();
  afx_msg LRESULT OnViewLButtonUp(WPARAM wParam, LPARAM lParam);
  // Extensions: the residuals drawn again at the new zoom's magnification.
  afx_msg LRESULT OnViewZoomed(WPARAM wParam, LPARAM lParam);
  afx_msg void OnNumericCheck();
  afx_msg void OnImportRecords();
  afx_msg void OnDeleteRecord();
  afx_msg void OnDestroy();
  // "自动识别" (with the autoDetect extension).
  afx_msg void OnAutoDetect();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateGraphicsView();
  // "自动识别" below "导入记录", in the button column's spacing.
  void CreateAutoDetectButton();
  CButton m_autoDetectButton;
  // The grid last asked for in "自动识别", offered again the next time.
  int m_gridColumns = 7, m_gridRows = 5;
  double m_gridPitchX = 10.0, m_gridPitchY = 10.0;
  // Appends a region rectangle (image coordinates) to the view; null without one.
  CGraphicsObj* AddRegion(const CRect& rect);
  // A record's region link is dropped when its object leaves the document.
  void ForgetRegion(CGraphicsObj* obj);
  void ForgetAllRegions();
  // When the cell editor has the focus: stores its text and hides it.
  void StorePendingCellEdit();
  // Brings the rows in line with the set's records and the regions with
  // their rectangles, whatever changed them.
  void SyncSession();
  // After a region may have moved or changed its size (a drag ended, a key
  // nudged the selection): the rows follow at once (the records' rcRegion
  // only at the next search) and the residuals shown are drawn afresh.
  void OnRegionsMoved();
  // Extensions: redraws the residual vectors and the residual column; false
  // when it draws nothing (no residuals shown, no view). Drawing, it brings
  // the rows in line first (CurrentEstimate).
  bool ShowResiduals();
  // Extensions: true when the operator confirms despite outliers or a
  // large RMS (or there is nothing to warn of).
  bool ConfirmDespiteWarnings();
  // Extensions: the list's residual column from the estimate shown.
  void FillResidualColumn();
  std::vector<CGraphicsObj*> m_residualMarks;
  // While ShowResiduals removes its old marks.
  bool m_droppingResidualMarks = false;
  mensura::session::Estimate m_shownEstimate;
};
