// What the document leaves out of a paint loses no pixel: for every kind of
// mark, at small, unit and large zoom, and for clip bands swept across the
// picture, drawing through the document gives the same picture, pixel for
// pixel, as drawing the mark (and its tracker) alone under the same clip.
// The marks are placed so that parts they draw beyond their rectangle
// (markers, arrowheads, rake axes and lines, trackers, points) show while
// the rectangle itself lies off the band or off the picture.
#include <gtest/gtest.h>
#include <mensura/korvocommon/draw_circle.h>
#include <mensura/korvocommon/draw_poly.h>
#include <mensura/korvocommon/draw_text.h>
#include <mensura/korvocommon/show_bin_points.h>
#include <mensura/platform/gdi_qt.h>

#include <QImage>
#include <QRegion>
#include <functional>
#include <string>

#include "test_support.h"

namespace {

using mensura::test::CaseName;
using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Client pixels to logical units at zoom.
CRect Logical(const CRect& client, double zoom) {
  return CRect(static_cast<int>(client.left / zoom), static_cast<int>(client.top / zoom),
               static_cast<int>(client.right / zoom), static_cast<int>(client.bottom / zoom));
}

CPoint Logical(const CPoint& client, double zoom) {
  return CPoint(static_cast<int>(client.x / zoom), static_cast<int>(client.y / zoom));
}

CDrawRect* Shape(const CRect& client, int type, double zoom, int penWidth = 1) {
  auto* obj = new CDrawRect(Logical(client, zoom));
  obj->m_type = type;
  obj->m_pen.lopnWidth = POINT{penWidth, penWidth};
  return obj;
}

struct SkipCase {
  std::string name;
  std::function<CGraphicsObj*(double zoom)> make;
  bool selected;
};
// Rows print as their names in test output.
void PrintTo(const SkipCase& row, std::ostream* os) { *os << row.name; }

class PaintSkip : public ::testing::TestWithParam<SkipCase> {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }

  // A raster context mapped like the view's at zoom, clipped to clip (client).
  void Prepare(CDC& dc, QImage& picture, double zoom, const QRect& clip) {
    picture.fill(Qt::white);
    mensura::gdi::AttachRaster(dc, &picture);
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1920, 1080);
    dc.SetViewportExt(static_cast<int>(1920 * zoom), static_cast<int>(1080 * zoom));
    mensura::gdi::SetDeviceClip(dc, QRegion(clip));
  }

  std::unique_ptr<ViewHost> host;
};

TEST_P(PaintSkip, DocumentPaintsWhatTheMarkPaintsAlone) {
  const SkipCase& c = GetParam();
  for (double zoom : {0.15, 1.0, 4.0}) {
    host->doc->m_zoom = zoom;
    CGraphicsObj* obj = c.make(zoom);
    host->doc->m_objects.AddTail(obj);
    if (c.selected) host->doc->m_selection.AddTail(obj);

    std::vector<QRect> bands;
    for (int y = -2; y < kHeight; ++y) bands.emplace_back(0, y, kWidth, 5);
    for (int x = -2; x < kWidth; ++x) bands.emplace_back(x, 0, 5, kHeight);
    QImage alone(kWidth, kHeight, QImage::Format_RGB32);
    QImage viaDocument(kWidth, kHeight, QImage::Format_RGB32);
    QImage blank(kWidth, kHeight, QImage::Format_RGB32);
    blank.fill(Qt::white);
    int bandsPainted = 0;
    for (const QRect& band : bands) {
      {
        CDC dc;
        Prepare(dc, alone, zoom, band);
        obj->Draw(&dc);
        if (c.selected) obj->DrawTracker(&dc, 1, zoom);
      }
      {
        CDC dc;
        Prepare(dc, viaDocument, zoom, band);
        host->doc->Draw(&dc, host->view);
      }
      bandsPainted += alone != blank ? 1 : 0;
      if (viaDocument != alone) {
        alone.save(QString::fromStdString(mensura::test::OutputPath("paint_skip_alone.png")));
        viaDocument.save(QString::fromStdString(mensura::test::OutputPath("paint_skip_document.png")));
        FAIL() << c.name << " at zoom " << zoom << ": the document lost pixels in the band (" << band.x() << ", "
               << band.y() << ", " << band.width() << " x " << band.height() << ")";
      }
    }
    EXPECT_GT(bandsPainted, 10) << c.name << " at zoom " << zoom << " paints too little to prove anything";
    host->doc->m_selection.RemoveAll();
    host->doc->Remove(obj);
  }
}

// A picture for the bitmap mark.
COLORREF Checker(int x, int y) { return ((x / 4 + y / 4) % 2) != 0 ? RGB(20, 120, 220) : RGB(250, 200, 20); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, PaintSkip,
    ::testing::Values(
        SkipCase{"Rectangle", [](double z) { return Shape(CRect(40, 30, 200, 150), GO_RECT, z, 3); }, true},
        SkipCase{"TurnedEllipse",
                 [](double z) {
                   CDrawRect* obj = Shape(CRect(60, 60, 260, 140), GO_ELLIPSE, z);
                   obj->m_angle = 0.4;
                   return obj;
                 },
                 true},
        SkipCase{"RoundRect", [](double z) { return Shape(CRect(20, 20, 300, 220), GO_ROUNDRECT, z); }, true},
        // A horizontal line on whole client rows at every zoom, wide pen.
        SkipCase{"Line", [](double z) { return Shape(CRect(10, 50, 310, 50), GO_LINE, z, 2); }, false},
        SkipCase{"VerticalLine", [](double z) { return Shape(CRect(100, 10, 100, 230), GO_HVLINE, z); }, true},
        // The main line lies below the picture; only its markers show.
        SkipCase{
            "MarkerLinesOffThePicture",
            [](double z) {
              CDrawRect* obj = Shape(CRect(20, 300, 300, 300), GO_MARKLINES, z);
              const float xs[] = {static_cast<float>(50 / z), static_cast<float>(150 / z), static_cast<float>(250 / z)};
              const float ys[] = {static_cast<float>(120 / z), static_cast<float>(60 / z), static_cast<float>(200 / z)};
              obj->m_markLength = 40;
              obj->SetMarkerLines(3, xs, ys, 0.3);
              return obj;
            },
            false},
        SkipCase{"MarkerLineArrowhead", [](double z) { return Shape(CRect(30, 40, 300, 200), GO_MARKLINES, z); }, true},
        // Just below the picture: only the rotation handle reaches into it.
        SkipCase{"TurnableRectangleBelowThePicture",
                 [](double z) { return Shape(CRect(100, 241, 220, 300), GO_ROTRECT, z); }, true},
        SkipCase{"TurnedRectangle",
                 [](double z) {
                   CDrawRect* obj = Shape(CRect(80, 60, 240, 180), GO_ROTRECT, z);
                   obj->m_angle = -0.7;
                   return obj;
                 },
                 true},
        // The rake's rectangle is off the picture; its axis and result points are on it.
        SkipCase{"RakeWithAxisAndTicks",
                 [](double z) {
                   CDrawRect* obj = Shape(CRect(400, 300, 500, 400), GO_RAKE, z);
                   obj->m_axisStart = Logical(CPoint(20, 200), z);
                   obj->m_axisEnd = Logical(CPoint(300, 30), z);
                   obj->m_markMode = 1;
                   obj->SetResultRowCount(1);
                   const float xs[] = {static_cast<float>(60 / z), static_cast<float>(160 / z)};
                   const float ys[] = {static_cast<float>(100 / z), static_cast<float>(150 / z)};
                   obj->SetResultRow(0, xs, ys, 2);
                   return obj;
                 },
                 true},
        SkipCase{"RakeSearchLines",
                 [](double z) {
                   CDrawRect* obj = Shape(CRect(50, 40, 270, 200), GO_RAKE, z);
                   obj->m_lineSpacing = std::max(1, static_cast<int>(12 / z));
                   obj->m_lineDirection = 1;
                   return obj;
                 },
                 true},
        SkipCase{"Cross", [](double z) { return Shape(CRect(40, 20, 280, 220), GO_CROSS, z); }, true},
        SkipCase{"BitmapWithMarker",
                 [](double z) {
                   auto image = mensura::test::MakeImage(40, 30, Checker);
                   auto* obj = new CDrawBitMap(Logical(CRect(-40, 20, 280, 260), z), image.get());
                   obj->m_showMarker = 1;
                   obj->m_markerKind = 2;
                   obj->m_markerHalfWidth = static_cast<int>(10 / z);
                   obj->m_markerHalfHeight = static_cast<int>(40 / z);
                   return obj;
                 },
                 false},
        // Points relative to the corner reach outside the rectangle.
        SkipCase{"PointSet",
                 [](double z) {
                   auto* obj = new CShowBinPoints(Logical(CRect(200, 150, 210, 160), z));
                   for (int i = -150; i < 10; ++i) obj->AppendPoint(CPoint(i, i / 2));
                   for (int i = 0; i < 60; ++i) obj->AppendContourPoint(Logical(CPoint(-3 * i, -2 * i), z), 0);
                   return obj;
                 },
                 false},
        // Its text runs far past its rectangle.
        SkipCase{"TextSpillingPastItsRectangle",
                 [](double z) {
                   auto* obj = new CDrawText(Logical(CRect(150, 100, 170, 120), z));
                   obj->m_font.lfHeight = static_cast<LONG>(300 / z);  // kept ten times larger
                   obj->m_text = "A text far wider than its box";
                   return obj;
                 },
                 true},
        SkipCase{"RingSector",
                 [](double z) {
                   return new CDrawCircle(Logical(CRect(60, 20, 260, 220), z), static_cast<int>(30 / z), 0.3, 2.8);
                 },
                 true},
        SkipCase{"Polygon",
                 [](double z) {
                   auto* obj = new CDrawPoly(CRect());
                   for (const CPoint p : {CPoint(20, 200), CPoint(160, 10), CPoint(300, 220), CPoint(150, 120)})
                     obj->AddPoint(Logical(p, z), nullptr);
                   return obj;
                 },
                 true}),
    CaseName());

}  // namespace
