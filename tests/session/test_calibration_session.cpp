// The calibration session without a window: rows, circle centres on a
// rendered target, record imports, estimates and the commit to a set.
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/korvovis.h>
#include <mensura/session.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "disc_grid.h"
#include "scratch_folder.h"
#include "synthetic_circle.h"

namespace {

using mensura::session::CalibrationSession;
using mensura::session::Precision;
using mensura::session::Row;

std::string ScratchPath(const std::string& name) { return mensura::test::ScratchPath("mensura_session", name); }

constexpr mensura::test::GridCamera kCamera{0.02, 4.1, 130.3, 100.8};

// The disc grid, written as an 8-bit bitmap file, and a search region over
// every disc.
struct Target : mensura::test::DiscGrid {
  std::vector<CRect> regions;
  std::string path;

  explicit Target(const std::string& name) : DiscGrid(kCamera, 7) {
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        const int l = left[static_cast<size_t>(j * kCols + i)], t = top[static_cast<size_t>(j * kCols + i)];
        // Uneven margins: the region is not centred on the disc.
        regions.emplace_back(l + 2 + i % 3, t + 1 + j % 2, l + kTile - 1 - j % 3, t + kTile - 2 - i % 2);
      }
    path = ScratchPath(name);
    std::ofstream(path, std::ios::binary) << mensura::test::GreyBmp(width, height, grey);
  }

  // A session over the target: one region per disc with its world point.
  void Fill(CalibrationSession& session) const {
    ASSERT_TRUE(session.LoadImage(path));
    for (size_t k = 0; k < regions.size(); ++k) {
      const int row = session.AddRegion(regions[k]);
      ASSERT_TRUE(session.SetWorld(row, wx[k], wy[k]));
    }
  }
};

TEST(CalibrationSession, RowOperationsKeepIndicesAndRefuseBadOnes) {
  CalibrationSession s;
  EXPECT_EQ(s.AddRegion(CRect(50, 60, 10, 20)), 0);
  EXPECT_EQ(s.GetRow(0).region, CRect(10, 20, 50, 60));  // normalised
  EXPECT_TRUE(s.GetRow(0).hasRegion);
  Row typed;
  typed.pixelX = 5;
  typed.pixelY = 6;
  EXPECT_EQ(s.AddRow(typed), 1);
  EXPECT_FALSE(s.GetRow(1).hasRegion);
  EXPECT_EQ(s.AddRegion(CRect(0, 0, 30, 30)), 2);

  EXPECT_TRUE(s.MoveRegion(1, CRect(9, 9, 1, 1)));
  EXPECT_TRUE(s.GetRow(1).hasRegion);
  EXPECT_EQ(s.GetRow(1).region, CRect(1, 1, 9, 9));
  EXPECT_TRUE(s.SetWorld(2, 1.5, -2.5));
  EXPECT_TRUE(s.SetEnabled(2, false));
  EXPECT_TRUE(s.DeleteRow(0));
  ASSERT_EQ(s.RowCount(), 2);
  EXPECT_EQ(s.GetRow(1).worldX, 1.5);  // the later rows moved down
  EXPECT_FALSE(s.GetRow(1).enabled);

  for (const int bad : {-1, 2}) {
    EXPECT_FALSE(s.MoveRegion(bad, CRect()));
    EXPECT_FALSE(s.DeleteRow(bad));
    EXPECT_FALSE(s.SetPixel(bad, 0, 0));
    EXPECT_FALSE(s.SetWorld(bad, 0, 0));
    EXPECT_FALSE(s.SetEnabled(bad, true));
    EXPECT_FALSE(s.FindCentre(bad));
  }
  EXPECT_EQ(s.RowCount(), 2);
  // Without an image nothing is found and nothing changes.
  EXPECT_EQ(s.FindCentres(), 0);
  EXPECT_FALSE(s.GetRow(0).found);
}

TEST(CalibrationSession, WholePixelsRoundToTheNearestPixel) {
  Row r;
  for (const auto& [x, y, wx, wy] : {std::tuple{106.829, -4.5, 107, -4}, std::tuple{123.9, -4.51, 124, -5},
                                     std::tuple{0.49999, 2.5, 0, 3}, std::tuple{1e12, -1e12, INT_MAX, INT_MIN}}) {
    r.pixelX = x;
    r.pixelY = y;
    EXPECT_EQ(r.WholePixel(), CPoint(wx, wy)) << x << ", " << y;
  }
}

TEST(CalibrationSession, FindsTheCentresOfARenderedTargetToSubPixels) {
  const Target target("target.bmp");
  CalibrationSession s;
  target.Fill(s);
  ASSERT_NE(s.Image(), nullptr);
  EXPECT_EQ(s.Image()->ImageBitCount(), 8);
  EXPECT_EQ(s.ImagePath(), target.path);
  ASSERT_EQ(s.FindCentres(), static_cast<int>(target.regions.size()));
  for (int k = 0; k < s.RowCount(); ++k) {
    const Row& row = s.GetRow(k);
    EXPECT_TRUE(row.found);
    EXPECT_NEAR(row.pixelX, target.px[k], 0.05) << k;
    EXPECT_NEAR(row.pixelY, target.py[k], 0.05) << k;
    EXPECT_NEAR(row.radius, 7.0, 0.1) << k;
  }

  // The sub-pixel estimate is the camera to within the centres' noise; whole
  // pixels to within their rounding.
  const auto sub = s.EstimateCalibration(Precision::kSubPixel);
  const auto whole = s.EstimateCalibration(Precision::kWholePixels);
  ASSERT_TRUE(sub.ok);
  ASSERT_TRUE(whole.ok);
  EXPECT_TRUE(sub.verdict.judged);
  EXPECT_TRUE(sub.OutlierRows().empty());
  double worstSub = 0, worstWhole = 0;
  for (size_t k = 0; k < target.px.size(); ++k) {
    double x, y;
    mensura::calibration::MapWith(sub.fit.worldToPix, target.wx[k], target.wy[k], x, y);
    worstSub = std::max(worstSub, std::hypot(x - target.px[k], y - target.py[k]));
    mensura::calibration::MapWith(whole.fit.worldToPix, target.wx[k], target.wy[k], x, y);
    worstWhole = std::max(worstWhole, std::hypot(x - target.px[k], y - target.py[k]));
  }
  EXPECT_LT(worstSub, 0.02);
  EXPECT_LT(worstSub, worstWhole);
  EXPECT_LT(sub.residuals.rmsPixel, 0.05);
  EXPECT_GT(whole.residuals.rmsPixel, 0.1);

  // A region moved off its disc finds nothing; the row keeps its centre.
  const Row before = s.GetRow(3);
  ASSERT_TRUE(s.MoveRegion(3, CRect(0, 0, 12, 12)));
  EXPECT_FALSE(s.FindCentre(3));
  EXPECT_EQ(s.GetRow(3).pixelX, before.pixelX);
  EXPECT_TRUE(s.GetRow(3).found);
}

TEST(CalibrationSession, CommitStoresRoundedRecordsAndTheChosenEstimate) {
  const Target target("commit.bmp");
  CalibrationSession s;
  target.Fill(s);
  ASSERT_EQ(s.FindCentres(), static_cast<int>(target.regions.size()));
  ASSERT_TRUE(s.SetEnabled(0, false));

  CalibrationSet set;
  CalibrationItem stale;
  set.AddItem(stale);  // replaced by the commit
  ASSERT_TRUE(s.Commit(set, Precision::kWholePixels));
  ASSERT_EQ(set.GetItemCount(), s.RowCount() - 1);  // the disabled row is left out
  EXPECT_EQ(set.m_strImagePath, target.path.c_str());
  for (int k = 1; k < s.RowCount(); ++k) {
    const CalibrationItem* item = set.GetItems()[static_cast<size_t>(k - 1)];
    EXPECT_EQ(item->ptPixel, s.GetRow(k).WholePixel()) << k;
    EXPECT_EQ(item->rcRegion, s.GetRow(k).region) << k;
    EXPECT_EQ(item->dWorldX, s.GetRow(k).worldX) << k;
  }
  // Whole pixels: what the set's own estimation makes of those records.
  float committed[5];
  std::copy(set.m_fPixToWorld, set.m_fPixToWorld + 5, committed);
  set.EstimateParameters();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(committed[i], set.m_fPixToWorld[i]) << i;

  // Sub-pixel: the same records, the parameters of the sub-pixel estimate.
  CalibrationSet subSet;
  ASSERT_TRUE(s.Commit(subSet, Precision::kSubPixel));
  const auto sub = s.EstimateCalibration(Precision::kSubPixel);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(subSet.m_fPixToWorld[i], sub.fit.pixToWorld[i]) << i;
    EXPECT_EQ(subSet.m_fWorldToPix[i], sub.fit.worldToPix[i]) << i;
  }
  EXPECT_EQ(subSet.GetItems()[4]->ptPixel, set.GetItems()[4]->ptPixel);
  EXPECT_NE(subSet.m_matPixToWorld[2], 0.0f);  // the matrices are built

  // Too few rows: no estimate, the parameters stay.
  CalibrationSession few;
  few.AddRow(Row{});
  subSet.m_fPixToWorld[1] = 3.0f;
  EXPECT_FALSE(few.Commit(subSet, Precision::kSubPixel));
  EXPECT_EQ(subSet.m_fPixToWorld[1], 3.0f);
  EXPECT_EQ(subSet.GetItemCount(), 1);
}

TEST(CalibrationSession, AMistypedWorldValueIsNamedByItsRow) {
  const Target target("mistyped.bmp");
  CalibrationSession s;
  target.Fill(s);
  ASSERT_EQ(s.FindCentres(), static_cast<int>(target.regions.size()));
  ASSERT_TRUE(s.SetEnabled(1, false));
  ASSERT_TRUE(s.SetWorld(7, s.GetRow(7).worldX + 1.0, s.GetRow(7).worldY));  // 4 px off
  const auto e = s.EstimateCalibration(Precision::kSubPixel);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.rows.size(), target.regions.size() - 1);
  EXPECT_EQ(e.OutlierRows(), std::vector<int>{7});
  // Disabling it clears the verdict.
  ASSERT_TRUE(s.SetEnabled(7, false));
  EXPECT_TRUE(s.EstimateCalibration(Precision::kSubPixel).OutlierRows().empty());
}

TEST(CalibrationSession, ImportsRecordFilesLenientlyOrStrictly) {
  CalibrationSession s;
  std::istringstream lenient("12.9 -3.2 7.25e1 x\n\n30 40\n");
  EXPECT_EQ(s.ImportLenient(lenient), 2);
  ASSERT_EQ(s.RowCount(), 2);
  EXPECT_EQ(s.GetRow(0).pixelX, 12);
  EXPECT_EQ(s.GetRow(0).pixelY, -3);
  EXPECT_EQ(s.GetRow(0).worldX, 72.5);
  EXPECT_EQ(s.GetRow(1).worldX, 72.5);  // taken from the line before
  EXPECT_FALSE(s.GetRow(1).hasRegion);
  EXPECT_TRUE(s.GetRow(1).enabled);

  std::istringstream strict("106.829 5.5 1 2\n");
  std::string error;
  EXPECT_TRUE(s.ImportStrict(strict, "a.txt", error));
  ASSERT_EQ(s.RowCount(), 3);
  EXPECT_EQ(s.GetRow(2).pixelX, 106.829);  // the fraction is kept
  EXPECT_FALSE(s.GetRow(2).found);

  std::istringstream bad("1 2 3 4\npx py wx wy\n");
  EXPECT_FALSE(s.ImportStrict(bad, "b.txt", error));
  EXPECT_EQ(s.RowCount(), 3);  // nothing appended
  EXPECT_NE(error.find("b.txt:2"), std::string::npos) << error;
}

TEST(CalibrationSession, LoadsTheRowsOfASet) {
  CalibrationSet set;
  set.m_strImagePath = "/nowhere/target.bmp";
  CalibrationItem item;
  item.ptPixel = CPoint(10, 20);
  item.dWorldX = 1;
  set.AddItem(item);
  set.AddItem(item);
  set.GetItems()[1]->rcRegion = CRect(5, 6, 50, 60);
  CalibrationSession s;
  s.AddRow(Row{});
  s.LoadFromSet(set);
  ASSERT_EQ(s.RowCount(), 2);
  EXPECT_EQ(s.ImagePath(), "/nowhere/target.bmp");
  EXPECT_FALSE(s.GetRow(0).hasRegion);
  EXPECT_TRUE(s.GetRow(1).hasRegion);
  EXPECT_EQ(s.GetRow(1).region, CRect(5, 6, 50, 60));
  EXPECT_EQ(s.GetRow(1).pixelX, 10);
  EXPECT_FALSE(s.GetRow(1).found);
  // An image that cannot be read leaves none, and keeps the path.
  EXPECT_FALSE(s.LoadImage(s.ImagePath()));
  EXPECT_EQ(s.Image(), nullptr);
  EXPECT_EQ(s.ImagePath(), "/nowhere/target.bmp");
}

// The verdict on centres as the circle search finds them: discs at random
// sub-pixel positions (radius 7 px, blur 1 px, lighting falling off by 10 %
// across the tile, noise 5 grey levels), their centre errors put on a grid
// of world points. Clean sets drawn from those errors raise a false warning
// in fewer than 1 % of calibrations.
TEST(CalibrationSession, CentresAsFoundRarelyRaiseAFalseWarning) {
  constexpr int kDiscs = 600, kTile = 40, kCalibrations = 20000;
  const mensura::test::synthetic::DiscProfile profile(7.0, 1.0);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> phase(-0.5, 0.5);
  std::vector<double> ex, ey;
  VisImage image;
  for (int k = 0; k < kDiscs; ++k) {
    mensura::test::synthetic::Scene scene;
    scene.width = scene.height = kTile;
    scene.cx = 20 + phase(rng);
    scene.cy = 20 + phase(rng);
    scene.noise = 5;
    scene.shadeX = -0.0025;
    const auto grey = mensura::test::synthetic::Render(scene, profile, rng);
    ASSERT_EQ(image.SetGrayData(grey.data(), kTile, kTile), 1);
    const int filter = 2;
    float cx = 0, cy = 0, radius = 0;
    ASSERT_EQ(circle_center_extrt(&image, 3, 2, kTile - 2, kTile - 3, &filter, &cx, &cy, &radius), 1) << k;
    ex.push_back(cx - scene.cx);
    ey.push_back(cy - scene.cy);
  }
  const mensura::test::GridCamera cam = kCamera;
  for (const int side : {3, 6}) {
    std::uniform_int_distribution<size_t> pick(0, ex.size() - 1);
    int warnings = 0;
    for (int t = 0; t < kCalibrations; ++t) {
      std::vector<mensura::calibration::PointPair> pairs;
      for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
          mensura::calibration::PointPair p{0, 0, 10.0 * i, 10.0 * j};
          cam.ToPixel(p.wx, p.wy, p.px, p.py);
          const size_t e = pick(rng);
          p.px += ex[e];
          p.py += ey[e];
          pairs.push_back(p);
        }
      mensura::calibration::Fit fit;
      ASSERT_TRUE(mensura::calibration::EstimateFit(pairs, fit));
      if (!mensura::calibration::JudgeOutliers(pairs, fit).outliers.empty()) ++warnings;
    }
    EXPECT_LT(warnings, kCalibrations / 100) << side * side << " records";
  }
}

}  // namespace
