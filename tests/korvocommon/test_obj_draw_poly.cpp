// The polygon object: growth of the vertex array, the bounding box, open and
// closed drawing (through the recording context), vertex handles, moving,
// hit tests and the archive form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "obj_test_support.h"

namespace {

using mensura::test::LoadObject;
using mensura::test::MakeRecordingDC;
using mensura::test::StoreFields;
using mensura::test::StoreObject;

// Adds the points one at a time through AddPoint, so a point equal to the one before it is dropped
// and the polygon can have fewer vertices than the list. Position and rotation centre follow from
// the points, not from the empty rectangle given here.
std::unique_ptr<CDrawPoly> MakePoly(std::initializer_list<CPoint> points) {
  auto poly = std::make_unique<CDrawPoly>(CRect(0, 0, 0, 0));
  for (const CPoint& p : points) poly->AddPoint(p, nullptr);
  return poly;
}

// Copies the vertices in use. The array may be longer, up to m_vertexCapacity, and the entries
// past m_vertexCount are not part of the polygon.
std::vector<CPoint> Vertices(const CDrawPoly& poly) {
  return std::vector<CPoint>(poly.m_vertices, poly.m_vertices + poly.m_vertexCount);
}

TEST(DrawPoly, NewPolygonHasNoVerticesAndIsFilledByDefault) {
  const CDrawPoly poly(CRect(1, 2, 3, 4));
  EXPECT_EQ(poly.m_type, GO_POLY);
  EXPECT_EQ(poly.m_vertexCount, 0);
  EXPECT_EQ(poly.m_vertexCapacity, 0);
  EXPECT_EQ(poly.m_vertices, nullptr);
  EXPECT_EQ(poly.m_penOn, 1);
  // This flag, not the brush's own style, decides between the closed and the open shape in Draw.
  EXPECT_EQ(poly.m_brushOn, 1) << "the default brush style is solid";
  EXPECT_EQ(poly.m_brush.lbStyle, static_cast<UINT>(BS_NULL)) << "the brush itself keeps the base default";
  const CDrawPoly byName;
  EXPECT_EQ(byName.m_type, GO_POLY);
  EXPECT_EQ(byName.m_vertexCount, 0);
}

TEST(DrawPoly, ArrayGrowsByTenAndDropsConsecutiveRepeats) {
  auto poly = MakePoly({{1, 1}, {1, 1}, {2, 2}, {1, 1}});
  // The last (1, 1) stays because its neighbour is (2, 2): a point is compared with the one before
  // it, not with the whole list.
  EXPECT_EQ(Vertices(*poly), (std::vector<CPoint>{{1, 1}, {2, 2}, {1, 1}}));
  EXPECT_EQ(poly->m_vertexCapacity, 10);
  // Adds seven points to the three present, which fills the array exactly. It must not grow until
  // the eleventh point arrives.
  for (int i = 3; i < 10; ++i) poly->AddPoint(CPoint(i, 0), nullptr);
  ASSERT_EQ(poly->m_vertexCount, 10);
  EXPECT_EQ(poly->m_vertexCapacity, 10);
  poly->AddPoint(CPoint(99, 99), nullptr);
  EXPECT_EQ(poly->m_vertexCount, 11);
  EXPECT_EQ(poly->m_vertexCapacity, 20);
  // Reads both ends of the old block and the new entry, to show that growing carried the earlier
  // vertices over.
  const std::vector<CPoint> v = Vertices(*poly);
  EXPECT_EQ(v[0], CPoint(1, 1));
  EXPECT_EQ(v[2], CPoint(1, 1));
  EXPECT_EQ(v[9], CPoint(9, 0));
  EXPECT_EQ(v[10], CPoint(99, 99));
}

TEST(DrawPoly, PositionIsTheBoundingBoxOfTheVertices) {
  auto poly = MakePoly({{10, 10}});
  // A single vertex gives a rectangle of no size. Right and bottom are the largest coordinates
  // themselves, not one past them.
  EXPECT_EQ(poly->m_position, CRect(10, 10, 10, 10));
  poly->AddPoint(CPoint(50, 20), nullptr);
  poly->AddPoint(CPoint(30, 60), nullptr);
  EXPECT_EQ(poly->m_position, CRect(10, 10, 50, 60));
  EXPECT_EQ(poly->m_rotateCenter, CPoint(30, 35));
  CDrawPoly empty(CRect(5, 5, 9, 9));
  // Without vertices there is nothing to measure: the call returns FALSE and the rectangle from
  // the constructor stays.
  EXPECT_FALSE(empty.UpdateBounds(nullptr));
  EXPECT_EQ(empty.m_position, CRect(5, 5, 9, 9));
}

// Drawing

TEST(DrawPolyDraw, FilledPolygonIsClosedAndUnfilledOneIsAnOpenPolyline) {
  auto poly = MakePoly({{10, 10}, {50, 20}, {30, 60}});
  auto dc = MakeRecordingDC();
  poly->Draw(dc.get());
  // One Polygon call is enough, since GDI joins the last point to the first by itself.
  ASSERT_EQ(dc->Records().size(), 1u) << dc->Dump();
  const DrawRecord& closed = dc->Records()[0];
  EXPECT_EQ(closed.name, "Polygon");
  EXPECT_EQ(closed.points, (std::vector<CPoint>{{10, 10}, {50, 20}, {30, 60}}));

  poly->m_brushOn = 0;
  // Empties the recording so that the counts below belong to the second drawing. The reference
  // closed must not be used after this.
  dc->ClearRecords();
  poly->Draw(dc.get());
  EXPECT_EQ(dc->Count("Polygon"), 0);
  // Three vertices give two segments in the open form.
  EXPECT_EQ(dc->Count("LineTo"), 2) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(10, 10), CPoint(50, 20)));
  EXPECT_TRUE(dc->HasLine(CPoint(50, 20), CPoint(30, 60)));
  EXPECT_FALSE(dc->HasLine(CPoint(30, 60), CPoint(10, 10))) << "the last vertex is not joined to the first";

  dc->ClearRecords();
  CDrawPoly(CRect(0, 0, 9, 9)).Draw(dc.get());
  EXPECT_TRUE(dc->Records().empty()) << "no vertices, no drawing";
}

TEST(DrawPolyDraw, TurnedPolygonIsDrawnUnderItsRotationWhichIsThenRestored) {
  auto poly = MakePoly({{0, 0}, {100, 0}, {100, 40}});
  poly->m_angle = 0.5;
  auto dc = MakeRecordingDC();
  poly->Draw(dc.get());
  ASSERT_EQ(dc->Records().size(), 1u);
  XFORM expected;
  poly->GetXForm(expected);
  EXPECT_FLOAT_EQ(dc->Records()[0].state.world.eM12, expected.eM12);
  // The shift depends on the point turned about, so this catches a rotation of the right angle
  // around the wrong centre.
  EXPECT_FLOAT_EQ(dc->Records()[0].state.world.eDx, expected.eDx);
  XFORM after;
  dc->GetWorldTransform(&after);
  EXPECT_EQ(after.eM12, 0.0f);
}

// Editing

TEST(DrawPolyEdit, MoveToTranslatesWithoutScalingEvenWhenLocked) {
  auto poly = MakePoly({{10, 10}, {50, 20}, {30, 60}});
  poly->m_locked = 1;
  // The shift is the new top left corner minus the old one: (110, 5) - (10, 10) = (100, -5), so
  // (50, 20) moves to (150, 15). The size of the new rectangle does not scale the vertices, yet
  // m_position takes it as given, so until the bounds are next updated it can be larger than the
  // polygon.
  poly->MoveTo(CRect(110, 5, 400, 400), nullptr);
  EXPECT_EQ(Vertices(*poly), (std::vector<CPoint>{{110, 5}, {150, 15}, {130, 55}}));
  EXPECT_EQ(poly->m_position, CRect(110, 5, 400, 400));
  EXPECT_EQ(poly->m_rotateCenter, CRect(110, 5, 400, 400).CenterPoint());
}

TEST(DrawPolyEdit, EveryVertexIsAHandle) {
  auto poly = MakePoly({{10, 10}, {50, 20}, {30, 60}});
  EXPECT_EQ(poly->GetHandleCount(), 3);
  // Handle numbers start at 1, so handle n is the vertex at index n - 1.
  EXPECT_EQ(poly->GetHandle(2), CPoint(50, 20));
  EXPECT_EQ(poly->GetHandle(0), CPoint(10, 10)) << "outside the vertices: the first one, nothing read beyond";
  EXPECT_EQ(poly->GetHandle(4), CPoint(10, 10));
  // Reading a handle out of range falls back to the first vertex, but moving one must change
  // nothing, or a bad number would drag vertex 1 away.
  poly->MoveHandleTo(7, CPoint(0, 0), nullptr);
  EXPECT_EQ(Vertices(*poly), (std::vector<CPoint>{{10, 10}, {50, 20}, {30, 60}}));

  poly->MoveHandleTo(3, CPoint(90, 80), nullptr);
  EXPECT_EQ(Vertices(*poly), (std::vector<CPoint>{{10, 10}, {50, 20}, {90, 80}}));
  // Moving a vertex updates the bounds, and the rotation centre moves with them to the middle of
  // the new box.
  EXPECT_EQ(poly->m_position, CRect(10, 10, 90, 80));
  EXPECT_EQ(poly->m_rotateCenter, CPoint(50, 45));
}

TEST(DrawPolyEdit, DraggingAVertexOfATurnedPolygonLeavesTheOthersWhereTheyAreShown) {
  auto poly = MakePoly({{0, 0}, {200, 0}, {200, 80}, {0, 80}});
  poly->m_angle = 0.6;
  // Gives the place where a vertex appears on screen, turned about the current centre, while
  // GetHandle returns its unturned coordinates.
  auto shown = [&](int handle) {
    const CPoint v = poly->GetHandle(handle);
    return poly->RotatePoint(v.x, v.y);
  };
  const CPoint before[3] = {shown(1), shown(2), shown(4)};
  const CPoint target(400, 300);
  // The new bounds move the centre, and turning the old coordinates about a new centre would shift
  // the whole shape on screen. The stored vertices therefore have to be corrected along with the
  // dragged one.
  poly->MoveHandleTo(3, target, nullptr);
  ASSERT_NE(poly->m_rotateCenter, CPoint(100, 40)) << "the drag must move the centre to test anything";
  const CPoint after[3] = {shown(1), shown(2), shown(4)};
  for (int i = 0; i < 3; ++i) {
    // Vertices are whole numbers, so turning them back and forth costs some rounding, which the
    // tolerance of 2 allows for.
    EXPECT_NEAR(after[i].x, before[i].x, 2) << i;
    EXPECT_NEAR(after[i].y, before[i].y, 2) << i;
  }
  EXPECT_NEAR(shown(3).x, target.x, 2);
  EXPECT_NEAR(shown(3).y, target.y, 2);
}

TEST(DrawPolyEdit, PolygonsNeverRotateByAHandle) {
  auto poly = MakePoly({{0, 0}, {100, 0}, {50, 50}});
  poly->RotateByHandle(CPoint(200, 25), CPoint(200, 25), 9);
  EXPECT_EQ(poly->m_angle, 0.0);
  poly->m_rotateCenter = CPoint(7, 7);
  // The point passed in is ignored: the centre goes back to the middle of the bounding box, (50,
  // 25), and the vertices stay put.
  poly->RecenterRotation(CPoint(1000, 1000), nullptr);
  EXPECT_EQ(poly->m_rotateCenter, CPoint(50, 25));
  EXPECT_EQ(poly->m_position, CRect(0, 0, 100, 50));
}

// Hit test

TEST(DrawPolyHitTest, OnlyTheEnclosedAreaIsHit) {
  // The long edge is the line x + y = 100. The query at (45, 45) starts inside with a sum of 90,
  // while the one at (60, 60) starts outside with 120 and extends away from the triangle.
  auto poly = MakePoly({{0, 0}, {100, 0}, {0, 100}});
  poly->m_brushOn = 0;  // an open polyline is tested as the closed polygon
  const struct {
    CRect query;
    bool hit;
  } cases[] = {
      {CRect(10, 10, 11, 11), true},
      {CRect(80, 80, 81, 81), false},  // inside the bounding box, outside the triangle
      {CRect(60, 60, 200, 200), false},
      {CRect(45, 45, 80, 80), true},  // reaches over the long edge
      {CRect(-20, -20, -10, -10), false},
  };
  for (const auto& c : cases) EXPECT_EQ(poly->Intersects(c.query) != FALSE, c.hit) << c.query.left;
  poly->m_angle = 3.1415926;  // half a turn about (50, 50): the triangle's far corner is now at (100, 100)
  // Half a turn sends (85, 85) back to (15, 15), which is inside the unturned triangle, and (10,
  // 10) to (90, 90), which is not.
  EXPECT_TRUE(poly->Intersects(CRect(85, 85, 86, 86)));
  EXPECT_FALSE(poly->Intersects(CRect(10, 10, 11, 11)));
  // A single vertex encloses no area, so it is missed even by a query that covers it.
  EXPECT_FALSE(MakePoly({{5, 5}})->Intersects(CRect(0, 0, 10, 10)));
}

// Archive

TEST(DrawPolyArchive, RoundTripKeepsVerticesAndCounts) {
  auto poly = MakePoly({{-5, 7}, {105, 77}, {3, 4}});
  poly->m_angle = 0.25;
  const std::vector<BYTE> fields = StoreFields(*poly);
  // 66 bytes of base fields, two 16-bit numbers, then two 32-bit coordinates for each of the three
  // vertices: 94 bytes in all.
  ASSERT_EQ(fields.size(), 66u + 4 + 3 * 8);
  EXPECT_EQ(fields[66], 3);  // count, then capacity, 16 bits each
  EXPECT_EQ(fields[68], 10);
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(poly.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, "CDrawPoly");
  auto* loaded = dynamic_cast<CDrawPoly*>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_type, GO_POLY);
  EXPECT_EQ(Vertices(*loaded), Vertices(*poly));
  EXPECT_EQ(loaded->m_vertexCapacity, 10);
  EXPECT_EQ(loaded->m_position, poly->m_position);
  EXPECT_EQ(loaded->m_angle, 0.25);
  // The point differs from the last vertex (3, 4), so it is not dropped as a repeat.
  loaded->AddPoint(CPoint(1, 1), nullptr);  // the loaded array has room to grow
  EXPECT_EQ(loaded->m_vertexCount, 4);
}

TEST(DrawPolyArchive, TooManyVerticesForTheSixteenBitCountAreRefused) {
  CDrawPoly poly(CRect(0, 0, 0, 0));
  poly.m_vertices = new POINT[0x10000]();
  // 65536 is one more than 16 bits can hold. Stored unchecked, the count would wrap to 0 and the
  // vertices would be lost without notice.
  poly.m_vertexCount = poly.m_vertexCapacity = 0x10000;
  EXPECT_THROW(StoreFields(poly), CArchiveException);
  // The largest count that fits. The capacity stays at 0x10000 and does not stop the store. The
  // vertices are all equal, yet they all come back, because loading does not drop repeats as
  // AddPoint does.
  poly.m_vertexCount = 65535;
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(&poly));
  EXPECT_EQ(static_cast<CDrawPoly*>(back.get())->m_vertexCount, 65535);
}

TEST(DrawPolyArchive, ARefusedLoadChangesNothing) {
  auto source = MakePoly({{1, 2}, {30, 40}, {5, 60}});
  const std::vector<BYTE> good = StoreFields(*source);
  std::vector<BYTE> badVertex = good;
  const int32_t huge = 1 << 30;
  // Overwrites the last four bytes, the y of the last vertex, with 2^30. The data is complete but
  // the coordinate is too large to be accepted, so the load fails at the very last value.
  std::memcpy(badVertex.data() + badVertex.size() - 4, &huge, 4);
  std::vector<std::vector<BYTE>> bad = {badVertex};
  // Adds every shorter length from 0 to 93 bytes, so the data ends once at each possible place.
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
  for (const std::vector<BYTE>& bytes : bad) {
    auto target = MakePoly({{7, 7}, {9, 9}});
    target->m_angle = 0.5;
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(target->Serialize(ar), CArchiveException) << bytes.size();
    // The old vertices survive even when the last coordinate is the bad one, so the new array must
    // be read and checked in full before it replaces the old one.
    EXPECT_EQ(Vertices(*target), (std::vector<CPoint>{{7, 7}, {9, 9}}));
    EXPECT_EQ(target->m_position, CRect(7, 7, 9, 9));
    EXPECT_EQ(target->m_angle, 0.5);
  }
}

}  // namespace
