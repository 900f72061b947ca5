// The graphic object base and the drawing defaults: construction, moving,
// snapping, rotation geometry, rotating by the handle, resizing by handles,
// hit testing without a view, result points and the archive form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "obj_test_support.h"

namespace {

using mensura::test::LoadObject;
using mensura::test::StoreFields;
using mensura::test::StoreObject;

// Angles of the rotation handle are built from these literal decimals.
constexpr double kHalfPi = 1.5707963;
// Both decimals fall short of the true values by less than 1e-7, the tolerance of the angle checks
// below, so those checks hold whether the code under test uses these literals or a more exact pi.
constexpr double kPi = 3.1415926;

// The constructor takes only a rectangle, so the kind is set afterwards. Using the base class
// itself shows how its methods branch on m_type with no derived class in the way.
std::unique_ptr<CGraphicsObj> MakeObj(const CRect& r, int type = GO_RECT) {
  auto obj = std::make_unique<CGraphicsObj>(r);
  obj->m_type = type;
  return obj;
}

TEST(DrawDefaults, HoldTheValuesNewObjectsUse) {
  const LOGFONT font = CDrawDef::GetDefaultFont();
  // Zeroing the whole struct matters because memcmp also compares the bytes of lfFaceName after
  // the terminator, which strcpy leaves untouched.
  LOGFONT expected{};
  expected.lfHeight = 20;
  expected.lfWeight = 700;
  std::strcpy(expected.lfFaceName, "Times New Roman");
  EXPECT_EQ(std::memcmp(&font, &expected, sizeof(LOGFONT)), 0) << "every other field, the character set too, is 0";
  EXPECT_EQ(CDrawDef::GetDefaultPenColor(), 0x000000FFu);
  EXPECT_EQ(CDrawDef::GetDefaultBrushColor(), 0x00C0C0C0u);
  EXPECT_EQ(CDrawDef::GetDefaultBrushStyle(), 0) << "solid, so polygons and point sets start filled";
}

TEST(GraphicsObj, NewObjectHasTheDefaultsOfItsFields) {
  const CGraphicsObj obj(CRect(10, 20, 111, 61));
  // The midpoints are 60.5 and 40.5, from (10 + 111) / 2 and (20 + 61) / 2, and lose their halves.
  EXPECT_EQ(obj.m_rotateCenter, CPoint(60, 40));
  EXPECT_EQ(obj.m_angle, 0.0);
  EXPECT_EQ(obj.m_penOn, 1);
  EXPECT_EQ(obj.m_pen.lopnStyle, PS_INSIDEFRAME);
  EXPECT_EQ(obj.m_pen.lopnWidth.x, 1);
  EXPECT_EQ(obj.m_pen.lopnWidth.y, 1);
  EXPECT_EQ(obj.m_pen.lopnColor, CDrawDef::GetDefaultPenColor());
  EXPECT_EQ(obj.m_brushOn, 0);
  EXPECT_EQ(obj.m_brush.lbStyle, BS_NULL);
  EXPECT_EQ(obj.m_brush.lbColor, CDrawDef::GetDefaultBrushColor());
  EXPECT_EQ(obj.m_selectable, 1);
  EXPECT_EQ(obj.m_locked, 0);
  EXPECT_EQ(obj.m_lineSpacing, 5);
  EXPECT_EQ(obj.m_lineDirection, 0);
  EXPECT_EQ(obj.m_markMode, 0);
  EXPECT_EQ(obj.m_origin, CPoint(0, 0));
  EXPECT_EQ(obj.m_resultRowCount, 0);
  EXPECT_EQ(obj.m_resultRows, nullptr);
  // Halves truncate toward zero, also for negative coordinates.
  EXPECT_EQ(CGraphicsObj(CRect(-11, -11, 0, 0)).m_rotateCenter, CPoint(-5, -5));
}

TEST(GraphicsObj, ObjectMadeByClassNameIsSelectableAndHasARakeSpacing) {
  // The unique_ptr owns the object through its CObject base, and the cast pointer below only
  // borrows it. This route runs the constructor without arguments, so its defaults need a check of
  // their own.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CGraphicsObj)->CreateObject());
  auto* obj = dynamic_cast<CGraphicsObj*>(made.get());
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(obj->m_position.IsRectNull());
  EXPECT_EQ(obj->m_selectable, 1) << "fields the archive does not carry keep usable values";
  EXPECT_EQ(obj->m_lineSpacing, 5);
}

TEST(GraphicsObj, ImageRectIsThePositionLessTheOrigin) {
  CGraphicsObj obj(CRect(110, 220, 150, 260));
  obj.SetOrigin(CPoint(100, 200));
  EXPECT_EQ(obj.GetImageRect(), CRect(10, 20, 50, 60));
}

// A row whose expected rectangle equals the starting one, (0, 0, 40, 20), means that the move is
// refused or has no effect. The test derives its expectation for the rotation centre from that.
struct MoveCase : mensura::test::NamedRow {
  int type;
  bool locked;
  CRect to;
  CRect expected;
};

class MoveToTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveToTest, MovesSnapsOrRefuses) {
  const MoveCase& c = GetParam();
  auto obj = MakeObj(CRect(0, 0, 40, 20), c.type);
  obj->m_locked = c.locked ? 1 : 0;
  obj->m_rotateCenter = CPoint(7, 7);  // off-centre, to see whether it is reset
  obj->MoveTo(c.to, nullptr);
  EXPECT_EQ(obj->m_position, c.expected);
  // Judged from the expected rectangle, not the actual one, so a wrong move cannot hide a wrong
  // centre. A real move puts the rotation centre in the middle of the resulting rectangle, after
  // any snapping: HVLineTall ends at (20, 10, 20, 40), so its centre is (20, 25). A refused or
  // empty move leaves (7, 7) alone.
  const bool moved = !(c.expected == CRect(0, 0, 40, 20));
  EXPECT_EQ(obj->m_rotateCenter, moved ? c.expected.CenterPoint() : CPoint(7, 7));
}

// The HV rows fix how a line picks its direction: the sizes are compared without their signs, and
// a tie goes to horizontal. HVLineReversedTall is -10 wide and -30 high. Compared with signs it
// would count as wide, but it must become vertical at its right edge, 10, with top 40 and bottom
// 10 kept in their reversed order.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveToTest,
    ::testing::Values(MoveCase{"Plain", GO_RECT, false, CRect(5, 6, 105, 56), CRect(5, 6, 105, 56)},
                      MoveCase{"SameRectangle", GO_RECT, false, CRect(0, 0, 40, 20), CRect(0, 0, 40, 20)},
                      MoveCase{"Locked", GO_RECT, true, CRect(5, 6, 105, 56), CRect(0, 0, 40, 20)},
                      // 10 wide and 30 high: vertical, at the new right edge.
                      MoveCase{"HVLineTall", GO_HVLINE, false, CRect(10, 10, 20, 40), CRect(20, 10, 20, 40)},
                      MoveCase{"HVLineWide", GO_HVLINE, false, CRect(10, 10, 40, 20), CRect(10, 20, 40, 20)},
                      MoveCase{"HVLineSquareIsHorizontal", GO_HVLINE, false, CRect(0, 0, 30, 30), CRect(0, 30, 30, 30)},
                      MoveCase{"HVLineReversedTall", GO_HVLINE, false, CRect(20, 40, 10, 10), CRect(10, 40, 10, 10)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GraphicsObjRotation, PositiveAngleTurnsClockwiseOnTheScreen) {
  CGraphicsObj obj(CRect(20, 20, 80, 60));  // centre (50, 40)
  obj.m_angle = 0.5;
  XFORM x;
  obj.GetXForm(x);
  // XFORM holds floats, so the expected values are computed in float too. The angle 0.5 is exact
  // in both float and double, which keeps the comparison within the few units in the last place
  // that EXPECT_FLOAT_EQ allows.
  EXPECT_FLOAT_EQ(x.eM11, std::cos(0.5f));
  EXPECT_FLOAT_EQ(x.eM12, std::sin(0.5f));
  EXPECT_FLOAT_EQ(x.eM21, -std::sin(0.5f));
  EXPECT_FLOAT_EQ(x.eM22, std::cos(0.5f));
  // The centre stays where it is.
  EXPECT_NEAR(50 * x.eM11 + 40 * x.eM21 + x.eDx, 50.0, 1e-4);
  // XFORM multiplies row vectors: x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 +
  // eDy. Swapping eM12 and eM21 would turn the object the other way.
  EXPECT_NEAR(50 * x.eM12 + 40 * x.eM22 + x.eDy, 40.0, 1e-4);
  // A point right of the centre goes down: (50 + 30 cos 0.5, 40 + 30 sin 0.5) = (76.33, 54.38).
  EXPECT_EQ(obj.RotatePoint(80, 40), CPoint(76, 54));
  // Turning back brings a mouse point into the unrotated frame: (76, 54)
  // was (79.53, 39.82) before the turn.
  EXPECT_EQ(obj.ToObjectFrame(CPoint(76, 54)), CPoint(79, 39));
  // Truncation is toward zero, not down.
  obj.m_rotateCenter = CPoint(0, 0);
  // With the centre at the origin, both turned-back coordinates are negative fractions, which
  // tells the two roundings apart: rounding down would give (-1, -5).
  obj.m_angle = 0.1;
  EXPECT_EQ(obj.ToObjectFrame(CPoint(0, -5)), CPoint(0, -4));  // (-0.499, -4.975)
}

TEST(GraphicsObjRotation, BoundsEncloseTheTurnedCorners) {
  CGraphicsObj obj(CRect(0, 0, 100, 40));  // centre (50, 20)
  RECT bounds;
  obj.GetDisplayBounds(bounds);
  EXPECT_EQ(CRect(bounds), CRect(0, 0, 100, 40));
  obj.m_position = CRect(100, 40, 0, 0);  // unnormalised while a handle is dragged
  obj.GetDisplayBounds(bounds);
  EXPECT_EQ(CRect(bounds), CRect(0, 0, 100, 40));

  // Assigning m_position directly does not touch m_rotateCenter, so the turn below is still about
  // the (50, 20) set by the constructor.
  obj.m_position = CRect(0, 0, 100, 40);
  obj.m_angle = kHalfPi;
  obj.GetDisplayBounds(bounds);
  // Upright: 40 wide, 100 high about (50, 20); corners may truncate by one.
  EXPECT_NEAR(bounds.left, 30, 1);
  EXPECT_NEAR(bounds.right, 70, 1);
  EXPECT_NEAR(bounds.top, -30, 1);
  EXPECT_NEAR(bounds.bottom, 70, 1);
  // No tolerance here: for a turned object both methods must truncate the corners in the same way.
  EXPECT_EQ(CRect(bounds), obj.GetRotatedBounds(obj.m_position));
}

struct RotateCase : mensura::test::NamedRow {
  CPoint point;
  double expected;
};

class RotateByHandleTest : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateByHandleTest, AngleIsClockwiseFromStraightUp) {
  const RotateCase& c = GetParam();
  auto obj = MakeObj(CRect(0, 0, 100, 100), GO_ROTRECT);  // centre (50, 50)
  // A start angle other than 0 lets the rows straight above and below tell an angle that is kept
  // from one that is reset to 0.
  obj->m_angle = 0.3;
  // A deliberately wrong centre. The expected angles hold only about (50, 50), so the reset has to
  // come before the angle is computed.
  obj->m_rotateCenter = CPoint(3, 3);
  obj->RotateByHandle(c.point, c.point, 9);
  EXPECT_NEAR(obj->m_angle, c.expected, 1e-7);
  EXPECT_EQ(obj->m_rotateCenter, CPoint(50, 50)) << "the centre is reset even when the angle stays";
}

// Each expected angle is atan(dy / dx) less a quarter turn, plus a half turn when the point is
// right of the centre. DownRight has dx = 30 and dy = 30, so 45 - 90 + 180 = 135 degrees clockwise
// from up; DownLeft has the slope -1 and gives -45 - 90 = -135. With dx = 0 there is no slope, and
// the old angle stays.
INSTANTIATE_TEST_SUITE_P(Cases, RotateByHandleTest,
                         ::testing::Values(RotateCase{"Right", CPoint(80, 50), kHalfPi},
                                           RotateCase{"Left", CPoint(20, 50), -kHalfPi},
                                           RotateCase{"DownRight", CPoint(80, 80), std::atan(1.0) - kHalfPi + kPi},
                                           RotateCase{"DownLeft", CPoint(20, 80), std::atan(-1.0) - kHalfPi},
                                           RotateCase{"UpLeft", CPoint(20, 20), std::atan(1.0) - kHalfPi},
                                           RotateCase{"UpRight", CPoint(80, 20), std::atan(-1.0) - kHalfPi + kPi},
                                           RotateCase{"StraightAboveKeepsTheAngle", CPoint(50, 10), 0.3},
                                           RotateCase{"StraightBelowKeepsTheAngle", CPoint(50, 90), 0.3}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(GraphicsObjRotation, ReferenceOnTheCentreLineKeepsTheAngle) {
  auto obj = MakeObj(CRect(0, 0, 100, 100), GO_RECT);
  // The first point is the one from the Right row, which would give a quarter turn, so it is the
  // second point alone, with its x on the centre, that holds the angle back.
  obj->RotateByHandle(CPoint(80, 50), CPoint(50, 0), 9);
  EXPECT_EQ(obj->m_angle, 0.0);
}

TEST(GraphicsObjRotation, PolygonsAndLinesNeverRotate) {
  for (int type : {GO_POLY, GO_LINE, GO_HVLINE, GO_MARKLINES}) {
    auto obj = MakeObj(CRect(0, 0, 100, 100), type);
    // The stale centre shows that these kinds are turned away before the reset, unlike a point
    // straight above the centre, which keeps the angle but still resets the centre.
    obj->m_rotateCenter = CPoint(3, 3);
    obj->RotateByHandle(CPoint(80, 50), CPoint(80, 50), 9);
    EXPECT_EQ(obj->m_angle, 0.0) << "type " << type;
    EXPECT_EQ(obj->m_rotateCenter, CPoint(3, 3)) << "type " << type;
  }
}

TEST(GraphicsObjHandles, HandlePointsFollowTheStoredCorners) {
  // Unnormalised, with odd negative sizes: edge centres truncate toward zero.
  CGraphicsObj obj(CRect(0, 0, -5, -7));
  // Slot 0 is a filler so that the index is the handle number. Odd numbers are corners and even
  // numbers edge centres, running from left-top by way of right-top. They follow the stored edges,
  // not the look on the screen: here handle 1 is the lower right corner. The halves of -5 and -7
  // become -2 and -3.
  const CPoint expected[9] = {{}, {0, 0}, {-2, 0}, {-5, 0}, {-5, -3}, {-5, -7}, {-2, -7}, {0, -7}, {0, -3}};
  for (int h = 1; h <= 8; ++h) EXPECT_EQ(obj.GetHandle(h), expected[h]) << "handle " << h;
  EXPECT_EQ(obj.GetHandle(42), CPoint(0, 0)) << "an unknown handle is handle 1";
  EXPECT_EQ(obj.GetHandleCount(), 8);
}

struct HandleMoveCase {
  int handle;
  CRect expected;
};

// A corner handle replaces two coordinates and an edge handle one: handle 3 sets right and top,
// handle 4 only right. The numbers 0 and 11 act as handle 1, matching GetHandle's fallback.
TEST(GraphicsObjHandles, MoveHandleReplacesTheDraggedCoordinates) {
  const HandleMoveCase cases[] = {
      {1, CRect(5, 6, 100, 50)}, {2, CRect(0, 6, 100, 50)},  {3, CRect(0, 6, 5, 50)},  {4, CRect(0, 0, 5, 50)},
      {5, CRect(0, 0, 5, 6)},    {6, CRect(0, 0, 100, 6)},   {7, CRect(5, 0, 100, 6)}, {8, CRect(5, 0, 100, 50)},
      {0, CRect(5, 6, 100, 50)}, {11, CRect(5, 6, 100, 50)},
  };
  for (const HandleMoveCase& c : cases) {
    CGraphicsObj obj(CRect(0, 0, 100, 50));
    obj.m_rotateCenter = CPoint(1, 2);
    obj.MoveHandleTo(c.handle, CPoint(5, 6), nullptr);
    EXPECT_EQ(obj.m_position, c.expected) << "handle " << c.handle;
    // The centre has to stay during a drag, since the mouse point is turned back about it; a
    // centre that moved along would shift the object's frame between two steps.
    EXPECT_EQ(obj.m_rotateCenter, CPoint(1, 2)) << "handle " << c.handle;
  }
  // Crossing the opposite edge leaves the rectangle unnormalised.
  CGraphicsObj obj(CRect(0, 0, 100, 50));
  obj.MoveHandleTo(5, CPoint(-20, -10), nullptr);
  EXPECT_EQ(obj.m_position, CRect(0, 0, -20, -10));
}

TEST(GraphicsObjHandles, MoveHandleOfARotatedObjectWorksInItsFrame) {
  CGraphicsObj obj(CRect(0, 0, 100, 20));  // centre (50, 10)
  obj.m_angle = kHalfPi;                   // upright: x 40..60, y -40..60
  // The screen point below the turned object is right of it in its own frame.
  obj.MoveHandleTo(4, CPoint(50, 80), nullptr);
  EXPECT_NEAR(obj.m_position.right, 120, 1);
  EXPECT_EQ(obj.m_position.left, 0);
  EXPECT_EQ(obj.m_position.top, 0);
  EXPECT_EQ(obj.m_position.bottom, 20);
}

TEST(GraphicsObjHitTest, UnselectedBodyTestIsHalfOpenAndRotationAware) {
  CGraphicsObj obj(CRect(0, 0, 100, 20));
  EXPECT_EQ(obj.HitTest(CPoint(0, 0), nullptr, FALSE), 1);
  EXPECT_EQ(obj.HitTest(CPoint(99, 19), nullptr, FALSE), 1);
  EXPECT_EQ(obj.HitTest(CPoint(100, 10), nullptr, FALSE), 0);
  EXPECT_EQ(obj.HitTest(CPoint(50, 20), nullptr, FALSE), 0);
  obj.m_angle = kHalfPi;  // upright about (50, 10)
  // Turned back, (50, 50) becomes (90, 10), inside the stored rectangle, while (90, 10) below
  // becomes (50, -30), outside it.
  EXPECT_EQ(obj.HitTest(CPoint(50, 50), nullptr, FALSE), 1);
  EXPECT_EQ(obj.HitTest(CPoint(90, 10), nullptr, FALSE), 0);
}

TEST(GraphicsObjHitTest, IntersectsTurnsTheQueryIntoTheObjectFrame) {
  CGraphicsObj obj(CRect(0, 0, 100, 20));
  EXPECT_TRUE(obj.Intersects(CRect(90, 10, 91, 11)));
  EXPECT_FALSE(obj.Intersects(CRect(50, 50, 51, 51)));
  // Taken as stored, this query has its right edge left of its left edge and would count as empty;
  // normalised it is (-10, 5, 120, 30) and overlaps.
  EXPECT_TRUE(obj.Intersects(CRect(120, 30, -10, 5))) << "the query is normalised";
  obj.m_angle = kHalfPi;
  EXPECT_FALSE(obj.Intersects(CRect(90, 10, 91, 11)));
  EXPECT_TRUE(obj.Intersects(CRect(50, 50, 51, 51)));
  obj.m_position = CRect(100, 20, 0, 0);
  EXPECT_TRUE(obj.Intersects(CRect(50, 50, 51, 51))) << "the position is normalised";
}

TEST(GraphicsObjAttributes, LineWidthSwitchesThePenAndScalesByTen) {
  CGraphicsObj obj(CRect(0, 0, 10, 10));
  // The pen stores ten times the width passed in, so 3 becomes 30. Code that writes m_pen directly
  // has to apply the factor itself.
  obj.SetLineWidth(3);
  EXPECT_EQ(obj.m_penOn, 1);
  EXPECT_EQ(obj.m_pen.lopnWidth.x, 30);
  EXPECT_EQ(obj.m_pen.lopnWidth.y, 30);
  obj.SetLineWidth(0);
  EXPECT_EQ(obj.m_penOn, 0);
  EXPECT_EQ(obj.m_pen.lopnWidth.x, 30) << "a width of 0 only switches the pen off";
  obj.SetLineColor(0x123456);
  obj.SetFillColor(0x654321);
  EXPECT_EQ(obj.GetLogPen().lopnColor, 0x123456u);
  EXPECT_EQ(obj.GetLogBrush().lbColor, 0x654321u);
}

TEST(GraphicsObjAttributes, CircleAndPlainRectangleSetters) {
  CGraphicsObj obj(CRect(0, 0, 10, 10));
  EXPECT_TRUE(obj.SetCircleRect(50, 60, 7));
  EXPECT_EQ(obj.m_position, CRect(43, 53, 57, 67));
  EXPECT_TRUE(obj.SetRect(CRect(9, 8, 1, 2)));
  EXPECT_EQ(obj.m_position, CRect(9, 8, 1, 2));
  // The centre is recomputed from the stored rectangle even though it is reversed: (9 + 1) / 2 and
  // (8 + 2) / 2 both give 5.
  obj.RecenterRotation(CPoint(1000, 1000), nullptr);
  EXPECT_EQ(obj.m_rotateCenter, CPoint(5, 5)) << "the point has no effect";
}

TEST(GraphicsObjResults, RowsHoldTruncatedPointsAndRefuseBadArguments) {
  CGraphicsObj obj(CRect(0, 0, 10, 10));
  const float xs[] = {1.9f, -1.7f, 3.0f};
  const float ys[] = {-0.5f, 2.5f, 4.0f};
  // SetResultRow returns the number of points stored, and 0 for a refusal. SetResultRowCount has
  // to come first, because it makes the rows, which start out null with a count of 0.
  EXPECT_EQ(obj.SetResultRow(0, xs, ys, 3), 0) << "no rows yet";
  obj.SetResultRowCount(2);
  ASSERT_EQ(obj.m_resultRowCount, 2);
  EXPECT_EQ(obj.m_resultRows[0], nullptr);
  EXPECT_EQ(obj.m_resultCounts[1], 0);
  EXPECT_EQ(obj.SetResultRow(1, xs, ys, 3), 3);
  EXPECT_EQ(CPoint(obj.m_resultRows[1][0]), CPoint(1, 0));
  EXPECT_EQ(CPoint(obj.m_resultRows[1][1]), CPoint(-1, 2)) << "toward zero, not down";
  EXPECT_EQ(obj.SetResultRow(1, xs, ys, 1), 1) << "a row is replaced";
  EXPECT_EQ(obj.m_resultCounts[1], 1);
  EXPECT_EQ(obj.SetResultRow(1, xs, ys, 0), 0);
  EXPECT_EQ(obj.SetResultRow(1, xs, ys, -4), 0);
  EXPECT_EQ(obj.SetResultRow(2, xs, ys, 3), 0);
  EXPECT_EQ(obj.SetResultRow(-1, xs, ys, 3), 0);
  EXPECT_EQ(obj.m_resultCounts[1], 1) << "refused calls change nothing";
  // A negative count acts as 0 and brings back the state of a new object, with a null row array.
  obj.SetResultRowCount(-3);
  EXPECT_EQ(obj.m_resultRowCount, 0);
  EXPECT_EQ(obj.m_resultRows, nullptr);
}

// Archive

std::unique_ptr<CGraphicsObj> MakeArchivable() {
  // Nearly every value differs from its default, so a field that is not read back shows up. The
  // rectangle is reversed vertically to show that it is stored without normalising. Its own middle
  // would be (145, -10), so the centre (11, -12) can only come from the archive. The kind and the
  // origin are set to show that the base does not store them.
  auto obj = std::make_unique<CGraphicsObj>(CRect(-10, 20, 300, -40));
  obj->m_angle = -0.75;
  obj->m_rotateCenter = CPoint(11, -12);
  obj->m_penOn = 0;
  obj->m_pen = LOGPEN{PS_DASH, {7, 9}, 0x00ABCDEF};
  obj->m_brushOn = 1;
  obj->m_brush = LOGBRUSH{BS_HATCHED, 0x00123456, HS_CROSS};
  obj->m_locked = 1;
  obj->m_type = GO_ROTRECT;
  obj->m_origin = CPoint(5, 5);
  return obj;
}

TEST(GraphicsObjArchive, FieldsAreStoredInTheirOrderAndWidths) {
  auto made = MakeArchivable();
  CGraphicsObj& obj = *made;
  const std::vector<BYTE> bytes = StoreFields(obj);
  // In order: rectangle, angle, rotation centre, pen flag, pen, brush flag, brush, lock flag, 66
  // bytes in all. The fields therefore start at 0, 16, 24, 32, 34, 50, 52 and 64, the offsets that
  // the later tests patch. Changing a width or the order breaks archives already stored.
  ASSERT_EQ(bytes.size(), 16u + 8 + 8 + 2 + 16 + 2 + 12 + 2);
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // Words are stored low byte first, the order in which ReadPatched16 writes them.
  auto u16 = [&](size_t at) { return static_cast<int>(bytes[at] | (bytes[at + 1] << 8)); };
  EXPECT_EQ(i32(0), -10);
  EXPECT_EQ(i32(4), 20);
  EXPECT_EQ(i32(8), 300);
  EXPECT_EQ(i32(12), -40);
  double angle;
  std::memcpy(&angle, bytes.data() + 16, 8);
  EXPECT_EQ(angle, -0.75);
  EXPECT_EQ(i32(24), 11);
  EXPECT_EQ(i32(28), -12);
  EXPECT_EQ(u16(32), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 34, &obj.m_pen, 16), 0);
  EXPECT_EQ(u16(50), 1);
  EXPECT_EQ(std::memcmp(bytes.data() + 52, &obj.m_brush, 12), 0);
  EXPECT_EQ(u16(64), 1);
}

TEST(GraphicsObjArchive, RoundTripByClassName) {
  auto made = MakeArchivable();
  const CGraphicsObj& obj = *made;
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(&obj));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, "CGraphicsObj");
  EXPECT_EQ(back->m_position, obj.m_position);
  EXPECT_EQ(back->m_angle, obj.m_angle);
  EXPECT_EQ(back->m_rotateCenter, obj.m_rotateCenter);
  EXPECT_EQ(back->m_penOn, 0);
  EXPECT_EQ(std::memcmp(&back->m_pen, &obj.m_pen, sizeof(LOGPEN)), 0);
  EXPECT_EQ(back->m_brushOn, 1);
  EXPECT_EQ(std::memcmp(&back->m_brush, &obj.m_brush, sizeof(LOGBRUSH)), 0);
  EXPECT_EQ(back->m_locked, 1);
  // Not archived by the base.
  EXPECT_EQ(back->m_origin, CPoint(0, 0));
  EXPECT_EQ(back->m_type, 0);
}

// Replaces the 16-bit value at `at` in an archive of the base fields and reads it back.
std::unique_ptr<CGraphicsObj> ReadPatched16(size_t at, WORD value) {
  // The value is patched into the stored bytes rather than set on the object, so the reader meets
  // words that storing might never produce.
  std::vector<BYTE> bytes = StoreFields(*MakeArchivable());
  bytes[at] = static_cast<BYTE>(value & 0xFF);
  bytes[at + 1] = static_cast<BYTE>(value >> 8);
  auto back = std::make_unique<CGraphicsObj>();
  // CMemFile works on the vector's own buffer without a copy, so bytes has to outlive both the
  // file and the archive. The order of declaration ensures that.
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  back->Serialize(ar);
  return back;
}

TEST(GraphicsObjArchive, FlagsKeepTheirValueAndOnlyOneLocks) {
  // Only exactly 1 locks; any other word tried here counts as unlocked, while the pen and brush
  // flags keep the whole word. Sign extension would turn 0xFFFF into -1 instead of 65535.
  EXPECT_EQ(ReadPatched16(64, 2)->m_locked, 0);
  EXPECT_EQ(ReadPatched16(64, 0xFFFF)->m_locked, 0);
  EXPECT_EQ(ReadPatched16(64, 1)->m_locked, 1);
  EXPECT_EQ(ReadPatched16(32, 0x1234)->m_penOn, 0x1234);
  EXPECT_EQ(ReadPatched16(50, 0xFFFF)->m_brushOn, 0xFFFF) << "zero-extended, not sign-extended";
}

TEST(GraphicsObjArchive, CorruptArchivesRaiseAndLeaveTheObjectAlone) {
  const std::vector<BYTE> good = StoreFields(*MakeArchivable());
  auto patched = [&](size_t at, const void* value, size_t n) {
    std::vector<BYTE> b = good;
    std::memcpy(b.data() + at, value, n);
    return b;
  };
  // This still fits in 32 bits, so the refusal has to come from a range check in the reader, not
  // from overflow.
  const int32_t huge = 1 << 30;
  const int32_t negative = -1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  // Offset 12 is the rectangle's bottom, 28 the y of the rotation centre, and 38 the pen width's
  // x, which follows the pen's 4-byte style at 34.
  std::vector<Case> cases = {
      {"empty", {}},
      {"huge left", patched(0, &huge, 4)},
      {"huge bottom", patched(12, &huge, 4)},
      {"NaN angle", patched(16, &nan, 8)},
      {"infinite angle", patched(16, &inf, 8)},
      {"huge rotation centre", patched(28, &huge, 4)},
      {"negative pen width", patched(38, &negative, 4)},
  };
  // Cuts the archive at each length from 1 to 65 bytes, so the end falls inside and between all
  // the fields. Length 0 is the "empty" case, and the full length has to load.
  for (size_t n = 1; n < good.size(); ++n)
    cases.push_back({"truncated", std::vector<BYTE>(good.begin(), good.begin() + n)});
  for (const Case& c : cases) {
    CGraphicsObj target(CRect(1, 2, 3, 4));
    CMemFile file(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(target.Serialize(ar), CArchiveException) << c.name << " (" << c.bytes.size() << " bytes)";
    // The position comes first in the archive, so a reader that filled the object as it went would
    // have changed it before most of the cuts. The pen flag is stored as 0 against the new
    // object's 1, so a partial load shows there too.
    EXPECT_EQ(target.m_position, CRect(1, 2, 3, 4)) << c.name;
    EXPECT_EQ(target.m_penOn, 1) << c.name;
  }
}

}  // namespace
