/*
 * Links documents to the views that show them and adds scrolling to views. A view joins its
 * document in OnCreate through the creation context and leaves it in its destructor; AddView and
 * RemoveView keep the document's list and the view's m_pDocument in step. UpdateAllViews spreads
 * changes, which by default repaint each view, and painting runs OnPrepareDC before OnDraw so that
 * CScrollView can shift the origin. An auto-delete document destroys itself when its last view
 * leaves.
 */
#include "mensura/platform/doc_view.h"

#include <algorithm>

#include "mensura/platform/paint_dc.h"
#include "mensura/platform/trace.h"

// CDocument

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// Clears the pointers directly instead of calling RemoveView, which could reach OnCloseDocument
// and delete the document a second time.
CDocument::~CDocument() {
  // Views outliving their document forget it.
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;)
    static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL) { m_strPathName = lpszPathName; }

void CDocument::AddView(CView* pView) {
  if (!pView || m_viewList.Find(pView)) return;
  // Leaving the old document may delete it if this was its last view.
  if (pView->m_pDocument && pView->m_pDocument != this) pView->m_pDocument->RemoveView(pView);
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  POSITION pos = pView ? m_viewList.Find(pView) : nullptr;
  if (!pos) return;
  m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  // Must stay the last step, since it may delete this document.
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

CView* CDocument::GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;) {
    // GetNext moves pos on before the call, so a view may remove itself from the list inside
    // OnUpdate.
    auto* view = static_cast<CView*>(m_viewList.GetNext(pos));
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnChangedViewList() {
  if (m_viewList.IsEmpty() && m_bAutoDelete) OnCloseDocument();
}

void CDocument::OnCloseDocument() {
  DeleteContents();
  // Auto-delete documents must be created with new, and callers must not touch them afterwards.
  if (m_bAutoDelete) delete this;
}

// CView

IMPLEMENT_DYNAMIC(CView, CWnd)
BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Whatever is passed as lpCreateParams for a view has to be a CCreateContext or null, as the
  // cast cannot check it.
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

// The view frees itself once its window is gone, so it must be created with new.
void CView::PostNcDestroy() { delete this; }

// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)
BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  if (nMapMode != MM_TEXT) TRACE("SetScrollSizes: map mode %d is taken as MM_TEXT\n", nMapMode);
  m_nMapMode = MM_TEXT;
  m_totalLog = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
  m_totalDev = m_totalLog;
  // Missing sizes default to a tenth: a total of 2000 gives a page of 200 and a line of 20.
  m_pageDev =
      CSize(sizePage.cx > 0 ? sizePage.cx : m_totalDev.cx / 10, sizePage.cy > 0 ? sizePage.cy : m_totalDev.cy / 10);
  m_lineDev =
      CSize(sizeLine.cx > 0 ? sizeLine.cx : m_pageDev.cx / 10, sizeLine.cy > 0 ? sizeLine.cy : m_pageDev.cy / 10);
  ClampScroll();
}

void CScrollView::ScrollToPosition(POINT pt) {
  const CPoint before = m_ptScroll;
  m_ptScroll = pt;
  ClampScroll();
  if (m_ptScroll != before) Invalidate(TRUE);
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

void CScrollView::ClampScroll() {
  CRect client;
  GetClientRect(&client);
  // A total of 1000 in a client of 300 scrolls up to 700; a client larger than the total pins the
  // position at 0.
  const int maxX = std::max(0, m_totalDev.cx - client.Width());
  const int maxY = std::max(0, m_totalDev.cy - client.Height());
  m_ptScroll.x = std::clamp<LONG>(m_ptScroll.x, 0, maxX);
  m_ptScroll.y = std::clamp<LONG>(m_ptScroll.y, 0, maxY);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A larger client lowers the limit, so the old position may now lie past the end.
  ClampScroll();
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  if (pDC) {
    pDC->SetMapMode(m_nMapMode);
    pDC->SetWindowOrg(0, 0);
    // The negative origin moves the content back: scrolled by 100, logical x 100 lands on device x
    // 0.
    pDC->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
  }
  CView::OnPrepareDC(pDC, pInfo);
}
