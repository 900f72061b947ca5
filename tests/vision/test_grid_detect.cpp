// FindCircleGrid on plates painted by the area renderer: every circle found
// with its right index and world point under rotation, both polarities,
// blur, noise, lighting fall-off, clutter, unequal scales and tilt; centres
// as accurate as a search region placed by hand about each circle; and a
// clear refusal, in bounded time, of every image that holds no such grid.
#include <gtest/gtest.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/grid_detect.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid_plate.h"

namespace {

using mensura::test::PlateLayout;
using mensura::test::PlateTruth;
using mensura::vision::FindCircleGrid;
using mensura::vision::GridRequest;
using mensura::vision::GridResult;

// A detected centre belongs to the circle of its index when it lies this
// close to that circle's true centre (a wrong index is a pitch away).
constexpr double kIndexTolerance = 1.0;
// The detector's centres may be this much worse (RMS) than a search on a
// region placed by hand about each circle; the fit is the same, only the
// region differs.
constexpr double kRmsRatio = 1.1;
// Plus this much, for plates whose RMS is a few thousandths of a pixel.
constexpr double kRmsSlack = 0.002;

std::unique_ptr<VisImage> Grey(const std::vector<std::uint8_t>& px, int w, int h) {
  auto image = std::make_unique<VisImage>();
  image->SetGrayData(px.data(), h, w);
  return image;
}

struct PlateRow : mensura::test::NamedRow {
  PlateLayout layout;
};

PlateRow Row(const char* name, PlateLayout l) {
  PlateRow r;
  r.name = name;
  r.layout = l;
  return r;
}

PlateLayout L(int w, int h, int cols, int rows, double pitch, double angle) {
  PlateLayout l;
  l.width = w;
  l.height = h;
  l.columns = cols;
  l.rows = rows;
  l.pitch = pitch;
  l.angleDeg = angle;
  return l;
}

PlateLayout With(PlateLayout l, auto f) {
  f(l);
  return l;
}

std::vector<PlateRow> PlateRows() {
  std::vector<PlateRow> rows;
  rows.push_back(Row("Sample7x5", L(1024, 768, 7, 5, 133, 2)));
  rows.push_back(Row("Turned40", L(1280, 1024, 7, 5, 95, 40)));
  rows.push_back(Row("TurnedMinus40", L(1280, 1024, 7, 5, 95, -40)));
  rows.push_back(Row("Turned25Light", With(L(1280, 1024, 11, 8, 70, 25), [](PlateLayout& l) { l.dark = false; })));
  rows.push_back(Row("SharpNoisy", With(L(1280, 1024, 11, 8, 70, -12), [](PlateLayout& l) {
                       l.blur = 0;
                       l.noise = 6;
                     })));
  rows.push_back(Row("Blur2_2", With(L(1280, 1024, 11, 8, 70, 8), [](PlateLayout& l) {
                       l.blur = 2.2;
                       l.noise = 1;
                     })));
  rows.push_back(Row("Falloff40", With(L(1600, 1200, 15, 11, 70, 5), [](PlateLayout& l) {
                       l.falloff = 0.4;
                       l.noise = 3;
                     })));
  rows.push_back(Row("Falloff40Light", With(L(1600, 1200, 15, 11, 70, -30), [](PlateLayout& l) {
                       l.falloff = 0.4;
                       l.dark = false;
                     })));
  rows.push_back(Row("Clutter", With(L(1600, 1200, 11, 8, 90, 15), [](PlateLayout& l) {
                       l.clutter = 40;
                       l.radiusFraction = 0.22;
                     })));
  rows.push_back(Row("PlateEdgeLight", With(L(1600, 1200, 11, 8, 90, -20), [](PlateLayout& l) {
                       l.plateEdge = true;
                       l.dark = false;
                       l.clutter = 10;
                       l.radiusFraction = 0.22;
                     })));
  rows.push_back(Row("UnequalScales", With(L(1280, 1024, 9, 7, 80, 10), [](PlateLayout& l) { l.pitchRatio = 1.35; })));
  rows.push_back(Row("UnequalTurned", With(L(1280, 1024, 9, 7, 70, -35), [](PlateLayout& l) { l.pitchRatio = 0.75; })));
  rows.push_back(Row("Tilted", With(L(1600, 1200, 11, 8, 100, 12), [](PlateLayout& l) {
                       l.tiltX = 2.5e-4;
                       l.tiltY = -1.5e-4;
                     })));
  rows.push_back(
      Row("Grid30x20", With(L(2000, 1500, 30, 20, 55, -7), [](PlateLayout& l) { l.radiusFraction = 0.25; })));
  rows.push_back(Row("SmallCircles", With(L(800, 600, 15, 11, 24, 20), [](PlateLayout& l) {
                       l.radiusFraction = 0.25;  // radius 6 px
                       l.blur = 0.8;
                     })));
  rows.push_back(Row("SmallDotsFarApart", With(L(1600, 1200, 9, 7, 140, 4), [](PlateLayout& l) {
                       l.radiusFraction = 0.06;  // radius 8.4 px, a pitch of 17 radii
                     })));
  rows.push_back(Row("LargeCircles", With(L(3400, 2600, 7, 5, 420, -6), [](PlateLayout& l) {
                       l.radiusFraction = 0.45;  // radius 189 px
                       l.noise = 4;
                     })));
  return rows;
}

class GridPlate : public ::testing::TestWithParam<PlateRow> {};

TEST_P(GridPlate, FindsEveryCircleWithItsIndexAndRegionAccuracy) {
  const PlateLayout& l = GetParam().layout;
  PlateTruth truth;
  const std::vector<std::uint8_t> px = mensura::test::RenderGridPlate(l, truth);
  const auto image = Grey(px, l.width, l.height);
  const GridResult r = FindCircleGrid(*image, {l.columns, l.rows, 10.0, 7.5});
  ASSERT_TRUE(r.found) << r.reason;
  ASSERT_EQ(r.columns, l.columns);
  ASSERT_EQ(r.rows, l.rows);
  ASSERT_EQ(r.circles.size(), truth.cx.size());
  double sum = 0, sumHand = 0;
  int handMissed = 0;
  for (size_t k = 0; k < r.circles.size(); ++k) {
    const auto& c = r.circles[k];
    // Row by row from the origin.
    ASSERT_EQ(c.column, static_cast<int>(k) % l.columns);
    ASSERT_EQ(c.row, static_cast<int>(k) / l.columns);
    EXPECT_DOUBLE_EQ(c.worldX, 10.0 * c.column);
    EXPECT_DOUBLE_EQ(c.worldY, 7.5 * c.row);
    const double tx = truth.cx[k], ty = truth.cy[k];
    const double e = std::hypot(c.cx - tx, c.cy - ty);
    ASSERT_LT(e, kIndexTolerance) << "circle (" << c.column << ", " << c.row << ") at (" << c.cx << ", " << c.cy
                                  << "), truth (" << tx << ", " << ty << ")";
    // The region is a square about the circle, holding it whole.
    EXPECT_EQ(c.right - c.left, c.bottom - c.top);
    EXPECT_LE(c.left, tx - truth.radius);
    EXPECT_GE(c.right, tx + truth.radius);
    // A region placed by hand: 3 radii plus 12 px square about the circle.
    // Compared on the circles where it finds one: beside a clutter disc it
    // may not, where the detector's region keeps clear of the clutter.
    const int half = static_cast<int>(1.5 * truth.radius + 6);
    const int ix = static_cast<int>(std::lround(tx)), iy = static_cast<int>(std::lround(ty));
    const int filter = 2;
    float hx = 0, hy = 0, hr = 0;
    if (!circle_center_extrt(image.get(), ix - half, iy - half, ix + half + 1, iy + half + 1, &filter, &hx, &hy, &hr)) {
      ++handMissed;
      continue;
    }
    sum += e * e;
    sumHand += (hx - tx) * (hx - tx) + (hy - ty) * (hy - ty);
  }
  EXPECT_LE(handMissed, l.clutter) << "only clutter makes a hand-placed region miss";
  const double n = static_cast<double>(r.circles.size() - static_cast<size_t>(handMissed));
  const double rms = std::sqrt(sum / n), rmsHand = std::sqrt(sumHand / n);
  EXPECT_LE(rms, kRmsRatio * rmsHand + kRmsSlack) << "detector " << rms << " px, by hand " << rmsHand << " px";
}

TEST_P(GridPlate, AutoFindsTheWholeGridAndItsSize) {
  const PlateLayout& l = GetParam().layout;
  PlateTruth truth;
  const std::vector<std::uint8_t> px = mensura::test::RenderGridPlate(l, truth);
  const auto image = Grey(px, l.width, l.height);
  const GridResult r = FindCircleGrid(*image, {0, 0, 1.0, 1.0});
  ASSERT_TRUE(r.found) << r.reason;
  EXPECT_EQ(r.columns, l.columns);
  EXPECT_EQ(r.rows, l.rows);
}

INSTANTIATE_TEST_SUITE_P(Plates, GridPlate, ::testing::ValuesIn(PlateRows()), mensura::test::CaseName());

// Images that hold no grid of the size asked for, and grids no image holds.
struct RefusalRow : mensura::test::NamedRow {
  int width, height;
  std::vector<std::uint8_t> (*make)(int w, int h);
  GridRequest request;
  const char* reason;  // a part of the reason given
};

std::vector<std::uint8_t> Flat(int w, int h) { return std::vector<std::uint8_t>(static_cast<size_t>(w) * h, 128); }

std::vector<std::uint8_t> UniformNoise(int w, int h) {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h);
  for (auto& p : px) p = static_cast<std::uint8_t>(rng() & 0xFF);
  return px;
}

std::vector<std::uint8_t> GaussianNoise(int w, int h) {
  std::mt19937 rng(6);
  std::normal_distribution<double> g(128, 25);
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h);
  for (auto& p : px) p = static_cast<std::uint8_t>(std::clamp(std::lround(g(rng)), 0L, 255L));
  return px;
}

std::vector<std::uint8_t> Gradient(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(40 + 170 * x / w);
  return px;
}

// Random discs of many sizes, no two alike in place or size: no lattice.
std::vector<std::uint8_t> ScatteredDiscs(int w, int h) {
  std::mt19937_64 rng(7);
  mensura::test::areadisc::Plate p;
  p.width = w;
  p.height = h;
  p.blur = 1;
  p.noise = 2;
  std::uniform_real_distribution<double> ux(40, w - 40), uy(40, h - 40), ur(5, 30);
  for (int k = 0; k < 60; ++k) p.discs.push_back({ux(rng), uy(rng), ur(rng), 40});
  return mensura::test::areadisc::RenderPlate(p, rng);
}

PlateLayout Plate7x5(int w, int h) {
  PlateLayout l = L(w, h, 7, 5, std::min(w, h) / 6.5, 4);
  return l;
}

std::vector<std::uint8_t> Grid7x5(int w, int h) {
  PlateTruth t;
  return mensura::test::RenderGridPlate(Plate7x5(w, h), t);
}

std::vector<std::uint8_t> Grid7x5MissingOne(int w, int h) {
  PlateLayout l = Plate7x5(w, h);
  l.missing = 17;
  PlateTruth t;
  return mensura::test::RenderGridPlate(l, t);
}

// Two plates side by side.
std::vector<std::uint8_t> TwoPlates(int w, int h) {
  PlateTruth t;
  const std::vector<std::uint8_t> one = mensura::test::RenderGridPlate(Plate7x5(w / 2, h), t);
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = one[static_cast<size_t>(y) * (w / 2) + x % (w / 2)];
  return px;
}

// One row of circles.
std::vector<std::uint8_t> OneRow(int w, int h) {
  PlateLayout l = L(w, h, 7, 1, w / 8.0, 3);
  PlateTruth t;
  return mensura::test::RenderGridPlate(l, t);
}

// The plate runs past the image's edge: its outer circles are cut.
std::vector<std::uint8_t> PlateLargerThanImage(int w, int h) {
  PlateLayout l = L(w, h, 7, 5, std::min(w, h) / 4.0, 4);
  PlateTruth t;
  return mensura::test::RenderGridPlate(l, t);
}

class GridRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(GridRefusal, RefusesWithAReasonAndNoCircles) {
  const RefusalRow& row = GetParam();
  const std::vector<std::uint8_t> px = row.make(row.width, row.height);
  const auto image = Grey(px, row.width, row.height);
  const GridResult r = FindCircleGrid(*image, row.request);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.circles.empty());
  EXPECT_NE(r.reason.find(row.reason), std::string::npos) << r.reason;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, GridRefusal,
    ::testing::Values(RefusalRow{{"Flat"}, 1200, 900, Flat, {7, 5, 1, 1}, "no candidate circles"},
                      RefusalRow{{"UniformNoise"}, 1200, 900, UniformNoise, {7, 5, 1, 1}, "no candidate circles"},
                      RefusalRow{{"GaussianNoise"}, 1200, 900, GaussianNoise, {7, 5, 1, 1}, "no candidate circles"},
                      RefusalRow{{"Gradient"}, 1200, 900, Gradient, {7, 5, 1, 1}, "no candidate circles"},
                      RefusalRow{{"ScatteredDiscs"}, 1200, 900, ScatteredDiscs, {7, 5, 1, 1}, "candidate circles"},
                      RefusalRow{{"ScatteredDiscsAuto"}, 1200, 900, ScatteredDiscs, {0, 0, 1, 1}, "candidate circles"},
                      RefusalRow{{"MoreCirclesThanTheGrid"}, 1200, 900, Grid7x5, {6, 4, 1, 1}, "more circles"},
                      RefusalRow{{"ColumnsAndRowsSwapped"}, 1200, 900, Grid7x5, {5, 7, 1, 1}, "7 x 5 lattice"},
                      RefusalRow{{"OneCircleMissing"}, 1200, 900, Grid7x5MissingOne, {7, 5, 1, 1}, "34 of its 35"},
                      RefusalRow{{"OneCircleMissingAuto"}, 1200, 900, Grid7x5MissingOne, {0, 0, 1, 1}, "34 of its 35"},
                      RefusalRow{{"TwoPlates"}, 2400, 900, TwoPlates, {7, 5, 1, 1}, "two grids"},
                      RefusalRow{{"TwoPlatesAuto"}, 2400, 900, TwoPlates, {0, 0, 1, 1}, "two grids"},
                      RefusalRow{
                          {"PlateLargerThanImage"}, 1200, 900, PlateLargerThanImage, {7, 5, 1, 1}, "not the 7 x 5"},
                      RefusalRow{{"GridLargerThanImageHolds"}, 640, 480, Grid7x5, {100, 100, 1, 1}, "cannot fit"},
                      RefusalRow{{"OneByN"}, 1200, 900, OneRow, {7, 1, 1, 1}, "at least 2 circles"},
                      RefusalRow{{"OneRowAuto"}, 1200, 900, OneRow, {0, 0, 1, 1}, "no lattice"},
                      RefusalRow{{"ZeroPitch"}, 1200, 900, Grid7x5, {7, 5, 0, 1}, "pitch"}),
    mensura::test::CaseName());

TEST(GridRefusal, EmptyImage) {
  const VisImage empty;
  const GridResult r = FindCircleGrid(empty, {7, 5, 1, 1});
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.reason, "the image is empty");
}

// A tiny image, smaller than one cell of the level map.
TEST(GridRefusal, TinyImage) {
  const std::vector<std::uint8_t> px(3 * 2, 0);
  const auto image = Grey(px, 3, 2);
  const GridResult r = FindCircleGrid(*image, {0, 0, 1, 1});
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(r.reason.empty());
}

// A colour image is searched in its grey, as the circle search does.
TEST(GridPlateColour, ColourImageGivesTheGreyImagesCircles) {
  PlateLayout l = L(1024, 768, 7, 5, 110, 3);
  PlateTruth truth;
  const std::vector<std::uint8_t> px = mensura::test::RenderGridPlate(l, truth);
  std::vector<std::uint8_t> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = px[i];
  VisImage colour;
  ASSERT_TRUE(colour.SetRGBData(rgb.data(), l.height, l.width));
  const auto grey = Grey(px, l.width, l.height);
  const GridResult a = FindCircleGrid(colour, {7, 5, 1, 1}), b = FindCircleGrid(*grey, {7, 5, 1, 1});
  ASSERT_TRUE(a.found) << a.reason;
  ASSERT_TRUE(b.found) << b.reason;
  for (size_t k = 0; k < a.circles.size(); ++k) {
    EXPECT_EQ(a.circles[k].cx, b.circles[k].cx);
    EXPECT_EQ(a.circles[k].cy, b.circles[k].cy);
  }
}

}  // namespace
