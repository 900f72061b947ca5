// The extended export, loaded by name with dlopen as a host loads it: each
// option on a rendered target, and the options structure's size rule.
#include <unistd.h>

#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "disc_grid.h"
#include "export_test.h"
#include "scratch_folder.h"

namespace test = mensura::ui::test;

namespace {

// The disc grid, written as an 8-bit bitmap, and a set that names it with a
// search region over every disc and its world point.
struct Target : mensura::test::DiscGrid {
  std::string path;

  Target() : DiscGrid({0.03, 4.1, 130.3, 100.8}, 5) {
    path = mensura::test::ScratchPath("mensura_export_ex", "target.bmp");
    std::ofstream(path, std::ios::binary) << mensura::test::GreyBmp(width, height, grey);
  }

  void Fill(CalibrationSet& set) const {
    set.m_strImagePath = path.c_str();
    for (size_t k = 0; k < px.size(); ++k) {
      const int x = static_cast<int>(px[k]), y = static_cast<int>(py[k]);
      CalibrationItem item;
      item.dWorldX = wx[k];
      item.dWorldY = wy[k];
      set.AddItem(item);
      set.m_vecCalibrationItems.back()->rcRegion = CRect(x - 17, y - 16, x + 18, y + 15);
    }
  }

  // Largest distance in pixels between a true centre's world point and what
  // the set maps the true centre to.
  double WorstPixels(const CalibrationSet& set) const {
    double worst = 0;
    for (size_t k = 0; k < px.size(); ++k) {
      float x = 0, y = 0, a = 0;
      set.MapPoint(static_cast<float>(px[k]), static_cast<float>(py[k]), 0, &x, &y, &a);
      worst = std::max(worst, std::hypot(x - wx[k], y - wy[k]) * cam.scale);
    }
    return worst;
  }
};

class ExportExTest : public mensura::test::ExportTest {
 protected:
  static MensuraOptions Options() {
    MensuraOptions o{};
    o.size = sizeof o;
    return o;
  }

  // Opens the dialog on the set with the options, lets it find the centres
  // while it opens, runs inside(), and presses "确定" unless inside() closed it.
  int Run(CalibrationSet& set, const MensuraOptions* options, const std::function<void()>& inside = {}) {
    CalibrationSet* pointer = &set;
    test::RunInNextModalLoop([&] {
      if (inside) inside();
      if (test::ActiveModalDialog() != nullptr) Click(1003);
    });
    return m_showEx(&pointer, options);
  }

  const Target m_target;
};

CListCtrl* RecordList() { return dynamic_cast<CListCtrl*>(test::ChildById(test::ActiveModalDialog(), 1021)); }

// Pixels of the view drawn in the outlier colour (magenta).
int MagentaPixels() {
  CWnd* frame = test::ChildById(test::ActiveModalDialog(), 1017);
  const QImage picture = mensura::ui::WidgetOf(frame)->grab().toImage();
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == qRgb(255, 0, 255);
  return n;
}

bool SameParameters(const CalibrationSet& a, const CalibrationSet& b) {
  return std::equal(a.m_fPixToWorld, a.m_fPixToWorld + 5, b.m_fPixToWorld) &&
         std::equal(a.m_fWorldToPix, a.m_fWorldToPix + 5, b.m_fWorldToPix);
}

TEST_F(ExportExTest, NullOptionsAndOptionsOffAreThePlainExport) {
  CalibrationSet plain, none, off, shortOptions;
  for (CalibrationSet* s : {&plain, &none, &off, &shortOptions}) m_target.Fill(*s);
  test::MessageBoxSink boxes;
  CalibrationSet* pointer = &plain;
  test::RunInNextModalLoop([] { Click(1003); });
  ASSERT_EQ(m_show(&pointer), 1);
  ASSERT_EQ(Run(none, nullptr), 1);
  const MensuraOptions zero = Options();
  ASSERT_EQ(Run(off, &zero), 1);
  // A structure too short to hold a field leaves that field off.
  MensuraOptions truncated = Options();
  truncated.subPixel = truncated.showResiduals = truncated.warnBeforeConfirm = 1;
  truncated.size = offsetof(MensuraOptions, subPixel);
  ASSERT_EQ(Run(shortOptions, &truncated), 1);
  for (const CalibrationSet* s : {&none, &off, &shortOptions}) {
    EXPECT_TRUE(SameParameters(*s, plain));
    for (int k = 0; k < plain.GetItemCount(); ++k)
      EXPECT_EQ(s->GetItems()[k]->ptPixel, plain.GetItems()[k]->ptPixel) << k;
  }
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ExportExTest, SubPixelEstimatesFromTheCentresAndKeepsWholePixelRecords) {
  CalibrationSet plain, sub;
  m_target.Fill(plain);
  m_target.Fill(sub);
  ASSERT_EQ(Run(plain, nullptr), 1);
  MensuraOptions options = Options();
  options.subPixel = 1;
  ASSERT_EQ(Run(sub, &options), 1);
  for (int k = 0; k < plain.GetItemCount(); ++k) {
    const CPoint p = sub.GetItems()[k]->ptPixel;
    EXPECT_EQ(p, plain.GetItems()[k]->ptPixel) << k;  // the pixel that holds the centre
    EXPECT_EQ(p, CPoint(static_cast<int>(std::lround(m_target.px[k])), static_cast<int>(std::lround(m_target.py[k]))))
        << k;
  }
  EXPECT_LT(m_target.WorstPixels(sub), 0.03);
  EXPECT_GT(m_target.WorstPixels(plain), 3 * m_target.WorstPixels(sub));
  // The matrices are composed from the stored parameters.
  CalibrationSet rebuilt;
  std::copy(sub.m_fPixToWorld, sub.m_fPixToWorld + 5, rebuilt.m_fPixToWorld);
  std::copy(sub.m_fWorldToPix, sub.m_fWorldToPix + 5, rebuilt.m_fWorldToPix);
  rebuilt.BuildMatrices();
  EXPECT_TRUE(std::equal(sub.m_matPixToWorld, sub.m_matPixToWorld + 9, rebuilt.m_matPixToWorld));
}

TEST_F(ExportExTest, ResidualsAreListedAndAnOutlierIsDrawnInItsColour) {
  CalibrationSet set;
  m_target.Fill(set);
  set.GetItems()[7]->dWorldX += 0.5;  // about 2 px off
  MensuraOptions options = Options();
  options.showResiduals = 1;
  options.subPixel = 1;
  std::vector<std::string> column;
  int magenta = -1;
  ASSERT_EQ(Run(set, &options,
                [&] {
                  CListCtrl* list = RecordList();
                  ASSERT_NE(list, nullptr);
                  for (int k = 0; k < list->GetItemCount(); ++k) column.push_back(list->GetItemText(k, 5).GetString());
                  magenta = MagentaPixels();
                }),
            1);
  ASSERT_EQ(column.size(), m_target.px.size());
  for (size_t k = 0; k < column.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(column[k].find("离群") != std::string::npos, k == 7) << column[k];
    EXPECT_GT(std::atof(column[k].c_str()), 0.0) << column[k];
  }
  EXPECT_GT(std::atof(column[7].c_str()), 1.0);
  EXPECT_GT(magenta, 0);

  // The same set mended: no outlier, nothing drawn in its colour.
  set.GetItems()[7]->dWorldX -= 0.5;
  ASSERT_EQ(Run(set, &options, [&] { magenta = MagentaPixels(); }), 1);
  EXPECT_EQ(magenta, 0);
}

TEST_F(ExportExTest, AWarningNamesTheOutlierAndCanGoBack) {
  CalibrationSet set;
  m_target.Fill(set);
  set.GetItems()[7]->dWorldX += 0.5;
  set.m_strName = "before";
  MensuraOptions options = Options();
  options.warnBeforeConfirm = 1;
  test::MessageBoxSink boxes;
  boxes.QueueAnswer(IDCANCEL);  // back to the dialog
  boxes.QueueAnswer(IDOK);      // confirm anyway
  bool stayedOpen = false;
  ASSERT_EQ(Run(set, &options,
                [&] {
                  test::ActiveModalDialog()->GetDlgItem(1012)->SetWindowText("after");
                  Click(1003);
                  stayedOpen = test::ActiveModalDialog() != nullptr;
                }),
            1);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_NE(boxes.Calls()[0].text.find("记录 7"), std::string::npos) << boxes.Calls()[0].text;
  EXPECT_EQ(boxes.Calls()[0].type & MB_OKCANCEL, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(set.m_strName, CString("after"));  // stored by the second "确定"

  // A clean set above the host's RMS limit is warned of too; below it not.
  set.GetItems()[7]->dWorldX -= 0.5;
  options.maxRmsWorld = 1e-6;
  test::MessageBoxSink rms;
  ASSERT_EQ(Run(set, &options), 1);
  ASSERT_EQ(rms.Calls().size(), 1u);
  EXPECT_NE(rms.Calls()[0].text.find("残差均方根"), std::string::npos) << rms.Calls()[0].text;
  EXPECT_EQ(rms.Calls()[0].text.find("记录"), std::string::npos) << rms.Calls()[0].text;
  options.maxRmsWorld = 1.0;
  test::MessageBoxSink quiet;
  ASSERT_EQ(Run(set, &options), 1);
  EXPECT_TRUE(quiet.Calls().empty());
}

}  // namespace
