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

  // Every message runs with C-locale number conversions (see the .cpp).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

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
  afx_msg void OnNumericCheck();
  afx_msg void OnImportRecords();
  afx_msg void OnDeleteRecord();
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateGraphicsView();
  // Appends a region rectangle (image coordinates) to the view; null without one.
  CGraphicsObj* AddRegion(const CRect& rect);
  // A record's region link is dropped when its object leaves the document.
  void ForgetRegion(CGraphicsObj* obj);
  void ForgetAllRegions();
  // When the cell editor has the focus: stores its text and hides it.
  void StorePendingCellEdit();
};
