/*
 * Turns record lines into CalibrationItem objects for a set: ForEachRecordLine splits and converts
 * the text, and the lambda counts the items it hands on.
 */
#include "mensura/calibration/record_file.h"

#include "mensura/calibration/calibration_set.h"
#include "record_lines.h"

int ReadRecordFile(std::istream& in, CalibrationSet* set) {
  int appended = 0;
  mensura::calibration::detail::ForEachRecordLine(in, [&](int px, int py, double wx, double wy, int) {
    CalibrationItem item;
    item.ptPixel = CPoint(px, py);
    item.dWorldX = wx;
    item.dWorldY = wy;
    if (set) {
      set->AddItem(item);
      ++appended;
    }
  });
  return appended;
}
