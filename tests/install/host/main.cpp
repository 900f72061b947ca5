// The host of the README: calibrates from a record file, maps a point and
// stores the set, built against the installed package only.
#include <mensura/calibration.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: calibration_host RECORDS.txt OUT.set\n"), 2;
  std::ifstream records(argv[1]);
  CalibrationSet set;
  ReadRecordFile(records, &set);  // appends one record per line
  if (!set.EstimateParameters()) return std::fprintf(stderr, "fewer than three records\n"), 1;
  set.BuildMatrices();
  float x = 0, y = 0, angle = 0;  // pixel -> world; the angle goes in in radians, out in degrees
  set.MapPoint(599, 895, 0.0f, &x, &y, &angle);
  std::printf("pixel (599, 895) -> world (%.3f, %.3f), %d records\n", x, y, set.GetItemCount());
  try {
    CFile file(argv[2], CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    ar.Close();  // raises what the write raises
  } catch (const CException& e) {
    return std::fprintf(stderr, "cannot write %s: %s\n", argv[2], e.GetMessage().GetString()), 1;
  }
  return 0;
}
