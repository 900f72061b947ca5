// An object stored by its own Serialize into bytes, and bytes loaded back
// into an object: the archive round trips of the tests and fuzz targets.
#pragma once

#include <mensura/platform.h>

#include <vector>

namespace mensura::test {

// The bytes object.Serialize stores.
template <class T>
std::vector<BYTE> StoreBytes(T& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
  }
  return file.GetData();
}

// Loads bytes into object through its Serialize; raises what the archive
// raises (CArchiveException for a corrupt archive).
template <class T>
void LoadBytes(T& object, const std::vector<BYTE>& bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
}

}  // namespace mensura::test
