// One scene of every drawing call — pens, brushes, raster operations, clipping,
// zoom and a turned world — drawn by a memory context and by a recording
// context with an image attached, compared with a stored picture and a stored
// list of records. The stored files were made before the drawing layer was
// reorganised; any change to them is a change of what callers get.
//
// MENSURA_UPDATE_REFERENCE=1 writes the files anew instead of comparing.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_test_support.h"
#include "mensura/platform/recording_dc.h"

using mensura::test::kBlack;
using mensura::test::kBlue;
using mensura::test::kRed;
using mensura::test::kWhite;
using mensura::test::PrepareZoom;

namespace {

// Ends with a slash, because file names are appended to it directly.
const std::string kDataDir = std::string(MENSURA_TEST_DATA) + "/gdi/";
constexpr int kWidth = 480;
constexpr int kHeight = 360;
// A COLORREF holds blue, green and red from the high byte down, so 0x00E0E0 below is red 0xE0 plus
// green 0xE0 with no blue.
constexpr COLORREF kGreen = 0x00A000;
constexpr COLORREF kYellow = 0x00E0E0;

// Unset, empty and exactly "0" mean compare; any other value, even "no", makes the tests overwrite
// the stored files.
bool Updating() {
  const char* v = std::getenv("MENSURA_UPDATE_REFERENCE");
  return v && *v && std::string(v) != "0";
}

// A small 24-bit and an 8-bit picture for StretchDIBits.
struct Dib {
  std::vector<BYTE> header;
  std::vector<BYTE> bits;
  // Points into header, so the result is valid only while this Dib lives and header is not
  // resized.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

// The height is passed on as a positive number, which makes the bitmap bottom-up: stored row 0 is
// the lowest row of the picture.
Dib MakeDib(int width, int height, int bpp) {
  Dib d;
  d.header.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.header.data());
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0,
                        bpp == 8 ? 256u : 0u,     0};
  auto* table = reinterpret_cast<RGBQUAD*>(d.header.data() + sizeof(BITMAPINFOHEADER));
  // RGBQUAD lists blue, green, red. Entry 100 is blue 100, green 155 and red 244 (500 & 0xFF), so
  // a swapped channel or a skipped table shows in the picture.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE((i * 5) & 0xFF), 0};
  // Rows are padded to whole 4-byte units. The 16-pixel pictures of the scene need 48 bytes at 24
  // bits and 16 bytes at 8 bits.
  const int stride = ((width * bpp + 31) / 32) * 4;
  d.bits.assign(static_cast<size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* row = d.bits.data() + y * stride;
      // A table index at 8 bits, but the blue byte at 24 bits. At x = 7, y = 0 the sum 259 wraps
      // to 3.
      const int v = (x * 37 + y * 11) & 0xFF;
      if (bpp == 8) {
        row[x] = BYTE(v);
      } else {
        row[x * 3] = BYTE(v);
        row[x * 3 + 1] = BYTE(x * 16);
        row[x * 3 + 2] = BYTE(y * 16);
      }
    }
  return d;
}

// In GDI a negative height asks for a character height and a positive one for a cell height; the
// scene uses both, -14 and 20.
LOGFONT SceneFont(int height) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = 700;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Liberation Sans");
  return lf;
}

// The calls, in one order, on any context. setDeviceClip stands for the
// window layer's paint region.
template <class SetDeviceClip>
void DrawScene(CDC& dc, CDC& source, SetDeviceClip setDeviceClip) {
  // Painting everything white first makes the picture independent of what the image held before.
  // The calls below rely on pens, brushes and modes left by earlier ones, so adding or moving one
  // call can change later shapes as well as both stored files.
  CBrush white(kWhite);
  const CRect all(0, 0, kWidth, kHeight);
  dc.FillRect(&all, &white);

  // Outlines and fills in MM_TEXT.
  CPen thin(PS_SOLID, 1, kRed), dashed(PS_DASH, 1, kBlue), dotted(PS_DOT, 0, kBlack), wide(PS_SOLID, 5, kGreen),
      inside(PS_INSIDEFRAME, 6, kBlue), none(PS_NULL, 1, kBlack);
  CBrush solid(kYellow), hatch, cross;
  hatch.CreateHatchBrush(HS_BDIAGONAL, kRed);
  cross.CreateHatchBrush(HS_CROSS, kBlue);
  dc.SelectObject(&thin);
  dc.SelectObject(&solid);
  dc.Rectangle(10, 10, 60, 40);
  dc.SelectObject(&dashed);
  // In GDI the background colour fills the gaps of dashed pens and hatched brushes while the
  // background mode is OPAQUE; the TRANSPARENT stretch below leaves those gaps as they were.
  dc.SetBkColor(kYellow);
  dc.Rectangle(70, 10, 120, 40);
  dc.SelectObject(&hatch);
  dc.SelectObject(&wide);
  dc.Ellipse(130, 10, 190, 50);
  dc.SetBkMode(TRANSPARENT);
  dc.SelectObject(&cross);
  dc.SelectObject(&inside);
  dc.RoundRect(200, 10, 260, 50, 20, 14);
  dc.Ellipse(270, 10, 330, 50);
  dc.SetBkMode(OPAQUE);
  dc.SelectObject(&none);
  dc.SelectObject(&solid);
  dc.Ellipse(340, 10, 380, 40);
  dc.SelectObject(&dotted);
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(390, 10, 470, 40);

  // Lines, polygons and arcs.
  dc.SelectObject(&thin);
  dc.MoveTo(10, 60);
  dc.LineTo(60, 90);
  dc.LineTo(60, 60);
  dc.LineTo(10, 60);
  dc.SelectObject(&dashed);
  dc.MoveTo(70, 60);
  dc.LineTo(130, 95);
  dc.SelectObject(&wide);
  dc.MoveTo(140, 60);
  dc.LineTo(190, 90);
  const POINT star[5] = {{220, 55}, {235, 100}, {200, 72}, {242, 72}, {205, 100}};
  dc.SelectObject(&thin);
  dc.SelectObject(&solid);
  dc.Polygon(star, 5);
  const POINT triangle[3] = {{260, 100}, {290, 55}, {320, 100}};
  dc.SelectObject(&wide);
  dc.SelectObject(&hatch);
  dc.Polygon(triangle, 3);
  dc.SelectObject(&thin);
  // Arcs run counter-clockwise from the first ray to the second: here from upper right to upper
  // left over the top, in the next call from lower left to lower right along the bottom. The third
  // has equal rays, which GDI takes as the full ellipse.
  dc.Arc(330, 55, 390, 100, 390, 55, 330, 55);
  dc.SelectObject(&wide);
  dc.Arc(400, 55, 470, 100, 400, 100, 470, 100);
  dc.SelectObject(&dashed);
  dc.Arc(340, 62, 380, 94, 360, 62, 360, 62);

  // Fills, pixels, the focus frame.
  const CRect fill(10, 110, 60, 140);
  dc.FillRect(&fill, &hatch);
  for (int i = 0; i < 20; ++i) dc.SetPixel(70 + i * 2, 110 + (i * 7) % 30, RGB(i * 12, 0, 255 - i * 12));
  const CRect focus(120, 110, 170, 140);
  dc.DrawFocusRect(&focus);
  const CRect twice(125, 115, 165, 135);
  // The second call undoes the first, so this frame leaves no trace in the picture and shows up
  // only in the records.
  dc.DrawFocusRect(&twice);
  dc.DrawFocusRect(&twice);

  // Raster operations over what is there.
  dc.SelectObject(&wide);
  dc.SelectObject(&solid);
  // The rectangle overlaps the hatched fill and some of the pixels above, so the result depends on
  // them. On plain white the yellow fill gives 0xFF ^ 0xE0 = 0x1F for red and green, and 0xFF for
  // blue.
  dc.SetROP2(R2_XORPEN);
  dc.Rectangle(20, 100, 90, 150);
  dc.SetROP2(R2_NOT);
  dc.MoveTo(180, 110);
  dc.LineTo(230, 145);
  dc.SetROP2(R2_MASKPEN);
  dc.Ellipse(190, 105, 240, 150);
  // Back to plain copying; otherwise the shapes below would go on being combined with what lies
  // under them.
  dc.SetROP2(R2_COPYPEN);

  // Text.
  CFont font, big;
  const LOGFONT lf = SceneFont(-14), lfBig = SceneFont(20);
  font.CreateFontIndirect(&lf);
  big.CreateFontIndirect(&lfBig);
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetTextColor(kBlue);
  dc.SetBkColor(kYellow);
  CRect box(250, 110, 360, 150);
  dc.DrawText("Mitte &Zentrum", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  CRect lines(370, 105, 470, 155);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText("zwei\nZeilen abgeschnitten", -1, &lines, DT_NOPREFIX);
  dc.SelectObject(&big);
  dc.SetBkMode(OPAQUE);
  const CRect clipText(10, 160, 90, 180);
  // The text starts at y = 158, two pixels above the rectangle, so ETO_CLIPPED has an edge to cut
  // at; ETO_OPAQUE fills the rectangle with the background colour.
  dc.ExtTextOut(12, 158, ETO_OPAQUE | ETO_CLIPPED, &clipText, "Clipped text", 12);
  dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  dc.TextOut(200, 180, "Rechts", -1);
  // The later TextOut under the zoom counts on its point being the top left of the text.
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  dc.SelectObject(oldFont);

  // Transfers: another context, within this image, and device-independent bitmaps.
  dc.BitBlt(210, 160, 40, 25, &source, 5, 5, SRCCOPY);
  // Source and destination are the same image, but the areas (10,10)-(50,35) and
  // (260,160)-(300,185) do not overlap.
  dc.BitBlt(260, 160, 40, 25, &dc, 10, 10, SRCCOPY);
  const Dib colour = MakeDib(16, 12, 24), grey = MakeDib(16, 12, 8);
  dc.StretchDIBits(310, 160, 48, 24, 0, 0, 16, 12, colour.bits.data(), colour.Info(), DIB_RGB_COLORS, SRCCOPY);
  dc.StretchDIBits(370, 160, 32, 30, 2, 1, 12, 10, grey.bits.data(), grey.Info(), DIB_RGB_COLORS, SRCCOPY);

  // Clipping: the context's own rectangle, a region, and the paint region.
  dc.IntersectClipRect(10, 200, 70, 240);
  dc.SelectObject(&thin);
  dc.SelectObject(&cross);
  dc.Ellipse(0, 190, 90, 260);
  CRgn ring;
  ring.CreateEllipticRgn(80, 195, 160, 255);
  // Replaces the rectangle set by IntersectClipRect instead of narrowing it; the ring lies outside
  // that rectangle, so an intersection would draw nothing.
  dc.SelectClipRgn(&ring);
  dc.SelectObject(&solid);
  dc.Rectangle(70, 190, 170, 260);
  dc.SelectObject(&wide);
  dc.MoveTo(70, 190);
  dc.LineTo(170, 260);
  dc.SelectClipRgn(nullptr);
  setDeviceClip(QRegion(QRect(180, 200, 60, 50)) + QRegion(QRect(200, 190, 20, 70)));
  dc.SelectObject(&hatch);
  dc.Ellipse(170, 185, 250, 265);
  // Both callers take an empty region as "remove the device clip", not as "clip everything away".
  setDeviceClip(QRegion());

  // A zoomed mapping, as the view draws its marks.
  PrepareZoom(dc, 1.7);
  // Puts logical (0, 0) at device (272, 221), which is 160 × 1.7 and 130 × 1.7, below the shapes
  // drawn so far.
  dc.SetWindowOrg(-160, -130);
  dc.SelectObject(&inside);
  dc.SelectObject(&solid);
  dc.Rectangle(0, 0, 30, 20);
  dc.SelectObject(&wide);
  dc.Ellipse(35, 0, 60, 25);
  dc.SelectObject(&dashed);
  dc.RoundRect(65, 0, 95, 25, 8, 8);
  dc.SelectObject(&thin);
  dc.Arc(100, 0, 130, 25, 130, 12, 100, 12);
  dc.SelectObject(&font);
  dc.TextOut(0, 30, "Zoom 1.7", -1);
  dc.SetMapMode(MM_TEXT);
  // Changing the map mode leaves the window origin alone, so it has to be reset separately.
  dc.SetWindowOrg(0, 0);

  // A turned world, as rotated rectangles draw.
  dc.SetGraphicsMode(GM_ADVANCED);
  const double a = 0.5;
  // Half a radian, clockwise on screen because y grows downwards, then a shift: (40, 0) lands near
  // (435, 269).
  const XFORM turn{static_cast<float>(std::cos(a)),
                   static_cast<float>(std::sin(a)),
                   static_cast<float>(-std::sin(a)),
                   static_cast<float>(std::cos(a)),
                   400.0f,
                   250.0f};
  dc.SetWorldTransform(&turn);
  dc.SelectObject(&wide);
  dc.SelectObject(&hatch);
  dc.Rectangle(-40, -25, 40, 25);
  dc.SelectObject(&thin);
  dc.SelectObject(&solid);
  dc.Ellipse(-30, -60, 30, -35);
  dc.RoundRect(-50, 30, 0, 60, 10, 10);
  dc.Arc(10, 30, 60, 70, 60, 50, 10, 50);
  const POINT turned[4] = {{45, -20}, {70, -10}, {60, 20}, {48, 5}};
  dc.Polygon(turned, 4);
  dc.MoveTo(-60, -60);
  dc.LineTo(60, 60);
  const CRect turnedFill(-70, -10, -50, 10);
  dc.FillRect(&turnedFill, &cross);
  dc.StretchDIBits(-70, 20, 16, 12, 0, 0, 16, 12, colour.bits.data(), colour.Info(), DIB_RGB_COLORS, SRCCOPY);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  // GDI refuses to return to GM_COMPATIBLE while the world transform is not the identity, so this
  // comes first.
  dc.SetWorldTransform(&identity);
  dc.SetGraphicsMode(GM_COMPATIBLE);
}

// A source context with a pattern to copy from.
void FillSource(CDC& source) {
  CBrush blue(kBlue), red(kRed);
  const CRect a(0, 0, 60, 40), b(10, 8, 30, 24);
  source.FillRect(&a, &blue);
  source.FillRect(&b, &red);
}

// A file that cannot be opened gives an empty string, which the caller reports as missing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed ASSERT leaves only this function, so the recording test still goes on to its records.
// When updating, both tests write the same picture; only a comparing run shows that the two
// contexts agree.
void CompareWithReference(const QImage& actual, const std::string& name) {
  const std::string path = kDataDir + name;
  if (Updating()) {
    ASSERT_TRUE(actual.save(QString::fromStdString(path)));
    return;
  }
  QImage expected(QString::fromStdString(path));
  ASSERT_FALSE(expected.isNull()) << "missing " << path;
  expected = expected.convertToFormat(QImage::Format_RGB32);
  const QImage got = actual.convertToFormat(QImage::Format_RGB32);
  // Must hold before the loop, which reads both images at the same coordinates.
  ASSERT_EQ(got.size(), expected.size());
  int differ = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) differ += (got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
  if (differ) got.save(QString::fromStdString(name + ".actual.png"));
  EXPECT_EQ(differ, 0) << name << ": the picture written to " << name << ".actual.png differs";
}

TEST(DrawingScene, MemoryContextPaintsTheStoredPicture) {
  mensura::test::Canvas canvas(kWidth, kHeight);
  mensura::test::Canvas source(60, 40);
  FillSource(source.dc);
  DrawScene(canvas.dc, source.dc, [&](const QRegion& r) {
    if (r.isEmpty())
      mensura::gdi::ClearDeviceClip(canvas.dc);
    else
      mensura::gdi::SetDeviceClip(canvas.dc, r);
  });
  CompareWithReference(canvas.Image(), "scene.png");
}

TEST(DrawingScene, RecordingContextRecordsAndPaintsTheSame) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  CRecordingDC dc(CSize(kWidth, kHeight));
  mensura::gdi::AttachRaster(dc, &image);
  CDC source;
  ASSERT_TRUE(source.CreateCompatibleDC(&dc));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 60, 40));
  CBitmap* old = source.SelectObject(&bitmap);
  // This context was made from the recording one, so its two fills enter the same list, ahead of
  // the scene's calls.
  FillSource(source);
  DrawScene(dc, source, [&](const QRegion& r) {
    if (r.isEmpty())
      mensura::gdi::ClearDeviceClip(dc);
    else
      mensura::gdi::SetDeviceClip(dc, r);
  });
  // The bitmap is declared after the context and so destroyed before it; it must no longer be
  // selected by then.
  source.SelectObject(old);
  mensura::gdi::AttachRaster(dc, nullptr);
  CompareWithReference(image, "scene.png");

  const std::string path = kDataDir + "scene_records.txt";
  const std::string dump = dc.Dump();
  if (Updating()) {
    std::ofstream(path, std::ios::binary) << dump;
    return;
  }
  const std::string expected = ReadFile(path);
  ASSERT_FALSE(expected.empty()) << "missing " << path;
  // Compares the whole text, so the order and the formatting of the records count too.
  EXPECT_EQ(dump, expected);
}

}  // namespace
