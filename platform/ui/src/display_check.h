// What the window layer checks before it makes the Qt application, where Qt
// itself would end the process or print warnings nobody can act on.
#pragma once

#include <string>

namespace mensura::ui::detail {

// Why no window can be shown here, or empty when one can: no display and no
// platform asked for, or an X server that DISPLAY names but that does not
// answer ("cannot connect to display :99"). Qt's xcb platform aborts the
// process in that case; asked first, the layer refuses with the reason.
// A display found answering is held open until EndDisplayCheck, which the
// caller calls once Qt has connected itself.
std::string DisplayProblem();
void EndDisplayCheck();

// Gives Qt a private runtime directory when XDG_RUNTIME_DIR is not set (a
// service, a container, a login without a session), as Qt would make one
// itself, but without its warning on every start.
void QuietRuntimeDirectory();

}  // namespace mensura::ui::detail
