// The rectangle object: what each type draws (through the recording
// context), its handles, the roundness handle, hit tests by region, marker
// lines and the archive form of every kind.
#include <gtest/gtest.h>
#include <mensura/korvovis/region.h>
#include <mensura/platform/gdi_qt.h>
#include <mensura/platform/test_seams.h>

#include <QColor>
#include <QImage>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

#include "obj_test_support.h"

namespace {

using mensura::test::LoadObject;
using mensura::test::MakeRecordingDC;
using mensura::test::StoreObject;

// The type is set after construction, so an object of whatever type keeps the constructor's
// defaults, such as a roundness of 160 x 160 and a marker length of 10. The caller owns the
// result; many tests use it as a temporary that lives for a single statement.
std::unique_ptr<CDrawRect> MakeRect(const CRect& r, int type) {
  auto obj = std::make_unique<CDrawRect>(r);
  obj->m_type = type;
  return obj;
}

TEST(DrawRect, NewRectangleIsAPlainRectangleWithRoundCorners) {
  const CDrawRect obj(CRect(0, 0, 10, 10));
  EXPECT_EQ(obj.m_type, GO_RECT);
  EXPECT_EQ(obj.m_roundness, CPoint(160, 160));
  EXPECT_EQ(obj.m_markLength, 10);
  EXPECT_EQ(obj.m_markCount, 0);
  // The default constructor gives no roundness, unlike the one that takes a rectangle, but it sets
  // the same marker length.
  const CDrawRect byName;
  EXPECT_EQ(byName.m_roundness, CPoint(0, 0));
  EXPECT_EQ(byName.m_markLength, 10);
}

// Drawing

TEST(DrawRectDraw, ShapesAreDrawnOnTheStoredRectangle) {
  auto dc = MakeRecordingDC();
  // Unnormalised rectangles are drawn as stored.
  for (int type : {GO_RECT, GO_ROTRECT}) {
    // The context is shared by all the cases, so its records are cleared before each one;
    // otherwise HasCall could match a call left by an earlier shape.
    dc->ClearRecords();
    MakeRect(CRect(50, 40, 10, 20), type)->Draw(dc.get());
    EXPECT_TRUE(dc->HasCall("Rectangle", {50, 40, 10, 20})) << dc->Dump();
  }
  dc->ClearRecords();
  MakeRect(CRect(10, 20, 50, 40), GO_ELLIPSE)->Draw(dc.get());
  EXPECT_TRUE(dc->HasCall("Ellipse", {10, 20, 50, 40})) << dc->Dump();
  dc->ClearRecords();
  // The last two expected arguments are the constructor's default roundness, passed on unchanged
  // because the 240 x 220 frame is larger than it.
  MakeRect(CRect(10, 20, 250, 240), GO_ROUNDRECT)->Draw(dc.get());
  EXPECT_TRUE(dc->HasCall("RoundRect", {10, 20, 250, 240, 160, 160})) << dc->Dump();
  dc->ClearRecords();
  MakeRect(CRect(10, 20, 50, 40), GO_POLY)->Draw(dc.get());
  EXPECT_TRUE(dc->Records().empty()) << "a type without a shape here draws nothing";
}

// The expected points follow the side an end lies on, not whether it is the start. On each axis
// the lower coordinate moves up by (width + 1) / 2 and the higher one down by width / 2, in
// integers. With width 3, 10 becomes 12 and 110 becomes 109; with width 1 only the lower one
// moves, from 10 to 11. The second case swaps the ends and must give the same two points in
// reverse.
TEST(DrawRectDraw, LineIsInsetByHalfThePenWidth) {
  const struct {
    CRect rect;
    int width;
    CPoint from, to;
  } cases[] = {
      {CRect(10, 10, 110, 60), 3, CPoint(12, 12), CPoint(109, 59)},
      {CRect(110, 60, 10, 10), 3, CPoint(109, 59), CPoint(12, 12)},
      {CRect(10, 60, 110, 10), 4, CPoint(12, 58), CPoint(108, 12)},
      {CRect(10, 10, 110, 60), 1, CPoint(11, 11), CPoint(110, 60)},
  };
  for (const auto& c : cases) {
    auto obj = MakeRect(c.rect, GO_LINE);
    obj->m_pen.lopnWidth = POINT{c.width, c.width};
    auto dc = MakeRecordingDC();
    obj->Draw(dc.get());
    EXPECT_EQ(dc->Count("LineTo"), 1);
    EXPECT_TRUE(dc->HasLine(c.from, c.to)) << dc->Dump();
  }
  // A horizontal/vertical line is not inset.
  auto hv = MakeRect(CRect(10, 10, 110, 10), GO_HVLINE);
  // A pen of 3 would shift both ends of a GO_LINE, so the unchanged end points show that this type
  // takes another path.
  hv->m_pen.lopnWidth = POINT{3, 3};
  auto dc = MakeRecordingDC();
  hv->Draw(dc.get());
  EXPECT_TRUE(dc->HasLine(CPoint(10, 10), CPoint(110, 10))) << dc->Dump();
}

// The odd size pins down the rounding of the centre: 41 / 2 gives 20 and 21 / 2 gives 10. The
// count of four rules out further lines, which the HasLine checks alone would let through.
TEST(DrawRectDraw, CrossDrawsBothDiagonalsAndBothCentreLines) {
  auto dc = MakeRecordingDC();
  MakeRect(CRect(0, 0, 41, 21), GO_CROSS)->Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), 4);
  EXPECT_TRUE(dc->HasLine(CPoint(0, 0), CPoint(41, 21)));
  EXPECT_TRUE(dc->HasLine(CPoint(41, 0), CPoint(0, 21)));
  EXPECT_TRUE(dc->HasLine(CPoint(41, 10), CPoint(0, 10)));
  EXPECT_TRUE(dc->HasLine(CPoint(20, 0), CPoint(20, 21))) << dc->Dump();
}

// The axis points are stored relative to m_origin, so (5, 10) is drawn at (105, 110) and (95, 10)
// at (195, 110). The rectangle itself is already in drawing coordinates and gets no offset.
TEST(DrawRectDraw, RakeDrawsItsAxisAtTheOriginThenItsRectangle) {
  auto obj = MakeRect(CRect(100, 100, 200, 150), GO_RAKE);
  obj->m_origin = CPoint(100, 100);
  obj->m_axisStart = CPoint(5, 10);
  obj->m_axisEnd = CPoint(95, 10);
  auto dc = MakeRecordingDC();
  obj->Draw(dc.get());
  ASSERT_EQ(dc->Records().size(), 3u) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(105, 110), CPoint(195, 110)));
  // The rectangle has to be the last record, so the order of drawing is checked as well as the
  // content.
  EXPECT_EQ(dc->Records().back().name, "Rectangle");
  EXPECT_EQ(dc->Count("Polygon"), 0) << "search lines belong to the tracker";
}

// A switch that is off selects a null pen or null brush instead of skipping the shape: each case
// still records exactly one call, and only the style in its state changes. The colour is compared
// only while the switch is on, since it has no meaning for a null style.
TEST(DrawRectDraw, PenAndBrushFollowTheirSwitches) {
  auto obj = MakeRect(CRect(0, 0, 50, 50), GO_RECT);
  obj->m_pen = LOGPEN{PS_SOLID, {2, 2}, 0x00010203};
  obj->m_brush = LOGBRUSH{BS_SOLID, 0x00040506, 0};
  const struct {
    int penOn, brushOn;
    UINT penStyle, brushStyle;
  } cases[] = {{1, 1, PS_SOLID, BS_SOLID}, {0, 1, PS_NULL, BS_SOLID}, {1, 0, PS_SOLID, BS_NULL}};
  for (const auto& c : cases) {
    obj->m_penOn = c.penOn;
    obj->m_brushOn = c.brushOn;
    auto dc = MakeRecordingDC();
    obj->Draw(dc.get());
    // This has to be an ASSERT, because the next line indexes the first record.
    ASSERT_EQ(dc->Records().size(), 1u);
    const DrawState& s = dc->Records()[0].state;
    EXPECT_EQ(s.pen.lopnStyle, c.penStyle);
    EXPECT_EQ(s.brush.lbStyle, c.brushStyle);
    if (c.penOn) {
      EXPECT_EQ(s.pen.lopnColor, 0x00010203u);
    }
    if (c.brushOn) {
      EXPECT_EQ(s.brush.lbColor, 0x00040506u);
    }
  }
}

TEST(DrawRectDraw, ABrushThatCannotBeMadeDrawsNothing) {
  auto obj = MakeRect(CRect(0, 0, 50, 50), GO_RECT);
  // 77 is none of the BS_ styles, so no brush can be created from it. Draw must then give up
  // before the shape, without leaving even an outline made with the pen.
  obj->m_brush.lbStyle = 77;
  auto dc = MakeRecordingDC();
  obj->Draw(dc.get());
  EXPECT_TRUE(dc->Records().empty()) << dc->Dump();
}

TEST(DrawRectDraw, RotatedShapeIsDrawnUnderItsTransformWhichIsThenRestored) {
  auto obj = MakeRect(CRect(0, 0, 100, 40), GO_ROTRECT);
  obj->m_angle = 0.5;
  auto dc = MakeRecordingDC();
  // GetXForm below is asked without a context, so a matching eDx also shows that this viewport
  // origin is not folded into the world transform.
  dc->SetViewportOrg(7, 9);
  obj->Draw(dc.get());
  ASSERT_EQ(dc->Records().size(), 1u);
  XFORM expected;
  obj->GetXForm(expected);
  const XFORM& used = dc->Records()[0].state.world;
  EXPECT_FLOAT_EQ(used.eM12, expected.eM12);
  EXPECT_FLOAT_EQ(used.eDx, expected.eDx);
  // The context belongs to the caller and is used for further objects, so Draw has to put the
  // identity back; a transform left behind would turn whatever is drawn next.
  XFORM after;
  dc->GetWorldTransform(&after);
  EXPECT_EQ(after.eM11, 1.0f);
  EXPECT_EQ(after.eM12, 0.0f);
  EXPECT_EQ(after.eDx, 0.0f);
}

// DrawOutline ignores the object's own settings: the brush is null although m_brushOn is 1, and
// eM12 stays 0 although the angle is 0.7. A line is outlined by its bounding rectangle, not by a
// line.
TEST(DrawRectDraw, OutlineIsUnfilledAndUnturned) {
  const struct {
    int type;
    const char* call;
  } cases[] = {{GO_ELLIPSE, "Ellipse"}, {GO_ROUNDRECT, "RoundRect"}, {GO_RECT, "Rectangle"}, {GO_LINE, "Rectangle"}};
  for (const auto& c : cases) {
    auto obj = MakeRect(CRect(10, 20, 50, 40), c.type);
    obj->m_angle = 0.7;
    obj->m_brushOn = 1;
    obj->m_brush.lbStyle = BS_SOLID;
    auto dc = MakeRecordingDC();
    obj->DrawOutline(dc.get());
    ASSERT_EQ(dc->Records().size(), 1u) << c.call;
    const DrawRecord& r = dc->Records()[0];
    EXPECT_EQ(r.name, c.call);
    EXPECT_EQ(r.args[0], 10);
    EXPECT_EQ(r.state.brush.lbStyle, BS_NULL) << c.call;
    EXPECT_EQ(r.state.world.eM12, 0.0f) << c.call;
  }
}

// Marker lines

TEST(DrawRectMarkers, MarkersCrossTheEdgeAtTheOriginAndFollowIt) {
  auto obj = MakeRect(CRect(100, 200, 300, 200), GO_MARKLINES);
  obj->m_origin = CPoint(100, 200);
  const float xs[] = {20.5f, 60.5f};
  const float ys[] = {0.5f, 0.5f};
  obj->SetMarkerLines(2, xs, ys, 0.0);  // a horizontal edge: markers run vertically
  ASSERT_EQ(obj->m_markCount, 2);
  // Marker coordinates are relative to the origin and are truncated after the sum: 100 + 20.5
  // gives 120. The marker length of 10 counts to either side of the edge, so the marker runs from
  // 190 to 210 and is 20 long in all.
  EXPECT_EQ(CPoint(obj->m_markStarts[0]), CPoint(120, 190));
  EXPECT_EQ(CPoint(obj->m_markEnds[0]), CPoint(120, 210));
  auto dc = MakeRecordingDC();
  obj->Draw(dc.get());
  EXPECT_TRUE(dc->HasLine(CPoint(120, 190), CPoint(120, 210))) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(160, 190), CPoint(160, 210)));
  // After a pan the markers are recomputed from the new origin.
  obj->m_origin = CPoint(110, 190);
  dc->ClearRecords();
  obj->Draw(dc.get());
  // Only the origin was changed, not the rectangle and not the marker coordinates: 110 + 20.5
  // gives 130, and 190 + 0.5 with 10 to either side gives 180 and 200. Draw must therefore keep
  // the relative coordinates and not rely on the end points computed by SetMarkerLines.
  EXPECT_TRUE(dc->HasLine(CPoint(130, 180), CPoint(130, 200))) << dc->Dump();
}

TEST(DrawRectMarkers, ArrowheadOpensAtTheStartOfTheLine) {
  // A horizontal line from (0, 0) to (100, 0): base 18.79 along it, wings 6.84 to either side.
  auto obj = MakeRect(CRect(0, 0, 100, 0), GO_MARKLINES);
  // With a pen width of 0, half the pen width is 0 too, so the expected points need no allowance
  // for an inset.
  obj->m_pen.lopnWidth = POINT{0, 0};
  auto dc = MakeRecordingDC();
  obj->Draw(dc.get());
  EXPECT_TRUE(dc->HasLine(CPoint(0, 0), CPoint(100, 0))) << dc->Dump();
  // The offsets are 20 cos 20° = 18.79 and 20 sin 20° = 6.84. Both are truncated toward zero,
  // which is why the wings lie at 6 and -6; rounding down would put the second one at -7.
  EXPECT_TRUE(dc->HasLine(CPoint(0, 0), CPoint(18, 6))) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(18, 6), CPoint(18, -6)));
  EXPECT_TRUE(dc->HasLine(CPoint(18, -6), CPoint(0, 0)));
  EXPECT_EQ(dc->Count("Polygon"), 0) << "open, not filled";
  // Vertical: the other branch of the computation.
  obj->m_position = CRect(0, 0, 0, 100);
  dc->ClearRecords();
  obj->Draw(dc.get());
  // For the vertical line the two offsets change places: 18 now runs along y and the wings spread
  // along x.
  EXPECT_TRUE(dc->HasLine(CPoint(0, 0), CPoint(6, 18))) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(6, 18), CPoint(-6, 18)));
}

// A line whose ends coincide has no direction from which an arrowhead could be computed. The
// expected count is the three markers plus the line itself; an arrowhead would add three more
// sides.
TEST(DrawRectMarkers, SinglePointLineDrawsMarkersButNoArrowhead) {
  auto obj = MakeRect(CRect(50, 50, 50, 50), GO_MARKLINES);
  obj->m_pen.lopnWidth = POINT{0, 0};
  const float xs[] = {1.5f, 2.5f, 3.5f};
  const float ys[] = {1.5f, 2.5f, 3.5f};
  obj->SetMarkerLines(3, xs, ys, 0.3);
  auto dc = MakeRecordingDC();
  obj->Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), 3 + 1) << dc->Dump();
}

TEST(DrawRectMarkers, TableOnlyGrowsAndOtherTypesIgnoreIt) {
  auto obj = MakeRect(CRect(0, 0, 10, 10), GO_MARKLINES);
  const float xs[] = {1, 2, 3, 4, 5};
  const float ys[] = {1, 2, 3, 4, 5};
  obj->SetMarkerLines(5, xs, ys, 0.0);
  // The address is taken while the table holds five entries. Going down to 2 must lower only the
  // count and not the capacity, so that the later 4 still fits into the same memory.
  const POINT* starts = obj->m_markStarts;
  obj->SetMarkerLines(2, xs, ys, 0.0);
  EXPECT_EQ(obj->m_markCount, 2);
  obj->SetMarkerLines(4, xs, ys, 0.0);
  EXPECT_EQ(obj->m_markCount, 4);
  EXPECT_EQ(obj->m_markStarts, starts) << "no reallocation while the table is large enough";
  obj->SetMarkerLines(3, nullptr, ys, 0.0);
  EXPECT_EQ(obj->m_markCount, 4) << "missing coordinates change nothing";

  // The same call on a type other than GO_MARKLINES must not even allocate the table.
  auto rect = MakeRect(CRect(0, 0, 10, 10), GO_RECT);
  rect->SetMarkerLines(5, xs, ys, 0.0);
  EXPECT_EQ(rect->m_markCount, 0);
  EXPECT_EQ(rect->m_markStarts, nullptr);
}

// Handles

TEST(DrawRectHandles, CountsByType) {
  // Eight handles are the corners and edge centres. The ninth turns the object, or sets the
  // roundness for GO_ROUNDRECT. Lines have only their two ends, and a cross cannot be grabbed at
  // all.
  const struct {
    int type, count;
  } cases[] = {{GO_CROSS, 0},   {GO_LINE, 2},      {GO_HVLINE, 2}, {GO_MARKLINES, 2}, {GO_ROTRECT, 9}, {GO_RAKE, 9},
               {GO_ELLIPSE, 9}, {GO_ROUNDRECT, 9}, {GO_RECT, 8},   {GO_BITMAP, 8},    {GO_TEXT, 8}};
  for (const auto& c : cases) EXPECT_EQ(MakeRect(CRect(0, 0, 10, 10), c.type)->GetHandleCount(), c.count) << c.type;
}

TEST(DrawRectHandles, SpecialHandlePoints) {
  // The rotation handle sits 15 above the middle of the top edge: x is 100 / 2 = 50 and y is 0 -
  // 15.
  EXPECT_EQ(MakeRect(CRect(0, 0, 100, 40), GO_ROTRECT)->GetHandle(9), CPoint(50, -15));
  EXPECT_EQ(MakeRect(CRect(100, 40, 0, 0), GO_ELLIPSE)->GetHandle(9), CPoint(50, -15))
      << "from the normalised rectangle";
  // The roundness handle lies half the roundness in from the bottom-right corner: 300 - 160 / 2 =
  // 220 and 200 - 160 / 2 = 120.
  EXPECT_EQ(MakeRect(CRect(0, 0, 300, 200), GO_ROUNDRECT)->GetHandle(9), CPoint(220, 120));
  EXPECT_EQ(MakeRect(CRect(5, 6, 70, 80), GO_LINE)->GetHandle(1), CPoint(5, 6));
  // Handle 2 depends on the type: for a line it is the second end, for a rectangle the middle of
  // the top edge, with x = (5 + 70) / 2 = 37.
  EXPECT_EQ(MakeRect(CRect(5, 6, 70, 80), GO_LINE)->GetHandle(2), CPoint(70, 80));
  EXPECT_EQ(MakeRect(CRect(5, 6, 70, 80), GO_RECT)->GetHandle(2), CPoint(37, 6));
}

// The rectangle of a line stores its direction, so moving an end past the other must leave it
// inverted; normalising it would swap the ends or flip the slope.
TEST(DrawRectHandles, LineEndHandleMovesTheBottomRightCorner) {
  auto obj = MakeRect(CRect(5, 6, 70, 80), GO_LINE);
  obj->MoveHandleTo(2, CPoint(-3, -4), nullptr);
  EXPECT_EQ(obj->m_position, CRect(5, 6, -3, -4));
  obj->MoveHandleTo(1, CPoint(1, 2), nullptr);
  EXPECT_EQ(obj->m_position, CRect(1, 2, -3, -4));
}

// MoveHandleTo leaves both the rectangle and the angle alone for handle 9 of these types, so
// whoever handles the drag has to set the angle separately.
TEST(DrawRectHandles, RotationHandleDoesNotResize) {
  for (int type : {GO_ROTRECT, GO_RAKE, GO_ELLIPSE}) {
    auto obj = MakeRect(CRect(0, 0, 100, 40), type);
    obj->MoveHandleTo(9, CPoint(300, 300), nullptr);
    EXPECT_EQ(obj->m_position, CRect(0, 0, 100, 40)) << type;
    EXPECT_EQ(obj->m_angle, 0.0);
  }
}

// The roundness is twice the distance from the pointer to the right and bottom edges: at (80, 40)
// it is 2 * (101 - 80) = 42 and 2 * (61 - 40) = 42. The pointer is first held between the centre
// and the last pixel inside, which limits the result to 2 x 2 at the corner and 102 x 62 at the
// centre.
TEST(DrawRectHandles, RoundnessHandleSpansFromTheCornerToThePointer) {
  const struct {
    const char* name;
    CPoint to;
    CPoint roundness;
  } cases[] = {
      {"beyond the bottom-right corner", CPoint(500, 500), CPoint(2, 2)},
      {"inside", CPoint(80, 40), CPoint(42, 42)},
      {"at the centre", CPoint(50, 30), CPoint(102, 62)},
      {"toward the top-left", CPoint(-20, -20), CPoint(102, 62)},
  };
  for (const auto& c : cases) {
    auto obj = MakeRect(CRect(0, 0, 101, 61), GO_ROUNDRECT);
    obj->MoveHandleTo(9, c.to, nullptr);
    EXPECT_EQ(obj->m_roundness, c.roundness) << c.name;
    EXPECT_EQ(obj->m_position, CRect(0, 0, 101, 61)) << c.name;
  }
  // A turned rectangle takes the pointer in its own frame: below the turned
  // shape is beyond its right edge.
  auto obj = MakeRect(CRect(0, 0, 101, 61), GO_ROUNDRECT);
  obj->m_angle = 1.5707963;
  // The pointer is 170 below the centre at about (50, 30). Turned back by a quarter turn, it lies
  // 170 to the right of it, far beyond the edge at 101, so the width is held at its minimum of 2.
  obj->MoveHandleTo(9, CPoint(50, 200), nullptr);
  EXPECT_EQ(obj->m_roundness.x, 2);
}

// Hit tests

TEST(DrawRectIntersects, EllipsesAndRoundedCornersAreHitByTheirRegion) {
  // A 1 x 1 query in the corner of the bounding box, outside the curve.
  const CRect corner(3, 3, 4, 4);
  // The pixel is about 66 from the centre of a circle of radius 50. In the round rectangle below,
  // the corner arc has radius 80 about (80, 80) and the pixel is about 109 away from that centre.
  EXPECT_FALSE(MakeRect(CRect(0, 0, 100, 100), GO_ELLIPSE)->Intersects(corner));
  EXPECT_TRUE(MakeRect(CRect(0, 0, 100, 100), GO_RECT)->Intersects(corner));
  EXPECT_TRUE(MakeRect(CRect(0, 0, 100, 100), GO_ELLIPSE)->Intersects(CRect(50, 50, 51, 51)));
  EXPECT_FALSE(MakeRect(CRect(0, 0, 200, 200), GO_ROUNDRECT)->Intersects(corner));
  // This query touches the straight part of the top edge, which runs between the two corner arcs
  // from x = 80 to 120.
  EXPECT_TRUE(MakeRect(CRect(0, 0, 200, 200), GO_ROUNDRECT)->Intersects(CRect(100, 2, 101, 3)));
}

// Most misses lie inside the bounding box, so a plain rectangle test would fail them. On the
// shallow line, for example, y is 1 at x = 10, so the probe at (10, 12) is 11 below the line but
// still inside the box of height 20.
TEST(DrawRectIntersects, LinesAreHitAlongTheDiagonalTheyRun) {
  const struct {
    const char* name;
    CRect line;
    CPoint probe;
    bool hit;
  } cases[] = {
      {"falling, on the line", CRect(0, 0, 100, 100), CPoint(50, 50), true},
      {"falling, near its end", CRect(0, 0, 100, 100), CPoint(90, 91), true},
      {"falling, off the line", CRect(0, 0, 100, 100), CPoint(90, 10), false},
      {"falling, dragged backwards", CRect(100, 100, 0, 0), CPoint(10, 10), true},
      {"rising, on the line", CRect(100, 0, 0, 100), CPoint(90, 10), true},
      {"rising, off the line", CRect(100, 0, 0, 100), CPoint(10, 10), false},
      {"rising, dragged the other way", CRect(0, 100, 100, 0), CPoint(10, 90), true},
      {"horizontal, a pixel beside", CRect(0, 50, 100, 50), CPoint(50, 51), true},
      {"horizontal, near its start", CRect(0, 50, 100, 50), CPoint(5, 50), true},
      {"horizontal, near its end", CRect(0, 50, 100, 50), CPoint(97, 49), true},
      {"horizontal, far beside", CRect(0, 50, 100, 50), CPoint(50, 70), false},
      {"horizontal, beyond its end", CRect(0, 50, 100, 50), CPoint(110, 50), false},
      {"vertical, near its top", CRect(30, 0, 30, 100), CPoint(31, 4), true},
      {"vertical, beside", CRect(30, 0, 30, 100), CPoint(40, 50), false},
      {"shallow, near its start", CRect(0, 0, 200, 20), CPoint(10, 1), true},
      {"shallow, below its start", CRect(0, 0, 200, 20), CPoint(10, 12), false},
  };
  for (const auto& c : cases) {
    for (int type : {GO_LINE, GO_MARKLINES}) {
      auto obj = MakeRect(c.line, type);
      // Intersects returns a BOOL, where any nonzero value means a hit, so it is reduced to a bool
      // before being compared.
      EXPECT_EQ(obj->Intersects(CRect(c.probe, CSize(1, 1))) != FALSE, c.hit) << c.name << ", type " << type;
    }
  }
}

TEST(DrawRectIntersects, TypesWithoutARegionHereAreNeverHit) {
  // The query lies in the middle of the rectangle, so a miss can only come from the type. The
  // types in the second list are hit anywhere in their rectangle, even those drawn as lines.
  const int never[] = {GO_POLY, GO_CIRCLE, 7, 8, 9};
  for (int type : never) EXPECT_FALSE(MakeRect(CRect(0, 0, 100, 100), type)->Intersects(CRect(50, 50, 51, 51))) << type;
  const int byRectangle[] = {GO_RECT, GO_ROTRECT, GO_RAKE, GO_CROSS, GO_HVLINE, GO_BITMAP, GO_TEXT};
  for (int type : byRectangle)
    EXPECT_TRUE(MakeRect(CRect(0, 0, 100, 100), type)->Intersects(CRect(50, 50, 51, 51))) << type;
}

TEST(DrawRectIntersects, RotationAndThinShapes) {
  auto obj = MakeRect(CRect(0, 0, 100, 20), GO_ROTRECT);
  obj->m_angle = 1.5707963;  // upright about (50, 10)
  // Upright, the bar covers about x 40 to 60 and y -40 to 60. This point is inside only after the
  // turn, and the next one was inside only before it.
  EXPECT_TRUE(obj->Intersects(CRect(50, 50, 51, 51)));
  EXPECT_FALSE(obj->Intersects(CRect(90, 10, 91, 11)));
  // A zero-height rectangle gets a margin of the pen width plus 2.
  auto flat = MakeRect(CRect(0, 50, 100, 50), GO_RECT);
  flat->m_pen.lopnWidth = POINT{1, 1};
  // The margin here is 1 + 2 = 3, so the flat rectangle is hit from about y = 47 to 53: row 52 is
  // within it and row 56 is not.
  EXPECT_TRUE(flat->Intersects(CRect(10, 52, 11, 53)));
  EXPECT_FALSE(flat->Intersects(CRect(10, 56, 11, 57)));
}

// A rubber band over a mark as tall as an archive allows (2^28 rows) is
// answered from the mark's outline, not from its rows one by one (which took
// minutes): it meets the mark, and misses it where only the outline's corners
// lie.
TEST(DrawRectIntersects, RubberBandsOverTheTallestMarksMeetAndMissAsTheirShape) {
  constexpr int kTall = 1 << 28;
  const CRect frame(0, 0, 40000, kTall);
  // The band takes a twentieth of the frame in each direction. Scaled to a frame of size 1, its
  // inner corner (0.05, 0.05) is 0.64 from the centre of an ellipse of radius 0.5, so the whole
  // band misses the shape.
  const CRect topLeft(0, 0, 2000, kTall / 20);
  const CRect topRight(36000, 0, 40000, kTall / 10);
  const struct {
    const char* name;
    int type;
    CRect meets, misses;
  } cases[] = {
      {"ellipse", GO_ELLIPSE, CRect(19000, 0, 21000, kTall), topLeft},
      {"round rect", GO_ROUNDRECT, CRect(0, kTall / 2, 10, kTall / 2 + 10), topLeft},
      {"line", GO_LINE, CRect(0, 0, 40000, 100), topRight},
  };
  for (const auto& c : cases) {
    auto mark = MakeRect(frame, c.type);
    // Half the frame in each direction gives corner arcs with a quarter of the frame as radius,
    // wide enough that the top-left band stays outside them: 0.28 from the arc's centre against a
    // radius of 0.25.
    mark->m_roundness = CPoint(20000, kTall / 2);
    EXPECT_TRUE(mark->Intersects(frame)) << c.name;
    EXPECT_TRUE(mark->Intersects(c.meets)) << c.name;
    EXPECT_FALSE(mark->Intersects(c.misses)) << c.name;
    mark->m_angle = 0.3;  // turned, the band is turned back into the mark's frame
    EXPECT_TRUE(mark->Intersects(CRect(-kTall, -kTall, kTall, kTall))) << c.name;
  }
}

// Regions

struct RegionSummary {
  CRect bounds;  // of the pixels: left/top included, right/bottom excluded
  int pixels = 0;
};

// Runs include their last column, hence the + 1 for the bounds and for the pixel count. The count
// is right only if runs do not overlap, since a shared pixel would be added twice.
RegionSummary Summarise(const CExtRegion& region) {
  RegionSummary s;
  const Hrlregion* rl = region.GetRL();
  if (rl == nullptr) return s;
  // Starting from the inverted extremes lets the first run set all four sides. A run list without
  // runs would return these extremes with a pixel count of 0.
  s.bounds = CRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (const Hrun& run : rl->runs) {
    s.bounds.left = std::min(s.bounds.left, run.colBegin);
    s.bounds.right = std::max(s.bounds.right, run.colEnd + 1);
    s.bounds.top = std::min(s.bounds.top, run.row);
    s.bounds.bottom = std::max(s.bounds.bottom, run.row + 1);
    s.pixels += run.colEnd - run.colBegin + 1;
  }
  return s;
}

TEST(DrawRectRegion, RectanglesCoverThePixelsTheyAreDrawnOnInImageCoordinates) {
  // Region coordinates are the logical ones minus the origin: 110 - 100 = 10 and 220 - 200 = 20.
  // Both corner orders must give the same 4 x 3 = 12 pixels, so an inverted rectangle is
  // normalised on the way.
  for (int type : {GO_RECT, GO_ROTRECT}) {
    for (const CRect& logical : {CRect(110, 220, 114, 223), CRect(114, 223, 110, 220)}) {
      auto obj = MakeRect(logical, type);
      obj->m_origin = CPoint(100, 200);
      CExtRegion region;
      ASSERT_TRUE(obj->GetRegion(region)) << type;
      const RegionSummary s = Summarise(region);
      EXPECT_EQ(s.bounds, CRect(10, 20, 14, 23)) << type;
      EXPECT_EQ(s.pixels, 12) << type;
    }
  }
}

TEST(DrawRectRegion, ATurnedRectangleTurnsTheSameWayAsOnTheScreen) {
  // A long bar about (50, 50); a positive angle turns it clockwise on the
  // screen, so its right end goes down.
  auto obj = MakeRect(CRect(0, 48, 100, 52), GO_ROTRECT);
  obj->m_angle = 0.5;
  CExtRegion region;
  ASSERT_TRUE(obj->GetRegion(region));
  const Hrlregion* rl = region.GetRL();
  ASSERT_NE(rl, nullptr);
  const Hrun* rightmost = &rl->runs[0];
  for (const Hrun& run : rl->runs)
    if (run.colEnd > rightmost->colEnd) rightmost = &run;
  // The right end moves to about y = 50 + 50 sin 0.5 = 74. Turned the other way it would be near
  // 26, so a threshold of 60 tells the two directions apart.
  EXPECT_GT(rightmost->row, 60);
  EXPECT_NEAR(Summarise(region).pixels, 400, 20);
}

TEST(DrawRectRegion, ATurnedShapeStaysWhereItIsDrawnWhenItsRotationCentreIsElsewhere) {
  // Half a turn about (50, 5): the rectangle 0..20 x 0..10 is drawn at 80..100.
  auto obj = MakeRect(CRect(0, 0, 20, 10), GO_ROTRECT);
  obj->m_angle = 3.1415926;
  // About its own centre the rectangle would cover the same pixels after half a turn. About this
  // point x becomes 100 - x, which moves 0..20 to 80..100, while y keeps its range.
  obj->m_rotateCenter = CPoint(50, 5);
  CExtRegion region;
  ASSERT_TRUE(obj->GetRegion(region));
  const RegionSummary s = Summarise(region);
  EXPECT_GE(s.bounds.left, 79);
  EXPECT_LE(s.bounds.right, 102);
  EXPECT_NEAR(s.pixels, 200, 12);
}

// The region covers the pixels the mark paints: the shape filled on a
// raster context, compared pixel by pixel in image coordinates. Only pixels
// on the outline may differ between the two rasterisations.
TEST(DrawRectRegion, TurnedShapesCoverThePixelsTheyArePaintedOn) {
  const CPoint origin(15, 25);
  for (int type : {GO_ROTRECT, GO_ELLIPSE}) {
    for (const CPoint centre : {CPoint(95, 75), CPoint(140, 60)}) {  // the rectangle's centre, and off it
      auto obj = MakeRect(CRect(55, 55, 135, 95), type);
      obj->m_origin = origin;
      obj->m_angle = 0.6;
      obj->m_rotateCenter = centre;
      // With the pen on, the outline would paint pixels beyond the filled shape, and the
      // comparison is about the filling alone.
      obj->m_penOn = 0;
      obj->m_brushOn = 1;
      obj->m_brush = LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0};
      // The image has room for both turns: about (140, 60) the highest corner, (55, 55), lands
      // near (73, 8). A shape cut off at the edge would count as differing pixels.
      QImage picture(260, 220, QImage::Format_RGB32);
      picture.fill(Qt::white);
      CDC dc;
      mensura::gdi::AttachRaster(dc, &picture);
      // GDI accepts a world transform only in the advanced graphics mode; without it the shape
      // would be painted unturned.
      dc.SetGraphicsMode(GM_ADVANCED);
      obj->Draw(&dc);
      mensura::gdi::AttachRaster(dc, nullptr);

      CExtRegion region;
      ASSERT_TRUE(obj->GetRegion(region));
      // The region is relative to the origin while the picture is painted in logical coordinates,
      // so the origin is added back before the two are compared.
      std::set<std::pair<int, int>> covered;
      for (const Hrun& run : region.GetRL()->runs)
        for (int x = run.colBegin; x <= run.colEnd; ++x) covered.insert({x + origin.x, run.row + origin.y});
      int painted = 0, differing = 0;
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          const bool inPicture = QColor(picture.pixel(x, y)) == QColor(Qt::black);
          painted += inPicture ? 1 : 0;
          differing += inPicture != (covered.count({x, y}) != 0) ? 1 : 0;
        }
      }
      // This guards against an empty picture. The rectangle fills about 80 * 40 = 3200 pixels and
      // the ellipse about 2513, so both are well above the limit.
      ASSERT_GT(painted, 2000) << type;
      // The outline of an 80 x 40 shape is some 240 pixels long.
      EXPECT_LT(differing, 120) << "type " << type << ", rotation centre (" << centre.x << ", " << centre.y << ")";
    }
  }
}

TEST(DrawRectRegion, EllipseCoversItsInterior) {
  auto obj = MakeRect(CRect(0, 0, 20, 10), GO_ELLIPSE);
  CExtRegion region;
  ASSERT_TRUE(obj->GetRegion(region));
  const RegionSummary s = Summarise(region);
  EXPECT_EQ(s.bounds, CRect(0, 0, 20, 10));
  EXPECT_NEAR(s.pixels, 3.14159 * 10 * 5, 10);
  // Corners are outside.
  for (const Hrun& run : region.GetRL()->runs) {
    // In the top row the curve starts at about column 5, so a run that begins at 3 or earlier
    // would mean a filled corner.
    if (run.row == 0) {
      EXPECT_GT(run.colBegin, 3);
    }
  }
}

TEST(DrawRectRegion, OtherTypesHaveNoRegionAndSaySo) {
  // The sink has to exist before the first GetRegion call, since it collects the text of the
  // message each refusal shows.
  mensura::ui::test::MessageBoxSink boxes;
  // The region starts with 3 x 3 = 9 pixels, so that a refused call which clears or replaces it is
  // noticed below. Lines and round rectangles are refused here although Intersects can hit them.
  CExtRegion region(CRectangle1(0, 0, 3, 3));
  const int types[] = {GO_LINE, GO_HVLINE, GO_MARKLINES, GO_ROUNDRECT, GO_RAKE, GO_CROSS, GO_BITMAP};
  for (int type : types) {
    auto obj = MakeRect(CRect(10, 10, 50, 50), type);
    EXPECT_FALSE(obj->GetRegion(region)) << type;
  }
  EXPECT_EQ(Summarise(region).pixels, 9) << "the region is left as it was";
  ASSERT_EQ(boxes.Texts().size(), std::size(types));
  for (const std::string& text : boxes.Texts()) EXPECT_EQ(text, "Not Support CGraphicsObj Type");
  CGraphicsObj base(CRect(0, 0, 5, 5));
  EXPECT_FALSE(base.GetRegion(region));
  EXPECT_EQ(boxes.Texts().back(), "Not Support CGraphicsObj Type");
}

// Archive

TEST(DrawRectArchive, EveryTypeRoundTripsWithItsClassName) {
  for (int type :
       {GO_RECT, GO_ELLIPSE, GO_ROUNDRECT, GO_LINE, GO_HVLINE, GO_MARKLINES, GO_ROTRECT, GO_RAKE, GO_CROSS}) {
    auto obj = MakeRect(CRect(-5, 7, 105, 77), type);
    obj->m_roundness = CPoint(31, -33);
    obj->m_angle = 0.25;
    const float xs[] = {1, 2};
    // This takes effect only for GO_MARKLINES; for that type the count of 0 after loading shows
    // that the markers were left out of the archive.
    obj->SetMarkerLines(2, xs, xs, 0.0);
    const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(obj.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, "CDrawRect");
    auto* rect = dynamic_cast<CDrawRect*>(back.get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_type, type);
    EXPECT_EQ(rect->m_roundness, CPoint(31, -33));
    EXPECT_EQ(rect->m_position, CRect(-5, 7, 105, 77));
    EXPECT_EQ(rect->m_angle, 0.25);
    EXPECT_EQ(rect->m_markCount, 0) << "markers are not archived";
    EXPECT_EQ(rect->m_markLength, 10);
  }
}

// The layout is 66 bytes of base fields, the type at 66 and 67 with its low byte first, then the
// roundness as two 32-bit values at 68 and 72, 76 bytes in all. Archives already written depend on
// these offsets.
TEST(DrawRectArchive, TypeIsStoredInSixteenBitsAfterTheBaseFields) {
  auto obj = MakeRect(CRect(0, 0, 1, 1), GO_CROSS);
  obj->m_roundness = CPoint(0x01020304, -2);
  const std::vector<BYTE> bytes = mensura::test::StoreFields(*obj);
  ASSERT_EQ(bytes.size(), 66u + 2 + 8);
  EXPECT_EQ(bytes[66], GO_CROSS);
  EXPECT_EQ(bytes[67], 0);
  int32_t x, y;
  std::memcpy(&x, bytes.data() + 68, 4);
  std::memcpy(&y, bytes.data() + 72, 4);
  EXPECT_EQ(x, 0x01020304);
  EXPECT_EQ(y, -2);
}

TEST(DrawRectArchive, CorruptArchivesRaise) {
  auto obj = MakeRect(CRect(0, 0, 10, 10), GO_ELLIPSE);
  const std::vector<BYTE> good = StoreObject(obj.get());
  // Every proper prefix, the empty one included, must raise, so no field may be read short and
  // quietly left at its default.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<BYTE> cut(good.begin(), good.begin() + n);
    EXPECT_THROW(LoadObject(cut), CArchiveException) << n << " of " << good.size() << " bytes";
  }
  std::vector<BYTE> badRoundness = good;
  const int32_t huge = 1 << 30;
  // The vertical roundness is the last field stored, so the final four bytes of the archive belong
  // to it. A value of 2^30 must be refused on loading, while the small negative ones in the tests
  // above are accepted.
  std::memcpy(badRoundness.data() + badRoundness.size() - 4, &huge, 4);
  EXPECT_THROW(LoadObject(badRoundness), CArchiveException);
  // A class that is not a graphic object.
  std::vector<BYTE> renamed = good;
  const auto at = std::search(renamed.begin(), renamed.end(), std::begin("CDrawRect"), std::end("CDrawRect") - 1);
  ASSERT_NE(at, renamed.end());
  // The replacement is as long as the real name, so every other byte keeps its place and only the
  // class lookup can fail.
  std::memcpy(&*at, "CDrawXect", 9);
  EXPECT_THROW(LoadObject(renamed), CArchiveException);
}

}  // namespace
