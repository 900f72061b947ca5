// The pictures the document paints of the shape marks — every rectangle
// type, ring sectors, polygons, point sets and a bitmap with its marker, with
// pens and brushes on and off, turned and selected — compared pixel for pixel
// with stored pictures at three zooms. The recording-context tests say which
// calls each mark makes; these say that the pixels stay what they were.
//
// MENSURA_UPDATE_REFERENCE=1 writes the stored pictures anew instead of
// comparing.
#include <gtest/gtest.h>
#include <mensura/korvocommon/draw_circle.h>
#include <mensura/korvocommon/draw_poly.h>
#include <mensura/korvocommon/show_bin_points.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "pixel_diff.h"
#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

const std::string kDataDir = std::string(MENSURA_TEST_DATA) + "/korvocommon/";

bool Updating() {
  const char* v = std::getenv("MENSURA_UPDATE_REFERENCE");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// The cell of mark i on a grid of five columns, logical units.
CRect Cell(int i) {
  const int x = (i % 5) * 125 + 15;
  const int y = (i / 5) * 115 + 15;
  return CRect(x, y, x + 100, y + 85);
}

// The square at the left of cell i, for the ring sectors.
CRect Square(int i) {
  const CRect c = Cell(i);
  return CRect(c.left, c.top, c.left + c.Height(), c.bottom);
}

template <typename Obj>
Obj* Styled(Obj* obj, COLORREF pen, int penWidth, bool brushOn, COLORREF brush = 0) {
  obj->m_penOn = 1;
  obj->m_pen = LOGPEN{PS_SOLID, {penWidth, penWidth}, pen};
  obj->m_brushOn = brushOn ? 1 : 0;
  obj->m_brush = LOGBRUSH{static_cast<UINT>(brushOn ? BS_SOLID : BS_NULL), brush, 0};
  return obj;
}

CDrawRect* Shape(int i, int type, int penWidth = 1, bool brushOn = false) {
  auto* obj = new CDrawRect(Cell(i));
  obj->m_type = type;
  return Styled(obj, RGB(200, 0, 40 * (i % 5)), penWidth, brushOn, RGB(250, 220, 60));
}

COLORREF Checker(int x, int y) { return ((x / 3 + y / 3) % 2) != 0 ? RGB(20, 120, 220) : RGB(250, 200, 20); }

// Adds the marks to the document; the ones named selected get their trackers.
void AddMarks(CGraphicsDoc& doc) {
  const auto add = [&doc](CGraphicsObj* obj, bool selected = false) {
    doc.m_objects.AddTail(obj);
    if (selected) doc.m_selection.AddTail(obj);
  };
  add(Shape(0, GO_RECT, 3, true), true);
  CDrawRect* ellipse = Shape(1, GO_ELLIPSE);
  ellipse->m_angle = 0.4;
  add(ellipse);
  CDrawRect* round = Shape(2, GO_ROUNDRECT, 1, true);
  round->m_roundness = CPoint(40, 30);
  round->m_penOn = 0;
  add(round);
  add(Shape(3, GO_LINE, 3));
  add(Shape(4, GO_HVLINE, 2));

  CDrawRect* marks = Shape(5, GO_MARKLINES);
  const CRect m = Cell(5);
  const float xs[] = {static_cast<float>(m.left + 30), static_cast<float>(m.left + 70)};
  const float ys[] = {static_cast<float>(m.top + 40), static_cast<float>(m.top + 60)};
  marks->m_markLength = 15;
  marks->SetMarkerLines(2, xs, ys, 0.5);
  add(marks);
  CDrawRect* turned = Shape(6, GO_ROTRECT, 2, true);
  turned->m_angle = -0.6;
  add(turned, true);
  CDrawRect* rake = Shape(7, GO_RAKE);
  const CRect k = Cell(7);
  rake->m_axisStart = CPoint(k.left + 5, k.top + 40);
  rake->m_axisEnd = CPoint(k.right - 5, k.top + 45);
  rake->m_lineSpacing = 12;
  rake->m_markMode = 1;
  rake->SetResultRowCount(1);
  const float rx[] = {static_cast<float>(k.left + 20), static_cast<float>(k.left + 60)};
  const float ry[] = {static_cast<float>(k.top + 42), static_cast<float>(k.top + 44)};
  rake->SetResultRow(0, rx, ry, 2);
  add(rake, true);
  add(Shape(8, GO_CROSS, 2));

  auto* sector = Styled(new CDrawCircle(Square(9), 20, 0.3, 2.8), RGB(0, 90, 200), 1, true, RGB(180, 240, 180));
  sector->m_angle = 0.25;
  add(sector, true);
  auto* full = Styled(new CDrawCircle(Square(10), 60, 0.0, 6.0), RGB(0, 150, 0), 2, false);
  full->m_nDivisions = 7;
  add(full);

  auto* filled = Styled(new CDrawPoly(CRect()), RGB(120, 0, 160), 1, true, RGB(200, 180, 255));
  auto* open = Styled(new CDrawPoly(CRect()), RGB(120, 0, 160), 3, false);
  const CRect f = Cell(11);
  const CRect o = Cell(12);
  for (const CPoint p : {CPoint(5, 80), CPoint(40, 0), CPoint(100, 60), CPoint(50, 45)}) {
    filled->AddPoint(p + f.TopLeft(), nullptr);
    open->AddPoint(p + o.TopLeft(), nullptr);
  }
  open->m_angle = 0.3;
  add(filled, true);
  add(open);

  auto* points = Styled(new CShowBinPoints(Cell(13)), RGB(0, 0, 0), 1, false);
  for (int i = 0; i < 60; ++i) points->AppendPoint(CPoint(10 + i, 10 + i / 3));
  for (int i = 0; i < 30; ++i) points->AppendContourPoint(CPoint(3 * i, 80 - 2 * i), 0);
  add(points);

  auto image = mensura::test::MakeImage(30, 20, Checker);
  auto* bitmap = Styled(new CDrawBitMap(Cell(14), image.get()), RGB(255, 0, 0), 1, false);
  bitmap->m_showMarker = 1;
  bitmap->m_markerKind = 2;
  bitmap->m_markerHalfWidth = 20;
  bitmap->m_markerHalfHeight = 50;
  add(bitmap);
}

TEST(DocumentMarksPicture, EveryShapeMarkPaintsTheStoredPicture) {
  EnsureGuiEnvironment();
  ViewHost host(CSize(640, 360), false);
  AddMarks(*host.doc);
  for (const auto& [zoom, name] :
       {std::pair{0.5, "marks_zoom05.png"}, std::pair{1.0, "marks_zoom1.png"}, std::pair{1.7, "marks_zoom17.png"}}) {
    host.doc->m_zoom = zoom;
    const QImage picture = host.Render().convertToFormat(QImage::Format_RGB32);
    const std::string path = kDataDir + name;
    if (Updating()) {
      ASSERT_TRUE(picture.save(QString::fromStdString(path))) << path;
      continue;
    }
    const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing " << path;
    const long differ = mensura::test::DifferingPixels(picture, expected);
    if (differ != 0) picture.save(QString::fromStdString(mensura::test::OutputPath(name)));
    EXPECT_EQ(differ, 0) << name << ": the picture written to " << mensura::test::OutputPath(name) << " differs";
  }
}

}  // namespace
