// Resources of a module: dialog templates, icons and cursors, by number.
//
// The module's own resources (resources/ of the source tree) are compiled into
// the window layer and registered with AfxGetStaticModuleState() when the
// library loads, so they are found from the build tree and from an installed
// package alike. Look-ups search the current module state (see winapp.h).
#pragma once

#include <cstddef>

#include "messages.h"

struct AFX_MODULE_STATE;

namespace mensura::ui {

enum class ResourceType { Dialog, Icon, Cursor };

// One resource. data: a dialog template in the text form read by
// dialog_template.h, or an image file (PNG, XPM ...) for icons and cursors.
// hotX/hotY: the hot spot of a cursor.
struct ResourceEntry {
  ResourceType type;
  int id;
  const unsigned char* data;
  std::size_t size;
  int hotX;
  int hotY;
};

// Adds entries to a module state; the entries and their data must outlive it.
// A later entry of the same type and number replaces an earlier one.
void RegisterResources(AFX_MODULE_STATE* state, const ResourceEntry* entries, std::size_t count);
// The entry of that type and number in the current module state, or null.
const ResourceEntry* FindModuleResource(ResourceType type, int id);

}  // namespace mensura::ui
