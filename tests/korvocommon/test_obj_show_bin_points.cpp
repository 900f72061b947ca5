// The binary-point object: storing polylines and loose points, growth, what
// is drawn (polylines up to the first empty one, neighbouring loose points
// joined), and that it never takes part in picking or archiving.
#include <gtest/gtest.h>
#include <mensura/platform/gdi_qt.h>

#include <QImage>
#include <random>

#include "obj_test_support.h"

namespace {

using mensura::test::MakeRecordingDC;

TEST(ShowBinPoints, NewObjectIsEmptyOutlinedAndFilledByDefault) {
  // The fixture reads defaults only, so a const object is enough. Pen and brush both start
  // switched on, and the rows start as null pointers with no storage behind them.
  const CShowBinPoints obj(CRect(10, 20, 30, 40));
  EXPECT_EQ(obj.m_penOn, 1);
  EXPECT_EQ(obj.m_brushOn, 1) << "the default brush is solid";
  EXPECT_EQ(obj.m_nPoints, 0);
  // Null, not merely a zero count, is what an unused row must hold: a row gets its array when its
  // first point is appended.
  for (int i = 0; i < CShowBinPoints::kMaxContours; ++i) EXPECT_EQ(obj.m_contours[i], nullptr);
  EXPECT_EQ(obj.m_type, GO_BINPOINTS);
  for (int code : {GO_RECT, GO_ELLIPSE, GO_POLY, GO_BITMAP, GO_TEXT, GO_ROUNDRECT, GO_LINE, GO_HVLINE, GO_MARKLINES,
                   GO_ROTRECT, GO_RAKE, GO_CIRCLE, GO_CROSS})
    EXPECT_NE(obj.m_type, code) << "no shape code";
  // Creation by class name goes through the runtime class registry, so this fails if the class is
  // no longer registered under that string. The object made without a rectangle must carry the
  // same type code as one made with it. The unique_ptr owns it and deletes it through CObject.
  std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CShowBinPoints"));
  ASSERT_NE(dynamic_cast<CShowBinPoints*>(byName.get()), nullptr);
  EXPECT_EQ(static_cast<CShowBinPoints*>(byName.get())->m_type, GO_BINPOINTS);
}

TEST(ShowBinPoints, ContourRowsOutsideTheTableAreRefused) {
  CShowBinPoints obj(CRect(0, 0, 10, 10));
  // AppendContourPoint answers 1 when it stored the point and 0 when it refused it. Rows 0 and 29
  // are the two ends of the 30-row table, so 30 and -1 are the nearest indices outside it.
  EXPECT_EQ(obj.AppendContourPoint(CPoint(1, 1), 0), 1);
  EXPECT_EQ(obj.AppendContourPoint(CPoint(1, 1), 29), 1);
  EXPECT_EQ(obj.AppendContourPoint(CPoint(1, 1), 30), 0);
  EXPECT_EQ(obj.AppendContourPoint(CPoint(1, 1), -1), 0);
  // The refused calls must not have spilled into the end rows: both still hold the single point
  // given to them.
  EXPECT_EQ(obj.m_contourCounts[0], 1);
  EXPECT_EQ(obj.m_contourCounts[29], 1);
}

TEST(ShowBinPoints, ArraysGrowAndKeepTheirPoints) {
  CShowBinPoints obj(CRect(0, 0, 10, 10));
  // A row grows in blocks of 50. Fifty points fill the first block exactly, so the capacity must
  // still be 50 here; growing one point too early would show as 100.
  for (int i = 0; i < 50; ++i) obj.AppendContourPoint(CPoint(i, -i), 3);
  EXPECT_EQ(obj.m_contourCapacities[3], 50);
  obj.AppendContourPoint(CPoint(50, -50), 3);  // the 51st point
  EXPECT_EQ(obj.m_contourCapacities[3], 100);
  // Beyond the 16-bit counters of old, loose points alike.
  for (int i = 0; i < 70000; ++i) obj.AppendPoint(CPoint(i, i % 7));
  // Fatal on mismatch, because the loop below reads up to index 69999 and would run past the array
  // if fewer points had been kept.
  ASSERT_EQ(obj.m_nPoints, 70000);
  EXPECT_GE(obj.m_nPointCapacity, 70000);
  // The indices sit on both sides of the places where a point could get lost: 49 to 51 around a
  // block of fifty, 32767 and 32768 around the signed 16-bit limit, and the last one. The i % 7 in
  // y makes a swap of coordinates show.
  for (int i : {0, 49, 50, 51, 32767, 32768, 69999}) EXPECT_EQ(CPoint(obj.m_points[i]), CPoint(i, i % 7)) << i;
  // Row 3 is read back after the loose points have grown many times, which shows that the two
  // kinds of storage do not disturb one another and that growing to 100 copied the first 50
  // points.
  ASSERT_EQ(obj.m_contourCounts[3], 51);
  for (int i = 0; i < 51; ++i) EXPECT_EQ(CPoint(obj.m_contours[3][i]), CPoint(i, -i));
}

TEST(ShowBinPointsDraw, PolylinesAreDrawnUpToTheFirstEmptyOneRelativeToTheCorner) {
  // The corner is far from zero and differs in x and y, so a missing or swapped offset shows.
  // Stored point (5, 0) must come out at (100 + 5, 200 + 0) = (105, 200).
  CShowBinPoints obj(CRect(100, 200, 150, 250));
  obj.AppendContourPoint(CPoint(0, 0), 0);
  obj.AppendContourPoint(CPoint(5, 0), 0);
  obj.AppendContourPoint(CPoint(5, 5), 0);
  obj.AppendContourPoint(CPoint(1, 1), 1);
  obj.AppendContourPoint(CPoint(2, 2), 1);
  obj.AppendContourPoint(CPoint(7, 7), 3);  // after the empty row 2: not drawn
  obj.AppendContourPoint(CPoint(8, 8), 3);
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  // A row of n points gives n - 1 segments: row 0 gives 2 and row 1 gives 1, so 3 in all. Row 3
  // would make it 4 if the drawing stepped over the empty row 2 instead of stopping there.
  EXPECT_EQ(dc->Count("LineTo"), 3) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(100, 200), CPoint(105, 200)));
  EXPECT_TRUE(dc->HasLine(CPoint(105, 200), CPoint(105, 205)));
  EXPECT_TRUE(dc->HasLine(CPoint(101, 201), CPoint(102, 202)));
  EXPECT_FALSE(dc->HasLine(CPoint(107, 207), CPoint(108, 208)));
}

TEST(ShowBinPointsDraw, OnePointPolylineOnlyMoves) {
  CShowBinPoints obj(CRect(0, 0, 10, 10));
  obj.AppendContourPoint(CPoint(4, 4), 0);
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  // The first point of a row is a MoveTo and the rest are LineTo calls, so a single point sets the
  // position and paints nothing.
  EXPECT_EQ(dc->Count("LineTo"), 0);
  EXPECT_EQ(dc->Count("MoveTo"), 1);
}

TEST(ShowBinPointsDraw, NeighbouringLoosePointsAreJoinedAndLonePointsLeaveNoMark) {
  CShowBinPoints obj(CRect(1000, 2000, 1100, 2100));
  // (10, 10) and (11, 11) differ by one on both axes and count as neighbours. (20, 20) is 9 away
  // from the nearer of them and stays alone.
  obj.AppendPoint(CPoint(10, 10));
  obj.AppendPoint(CPoint(11, 11));
  obj.AppendPoint(CPoint(20, 20));
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), 1) << dc->Dump();
  EXPECT_TRUE(dc->HasLine(CPoint(1010, 2010), CPoint(1011, 2011)));
  EXPECT_EQ(dc->FindLineTo(CPoint(1020, 2020)), nullptr);
  // A lone point must not be marked by another route either, such as a single pixel.
  EXPECT_EQ(dc->Count("SetPixel"), 0);
}

// The points are open to change in place: what is drawn follows them, not
// only their count.
TEST(ShowBinPointsDraw, JoiningLinesFollowPointsChangedInPlace) {
  CShowBinPoints obj(CRect(0, 0, 100, 100));
  obj.AppendPoint(CPoint(1, 1));
  obj.AppendPoint(CPoint(2, 2));
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  ASSERT_TRUE(dc->HasLine(CPoint(1, 1), CPoint(2, 2))) << dc->Dump();

  // The count stays at 2 while the distance grows to 48, so joining lines remembered from the last
  // paint and checked by count alone would be stale here.
  obj.m_points[1] = POINT{50, 50};
  dc->ClearRecords();
  obj.Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), 0) << "the points no longer touch:\n" << dc->Dump();

  // Now the other end moves: (51, 49) and (50, 50) differ by 1 on each axis, so the pair is joined
  // again, in storage order from point 0 to point 1.
  obj.m_points[0] = POINT{51, 49};
  dc->ClearRecords();
  obj.Draw(dc.get());
  EXPECT_TRUE(dc->HasLine(CPoint(51, 49), CPoint(50, 50))) << dc->Dump();
  EXPECT_EQ(dc->Count("LineTo"), 1);
}

// Zoomed out, the drawing leaves out lines that land on pixels an earlier
// line painted; the picture is the one every joining line gives.
TEST(ShowBinPointsDraw, ZoomedOutPictureIsThatOfEveryJoiningLine) {
  // A fixed seed gives the same points in each run, so a failure can be repeated. 700 points on a
  // 61 x 61 grid (3721 places) are dense enough to give many neighbours and some duplicates.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(0, 60);
  CShowBinPoints obj(CRect(30, 20, 90, 80));
  std::vector<CPoint> points;
  for (int i = 0; i < 700; ++i) {
    points.emplace_back(coord(random), coord(random));
    obj.AppendPoint(points.back());
  }
  for (double zoom : {0.15, 0.5, 1.0, 3.0}) {
    for (int width : {1, 4}) {
      // The width is in logical units and so scales with the zoom. A wide pen covers more than the
      // line's own pixels, which a rule for leaving lines out has to respect.
      obj.m_pen.lopnWidth = POINT{width, width};
      QImage drawn(220, 260, QImage::Format_RGB32);
      QImage expected(220, 260, QImage::Format_RGB32);
      for (QImage* img : {&drawn, &expected}) {
        img->fill(Qt::white);
        CDC dc;
        mensura::gdi::AttachRaster(dc, img);
        dc.SetGraphicsMode(GM_ADVANCED);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1920, 1080);
        // The scale is viewport extent over window extent: at 0.15 that is 288 / 1920 across and
        // 162 / 1080 down. Several logical points then share one pixel, the case in which lines
        // can be left out.
        dc.SetViewportExt(static_cast<int>(1920 * zoom), static_cast<int>(1080 * zoom));
        if (img == &drawn) {
          obj.Draw(&dc);
          continue;
        }
        // The reference picture uses the object's own pen description but joins the pairs by brute
        // force, with nothing left out.
        CPen pen;
        pen.CreatePenIndirect(&obj.m_pen);
        CPen* old = dc.SelectObject(&pen);
        for (size_t k = 0; k < points.size(); ++k)
          for (size_t l = k + 1; l < points.size(); ++l)
            if (std::abs(points[k].x - points[l].x) <= 1 && std::abs(points[k].y - points[l].y) <= 1) {
              // The object's corner is added by hand, since the reference does not go through
              // Draw.
              dc.MoveTo(points[k] + CPoint(30, 20));
              dc.LineTo(points[l] + CPoint(30, 20));
            }
        // The pen is declared after the context and is destroyed first, so it has to be selected
        // out before the block ends.
        dc.SelectObject(old);
      }
      EXPECT_TRUE(drawn == expected) << "zoom " << zoom << ", pen width " << width;
    }
  }
}

// The loose-point lines are exactly those of a pass over every pair k < l
// whose coordinates differ by at most one on both axes, in that order.
TEST(ShowBinPointsDraw, LoosePointLinesMatchThePassOverAllPairs) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> coord(0, 12);
  CShowBinPoints obj(CRect(-5, 7, 100, 100));
  std::vector<CPoint> points;
  for (int i = 0; i < 120; ++i) {
    // 120 points fall on 13 x 13 = 169 places. A duplicate differs by 0 on both axes, so it counts
    // as a neighbour and gives a line of zero length.
    const CPoint p(coord(random), coord(random));  // dense: duplicates and clusters
    points.push_back(p);
    obj.AppendPoint(p);
  }
  std::vector<std::pair<CPoint, CPoint>> expected;
  for (size_t k = 0; k < points.size(); ++k)
    for (size_t l = k + 1; l < points.size(); ++l)
      if (std::abs(points[k].x - points[l].x) <= 1 && std::abs(points[k].y - points[l].y) <= 1)
        expected.emplace_back(points[k] + CPoint(-5, 7), points[l] + CPoint(-5, 7));

  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  const auto lines = dc->Find("LineTo");
  // Fatal, because the loop indexes both lists by the same i.
  ASSERT_EQ(lines.size(), expected.size());
  // Comparing index by index checks the order as well as the set: a faster neighbour search must
  // still deliver pairs by k and then by l.
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->From(), expected[i].first) << "line " << i;
    EXPECT_EQ(lines[i]->To(), expected[i].second) << "line " << i;
  }
  // Points added after a paint are joined on the next one.
  obj.AppendPoint(CPoint(50, 50));
  // The new pair lies beyond the grid's largest coordinate, 12, so it touches no earlier point and
  // adds exactly one line. With the corner (-5, 7), (50, 50) becomes (45, 57).
  obj.AppendPoint(CPoint(51, 50));
  dc->ClearRecords();
  obj.Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), static_cast<int>(expected.size()) + 1);
  EXPECT_TRUE(dc->HasLine(CPoint(45, 57), CPoint(46, 57)));
}

TEST(ShowBinPointsDraw, LongChainOfLoosePointsIsDrawnWhole) {
  CShowBinPoints obj(CRect(0, 0, 10, 10));
  // Point i has only i - 1 and i + 1 as neighbours, so n points give n - 1 = 39999 lines. An index
  // cut to 16 bits would lose or misplace the later ones.
  const int n = 40000;  // beyond 16-bit indices
  for (int i = 0; i < n; ++i) obj.AppendPoint(CPoint(i, 0));
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  EXPECT_EQ(dc->Count("LineTo"), n - 1);
}

TEST(ShowBinPoints, IsNeverPickedResizedOrArchived) {
  CShowBinPoints obj(CRect(0, 0, 100, 100));
  obj.AppendPoint(CPoint(5, 5));
  // The rectangle lies well inside the object, so the refusal comes from the kind of object and
  // not from the geometry.
  EXPECT_FALSE(obj.Intersects(CRect(50, 50, 51, 51)));
  EXPECT_EQ(obj.GetHandleCount(), 0);
  EXPECT_EQ(obj.GetHandle(3), CPoint(0, 0));
  // Both calls would change an ordinary shape. The null view means that no repaint is asked for,
  // and the two checks below show that position and centre are untouched.
  obj.MoveHandleTo(5, CPoint(500, 500), nullptr);
  obj.RecenterRotation(CPoint(1, 1), nullptr);
  EXPECT_EQ(obj.m_position, CRect(0, 0, 100, 100));
  EXPECT_EQ(obj.m_rotateCenter, CPoint(50, 50));
  // Moving is the base behaviour, and the points come along.
  obj.MoveTo(CRect(10, 10, 110, 110), nullptr);
  auto dc = MakeRecordingDC();
  obj.AppendPoint(CPoint(6, 6));
  obj.Draw(dc.get());
  // The points are stored relative to the corner, so moving the rectangle by (10, 10) is enough:
  // (5, 5) now shows at (15, 15) without being rewritten.
  EXPECT_TRUE(dc->HasLine(CPoint(15, 15), CPoint(16, 16)));

  // The two storing routes differ: writing the fields yields no bytes, while storing the object as
  // a whole throws.
  EXPECT_TRUE(mensura::test::StoreFields(obj).empty());
  EXPECT_THROW(mensura::test::StoreObject(&obj), CArchiveException);
}

}  // namespace
