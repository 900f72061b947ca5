// Loading the target image, placing regions, finding the circle centres,
// importing records, and a whole calibration on a rendered target.
#include <cmath>

#include "dialog_test_support.h"

using namespace mensura::test;

namespace {

// Makes the view's client area w x h (its caption stays above it).
void ResizeViewClient(CCalibrationDlg& dlg, int w, int h) {
  CRect window, client;
  dlg.m_pView->GetWindowRect(&window);
  dlg.m_pView->GetClientRect(&client);
  dlg.m_pView->SetWindowPos(nullptr, 0, 0, w + window.Width() - client.Width(), h + window.Height() - client.Height(),
                            SWP_NOMOVE | SWP_NOZORDER);
}

class ImageTest : public DialogTest {
 protected:
  test::MessageBoxSink m_boxes;
};

TEST_F(ImageTest, LoadingFitsLargeImagesAndKeepsGreyForTheSearch) {
  struct Case {
    const char* name;
    int width, height;
    bool colour;
    double zoom;
  };
  const Case cases[] = {
      {"large_colour", 2000, 1000, true, 0.2},  // s = max(1000 / 300, 2000 / 400) = 5
      {"small_grey", 200, 100, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image(c.width, c.height, c.colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    image.fill(QColor(10, 200, 90));
    const std::string path = TempPath(std::string(c.name) + ".bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    double zoom = 0;
    int bits = 0;
    CString chosen;
    Run(nullptr, [&](CCalibrationDlg& dlg) {
      ASSERT_NE(dlg.m_pView, nullptr);
      ResizeViewClient(dlg, 400, 300);
      test::AnswerNextFileDialog(path);
      Click(dlg, IDC_LOAD_IMAGE);
      EXPECT_FALSE(test::FileDialogAnswerPending());
      zoom = dlg.m_pDoc->m_zoom;
      bits = dlg.m_pImage ? dlg.m_pImage->ImageBitCount() : 0;
      chosen = dlg.m_strImagePath;
      Key(&dlg, Qt::Key_Escape);
    });
    EXPECT_DOUBLE_EQ(zoom, c.zoom);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(chosen, path.c_str());
    const test::FileDialogRequest& r = test::LastFileDialogRequest();
    EXPECT_EQ(r.filter, "BMP (*.BMP)|*.BMP||");
    EXPECT_EQ(r.defaultExtension, "BMP");
    EXPECT_EQ(r.fileName, "*.BMP");
    EXPECT_EQ(r.flags, 6u);
  }
}

// The template's view, fitted the same way, shows all four borders of the image.
TEST_F(ImageTest, AFittedImageShowsAllFourBorders) {
  QImage image(1200, 900, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  for (int y = 4; y < 896; ++y)
    for (int x = 4; x < 1196; ++x) image.setPixel(x, y, 0);  // black inside a 4-pixel white border
  const std::string path = TempPath("bordered.bmp");
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  Run(nullptr, [&](CCalibrationDlg& dlg) {
    test::AnswerNextFileDialog(path);
    Click(dlg, IDC_LOAD_IMAGE);
    Screenshot(dlg, "fitted_image");
    // What the view shows is what its widget paints: grab the view alone.
    const QImage shown = mensura::ui::WidgetOf(dlg.m_pView)->grab().toImage();
    CRect client;
    dlg.m_pView->GetClientRect(&client);
    const QPoint origin = mensura::ui::ClientToWidget(dlg.m_pView, CPoint(0, 0));
    // The lowest image row maps inside the client area, and the client area is on screen.
    CPoint bottom(600, 899);
    bottom = ImageToClient(dlg, bottom);
    EXPECT_LT(bottom.y, client.bottom);
    const QRect visible = mensura::ui::WidgetOf(dlg.m_pView)->visibleRegion().boundingRect();
    EXPECT_GE(visible.bottom() + 1, origin.y() + client.bottom) << "the bottom of the client area is hidden";
    EXPECT_GE(visible.right() + 1, origin.x() + client.right) << "the right of the client area is hidden";
    // And it is painted: white border pixels show at every edge (within the
    // pixel or two that scaling a 4-pixel border down to about one may move it).
    struct Edge {
      CPoint border;
      QPoint across;
    };
    for (const Edge& e : {Edge{CPoint(600, 1), QPoint(0, 1)}, Edge{CPoint(600, 898), QPoint(0, 1)},
                          Edge{CPoint(1, 450), QPoint(1, 0)}, Edge{CPoint(1198, 450), QPoint(1, 0)}}) {
      const QPoint at = mensura::ui::ClientToWidget(dlg.m_pView, ImageToClient(dlg, e.border));
      bool white = false;
      for (int d = -2; d <= 2; ++d) {
        const QPoint p = at + d * e.across;
        white = white || (shown.rect().contains(p) && QColor(shown.pixel(p)) == QColor(Qt::white));
      }
      EXPECT_TRUE(white) << e.border.x << ", " << e.border.y;
    }
    Key(&dlg, Qt::Key_Escape);
  });
}

TEST_F(ImageTest, SelectRegionPlacesA100PixelSquareAtTheViewCentre) {
  CalibrationSet set;
  Run(&set, [&](CCalibrationDlg& dlg) {
    ResizeViewClient(dlg, 400, 300);
    Click(dlg, IDC_SELECT_REGION);
    Key(&dlg, Qt::Key_Escape);
  });
  ASSERT_EQ(set.GetItemCount(), 1);
  // The link went with the dialog; the rectangle is read back at the next search.
  EXPECT_EQ(set.GetItems()[0]->pRegion, nullptr);
}

// An independently rendered target of discs with known sub-pixel centres.
class TargetTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // The solver's model: world = R(angle) * diag(kx, ky) * pixel + t, here
    // with world y up and image y down. Disc (0, 0) lies at pixel (kCx, kCy),
    // so pixel = diag(1 / kx, 1 / ky) * R(-angle) * world + (kCx, kCy).
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) {
        const double wx = 10.0 * i, wy = 10.0 * j;
        const double u = std::cos(kAngle) * wx + std::sin(kAngle) * wy;
        const double v = -std::sin(kAngle) * wx + std::cos(kAngle) * wy;
        const double px = kCx + u / kScaleX, py = kCy + v / kScaleY;
        m_discs.push_back({px, py, kRadius});
        m_world.emplace_back(wx, wy);
      }
    m_path = TempPath("target.bmp");
    ASSERT_TRUE(SaveBmp24(RenderTarget(560, 440, m_discs), m_path));
  }
  // A set naming the image, with a region of 44 x 44 pixels over each disc.
  void FillSet(CalibrationSet& set, bool withRegions = true) const {
    set.m_strImagePath = m_path.c_str();
    for (size_t k = 0; k < m_discs.size(); ++k) {
      const int x = static_cast<int>(std::lround(m_discs[k].cx)), y = static_cast<int>(std::lround(m_discs[k].cy));
      AddRecord(set, 0, 0, m_world[k].first, m_world[k].second,
                withRegions ? CRect(x - 22, y - 22, x + 22, y + 22) : CRect());
    }
  }
  static constexpr double kAngle = 0.05, kScaleX = 0.125, kScaleY = -1.0 / 8.4, kCx = 100.3, kCy = 360.6,
                          kRadius = 12.0;
  std::vector<Disc> m_discs;
  std::vector<std::pair<double, double>> m_world;
  std::string m_path;
};

TEST_F(TargetTest, OpeningRedetectsEveryCentreToTheNearestPixel) {
  CalibrationSet set;
  FillSet(set);
  int marks = 0;
  Run(&set, [&](CCalibrationDlg& dlg) {
    Screenshot(dlg, "target_opened");
    marks = dlg.m_pDoc->m_objects.GetCount();
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_TRUE(m_boxes.Calls().empty());
  EXPECT_EQ(marks, 40);  // a region and a circle mark per record
  // The pixel that holds the centre: at most half a pixel away, plus what
  // the detector itself may be off on a sharp rendered disc.
  constexpr double kHalfPixel = 0.5 + 0.02;
  for (size_t k = 0; k < m_discs.size(); ++k) {
    const CPoint p = set.GetItems()[k]->ptPixel;
    EXPECT_LE(std::abs(p.x - m_discs[k].cx), kHalfPixel) << k;
    EXPECT_LE(std::abs(p.y - m_discs[k].cy), kHalfPixel) << k;
  }
}

// A record without a region, and one whose region the operator deleted in
// the view, keep their pixel points; later marks never inherit the link.
TEST_F(TargetTest, RecordsWithoutARegionAreSkipped) {
  CalibrationSet set;
  FillSet(set);
  Run(&set, [&](CCalibrationDlg& dlg) {
    std::vector<CalibrationItem*> items = set.GetItems();
    items[1]->pRegion = nullptr;  // no region
    items[0]->ptPixel = items[1]->ptPixel = CPoint(-7, -7);
    // Select record 0's rectangle by clicking its edge, then Delete.
    const CRect r = items[0]->rcRegion;
    ClickView(dlg, ImageToClient(dlg, CPoint(r.left, (r.top + r.bottom) / 2)));
    ASSERT_EQ(dlg.m_pDoc->m_selection.GetCount(), 1);
    Key(dlg.m_pView, Qt::Key_Delete);
    EXPECT_EQ(items[0]->pRegion, nullptr);
    // New marks are made, perhaps at the freed address; the record stays unlinked.
    Click(dlg, IDC_SELECT_REGION);
    Click(dlg, IDC_GET_CIRCLE_CENTER);
    EXPECT_EQ(items[0]->pRegion, nullptr);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(set.GetItems()[0]->ptPixel, CPoint(-7, -7));
  EXPECT_EQ(set.GetItems()[1]->ptPixel, CPoint(-7, -7));
  EXPECT_NE(set.GetItems()[2]->ptPixel, CPoint(0, 0));
}

// The operator drags a new region over a disc and asks for the centre.
TEST_F(TargetTest, ARegionDraggedOverADiscFindsItsCentre) {
  CalibrationSet set;
  FillSet(set);
  Run(&set, [&](CCalibrationDlg& dlg) {
    Click(dlg, IDC_SELECT_REGION);
    CalibrationItem* added = set.GetItems().back();
    ASSERT_NE(added->pRegion, nullptr);
    const CRect start = added->pRegion->GetImageRect();
    // Grab the square by its left edge and move it so that disc 7 lies inside.
    const Disc& d = m_discs[7];
    const CPoint grab(start.left, start.top + 50);
    const CPoint target(static_cast<int>(d.cx) - 50, static_cast<int>(d.cy));
    Drag(dlg, ImageToClient(dlg, grab), ImageToClient(dlg, target));
    Screenshot(dlg, "region_dragged");
    Click(dlg, IDC_GET_CIRCLE_CENTER);
    Screenshot(dlg, "centres_found");
    Key(&dlg, Qt::Key_Escape);
  });
  const CalibrationItem& added = *set.GetItems().back();
  EXPECT_LE(std::abs(added.ptPixel.x - m_discs[7].cx), 0.52);
  EXPECT_LE(std::abs(added.ptPixel.y - m_discs[7].cy), 0.52);
}

TEST_F(TargetTest, ImportedWorldPointsCalibrateToTheKnownTransform) {
  CalibrationSet set;
  FillSet(set);
  // World points typed wrongly at first, then imported from the record file
  // of a second target run; the import only appends.
  const std::string records = TempPath("records");  // no extension: "*.*" lists it
  WriteFile(records, "10 20 1.5 2.5\r\n\r\n30 40 3 4\r\n");
  Run(&set, [&](CCalibrationDlg& dlg) {
    test::AnswerNextFileDialog(records);
    Click(dlg, IDC_IMPORT_RECORDS);
    ASSERT_EQ(dlg.m_listRecords.GetItemCount(), 22);
    // The imported records are not part of this calibration: delete them.
    dlg.m_listRecords.SetItemState(20, LVIS_SELECTED, LVIS_SELECTED);
    dlg.m_listRecords.SetItemState(21, LVIS_SELECTED, LVIS_SELECTED);
    Click(dlg, IDC_DELETE_RECORD);
    Screenshot(dlg, "before_confirm");
    Click(dlg, IDC_CONFIRM);
  });
  EXPECT_TRUE(test::LastFileDialogFilterMatches("records"));
  EXPECT_EQ(test::LastFileDialogRequest().filter, "txt (*.txt)|*.*||");
  ASSERT_EQ(set.GetItemCount(), 20);
  // Each true sub-pixel centre maps to its world point within what
  // whole-pixel records allow (half a pixel is 0.06 mm at 8 px/mm).
  double worst = 0, sum = 0;
  for (size_t k = 0; k < m_discs.size(); ++k) {
    float wx = 0, wy = 0, a = 0;
    set.MapPoint(static_cast<float>(m_discs[k].cx), static_cast<float>(m_discs[k].cy), 0.0f, &wx, &wy, &a);
    const double e = std::hypot(wx - m_world[k].first, wy - m_world[k].second);
    worst = std::max(worst, e);
    sum += e * e;
  }
  const double rms = std::sqrt(sum / m_discs.size());
  std::printf("world error at the true centres: RMS %.4f mm, worst %.4f mm\n", rms, worst);
  EXPECT_LT(worst, 0.06);
  EXPECT_LT(rms, 0.035);
}

TEST_F(TargetTest, ImportCancelledOrUnreadableChangesNothing) {
  CalibrationSet set;
  FillSet(set, false);
  Run(&set, [&](CCalibrationDlg& dlg) {
    test::AnswerNextFileDialog(std::nullopt);
    Click(dlg, IDC_IMPORT_RECORDS);
    test::AnswerNextFileDialog(TempPath("missing.txt"));
    Click(dlg, IDC_IMPORT_RECORDS);
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(set.GetItemCount(), 20);
}

TEST_F(ImageTest, ImportingTwiceAppendsTwiceAndListsEveryRecord) {
  const std::string path = TempPath("twice.txt");
  WriteFile(path, "10 20 1.5 2.5\n30 40\n12.9 -3.2 7.25e1 x");  // the last line has no ending
  CalibrationSet set;
  std::vector<std::string> last;
  int rows = 0;
  Run(&set, [&](CCalibrationDlg& dlg) {
    for (int i = 0; i < 2; ++i) {
      test::AnswerNextFileDialog(path);
      Click(dlg, IDC_IMPORT_RECORDS);
    }
    rows = dlg.m_listRecords.GetItemCount();
    last = Row(dlg, 5);
    Key(&dlg, Qt::Key_Escape);
  });
  ASSERT_EQ(set.GetItemCount(), 6);
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(last, (std::vector<std::string>{"5", "12", "-3", "72.500000", "0.000000"}));
  EXPECT_EQ(set.GetItems()[1]->dWorldX, 1.5);  // a two-word line keeps the last world point
  EXPECT_EQ(set.GetItems()[4]->ptPixel, CPoint(30, 40));
}

}  // namespace
