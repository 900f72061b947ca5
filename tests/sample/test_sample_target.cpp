// The sample target as a calibration sees it: the files targetgen writes
// read back through the platform's image reader and the set archive, and
// the discs lie where the known transform puts them.
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>
#include <mensura/platform/image_file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_target.h"
#include "scratch_folder.h"
#include "set_file.h"

namespace {

using namespace mensura::tools;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One run of the program for every test of this file.
class SampleTarget : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new std::string(mensura::test::ScratchPath("mensura_sample", "sample"));
    const std::string cmd = std::string("'") + MENSURA_TARGETGEN + "' '" + *s_dir + "' >/dev/null";
    s_status = std::system(cmd.c_str());
  }
  static void TearDownTestSuite() { delete s_dir; }
  void SetUp() override { ASSERT_EQ(s_status, 0) << "targetgen failed"; }
  static std::string File(const char* name) { return *s_dir + "/" + name; }

  static std::string* s_dir;
  static int s_status;
  const TargetSpec m_spec = TargetSpec::Default();
};
std::string* SampleTarget::s_dir = nullptr;
int SampleTarget::s_status = -1;

// Grey level of a 24-bit pixel, checking that it is grey.
int GreyAt(const CImage& image, int x, int y) {
  const auto* p = static_cast<const BYTE*>(image.GetBits()) + static_cast<std::ptrdiff_t>(y) * image.GetPitch() + 3 * x;
  EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel (" << x << ", " << y << ") is not grey";
  return p[0];
}

TEST_F(SampleTarget, ImageReadsBackAsTheRenderedPixels) {
  CImage image;
  ASSERT_EQ(image.Load(File("target.bmp").c_str()), S_OK);
  ASSERT_EQ(image.GetBPP(), 24);
  ASSERT_EQ(image.GetWidth(), m_spec.width);
  ASSERT_EQ(image.GetHeight(), m_spec.height);
  const std::vector<std::uint8_t> grey = RenderTarget(m_spec);
  int differing = 0;
  for (int y = 0; y < m_spec.height; ++y)
    for (int x = 0; x < m_spec.width; ++x) differing += GreyAt(image, x, y) != grey[y * m_spec.width + x];
  EXPECT_EQ(differing, 0);
}

// The centroid of the darkening (ground minus grey) over a window that is
// symmetric about the known centre: unbiased for a blurred, noisy disc of
// any orientation, and independent of how the vision library fits circles.
TEST_F(SampleTarget, DiscsLieAtTheKnownCentres) {
  // Sensor noise moves such a centroid by about 0.01 px; a half-pixel
  // convention slip or a flipped row order moves it by 0.5 px or more.
  constexpr double kTolerance = 0.05;
  CImage image;
  ASSERT_EQ(image.Load(File("target.bmp").c_str()), S_OK);
  const double radiusPx =
      m_spec.radius / std::min(std::abs(m_spec.transform.scaleX), std::abs(m_spec.transform.scaleY));
  const double window = radiusPx + 4 * m_spec.blurSigma + 2;
  for (const Circle& c : KnownCircles(m_spec)) {
    double mass = 0, mx = 0, my = 0;
    for (int y = static_cast<int>(c.pixelY - window) - 1; y <= c.pixelY + window + 1; ++y)
      for (int x = static_cast<int>(c.pixelX - window) - 1; x <= c.pixelX + window + 1; ++x) {
        if (std::hypot(x - c.pixelX, y - c.pixelY) > window) continue;
        const double w = m_spec.ground - GreyAt(image, x, y);
        mass += w;
        mx += w * x;
        my += w * y;
      }
    ASSERT_GT(mass, 0);
    EXPECT_NEAR(mx / mass, c.pixelX, kTolerance) << "circle at world (" << c.worldX << ", " << c.worldY << ")";
    EXPECT_NEAR(my / mass, c.pixelY, kTolerance) << "circle at world (" << c.worldX << ", " << c.worldY << ")";
  }
}

// The circle search on the sample: each disc's own region finds it, and a
// region that holds several discs (the whole image, or two neighbours) is
// refused rather than answered with one of them.
TEST_F(SampleTarget, EachDiscIsFoundInItsRegionAndRegionsOverSeveralAreRefused) {
  constexpr double kTolerance = 0.05;
  const std::vector<std::uint8_t> grey = RenderTarget(m_spec);
  VisImage image;
  image.SetGrayData(grey.data(), m_spec.height, m_spec.width);
  const int filter = mensura::vision::kCircleFilterRadius;
  float cx = 0, cy = 0, r = 0;
  const std::vector<Circle> circles = KnownCircles(m_spec);
  for (const Circle& c : circles) {
    const Region reg = RegionAbout(m_spec, c);
    ASSERT_EQ(circle_center_extrt(&image, reg.left, reg.top, reg.right, reg.bottom, &filter, &cx, &cy, &r), 1);
    EXPECT_NEAR(cx, c.pixelX, kTolerance);
    EXPECT_NEAR(cy, c.pixelY, kTolerance);
  }
  EXPECT_EQ(circle_center_extrt(&image, 0, 0, m_spec.width, m_spec.height, &filter, &cx, &cy, &r), 0);
  // The first two discs of the first row, and the first of two rows.
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, m_spec.columns}}) {
    const Region ra = RegionAbout(m_spec, circles[static_cast<std::size_t>(a)]);
    const Region rb = RegionAbout(m_spec, circles[static_cast<std::size_t>(b)]);
    SCOPED_TRACE("discs " + std::to_string(a) + " and " + std::to_string(b));
    EXPECT_EQ(circle_center_extrt(&image, std::min(ra.left, rb.left), std::min(ra.top, rb.top),
                                  std::max(ra.right, rb.right), std::max(ra.bottom, rb.bottom), &filter, &cx, &cy, &r),
              0);
  }
}

TEST_F(SampleTarget, SetHoldsARegionOverEveryDiscAndItsWorldPoint) {
  CalibrationSet set;
  std::string error;
  ASSERT_TRUE(mensura::tools::LoadSetFile(File("target.set"), set, error)) << error;
  EXPECT_EQ(set.m_strImagePath.str(), File("target.bmp"));
  const std::vector<Circle> circles = KnownCircles(m_spec);
  ASSERT_EQ(set.GetItemCount(), static_cast<int>(circles.size()));
  ASSERT_EQ(set.GetItemCount(), m_spec.columns * m_spec.rows);
  // The disc with its blurred edge must stay clear of the region's border,
  // where the circle search refuses a blob.
  const double reach = m_spec.radius / std::min(std::abs(m_spec.transform.scaleX), std::abs(m_spec.transform.scaleY)) +
                       3 * m_spec.blurSigma + 4;
  const auto items = set.GetItems();
  for (size_t i = 0; i < circles.size(); ++i) {
    const CalibrationItem& item = *items[i];
    const Circle& c = circles[i];
    EXPECT_EQ(item.dWorldX, c.worldX);
    EXPECT_EQ(item.dWorldY, c.worldY);
    EXPECT_EQ(item.ptPixel, CPoint(0, 0)) << "the pixel points come from the circle search";
    const CRect& r = item.rcRegion;
    EXPECT_EQ(r.Width(), m_spec.regionSize);
    EXPECT_EQ(r.Height(), m_spec.regionSize);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= m_spec.width && r.bottom <= m_spec.height);
    EXPECT_LT(r.left, c.pixelX - reach) << i;
    EXPECT_GT(r.right - 1, c.pixelX + reach) << i;
    EXPECT_LT(r.top, c.pixelY - reach) << i;
    EXPECT_GT(r.bottom - 1, c.pixelY + reach) << i;
  }
}

TEST_F(SampleTarget, RecordFileHoldsTheRoundedCentresAndCalibratesToTheTransform) {
  std::istringstream in(ReadAll(File("target.txt")));
  CalibrationSet set;
  const std::vector<Circle> circles = KnownCircles(m_spec);
  ASSERT_EQ(ReadRecordFile(in, &set), static_cast<int>(circles.size()));
  const auto items = set.GetItems();
  for (size_t i = 0; i < circles.size(); ++i) {
    EXPECT_EQ(items[i]->ptPixel, CPoint(std::lround(circles[i].pixelX), std::lround(circles[i].pixelY))) << i;
    EXPECT_EQ(items[i]->dWorldX, circles[i].worldX);
    EXPECT_EQ(items[i]->dWorldY, circles[i].worldY);
  }
  // The transform file says what the records say.
  Transform known;
  ASSERT_TRUE(ReadTransform(ReadAll(File("target_transform.txt")), known));
  ASSERT_EQ(set.EstimateParameters(), 1);
  EXPECT_NEAR(set.m_fPixToWorld[0], known.angle, 1e-3);
  EXPECT_NEAR(set.m_fPixToWorld[1], known.scaleX, 1e-3 * std::abs(known.scaleX));
  EXPECT_NEAR(set.m_fPixToWorld[2], known.scaleY, 1e-3 * std::abs(known.scaleY));
  EXPECT_NEAR(set.m_fPixToWorld[3], known.translationY, 0.05);
  EXPECT_NEAR(set.m_fPixToWorld[4], known.translationX, 0.05);
}

}  // namespace
