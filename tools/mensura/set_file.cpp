/*
 * Moves a calibration set between memory and a file through CArchive, turning failures into false
 * plus a message that names the path. Loading checks the path first and then lets the set read
 * itself; storing fills a temporary file and renames it over the target only once it is complete.
 * On success the error string is left as it was.
 */
#include "set_file.h"

#include <mensura/calibration.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mensura::cli {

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
  // Device and inode together identify a file, so links and different spellings match; a missing
  // file matches nothing, not even itself.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool LoadSet(const std::string& path, CalibrationSet& set, std::string& error) {
  if (!CheckReadable(path, "set file", error)) return false;
  try {
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CArchive ar(&file, CArchive::load);
    set.Serialize(ar);
  } catch (const CArchiveException& e) {
    error = "corrupt set file '" + path + "': " + e.GetMessage().str();
    return false;
  } catch (const CException& e) {
    error = "cannot read set file '" + path + "': " + e.GetMessage().str();
    return false;
  }
  return true;
}

bool StoreSet(const std::string& path, CalibrationSet& set, std::string& error) {
  // The temporary file sits in the target's folder, so that the rename
  // replaces the target in one step.
  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".tmpXXXXXX";
  // sizeof counts the closing NUL, which mkstemp needs to find the end of the name; it then
  // overwrites the six X in place.
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write set file '" + path + "': " + std::strerror(errno);
    return false;
  }
  close(fd);
  try {
    CFile file(temp.data(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    // Closing the archive flushes its buffer into the file, so it goes first. Both close inside
    // the try, so a late write error still prevents the rename.
    ar.Close();
    file.Close();
  } catch (const CException& e) {
    std::remove(temp.data());
    error = "cannot write set file '" + path + "': " + e.GetMessage().str();
    return false;
  }
  // mkstemp makes the file private; a set file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  // A umask can be read only by setting it, hence the two calls above. A mask of 022 gives 0666 &
  // ~022 = 0644.
  chmod(temp.data(), 0666 & ~mask);
  if (std::rename(temp.data(), path.c_str()) != 0) {
    // The message is built before std::remove, which may overwrite errno.
    error = "cannot write set file '" + path + "': " + std::strerror(errno);
    std::remove(temp.data());
    return false;
  }
  return true;
}

}  // namespace mensura::cli
