// Document and view: a document holds data and knows its views; a view is a
// window that shows its document and repaints on the document's hints.
//
// Ownership: a view created with new deletes itself when its window is
// destroyed. A document whose last view goes away deletes itself when
// m_bAutoDelete is TRUE (the default) - so a document that has had a view is
// not deleted by its creator. A document on the stack sets m_bAutoDelete to
// FALSE; so does any document its creator deletes itself.
#pragma once

#include <mensura/platform/dc.h>
#include <mensura/platform/lists.h>

#include "wnd.h"

class CView;
class CDocument;

// Printing information; printing is not supported, the type exists for the signatures.
struct CPrintInfo {
  BOOL m_bPreview = FALSE;
};

// Passed to CreateEx as lpParam when a view is created: names its document.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  void* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  // Views: AddView links a view to this document (a view has one document).
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& rPosition) const;
  // Calls OnUpdate(pSender, lHint, pHint) of every view except pSender.
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);

  virtual BOOL OnNewDocument();
  virtual void DeleteContents() {}
  // Called after a view was added or removed: without views and with
  // m_bAutoDelete the document closes (and deletes itself).
  virtual void OnChangedViewList();
  virtual void OnCloseDocument();

  BOOL m_bAutoDelete = TRUE;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;
  CPtrList m_viewList;

  DECLARE_MESSAGE_MAP()
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  // OnUpdate(nullptr, 0, nullptr) by default.
  virtual void OnInitialUpdate();
  // Invalidate(TRUE) by default.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC) = 0;
  // Prepares a DC for drawing the view; the base does nothing.
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

 protected:
  // Links the view to the document named by the creation context.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // WM_PAINT: OnPrepareDC and OnDraw on a CPaintDC.
  afx_msg void OnPaint();
  void PostNcDestroy() override;

  CDocument* m_pDocument = nullptr;

 private:
  friend class CDocument;

  DECLARE_MESSAGE_MAP()
};

// A view with a scroll position over a total size (MM_TEXT: device pixels).
// The position stays within 0 .. total - client size; no scroll bars are drawn.
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  // As page and line size: let the view choose (a tenth and a hundredth of the total).
  static const SIZE sizeDefault;

  CScrollView();

  // nMapMode MM_TEXT (others are taken as MM_TEXT, with a trace line);
  // negative sizes count as 0.
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  CPoint GetScrollPosition() const { return m_ptScroll; }
  void ScrollToPosition(POINT pt);
  CSize GetTotalSize() const { return m_totalLog; }
  void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;

  // Sets the map mode given to SetScrollSizes (MM_TEXT before the first call)
  // and the viewport origin to minus the scroll position; the window origin is (0, 0).
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);

  int m_nMapMode = MM_TEXT;
  CSize m_totalLog;
  CSize m_totalDev;
  CSize m_pageDev;
  CSize m_lineDev;

 private:
  void ClampScroll();

  CPoint m_ptScroll;

  DECLARE_MESSAGE_MAP()
};
