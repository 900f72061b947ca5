// Checks on the files the tool is given, before it reads or writes them.
#pragma once

#include <string>

namespace mensura::tools {

// False with error set when path does not name something a file can be read
// from (missing, or a directory); what names the file in the message.
bool CheckReadable(const std::string& path, const char* what, std::string& error);

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace mensura::tools
