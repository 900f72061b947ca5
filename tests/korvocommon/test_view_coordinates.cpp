// The view's coordinate model on a 1920 x 1080 screen: the mapping at
// several zooms, zoom about the cursor with the wheel, its limits, panning
// with the middle button, ResetOrigin and the scroll extent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_support.h"

namespace {

using mensura::test::ViewHost;

// Drives a view inside a ViewHost with wheel, drag and conversion calls and reads the results back
// from the document. Three values hang together: the zoom, the document origin, and each mark's
// m_position, which includes the origin so that GetImageRect can give the rectangle without it. A
// client point is a logical point times the zoom, and a logical point is an image point plus the
// origin. A wheel step changes zoom and origin, a drag changes the origin alone, and overlays take
// no part in either.
struct MappingCase : mensura::test::NamedRow {
  double zoom;
  CPoint logical;
  CPoint client;
};

class ViewMapping : public ::testing::TestWithParam<MappingCase> {};

// Both conversions change their argument in place, so the way back starts from the rounded client
// point and picks up its error. Half a client pixel is worth 0.5 / zoom logical units, rounded up
// for the bound: 4 units at zoom 0.15, 1 unit at zoom 4.
TEST_P(ViewMapping, LogicalToClientAndBack) {
  const MappingCase& c = GetParam();
  ViewHost host;
  host.doc->m_zoom = c.zoom;
  CPoint p = c.logical;
  host.view->LogicalToDevice(p);
  EXPECT_EQ(p, c.client);
  host.view->DeviceToLogical(p);
  // Back to logical within the quantisation of one client pixel.
  EXPECT_LE(std::abs(p.x - c.logical.x), static_cast<int>(std::ceil(0.5 / c.zoom)));
  EXPECT_LE(std::abs(p.y - c.logical.y), static_cast<int>(std::ceil(0.5 / c.zoom)));

  CRect r(c.logical, CSize(0, 0));
  r.right += 10;
  r.bottom += 10;
  // This is the 10 x 10 square at c.logical with its edges swapped. Once normalised, its top left
  // corner is c.logical again, which is why the last check can compare it with c.client.
  CRect inverted(r.right, r.bottom, r.left, r.top);
  host.view->LogicalToDevice(inverted);
  EXPECT_LE(inverted.left, inverted.right) << "rectangles come back normalised";
  EXPECT_LE(inverted.top, inverted.bottom);
  EXPECT_EQ(inverted.TopLeft(), c.client);
}

INSTANTIATE_TEST_SUITE_P(Screen1920x1080, ViewMapping,
                         ::testing::Values(MappingCase{"Zoom1Identity", 1.0, CPoint(123, 456), CPoint(123, 456)},
                                           MappingCase{"Zoom1Negative", 1.0, CPoint(-5, -40), CPoint(-5, -40)},
                                           // Viewport extent trunc(1920 x 1.1) = 2112: logical 100 lies at 110.
                                           MappingCase{"Zoom1_1", 1.1, CPoint(100, 100), CPoint(110, 110)},
                                           // Viewport (288, 162): the scale is exactly 0.15 both ways.
                                           MappingCase{"Zoom0_15", 0.15, CPoint(1000, 2000), CPoint(150, 300)},
                                           MappingCase{"Zoom4", 4.0, CPoint(25, 7), CPoint(100, 28)},
                                           // trunc(1920 x 0.729) = 1399 and trunc(1080 x 0.729) = 787: x
                                           // 100 x 1399 / 1920 = 72.86 and y 100 x 787 / 1080 = 72.87 round to 73.
                                           MappingCase{"ZoomThreeStepsDown", 0.9 * 0.9 * 0.9, CPoint(100, 100),
                                                       CPoint(73, 73)}),
                         mensura::test::CaseName());

// The logical and image points under a client point.
CPoint LogicalAt(ViewHost& host, CPoint client) {
  host.view->DeviceToLogical(client);
  return client;
}

TEST(ViewZoom, WheelZoomsAboutTheCursorAndMovesEverythingButOverlays) {
  ViewHost host;
  CDrawRect* mark = host.AddRect(CRect(500, 300, 540, 330));
  auto* overlay = new CDrawRect(CRect(10, 10, 20, 20));
  host.doc->m_overlays.AddTail(overlay);
  const CPoint imageUnderCursor(LogicalAt(host, CPoint(500, 300)) - host.doc->GetOrigin());

  host.Wheel(CPoint(500, 300), 120);
  EXPECT_DOUBLE_EQ(host.doc->m_zoom, 1.1);
  // delta = (trunc(500 x -0.1 / 1.1), trunc(300 x -0.1 / 1.1))
  EXPECT_EQ(host.doc->GetOrigin(), CPoint(-45, -27));
  // The mark moves by the same delta as the origin: 500 - 45 = 455 and 300 - 27 = 273. If one
  // moved without the other, its image rectangle would drift.
  EXPECT_EQ(mark->m_position, CRect(455, 273, 495, 303));
  EXPECT_EQ(mark->GetOrigin(), CPoint(-45, -27));
  EXPECT_EQ(mark->GetImageRect(), CRect(500, 300, 540, 330)) << "objects stay glued to the image";
  EXPECT_EQ(overlay->m_position, CRect(10, 10, 20, 20));
  EXPECT_EQ(host.owner.messages, (std::vector<UINT>{WM_VIEW_ZOOMED}));

  const CPoint after(LogicalAt(host, CPoint(500, 300)) - host.doc->GetOrigin());
  EXPECT_LE(std::abs(after.x - imageUnderCursor.x), 1);
  EXPECT_LE(std::abs(after.y - imageUnderCursor.y), 1);

  host.Wheel(CPoint(500, 300), -120);
  // One notch up and one down do not cancel: 1.1 x 0.9 = 0.99. The origin therefore ends at (-45 +
  // 50, -27 + 30) and not back at zero.
  EXPECT_NEAR(host.doc->m_zoom, 0.99, 1e-12);
  // trunc(500 x 0.1 / 0.99) = 50, trunc(300 x 0.1 / 0.99) = 30
  EXPECT_EQ(host.doc->GetOrigin(), CPoint(5, 3));
  EXPECT_EQ(host.owner.messages.size(), 2u);
}

TEST(ViewZoom, AStepAtTheClientOriginLeavesTheOriginAlone) {
  ViewHost host;
  CDrawRect* mark = host.AddRect(CRect(5, 5, 50, 50));
  // The origin's delta is proportional to the cursor's client position, so at (0, 0) it is zero on
  // both axes and the zoom changes without moving the mark.
  host.Wheel(CPoint(0, 0), 120);
  EXPECT_DOUBLE_EQ(host.doc->m_zoom, 1.1);
  EXPECT_EQ(host.doc->GetOrigin(), CPoint(0, 0));
  EXPECT_EQ(mark->m_position, CRect(5, 5, 50, 50));
}

// WM_MOUSEWHEEL as the window system sends it: screen coordinates.
LRESULT SendWheel(ViewHost& host, CPoint client, int delta) {
  host.view->ClientToScreen(&client);
  // The delta travels in the high word of WPARAM and the point in the two words of LPARAM, as
  // signed 16-bit values: -120 goes out as 0xFF88. The result is passed on because the callers use
  // it to tell an accepted message from a refused one.
  return host.view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                                MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

TEST(ViewZoom, OddWheelMessagesChangeNothing) {
  ViewHost host;
  CDrawRect* mark = host.AddRect(CRect(5, 5, 50, 50));
  CRect client;
  host.view->GetClientRect(&client);
  struct Odd {
    const char* name;
    CPoint point;
    int delta;
    LRESULT handled;
  };
  // A point outside the client area counts as handled although nothing changes; the deltas 240, 30
  // and 0 inside it do not. client.right is already outside, since a client rectangle excludes its
  // right edge. The rows share one host, so a change made by one would also show in those after
  // it.
  const Odd cases[] = {
      {"LeftOfTheView", CPoint(-5, 40), 120, TRUE},
      {"AboveTheView", CPoint(40, -1), -120, TRUE},
      {"RightOfTheView", CPoint(client.right, 40), 120, TRUE},
      {"BelowTheView", CPoint(40, client.bottom + 300), 120, TRUE},
      {"HighResolutionDelta", CPoint(40, 40), 240, FALSE},
      {"SmallDelta", CPoint(40, 40), 30, FALSE},
      {"ZeroDelta", CPoint(40, 40), 0, FALSE},
  };
  for (const Odd& c : cases) {
    EXPECT_EQ(SendWheel(host, c.point, c.delta), c.handled) << c.name;
    EXPECT_EQ(host.doc->m_zoom, 1.0) << c.name;
    EXPECT_EQ(host.doc->GetOrigin(), CPoint(0, 0)) << c.name;
    EXPECT_EQ(mark->m_position, CRect(5, 5, 50, 50)) << c.name;
  }
  EXPECT_TRUE(host.owner.messages.empty());
}

TEST(ViewZoom, LimitsAreTestedBeforeTheStep) {
  ViewHost host;
  // The loop ends at the first step that does not return TRUE. The point has to lie inside the
  // view: one outside also returns TRUE but leaves the zoom alone, and the loop would not end.
  int steps = 0;
  while (SendWheel(host, CPoint(10, 10), -120) == TRUE) ++steps;
  // 0.9 to the power of 21 is 0.109, still above 0.1, so a 22nd step is taken and lands below the
  // limit; the next one is refused.
  EXPECT_EQ(steps, 22);
  EXPECT_NEAR(host.doc->m_zoom, std::pow(0.9, 22), 1e-12);  // 0.0985, below the limit of 0.1
  EXPECT_EQ(SendWheel(host, CPoint(10, 10), 120), TRUE) << "zooming in is still allowed";

  host.doc->m_zoom = 1.0;
  steps = 0;
  while (SendWheel(host, CPoint(10, 10), 120) == TRUE) ++steps;
  // After 24 steps the zoom is 9.85 and one more step is accepted; at 10.83 the next is refused.
  EXPECT_EQ(steps, 25);
  EXPECT_NEAR(host.doc->m_zoom, std::pow(1.1, 25), 1e-9);  // 10.83
  EXPECT_EQ(SendWheel(host, CPoint(10, 10), -120), TRUE);
}

TEST(ViewPan, MiddleDragMovesTheImageOneToOneAndResetOriginUndoesIt) {
  struct PanCase {
    double zoom;
    CPoint from, to;
    CPoint origin;  // after the drag
  };
  // The origin moves by the client distance divided by the zoom: 60 / 2 and 15 / 0.5 both give 30,
  // so the three rows end at the same origin. In the last row the halfway x is 615 / 2 = 307,
  // which splits the drag into 14 and 16 units.
  for (const PanCase& c : {PanCase{1.0, CPoint(100, 100), CPoint(130, 88), CPoint(30, -12)},
                           PanCase{2.0, CPoint(100, 100), CPoint(160, 76), CPoint(30, -12)},
                           PanCase{0.5, CPoint(300, 200), CPoint(315, 194), CPoint(30, -12)}}) {
    ViewHost host;
    host.doc->m_zoom = c.zoom;
    CDrawRect* mark = host.AddRect(CRect(50, 60, 90, 100));
    auto* bin = new CDrawRect(CRect(0, 0, 10, 10));
    host.doc->m_binPoints.AddTail(bin);
    auto* overlay = new CDrawRect(CRect(0, 0, 10, 10));
    host.doc->m_overlays.AddTail(overlay);

    host.Press(c.from, Qt::MiddleButton);
    // Two steps: the pan follows every move, not only the end point.
    host.Move(CPoint((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2), Qt::MiddleButton);
    host.Move(c.to, Qt::MiddleButton);
    host.Release(c.to, Qt::MiddleButton);

    EXPECT_EQ(host.doc->GetOrigin(), c.origin) << "zoom " << c.zoom;
    EXPECT_EQ(mark->m_position, CRect(50, 60, 90, 100) + c.origin) << "zoom " << c.zoom;
    EXPECT_EQ(mark->GetImageRect(), CRect(50, 60, 90, 100)) << "zoom " << c.zoom;
    EXPECT_EQ(bin->m_position, CRect(0, 0, 10, 10) + c.origin);
    EXPECT_EQ(overlay->m_position, CRect(0, 0, 10, 10)) << "overlays are drawn in client pixels";

    host.view->ResetOrigin();
    EXPECT_EQ(host.doc->GetOrigin(), CPoint(0, 0));
    EXPECT_EQ(mark->m_position, CRect(50, 60, 90, 100));
    EXPECT_EQ(mark->GetOrigin(), CPoint(0, 0));
    EXPECT_EQ(bin->m_position, CRect(0, 0, 10, 10));
    EXPECT_EQ(host.doc->m_zoom, c.zoom) << "ResetOrigin keeps the zoom";
  }
}

TEST(ViewPan, MovesOutsideTheClientAreaDoNotPan) {
  ViewHost host;
  CDrawRect* mark = host.AddRect(CRect(50, 60, 90, 100));
  host.Press(CPoint(100, 100), Qt::MiddleButton);
  for (CPoint p : {CPoint(-5, 100), CPoint(100, -30000), CPoint(30000, 30000)}) {
    host.view->SendMessage(WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }
  EXPECT_EQ(host.doc->GetOrigin(), CPoint(0, 0));
  EXPECT_EQ(mark->m_position, CRect(50, 60, 90, 100));
}

TEST(ViewScroll, ExtentFollowsTheTrimFlags) {
  struct TrimCase {
    const char* name;
    int trimX, trimY;
    CSize extent;
    double zoom;
    CSize total;
  };
  // On a trimmed axis the total is extent x zoom - 10, held at zero or above: 500 x 2 - 10 = 990,
  // and 5 - 10 becomes 0. An axis without the flag gets 0 whatever its extent.
  const TrimCase cases[] = {
      {"NoTrimNeverScrolls", 0, 0, CSize(5000, 5000), 3.0, CSize(0, 0)},
      {"BothTrimmed", 1, 1, CSize(500, 300), 2.0, CSize(990, 590)},
      {"BothTrimmedSmallClampsAtZero", 1, 1, CSize(5, 5), 1.0, CSize(0, 0)},
      {"OnlyX", 1, 0, CSize(500, 300), 1.0, CSize(490, 0)},
      {"OnlyY", 0, 1, CSize(500, 300), 1.0, CSize(0, 290)},
  };
  for (const TrimCase& c : cases) {
    ViewHost host;
    host.doc->m_bTrimScrollX = c.trimX;
    host.doc->m_bTrimScrollY = c.trimY;
    host.doc->m_extent = c.extent;
    host.doc->m_zoom = c.zoom;
    CPoint p(0, 0);
    // The converted point is not used. The call sets the scroll size from the flags, the extent
    // and the zoom, so these have to be stored first.
    host.view->LogicalToDevice(p);  // runs OnPrepareDC
    EXPECT_EQ(host.view->GetTotalSize(), c.total) << c.name;
  }
}

TEST(ViewScroll, SetScrollExtentTakesTwoHundredthsOfAnInch) {
  ViewHost host;
  // One unit is 1/200 inch: 400 / 200 x 96 = 192 and 250 / 200 x 96 = 120.
  host.view->SetScrollExtent(400, 250);  // at 96 dpi: 192 x 120 pixels
  EXPECT_EQ(host.view->GetTotalSize(), CSize(192, 120));
}

TEST(ViewHosting, InitialUpdateMovesTheFrameToThePlacement) {
  ViewHost host(CSize(640, 480));
  CRect frame;
  host.frame.GetWindowRect(&frame);
  // The placement is in the owner's client coordinates, so the frame's screen rectangle has to be
  // converted before the two can be compared.
  host.owner.ScreenToClient(&frame);
  EXPECT_EQ(frame, host.doc->GetPlacementRect());
  EXPECT_EQ(host.doc->GetPlacementRect(), CRect(0, 0, 640, 480));
  EXPECT_EQ(host.view->GetDocument(), host.doc);
  EXPECT_EQ(host.view->GetParent(), &host.frame);
}

}  // namespace
