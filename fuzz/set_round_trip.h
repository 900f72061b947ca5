// A calibration set stored by its own Serialize and loaded back, as the
// targets check that what a set stores loads again.
#pragma once

#include <mensura/calibration.h>

#include <vector>

namespace mensura::test {

// The bytes set.Serialize stores.
inline std::vector<BYTE> StoredSet(CalibrationSet& set) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    ar.Close();
  }
  return file.GetData();
}

// Loads the stored bytes into set; a corrupt archive raises CArchiveException.
inline void LoadSet(const std::vector<BYTE>& bytes, CalibrationSet& set) {
  CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&in, CArchive::load);
  set.Serialize(ar);
}

}  // namespace mensura::test
