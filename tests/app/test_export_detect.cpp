// "自动识别" of the extended export: shown only when the host asks for it;
// its small dialog's grid fills the regions and world points, after asking
// before it replaces records, and the centres are found; Escape, "否" or a
// grid that is not there change nothing.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "export_test.h"
#include "grid_plate.h"
#include "scratch_folder.h"

namespace test = mensura::ui::test;

namespace {

// This id is looked up in the calibration dialog, the four below in the small dialog its button
// opens.
constexpr int kAutoDetect = 1050;
constexpr int kColumns = 1051, kRows = 1052, kPitchX = 1053, kPitchY = 1054;

// A 7 x 5 plate turned by 6 degrees, written as an 8-bit bitmap.
struct Plate {
  mensura::test::PlateLayout layout;
  mensura::test::PlateTruth truth;
  std::string path;

  Plate() {
    // The 7 x 5 count is not set here but comes from the layout's defaults, which the expected 35
    // records rely on.
    layout.width = 640;
    layout.height = 480;
    layout.pitch = 75;
    layout.angleDeg = 6;
    path = mensura::test::ScratchPath("mensura_export_detect", "plate.bmp");
    // Rendering also fills truth, so truth.cx[k] and truth.cy[k] are the centres actually drawn in
    // this bitmap.
    std::ofstream(path, std::ios::binary)
        << mensura::test::GreyBmp(layout.width, layout.height, mensura::test::RenderGridPlate(layout, truth));
  }
};

class ExportDetectTest : public mensura::test::ExportTest {
 protected:
  static MensuraOptions Options(bool autoDetect) {
    MensuraOptions o{};
    // The size has to be set: a field lying beyond it counts as off, whatever its value.
    o.size = sizeof o;
    o.autoDetect = autoDetect ? 1 : 0;
    return o;
  }

  // Opens the dialog, runs inside(), and presses "确定".
  int Run(CalibrationSet& set, const MensuraOptions* options, const std::function<void()>& inside) {
    CalibrationSet* pointer = &set;
    // Queued before the export is called, because that call blocks until the dialog closes.
    test::RunInNextModalLoop([&] {
      inside();
      // inside() may have closed the dialog already, and Click fails the test when none is
      // running.
      if (test::ActiveModalDialog() != nullptr) Click(1003);
    });
    // Null options take the plain export rather than the extended one with a null pointer.
    return options != nullptr ? m_showEx(&pointer, options) : m_show(&pointer);
  }

  // Presses "自动识别" and answers its dialog with answer() run inside it.
  static void Detect(const std::function<void()>& answer) {
    // The order matters: the click does not return until the small dialog has closed, so its
    // answer must be waiting beforehand.
    test::RunInNextModalLoop(answer);
    Click(kAutoDetect);
  }

  static void Type(int id, const char* text) {
    // The active dialog is the innermost one, here the small dialog. A failed assertion leaves
    // only Type, and the caller carries on.
    CWnd* edit = test::ChildById(test::ActiveModalDialog(), id);
    ASSERT_NE(edit, nullptr) << id;
    edit->SetWindowText(text);
  }

  // Takes text rather than numbers so that a test can enter an empty or unusable value. The
  // pointers are captured, not the characters, so pass string literals. px and py are pitches in
  // world units.
  static std::function<void()> Grid(const char* columns, const char* rows, const char* px, const char* py) {
    return [=] {
      Type(kColumns, columns);
      Type(kRows, rows);
      Type(kPitchX, px);
      Type(kPitchY, py);
      Click(IDOK);
    };
  }

  const Plate m_plate;
};

TEST_F(ExportDetectTest, TheButtonIsThereOnlyWhenTheHostAsks) {
  // Mode 0 is the plain export, 1 the extended one with the option off, 2 with it on; only the
  // last may show the button.
  for (int mode = 0; mode < 3; ++mode) {
    CalibrationSet set;
    set.m_strImagePath = m_plate.path.c_str();
    const MensuraOptions off = Options(false), on = Options(true);
    bool present = false;
    ASSERT_EQ(Run(set,
                  mode == 0   ? nullptr
                  : mode == 1 ? &off
                              : &on,
                  [&] { present = test::ChildById(test::ActiveModalDialog(), kAutoDetect) != nullptr; }),
              1);
    EXPECT_EQ(present, mode == 2) << mode;
  }
}

TEST_F(ExportDetectTest, FillsRegionsAndWorldPointsAndFindsTheCentres) {
  CalibrationSet set;
  set.m_strImagePath = m_plate.path.c_str();
  test::MessageBoxSink boxes;
  const MensuraOptions options = Options(true);
  ASSERT_EQ(Run(set, &options, [] { Detect(Grid("7", "5", "10", "7.5")); }), 1);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes.Calls().empty()) << boxes.Texts().front();
  ASSERT_EQ(set.GetItemCount(), 35);
  for (int k = 0; k < 35; ++k) {
    const CalibrationItem& item = *set.GetItems()[static_cast<size_t>(k)];
    // Records run row by row, seven to a row: k = 8 is column 1 of row 1, world point (10, 7.5).
    EXPECT_DOUBLE_EQ(item.dWorldX, 10.0 * (k % 7)) << k;
    EXPECT_DOUBLE_EQ(item.dWorldY, 7.5 * (k / 7)) << k;
    // The centre found in the region, in whole pixels.
    EXPECT_LE(std::abs(item.ptPixel.x - m_plate.truth.cx[static_cast<size_t>(k)]), 1.0) << k;
    // Rounding to a whole pixel alone can cost half a pixel of this tolerance.
    EXPECT_LE(std::abs(item.ptPixel.y - m_plate.truth.cy[static_cast<size_t>(k)]), 1.0) << k;
    EXPECT_TRUE(item.rcRegion.PtInRect(item.ptPixel)) << k;
  }
}

TEST_F(ExportDetectTest, AsksBeforeReplacingRecordsAndNoKeepsThem) {
  // Each answer starts from a fresh set, since "是" replaces the records.
  for (int answer : {IDNO, IDYES}) {
    CalibrationSet set;
    set.m_strImagePath = m_plate.path.c_str();
    AddRecord(set, 10, 10, 1, 2, CRect(0, 0, 30, 30));
    AddRecord(set, 20, 20, 3, 4, CRect(5, 5, 40, 40));
    AddRecord(set, 30, 30, 5, 6, CRect(15, 15, 50, 50));
    test::MessageBoxSink boxes;
    const MensuraOptions options = Options(true);
    ASSERT_EQ(Run(set, &options,
                  [&] {
                    // The question appears while Detect is still running, so its answer is queued
                    // first.
                    boxes.QueueAnswer(answer);
                    Detect(Grid("7", "5", "10", ""));
                  }),
              1);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_NE(boxes.Texts().back().find("替换现有的 3 条记录"), std::string::npos) << boxes.Texts().back();
    if (answer == IDNO) {
      ASSERT_EQ(set.GetItemCount(), 3);
      // The middle record's world point and region show that the old records survived, not merely
      // their number.
      EXPECT_EQ(set.GetItems()[1]->dWorldX, 3);
      EXPECT_EQ(set.GetItems()[1]->rcRegion, CRect(5, 5, 40, 40));
    } else {
      ASSERT_EQ(set.GetItemCount(), 35);
      // Record 8 lies in row 1, so its world y is one pitch: 10, taken from the column pitch.
      EXPECT_DOUBLE_EQ(set.GetItems()[8]->dWorldY, 10.0);  // an empty PY is P
    }
  }
}

TEST_F(ExportDetectTest, EscapeAndAGridThatIsNotThereChangeNothing) {
  CalibrationSet set;
  set.m_strImagePath = m_plate.path.c_str();
  AddRecord(set, 10, 10, 1, 2, CRect(0, 0, 30, 30));
  test::MessageBoxSink boxes;
  const MensuraOptions options = Options(true);
  ASSERT_EQ(Run(set, &options,
                [] {
                  // Both attempts run in the same calibration dialog, so the second also shows
                  // that Escape left it usable.
                  Detect([] { QTest::keyClick(mensura::ui::WidgetOf(test::ActiveModalDialog()), Qt::Key_Escape); });
                  // One column fewer than the plate has: a part of a larger grid must not be
                  // accepted as the grid asked for.
                  Detect(Grid("6", "5", "10", "10"));  // the plate holds 7 x 5
                }),
            1);
  ASSERT_EQ(set.GetItemCount(), 1);
  EXPECT_EQ(set.GetItems()[0]->rcRegion, CRect(0, 0, 30, 30));
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_FALSE(texts.empty());
  // Only the last message is checked, which belongs to the second attempt.
  EXPECT_NE(texts.back().find("未找到完整的 6 × 5 圆点阵列"), std::string::npos) << texts.back();
}

TEST_F(ExportDetectTest, AValueThatIsNoGridKeepsTheSmallDialogOpen) {
  CalibrationSet set;
  set.m_strImagePath = m_plate.path.c_str();
  test::MessageBoxSink boxes;
  const MensuraOptions options = Options(true);
  bool stillOpen = false;
  ASSERT_EQ(Run(set, &options,
                [&] {
                  Detect([&] {
                    // Called directly instead of being handed to Detect, so the lines after it run
                    // while the small dialog may still be open.
                    Grid("1", "5", "10", "10")();
                    CWnd* ask = test::ActiveModalDialog();
                    // A dialog being active is not enough: had the small one closed, the
                    // calibration dialog would be active. The columns field tells them apart.
                    stillOpen = ask != nullptr && test::ChildById(ask, kColumns) != nullptr;
                    // Without this the small dialog would stay open and the click in Detect would
                    // not return.
                    if (stillOpen) Click(IDCANCEL);
                  });
                }),
            1);
  EXPECT_TRUE(stillOpen);
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_NE(boxes.Texts().front().find("列数和行数"), std::string::npos);
  // Confirming still returned 1, so a set without records can be confirmed, and the refused grid
  // added none.
  EXPECT_EQ(set.GetItemCount(), 0);
}

}  // namespace
