// The calibration dialog against the plain operations underneath, in the same run:
// - opening on 1 000 records over a 20-megapixel image vs loading the image
//   plus 1 000 circle-centre searches;
// - importing 10^6 records vs ReadRecordFile alone;
// - RefreshList with 10^4 records vs formatting the same cells alone.
#include <benchmark/benchmark.h>
#include <mensura/calibration.h>
#include <mensura/dialog.h>
#include <mensura/korvocommon.h>
#include <mensura/korvovis.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform_ui.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dialog_gui.h"
#include "million_records.h"
#include "scratch_folder.h"

namespace test = mensura::ui::test;

namespace {

std::string ScratchPath(const std::string& name) { return mensura::test::ScratchPath("mensura_bench_dialog", name); }

// Runs the dialog on set; action runs inside its loop, then the dialog is cancelled.
void WithDialog(CalibrationSet* set, const std::function<void(CCalibrationDlg&)>& action) {
  CCalibrationDlg dlg;
  dlg.m_pSet = set;
  // The callback has to be arranged before DoModal, because DoModal returns only once the dialog
  // has ended. The EndDialog after the action is what lets it return, so an action must come back
  // by itself. The captures by reference stay valid, since dlg and action outlive the modal loop.
  test::RunInNextModalLoop([&] {
    action(dlg);
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

// 5000 x 4000 grey target with 40 x 25 dark discs, one 80 x 80 region each.
constexpr int kTargetWidth = 5000, kTargetHeight = 4000, kPitchX = 125, kPitchY = 160, kRadius = 20;
const std::string& TargetPath() {
  // Drawn and saved on the first call only; later calls return the same path. Callers fetch it
  // before their timed loop, so the drawing is never measured.
  static const std::string path = [] {
    QImage image(kTargetWidth, kTargetHeight, QImage::Format_Grayscale8);
    image.fill(220);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    for (int j = 0; j < 25; ++j)
      for (int i = 0; i < 40; ++i) p.drawEllipse(QPointF(kPitchX * i + 62.3, kPitchY * j + 80.6), kRadius, kRadius);
    // The painter must finish with the image before it is saved.
    p.end();
    const std::string out = ScratchPath("target20mp.bmp");
    image.save(QString::fromStdString(out), "BMP");
    return out;
  }();
  return path;
}
// Square around disc k, counted row by row, for k from 0 to 999. For k = 41 the column and row are
// both 1, so the centre is (187, 240) and the region (147, 200) to (227, 280); the disc itself is
// drawn around (187.3, 240.6). At 80 px wide, regions never overlap, as the pitches are 125 and
// 160.
CRect RegionOf(int k) {
  const int cx = kPitchX * (k % 40) + 62, cy = kPitchY * (k / 40) + 80;
  return CRect(cx - 40, cy - 40, cx + 40, cy + 40);
}

void BM_OpenDialog1000Records20MP(benchmark::State& state) {
  mensura::test::EnsureDialogGui();
  CalibrationSet set;
  set.m_strImagePath = TargetPath().c_str();
  for (int k = 0; k < 1000; ++k) {
    CalibrationItem item;
    item.dWorldX = k % 40;
    item.dWorldY = k / 40;
    set.AddItem(item);
    // Set through the pointer the set holds, so the item must have been added first.
    set.m_vecCalibrationItems.back()->rcRegion = RegionOf(k);
  }
  test::MessageBoxSink boxes;
  // Each repetition times a dialog's whole life: construction, modal loop, cancel and destruction.
  // The empty action adds nothing, and the same set serves every round.
  for (auto _ : state) WithDialog(&set, [](CCalibrationDlg&) {});
}
BENCHMARK(BM_OpenDialog1000Records20MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadImagePlus1000Centres(benchmark::State& state) {
  mensura::test::EnsureDialogGui();
  const std::string& path = TargetPath();
  for (auto _ : state) {
    VisImage* image = nullptr;
    CGraphicsView::LoadImageFile(&image, path.c_str());
    int filter = 2;
    float cx = 0, cy = 0, r = 0;
    for (int k = 0; k < 1000; ++k) {
      const CRect g = RegionOf(k);
      benchmark::DoNotOptimize(circle_center_extrt(image, g.left, g.top, g.right, g.bottom, &filter, &cx, &cy, &r));
    }
    // Each round loads its own image, so it is freed here, within the timed part; otherwise every
    // repetition would leave another 20-megapixel picture in memory.
    delete image;
  }
}
BENCHMARK(BM_LoadImagePlus1000Centres)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& RecordFile() {
  static const std::string path = mensura::test::WriteMillionRecords(ScratchPath("records_1e6.txt"));
  return path;
}

void BM_ImportMillionRecords(benchmark::State& state) {
  mensura::test::EnsureDialogGui();
  const std::string& path = RecordFile();
  CalibrationSet set;
  // The timed loop runs inside one open dialog, so opening and closing it are not measured.
  WithDialog(&set, [&](CCalibrationDlg& dlg) {
    for (auto _ : state) {
      state.PauseTiming();
      // Empties the set untimed, so that every round imports into an empty one instead of growing
      // by a million records. The list is refreshed only after the pointers are cleared, as they
      // dangle once deleted.
      for (CalibrationItem* item : set.m_vecCalibrationItems) delete item;
      set.m_vecCalibrationItems.clear();
      dlg.RefreshList();
      // Has to be armed before the import command, which asks for the file.
      test::AnswerNextFileDialog(path);
      state.ResumeTiming();
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPORT_RECORDS, BN_CLICKED), 0);
      // Until the list shows the rows: the view learns of them on the next pass of the loop.
      QCoreApplication::processEvents();
    }
  });
  // Counts the last round's records only, since each round starts by emptying the set.
  state.counters["records"] = set.GetItemCount();
}
BENCHMARK(BM_ImportMillionRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadRecordFileAlone(benchmark::State& state) { mensura::test::TimeReadRecordFile(state, RecordFile()); }
BENCHMARK(BM_ReadRecordFileAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Record 257 gets pixel (57, 2) and world (128.5, -64.25).
void FillRecords(CalibrationSet& set, int n) {
  for (int i = 0; i < n; ++i) {
    CalibrationItem item;
    item.ptPixel = CPoint(i % 100, i / 100);
    item.dWorldX = i * 0.5;
    item.dWorldY = -i * 0.25;
    set.AddItem(item);
  }
}

void BM_RefreshList10000(benchmark::State& state) {
  mensura::test::EnsureDialogGui();
  CalibrationSet set;
  FillRecords(set, 10000);
  WithDialog(&set, [&](CCalibrationDlg& dlg) {
    for (auto _ : state) dlg.RefreshList();
  });
}
BENCHMARK(BM_RefreshList10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cells' texts alone, formatted as RefreshList formats them.
void BM_FormatCells10000(benchmark::State& state) {
  CalibrationSet set;
  FillRecords(set, 10000);
  for (auto _ : state) {
    std::vector<CString> cells;
    // Five cells for each of the 10000 records, so the vector never regrows while it is filled.
    cells.reserve(50000);
    char text[64];
    int i = 0;
    for (const CalibrationItem* item : set.m_vecCalibrationItems) {
      std::snprintf(text, sizeof text, "%i", i++);
      cells.emplace_back(text);
      std::snprintf(text, sizeof text, "%d", item->ptPixel.x);
      cells.emplace_back(text);
      std::snprintf(text, sizeof text, "%d", item->ptPixel.y);
      cells.emplace_back(text);
      // The width of 4 never pads here, because %f already writes six decimals: 1.5 becomes
      // "1.500000".
      std::snprintf(text, sizeof text, "%04f", item->dWorldX);
      cells.emplace_back(text);
      std::snprintf(text, sizeof text, "%04f", item->dWorldY);
      cells.emplace_back(text);
    }
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_FormatCells10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
