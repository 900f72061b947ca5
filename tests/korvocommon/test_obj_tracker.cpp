// The selection tracker through the recording context: handle squares, the
// rotation handle, rake search lines with their arrowheads, result points,
// and the context left as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "obj_test_support.h"

namespace {

using mensura::test::MakeRecordingDC;

// A COLORREF holds blue, green and red from the high byte down, so this is red 255, green 128,
// blue 0.
constexpr COLORREF kOrange = 0x0080FF;

// The kind of shape is a field and not a class, so one CDrawRect serves all the tests here. The
// remaining fields keep their constructor defaults, on which the rake tests rely for a line
// spacing of 5.
std::unique_ptr<CDrawRect> MakeRect(const CRect& r, int type) {
  auto obj = std::make_unique<CDrawRect>(r);
  obj->m_type = type;
  return obj;
}

TEST(Tracker, DrawsOnlyWhenSelected) {
  auto obj = MakeRect(CRect(0, 0, 100, 40), GO_RECT);
  auto dc = MakeRecordingDC();
  // The second argument is the tracker state. Only 1 is drawn in these tests; 0 and 2 must leave
  // no record at all.
  obj->DrawTracker(dc.get(), 0, 1.0);
  obj->DrawTracker(dc.get(), 2, 1.0);
  EXPECT_TRUE(dc->Records().empty()) << dc->Dump();
}

TEST(Tracker, HandlesAreBlackSquaresWithAnOrangeOutline) {
  auto obj = MakeRect(CRect(0, 0, 100, 40), GO_RECT);
  auto dc = MakeRecordingDC();
  obj->DrawTracker(dc.get(), 1, 1.0);
  const auto squares = dc->Find("Rectangle");
  // Fatal on a wrong count. With exactly eight squares and one found for each handle number below,
  // there is no room for a stray or doubled square.
  ASSERT_EQ(squares.size(), 8u) << dc->Dump();
  for (int h = 1; h <= 8; ++h) {
    const CPoint p = obj->GetHandle(h);
    // The squares reach 3 units either way from the handle's centre, so the handle at (0, 0) gives
    // (-3, -3, 3, 3).
    const DrawRecord* r = dc->FindCall("Rectangle", {p.x - 3, p.y - 3, p.x + 3, p.y + 3});
    ASSERT_NE(r, nullptr) << "handle " << h << "\n" << dc->Dump();
    EXPECT_EQ(r->state.pen.lopnColor, kOrange);
    // A pen of width 0 is one device pixel wide whatever the scale, so the outline does not
    // thicken with the zoom.
    EXPECT_EQ(r->state.pen.lopnWidth.x, 0);
    EXPECT_EQ(r->state.brush.lbStyle, BS_SOLID);
    EXPECT_EQ(r->state.brush.lbColor, 0u);
    EXPECT_EQ(r->state.rop2, R2_COPYPEN);
  }
}

TEST(Tracker, LeavesTheContextAsItFoundIt) {
  auto obj = MakeRect(CRect(0, 0, 100, 40), GO_RAKE);
  // The angle makes the tracker set a world transform. Without it, the check that the transform is
  // put back would pass even if nothing restored it.
  obj->m_angle = 0.4;
  auto dc = MakeRecordingDC();
  // Pen, brush and raster mode are all set to values the tracker does not use itself, so a
  // leftover of its own cannot be mistaken for the restored state.
  CPen pen(PS_DASH, 1, 0x00112233);
  CBrush brush(0x00445566);
  dc->SelectObject(&pen);
  dc->SelectObject(&brush);
  dc->SetROP2(R2_XORPEN);
  XFORM before;
  dc->GetWorldTransform(&before);
  obj->DrawTracker(dc.get(), 1, 1.0);
  // Guards the call to front() below and proves that the tracker did draw, since an idle one would
  // leave the context alone too.
  ASSERT_FALSE(dc->Records().empty());
  EXPECT_NE(dc->Records().front().state.world.eM12, 0.0f) << "drawn under the object's rotation";
  EXPECT_EQ(dc->GetROP2(), R2_XORPEN);
  XFORM after;
  dc->GetWorldTransform(&after);
  // The bytes are compared, not the values within a tolerance: the saved transform has to be set
  // back as it was and not undone by turning the other way, which would leave rounding errors.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(XFORM)), 0);
  dc->ClearRecords();
  // The selected pen and brush are read through a further drawing call, because each record
  // carries the state in force when it was made.
  dc->LineTo(1, 1);
  ASSERT_EQ(dc->Records().size(), 1u);
  EXPECT_EQ(dc->Records()[0].state.pen.lopnColor, 0x00112233u);
  EXPECT_EQ(dc->Records()[0].state.brush.lbColor, 0x00445566u);
}

TEST(Tracker, CrossShowsNoHandles) {
  // Selected with state 1, like the shapes that do show handles, so the empty record list comes
  // from the type alone.
  auto obj = MakeRect(CRect(0, 0, 100, 40), GO_CROSS);
  auto dc = MakeRecordingDC();
  obj->DrawTracker(dc.get(), 1, 1.0);
  EXPECT_TRUE(dc->Records().empty()) << dc->Dump();
}

TEST(Tracker, RotationHandleIsARedCircleOnAStemWhoseSizeFollowsTheZoom) {
  const struct {
    double zoom;
    int radius;
  } cases[] = {{0.1, 8}, {0.25, 8}, {0.3, 6}, {0.5, 6}, {0.75, 5}, {0.9, 4}, {1.0, 4}, {1.5, 3}, {2.0, 3}};
  // The circle gets larger in logical units as the view is zoomed out, from 3 at zoom 2.0 to 8 at
  // 0.25 and below, so that it stays large enough to grab. The table holds values on and between
  // the steps.
  for (const auto& c : cases) {
    auto obj = MakeRect(CRect(0, 0, 100, 40), GO_ROTRECT);
    auto dc = MakeRecordingDC();
    obj->DrawTracker(dc.get(), 1, c.zoom);
    // The handle lies 15 above the top edge, on its centre line.
    const DrawRecord* circle = dc->FindCall("Ellipse", {50 - c.radius, -15 - c.radius, 50 + c.radius, -15 + c.radius});
    ASSERT_NE(circle, nullptr) << "zoom " << c.zoom << "\n" << dc->Dump();
    EXPECT_EQ(circle->state.brush.lbColor, 0x0000FFu);
    // The stem runs from the circle's centre down to the middle of the top edge. Both ends have x
    // = 50, half the width of 100.
    EXPECT_TRUE(dc->HasLine(CPoint(50, -15), CPoint(50, 0))) << dc->Dump();
    EXPECT_EQ(dc->Count("Rectangle"), 8) << "the other handles stay squares";
  }
}

TEST(Tracker, RoundnessHandleIsASquare) {
  auto obj = MakeRect(CRect(0, 0, 200, 200), GO_ROUNDRECT);
  auto dc = MakeRecordingDC();
  obj->DrawTracker(dc.get(), 1, 1.0);
  // Eight ordinary handles and the roundness handle make nine. It sits at (120, 120) for this 200
  // x 200 shape, so its square runs from 117 to 123.
  EXPECT_EQ(dc->Count("Rectangle"), 9);
  EXPECT_TRUE(dc->HasCall("Rectangle", {117, 117, 123, 123})) << dc->Dump();
  EXPECT_EQ(dc->Count("Ellipse"), 0);
}

// The search lines of a rake: start and end of line i, and whether it has an arrowhead.
TEST(Tracker, RakeSearchLinesRunInTheirDirectionWithArrowsOnOddLines) {
  // The sides differ so that a mix-up of width and height shows: lines running across are stacked
  // over the height, 100 / 5 = 20, and lines running down over the width, 50 / 5 = 10.
  const CRect r(10, 20, 60, 120);  // 50 wide, 100 high
  const struct {
    int direction;
    int lines;
    CPoint start1, end1;  // line 1: offset 7
    double theta1, theta2, xf, yf;
  } cases[] = {
      {0, 20, CPoint(10, 27), CPoint(60, 27), 0.175, -0.175, 10, 13},
      {1, 10, CPoint(17, 20), CPoint(17, 120), 1.745, 1.395, 13, 10},
      {2, 10, CPoint(17, 120), CPoint(17, 20), 4.885, 4.535, 13, 10},
      {3, 20, CPoint(60, 27), CPoint(10, 27), 3.315, 2.965, 10, 13},
  };
  for (const auto& c : cases) {
    auto obj = MakeRect(r, GO_RAKE);
    obj->m_lineDirection = c.direction;
    auto dc = MakeRecordingDC();
    obj->DrawTracker(dc.get(), 1, 1.0);
    EXPECT_EQ(dc->Count("Polygon"), c.lines / 2) << "direction " << c.direction;
    EXPECT_TRUE(dc->HasLine(c.start1, c.end1)) << "direction " << c.direction << "\n" << dc->Dump();
    // The two rear corners are found by stepping back from the tip and cutting the result to an
    // integer. For direction 0: 60 - cos(0.175) * 10 = 50.15 gives x = 50, and 27 - 2.26 and 27 +
    // 2.26 give y = 24 and 29. The cut makes the head slightly lopsided, so rounding instead would
    // fail here.
    const CPoint w1(static_cast<int>(c.end1.x - std::cos(c.theta1) * c.xf),
                    static_cast<int>(c.end1.y - std::sin(c.theta1) * c.yf));
    const CPoint w2(static_cast<int>(c.end1.x - std::cos(c.theta2) * c.xf),
                    static_cast<int>(c.end1.y - std::sin(c.theta2) * c.yf));
    const auto polygons = dc->Find("Polygon");
    ASSERT_FALSE(polygons.empty());
    ASSERT_EQ(polygons[0]->points.size(), 3u);
    // The corner order is part of the expectation: first rear corner, second rear corner, then the
    // tip.
    EXPECT_EQ(polygons[0]->points[0], w1) << "direction " << c.direction;
    EXPECT_EQ(polygons[0]->points[1], w2) << "direction " << c.direction;
    EXPECT_EQ(polygons[0]->points[2], c.end1) << "direction " << c.direction;
    EXPECT_EQ(polygons[0]->state.brush.lbColor, kOrange);
    // The two sides are also stroked as lines of their own, one leaving the tip and one coming
    // back to it, in addition to the filled triangle.
    EXPECT_TRUE(dc->HasLine(c.end1, w1));
    EXPECT_TRUE(dc->HasLine(w2, c.end1));
  }
}

TEST(Tracker, RakeLinesSitHalfASpacingIntoEachStripe) {
  auto obj = MakeRect(CRect(0, 0, 50, 100), GO_RAKE);
  auto dc = MakeRecordingDC();
  obj->DrawTracker(dc.get(), 1, 1.0);
  // The last line is i = 19 at y = 97. A twenty-first would be at 102, below the bottom edge at
  // 100, which the check after the loop rules out.
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(dc->HasLine(CPoint(0, 2 + 5 * i), CPoint(50, 2 + 5 * i))) << "line " << i << "\n" << dc->Dump();
  EXPECT_FALSE(dc->HasLine(CPoint(0, 102), CPoint(50, 102)));
}

TEST(Tracker, RakeWithoutUsableSpacingOrDirectionDrawsNoSearchLines) {
  // Zero spacing would be a division by zero when the lines are counted, and a negative one gives
  // no sensible count. Directions 4 and -1 are the nearest values outside 0 to 3; each is paired
  // with a valid spacing so that it is tested by itself.
  for (const auto& [spacing, direction] : {std::pair{0, 0}, std::pair{-5, 1}, std::pair{5, 4}, std::pair{5, -1}}) {
    auto obj = MakeRect(CRect(0, 0, 50, 100), GO_RAKE);
    obj->m_lineSpacing = spacing;
    obj->m_lineDirection = direction;
    auto dc = MakeRecordingDC();
    obj->DrawTracker(dc.get(), 1, 1.0);
    EXPECT_EQ(dc->Count("Polygon"), 0) << spacing << "/" << direction;
    EXPECT_EQ(dc->Count("Rectangle"), 8) << "the handles are still there";
  }
}

TEST(Tracker, RakeResultPointsAreSmallBlueDotsWithTicksInMarkMode) {
  for (int markMode : {0, 1}) {
    auto obj = MakeRect(CRect(0, 0, 50, 100), GO_RAKE);
    obj->m_origin = CPoint(100, 200);
    obj->m_markMode = markMode;
    // Two rows are set up and only row 1 is filled, so the drawing also has to cope with row 0,
    // which has no points.
    obj->SetResultRowCount(2);
    const float xs[] = {3.0f, 4.0f};
    const float ys[] = {5.0f, 6.0f};
    obj->SetResultRow(1, xs, ys, 2);
    auto dc = MakeRecordingDC();
    obj->DrawTracker(dc.get(), 1, 1.0);
    // Result points are relative to m_origin and not to the rectangle: (100 + 3, 200 + 5) = (103,
    // 205), and the dot reaches 1 unit either way, giving (102, 204, 104, 206).
    const DrawRecord* dot = dc->FindCall("Ellipse", {102, 204, 104, 206});
    ASSERT_NE(dot, nullptr) << dc->Dump();
    EXPECT_EQ(dot->state.pen.lopnColor, 0xFF0000u);
    EXPECT_TRUE(dc->HasCall("Ellipse", {103, 205, 105, 207}));
    // The tick is a vertical line through the dot, 20 units up and 20 down: 205 - 20 = 185 to 205
    // + 20 = 225. The comparison with markMode checks both its presence and its absence.
    EXPECT_EQ(dc->HasLine(CPoint(103, 185), CPoint(103, 225)), markMode != 0);
    EXPECT_EQ(dc->Count("Polygon") > 0, markMode == 0) << "mark mode hides the search lines";
  }
}

TEST(Tracker, RakeWithoutResultRowsDrawsNoPoints) {
  auto obj = MakeRect(CRect(0, 0, 50, 100), GO_RAKE);
  auto dc = MakeRecordingDC();
  obj->DrawTracker(dc.get(), 1, 1.0);
  // Result dots and the rotation handle are both ellipses, so a count of one means that no dot was
  // drawn.
  EXPECT_EQ(dc->Count("Ellipse"), 1) << "only the rotation handle";
}

}  // namespace

// Every search line and arrowhead of a rake, visible or not, with the
// tracker's pens, under the object's rotation: the picture the tracker must
// keep while it leaves out what cannot show.
void DrawEveryRakeLine(CDC& dc, const CGraphicsObj& obj) {
  // One row for each direction: the two angles of the head's sides, then the reach in x and in y.
  // Repeating the numbers here keeps the reference independent of the tracker's own code.
  static const double heads[4][4] = {
      {0.175, -0.175, 10, 13}, {1.745, 1.395, 13, 10}, {4.885, 4.535, 13, 10}, {3.315, 2.965, 10, 13}};
  CPen pen(PS_SOLID, 0, kOrange);
  CBrush brush(kOrange);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  XFORM saved, turn, both;
  dc.GetWorldTransform(&saved);
  obj.GetXForm(turn);
  // CombineTransform applies its second argument first, so points are turned about the object's
  // centre and then go through whatever transform the context already had. The other order would
  // turn them in the wrong frame.
  CombineTransform(&both, &turn, &saved);
  dc.SetWorldTransform(&both);
  CRect r = obj.m_position;
  // The loop places lines from the left and top edges and needs a positive width and height, which
  // a rectangle dragged backwards does not have.
  r.NormalizeRect();
  const int dir = obj.m_lineDirection, sp = obj.m_lineSpacing;
  const bool rows = dir == 0 || dir == 3;
  // Integer division drops a remainder narrower than one spacing, so that strip gets no line. The
  // spacing must not be zero here.
  const int n = (rows ? r.Height() : r.Width()) / sp;
  for (int i = 0; i < n; ++i) {
    const int o = i * sp + sp / 2;
    const CPoint s = dir == 0   ? CPoint(r.left, r.top + o)
                     : dir == 1 ? CPoint(r.left + o, r.top)
                     : dir == 2 ? CPoint(r.left + o, r.bottom)
                                : CPoint(r.right, r.top + o);
    const CPoint e = dir == 0   ? CPoint(r.right, r.top + o)
                     : dir == 1 ? CPoint(r.left + o, r.bottom)
                     : dir == 2 ? CPoint(r.left + o, r.top)
                                : CPoint(r.left, r.top + o);
    dc.MoveTo(s);
    dc.LineTo(e);
    // Lines are numbered from 0 and only the odd ones carry a head.
    if (i % 2 == 0) continue;
    const double* h = heads[dir];
    const CPoint w1(static_cast<int>(e.x - std::cos(h[0]) * h[2]), static_cast<int>(e.y - std::sin(h[0]) * h[3]));
    const CPoint w2(static_cast<int>(e.x - std::cos(h[1]) * h[2]), static_cast<int>(e.y - std::sin(h[1]) * h[3]));
    const POINT head[3] = {w1, w2, e};
    dc.Polygon(head, 3);
    dc.MoveTo(e);
    dc.LineTo(w1);
    dc.MoveTo(w2);
    dc.LineTo(e);
  }
  // The transform and the old drawing objects go back before the local pen and brush are
  // destroyed, which must not happen while they are selected.
  dc.SetWorldTransform(&saved);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

// A rake's tracker draws only the lines that can show; its picture must be the
// one every line gives. The windows onto the rake are small devices placed
// over its corners and centre and clip rectangles on a large device, at zooms
// from the wheel's smallest up, the rake turned or not.
TEST(Tracker, RakeSeenThroughAWindowIsThePictureOfEveryLine) {
  // The rake covers about 400 x 300 pixels from (350, 350), so on the large device it keeps room
  // on all sides, also when turned. The windows are 150 pixels square.
  constexpr int kBig = 1100, kOrg = 350, kWin = 150;
  struct Device {
    CDC dc;
    CBitmap bitmap;
    Device(int w, int h, double zoom, int orgX, int orgY) {
      dc.CreateCompatibleDC(nullptr);
      bitmap.CreateCompatibleBitmap(&dc, w, h);
      dc.SelectObject(&bitmap);
      CBrush white(RGB(255, 255, 255));
      const CRect all(0, 0, w, h);
      // The white ground is painted while the context still maps one unit to one pixel, so it
      // covers the bitmap whatever zoom is set afterwards.
      dc.FillRect(&all, &white);
      dc.SetGraphicsMode(GM_ADVANCED);
      dc.SetMapMode(MM_ANISOTROPIC);
      dc.SetWindowExt(1000, 1000);
      dc.SetViewportExt(static_cast<int>(1000 * zoom), static_cast<int>(1000 * zoom));
      // The viewport origin is in device pixels and says where logical (0, 0), the rake's corner,
      // lands. Shifting it slides a small device over a chosen part of the same picture.
      dc.SetViewportOrg(orgX, orgY);
    }
    // The tracker as drawn, or (reference) its handles and then every line.
    void Draw(CGraphicsObj& obj, double zoom, bool reference) {
      // Mark mode suppresses the search lines, so in the reference the tracker supplies only the
      // handles and DrawEveryRakeLine adds the lines on top, after them. The rake has no result
      // rows, so mark mode adds nothing else to the picture.
      obj.m_markMode = reference ? 1 : 0;
      obj.DrawTracker(&dc, 1, zoom);
      obj.m_markMode = 0;
      if (reference) DrawEveryRakeLine(dc, obj);
    }
    // Device pixels (the context is left in device units).
    std::vector<COLORREF> Pixels(const CRect& box) {
      // Switching to device units is a one-way step, so the pixels have to be read after the last
      // drawing on this device.
      dc.SetMapMode(MM_TEXT);
      dc.SetViewportOrg(0, 0);
      std::vector<COLORREF> out;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) out.push_back(dc.GetPixel(x, y));
      return out;
    }
  };
  const struct {
    double zoom;
    double angle;
  } views[] = {{0.15, 0}, {1, 0}, {2.9, 0}, {1, 0.5}, {0.4, -1.1}};
  // At zoom 0.15 the lines are 0.75 pixels apart and crowd together; at 2.9 they are 14.5 apart.
  // The turned views check that lines are chosen by where they show and not by their unturned
  // place.
  for (const auto& v : views)
    for (int direction = 0; direction < 4; ++direction) {
      // 400 x 300 device pixels from (kOrg, kOrg), whatever the zoom.
      const CRect rake(0, 0, static_cast<int>(400 / v.zoom), static_cast<int>(300 / v.zoom));
      auto obj = MakeRect(rake, GO_RAKE);
      obj->m_lineDirection = direction;
      obj->m_angle = v.angle;
      // The offsets centre the window on a point: -75 puts the rake's left or top edge in the
      // middle, +325 the right edge at 400, +225 the bottom edge at 300, and (+125, +75) the
      // rake's own centre.
      const CPoint windows[] = {{kOrg - 75, kOrg - 75},
                                {kOrg + 325, kOrg - 75},
                                {kOrg + 125, kOrg + 75},
                                {kOrg - 75, kOrg + 225},
                                {kOrg + 325, kOrg + 225}};
      for (const CPoint& w : windows) {
        const CRect device(0, 0, kWin, kWin);
        const CRect onBig(w.x, w.y, w.x + kWin, w.y + kWin);
        // Slots 0 and 1 hold the small device's picture from the tracker and from the reference,
        // slots 2 and 3 the same pair for the clip rectangle.
        std::vector<COLORREF> pictures[4];
        for (int reference = 0; reference < 2; ++reference) {
          // Taking the window's corner from the origin makes pixel (0, 0) of the small device show
          // what lies at w on the large one.
          Device small(kWin, kWin, v.zoom, kOrg - w.x, kOrg - w.y);
          small.Draw(*obj, v.zoom, reference != 0);
          pictures[reference] = small.Pixels(device);
          Device clipped(kBig, kBig, v.zoom, kOrg, kOrg);
          CRect box = onBig;
          // The clip rectangle is given in logical units, so the pixel box has to be converted
          // with the mapping that is already set.
          clipped.dc.DPtoLP(&box);
          clipped.dc.IntersectClipRect(&box);
          clipped.Draw(*obj, v.zoom, reference != 0);
          pictures[2 + reference] = clipped.Pixels(onBig);
        }
        const auto where = ::testing::Message() << "zoom " << v.zoom << " angle " << v.angle << " direction "
                                                << direction << " window " << w.x << "," << w.y;
        EXPECT_TRUE(pictures[0] == pictures[1]) << where << " (small device)";
        EXPECT_TRUE(pictures[2] == pictures[3]) << where << " (clip rectangle)";
        // Two blank pictures would be equal too. Orange in the reference proves that the window
        // really shows part of the rake.
        EXPECT_GT(std::count(pictures[1].begin(), pictures[1].end(), kOrange), 0) << where;
      }
    }
}
