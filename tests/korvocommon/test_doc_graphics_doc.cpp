// The document: picking order, removal, drawing order and extent, the view
// style, the archive form and its corrupt input, and clean-up.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::LoadBytes;
using mensura::test::StoreBytes;

// An object that records what happens to it.
class ProbeObj : public CGraphicsObj {
 public:
  // The probe keeps a plain pointer to the log, so the log must outlive the probe. Leaving
  // tellsBounds false makes an object that cannot say where it paints, which the clip test expects
  // to be drawn anyway.
  ProbeObj(const CRect& r, std::string name, std::vector<std::string>* log, bool tellsBounds = false)
      : CGraphicsObj(r), m_name(std::move(name)), m_log(log), m_tellsBounds(tellsBounds) {}
  // The null check lets a probe exist without a log, as the archive round trip needs. The drawing
  // methods have no such check, so a probe without a log must not be drawn.
  ~ProbeObj() override {
    if (m_log) m_log->push_back("~" + m_name);
  }
  void Draw(CDC*) override { m_log->push_back("Draw " + m_name); }
  // std::to_string prints a double with six decimals, so a zoom of 0.5 appears in the log as
  // 0.500000.
  void DrawTracker(CDC*, int state, double zoom) override {
    m_log->push_back("Tracker " + m_name + " " + std::to_string(state) + " " + std::to_string(zoom));
  }
  // Paints its position, when it says so.
  bool GetPaintBounds(CRect& bounds, bool) override {
    // The rectangle is filled in even when the answer is false; the return value alone says
    // whether it may be used for culling.
    bounds = m_position;
    return m_tellsBounds;
  }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  bool m_tellsBounds;
};

// A view that reports a fixed set of objects as selected, without a window.
class FixedSelectionView : public CGraphicsView {
 public:
  // Compares addresses, so a test must list the very object it added to the document.
  BOOL IsSelected(const CObject* obj) const override {
    for (const CObject* s : selected)
      if (s == obj) return TRUE;
    return FALSE;
  }
  std::vector<const CObject*> selected;
};

class GraphicsDoc : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiEnvironment(); }
  // The list takes the new object and the document deletes it later. The returned pointer is good
  // for comparisons after a removal but must not be dereferenced then.
  ProbeObj* Add(CGraphicsObjList& list, const CRect& r, const std::string& name, bool tellsBounds = false) {
    auto* obj = new ProbeObj(r, name, &log, tellsBounds);
    list.AddTail(obj);
    return obj;
  }
  // Must stay declared before doc. Members are destroyed in reverse order, so the document goes
  // first and its dying probes can still write to the log.
  std::vector<std::string> log;
  CGraphicsDoc doc;
};

TEST_F(GraphicsDoc, ObjectAtFindsTheTopmostSelectableObject) {
  // The two squares overlap from 50 to 99 on both axes. The point (75, 75) lies in both and goes
  // to the one added last, while (10, 10) lies in the lower one alone.
  ProbeObj* below = Add(doc.m_objects, CRect(0, 0, 100, 100), "below");
  ProbeObj* above = Add(doc.m_objects, CRect(50, 50, 150, 150), "above");
  EXPECT_EQ(doc.ObjectAt(CPoint(75, 75)), above);
  EXPECT_EQ(doc.ObjectAt(CPoint(10, 10)), below);
  EXPECT_EQ(doc.ObjectAt(CPoint(149, 149)), above);
  EXPECT_EQ(doc.ObjectAt(CPoint(150, 150)), nullptr) << "right and bottom edges are outside";
  EXPECT_EQ(doc.ObjectAt(CPoint(-1, 0)), nullptr);

  above->m_selectable = 0;
  EXPECT_EQ(doc.ObjectAt(CPoint(75, 75)), below) << "unselectable objects are skipped";
  EXPECT_EQ(doc.ObjectAt(CPoint(120, 120)), nullptr);

  // Only the main list is searched.
  Add(doc.m_binPoints, CRect(500, 500, 600, 600), "bin");
  Add(doc.m_overlays, CRect(500, 500, 600, 600), "overlay");
  EXPECT_EQ(doc.ObjectAt(CPoint(550, 550)), nullptr);
}

TEST_F(GraphicsDoc, RemoveDeletesFromTheMainOrTheBinaryPointListOnly) {
  ProbeObj* a = Add(doc.m_objects, CRect(0, 0, 10, 10), "a");
  ProbeObj* b = Add(doc.m_objects, CRect(0, 0, 10, 10), "b");
  ProbeObj* bin = Add(doc.m_binPoints, CRect(0, 0, 10, 10), "bin");
  ProbeObj* image = Add(doc.m_images, CRect(0, 0, 10, 10), "image");
  ProbeObj* overlay = Add(doc.m_overlays, CRect(0, 0, 10, 10), "overlay");
  ProbeObj* aux = Add(doc.m_auxObjects, CRect(0, 0, 10, 10), "aux");
  // The selection refers to objects that the main list owns. Removing a must therefore also take
  // it out of the selection, or a dangling pointer would stay there.
  doc.m_selection.AddTail(a);
  doc.m_selection.AddTail(b);

  doc.Remove(a);
  EXPECT_EQ(log, (std::vector<std::string>{"~a"}));
  EXPECT_EQ(doc.m_objects.GetCount(), 1);
  ASSERT_EQ(doc.m_selection.GetCount(), 1);
  EXPECT_EQ(doc.m_selection.GetHead(), b);

  doc.Remove(bin);
  EXPECT_EQ(log.back(), "~bin");
  EXPECT_TRUE(doc.m_binPoints.IsEmpty());
  EXPECT_EQ(doc.m_selection.GetCount(), 1) << "removing a binary-point object leaves the selection alone";

  log.clear();
  // The casts give the braced list a single element type; without them the probe pointers and
  // nullptr would not deduce to one. Objects of the image, overlay and auxiliary lists, and null,
  // must pass through Remove without effect.
  for (CGraphicsObj* kept : {static_cast<CGraphicsObj*>(image), static_cast<CGraphicsObj*>(overlay),
                             static_cast<CGraphicsObj*>(aux), static_cast<CGraphicsObj*>(nullptr)})
    doc.Remove(kept);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(doc.m_images.GetCount(), 1);
  EXPECT_EQ(doc.m_overlays.GetCount(), 1);
  EXPECT_EQ(doc.m_auxObjects.GetCount(), 1);

  EXPECT_TRUE(doc.ContainsObject(b));
  EXPECT_FALSE(doc.ContainsObject(overlay));
  EXPECT_TRUE(doc.ContainsOverlay(overlay));
  EXPECT_FALSE(doc.ContainsOverlay(b));
}

TEST_F(GraphicsDoc, RemoveObjectsIsRemoveForEachInTheListsOrder) {
  ProbeObj* a = Add(doc.m_objects, CRect(0, 0, 10, 10), "a");
  ProbeObj* b = Add(doc.m_objects, CRect(0, 0, 10, 10), "b");
  ProbeObj* c = Add(doc.m_objects, CRect(0, 0, 10, 10), "c");
  ProbeObj* bin = Add(doc.m_binPoints, CRect(0, 0, 10, 10), "bin");
  ProbeObj* overlay = Add(doc.m_overlays, CRect(0, 0, 10, 10), "overlay");
  // Selected in the reverse of the list order, so that the order of deletion checked below cannot
  // come from the selection.
  doc.m_selection.AddTail(c);
  doc.m_selection.AddTail(b);
  doc.m_selection.AddTail(a);
  std::vector<std::string> told;
  doc.m_onRemoving = [&](CGraphicsObj* obj) {
    // Told while it is still alive and selected, before anything is deleted.
    told.push_back(obj == a ? "a" : obj == c ? "c" : obj == bin ? "bin" : "?");
    EXPECT_TRUE(log.empty());
  };

  // The request is deliberately untidy: out of order, with a null, an overlay and c twice. The
  // result follows the main list (a, c) and then the binary points (bin), and c is announced and
  // deleted once. The log is still empty at every announcement, so the announcements form a
  // complete pass before the first deletion.
  doc.RemoveObjects({bin, c, nullptr, overlay, a, c});
  EXPECT_EQ(told, (std::vector<std::string>{"a", "c", "bin"}));
  EXPECT_EQ(log, (std::vector<std::string>{"~a", "~c", "~bin"}));
  ASSERT_EQ(doc.m_objects.GetCount(), 1);
  EXPECT_EQ(doc.m_objects.GetHead(), b);
  ASSERT_EQ(doc.m_selection.GetCount(), 1);
  EXPECT_EQ(doc.m_selection.GetHead(), b);
  EXPECT_TRUE(doc.m_binPoints.IsEmpty());
  EXPECT_TRUE(doc.ContainsOverlay(overlay)) << "overlays are not removed";
  // The callback captures locals of this test by reference, and doc, a fixture member, outlives
  // them. Clearing it keeps a later call from reaching dead variables.
  doc.m_onRemoving = nullptr;
}

TEST_F(GraphicsDoc, DrawsTheListsInOrderWithTrackersOfSelectedObjects) {
  // The main objects are added first yet expected last, so the drawing order comes from the lists
  // and not from the order of adding. Overlays are absent from Draw and come from their own call.
  Add(doc.m_objects, CRect(0, 0, 10, 10), "obj1");
  ProbeObj* obj2 = Add(doc.m_objects, CRect(0, 0, 10, 10), "obj2");
  Add(doc.m_images, CRect(0, 0, 10, 10), "image");
  Add(doc.m_binPoints, CRect(0, 0, 10, 10), "bin");
  Add(doc.m_auxObjects, CRect(0, 0, 10, 10), "aux");
  Add(doc.m_overlays, CRect(0, 0, 10, 10), "overlay");
  doc.m_zoom = 0.5;
  FixedSelectionView view;
  view.selected = {obj2};
  CRecordingDC dc;

  doc.Draw(&dc, &view);
  EXPECT_EQ(log, (std::vector<std::string>{"Draw image", "Draw bin", "Draw aux", "Draw obj1", "Draw obj2",
                                           "Tracker obj2 1 0.500000"}));
  log.clear();
  doc.DrawOverlays(&dc);
  EXPECT_EQ(log, (std::vector<std::string>{"Draw overlay"}));
}

TEST_F(GraphicsDoc, DrawsOnlyObjectsThatCanShowInTheClipRegion) {
  Add(doc.m_objects, CRect(5000, 5000, 5010, 5010), "far", true);
  Add(doc.m_objects, CRect(1930, 10, 1940, 20), "justOutside", true);
  // Top equals bottom, so this rectangle is empty in the sense of the usual rectangle
  // intersection. A culling test built on that alone would lose horizontal and vertical lines.
  Add(doc.m_objects, CRect(100, 50, 200, 50), "flatLine", true);
  Add(doc.m_objects, CRect(-80, -80, -70, -70), "aboveLeft", true);
  Add(doc.m_objects, CRect(5000, 5000, 5010, 5010), "untold");  // cannot tell what it paints
  CRecordingDC dc(CSize(1920, 1080));
  doc.Draw(&dc, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Draw flatLine", "Draw untold"}));
  // The far objects end at 5010, which gives 5010 / 10 + 10 = 511 on both axes.
  EXPECT_EQ(doc.m_extent, CSize(511, 511)) << "objects not drawn still count for the extent";

  log.clear();
  dc.IntersectClipRect(0, 0, 300, 300);
  doc.Draw(&dc, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Draw flatLine", "Draw untold"}));
  log.clear();
  // Clip rectangles accumulate by intersection, so this narrows the 300 x 300 clip to its top 40
  // rows. The line at y = 50 drops out, and the object without bounds is still drawn.
  dc.IntersectClipRect(0, 0, 300, 40);
  doc.Draw(&dc, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Draw untold"}));
}

TEST_F(GraphicsDoc, RectanglesOutsideTheClipRegionCostNoDrawingCalls) {
  // The clip is 100 to 200 on both axes. The quarter turn about the centre (260, 150) changes a 20
  // x 180 box into one from (170, 140) to (350, 160), which reaches into the clip. The half turn
  // about (400, 400) sends 150..160 to 640..650, well outside. The thin line at y = 98 is 2 units
  // above the clip and must still be drawn.
  const struct {
    const char* name;
    CRect rect;
    int type;
    double angle;
    bool drawn;
  } cases[] = {
      {"inside", CRect(150, 150, 160, 160), GO_RECT, 0.0, true},
      {"overlapping the edge", CRect(90, 90, 110, 110), GO_ELLIPSE, 0.0, true},
      {"outside", CRect(300, 300, 400, 400), GO_RECT, 0.0, false},
      {"outside before the turn, inside after it", CRect(250, 60, 270, 240), GO_ROTRECT, 1.5707963, true},
      // Turned half round about (400, 400), off its own centre.
      {"inside before the turn, outside after it", CRect(150, 150, 160, 160), GO_ROTRECT, 3.1415926, false},
      {"thin line just beside the clip: the margin errs toward drawing", CRect(0, 98, 300, 98), GO_HVLINE, 0.0, true},
      {"marker line without markers", CRect(300, 300, 400, 400), GO_MARKLINES, 0.0, false},
      // Marker lines reach beyond their rectangle.
      {"marker line with a marker in the clip", CRect(300, 300, 400, 400), GO_MARKLINES, 0.0, true},
  };
  for (const auto& c : cases) {
    CGraphicsDoc local;
    auto* obj = new CDrawRect(c.rect);
    obj->m_type = c.type;
    obj->m_angle = c.angle;
    // Picks out the half-turn case by its angle of 3.1415926; the quarter turn stays below 3 and
    // keeps its default centre.
    if (c.angle > 3) obj->m_rotateCenter = CPoint(400, 400);
    // The case name decides the setup: one marker at (150, 150), inside the clip, is added where
    // the name contains "a marker". The row "without markers" does not match. Take care when
    // renaming rows.
    if (std::string(c.name).find("a marker") != std::string::npos) {
      const float xs[] = {150.0f};
      const float ys[] = {150.0f};
      obj->SetMarkerLines(1, xs, ys, 0.0);
    }
    local.m_objects.AddTail(obj);
    CRecordingDC dc;
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.IntersectClipRect(100, 100, 200, 200);
    local.Draw(&dc, nullptr);
    // The clip and mode calls above leave no records, so a non-empty list means that the object
    // itself issued a drawing call.
    EXPECT_EQ(!dc.Records().empty(), c.drawn) << c.name << "\n" << dc.Dump();
  }
}

struct ExtentCase : mensura::test::NamedRow {
  std::vector<CRect> objects;
  CSize extent;
};

// Uses WithParamInterface because GraphicsDoc already derives from ::testing::Test; TestWithParam
// would bring in a second copy of that base.
class DocExtent : public GraphicsDoc, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(DocExtent, FollowsTheRightAndBottomEdgesOfTheMainObjects) {
  for (const CRect& r : GetParam().objects) Add(doc.m_objects, r, "o");
  Add(doc.m_images, CRect(0, 0, 9000, 9000), "image");  // other lists do not count
  // A value no case expects, so that even the empty document proves Draw writes the extent instead
  // of leaving it alone.
  doc.m_extent = CSize(1, 1);
  CRecordingDC dc;
  doc.Draw(&dc, nullptr);
  EXPECT_EQ(doc.m_extent, GetParam().extent);
}

// The expected sizes are a tenth of the largest edge plus 10: 2345 gives 234 + 10 = 244 and 3000
// gives 310. Edges below a thousand leave 100. The axes are independent: in LargestWins the width
// comes from the first object (5000, so 510) and the height from the second (1800, so 190).
INSTANTIATE_TEST_SUITE_P(
    Cases, DocExtent,
    ::testing::Values(ExtentCase{"Empty", {}, CSize(100, 100)},
                      ExtentCase{"BelowAThousand", {CRect(0, 0, 999, 999), CRect(500, 500, 10, 10)}, CSize(100, 100)},
                      ExtentCase{"RightEdge2345", {CRect(0, 0, 2345, 50)}, CSize(244, 100)},
                      ExtentCase{"UnnormalisedIsNormalised", {CRect(2345, 3000, 0, 0)}, CSize(244, 310)},
                      ExtentCase{"LargestWins", {CRect(0, 0, 5000, 1500), CRect(0, 0, 2000, 1800)}, CSize(510, 190)}),
    mensura::test::CaseName());

TEST_F(GraphicsDoc, ViewStyleAndPlacement) {
  // Without bPopup the style carries the extra bits 0x44000000; setting it drops them and leaves
  // the rest.
  EXPECT_EQ(doc.GetViewStyle(), 0x44C80000u);
  doc.m_placement.bPopup = 1;
  EXPECT_EQ(doc.GetViewStyle(), 0x00C80000u);
  doc.m_placement.dwStyle |= 0x10000000;  // WS_VISIBLE never reaches the view
  EXPECT_EQ(doc.GetViewStyle(), 0x00C80000u);

  EXPECT_EQ(doc.GetPlacementRect(), CRect(100, 70, 800, 600));
  // Writing the placement fields directly, as above, does not mark the document modified;
  // SetViewRect does.
  EXPECT_FALSE(doc.IsModified());
  doc.SetViewRect(CRect(0, 0, 640, 480));
  EXPECT_EQ(doc.GetPlacementRect(), CRect(0, 0, 640, 480));
  EXPECT_TRUE(doc.IsModified());
}

// Sets values that differ from the defaults, some of them negative, so that a skipped field or a
// lost sign shows up after loading. The trim value -3 also shows that the flag is stored as a
// number and not reduced to 0 or 1.
void FillSettings(CGraphicsDoc& doc) {
  doc.m_paperColor = 0x00123456;
  doc.m_placement.nBorder = 2;
  doc.m_placement.bPopup = 1;
  doc.m_placement.dwStyle = 0x00CF0000;
  doc.m_placement.reserved1 = -7;
  doc.m_placement.bMaximized = 1;
  doc.m_placement.reserved2 = 8;
  doc.m_placement.reserved3 = 9;
  doc.m_placement.rcWindow = RECT{-5, 6, 700, 800};
  doc.m_strInfo = "标定 info";
  doc.m_bTrimScrollX = 1;
  doc.m_bTrimScrollY = -3;
  doc.m_zoom = 0.123456789;
  doc.m_origin = CPoint(-30, 12);
}

TEST_F(GraphicsDoc, ArchiveLayoutAndRoundTrip) {
  FillSettings(doc);
  Add(doc.m_objects, CRect(0, 0, 10, 10), "kept");
  const std::vector<BYTE> bytes = StoreBytes(doc);

  const std::string info = "标定 info";
  // The parts are the colour (4), the placement (44), the length prefix (1), the text, and three
  // further groups of 8 bytes. The text counts in bytes, not characters: 11 in UTF-8, which makes
  // 84 in all. Changing any size breaks archives already stored.
  ASSERT_EQ(bytes.size(), 4 + 44 + 1 + info.size() + 8 + 8 + 8) << "no object is written";
  // The colour 0x00123456 is stored lowest byte first, so the archive starts with 0x56 and its
  // fourth byte is zero.
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[3], 0x00);
  int32_t left = 0;
  std::memcpy(&left, &bytes[4 + 28], 4);
  EXPECT_EQ(left, -5) << "rcWindow at offset 28 of the placement";
  EXPECT_EQ(bytes[48], info.size()) << "one-byte length prefix";
  EXPECT_EQ(std::string(bytes.begin() + 49, bytes.begin() + 49 + static_cast<long>(info.size())), info);

  CGraphicsDoc copy;
  auto* mine = new ProbeObj(CRect(1, 2, 3, 4), "mine", nullptr);
  copy.m_objects.AddTail(mine);
  LoadBytes(copy, bytes);
  EXPECT_EQ(copy.m_paperColor, doc.m_paperColor);
  // A bytewise comparison holds only while the placement has no padding, whose contents would be
  // unspecified.
  EXPECT_EQ(std::memcmp(&copy.m_placement, &doc.m_placement, sizeof(GraphicsViewPlacement)), 0);
  EXPECT_EQ(copy.m_strInfo, doc.m_strInfo);
  EXPECT_EQ(copy.m_bTrimScrollX, 1);
  EXPECT_EQ(copy.m_bTrimScrollY, -3);
  EXPECT_EQ(copy.m_zoom, doc.m_zoom);
  EXPECT_EQ(copy.m_origin, CPoint(-30, 12));
  ASSERT_EQ(copy.m_objects.GetCount(), 1) << "loading leaves the lists as they are";
  EXPECT_EQ(copy.m_objects.GetHead(), mine);
}

TEST_F(GraphicsDoc, CorruptArchivesRaiseAndChangeNothing) {
  FillSettings(doc);
  const std::vector<BYTE> good = StoreBytes(doc);

  std::vector<std::vector<BYTE>> corrupt;
  // Takes every proper prefix of the archive, from no bytes to all but the last. With the 84 bytes
  // of this archive, these are cases 0 to 83; the four zooms follow as 84 to 87 and the long
  // string as 88.
  for (size_t n = 0; n < good.size(); ++n) corrupt.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  for (double zoom : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    std::vector<BYTE> bad = good;
    // The zoom takes the 8 bytes before the final 8, hence 16 from the end. Zero, negative, NaN
    // and infinite values must be refused even though the archive has its full length.
    std::memcpy(&bad[bad.size() - 16], &zoom, 8);
    corrupt.push_back(bad);
  }
  {
    std::vector<BYTE> bad = good;
    bad[48] = 0xFF;  // a long-string prefix whose length runs past the end
    corrupt.push_back(bad);
  }

  for (size_t i = 0; i < corrupt.size(); ++i) {
    CGraphicsDoc target;
    // In the longest prefixes the failure comes after the colour, placement and text were
    // readable. For the defaults below to survive, loading must read and check everything before
    // it assigns to the document.
    EXPECT_THROW(LoadBytes(target, corrupt[i]), CArchiveException) << "case " << i;
    EXPECT_EQ(target.m_paperColor, 0xFFFFFFu) << "case " << i;
    EXPECT_EQ(target.m_zoom, 1.0) << "case " << i;
    EXPECT_EQ(target.m_origin, CPoint(0, 0)) << "case " << i;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(target.m_placement.rcWindow, (RECT{100, 70, 800, 600})) << "case " << i;
    EXPECT_TRUE(target.m_strInfo.IsEmpty()) << "case " << i;
  }
}

TEST_F(GraphicsDoc, DestructionDeletesEveryOwnedObjectOnce) {
  std::vector<std::string> deaths;
  {
    CGraphicsDoc owner;
    auto add = [&](CGraphicsObjList& list, const char* name) {
      auto* obj = new ProbeObj(CRect(0, 0, 1, 1), name, &deaths);
      list.AddTail(obj);
      return obj;
    };
    // This object sits in both the main list and the selection, so a selection that deleted its
    // entries would show as a second "~object".
    owner.m_selection.AddTail(add(owner.m_objects, "object"));
    add(owner.m_images, "image");
    add(owner.m_binPoints, "bin");
    add(owner.m_auxObjects, "aux");
    add(owner.m_overlays, "overlay");
  }
  // The block above has ended, so the document is gone while deaths is still alive. The order of
  // deletion starts with the main objects, unlike the drawing order, which starts with the images.
  EXPECT_EQ(deaths, (std::vector<std::string>{"~object", "~image", "~bin", "~aux", "~overlay"}));
}

}  // namespace
