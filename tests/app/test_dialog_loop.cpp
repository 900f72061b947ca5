// A hundred calibration dialogs opened and closed through the export, each
// with an image, search regions, imported and deleted records, a centre
// search and a confirmation or a cancel: nothing a dialog made stays behind.
// The same for a hundred extended dialogs (Show_MensuraWindowEx), which also
// detect the grid, draw residuals, estimate from the sub-pixel centres and
// warn before "确定".
// In the sanitizer build the leak checker looks for lost blocks at exit too.
#include <mensura/dialog/calibration_ids.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bmp_writer.h"
#include "disc_coverage.h"
#include "export_test.h"
#include "leak_loop.h"
#include "scratch_folder.h"

namespace test = mensura::ui::test;
using namespace mensura::test;

namespace {

struct Disc {
  double cx, cy, r;
  double wx, wy;  // its world point
};

// A target on a 1600 x 1200 camera: four dark discs on a light ground, 10
// pixels to the world unit with the world's y up, each pixel's grey from
// the exact disc area it covers, pixel (x, y) spanning x +- 0.5, y +- 0.5.
constexpr int kWidth = 1600, kHeight = 1200;
const std::vector<Disc> kDiscs = {
    {400.3, 300.6, 40, 0, 0}, {1200.3, 300.6, 40, 80, 0}, {400.3, 900.6, 40, 0, -60}, {1200.3, 900.6, 40, 80, -60}};

std::vector<std::uint8_t> RenderTarget() {
  std::vector<areadisc::Disc> sharp;
  for (const Disc& d : kDiscs) sharp.push_back({d.cx, d.cy, d.r});
  return areadisc::RenderDiscs(kWidth, kHeight, sharp, 220.0, 30.0);
}

std::string TempPath(const std::string& name) { return mensura::test::ScratchPath("mensura_app", name); }

class DialogLoopTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    m_image = TempPath("target.bmp");
    std::ofstream(m_image, std::ios::binary) << GreyBmp(kWidth, kHeight, RenderTarget());
    m_records = TempPath("records.txt");
    std::ofstream(m_records) << "10 20 1.5 2.5\n30 40 3 4\n";
  }
  void TearDown() override {
    // What a host's event loop does after the last dialog: the widgets of
    // its windows, which the window layer deletes from the loop, go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::filesystem::remove_all(std::filesystem::path(m_image).parent_path());
    ExportTest::TearDown();
  }

  // One dialog on a set naming the image, with a record and a 100 x 100
  // region over each disc (the dialog finds their centres as it opens). In
  // it the image is loaded again through the file dialog, a region is
  // placed, two records are imported, the centres are searched once more,
  // the three new records are deleted, and the dialog is confirmed (even
  // rounds) or cancelled with Escape or the close box. Extended, the dialog
  // has every option on: "自动识别" finds the 2 x 2 grid (the replacement
  // of the records is declined), it shows the residuals (drawn once more
  // before it closes), its "确定" estimates from the sub-pixel centres, and
  // an RMS limit no calibration meets makes it warn first (answered "确定").
  void OneDialog(int round, bool extended = false) {
    CalibrationSet set;
    set.m_strImagePath = m_image.c_str();
    for (const Disc& d : kDiscs) {
      const int x = static_cast<int>(d.cx), y = static_cast<int>(d.cy);
      AddRecord(set, 0, 0, d.wx, d.wy, CRect(x - 50, y - 50, x + 50, y + 50));
    }
    const bool confirm = round % 2 == 0;
    test::MessageBoxSink boxes;
    test::RunInNextModalLoop([&] {
      CWnd* dialog = test::ActiveModalDialog();
      ASSERT_NE(dialog, nullptr);
      test::AnswerNextFileDialog(m_image);
      Click(IDC_LOAD_IMAGE);
      Click(IDC_SELECT_REGION);
      test::AnswerNextFileDialog(m_records);
      Click(IDC_IMPORT_RECORDS);
      Click(IDC_GET_CIRCLE_CENTER);
      if (extended) {
        test::RunInNextModalLoop([] {
          CWnd* ask = test::ActiveModalDialog();
          ASSERT_NE(ask, nullptr);
          const std::pair<int, const char*> grid[] = {
              {IDC_GRID_COLUMNS, "2"}, {IDC_GRID_ROWS, "2"}, {IDC_GRID_PITCH_X, "80"}, {IDC_GRID_PITCH_Y, "60"}};
          for (const auto& [id, text] : grid) ask->GetDlgItem(id)->SetWindowText(text);
          Click(IDOK);
        });
        boxes.QueueAnswer(IDNO);  // the records it found do not replace these
        Click(IDC_AUTO_DETECT);
      }
      CWnd* list = test::ChildById(dialog, IDC_RECORD_LIST);
      ASSERT_TRUE(list != nullptr && list->IsKindOf(RUNTIME_CLASS(CListCtrl)));
      auto* records = static_cast<CListCtrl*>(list);
      ASSERT_EQ(records->GetItemCount(), 7);
      for (int row = 4; row < 7; ++row) records->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      Click(IDC_DELETE_RECORD);
      // What the operator sees before closing it, once, in the folder the test runs in.
      if (round == 0) mensura::ui::WidgetOf(dialog)->grab().save(extended ? "dialog_loop_ex.png" : "dialog_loop.png");
      if (extended) (void)mensura::ui::WidgetOf(dialog)->grab();  // the residuals drawn
      if (confirm) {
        dialog->GetDlgItem(IDC_CALIBRATION_NAME)->SetWindowText("loop");
        Click(IDC_CONFIRM);
      } else if (round % 4 == 1) {
        QTest::keyClick(mensura::ui::WidgetOf(dialog), Qt::Key_Escape);
      } else {
        mensura::ui::WidgetOf(dialog)->close();
      }
    });
    CalibrationSet* pointer = &set;
    MensuraOptions options{};
    options.size = sizeof options;
    options.subPixel = options.showResiduals = options.warnBeforeConfirm = options.autoDetect = 1;
    options.maxRmsWorld = 1e-12;
    ASSERT_EQ(extended ? m_showEx(&pointer, &options) : m_show(&pointer), confirm ? 1 : 0);
    // Extended: the question whether the grid found replaces the records,
    // and the warning before "确定".
    EXPECT_EQ(boxes.Calls().size(), extended ? (confirm ? 2u : 1u) : 0u);
    ASSERT_EQ(set.GetItemCount(), static_cast<int>(kDiscs.size()));
    for (size_t k = 0; k < kDiscs.size(); ++k) {
      const CalibrationItem& item = *set.GetItems()[k];
      EXPECT_LE(std::abs(item.ptPixel.x - kDiscs[k].cx), 0.6) << k;
      EXPECT_LE(std::abs(item.ptPixel.y - kDiscs[k].cy), 0.6) << k;
      EXPECT_EQ(item.pRegion, nullptr) << k;  // the link went with the dialog
    }
    EXPECT_EQ(set.m_strName, CString(confirm ? "loop" : ""));
    if (!confirm) return;
    // Confirmed: the set maps every disc's true centre to its world point
    // within what whole-pixel records allow (half a pixel is 0.05 here), or
    // the sub-pixel centres (a tenth of a pixel).
    const double tolerance = extended ? 0.01 : 0.1;
    for (const Disc& d : kDiscs) {
      float wx = 0, wy = 0, angle = 0;
      set.MapPoint(static_cast<float>(d.cx), static_cast<float>(d.cy), 0.0f, &wx, &wy, &angle);
      EXPECT_NEAR(wx, d.wx, tolerance);
      EXPECT_NEAR(wy, d.wy, tolerance);
    }
  }

  std::string m_image, m_records;
};

TEST_F(DialogLoopTest, AHundredDialogsGiveBackWhatTheyTook) {
  StartWorkerThreads();
  // The first dialogs fill what lives for the process (fonts and glyph
  // caches, the dialog template, window classes, cursors).
  constexpr int kWarmUp = 3;
  for (int round = 0; round < kWarmUp && !HasFailure(); ++round) OneDialog(round);
  const MemoryUse before = MeasureMemoryUse();
  const int dialogs = LoopRounds(100);
  for (int round = 0; round < dialogs && !HasFailure(); ++round) OneDialog(round);
  const MemoryUse after = MeasureMemoryUse();

  ExpectNoGrowth(before, after, dialogs, "dialogs");
}

TEST_F(DialogLoopTest, AHundredExtendedDialogsGiveBackWhatTheyTook) {
  StartWorkerThreads();
  constexpr int kWarmUp = 3;
  for (int round = 0; round < kWarmUp && !HasFailure(); ++round) OneDialog(round, true);
  const MemoryUse before = MeasureMemoryUse();
  const int dialogs = LoopRounds(100);
  for (int round = 0; round < dialogs && !HasFailure(); ++round) OneDialog(round, true);
  const MemoryUse after = MeasureMemoryUse();

  ExpectNoGrowth(before, after, dialogs, "extended dialogs");
}

}  // namespace
