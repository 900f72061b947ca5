// Storing and loading a calibration set archive; loading should grow linearly
// with the number of records.
#include <benchmark/benchmark.h>
#include <mensura/calibration.h>

namespace {

// Times CalibrationSet::Serialize in both directions over an in-memory file, so no disk access
// enters the figures. Fill makes the records, BM_StoreSet writes them to a fresh CMemFile in each
// pass, and BM_LoadSet stores them once and then reads the same bytes again and again. Both report
// items per second, which makes the runs at different record counts comparable.
void Fill(CalibrationSet& set, int records) {
  for (int i = 0; i < records; ++i) {
    CalibrationItem item;
    item.ptPixel = CPoint(i % 5000, i / 5000);
    item.dWorldX = i * 0.1;
    item.dWorldY = -i * 0.2;
    set.AddItem(item);
  }
}

void BM_StoreSet(benchmark::State& state) {
  CalibrationSet set;
  Fill(set, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CMemFile file(64 * 1024);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    // Close flushes what the archive still buffers; without it GetLength could miss the tail.
    ar.Close();
    benchmark::DoNotOptimize(file.GetLength());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadSet(benchmark::State& state) {
  CalibrationSet source;
  Fill(source, static_cast<int>(state.range(0)));
  CMemFile stored;
  {
    // The inner scope destroys the archive, and so flushes it, before GetData takes the bytes.
    CArchive ar(&stored, CArchive::store);
    source.Serialize(ar);
  }
  const std::vector<BYTE> bytes = stored.GetData();
  for (auto _ : state) {
    state.PauseTiming();
    // On the heap, so that the delete below can run while the clock is paused.
    auto* set = new CalibrationSet;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    state.ResumeTiming();
    CArchive ar(&file, CArchive::load);
    set->Serialize(ar);
    benchmark::DoNotOptimize(set->GetItemCount());
    state.PauseTiming();
    delete set;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(BM_StoreSet)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
