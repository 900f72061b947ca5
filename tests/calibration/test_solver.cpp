// Estimation, matrix composition and the three mapping operations.
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/korvovis.h>

#include <cmath>

namespace {

// World = R(angle) * diag(sx, sy) * pixel + t, with image y down and world y up.
struct Truth {
  double angle = 0.3, sx = 0.05, sy = -0.05, tx = 12.5, ty = -40.0;
  void Map(double px, double py, double& wx, double& wy) const {
    const double c = std::cos(angle), s = std::sin(angle);
    wx = c * sx * px - s * sy * py + tx;
    wy = s * sx * px + c * sy * py + ty;
  }
};

void AddGrid(CalibrationSet& set, const Truth& t) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      CalibrationItem item;
      item.ptPixel = CPoint(100 + 200 * i, 80 + 150 * j);
      t.Map(item.ptPixel.x, item.ptPixel.y, item.dWorldX, item.dWorldY);
      set.AddItem(item);
    }
}

TEST(Solver, FewerThanThreeRecordsChangeNothing) {
  CalibrationSet set;
  set.m_fPixToWorld[1] = 7.0f;
  CalibrationItem item;
  set.AddItem(item);
  item.ptPixel = CPoint(10, 0);
  set.AddItem(item);
  EXPECT_EQ(set.EstimateParameters(), 0);
  EXPECT_EQ(set.m_fPixToWorld[1], 7.0f);
  EXPECT_EQ(set.m_fWorldToPix[1], 0.0f);
}

TEST(Solver, EstimatesBothDirectionsAndTheirMatrices) {
  const Truth t;
  CalibrationSet set;
  AddGrid(set, t);
  ASSERT_EQ(set.EstimateParameters(), 1);
  ASSERT_EQ(set.BuildMatrices(), 1);

  // Pixel to world: the parameters are the truth; world to pixel is its inverse.
  EXPECT_NEAR(set.m_fPixToWorld[0], t.angle, 1e-5);
  EXPECT_NEAR(set.m_fPixToWorld[1], t.sx, 1e-6);
  EXPECT_NEAR(set.m_fPixToWorld[2], t.sy, 1e-6);
  EXPECT_NEAR(set.m_fPixToWorld[3], t.ty, 1e-4);
  EXPECT_NEAR(set.m_fPixToWorld[4], t.tx, 1e-4);
  for (const CalibrationItem* item : set.GetItems()) {
    const float* m = set.m_matPixToWorld;
    const double px = item->ptPixel.x, py = item->ptPixel.y;
    EXPECT_NEAR(m[0] * px + m[1] * py + m[2], item->dWorldX, 1e-3);
    EXPECT_NEAR(m[3] * px + m[4] * py + m[5], item->dWorldY, 1e-3);
    const float* w = set.m_matWorldToPix;
    EXPECT_NEAR(w[0] * item->dWorldX + w[1] * item->dWorldY + w[2], px, 1e-2);
    EXPECT_NEAR(w[3] * item->dWorldX + w[4] * item->dWorldY + w[5], py, 1e-2);
  }
  EXPECT_FLOAT_EQ(set.m_matPixToWorld[6], 0.0f);
  EXPECT_FLOAT_EQ(set.m_matPixToWorld[8], 1.0f);
}

TEST(Solver, MatrixTranslationTakesTheFifthParameterFirst) {
  CalibrationSet set;
  const float p[5] = {0, 1, 1, 5, 7};
  std::copy(p, p + 5, set.m_fPixToWorld);
  set.BuildMatrices();
  EXPECT_EQ(set.m_matPixToWorld[2], 7.0f);
  EXPECT_EQ(set.m_matPixToWorld[5], 5.0f);
  // Before any estimation the world-to-pixel parameters are zero: a zero matrix
  // but for the homogeneous row.
  EXPECT_EQ(set.m_matWorldToPix[0], 0.0f);
  EXPECT_EQ(set.m_matWorldToPix[8], 1.0f);
}

TEST(Solver, MapPointUsesParametersOffsetsAndTheLiteralPi) {
  const Truth t;
  CalibrationSet set;
  AddGrid(set, t);
  set.EstimateParameters();
  set.m_fAux[10] = 1.0f;
  set.m_fAux[11] = -2.0f;
  float x = 0, y = 0, a = 0;
  EXPECT_EQ(set.MapPoint(300.0f, 230.0f, static_cast<float>(M_PI / 2), &x, &y, &a), 1);
  double wx, wy;
  t.Map(300, 230, wx, wy);
  EXPECT_NEAR(x, wx - 1.0, 1e-3);
  EXPECT_NEAR(y, wy + 2.0, 1e-3);
  // The divisor 3.1415926535 is a little below pi; in single precision the
  // output still rounds to 90.
  EXPECT_EQ(a, static_cast<float>(static_cast<float>(M_PI / 2) * 180.0 / 3.1415926535));
  EXPECT_FLOAT_EQ(a, 90.0f);

  set.m_fAux[9] = 0.5f;                    // reference angle, subtracted
  set.m_fAux[12] = 0.25f;                  // angle offset, added
  set.MapPointEx(0, 0, 1.0f, &x, &y, &a);  // not numeric: MapPoint
  EXPECT_NEAR(a, 0.75 * 180.0 / 3.1415926535, 1e-4);
}

TEST(Solver, NumericMappingIsTheRigidMotionAboutTheCentre) {
  CalibrationSet set;
  set.m_bNumeric = true;
  float x = 0, y = 0, a = 0;
  set.MapPointEx(12.5f, -3.0f, 0.7f, &x, &y, &a);  // centre (0, 0): unchanged
  EXPECT_EQ(x, 12.5f);
  EXPECT_EQ(y, -3.0f);

  set.m_fAux[7] = 10.0f;
  set.m_fAux[8] = 20.0f;
  set.m_fAux[10] = 99.0f;  // offsets do not apply in this branch
  const double ang = 0.4;
  set.MapPointEx(50.0f, 60.0f, static_cast<float>(ang), &x, &y, &a);
  // The origin turned about the centre, plus the displacement from the centre.
  const double ox = 10 - (10 * std::cos(ang) - 20 * std::sin(ang));
  const double oy = 20 - (10 * std::sin(ang) + 20 * std::cos(ang));
  EXPECT_NEAR(x, ox + 40, 1e-4);
  EXPECT_NEAR(y, oy + 40, 1e-4);
}

TEST(Solver, MapPointByMatrixMatchesItsClosedFormAndLeavesTheSixthArgument) {
  CalibrationSet set;
  const float p[5] = {0.2f, 2.0f, 1.5f, 30.0f, -12.0f};
  std::copy(p, p + 5, set.m_fWorldToPix);
  set.BuildMatrices();
  set.m_fAux[7] = 100.0f;
  set.m_fAux[8] = 50.0f;
  set.m_fAux[9] = 0.1f;
  float x = 0, y = 0, sixth = 123.0f;
  EXPECT_EQ(set.MapPointByMatrix(10.0f, 20.0f, 0.6f, &x, &y, &sixth), 1);
  EXPECT_EQ(sixth, 123.0f);
  const double d = 0.5;
  const double tx = set.m_matWorldToPix[2] - 100.0, ty = set.m_matWorldToPix[5] - 50.0;
  // (x, y) + Rot(d) (t - c) with Rot rows (cos, sin), (-sin, cos)
  EXPECT_NEAR(x, 10.0 + std::cos(d) * tx + std::sin(d) * ty, 1e-3);
  EXPECT_NEAR(y, 20.0 - std::sin(d) * tx + std::cos(d) * ty, 1e-3);
}

TEST(Solver, MappingWithANullOutputReturnsZeroAndWritesNothing) {
  CalibrationSet set;
  set.m_bNumeric = true;
  float x = 7, y = 8, a = 9;
  EXPECT_EQ(set.MapPoint(1, 2, 0, nullptr, &y, &a), 0);
  EXPECT_EQ(set.MapPoint(1, 2, 0, &x, &y, nullptr), 0);
  EXPECT_EQ(set.MapPointEx(1, 2, 0, &x, nullptr, &a), 0);
  EXPECT_EQ(set.MapPointByMatrix(1, 2, 0, nullptr, &y, nullptr), 0);
  EXPECT_EQ(set.MapPointByMatrix(1, 2, 0, &x, &y, nullptr), 1);  // the sixth is never written
  float x2 = 7, a2 = 9;
  set.MapPointEx(1, 2, 0, &x2, nullptr, &a2);
  EXPECT_EQ(x2, 7);
  EXPECT_EQ(a2, 9);
}

}  // namespace
