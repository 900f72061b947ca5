/*
 * Asks the file system about paths through stat, without opening the files.
 */
#include "file_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace mensura::tools {

bool CheckReadable(const std::string& path, const char* what, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = std::string("cannot open ") + what + " '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = std::string("cannot read ") + what + " '" + path + "': it is a directory";
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode together identify a file, so differing spellings and links compare equal; if
  // either path cannot be examined, the answer is false.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace mensura::tools
