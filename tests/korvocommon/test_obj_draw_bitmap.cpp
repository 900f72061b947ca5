// The bitmap object: the image stretched into the normalised rectangle, its
// pixels as they reach the screen, the centre marker, replacing the image,
// no tracker, and the archive form.
#include <gtest/gtest.h>
#include <mensura/korvovis/image.h>

#include <memory>
#include <vector>

#include "obj_test_support.h"

namespace {

using mensura::test::LoadObject;
using mensura::test::MakeRecordingDC;
using mensura::test::StoreObject;

// Builds an 8-bit test image by asking value for each pixel, row by row with no padding, so pixel
// (x, y) sits at y * width + x. SetGrayData takes the height before the width, and 1 means
// success. The buffer dies on return, so the tests rely on the image holding its own copy. The
// check is EXPECT_EQ because gtest's fatal ASSERT macros cannot be used in a function that returns
// a value.
std::unique_ptr<VisImage> GreyImage(int width, int height, BYTE (*value)(int x, int y)) {
  std::vector<BYTE> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = value(x, y);
  auto image = std::make_unique<VisImage>();
  EXPECT_EQ(image->SetGrayData(pixels.data(), height, width), 1);
  return image;
}

// Wraps at 256: (15, 7) gives 105 + 217 = 322, stored as 66. A step in x adds 7 and a step in y
// adds 31, so a flipped or shifted picture shows up as wrong values.
BYTE Ramp(int x, int y) { return static_cast<BYTE>((x * 7 + y * 31) & 0xFF); }

TEST(DrawBitMap, ShowsTheWholeImageScaledIntoTheNormalisedRectangle) {
  auto image = GreyImage(400, 200, Ramp);
  // The second rectangle has its corners swapped. Both must lead to the same blit at (0, 0) sized
  // 200 x 100, so a reversed rectangle is not painted mirrored.
  for (const CRect& r : {CRect(0, 0, 200, 100), CRect(200, 100, 0, 0)}) {
    CDrawBitMap obj(r, image.get());
    auto dc = MakeRecordingDC();
    obj.Draw(dc.get());
    // The eight values are the destination x, y, width and height, then the source x, y, width and
    // height. A source of 400 x 200 means the whole image is shrunk by half.
    const DrawRecord* blit = dc->FindCall("StretchDIBits", {0, 0, 200, 100, 0, 0, 400, 200});
    ASSERT_NE(blit, nullptr) << dc->Dump();
    EXPECT_EQ(blit->args[8], 400) << "the picture's own width";
    // In this mode GDI drops surplus rows and columns when shrinking instead of combining them, so
    // grey values on screen are values from the image.
    EXPECT_EQ(blit->state.stretchMode, COLORONCOLOR);
    // eM12 is the sine term of the world transform, so zero rules out a turn.
    EXPECT_EQ(blit->state.world.eM12, 0.0f) << "never rotated";
  }
}

TEST(DrawBitMap, KeepsItsOwnCopyOfTheImage) {
  auto image = GreyImage(4, 3, Ramp);
  CDrawBitMap obj(CRect(0, 0, 4, 3), image.get());
  image.reset();  // the caller may drop its image at once
  ASSERT_NE(obj.GetImage(), nullptr);
  EXPECT_EQ(obj.GetImage()->ImageWidth(), 4);
  EXPECT_EQ(obj.m_type, GO_BITMAP);
  auto dc = MakeRecordingDC();
  // Drawing after the caller's image is gone proves that the pixels too are the object's own,
  // beyond the width read above.
  obj.Draw(dc.get());
  EXPECT_EQ(dc->Count("StretchDIBits"), 1);
}

// Paints the object into a memory context at one device pixel per logical
// unit and reads pixels back.
class BitmapPixels : public ::testing::Test {
 protected:
  // Call this once per test, since it creates both members. A failed ASSERT here leaves only this
  // helper, and the test body goes on. The bitmap has to be selected before Draw, because a new
  // memory context starts with a bitmap of a single pixel.
  void Paint(CDrawBitMap& obj, int width, int height) {
    ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(m_bitmap.CreateCompatibleBitmap(&m_dc, width, height));
    m_dc.SelectObject(&m_bitmap);
    // GDI accepts a world transform only in advanced mode, so this must come before Draw.
    m_dc.SetGraphicsMode(GM_ADVANCED);
    obj.Draw(&m_dc);
  }
  CDC m_dc;
  CBitmap m_bitmap;
};

TEST_F(BitmapPixels, GreyValuesReachTheScreenUnchanged) {
  auto image = GreyImage(16, 8, Ramp);
  CDrawBitMap obj(CRect(0, 0, 16, 8), image.get());
  // The rectangle matches the image size, so no pixel is dropped or doubled and each screen pixel
  // can be compared with its source.
  Paint(obj, 16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const BYTE v = Ramp(x, y);
      // The fatal form stops at the first wrong pixel instead of reporting up to 128 of them.
      ASSERT_EQ(m_dc.GetPixel(x, y), RGB(v, v, v)) << x << "," << y;
    }
}

TEST_F(BitmapPixels, ColourImagesKeepRedAndBlueApart) {
  // Packed B, G, R rows: a red, a green and a blue pixel.
  const BYTE bgr[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  auto image = std::make_unique<VisImage>();
  // One row of three pixels: the row count comes first, as in SetGrayData.
  ASSERT_EQ(image->SetRGBData(bgr, 1, 3), 1);
  CDrawBitMap obj(CRect(0, 0, 3, 1), image.get());
  Paint(obj, 3, 1);
  // The buffer holds blue first while a COLORREF keeps red in its lowest byte, so a mix-up of the
  // two orders would turn this pixel blue.
  EXPECT_EQ(m_dc.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(m_dc.GetPixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(m_dc.GetPixel(2, 0), RGB(0, 0, 255));
}

TEST_F(BitmapPixels, HalfSizeShowsEveryOtherPixel) {
  // The largest value is 7 * 30 = 210, so the cast to a byte loses nothing.
  auto image = GreyImage(8, 4, [](int x, int) { return static_cast<BYTE>(x * 30); });
  CDrawBitMap obj(CRect(0, 0, 4, 2), image.get());
  Paint(obj, 4, 2);
  for (int x = 0; x < 4; ++x) {
    const COLORREF c = m_dc.GetPixel(x, 0);
    // Screen column x covers source columns 2x and 2x + 1, with values 60x and 60x + 30. For
    // column 3 that is 180 or 210. Either may survive the scaling, but a blend such as 195 fails.
    EXPECT_TRUE(c == RGB(x * 60, x * 60, x * 60) || c == RGB(x * 60 + 30, x * 60 + 30, x * 60 + 30))
        << "column " << x << " shows one of its two source columns";
  }
}

// One marker kind with what it must add to the two crosshair lines: its outline segments and the
// number of Ellipse calls.
struct MarkerCase {
  const char* name;
  int kind;
  std::vector<std::pair<CPoint, CPoint>> lines;  // besides the crosshair
  int ellipses;
};

// The plus outline reaches 20 units from the centre both ways, x 80 to 120 and y 30 to 70, with
// bars 20 units thick. The diamond joins the midpoints of the sides of the box that the rectangle
// marker draws.
TEST(DrawBitMapMarker, CrosshairAndShapeAroundTheCentre) {
  // Rectangle (0, 0, 200, 100): centre (100, 50); w = 10, h = 20.
  const MarkerCase cases[] = {
      {"rectangle",
       0,
       {{CPoint(90, 30), CPoint(110, 30)},
        {CPoint(110, 30), CPoint(110, 70)},
        {CPoint(110, 70), CPoint(90, 70)},
        {CPoint(90, 70), CPoint(90, 30)}},
       0},
      {"ellipse", 1, {}, 1},
      {"plus",
       2,
       {{CPoint(90, 30), CPoint(110, 30)},
        {CPoint(110, 30), CPoint(110, 40)},
        {CPoint(110, 40), CPoint(120, 40)},
        {CPoint(120, 40), CPoint(120, 60)},
        {CPoint(120, 60), CPoint(110, 60)},
        {CPoint(110, 60), CPoint(110, 70)},
        {CPoint(110, 70), CPoint(90, 70)},
        {CPoint(90, 70), CPoint(90, 60)},
        {CPoint(90, 60), CPoint(80, 60)},
        {CPoint(80, 60), CPoint(80, 40)},
        {CPoint(80, 40), CPoint(90, 40)},
        {CPoint(90, 40), CPoint(90, 30)}},
       0},
      {"diamond",
       3,
       {{CPoint(100, 30), CPoint(110, 50)},
        {CPoint(110, 50), CPoint(100, 70)},
        {CPoint(100, 70), CPoint(90, 50)},
        {CPoint(90, 50), CPoint(100, 30)}},
       0},
      {"other kinds: crosshair only", 9, {}, 0},
  };
  auto image = GreyImage(20, 10, Ramp);
  for (const MarkerCase& c : cases) {
    CDrawBitMap obj(CRect(0, 0, 200, 100), image.get());
    obj.m_showMarker = 1;
    obj.m_markerKind = c.kind;
    // The two half sizes differ, so a swap of width and height would move the corners of the
    // rectangle and the diamond.
    obj.m_markerHalfWidth = 10;
    obj.m_markerHalfHeight = 20;
    auto dc = MakeRecordingDC();
    obj.Draw(dc.get());
    // The crosshair spans the object's full rectangle and does not depend on the marker's half
    // sizes.
    EXPECT_TRUE(dc->HasLine(CPoint(0, 50), CPoint(200, 50))) << c.name;
    EXPECT_TRUE(dc->HasLine(CPoint(100, 0), CPoint(100, 100))) << c.name;
    // The exact count rules out extra lines, which the HasLine checks would miss: the plus needs 2
    // + 12 = 14, kind 9 just 2.
    EXPECT_EQ(dc->Count("LineTo"), 2 + static_cast<int>(c.lines.size())) << c.name << "\n" << dc->Dump();
    for (const auto& [from, to] : c.lines) EXPECT_TRUE(dc->HasLine(from, to)) << c.name << "\n" << dc->Dump();
    EXPECT_EQ(dc->Count("Ellipse"), c.ellipses) << c.name;
    if (c.ellipses) {
      // The box is the centre plus and minus the half sizes: 100 - 10, 50 - 20, 100 + 10, 50 + 20.
      EXPECT_TRUE(dc->HasCall("Ellipse", {90, 30, 110, 70}));
      EXPECT_EQ(dc->Find("Ellipse")[0]->state.brush.lbStyle, BS_NULL) << "outline only";
    }
    // The marker goes over the image.
    EXPECT_EQ(dc->Records().front().name, "StretchDIBits");
  }
}

TEST(DrawBitMapMarker, HiddenMarkerDrawsOnlyTheImage) {
  auto image = GreyImage(20, 10, Ramp);
  CDrawBitMap obj(CRect(0, 0, 200, 100), image.get());
  // A kind and a size alone must not bring up the marker: m_showMarker keeps its initial value
  // here.
  obj.m_markerKind = 3;
  obj.m_markerHalfWidth = 10;
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  ASSERT_EQ(dc->Records().size(), 1u);
  EXPECT_EQ(dc->Records()[0].name, "StretchDIBits");
}

TEST(DrawBitMap, SetImageReplacesTheImageAndIgnoresNull) {
  auto first = GreyImage(20, 10, Ramp);
  // The sizes differ so that the width tells which image the object holds.
  auto second = GreyImage(30, 15, Ramp);
  CDrawBitMap obj(CRect(0, 0, 200, 100), first.get());
  obj.SetImage(nullptr);
  ASSERT_NE(obj.GetImage(), nullptr);
  EXPECT_EQ(obj.GetImage()->ImageWidth(), 20);
  obj.SetImage(second.get());
  EXPECT_EQ(obj.GetImage()->ImageWidth(), 30);
  auto dc = MakeRecordingDC();
  obj.Draw(dc.get());
  EXPECT_TRUE(dc->HasCall("StretchDIBits", {0, 0, 200, 100, 0, 0, 30, 15})) << "painted from the new image";
}

TEST(DrawBitMap, SizeAndDimensionsComeFromTheImage) {
  auto image = GreyImage(33, 17, Ramp);
  CDrawBitMap obj(CRect(5, 5, 6, 6), image.get());
  EXPECT_TRUE(obj.SizeToImage());
  // The old corner (5, 5) is given up: the rectangle restarts at the origin with the image's size.
  EXPECT_EQ(obj.m_position, CRect(0, 0, 33, 17));
  int w = -1, h = -1;
  EXPECT_TRUE(obj.GetImageWidth(w));
  EXPECT_TRUE(obj.GetImageHeight(h));
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 17);

  CDrawBitMap empty;
  empty.m_position = CRect(1, 2, 3, 4);
  EXPECT_FALSE(empty.SizeToImage()) << "no image, nothing to size to";
  EXPECT_EQ(empty.m_position, CRect(1, 2, 3, 4));
  w = -1;
  // Without an image the getter still returns TRUE but leaves its argument alone. The -1 set
  // beforehand shows this, so a caller cannot tell a missing image from the return value.
  EXPECT_TRUE(empty.GetImageWidth(w));
  EXPECT_EQ(w, -1);
  auto dc = MakeRecordingDC();
  empty.Draw(dc.get());
  EXPECT_TRUE(dc->Records().empty());
}

TEST(DrawBitMap, ShowsNoTrackerButKeepsItsHandles) {
  auto image = GreyImage(20, 10, Ramp);
  CDrawBitMap obj(CRect(0, 0, 200, 100), image.get());
  auto dc = MakeRecordingDC();
  // State 1 makes the ring sector draw its marks, so the empty recording is the bitmap object's
  // own behaviour.
  obj.DrawTracker(dc.get(), 1, 1.0);
  EXPECT_TRUE(dc->Records().empty());
  EXPECT_EQ(obj.GetHandleCount(), 8);
  // The object can still be picked: a point inside it reports 1, and its far corner still
  // intersects.
  EXPECT_EQ(obj.HitTest(CPoint(50, 50), nullptr, FALSE), 1);
  EXPECT_TRUE(obj.Intersects(CRect(199, 99, 200, 100)));
}

TEST(DrawBitMapArchive, RoundTripKeepsTheNameButNotTheImage) {
  auto image = GreyImage(20, 10, Ramp);
  CDrawBitMap obj(CRect(3, 4, 203, 104), image.get());
  obj.m_imageName = "标定板.bmp";
  // Set to differ from the default, so the 0 read back below shows that the flag is not stored.
  obj.m_showMarker = 1;
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(&obj));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, "CDrawBitMap");
  auto* bitmap = dynamic_cast<CDrawBitMap*>(back.get());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->m_imageName, CString("标定板.bmp"));
  EXPECT_EQ(bitmap->m_type, GO_BITMAP);
  EXPECT_EQ(bitmap->m_position, CRect(3, 4, 203, 104));
  EXPECT_EQ(bitmap->GetImage(), nullptr);
  EXPECT_EQ(bitmap->m_showMarker, 0);
  auto dc = MakeRecordingDC();
  bitmap->Draw(dc.get());
  EXPECT_TRUE(dc->Records().empty()) << "an object read back has nothing to show";

  std::vector<BYTE> cut = StoreObject(&obj);
  cut.resize(cut.size() - 3);  // inside the name
  // A name cut short must raise the archive exception rather than yield an object with part of a
  // name.
  EXPECT_THROW(LoadObject(cut), CArchiveException);
}

}  // namespace
