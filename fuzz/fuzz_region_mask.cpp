// CExtRegion from arbitrary masks at arbitrary origins, combined with a
// second mask, traced, and sent through its byte form; also LoadFromBuff on
// the raw input. Checks the run-table invariants after every step.
#include <mensura/korvovis/region.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_input.h"

namespace {

// Sorted by row then column, colBegin <= colEnd, runs of a row apart.
void CheckRuns(const CExtRegion& region) {
  const Hrlregion* rl = region.GetRL();
  if (rl == nullptr) return;
  if (rl->runs.empty()) std::abort();
  for (std::size_t i = 0; i < rl->runs.size(); ++i) {
    const Hrun& r = rl->runs[i];
    if (r.colBegin > r.colEnd) std::abort();
    if (i > 0) {
      const Hrun& p = rl->runs[i - 1];
      if (r.row < p.row ||
          (r.row == p.row && static_cast<long long>(r.colBegin) <= static_cast<long long>(p.colEnd) + 1))
        std::abort();
    }
  }
}

struct MaskArgs {
  int x0, y0, w, h;
  std::vector<BYTE> bytes;
};

MaskArgs ReadMask(mensura::test::FuzzInput& in) {
  MaskArgs m;
  // Origins near the ends of the int range are the interesting ones.
  const int pick = in.Byte() % 4;
  m.x0 = pick == 0 ? in.Int32() : pick == 1 ? INT_MAX - in.Byte() : pick == 2 ? INT_MIN + in.Byte() : in.Byte() - 128;
  m.y0 = (in.Byte() & 1) ? in.Int32() : in.Byte() - 128;
  m.w = static_cast<std::int8_t>(in.Byte()) % 48;  // may be 0 or negative
  m.h = static_cast<std::int8_t>(in.Byte()) % 48;
  if (m.w > 0 && m.h > 0) {
    m.bytes.resize(static_cast<std::size_t>(m.w) * static_cast<std::size_t>(m.h));
    for (auto& b : m.bytes) b = in.Byte() & 1;
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    CExtRegion raw;
    raw.LoadFromBuff(data, static_cast<int>(size));
    CheckRuns(raw);
  }
  mensura::test::FuzzInput in{data, size};
  MaskArgs a = ReadMask(in);
  CExtRegion region(a.x0, a.y0, a.bytes.empty() ? nullptr : a.bytes.data(), a.w, a.h);
  CheckRuns(region);
  MaskArgs b = ReadMask(in);
  const BYTE* bm = b.bytes.empty() ? nullptr : b.bytes.data();
  if (in.Byte() & 1) {
    region.addBinArray(b.x0, b.y0, bm, b.w, b.h);
  } else {
    region.delBinArray(b.x0, b.y0, bm, b.w, b.h);
  }
  CheckRuns(region);

  // The contour of a region spread over a huge box is refused by the library
  // (tested elsewhere); the fuzzer keeps to boxes it can walk quickly.
  double boxArea = 0;
  if (const Hrlregion* rl = region.GetRL()) {
    int left = INT_MAX, right = INT_MIN;
    for (const Hrun& r : rl->runs) {
      left = std::min(left, r.colBegin);
      right = std::max(right, r.colEnd);
    }
    boxArea =
        (static_cast<double>(right) - left + 1) * (static_cast<double>(rl->runs.back().row) - rl->runs.front().row + 1);
  }
  if (boxArea <= (1 << 20)) {
    int cx = 0, cy = 0, cw = 0, ch = 0;
    BYTE* contour = nullptr;
    if (region.gen_contourArray(cx, cy, contour, cw, ch)) {
      const std::unique_ptr<BYTE[]> owned(contour);
      // Every contour pixel belongs to the region, and some pixel is marked.
      long long marked = 0;
      for (const Hrun& r : region.GetRL()->runs) {
        const BYTE* row = contour + static_cast<long long>(r.row - cy) * cw;
        for (long long x = r.colBegin; x <= r.colEnd; ++x) marked += row[x - cx];
      }
      long long total = 0;
      for (long long i = 0; i < static_cast<long long>(cw) * ch; ++i) total += contour[i];
      if (marked == 0 || marked != total) std::abort();
    } else if (contour != nullptr || cw != 0 || ch != 0 || region.GetRL() != nullptr) {
      std::abort();
    }
  }

  BYTE* bytes = nullptr;
  int n = 0;
  if (region.saveToBuff(bytes, n)) {
    const std::unique_ptr<BYTE[]> owned(bytes);
    CExtRegion back;
    if (!back.LoadFromBuff(bytes, n)) std::abort();
    const Hrlregion* p = region.GetRL();
    const Hrlregion* q = back.GetRL();
    if ((p == nullptr) != (q == nullptr) || (p && p->runs != q->runs)) std::abort();
  }
  return 0;
}
