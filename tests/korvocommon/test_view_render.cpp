// Images in the document and the view's paint: placement of image objects,
// the two-image limit, the grey background, zoom and pan on screen, partial
// repaints, the brush outline, and a picture of a view with selected marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <string>

#include "pixel_diff.h"
#include "test_support.h"

namespace {

using mensura::test::MakeImage;
using mensura::test::TempPath;
using mensura::test::ViewHost;

constexpr QRgb kGrey = 0xFF808080;

COLORREF Stripes(int x, int y) {
  return RGB(static_cast<BYTE>(x * 3), static_cast<BYTE>(y * 2), (x / 10) % 2 ? 200 : 40);
}
QRgb StripesOnScreen(int x, int y) {
  const COLORREF c = Stripes(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(ViewImages, AddImageObjectPlacesTheImageAtTheOrigin) {
  ViewHost host;
  auto image = MakeImage(80, 50, Stripes);
  EXPECT_EQ(host.view->AddImageObject(CRect(), nullptr, 0, 0, 0, 0), nullptr);
  EXPECT_TRUE(host.doc->m_images.IsEmpty());

  host.doc->SetOrigin(CPoint(30, -12));
  CDrawBitMap* obj = host.view->AddImageObject(CRect(), image.get(), 3, 4, 1, 2);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_position, CRect(30, -12, 110, 38)) << "the null rectangle means the image's own size";
  EXPECT_EQ(obj->GetOrigin(), CPoint(30, -12));
  EXPECT_EQ(obj->m_markerHalfWidth, 3);
  EXPECT_EQ(obj->m_markerHalfHeight, 4);
  EXPECT_EQ(obj->m_showMarker, 1);
  EXPECT_EQ(obj->m_markerKind, 2);

  CDrawBitMap* sized = host.view->AddImageObject(CRect(0, 0, 40, 25), image.get(), 0, 0, 0, 0);
  EXPECT_EQ(sized->m_position, CRect(30, -12, 70, 13));

  image.reset();  // the objects hold their own copies
  host.Render();
}

TEST(ViewImages, AThirdImageReplacesTheOldest) {
  ViewHost host;
  auto image = MakeImage(8, 8, Stripes);
  CDrawBitMap* first = host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  CDrawBitMap* second = host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  EXPECT_EQ(host.doc->m_images.GetCount(), 2);
  CDrawBitMap* third = host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  ASSERT_EQ(host.doc->m_images.GetCount(), 2);
  EXPECT_EQ(host.doc->m_images.GetHead(), second);
  EXPECT_EQ(host.doc->m_images.GetTail(), third);
  EXPECT_EQ(host.doc->m_images.Find(first), nullptr);
}

struct ScreenCase : mensura::test::NamedRow {
  double zoom;
  CPoint origin;
};

class ViewPaint : public ::testing::TestWithParam<ScreenCase> {};

// Every client pixel shows the image pixel under it, or grey outside the image.
TEST_P(ViewPaint, ShowsTheImageWhereTheMappingPutsItAndGreyElsewhere) {
  const ScreenCase& c = GetParam();
  ViewHost host;
  host.doc->m_zoom = c.zoom;
  host.doc->SetOrigin(c.origin);
  auto image = MakeImage(120, 90, Stripes);
  host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  const QImage shot = host.Render();

  int mismatches = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) {
      CPoint p(x, y);
      host.view->DeviceToLogical(p);
      const CPoint u(p - c.origin);
      // Pixels on the image's edge may fall either way with the rounding.
      CPoint left(x - 1, y), right(x + 1, y), up(x, y - 1), down(x, y + 1);
      for (CPoint* q : {&left, &right, &up, &down}) host.view->DeviceToLogical(*q);
      auto inside = [&](const CPoint& q) {
        const CPoint v(q - c.origin);
        return v.x >= 0 && v.y >= 0 && v.x < 120 && v.y < 90;
      };
      const bool in = inside(p);
      if (in != inside(left) || in != inside(right) || in != inside(up) || in != inside(down)) continue;
      const QRgb expected = in ? StripesOnScreen(u.x, u.y) : kGrey;
      const QRgb actual = shot.pixel(x, y) | 0xFF000000;
      // Inside, a neighbouring image pixel is acceptable (nearest-pixel scaling).
      bool ok = actual == expected;
      for (int dx = -1; in && !ok && dx <= 1; ++dx)
        for (int dy = -1; !ok && dy <= 1; ++dy) ok = actual == StripesOnScreen(u.x + dx, u.y + dy);
      if (!ok && ++mismatches <= 5)
        ADD_FAILURE() << "client (" << x << "," << y << ") image (" << u.x << "," << u.y << ") expected " << std::hex
                      << expected << " got " << actual;
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewPaint,
                         ::testing::Values(ScreenCase{"Zoom1", 1.0, CPoint(0, 0)},
                                           ScreenCase{"Zoom1Panned", 1.0, CPoint(130, 55)},
                                           ScreenCase{"ZoomedIn", 3.0, CPoint(-40, 20)},
                                           ScreenCase{"ZoomedOut", 0.5, CPoint(200, 100)}),
                         mensura::test::CaseName());

TEST(ViewPaintPartial, ARepaintTouchesOnlyItsAreaAndFillsGreyOutsideTheImage) {
  ViewHost host;
  auto image = MakeImage(100, 100, Stripes);
  CDrawBitMap* obj = host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  QImage before = host.Render();
  ASSERT_EQ(before.pixel(50, 50) | 0xFF000000, StripesOnScreen(50, 50));

  // Move the image away without repainting, then repaint only a square
  // that straddles its old right edge.
  obj->MoveTo(CRect(300, 300, 400, 400), nullptr);
  const CRect square(80, 40, 120, 60);
  host.view->InvalidateRect(&square, FALSE);
  host.Paint();
  const QImage after = host.Render(false);
  EXPECT_EQ(after.pixel(85, 50) | 0xFF000000, kGrey) << "inside the square: repainted";
  EXPECT_EQ(after.pixel(110, 50) | 0xFF000000, kGrey);
  EXPECT_EQ(after.pixel(50, 50) | 0xFF000000, StripesOnScreen(50, 50)) << "outside the square: untouched";
  EXPECT_EQ(after.pixel(85, 30) | 0xFF000000, StripesOnScreen(85, 30));
}

// Any context but a window's own paint context gets the picture through an
// off-screen bitmap the size of its clip box (plus 5 logical units), copied
// in one transfer; the overlays follow in client pixels.
TEST(ViewPaintOffScreen, OtherContextsGetTheCopyOfAnOffScreenPicture) {
  ViewHost host;
  host.doc->m_zoom = 2.0;
  auto image = MakeImage(100, 100, Stripes);
  host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  host.AddRect(CRect(60, 30, 80, 50));
  auto* overlay = new CDrawRect(CRect(120, 60, 140, 80));  // client pixels
  host.doc->m_overlays.AddTail(overlay);

  CRecordingDC dc(CSize(800, 600));
  dc.IntersectClipRect(100, 50, 300, 200);
  host.view->OnPrepareDC(&dc);
  host.view->OnDraw(&dc);

  const auto& records = dc.Records();
  auto index = [&](const char* name, int onDc) {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].name == name && records[i].dc == onDc) return static_cast<int>(i);
    return -1;
  };
  const int fill = index("FillRect", 1);
  const int image1 = index("StretchDIBits", 1);
  const int copy = index("BitBlt", 0);
  ASSERT_GE(fill, 0) << dc.Dump();
  ASSERT_GE(copy, 0) << dc.Dump();
  // The clip box (50, 25, 150, 100) grown by 5 is filled grey ...
  EXPECT_EQ(records[fill].args, (std::vector<int>{45, 20, 155, 105}));
  EXPECT_EQ(records[fill].fillBrush.lbColor, 0x808080u);
  // ... under the image and the object, and copied to (90, 40), 220 x 170 pixels.
  EXPECT_LT(fill, image1);
  EXPECT_LT(image1, copy);
  EXPECT_EQ(records[copy].args, (std::vector<int>{90, 40, 220, 170, 0, 0, 1}));
  // The overlay comes last, on the target, in client pixels.
  int overlayDraw = -1;
  for (size_t i = copy + 1; i < records.size(); ++i)
    if (records[i].dc == 0 && records[i].name != "SetPixel") overlayDraw = static_cast<int>(i);
  ASSERT_GT(overlayDraw, copy) << dc.Dump();
  EXPECT_EQ(records[overlayDraw].state.mapMode, MM_TEXT);
}

// The window's own paint leaves the background out under an image that
// covers its rectangle. Every pixel must still be painted: what the window
// held before (red in one run, blue in the other) may not show anywhere, with
// the image's edges falling between device pixels, partly outside the view,
// and with a second image or a mark over it.
TEST(ViewPaintBackground, NoPixelIsLeftUnpaintedAroundOrUnderAnImage) {
  struct Case {
    const char* name;
    double zoom;
    CPoint origin;
    bool second;  // a second, smaller image at another place
  } cases[] = {{"zoom 1", 1.0, CPoint(30, 20), false},
               {"zoom 0.15", 0.15, CPoint(200, 100), false},
               {"zoom 0.33, image cut at the left", 0.33, CPoint(-50, 37), false},
               {"zoom 2.5, image beyond every edge", 2.5, CPoint(-30, -20), false},
               {"zoom 9.85", 9.85, CPoint(3, 5), false},
               {"zoom 0.7, two images", 0.7, CPoint(11, 9), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage pictures[2];
    for (int run = 0; run < 2; ++run) {
      ViewHost host(CSize(320, 240));
      host.doc->m_zoom = c.zoom;
      host.doc->SetOrigin(c.origin);
      auto image = MakeImage(101, 67, Stripes);
      host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
      if (c.second) host.view->AddImageObject(CRect(120, 80, 151, 97), image.get(), 0, 0, 0, 0);
      host.AddRect(CRect(c.origin.x + 90, c.origin.y + 10, c.origin.x + 130, c.origin.y + 40));
      host.Render();
      {
        CClientDC dc(host.view);
        CBrush stale;
        stale.CreateSolidBrush(run == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        CRect all;
        host.view->GetClientRect(&all);
        dc.FillRect(&all, &stale);
      }
      pictures[run] = host.Render();
    }
    EXPECT_EQ(mensura::test::DifferingPixels(pictures[0], pictures[1]), 0);
  }
}

TEST(ViewPaintBrush, TheBrushOutlineIsDrawnOnlyInBrushMode) {
  ViewHost host;
  auto image = MakeImage(400, 300, [](int, int) { return RGB(0, 0, 255); });
  host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  host.Move(CPoint(100, 100));
  const QImage none = host.Render();
  EXPECT_EQ(none.pixel(80, 100) | 0xFF000000, qRgb(0, 0, 255));

  host.view->SetBrushCursor(2, 20, 10);
  host.Move(CPoint(100, 100));
  const QImage boxed = host.Render();
  // The device context's own pen and brush: a black frame filled white.
  EXPECT_EQ(boxed.pixel(80, 100) | 0xFF000000, qRgb(0, 0, 0));
  EXPECT_EQ(boxed.pixel(100, 100) | 0xFF000000, qRgb(255, 255, 255));
  EXPECT_EQ(boxed.pixel(130, 100) | 0xFF000000, qRgb(0, 0, 255));
}

TEST(ViewPicture, AnImageWithSelectedMarks) {
  ViewHost host(CSize(480, 360));
  auto image = MakeImage(400, 300, [](int x, int y) {
    const int dx = (x % 100) - 50, dy = (y % 100) - 50;
    return dx * dx + dy * dy < 20 * 20 ? RGB(20, 20, 20) : RGB(230, 230, 220);
  });
  host.doc->m_zoom = 1.1;
  host.doc->SetOrigin(CPoint(10, 10));
  host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0);
  CDrawRect* a = host.AddRect(CRect(20, 20, 80, 80));
  CDrawRect* b = host.AddRect(CRect(120, 20, 180, 80), GO_ROTRECT);
  b->SetAngle(0.3);
  CDrawRect* c = host.AddRect(CRect(220, 120, 280, 180), GO_ELLIPSE);
  host.AddRect(CRect(20, 120, 80, 180));  // not selected
  host.view->SelectGraphic(a, FALSE);
  host.view->SelectGraphic(b, TRUE);
  host.view->SelectGraphic(c, TRUE);
  const QImage shot = host.Render();
  const std::string path = mensura::test::OutputPath("view_picture.png");
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  RecordProperty("picture", path);
  // The tracker's handle squares are black; the bottom-right one of a sits
  // at the mapped corner ((80 + 10) x 1.1 = 99).
  EXPECT_EQ(shot.pixel(99, 99) | 0xFF000000, qRgb(0, 0, 0));
  // Grey right of the image ((400 + 10) x 1.1 = 451).
  EXPECT_EQ(shot.pixel(460, 100) | 0xFF000000, kGrey);
}

// Marks reaching far beyond the screen, with coordinates the document archive
// accepts, at the wheel's largest zoom and selected: the view shows the part
// of them it covers, and no device coordinate overflows on the way.
TEST(ViewPicture, MarksFarBeyondTheScreenAtTheLargestZoom) {
  constexpr int k = 1 << 28;
  constexpr QRgb kGreen = 0xFF00C800;
  ViewHost host(CSize(320, 240));
  host.doc->m_zoom = 9.85;
  // Its left edge at logical 10, device 98.5; the rest reaches 2^28 away.
  CDrawRect* rect = host.AddRect(CRect(10, -k, k, k));
  rect->m_brushOn = 1;
  rect->m_brush.lbStyle = BS_SOLID;
  rect->SetFillColor(RGB(0, 200, 0));
  CDrawRect* whole = host.AddRect(CRect(-k, -k, k, k));
  CDrawRect* turned = host.AddRect(CRect(-k / 2, -k / 2, k / 2, k / 2), GO_ROTRECT);
  turned->SetAngle(0.5);
  for (CDrawRect* r : {rect, whole, turned}) host.view->SelectGraphic(r, TRUE);
  const QImage shot = host.Render();
  // The outlines and trackers of the two squares lie millions of pixels away.
  for (int y = 0; y < shot.height(); y += 7) {
    EXPECT_EQ(shot.pixel(40, y) | 0xFF000000, kGrey) << "row " << y;
    EXPECT_EQ(shot.pixel(200, y) | 0xFF000000, kGreen) << "row " << y;
  }
  EXPECT_NE(shot.pixel(99, 120) | 0xFF000000, kGrey) << "the edge of the first mark";
}

}  // namespace
