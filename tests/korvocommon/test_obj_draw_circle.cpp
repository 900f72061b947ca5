// The ring-sector object: its arcs, end lines and division lines (through the
// recording context), the handles and their tracker marks, handle dragging,
// turning the sector by its angle handles (also through the selection tool),
// hit test, region and archive form.
#include <gtest/gtest.h>
#include <mensura/korvovis/region.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "obj_test_support.h"
#include "test_support.h"

namespace {

using mensura::test::LoadObject;
using mensura::test::MakeRecordingDC;
using mensura::test::SelectTool;
using mensura::test::StoreFields;
using mensura::test::StoreObject;

// Angles in these tests are radians, counted counterclockwise on the screen from straight right.
// Since y grows downwards, an angle of pi/2 points to smaller y: on the quarter sector angle 0 is
// at (100, 50) and pi/2 at (50, 0).
constexpr double kPi = std::numbers::pi;

// The sector of the examples: 100 x 100 at (0, 0), ring width 10, a quarter
// from angle 0 to pi/2.
CDrawCircle Quarter() { return CDrawCircle(CRect(0, 0, 100, 100), 10, 0.0, kPi / 2); }

// Tells division lines from the end lines and the centre cross by pen colour alone: 0x00FFFF is
// yellow, as a COLORREF holds red in its low byte. A change of the division pen's colour would
// make this list empty and must be followed here.
std::vector<const DrawRecord*> DivisionLines(const CRecordingDC& dc) {
  std::vector<const DrawRecord*> lines;
  for (const DrawRecord* r : dc.Find("LineTo"))
    if (r->state.pen.lopnColor == 0x00FFFFu) lines.push_back(r);
  return lines;
}

// The default constructor leaves both angles at 0, an empty span. The archive tests rely on these
// values, because a loaded sector falls back to them.
TEST(DrawCircle, NewSectorsHaveTheirDefaults) {
  const CDrawCircle made = Quarter();
  EXPECT_EQ(made.m_type, GO_CIRCLE);
  EXPECT_EQ(made.m_nRingWidth, 10);
  EXPECT_EQ(made.m_dEndAngle, kPi / 2);
  EXPECT_EQ(made.m_nDivisions, 5);
  EXPECT_EQ(made.m_rotateCenter, CPoint(50, 50));
  const CDrawCircle byName;
  EXPECT_EQ(byName.m_nRingWidth, 10);
  EXPECT_EQ(byName.m_dStartAngle, 0.0);
  EXPECT_EQ(byName.m_dEndAngle, 0.0);
  EXPECT_EQ(byName.m_nDivisions, 5);
}

// Drawing

TEST(DrawCircleDraw, QuarterRingHasBothArcsEndLinesCrossAndFourDivisions) {
  CDrawCircle sector = Quarter();
  auto dc = MakeRecordingDC();
  sector.Draw(dc.get());
  ASSERT_EQ(dc->Count("Arc"), 2) << dc->Dump();
  // Arguments are the bounding box, then the start and end points. The arc runs counterclockwise
  // from (100, 50) to (50, 0), so swapping the points would give the other three quarters. The
  // inner arc is the same box drawn in by the ring width of 10.
  EXPECT_EQ(dc->Find("Arc")[0]->args, (std::vector<int>{0, 0, 100, 100, 100, 50, 50, 0}));
  EXPECT_EQ(dc->Find("Arc")[1]->args, (std::vector<int>{10, 10, 90, 90, 90, 50, 50, 10}));
  EXPECT_TRUE(dc->HasLine(CPoint(100, 50), CPoint(90, 50)));
  EXPECT_TRUE(dc->HasLine(CPoint(50, 0), CPoint(50, 10)));
  EXPECT_TRUE(dc->HasLine(CPoint(45, 50), CPoint(55, 50)));
  EXPECT_TRUE(dc->HasLine(CPoint(50, 45), CPoint(50, 55)));
  // At 18, 36, 54 and 72 degrees from the outer circle (radius 50) to the
  // inner one (radius 40), truncated.
  const std::vector<const DrawRecord*> divisions = DivisionLines(*dc);
  // Five divisions have only four boundaries between them, as the end lines close the outer two.
  // The first is at 90 / 5 = 18 degrees: x = 50 + 50 * cos 18 = 97.55 and y = 50 - 50 * sin 18 =
  // 34.55, truncated to (97, 34).
  ASSERT_EQ(divisions.size(), 4u) << dc->Dump();
  const CPoint ends[4][2] = {{{97, 34}, {88, 37}}, {{90, 20}, {82, 26}}, {{79, 9}, {73, 17}}, {{65, 2}, {62, 11}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(divisions[i]->From(), ends[i][0]) << i;
    EXPECT_EQ(divisions[i]->To(), ends[i][1]) << i;
    // A pen of width 0 is one pixel wide at any zoom.
    EXPECT_EQ(divisions[i]->state.pen.lopnWidth.x, 0);
  }
  // Two end lines, two strokes of the cross and four divisions.
  EXPECT_EQ(dc->Count("LineTo"), 8);
}

TEST(DrawCircleDraw, ARingAsWideAsTheRadiusHasNoInnerArcAndDivisionsToTheCentre) {
  // Both the limit and a width beyond it are tried: with radius 50, a width of 70 would give an
  // inner radius of -20 and carry the lines past the centre unless it is held at 0.
  for (int width : {50, 70}) {
    CDrawCircle sector = Quarter();
    sector.m_nRingWidth = width;
    auto dc = MakeRecordingDC();
    sector.Draw(dc.get());
    EXPECT_EQ(dc->Count("Arc"), 1) << width;
    EXPECT_FALSE(dc->HasLine(CPoint(100, 50), CPoint(90, 50)));
    const std::vector<const DrawRecord*> divisions = DivisionLines(*dc);
    ASSERT_EQ(divisions.size(), 4u);
    for (const DrawRecord* r : divisions) EXPECT_EQ(r->To(), CPoint(50, 50)) << width;
  }
  CDrawCircle none = Quarter();
  none.m_nDivisions = 0;
  auto dc = MakeRecordingDC();
  none.Draw(dc.get());
  EXPECT_TRUE(DivisionLines(*dc).empty()) << "no divisions, no lines (and no division by zero)";
}

TEST(DrawCircleDraw, TurnedSectorIsDrawnUnderItsRotationWhichIsThenRestored) {
  CDrawCircle sector = Quarter();
  sector.m_angle = 0.4;
  auto dc = MakeRecordingDC();
  sector.Draw(dc.get());
  XFORM expected;
  sector.GetXForm(expected);
  // eM12 is the sine term of the rotation, so this one element tells the turned frame from the
  // unturned one, where it is 0. Checking each record shows that no call is made before the turn
  // is set or after it is undone.
  for (const DrawRecord& r : dc->Records()) EXPECT_FLOAT_EQ(r.state.world.eM12, expected.eM12) << r.name;
  XFORM after;
  dc->GetWorldTransform(&after);
  EXPECT_EQ(after.eM12, 0.0f);
}

// Handles

TEST(DrawCircleHandles, RadiusWidthAndAngleHandlesLieOnTheRing) {
  CDrawCircle sector = Quarter();
  // Handles 1 to 4 are the top, right, bottom and left of the outer circle, 5 to 8 the same on the
  // inner one. Handle 9 lies on the start angle, 47 units from the centre, and handle 10 on the
  // end angle at 45, both between the radii 40 and 50.
  EXPECT_EQ(sector.GetHandleCount(), 10);
  const CPoint expected[] = {{50, 0},  {100, 50}, {50, 100}, {0, 50},  {50, 10},
                             {90, 50}, {50, 90},  {10, 50},  {97, 50}, {50, 5}};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(sector.GetHandle(n), expected[n - 1]) << n;
  EXPECT_EQ(sector.GetHandle(11), CPoint(50, 0)) << "an invalid number is handle 1";
}

TEST(DrawCircleHandles, CursorsFollowTheHandleRoles) {
  mensura::test::EnsureGuiEnvironment();
  CDrawCircle sector = Quarter();
  // Top and bottom handles share one cursor, left and right ones another, and the angle handles a
  // third. Numbers outside 1 to 10 get a cursor of their own here, although GetHandle treats them
  // as handle 1.
  const struct {
    int handle;
    UINT cursor;
  } cases[] = {{1, 255}, {3, 255}, {5, 255}, {7, 255},  {2, 256},   {4, 256},
               {6, 256}, {8, 256}, {9, 257}, {10, 257}, {100, 252}, {42, 252}};
  for (const auto& c : cases)
    EXPECT_EQ(sector.GetHandleCursor(c.handle), AfxGetApp()->LoadCursor(c.cursor)) << c.handle;
}

TEST(DrawCircleHandles, TrackerMarksGrowWhenZoomedOut) {
  // Half sizes are in logical units, so they must grow as the zoom shrinks to stay visible: 14
  // units at zoom 0.1 are 1.4 pixels, where the 4 units of zoom 1 would be 0.4.
  const struct {
    double zoom;
    int half;
  } cases[] = {{0.1, 14}, {0.2, 10}, {0.5, 6}, {0.75, 5}, {1.0, 4}, {2.0, 3}};
  for (const auto& c : cases) {
    CDrawCircle sector = Quarter();
    auto dc = MakeRecordingDC();
    sector.DrawTracker(dc.get(), 1, c.zoom);
    // Squares mark the eight size handles and circles the two angle handles. At zoom 1 the first
    // square is (46, -4, 54, 4), centred on handle 1 at (50, 0).
    ASSERT_EQ(dc->Count("Rectangle"), 8) << c.zoom;
    ASSERT_EQ(dc->Count("Ellipse"), 2) << c.zoom;
    const int h = c.half;
    EXPECT_EQ(dc->Find("Rectangle")[0]->args, (std::vector<int>{50 - h, -h, 50 + h, h})) << c.zoom;
    EXPECT_EQ(dc->Find("Ellipse")[0]->args, (std::vector<int>{97 - h, 50 - h, 97 + h, 50 + h})) << c.zoom;
    const DrawState& s = dc->Find("Ellipse")[1]->state;
    EXPECT_EQ(s.pen.lopnColor, 0x0080FFu);
    EXPECT_EQ(s.brush.lbColor, 0u);
    EXPECT_EQ(s.rop2, R2_COPYPEN);
  }
  CDrawCircle sector = Quarter();
  auto dc = MakeRecordingDC();
  // State 0 stands against the 1 passed above: nothing at all may be drawn.
  sector.DrawTracker(dc.get(), 0, 1.0);
  EXPECT_TRUE(dc->Records().empty());
}

TEST(DrawCircleHandles, DraggingResizesSquareOrSetsTheRingWidth) {
  // An outer handle moves its own side, keeps the opposite one and spreads the other two evenly,
  // so the square stays square: top to -20 makes the height 120, hence left -10 and right 110. The
  // pointer's other coordinate is ignored. An inner handle sets the width to its distance from the
  // outer edge, as 100 - 70 = 30 from the right. A distance of 4, or of 60 with radius 50, keeps
  // the old width. Angle handles change nothing here; RotateByHandle serves them.
  const struct {
    const char* name;
    int handle;
    CPoint to;
    CRect position;
    int ringWidth;
  } cases[] = {
      {"outer top up by 20", 1, {50, -20}, {-10, -20, 110, 100}, 10},
      {"outer bottom down by 20", 3, {30, 120}, {-10, 0, 110, 120}, 10},
      {"outer right out by 20", 2, {120, 70}, {0, -10, 120, 110}, 10},
      {"outer left in by 20", 4, {20, 0}, {20, 10, 100, 90}, 10},
      {"ring from the top", 5, {50, 25}, {0, 0, 100, 100}, 25},
      {"ring from the right", 6, {70, 50}, {0, 0, 100, 100}, 30},
      {"ring from the bottom", 7, {50, 80}, {0, 0, 100, 100}, 20},
      {"ring from the left", 8, {12, 50}, {0, 0, 100, 100}, 12},
      {"ring narrower than 5", 5, {50, 4}, {0, 0, 100, 100}, 10},
      {"ring across the centre", 6, {40, 50}, {0, 0, 100, 100}, 10},
      {"angle handle", 9, {0, 0}, {0, 0, 100, 100}, 10},
      {"invalid handle drags like 1", 12, {50, -20}, {-10, -20, 110, 100}, 10},
  };
  for (const auto& c : cases) {
    CDrawCircle sector = Quarter();
    sector.MoveHandleTo(c.handle, c.to, nullptr);
    EXPECT_EQ(sector.m_position, c.position) << c.name;
    EXPECT_EQ(sector.m_nRingWidth, c.ringWidth) << c.name;
  }
  // A turned sector takes the pointer back into its own frame first.
  CDrawCircle turned = Quarter();
  turned.m_angle = kPi / 2;
  // RotatePoint gives the place where the unturned point (50, -20) appears on the screen, so the
  // drag must end as the first case above does. The tolerance of 1 covers rounding to whole units
  // on the way there and back.
  const CPoint shown = turned.RotatePoint(50, -20);
  turned.MoveHandleTo(1, shown, nullptr);
  EXPECT_NEAR(turned.m_position.top, -20, 1);
  EXPECT_NEAR(turned.m_position.left, -10, 1);
  EXPECT_NEAR(turned.m_position.right, 110, 1);
}

// Turning the sector

TEST(DrawCircleRotate, AngleHandlesTurnTheSectorOrChangeItsSpan) {
  // The new angle comes from the pointer's offset from the centre (50, 50): (80, 20) is 30 right
  // and 30 up, thus pi/4. Handle 9 shifts both angles by the same amount, so the end becomes pi/4
  // + pi/2; handle 10 moves the end alone. Points left of the centre give angles past pi/2, and
  // below right gives -pi/4 rather than 7 * pi/4, which puts the end before the start. With no
  // horizontal offset the call leaves the sector alone.
  const struct {
    const char* name;
    int handle;
    CPoint point;
    double start, end;
  } cases[] = {
      {"start to pi/4 keeps the span", 9, {80, 20}, kPi / 4, 3 * kPi / 4},
      {"end to pi/4", 10, {80, 20}, 0, kPi / 4},
      {"left of the centre", 9, {20, 20}, 3 * kPi / 4, 5 * kPi / 4},
      {"straight left", 10, {10, 50}, 0, kPi},
      {"below and right", 10, {80, 80}, 0, -kPi / 4},
      {"straight above: nothing", 9, {50, 10}, 0, kPi / 2},
      {"another handle: nothing", 4, {80, 20}, 0, kPi / 2},
  };
  for (const auto& c : cases) {
    CDrawCircle sector = Quarter();
    sector.RotateByHandle(c.point, CPoint(97, 50), c.handle);
    EXPECT_NEAR(sector.m_dStartAngle, c.start, 1e-12) << c.name;
    EXPECT_NEAR(sector.m_dEndAngle, c.end, 1e-12) << c.name;
    // Turning by a handle rewrites the start and end angles; the object's own rotation is a
    // separate value and must stay untouched.
    EXPECT_EQ(sector.m_angle, 0.0) << c.name;
  }
  CDrawCircle sector = Quarter();
  sector.RotateByHandle(CPoint(80, 20), CPoint(50, 7), 9);
  EXPECT_EQ(sector.m_dStartAngle, 0.0) << "a press straight above the centre turns nothing";
}

TEST(DrawCircleRotate, TheSelectionToolComparesThePressPointInLogicalCoordinates) {
  // At zoom 0.5 client x 100 is logical x 200. The sector's centre is at
  // logical x 100 and its start handle at logical (199, 29), client (100, 15):
  // a press there lies at client x 100, the centre's logical x, but not
  // above the centre, and must turn the sector.
  mensura::test::EnsureGuiEnvironment();
  mensura::test::ViewHost host;
  host.doc->m_zoom = 0.5;
  auto* sector = new CDrawCircle(CRect(-100, 0, 300, 400), 10, 1.04, 1.04 + kPi / 2);
  host.doc->m_objects.AddTail(sector);
  host.view->SelectGraphic(sector, FALSE);
  // Guards the setup: if the handle moved, the press below would miss it or no longer share its
  // client x with the centre's logical x, and the test would prove nothing.
  ASSERT_EQ(sector->GetHandle(9), CPoint(199, 29));
  host.Press(CPoint(100, 15));
  // The tool has to have picked the start handle, or the move would drag something else.
  ASSERT_EQ(CDrawTool::s_dragHandle, 9);
  host.Move(CPoint(150, 100), Qt::LeftButton);  // logical (300, 200): straight right of the centre
  host.Release(CPoint(150, 100));
  // The pointer ends level with the centre, at angle 0, so the start drops by 1.04 and the end
  // with it, from 1.04 + pi/2 to pi/2.
  EXPECT_NEAR(sector->m_dStartAngle, 0.0, 1e-12);
  EXPECT_NEAR(sector->m_dEndAngle, kPi / 2, 1e-12);
  EXPECT_EQ(sector->m_angle, 0.0);
}

// Hit test and region

TEST(DrawCircleHitTest, TheBoundingSquareIsHitNotOnlyTheRing) {
  // Queries are rectangles without their right and bottom edges, so one starting at x = 100 only
  // touches the square and needs the margin to hit. The turned cases use a 100 x 20 box about (50,
  // 50): after a quarter turn it covers x 40 to 60 and y 0 to 100.
  const struct {
    const char* name;
    CRect sector, query;
    double angle;
    bool hit;
  } cases[] = {
      {"centre of the hole", {0, 0, 100, 100}, {50, 50, 51, 51}, 0.0, true},
      {"a corner outside the circle", {0, 0, 100, 100}, {2, 2, 3, 3}, 0.0, true},
      {"beyond the square", {0, 0, 100, 100}, {110, 110, 120, 120}, 0.0, false},
      {"within the margin of one unit", {0, 0, 100, 100}, {100, 50, 101, 51}, 0.0, true},
      {"a flat sector gets the pen's margin", {0, 50, 100, 51}, {40, 53, 41, 54}, 0.0, true},
      {"turned: the long side stands up", {0, 40, 100, 60}, {48, 5, 52, 6}, kPi / 2, true},
      {"turned: the old ends are empty", {0, 40, 100, 60}, {5, 48, 6, 52}, kPi / 2, false},
  };
  for (const auto& c : cases) {
    CDrawCircle sector(c.sector, 10, 0, kPi);
    sector.m_angle = c.angle;
    EXPECT_EQ(sector.Intersects(c.query) != FALSE, c.hit) << c.name;
  }
}

TEST(DrawCircleRegion, RegionIsTheFullEllipseInImageCoordinates) {
  CDrawCircle sector(CRect(130, 140, 170, 180), 10, 0, kPi / 2);
  // With the origin at the sector's corner, the region is expected from 0 to 40 instead of 130 to
  // 170 and 140 to 180.
  sector.SetOrigin(CPoint(130, 140));
  CExtRegion region;
  ASSERT_TRUE(sector.GetRegion(region));
  const Hrlregion* rl = region.GetRL();
  ASSERT_NE(rl, nullptr);
  // An inside-out rectangle counts as empty, and UnionRect ignores empty ones, so the first run
  // sets the bounds.
  CRect bounds(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  int pixels = 0;
  for (const Hrun& run : rl->runs) {
    // The last column of a run belongs to it, hence the + 1 here and in the pixel count: columns 3
    // to 5 are three pixels.
    bounds.UnionRect(bounds, CRect(run.colBegin, run.row, run.colEnd + 1, run.row + 1));
    pixels += run.colEnd - run.colBegin + 1;
  }
  EXPECT_NEAR(bounds.left, 0, 1);
  EXPECT_NEAR(bounds.top, 0, 1);
  EXPECT_NEAR(bounds.right, 40, 1);
  EXPECT_NEAR(bounds.bottom, 40, 1);
  // The disc has about 1257 pixels, the quarter ring only about 236, far outside the tolerance of
  // 40.
  EXPECT_NEAR(pixels, kPi * 20 * 20, 40) << "the whole disc, not the ring sector";
}

// Archive

TEST(DrawCircleArchive, OnlyTheBaseFieldsAndTheTypeAreStored) {
  // Ring width, angles and divisions all differ from the defaults, so finding the defaults after
  // the load proves that they were not stored.
  CDrawCircle sector(CRect(-5, 7, 105, 117), 33, 0.5, 2.0);
  sector.m_nDivisions = 9;
  sector.m_angle = 0.25;
  const std::vector<BYTE> fields = StoreFields(sector);
  // The base fields take 66 bytes and the type two more; index 66 is the low byte of the type.
  ASSERT_EQ(fields.size(), 66u + 2);
  EXPECT_EQ(fields[66], GO_CIRCLE);
  // Unlike StoreFields, this round trip also has to restore the class, which the cast and the
  // class name check.
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(&sector));
  auto* loaded = dynamic_cast<CDrawCircle*>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, "CDrawCircle");
  EXPECT_EQ(loaded->m_type, GO_CIRCLE);
  EXPECT_EQ(loaded->m_position, CRect(-5, 7, 105, 117));
  EXPECT_EQ(loaded->m_angle, 0.25);
  EXPECT_EQ(loaded->m_nRingWidth, 10);
  EXPECT_EQ(loaded->m_dStartAngle, 0.0);
  EXPECT_EQ(loaded->m_dEndAngle, 0.0);
  EXPECT_EQ(loaded->m_nDivisions, 5);
}

TEST(DrawCircleArchive, ARefusedLoadChangesNothing) {
  const std::vector<BYTE> good = StoreFields(*std::make_unique<CDrawCircle>(CRect(1, 2, 3, 4), 10, 0, 1));
  // Tries each shorter length, from no bytes to 67 of the 68. At 66 and 67 the base fields are
  // complete and only the type is cut, so a load that assigned them before reading the type would
  // fail here.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<BYTE> cut(good.begin(), good.begin() + n);
    CDrawCircle target = Quarter();
    target.m_angle = 0.5;
    // The file reads straight from the buffer of cut, which therefore has to outlive both the file
    // and the archive. The cast only satisfies the constructor, as loading does not write.
    CMemFile file(const_cast<BYTE*>(cut.data()), static_cast<UINT>(cut.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(target.Serialize(ar), CArchiveException) << n;
    EXPECT_EQ(target.m_position, CRect(0, 0, 100, 100)) << n;
    EXPECT_EQ(target.m_angle, 0.5) << n;
    EXPECT_EQ(target.m_type, GO_CIRCLE) << n;
  }
}

}  // namespace
