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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("MENSURA_FUZZ_SEEDS");
  if (dir == nullptr) return 0;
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
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    ar.Close();
  }
  std::ofstream(std::string(dir) + "/grid.set", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.GetData().data()), static_cast<std::streamsize>(file.GetData().size()));
  std::exit(0);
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
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    set.Serialize(ar);
    ar.Close();
  }
  CalibrationSet again;
  std::vector<BYTE> bytes = out.GetData();
  CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&in, CArchive::load);
  again.Serialize(ar);  // a stored set must load: anything raised here is a fault
  return 0;
}
