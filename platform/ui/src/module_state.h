// What a module state holds: its application object and its resources.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "cursor_internal.h"
#include "mensura/platform/resource.h"
#include "mensura/platform/winapp.h"

struct AFX_MODULE_STATE {
  const char* name = "";
  CWinApp* app = nullptr;
  bool appInitialised = false;
  std::map<std::pair<int, int>, mensura::ui::ResourceEntry> resources;
  // Cursors and icons made from the resources, kept for the module's lifetime
  // so that their handles stay valid.
  std::map<std::pair<int, int>, std::unique_ptr<mensura::ui::detail::CursorObject>> loaded;
};
