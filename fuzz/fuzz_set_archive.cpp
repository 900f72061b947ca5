// The calibration set archive from arbitrary bytes: loaded (a corrupt archive
// may only raise CArchiveException), then estimated, mapped and stored again;
// what is stored loads back. With MENSURA_FUZZ_SEEDS=DIR set, the target
// writes its seed instead: a set of a 5 x 4 grid stored by its own Serialize.
#include <mensura/calibration.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "fuzz_seeds.h"

namespace {

// A set of a 5 x 4 grid, estimated and stored by its own Serialize.
void WriteSeeds(const std::string& dir) {
  CalibrationSet set;
  for (int i = 0; i < 20; ++i) {
    CalibrationItem item;
    item.ptPixel = CPoint(100 + 50 * (i % 5), 80 + 50 * (i / 5));
    item.dWorldX = 10.0 * (i % 5);
    item.dWorldY = -10.0 * (i / 5);
    item.rcRegion = CRect(item.ptPixel.x - 20, item.ptPixel.y - 20, item.ptPixel.x + 20, item.ptPixel.y + 20);
    set.AddItem(item);
  }
  set.EstimateParameters();
  const std::vector<BYTE> bytes = mensura::test::StoreBytes(set);
  std::ofstream(dir + "/grid.set", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CalibrationSet set;
  try {
    CMemFile file(data, static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    set.Serialize(ar);
  } catch (const CArchiveException&) {
    return 0;
  }
  set.EstimateParameters();
  set.BuildMatrices();
  float x = 0, y = 0, a = 0;
  set.MapPoint(10, 20, 0.5f, &x, &y, &a);
  CalibrationSet again;
  // A stored set must load: anything raised here is a fault.
  mensura::test::LoadBytes(again, mensura::test::StoreBytes(set));
  return 0;
}
