#include "display_check.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <string>

namespace mensura::ui::detail {
namespace {

// The few libxcb calls the check needs, looked up at run time: the library
// is the one Qt's xcb platform loads, so where it is missing that platform
// cannot start either.
struct XcbConnection;
using Connect = XcbConnection* (*)(const char*, int*);
using HasError = int (*)(XcbConnection*);
using Disconnect = void (*)(XcbConnection*);

// The checking connection, kept open until Qt has made its own: an X server
// resets when its last client leaves, and a connection tried during the
// reset fails. A server that only the check had reached would refuse Qt.
struct Probe {
  XcbConnection* connection = nullptr;
  Disconnect disconnect = nullptr;
};

Probe& OpenProbe() {
  static Probe probe;
  return probe;
}

std::string XcbProblem(const QByteArray& display) {
  const std::string cannot = "cannot connect to display " + display.toStdString();
  void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return cannot + ": the X client library libxcb.so.1 is missing";
  auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return "";  // let Qt try and tell
  XcbConnection* connection = connect(display.constData(), nullptr);
  if (hasError(connection) != 0) {
    disconnect(connection);
    return cannot + " (no X server answers there, or it refused this user)";
  }
  EndDisplayCheck();
  OpenProbe() = {connection, disconnect};
  // The library stays loaded: Qt's platform uses it next.
  return "";
}

}  // namespace

std::string DisplayProblem() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  if (platform.isEmpty()) {
    if (display.isEmpty() && wayland.isEmpty())
      return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen asks for windows "
             "off screen)";
    // With a Wayland display Qt picks its platform itself.
    if (!wayland.isEmpty()) return "";
    return XcbProblem(display);
  }
  if (platform == "xcb")
    return display.isEmpty() ? "no display: QT_QPA_PLATFORM names xcb but DISPLAY is not set" : XcbProblem(display);
  return "";
}

void EndDisplayCheck() {
  Probe& probe = OpenProbe();
  if (probe.connection) probe.disconnect(probe.connection);
  probe = {};
}

void QuietRuntimeDirectory() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
  mkdir(dir.constData(), 0700);
  // Only a directory of this user's own, closed to others, as Qt demands.
  struct stat st {};
  if (lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700)
    qputenv("XDG_RUNTIME_DIR", dir);
}

}  // namespace mensura::ui::detail
