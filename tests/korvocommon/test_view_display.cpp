// The view's display operations: marks placed at the document origin from
// image coordinates, and overlays that stay at their client pixels.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::ViewHost;

class ViewDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  std::unique_ptr<ViewHost> host;
};

TEST_F(ViewDisplay, EllipseIsPlacedAtTheOriginWithFullSizes) {
  host->doc->SetOrigin(CPoint(30, 40));
  CGraphicsObj* e = host->view->DisplayEllipse(100, 50, 10, 5, 0.25, RGB(255, 0, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_position, CRect(120, 85, 140, 95));
  EXPECT_EQ(e->GetType(), GO_ELLIPSE);
  EXPECT_DOUBLE_EQ(e->m_angle, 0.25);
  EXPECT_EQ(e->GetOrigin(), CPoint(30, 40));
  EXPECT_EQ(e->GetImageRect(), CRect(90, 45, 110, 55));
  EXPECT_EQ(e->m_pen.lopnColor, RGB(255, 0, 0));
  EXPECT_TRUE(host->doc->ContainsObject(e));
}

TEST_F(ViewDisplay, RectangleFillAndListFollowTheFlags) {
  host->doc->SetOrigin(CPoint(-7, 12));
  CGraphicsObj* plain = host->view->DisplayRectangle(CRect(1, 2, 30, 40), 0x00FF00, FALSE, 0x123456, FALSE);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->m_position, CRect(-6, 14, 23, 52));
  EXPECT_EQ(plain->m_brushOn, 0);
  EXPECT_EQ(plain->m_brush.lbStyle, static_cast<UINT>(BS_NULL));
  EXPECT_TRUE(host->doc->ContainsObject(plain));

  CGraphicsObj* filled = host->view->DisplayRectangle(CRect(1, 2, 30, 40), 0x00FF00, TRUE, 0x123456, TRUE);
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->m_position, CRect(1, 2, 30, 40));  // overlays keep their client rectangle
  EXPECT_EQ(filled->m_brushOn, 1);
  EXPECT_EQ(filled->m_brush.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(filled->m_brush.lbColor, 0x123456u);
  EXPECT_TRUE(host->doc->ContainsOverlay(filled));
  EXPECT_FALSE(host->doc->ContainsObject(filled));
}

TEST_F(ViewDisplay, OverlayStaysAtItsClientPixelsWhenTheViewZoomsAndPans) {
  host->view->DisplayRectangle(CRect(100, 80, 140, 120), RGB(255, 0, 0), TRUE, RGB(255, 0, 0), TRUE);
  const QImage before = host->Render();
  host->Wheel(CPoint(400, 300), 120);
  ASSERT_NE(host->doc->m_zoom, 1.0);
  host->Drag(CPoint(300, 300), CPoint(250, 220));  // the left drag on nothing is a rubber band
  const QImage after = host->Render();
  for (const QImage* img : {&before, &after}) {
    EXPECT_EQ(QColor(img->pixel(100, 80)), QColor(Qt::red));
    EXPECT_EQ(QColor(img->pixel(139, 119)), QColor(Qt::red));
    EXPECT_NE(QColor(img->pixel(140, 120)), QColor(Qt::red));
  }
}

}  // namespace
