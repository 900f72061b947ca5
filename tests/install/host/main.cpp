// A host that keeps its calibration set and maps points with it, built
// against the installed package only.
#include <mensura/calibration.h>
#include <mensura/korvovis.h>
#include <mensura/platform.h>

#include <cmath>
#include <cstdio>

int main() {
  CalibrationSet set;
  const int pixels[4][2] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
  for (const auto& p : pixels) {
    CalibrationItem item;
    item.ptPixel = CPoint(p[0], p[1]);
    item.dWorldX = p[0] * 0.1;
    item.dWorldY = -p[1] * 0.1;
    set.AddItem(item);
  }
  if (set.EstimateParameters() != 1 || set.BuildMatrices() != 1) return 1;

  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
  }
  file.SeekToBegin();
  CalibrationSet loaded;
  CArchive ar(&file, CArchive::load);
  loaded.Serialize(ar);

  float x = 0, y = 0, a = 0;
  loaded.MapPoint(200, 150, 0, &x, &y, &a);
  if (std::fabs(x - 20.0f) > 1e-3f || std::fabs(y + 15.0f) > 1e-3f) {
    std::printf("bad mapping %g %g\n", x, y);
    return 1;
  }
  std::printf("host ok: %d records, (200, 150) -> (%g, %g)\n", loaded.GetItemCount(), x, y);
  return 0;
}
