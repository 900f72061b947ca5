/*
 * Converts a region's runs to and from a flat byte block: four tag bytes, the run count, then
 * three 32-bit values per run. Put and Get fix the byte order, so the block does not depend on the
 * host. Loading builds a local list and swaps it in last, so rejected input leaves the region as
 * it was.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "mensura/korvovis/region.h"

namespace {

constexpr BYTE kMagic[4] = {'K', 'R', 'L', '1'};
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kRunBytes = 12;

// Low byte first: 258 is stored as 2, 1, 0, 0. The unsigned detour keeps the bits of negative
// values.
void Put(BYTE* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
}

std::int32_t Get(const BYTE* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace

int CExtRegion::saveToBuff(BYTE*& buffer, int& size) const {
  const std::size_t bytes = kHeaderBytes + kRunBytes * m_rl.runs.size();
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return 0;
  BYTE* out = new (std::nothrow) BYTE[bytes];
  if (out == nullptr) return 0;
  std::memcpy(out, kMagic, 4);
  Put(out + 4, static_cast<std::int32_t>(m_rl.runs.size()));
  BYTE* p = out + kHeaderBytes;
  for (const Hrun& r : m_rl.runs) {
    Put(p, r.row);
    Put(p + 4, r.colBegin);
    Put(p + 8, r.colEnd);
    p += kRunBytes;
  }
  // Set only on success; the block comes from new[] and passes to the caller.
  buffer = out;
  size = static_cast<int>(bytes);
  return 1;
}

int CExtRegion::LoadFromBuff(const BYTE* buffer, int size) {
  if (buffer == nullptr || size < static_cast<int>(kHeaderBytes) || std::memcmp(buffer, kMagic, 4) != 0) return 0;
  const std::int32_t count = Get(buffer + 4);
  // The count must match the bytes present: no allocation beyond them.
  if (count < 0 || static_cast<std::size_t>(size) != kHeaderBytes + kRunBytes * static_cast<std::size_t>(count))
    return 0;
  std::vector<Hrun> runs;
  try {
    runs.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const BYTE* p = buffer + kHeaderBytes;
  for (std::int32_t i = 0; i < count; ++i, p += kRunBytes) {
    const Hrun r{Get(p), Get(p + 4), Get(p + 8)};
    if (r.colBegin > r.colEnd) return 0;
    if (!runs.empty()) {
      const Hrun& last = runs.back();
      // Runs in a row need a gap: after one ending at column 5, the next may begin at 7, not 6.
      // Difference relies on this order.
      const bool ordered = r.row > last.row || (r.row == last.row && static_cast<long long>(r.colBegin) >
                                                                         static_cast<long long>(last.colEnd) + 1);
      if (!ordered) return 0;
    }
    runs.push_back(r);
  }
  m_rl.runs.swap(runs);
  return 1;
}
