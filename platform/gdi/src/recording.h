// Appending drawing calls to a recording context's list.
#pragma once

#include <vector>

#include "dc_impl.h"

namespace mensura::gdi::detail {

// A record of the call with the context's current state (clip box included).
DrawRecord MakeRecord(const DcImpl& dc, const char* name, std::vector<int> args);
// Appends to dc's list; true when dc records.
bool Append(DcImpl& dc, DrawRecord&& record);
inline bool Record(DcImpl& dc, const char* name, std::vector<int> args) {
  return Append(dc, MakeRecord(dc, name, std::move(args)));
}

}  // namespace mensura::gdi::detail
