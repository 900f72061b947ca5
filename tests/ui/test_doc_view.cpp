// Documents, views and the scroll view's mapping.
#include <mensura/platform/recording_dc.h>

#include "ui_test_support.h"

using namespace mensura::test;

namespace {

class TestDoc : public CDocument {
 public:
  // The flag is written by the destructor, so a test can tell that a heap document is gone without
  // touching its pointer. The bool must outlive the document. Documents on the stack pass nothing.
  explicit TestDoc(bool* deleted = nullptr) : m_deleted(deleted) {}
  ~TestDoc() override {
    if (m_deleted) *m_deleted = true;
  }

 private:
  bool* m_deleted;
};

struct Update {
  CView* sender;
  LPARAM hint;
  CObject* hintObject;
};

class TestView : public CScrollView {
 public:
  std::vector<Update> updates;
  int draws = 0;
  CPoint drawnViewportOrg;
  void OnDraw(CDC* pDC) override {
    ++draws;
    // Read while drawing, because the origin that painting set on this DC exists only during the
    // call.
    drawnViewportOrg = pDC->GetViewportOrg();
  }
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
    updates.push_back({sender, hint, object});
    // The base class still gets the update after it is recorded, so its own reaction, the repaint
    // that the painting test counts on, is kept.
    CScrollView::OnUpdate(sender, hint, object);
  }
};

class DocViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(MakeTopLevel(frame, 400, 300));
  }
  // Creates a view on doc the way a host dialog does: CreateEx with a creation context.
  TestView* NewView(CDocument* doc, const CRect& r) {
    // The view lives on the heap because it deletes itself when its window is destroyed. Callers
    // end it with DestroyWindow and must not use the pointer afterwards.
    auto* view = new TestView;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC | CS_SAVEBITS, LoadCursor(nullptr, IDC_ARROW));
    if (!view->CreateEx(0, cls, "view", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), frame.m_hWnd,
                        nullptr, &context)) {
      delete view;
      return nullptr;
    }
    return view;
  }
  CWnd frame;
};

TEST_F(DocViewTest, TheCreationContextLinksViewAndDocument) {
  TestDoc doc;
  // The document is on the stack, so it must not delete itself when its last view leaves.
  doc.m_bAutoDelete = FALSE;
  TestView* view = NewView(&doc, CRect(0, 0, 200, 100));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), &doc);
  POSITION pos = doc.GetFirstViewPosition();
  EXPECT_EQ(doc.GetNextView(pos), view);
  // GetNextView moves pos past the view it returns, so null here means that the document has
  // exactly one view.
  EXPECT_EQ(pos, nullptr);
  view->DestroyWindow();  // the view deletes itself and leaves the document
  EXPECT_EQ(doc.GetFirstViewPosition(), nullptr);
}

TEST_F(DocViewTest, UpdateAllViewsPassesHintsToEveryViewButTheSender) {
  TestDoc doc;
  doc.m_bAutoDelete = FALSE;
  TestView* a = NewView(&doc, CRect(0, 0, 100, 100));
  TestView* b = NewView(&doc, CRect(100, 0, 200, 100));
  ASSERT_TRUE(a && b);
  CObject* hintObject = &doc;
  doc.UpdateAllViews(a, 3, hintObject);
  doc.UpdateAllViews(nullptr, 1);
  // The first call names a as sender and skips it, so a sees only hint 1. The second has no sender
  // and reaches both, which gives b hint 3 and then hint 1.
  ASSERT_EQ(a->updates.size(), 1u);
  EXPECT_EQ(a->updates[0].hint, 1);
  ASSERT_EQ(b->updates.size(), 2u);
  EXPECT_EQ(b->updates[0].sender, a);
  EXPECT_EQ(b->updates[0].hint, 3);
  EXPECT_EQ(b->updates[0].hintObject, hintObject);
  a->DestroyWindow();
  b->DestroyWindow();
}

TEST_F(DocViewTest, ADocumentWithAutoDeleteGoesWithItsLastView) {
  bool deleted = false;
  // Auto-delete stays at its default here and the test never deletes the document itself: losing
  // the last view does that, even with the modified flag set.
  auto* doc = new TestDoc(&deleted);
  doc->SetTitle("标定");
  EXPECT_EQ(doc->GetTitle(), "标定");
  doc->SetModifiedFlag(TRUE);
  EXPECT_TRUE(doc->IsModified());
  TestView* view = NewView(doc, CRect(0, 0, 100, 100));
  ASSERT_NE(view, nullptr);
  frame.DestroyWindow();  // destroys the view with its parent
  EXPECT_TRUE(deleted);
}

TEST_F(DocViewTest, PaintingPreparesTheDcAndDrawsTheInvalidArea) {
  TestDoc doc;
  doc.m_bAutoDelete = FALSE;
  TestView* view = NewView(&doc, CRect(0, 0, 200, 100));
  ASSERT_NE(view, nullptr);
  view->OnInitialUpdate();  // invalidates all
  // UpdateWindow paints before it returns, so the count can be checked without running the event
  // loop.
  view->UpdateWindow();
  EXPECT_EQ(view->draws, 1);
  view->SetScrollSizes(MM_TEXT, CSize(1000, 500), CScrollView::sizeDefault, CScrollView::sizeDefault);
  view->ScrollToPosition(CPoint(30, 40));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(30, 40));
  view->UpdateWindow();
  // Setting the sizes and scrolling together cost one more paint, not one each.
  EXPECT_EQ(view->draws, 2);
  EXPECT_EQ(view->drawnViewportOrg, CPoint(-30, -40));
  view->DestroyWindow();
}

// One row: the total size, the position asked for and the position the view should settle on.
struct ScrollCase : mensura::test::NamedRow {
  CSize total;
  CPoint request;
  CPoint position;
};

class ScrollTest : public DocViewTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, PositionStaysWithinTheTotalAndMapsThroughTheViewport) {
  TestDoc doc;
  doc.m_bAutoDelete = FALSE;
  TestView* view = NewView(&doc, CRect(0, 0, 200, 100));
  ASSERT_NE(view, nullptr);
  view->SetScrollSizes(MM_TEXT, GetParam().total);
  view->ScrollToPosition(GetParam().request);
  EXPECT_EQ(view->GetScrollPosition(), GetParam().position);
  // The view prepares a recording DC directly, so the mapping is checked without a paint. The
  // scroll offset must sit in the viewport origin alone, negated, with the window origin left at
  // zero.
  CRecordingDC dc;
  view->OnPrepareDC(&dc);
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc.GetViewportOrg(), -GetParam().position);
  EXPECT_EQ(dc.GetWindowOrg(), CPoint(0, 0));
  view->DestroyWindow();
}

// The view is 200 by 100, so a total of 1000 by 500 scrolls at most to 1000 - 200 = 800 and 500 -
// 100 = 400. A request for (900, 450) therefore ends at (800, 400). Negative requests, and totals
// of zero or less, end at the origin.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollTest,
                         ::testing::Values(ScrollCase{"Inside", CSize(1000, 500), CPoint(30, 40), CPoint(30, 40)},
                                           ScrollCase{"PastTheEnd", CSize(1000, 500), CPoint(900, 450),
                                                      CPoint(800, 400)},
                                           ScrollCase{"Negative", CSize(1000, 500), CPoint(-5, -5), CPoint(0, 0)},
                                           ScrollCase{"ZeroExtent", CSize(0, 0), CPoint(10, 10), CPoint(0, 0)},
                                           ScrollCase{"NegativeExtent", CSize(-10, -10), CPoint(10, 10), CPoint(0, 0)}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
