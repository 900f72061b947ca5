// Calibration set files: the set's archive in a file.
#pragma once

#include <string>

class CalibrationSet;

namespace mensura::cli {

// Appends what the file holds to set. False with error set for a missing,
// unreadable or corrupt file.
bool LoadSet(const std::string& path, CalibrationSet& set, std::string& error);

// Writes the set to a temporary file beside path and renames it into place,
// so that a failed write leaves whatever was at path untouched and never
// half a set.
bool StoreSet(const std::string& path, CalibrationSet& set, std::string& error);

// False with error set when path does not name something a file can be read
// from (missing, or a directory); what names the file in the message.
bool CheckReadable(const std::string& path, const char* what, std::string& error);

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace mensura::cli
