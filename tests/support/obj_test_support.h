// Helpers for the graphic-object tests: archive round trips and a recording
// context prepared the way the view prepares its contexts.
#pragma once

#include <mensura/korvocommon.h>
#include <mensura/platform/recording_dc.h>

#include <memory>
#include <vector>

#include "archive_bytes.h"

namespace mensura::test {

// The bytes WriteObject stores for obj (class name, schema, fields).
inline std::vector<BYTE> StoreObject(const CObject* obj) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << obj;
    ar.Close();
  }
  return file.GetData();
}

// The object ReadObject recreates from bytes; raises what the archive raises.
inline std::unique_ptr<CGraphicsObj> LoadObject(const std::vector<BYTE>& bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CObject* obj = ar.ReadObject(RUNTIME_CLASS(CGraphicsObj));
  return std::unique_ptr<CGraphicsObj>(static_cast<CGraphicsObj*>(obj));
}

// The bytes an object's own Serialize stores (no class header).
inline std::vector<BYTE> StoreFields(CGraphicsObj& obj) { return StoreBytes(obj); }

// A recording context in the advanced graphics mode, as the view's are.
inline std::unique_ptr<CRecordingDC> MakeRecordingDC() {
  auto dc = std::make_unique<CRecordingDC>();
  dc->SetGraphicsMode(GM_ADVANCED);
  return dc;
}

inline bool SamePoint(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace mensura::test
