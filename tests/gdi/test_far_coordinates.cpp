// Every drawing call with logical coordinates far beyond any device — the
// 2^28 a document may hold and the ends of the int range — at the largest zoom
// of the view's wheel, straight and in a turned world. Device coordinates must
// stay where every later sum is defined (the sanitizer build checks), and the
// device shows the part of the shape it covers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "gdi_test_support.h"

using mensura::test::Canvas;
using mensura::test::kBlue;
using mensura::test::kRed;
using mensura::test::kWhite;

namespace {

constexpr double kZoom = 9.85;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

enum class Expect {
  Covered,  // every pixel shows the brush
  Blank,    // nothing on the device
  Inked,    // something drawn, nothing said about where
};

struct FarCase : mensura::test::NamedRow {
  std::function<void(CDC&, int far)> draw;
  Expect straight;
  Expect turned;
};

void Prepare(CDC& dc, bool turned, CPen& pen, CBrush& brush) {
  mensura::test::PrepareZoom(dc, kZoom);
  // The device's top-left corner shows logical (1, 1): just inside the shapes.
  dc.SetWindowOrg(1, 1);
  if (turned) {
    dc.SetGraphicsMode(GM_ADVANCED);
    const XFORM t{static_cast<float>(std::cos(0.5)),
                  static_cast<float>(std::sin(0.5)),
                  -static_cast<float>(std::sin(0.5)),
                  static_cast<float>(std::cos(0.5)),
                  0.0f,
                  0.0f};
    dc.SetWorldTransform(&t);
  }
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
}

class FarCoordinates : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarCoordinates, DrawWhatTheDeviceCovers) {
  const FarCase& c = GetParam();
  for (const int far : {1 << 28, INT_MAX}) {
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(std::string(turned ? "turned, " : "straight, ") + "far " + std::to_string(far));
      Canvas canvas(kWidth, kHeight);
      CPen pen(PS_SOLID, 1, kRed);
      CBrush brush(kBlue);
      Prepare(canvas.dc, turned, pen, brush);
      c.draw(canvas.dc, far);
      switch (turned ? c.turned : c.straight) {
        case Expect::Covered:
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) ASSERT_EQ(canvas.At(x, y), kBlue) << x << "," << y;
          break;
        case Expect::Blank:
          EXPECT_EQ(canvas.Inked(), 0) << canvas.Picture();
          break;
        case Expect::Inked:
          EXPECT_GT(canvas.Inked(), 0) << canvas.Picture();
          break;
      }
    }
  }
}

// f: the far coordinate; a square from -f to f holds the device.
const FarCase kCases[] = {
    {"Rectangle", [](CDC& dc, int f) { dc.Rectangle(-f, -f, f, f); }, Expect::Covered, Expect::Covered},
    {"Ellipse", [](CDC& dc, int f) { dc.Ellipse(-f, -f, f, f); }, Expect::Covered, Expect::Covered},
    {"RoundRect", [](CDC& dc, int f) { dc.RoundRect(-f, -f, f, f, f / 4, f / 4); }, Expect::Covered, Expect::Covered},
    {"Polygon",
     [](CDC& dc, int f) {
       const POINT square[4] = {{-f, -f}, {f, -f}, {f, f}, {-f, f}};
       dc.Polygon(square, 4);
     },
     Expect::Covered, Expect::Covered},
    {"FillRect",
     [](CDC& dc, int f) {
       CBrush blue(kBlue);
       const RECT r{-f, -f, f, f};
       dc.FillRect(&r, &blue);
     },
     Expect::Covered, Expect::Covered},
    {"IntersectClipRect",
     [](CDC& dc, int f) {
       dc.IntersectClipRect(-f, -f, f, f);
       CBrush blue(kBlue);
       const RECT r{0, 0, 100, 100};
       dc.FillRect(&r, &blue);
     },
     Expect::Covered, Expect::Inked},
    // The arc's ellipse passes far away from the device.
    {"Arc", [](CDC& dc, int f) { dc.Arc(-f, -f, f, f, f, 0, -f, 0); }, Expect::Blank, Expect::Blank},
    {"DrawFocusRect",
     [](CDC& dc, int f) {
       const RECT r{-f, -f, f, f};
       dc.DrawFocusRect(&r);
     },
     Expect::Blank, Expect::Blank},
    // The diagonal through the origin crosses the device.
    {"LineTo",
     [](CDC& dc, int f) {
       dc.MoveTo(-f, -f);
       dc.LineTo(f, f);
     },
     Expect::Inked, Expect::Inked},
    {"SetPixel", [](CDC& dc, int f) { EXPECT_EQ(dc.SetPixel(f, f, kRed), CLR_INVALID); }, Expect::Blank, Expect::Blank},
    {"BitBlt",
     [](CDC& dc, int f) {
       Canvas source(8, 8);
       source.Image().fill(Qt::blue);
       dc.BitBlt(-f, -f, f, f, &source.dc, 0, 0, SRCCOPY);
       dc.BitBlt(0, 0, f, f, &source.dc, -f, -f, SRCCOPY);
     },
     Expect::Blank, Expect::Blank},
    // A square from -f/2 to f/2 stretched from a blue 2 x 2 picture: its
    // device ends lie at opposite ends of the int range.
    {"StretchDIBits",
     [](CDC& dc, int f) {
       BITMAPINFO info{};
       info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
       const BYTE bits[16] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
       dc.StretchDIBits(-(f / 2), -(f / 2), f, f, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
     },
     Expect::Covered, Expect::Inked},
    {"Text",
     [](CDC& dc, int f) {
       RECT r{-f, -f, f, f};
       dc.DrawText("far", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
       dc.ExtTextOut(f, f, ETO_OPAQUE | ETO_CLIPPED, &r, "far", 3);
       dc.TextOut(-f, f, "far", 3);
     },
     Expect::Blank, Expect::Blank},
};

INSTANTIATE_TEST_SUITE_P(EveryCall, FarCoordinates, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FarCase>& row) { return std::string(row.param.name); });

}  // namespace
