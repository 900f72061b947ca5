/*
 * Files resources in a module state under type and ID, and looks them up in whichever state is
 * current.
 */
#include "mensura/platform/resource.h"

#include "module_state.h"

namespace mensura::ui {

void RegisterResources(AFX_MODULE_STATE* state, const ResourceEntry* entries, std::size_t count) {
  if (!state || !entries) return;
  for (std::size_t i = 0; i < count; ++i) {
    const std::pair<int, int> key(static_cast<int>(entries[i].type), entries[i].id);
    state->resources[key] = entries[i];
  }
}

// The pointer leads into the map: adding other entries leaves it valid, registering the same key
// overwrites its target.
const ResourceEntry* FindModuleResource(ResourceType type, int id) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  auto it = state->resources.find({static_cast<int>(type), id});
  return it == state->resources.end() ? nullptr : &it->second;
}

}  // namespace mensura::ui
