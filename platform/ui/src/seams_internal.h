// The window layer's side of the test seams.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mensura/platform/test_seams.h"

namespace mensura::ui::detail {

// The installed message-box sink, or null.
test::MessageBoxSink* CurrentMessageBoxSink();
// Records the request; true (with the answer) when a test answers this dialog.
bool TakeFileDialogAnswer(const test::FileDialogRequest& request, std::optional<std::string>* answer);
// The dialogs whose modal loops run now, innermost last.
std::vector<HWND>& RunningModalDialogs();

}  // namespace mensura::ui::detail
