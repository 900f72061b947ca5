// An arrow-key nudge of a selected region in the calibration dialog with
// 1 000 records, against the refit of the same rows alone, in the same run:
// - the plain dialog: the key moves the region and its session row follows;
// - with the residuals shown: also the refit, the marks and the list's residual
//   column drawn afresh;
// - the session's estimate of the 1 000 rows alone (the refit's own cost).
// Each nudge includes the repaint it asks for.
#include <benchmark/benchmark.h>
#include <mensura/calibration.h>
#include <mensura/dialog.h>
#include <mensura/korvocommon.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform_ui.h>
#include <mensura/session.h>

#include <QCoreApplication>
#include <functional>

#include "dialog_gui.h"

namespace test = mensura::ui::test;

namespace {

constexpr int kRecords = 1000, kColumns = 40;

// 1 000 records on a 40 x 25 grid, 20 px apart, with a little noise in the
// pixel points so that the residuals are not all zero; a region over each.
void FillGrid(CalibrationSet& set) {
  for (int k = 0; k < kRecords; ++k) {
    const int i = k % kColumns, j = k / kColumns;
    CalibrationItem item;
    item.ptPixel = CPoint(20 * i + 10 + (k * 7919) % 3 - 1, 20 * j + 10 + (k * 104729) % 3 - 1);
    item.dWorldX = 0.5 * i;
    item.dWorldY = -0.5 * j;
    set.AddItem(item);
    set.m_vecCalibrationItems.back()->rcRegion = CRect(20 * i + 2, 20 * j + 2, 20 * i + 18, 20 * j + 18);
  }
}

void Nudges(benchmark::State& state, bool residuals) {
  mensura::test::EnsureDialogGui();
  CalibrationSet set;
  FillGrid(set);
  test::MessageBoxSink boxes;
  CCalibrationDlg dlg;
  dlg.m_pSet = &set;
  dlg.m_extensions.residuals = residuals;
  test::RunInNextModalLoop([&] {
    QCoreApplication::processEvents();
    dlg.m_pView->SelectGraphic(set.GetItems()[kRecords / 2]->pRegion, FALSE);
    WPARAM key = VK_RIGHT;
    for (auto _ : state) {
      dlg.m_pView->SendMessage(WM_KEYDOWN, key, 1);
      key = key == VK_RIGHT ? VK_LEFT : VK_RIGHT;  // back and forth, so that it stays in view
      QCoreApplication::processEvents();           // the repaint
    }
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

void BM_NudgePlain1000(benchmark::State& state) { Nudges(state, false); }
BENCHMARK(BM_NudgePlain1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NudgeResiduals1000(benchmark::State& state) { Nudges(state, true); }
BENCHMARK(BM_NudgeResiduals1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RefitAlone1000(benchmark::State& state) {
  CalibrationSet set;
  FillGrid(set);
  mensura::session::CalibrationSession session;
  session.LoadFromSet(set);
  for (auto _ : state)
    benchmark::DoNotOptimize(session.EstimateCalibration(mensura::session::Precision::kWholePixels).ok);
}
BENCHMARK(BM_RefitAlone1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
