#include "record.h"

#include <mensura/calibration.h>

namespace mensura::tools {

std::vector<Record> RecordsOf(const CalibrationSet& set) {
  std::vector<Record> records;
  for (const CalibrationItem* item : set.GetItems())
    records.push_back(
        {static_cast<double>(item->ptPixel.x), static_cast<double>(item->ptPixel.y), item->dWorldX, item->dWorldY, 0});
  return records;
}

}  // namespace mensura::tools
