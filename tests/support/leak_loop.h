// For the tests that open and close windows in a loop and check that nothing
// piles up from one round to the next: what the process holds in memory, and
// how many rounds to run.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#include <QThreadPool>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define MENSURA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MENSURA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef MENSURA_TEST_ADDRESS_SANITIZER
// The address sanitizer's allocator statistics (its allocator_interface.h,
// which not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#endif

namespace mensura::test {

struct MemoryUse {
  long long resident = 0;  // VmRSS: the pages the process has in memory
  long long heap = 0;      // bytes handed out by the allocator and not yet given back
};

// Hands free memory back to the system first, the address sanitizer's
// quarantine of freed blocks included, so that what stays resident is what
// is still in use plus the allocator's fragmentation, not what was freed
// a moment ago.
inline MemoryUse MeasureMemoryUse() {
  MemoryUse use;
#ifdef MENSURA_TEST_ADDRESS_SANITIZER
  __sanitizer_purge_allocator();
  use.heap = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  use.heap = static_cast<long long>(info.uordblks + info.hblkhd);
#endif
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) use.resident = std::stoll(line.substr(6)) * 1024;  // given in kB
  return use;
}

// Qt's raster engine spreads large image operations over the global thread
// pool, whose threads start when work comes and end after half a minute
// idle, each with its own allocator arena and event dispatcher. Starts them
// all and keeps them, so that the heap measured between rounds does not
// depend on how many happen to be running.
inline void StartWorkerThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  const int threads = pool->maxThreadCount();
  std::latch started(threads), finished(threads);
  for (int i = 0; i < threads; ++i)
    pool->start([&] {
      started.arrive_and_wait();  // no thread takes a second task: every one is started
      finished.count_down();
    });
  finished.wait();
}

// count, or MENSURA_LOOP_ROUNDS when that is set to a positive number: a
// run under a slow checker such as valgrind takes a shorter loop.
inline int LoopRounds(int count) {
  const char* rounds = std::getenv("MENSURA_LOOP_ROUNDS");
  const int n = rounds != nullptr ? std::atoi(rounds) : 0;
  return n > 0 ? n : count;
}

inline double Mebibytes(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

// How much more a loop of a hundred rounds may leave in use and resident
// than its warm-up left.
//
// In use: under the address sanitizer its allocator counts exactly what is
// live; the loops leave the same to a few hundred bytes, and 8 KB is less
// than a view object (160 bytes) lost in each of the hundred rounds. glibc counts the
// blocks its per-thread caches keep for reuse as in use, which with Qt's
// workers varies by some 30 KB. Either bound is far below one lost image
// (2 MB for the dialog's target, 20 MB for the large one) or a lost dialog
// with its windows, which the leak checker also reports at exit.
//
// Resident: without the sanitizer the loops leave what they found to some
// 60 KB; 8 MB leaves room for pages the allocator keeps for reuse. Under the
// sanitizer its shadow pages of what the quarantine held stay resident when
// the blocks are handed back (up to an eighth of the quarantine's 256 MB),
// and so do the edge pages of every large block unmapped, some 30 KB a
// dialog: 17 MB after a hundred dialogs.
#ifdef MENSURA_TEST_ADDRESS_SANITIZER
constexpr long long kHeapGrowthBound = 8 << 10;
constexpr long long kResidentGrowthBound = 64 << 20;
#else
constexpr long long kHeapGrowthBound = 256 << 10;
constexpr long long kResidentGrowthBound = 8 << 20;
#endif

// Checks what rounds of a loop (named what) left between before and after
// against the bounds, and records both growths in the test's output.
inline void ExpectNoGrowth(const MemoryUse& before, const MemoryUse& after, int rounds, const char* what) {
  const long long heap = after.heap - before.heap, resident = after.resident - before.resident;
  ::testing::Test::RecordProperty("heap_growth_bytes", std::to_string(heap));
  ::testing::Test::RecordProperty("resident_growth_bytes", std::to_string(resident));
  EXPECT_LE(heap, kHeapGrowthBound) << Mebibytes(heap) << " MiB more in use after " << rounds << " " << what;
  EXPECT_LE(resident, kResidentGrowthBound)
      << Mebibytes(resident) << " MiB more resident after " << rounds << " " << what;
}

}  // namespace mensura::test
