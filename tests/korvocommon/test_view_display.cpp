// The view's display operations: marks placed at the document origin from
// image coordinates, and overlays that stay at their client pixels.
#include <gtest/gtest.h>
#include <mensura/korvocommon/draw_text.h>
#include <mensura/korvovis/binary_shape.h>
#include <mensura/platform/test_seams.h>

#include <functional>

#include "test_support.h"

namespace {

using mensura::test::CaseName;
using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

// Checks the operations that turn image coordinates into marks held by the document. A mark is
// shifted once by the document origin and goes into the main list, while an overlay keeps its
// client pixels and goes into a separate list. ModifyGraphic, RemoveGraphic and the copying
// display_GraphicsObj then work on the returned pointers, which may be read until the document
// removes the mark. Some checks read the mark's fields; others render the view and look at pixels,
// where a mark shows at (image + origin) x zoom.
class ViewDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    // The host is held by pointer so that it can be built here, after the environment call; a
    // plain member would be constructed before SetUp runs.
    host = std::make_unique<ViewHost>();
  }
  std::unique_ptr<ViewHost> host;
};

TEST_F(ViewDisplay, EllipseIsPlacedAtTheOriginWithFullSizes) {
  host->doc->SetOrigin(CPoint(30, 40));
  // The sizes passed are half sizes: centre (100, 50) with 10 and 5 gives the image rectangle (90,
  // 45) - (110, 55), to which the origin (30, 40) is added once.
  CGraphicsObj* e = host->view->DisplayEllipse(100, 50, 10, 5, 0.25, RGB(255, 0, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_position, CRect(120, 85, 140, 95));
  EXPECT_EQ(e->GetType(), GO_ELLIPSE);
  EXPECT_DOUBLE_EQ(e->m_angle, 0.25);
  EXPECT_EQ(e->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(e->GetImageRect(), CRect(90, 45, 110, 55));
  EXPECT_EQ(e->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(e));
}

TEST_F(ViewDisplay, RectangleFillAndListFollowTheFlags) {
  host->doc->SetOrigin(CPoint(-7, 12));
  // The third argument switches the fill, the last one chooses the overlay list. Without fill the
  // brush is BS_NULL although a fill colour is passed. The origin moves the corners to (1 - 7, 2 +
  // 12) and (30 - 7, 40 + 12).
  CGraphicsObj* plain = host->view->DisplayRectangle(CRect(1, 2, 30, 40), 0x00FF00, FALSE, 0x123456, FALSE);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->m_position, CRect(-6, 14, 23, 52));
  EXPECT_EQ(plain->m_brushOn, 0);
  EXPECT_EQ(plain->m_brush.lbStyle, static_cast<UINT>(BS_NULL));
  EXPECT_TRUE(host->doc->ContainsObject(plain));

  CGraphicsObj* filled = host->view->DisplayRectangle(CRect(1, 2, 30, 40), 0x00FF00, TRUE, 0x123456, TRUE);
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->m_position, CRect(1, 2, 30, 40));  // overlays keep their client rectangle
  EXPECT_EQ(filled->m_brushOn, 1);
  EXPECT_EQ(filled->m_brush.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(filled->m_brush.lbColor, 0x123456u);
  EXPECT_TRUE(host->doc->ContainsOverlay(filled));
  EXPECT_FALSE(host->doc->ContainsObject(filled));
}

TEST_F(ViewDisplay, OverlayStaysAtItsClientPixelsWhenTheViewZoomsAndPans) {
  host->view->DisplayRectangle(CRect(100, 80, 140, 120), RGB(255, 0, 0), TRUE, RGB(255, 0, 0), TRUE);
  const QImage before = host->Render();
  host->Wheel(CPoint(400, 300), 120);
  // Without a real change of zoom here, and of origin below, the pixel checks would pass even for
  // an overlay that follows the image.
  ASSERT_NE(host->doc->m_zoom, 1.0);
  // A middle-button drag pans the image.
  const CPoint originBefore = host->doc->GetOrigin();
  host->Press(CPoint(300, 300), Qt::MiddleButton);
  host->Move(CPoint(250, 220), Qt::MiddleButton);
  host->Release(CPoint(250, 220), Qt::MiddleButton);
  ASSERT_NE(host->doc->GetOrigin(), originBefore);
  const QImage after = host->Render();
  for (const QImage* img : {&before, &after}) {
    EXPECT_EQ(QColor(img->pixel(100, 80)), QColor(Qt::red));
    // The right and bottom edges are exclusive: (139, 119) is the last pixel of the rectangle and
    // (140, 120) the first one past its corner.
    EXPECT_EQ(QColor(img->pixel(139, 119)), QColor(Qt::red));
    EXPECT_NE(QColor(img->pixel(140, 120)), QColor(Qt::red));
  }
}

// Every shape operation, at a non-zero origin: the rectangle it builds in
// image coordinates, offset once by the origin, its type and rake mode.
struct ShapeCase {
  std::string name;
  // A function of the view and not a finished mark, because the rows are built when the tests are
  // registered, before a fixture has created its host.
  std::function<CGraphicsObj*(CGraphicsView&)> display;
  CRect imageRect;
  int type;
  int markMode;
};
// Rows print as their names in test output.
void PrintTo(const ShapeCase& row, std::ostream* os) { *os << row.name; }

// ViewDisplay already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ViewDisplayShape : public ViewDisplay, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ViewDisplayShape, IsPlacedAtTheOriginInTheMainList) {
  const ShapeCase& c = GetParam();
  host->doc->SetOrigin(CPoint(30, -40));
  // The zoom must leave no trace in the stored rectangle: it is applied in drawing, while the
  // origin is part of the position.
  host->doc->m_zoom = 2.0;
  CGraphicsObj* obj = c.display(*host->view);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetType(), c.type);
  EXPECT_EQ(obj->m_position, c.imageRect + CPoint(30, -40));
  EXPECT_EQ(obj->GetOrigin(), CPoint(30, -40));
  EXPECT_EQ(obj->GetImageRect(), c.imageRect);
  EXPECT_EQ(obj->m_markMode, c.markMode);
  // This literal has to stay equal to kColour, which the rows pass in.
  EXPECT_EQ(obj->m_pen.lopnColor, 0x00FF8040u);
  EXPECT_EQ(obj->m_brushOn, 0);
  EXPECT_TRUE(host->doc->ContainsObject(obj));
  EXPECT_EQ(host->doc->m_objects.GetCount(), 1);
}

const COLORREF kColour = 0x00FF8040;

// The expected rectangles are in image coordinates, before the origin is added. A cross is given
// by its centre and half size: (100, 50) with 7 makes (93, 43) - (107, 57), and size 0 still
// yields an object, with an empty rectangle. Rake and RakeMarks expect the same type and rectangle
// and differ in the mark mode alone.
INSTANTIATE_TEST_SUITE_P(
    Operations, ViewDisplayShape,
    ::testing::Values(
        // A line keeps its direction: the rectangle is not normalised.
        ShapeCase{"Line", [](CGraphicsView& v) { return v.DisplayLine(50, 60, 10, 20, kColour); },
                  CRect(50, 60, 10, 20), GO_LINE, 0},
        ShapeCase{"MarkLinesRect", [](CGraphicsView& v) { return v.DisplayMarkLines(CRect(1, 2, 300, 4), kColour); },
                  CRect(1, 2, 300, 4), GO_MARKLINES, 0},
        ShapeCase{"MarkLinesEnds", [](CGraphicsView& v) { return v.DisplayMarkLines(90, 5, 10, 50, kColour); },
                  CRect(90, 5, 10, 50), GO_MARKLINES, 0},
        ShapeCase{"RotRect", [](CGraphicsView& v) { return v.DisplayRotRect(CRect(5, 6, 70, 80), kColour); },
                  CRect(5, 6, 70, 80), GO_ROTRECT, 0},
        ShapeCase{"Rake", [](CGraphicsView& v) { return v.DisplayRake(CRect(5, 6, 70, 80), kColour); },
                  CRect(5, 6, 70, 80), GO_RAKE, 0},
        ShapeCase{"RakeMarks", [](CGraphicsView& v) { return v.DisplayRakeMarks(CRect(5, 6, 70, 80), kColour); },
                  CRect(5, 6, 70, 80), GO_RAKE, 1},
        ShapeCase{"Cross", [](CGraphicsView& v) { return v.DisplayCross(100, 50, 7, kColour); }, CRect(93, 43, 107, 57),
                  GO_CROSS, 0},
        ShapeCase{"CrossOfNoSize", [](CGraphicsView& v) { return v.DisplayCross(10, 10, 0, kColour); },
                  CRect(10, 10, 10, 10), GO_CROSS, 0}),
    CaseName());

TEST_F(ViewDisplay, MarksAreDrawnOnTheImageAtTheZoom) {
  host->doc->SetOrigin(CPoint(20, 10));
  host->doc->m_zoom = 2.0;
  host->view->DisplayLine(10, 30, 110, 30, RGB(255, 0, 0));
  host->view->DisplayCross(100, 100, 20, RGB(0, 0, 255));
  const QImage img = host->Render();
  // Image (x, y) shows at client ((x + 20) x 2, (y + 10) x 2).
  // The line runs at client y 80 (its start inset by the pen, one logical unit).
  std::vector<int> redRows;
  // Client column 240 is image x 240 / 2 - 20 = 100, within the line's span of 10 to 110. The
  // cross starts at client row (80 + 10) x 2 = 180 and is blue, so the red rows belong to the
  // line.
  for (int y = 0; y < img.height(); ++y)
    if (QColor(img.pixel(240, y)) == QColor(Qt::red)) redRows.push_back(y);
  ASSERT_FALSE(redRows.empty());
  EXPECT_GE(redRows.front(), 80);
  EXPECT_LE(redRows.back(), 82);
  EXPECT_EQ(QColor(img.pixel(240, 220)), QColor(Qt::blue));  // the centre of the cross
  // The arms reach 20 image units, or 40 client pixels, from the centre, so this point and the
  // next, each 30 pixels out, are still on them.
  EXPECT_EQ(QColor(img.pixel(240, 190)), QColor(Qt::blue));  // its vertical centre line
  EXPECT_EQ(QColor(img.pixel(210, 220)), QColor(Qt::blue));  // its horizontal one
}

TEST_F(ViewDisplay, CopiesEachSupportedKindOnceMoreOffsetByTheOrigin) {
  host->doc->SetOrigin(CPoint(10, 20));
  CGraphicsObj* rect = host->view->DisplayRectangle(CRect(0, 0, 40, 30), 0x11, TRUE, 0x22, FALSE);
  CGraphicsObj* ellipse = host->view->DisplayEllipse(100, 50, 11, 5, 0.5, 0x11);
  CGraphicsObj* rot = host->view->DisplayRotRect(CRect(5, 5, 25, 45), 0x11);
  CGraphicsObj* rake = host->view->DisplayRakeMarks(CRect(7, 8, 57, 68), 0x11);
  // A source position already contains the origin, and the copy adds it once more: the rectangle
  // sits at (10, 20) - (50, 50) and its copy at (20, 40) - (60, 70).
  const struct {
    CGraphicsObj* src;
    CRect position;
    double angle;
  } cases[] = {
      {rect, CRect(20, 40, 60, 70), 0.0},
      // Half sizes truncated: 22 / 2 and 10 / 2 about the rotation centre.
      {ellipse, CRect(109, 85, 131, 95), 0.5},
      {rot, CRect(25, 45, 45, 85), 0.0},
      {rake, CRect(27, 48, 77, 108), 0.0},
  };
  for (const auto& c : cases) {
    CGraphicsObj* copy = host->view->display_GraphicsObj(c.src, 0x00ABCDEF);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.src);
    EXPECT_EQ(copy->GetType(), c.src->GetType());
    EXPECT_EQ(copy->m_position, c.position) << c.src->GetType();
    EXPECT_DOUBLE_EQ(copy->m_angle, c.angle);
    EXPECT_EQ(copy->m_pen.lopnColor, 0x00ABCDEFu);
    EXPECT_EQ(copy->m_brushOn, 0) << "copies have no fill";
    // The source rake has mark mode 1, so this shows that the mode is not carried over, just as
    // the filled rectangle shows it for the brush.
    EXPECT_EQ(copy->m_markMode, 0);
    EXPECT_TRUE(host->doc->ContainsObject(copy));
  }
}

TEST_F(ViewDisplay, CopyOfAnUnsupportedKindShowsAMessageAndGivesNull) {
  // The sink has to exist before the call, since it collects the message box whose text and type
  // are checked below.
  mensura::ui::test::MessageBoxSink sink;
  CGraphicsObj* line = host->view->DisplayLine(0, 0, 10, 10, 0);
  const int before = host->doc->m_objects.GetCount();
  EXPECT_EQ(host->view->display_GraphicsObj(line, 0), nullptr);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"display_GraphicsObj not support type"});
  ASSERT_EQ(sink.Calls().size(), 1u);
  EXPECT_EQ(sink.Calls()[0].type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(host->doc->m_objects.GetCount(), before);
}

TEST_F(ViewDisplay, ModifyChangesHeldMarksAndRefusesOthers) {
  host->doc->SetOrigin(CPoint(100, 100));
  CGraphicsObj* mark = host->view->DisplayEllipse(10, 10, 5, 5, 0.3, 0x01);
  CGraphicsObj* overlay = host->view->DisplayRectangle(CRect(0, 0, 5, 5), 0x01, FALSE, 0, TRUE);
  // The rectangle is taken as it stands, without the origin.
  ASSERT_TRUE(host->view->ModifyGraphic(mark, CRect(0, 0, 40, 20), 0x02, TRUE, 0x03));
  EXPECT_EQ(mark->m_position, CRect(0, 0, 40, 20));
  // The rotation centre follows the new rectangle, (40 / 2, 20 / 2); left at its old place, it
  // would no longer be the middle of the mark.
  EXPECT_EQ(mark->m_rotateCenter, CPoint(20, 10));
  EXPECT_EQ(mark->m_pen.lopnColor, 0x02u);
  EXPECT_EQ(mark->m_brushOn, 1);
  EXPECT_EQ(mark->m_brush.lbColor, 0x03u);
  ASSERT_TRUE(host->view->ModifyGraphic(overlay, CRect(1, 2, 3, 4), 0x04, FALSE, 0x05));
  EXPECT_EQ(overlay->m_position, CRect(1, 2, 3, 4));
  EXPECT_EQ(overlay->m_brushOn, 0);

  CDrawRect stranger(CRect(0, 0, 10, 10));
  EXPECT_FALSE(host->view->ModifyGraphic(&stranger, CRect(5, 5, 6, 6), 0x02, TRUE, 0x03));
  EXPECT_EQ(stranger.m_position, CRect(0, 0, 10, 10));
  EXPECT_FALSE(host->view->ModifyGraphic(nullptr, CRect(5, 5, 6, 6), 0x02, TRUE, 0x03));

  // Removed marks are gone for good: the pointer is refused, not touched.
  ASSERT_TRUE(host->view->RemoveGraphic(mark));
  EXPECT_FALSE(host->doc->ContainsObject(mark));
  // After the removal the pointer can serve as an address to look up but not to read from, so
  // membership has to be tested before any access to the mark.
  EXPECT_FALSE(host->view->ModifyGraphic(mark, CRect(5, 5, 6, 6), 0x02, TRUE, 0x03));
}

TEST_F(ViewDisplay, RemovingAMarkErasesItFromTheScreen) {
  CGraphicsObj* mark = host->view->DisplayRectangle(CRect(50, 50, 90, 90), RGB(255, 0, 0), TRUE, RGB(255, 0, 0), FALSE);
  EXPECT_EQ(QColor(host->Render().pixel(70, 70)), QColor(Qt::red));
  host->view->SelectGraphic(mark, FALSE);
  // Painting here uses up the invalid area left by the selection. Otherwise the partial render
  // below could repaint this place for that reason and hide a removal that invalidates nothing.
  host->Paint();
  ASSERT_TRUE(host->view->RemoveGraphic(mark));
  // Removal has to clear the selection too; an entry left there would point to an object that is
  // gone.
  EXPECT_EQ(host->doc->m_selection.GetCount(), 0);
  // Only what the removal made invalid is painted.
  EXPECT_EQ(QColor(host->Render(false).pixel(70, 70)), QColor(0x80, 0x80, 0x80));

  CGraphicsObj* other = host->view->DisplayCross(10, 10, 5, 0);
  host->view->DeleteGraphic(other);
  EXPECT_EQ(host->doc->m_objects.GetCount(), 0);
  EXPECT_FALSE(host->view->RemoveGraphic(nullptr));
}

// Every kind of mark shown from plain numbers paints on the image where it
// was put, at two zooms; the pictures are kept for a look.
TEST_F(ViewDisplay, EveryKindOfMarkShowsWhereItWasPut) {
  host->doc->SetOrigin(CPoint(10, 5));
  CGraphicsView& v = *host->view;
  const COLORREF red = RGB(255, 0, 0);
  struct Placed {
    const char* name;
    CGraphicsObj* obj;
    CRect image;  // where its pixels must show, image coordinates
  };
  const POINT hexagon[] = {{250, 150}, {265, 125}, {295, 125}, {310, 150}, {295, 175}, {265, 175}};
  std::vector<BYTE> ring(21 * 21);
  // Sets the cells whose squared distance from (10, 10) is 64 to 100, a ring of radius 8 to 10:
  // (18, 10) gives 64 and is set, (17, 10) gives 49 and is not.
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      ring[static_cast<size_t>(y) * 21 + x] =
          (x - 10) * (x - 10) + (y - 10) * (y - 10) >= 64 && (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 100;
  const CBinaryMask mask(0, 0, ring.data(), 21, 21);
  CGraphicsObj* markLines = v.DisplayMarkLines(20, 180, 120, 120, red);
  // Both points lie on the line from (20, 180) to (120, 120), whose y drops by 0.6 per unit of x:
  // 180 - 30 x 0.6 = 162 and 180 - 70 x 0.6 = 138. The angle -0.54 is the arctangent of -0.6.
  const float mx[] = {50, 90};
  const float my[] = {162, 138};
  markLines->SetMarkerLines(2, mx, my, -0.54);
  CGraphicsObj* rake = v.DisplayRake(CRect(140, 110, 220, 170), red);
  // The row count comes first, so that row 0 exists when its three points are stored. They lie at
  // y 140, halfway down the rake.
  rake->SetResultRowCount(1);
  const float rx[] = {150, 180, 210};
  const float ry[] = {140, 140, 140};
  rake->SetResultRow(0, rx, ry, 3);
  v.SelectGraphic(rake, FALSE);
  // The areas do not overlap, so red found in one is not counted for its neighbour. Lines and
  // crosses get one more pixel at the right and bottom, because a CRect excludes those edges and
  // an end point can fall on them. The rectangle is filled with yellow, which leaves its outline
  // as the red to be counted.
  const Placed placed[] = {
      {"rectangle", v.DisplayRectangle(CRect(20, 20, 80, 60), red, TRUE, RGB(255, 255, 0), FALSE),
       CRect(20, 20, 80, 60)},
      {"ellipse", v.DisplayEllipse(130, 40, 30, 18, 0.4, red), CRect(100, 20, 160, 60)},
      {"line", v.DisplayLine(180, 20, 240, 60, red), CRect(180, 20, 241, 61)},
      {"rotatable rectangle", v.DisplayRotRect(CRect(260, 25, 320, 55), red), CRect(260, 25, 320, 55)},
      {"cross", v.DisplayCross(360, 40, 20, red), CRect(340, 20, 381, 61)},
      {"marker lines", markLines, CRect(20, 110, 121, 181)},
      {"rake", rake, CRect(140, 110, 220, 170)},
      {"polygon", v.DisplayPolygon(hexagon, 6, red, 280, 150, 0.0, 1.0), CRect(250, 125, 311, 176)},
      {"text", v.DisplayText("Mensura", CRect(330, 120, 430, 160), red, FALSE), CRect(330, 110, 440, 170)},
      {"mask points", v.DisplayBinaryArray(&mask, red, 470, 140, 0.0), CRect(458, 128, 482, 152)},
      {"ring sector", v.DisplayCircle(440, 40, 25, 8, 0.3, 2.8, red), CRect(415, 15, 466, 66)},
  };
  for (double zoom : {1.0, 1.6}) {
    host->doc->m_zoom = zoom;
    const QImage picture = host->Render();
    picture.save(QString::fromStdString(
        mensura::test::OutputPath(zoom == 1.0 ? "every_mark_zoom1.png" : "every_mark_zoom16.png")));
    for (const Placed& m : placed) {
      ASSERT_NE(m.obj, nullptr) << m.name;
      // The client pixels of the area: (image + origin) x zoom.
      const CRect area((m.image + CPoint(10, 5)).left * zoom, (m.image + CPoint(10, 5)).top * zoom,
                       (m.image + CPoint(10, 5)).right * zoom, (m.image + CPoint(10, 5)).bottom * zoom);
      int marked = 0;
      // The bounds are clipped to the picture because QImage::pixel needs coordinates inside the
      // image.
      for (int y = std::max(0, area.top); y < std::min(picture.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(picture.width(), area.right); ++x)
          marked += QColor(picture.pixel(x, y)) == QColor(Qt::red) ? 1 : 0;
      // Exact red alone is counted, without blended edge pixels. The check proves that the mark is
      // there, not that its shape is right.
      EXPECT_GT(marked, 10) << m.name << " at zoom " << zoom;
    }
  }
}

}  // namespace
