// Reading and writing calibration set archives for the project's programs.
#pragma once

#include <string>

class CalibrationSet;

namespace mensura::tools {

// Appends the archive at path to set (a set archive's loading appends). False
// with a one-line reason in error when the file is missing, a directory,
// unreadable, corrupt or text (no set archive at all); what was read before a fault stays in the set.
bool LoadSetFile(const std::string& path, CalibrationSet& set, std::string& error);

// Writes set to a temporary file beside path and renames it into place, so
// that a failure (a full disk, a crash half-way) leaves the old file whole.
// An old file keeps its permissions; one the user may not write is refused
// (as cp refuses it), and so is a directory. False with a reason naming path
// in error; the temporary file is removed then.
bool StoreSetFile(const std::string& path, CalibrationSet& set, std::string& error);

}  // namespace mensura::tools
