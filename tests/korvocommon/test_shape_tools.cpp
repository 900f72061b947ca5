// The shape tools driven with real mouse events at client points, at zoom 1
// and at zoom 2 after a pan: rectangle-like shapes by drag and click,
// polygons by clicks and the double-click or right-button finish, texts
// placed and typed into (UTF-8 bytes as WM_CHAR delivers them), and ring
// sectors.
#include <gtest/gtest.h>
#include <mensura/korvocommon/circle_tool.h>
#include <mensura/korvocommon/poly_tool.h>
#include <mensura/korvocommon/rect_tool.h>
#include <mensura/korvocommon/text_tool.h>

#include <QString>
#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using mensura::test::SelectTool;
using mensura::test::ViewHost;

std::vector<CGraphicsObj*> Objects(const CGraphicsObjList& list) {
  std::vector<CGraphicsObj*> out;
  POSITION pos = list.GetHeadPosition();
  while (pos != nullptr) out.push_back(list.GetNext(pos));
  return out;
}

// Zoom 1 unpanned, or zoom 2 panned by (-10, -5) logical units.
struct ViewSetting {
  const char* name;
  bool zoomedAndPanned;
  friend void PrintTo(const ViewSetting& s, std::ostream* os) { *os << s.name; }
};

class ShapeTools : public ::testing::TestWithParam<ViewSetting> {
 protected:
  void SetUp() override {
    if (GetParam().zoomedAndPanned) {
      host.doc->m_zoom = 2.0;
      host.Press(CPoint(400, 400), Qt::MiddleButton);
      host.Move(CPoint(380, 390), Qt::MiddleButton);
      host.Release(CPoint(380, 390), Qt::MiddleButton);
      ASSERT_EQ(host.doc->GetOrigin(), CPoint(-10, -5));
    }
  }
  void TearDown() override { CDrawTool::s_currentKind = 0; }

  CPoint Logical(CPoint client) {
    host.view->DeviceToLogical(client);
    return client;
  }
  // Image coordinates of a client point.
  CPoint Image(CPoint client) {
    CPoint p = Logical(client);
    p -= host.doc->GetOrigin();
    return p;
  }

  ViewHost host;
};

TEST_P(ShapeTools, RectangleKindsDrawByHandleOneAndAClickCreatesNothing) {
  const struct {
    int kind;
    int type;
  } kinds[] = {{1, GO_LINE},     {9, GO_MARKLINES}, {2, GO_HVLINE}, {3, GO_RECT},
               {10, GO_ROTRECT}, {4, GO_ROUNDRECT}, {5, GO_ELLIPSE}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    CDrawTool::s_currentKind = k.kind;
    const size_t before = Objects(host.doc->m_objects).size();
    const CPoint from(300, 200), to(180, 120);
    host.Drag(from, to);
    const auto objects = Objects(host.doc->m_objects);
    ASSERT_EQ(objects.size(), before + 1);
    auto* shape = dynamic_cast<CDrawRect*>(objects.back());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetType(), k.type);
    EXPECT_EQ(Objects(host.doc->m_selection), std::vector<CGraphicsObj*>{shape});
    // Handle 1 followed the pointer; the press point stays where it was.
    EXPECT_EQ(shape->m_position.TopLeft(), Logical(to));
    EXPECT_EQ(shape->m_position.BottomRight(), Logical(from));
    EXPECT_EQ(shape->GetImageRect(), CRect(Image(to), Image(from)));
    EXPECT_EQ(CDrawTool::s_currentKind, 0);
  }

  // A click (8 client pixels of movement) on a shape leaves nothing new and
  // selects the shape under it.
  host.view->SelectGraphic(nullptr, FALSE);
  const size_t count = Objects(host.doc->m_objects).size();
  CDrawTool::s_currentKind = 3;
  host.Drag(CPoint(250, 160), CPoint(258, 152));
  EXPECT_EQ(Objects(host.doc->m_objects).size(), count);
  ASSERT_EQ(Objects(host.doc->m_selection).size(), 1U);
  EXPECT_NE(host.view->IsSelected(host.doc->ObjectAt(Logical(CPoint(250, 160)))), FALSE);
  EXPECT_EQ(CDrawTool::s_currentKind, 0);

  // Nine pixels is a drag.
  CDrawTool::s_currentKind = 3;
  host.Drag(CPoint(500, 400), CPoint(509, 400));
  EXPECT_EQ(Objects(host.doc->m_objects).size(), count + 1);
}

TEST_P(ShapeTools, BitmapToolCreatesNothingAndRemovesNothing) {
  CDrawRect* mark = host.AddRect(CRect(10, 10, 60, 60));
  host.view->SelectGraphic(mark, FALSE);
  CDrawTool::s_currentKind = 8;
  host.Press(CPoint(600, 500));
  EXPECT_EQ(CDrawTool::s_currentKind, 0);
  host.Release(CPoint(600, 500));
  // Even called directly, its click removes no object it did not create.
  CDrawTool::FindTool(8)->OnLButtonUp(host.view, 0, CPoint(600, 500));
  EXPECT_EQ(Objects(host.doc->m_objects), std::vector<CGraphicsObj*>{mark});
}

TEST_P(ShapeTools, PolygonClicksAndDoubleClickFinish) {
  CDrawTool::s_currentKind = 6;
  const CPoint a(100, 100), b(300, 120), c(200, 300);
  host.Press(a);
  host.Release(a);
  host.Move(b);
  host.Press(b);
  host.Release(b);
  host.Move(c);
  host.DoubleClick(c);
  const auto objects = Objects(host.doc->m_objects);
  ASSERT_EQ(objects.size(), 1U);
  auto* poly = dynamic_cast<CDrawPoly*>(objects.front());
  ASSERT_NE(poly, nullptr);
  std::vector<CPoint> vertices(poly->m_vertices, poly->m_vertices + poly->m_vertexCount);
  EXPECT_EQ(vertices, (std::vector<CPoint>{Logical(a), Logical(b), Logical(c)}));
  EXPECT_EQ(poly->m_position, CRect(Logical(a).x, Logical(a).y, Logical(b).x, Logical(c).y));
  EXPECT_EQ(poly->GetOrigin(), host.doc->GetOrigin());
  EXPECT_EQ(static_cast<CPolyTool*>(CDrawTool::FindTool(6))->m_pPolygon, nullptr);
  EXPECT_EQ(CDrawTool::s_currentKind, 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_P(ShapeTools, PolygonDoubleClickFirstDiscardsAndRightButtonFinishes) {
  CDrawTool::s_currentKind = 6;
  host.DoubleClick(CPoint(200, 200));
  EXPECT_TRUE(host.doc->m_objects.IsEmpty());
  EXPECT_TRUE(host.doc->m_selection.IsEmpty());
  EXPECT_EQ(CDrawTool::s_currentKind, 0);

  // Three vertices, then a right-button release where the pointer rests.
  CDrawTool::s_currentKind = 6;
  const CPoint a(100, 100), b(300, 100), c(300, 300);
  for (const CPoint& p : {a, b}) {
    host.Press(p);
    host.Release(p);
    host.Move(p == a ? b : c);
  }
  host.Press(c);
  host.Release(c);
  host.Press(c, Qt::RightButton);
  host.Release(c, Qt::RightButton);
  const auto objects = Objects(host.doc->m_objects);
  ASSERT_EQ(objects.size(), 1U);
  auto* poly = static_cast<CDrawPoly*>(objects.front());
  std::vector<CPoint> vertices(poly->m_vertices, poly->m_vertices + poly->m_vertexCount);
  EXPECT_EQ(vertices, (std::vector<CPoint>{Logical(a), Logical(b), Logical(c)}));
  EXPECT_EQ(CDrawTool::s_currentKind, 0);
}

TEST_P(ShapeTools, RingSectorCreationAndItsHandles) {
  CDrawTool::s_currentKind = 12;
  host.Drag(CPoint(300, 300), CPoint(300, 200));
  const auto objects = Objects(host.doc->m_objects);
  ASSERT_EQ(objects.size(), 1U);
  auto* sector = dynamic_cast<CDrawCircle*>(objects.front());
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->GetType(), GO_CIRCLE);
  EXPECT_EQ(sector->m_nRingWidth, 10);
  EXPECT_EQ(sector->m_dStartAngle, 0.0);
  EXPECT_NEAR(sector->m_dEndAngle, M_PI / 2, 1e-9);
  EXPECT_EQ(sector->m_position.top, Logical(CPoint(300, 200)).y);  // handle 1, the top, followed
  EXPECT_EQ(sector->GetOrigin(), host.doc->GetOrigin());
  EXPECT_EQ(CDrawTool::s_currentKind, 0);

  // Under the ring-sector tool's own drag handle 10 reshapes (here: changes
  // nothing) instead of turning the end angle; handle 9 is passed on as 0.
  CDrawTool* tool = CDrawTool::FindTool(12);
  const CRect position = sector->m_position;
  CDrawTool::s_currentKind = 12;
  for (int handle : {10, 9}) {
    SCOPED_TRACE(handle);
    host.view->SetCapture();
    CDrawTool::s_selectMode = CDrawTool::size;
    CDrawTool::s_dragHandle = handle;
    CDrawTool::s_downPoint = CPoint(300, 300);
    tool->OnMouseMove(host.view, MK_LBUTTON, CPoint(100, 250));
    ReleaseCapture();
    EXPECT_EQ(sector->m_dStartAngle, 0.0);
    EXPECT_NEAR(sector->m_dEndAngle, M_PI / 2, 1e-9);
    EXPECT_EQ(sector->m_position, position);
  }
  // The selection tool turns the end angle by handle 10.
  CDrawTool::s_currentKind = 0;
  CDrawTool::s_dragHandle = 10;
  host.view->SetCapture();
  CDrawTool::FindTool(0)->OnMouseMove(host.view, MK_LBUTTON, CPoint(100, 250));
  ReleaseCapture();
  EXPECT_GT(sector->m_dEndAngle, M_PI / 2 + 0.1);
}

TEST_P(ShapeTools, TextIsPlacedUnderThePointer) {
  CDrawTool::s_currentKind = 7;
  host.Press(CPoint(240, 160));
  host.Release(CPoint(240, 160));
  auto* tool = static_cast<CTextTool*>(CDrawTool::FindTool(7));
  ASSERT_NE(tool->m_pText, nullptr);
  EXPECT_EQ(tool->m_pText->m_position.TopLeft(), Logical(CPoint(240, 160)));
  EXPECT_EQ(tool->m_pText->GetImageRect().TopLeft(), Image(CPoint(240, 160)));
  ReleaseCapture();
  tool->m_pText = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Views, ShapeTools,
                         ::testing::Values(ViewSetting{"Zoom1", false}, ViewSetting{"Zoom2Panned", true}),
                         [](const ::testing::TestParamInfo<ViewSetting>& p) { return std::string(p.param.name); });

// Texts: typing goes through OnChar byte by byte, as a host that forwards
// WM_CHAR would deliver it.
class TextTool : public ::testing::Test {
 protected:
  void TearDown() override {
    if (CWnd::GetCapture() != nullptr) ReleaseCapture();
    CDrawTool::s_currentKind = 0;
    tool()->m_pText = nullptr;
  }
  static CTextTool* tool() { return static_cast<CTextTool*>(CDrawTool::FindTool(7)); }
  void Type(const std::string& bytes) {
    for (unsigned char b : bytes) tool()->OnChar(host.view, b, 1, 0);
  }
  ViewHost host;
};

TEST_F(TextTool, PlacingTypingAndBackspacingOverChineseAndAscii) {
  CDrawTool::s_currentKind = 7;
  host.Press(CPoint(100, 100));
  host.Release(CPoint(100, 100));
  CDrawText* text = tool()->m_pText;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Objects(host.doc->m_selection), std::vector<CGraphicsObj*>{text});
  EXPECT_EQ(text->m_position.TopLeft(), CPoint(100, 100));
  EXPECT_EQ(CWnd::GetCapture(), host.view);
  EXPECT_EQ(CDrawTool::s_currentKind, 7);

  Type("A\xE6\xA0\x87");  // "A标"
  EXPECT_EQ(std::string(text->m_text.GetString()), "A\xE6\xA0\x87");
  // Part of a character shows nothing until the character is complete.
  Type("\xE5\xAE");
  EXPECT_EQ(std::string(text->m_text.GetString()), "A\xE6\xA0\x87");
  Type(
      "\x9A"
      "b");  // "定", then "b"
  EXPECT_EQ(std::string(text->m_text.GetString()),
            "A\xE6\xA0\x87\xE5\xAE\x9A"
            "b");
  const CRect typed = text->m_position;
  EXPECT_GT(typed.Width(), 0);

  const char* after[] = {"A\xE6\xA0\x87\xE5\xAE\x9A", "A\xE6\xA0\x87", "A", "", ""};
  for (const char* expected : after) {
    Type("\b");
    EXPECT_EQ(std::string(text->m_text.GetString()), expected);
  }
  // A stray continuation byte is not text.
  Type("\x87");
  EXPECT_EQ(std::string(text->m_text.GetString()), "");
}

TEST_F(TextTool, AnEmptyTextGoesAtTheNextPressAndEnterStartsANewLine) {
  CDrawTool::s_currentKind = 7;
  host.Press(CPoint(100, 100));
  host.Release(CPoint(100, 100));
  host.Press(CPoint(300, 300));
  host.Release(CPoint(300, 300));
  EXPECT_TRUE(host.doc->m_objects.IsEmpty());
  EXPECT_TRUE(host.doc->m_selection.IsEmpty());
  EXPECT_EQ(tool()->m_pText, nullptr);
  EXPECT_EQ(CDrawTool::s_currentKind, 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // A typed text stays when the next one starts; Enter places it two lines down.
  CDrawTool::s_currentKind = 7;
  host.Press(CPoint(100, 100));
  Type("ok");
  CDrawText* first = tool()->m_pText;
  CRect r = first->m_position;
  r.NormalizeRect();
  Type("\r");
  CDrawText* second = tool()->m_pText;
  ASSERT_NE(second, first);
  EXPECT_EQ(Objects(host.doc->m_objects), (std::vector<CGraphicsObj*>{first, second}));
  EXPECT_EQ(second->m_position.TopLeft(), CPoint(r.left, r.top + 2 * r.Height()));
  EXPECT_EQ(Objects(host.doc->m_selection), std::vector<CGraphicsObj*>{second});

  // A text removed behind the tool's back is forgotten, not typed into.
  host.doc->Remove(second);
  Type("x");
  EXPECT_EQ(tool()->m_pText, nullptr);
}

// One mark of each kind, each drawn by its own tool, as the operator sees
// them; the picture is written next to the tests for a look.
TEST(ShapeToolsPicture, OneMarkOfEachKind) {
  ViewHost host;
  const struct {
    int kind;
    CPoint from, to;
  } drags[] = {{1, CPoint(40, 40), CPoint(160, 120)},    {9, CPoint(200, 120), CPoint(320, 40)},
               {2, CPoint(360, 40), CPoint(480, 120)},   {3, CPoint(160, 260), CPoint(40, 180)},
               {10, CPoint(320, 260), CPoint(200, 180)}, {4, CPoint(480, 260), CPoint(360, 180)},
               {5, CPoint(640, 260), CPoint(520, 180)},  {12, CPoint(640, 140), CPoint(640, 30)}};
  for (const auto& d : drags) {
    CDrawTool::s_currentKind = d.kind;
    host.Drag(d.from, d.to);
  }
  CDrawTool::s_currentKind = 6;
  const CPoint corners[] = {CPoint(60, 320), CPoint(220, 340), CPoint(160, 460)};
  for (const CPoint& p : corners) {
    host.Move(p);
    host.Press(p);
    host.Release(p);
  }
  host.Move(CPoint(80, 440));
  host.DoubleClick(CPoint(80, 440));

  CDrawTool::s_currentKind = 7;
  host.Press(CPoint(300, 380));
  host.Release(CPoint(300, 380));
  auto* text = static_cast<CTextTool*>(CDrawTool::FindTool(7));
  for (unsigned char b : std::string("\xE6\xA0\x87\xE5\xAE\x9A ok")) text->OnChar(host.view, b, 1, 0);
  ReleaseCapture();
  text->m_pText = nullptr;
  CDrawTool::s_currentKind = 0;

  std::vector<int> types;
  for (CGraphicsObj* obj : Objects(host.doc->m_objects)) types.push_back(obj->GetType());
  EXPECT_EQ(types, (std::vector<int>{GO_LINE, GO_MARKLINES, GO_HVLINE, GO_RECT, GO_ROTRECT, GO_ROUNDRECT, GO_ELLIPSE,
                                     GO_CIRCLE, GO_POLY, GO_TEXT}));
  host.view->SelectGraphic(nullptr, FALSE);
  const QImage picture = host.Render();
  EXPECT_TRUE(picture.save(QString::fromStdString(mensura::test::OutputPath("shape_tools.png"))));
}

}  // namespace

namespace {

// A click with the tool of the given kind.
void ClickWith(ViewHost& host, int kind, CPoint at) {
  CDrawTool::s_currentKind = kind;
  host.Press(at);
  host.Release(at);
}

// A polygon in progress whose document goes (the dialog closed before the
// polygon was finished) leaves the polygon tool: its next press in another
// view starts a new polygon, whatever object now has the old address.
TEST(PolygonInProgress, IsForgottenWhenDeleted) {
  auto* tool = static_cast<CPolyTool*>(CDrawTool::FindTool(6));
  {
    ViewHost first;
    ClickWith(first, 6, CPoint(100, 100));
    ASSERT_NE(tool->m_pPolygon, nullptr);
    ReleaseCapture();
  }
  EXPECT_EQ(tool->m_pPolygon, nullptr);
  ViewHost second;
  ClickWith(second, 6, CPoint(200, 150));
  ASSERT_NE(tool->m_pPolygon, nullptr);
  EXPECT_EQ(tool->m_pPolygon->m_vertexCount, 2);
  // The Delete key takes it too.
  second.view->SelectGraphic(tool->m_pPolygon, FALSE);
  second.doc->Remove(tool->m_pPolygon);
  EXPECT_EQ(tool->m_pPolygon, nullptr);
  ReleaseCapture();
  CDrawTool::s_currentKind = 0;
}

// A shape the rectangle or ring-sector tool has just created that leaves the
// document before the release (a host removed it) is no longer the tool's:
// the click then removes nothing, not even an object at the same address.
TEST(ShapeInProgress, IsForgottenWhenRemoved) {
  for (int kind : {3, 12}) {
    SCOPED_TRACE(kind);
    ViewHost host;
    CDrawTool::s_currentKind = kind;
    host.Press(CPoint(100, 100));
    const auto created = Objects(host.doc->m_objects);
    ASSERT_EQ(created.size(), 1U);
    host.doc->Remove(created.front());
    if (kind == 3) {
      EXPECT_EQ(static_cast<CRectTool*>(CDrawTool::FindTool(3))->m_pNewShape, nullptr);
    }
    CDrawRect* mark = host.AddRect(CRect(90, 90, 120, 120));
    host.Release(CPoint(100, 100));
    EXPECT_EQ(Objects(host.doc->m_objects), std::vector<CGraphicsObj*>{mark});
    EXPECT_EQ(CDrawTool::s_currentKind, 0);
  }
}

// So is a text being placed.
TEST(TextInProgress, IsForgottenWhenDeleted) {
  auto* tool = static_cast<CTextTool*>(CDrawTool::FindTool(7));
  {
    ViewHost host;
    ClickWith(host, 7, CPoint(100, 100));
    ASSERT_NE(tool->m_pText, nullptr);
    ReleaseCapture();
  }
  EXPECT_EQ(tool->m_pText, nullptr);
  CDrawTool::s_currentKind = 0;
}

}  // namespace
