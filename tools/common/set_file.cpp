/*
 * Moves a calibration set between memory and an archive file, with the set's own Serialize doing
 * the format in both directions. Failures come back as false plus a message, with archive
 * exceptions turned into text here. Storing goes through a second file, so the target path changes
 * only at the final rename.
 */
#include "set_file.h"

#include <mensura/calibration.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mensura::tools {

bool LoadSetFile(const std::string& path, CalibrationSet& set, std::string& error) {
  // A directory or a missing file gets its own message before the archive
  // is asked to read it.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = "cannot open set file '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot read set file '" + path + "': it is a directory";
    return false;
  }
  try {
    // The archive is declared after the file it reads from, so it is destroyed first, also when
    // Serialize throws.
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

bool StoreSetFile(const std::string& path, CalibrationSet& set, std::string& error) {
  // The same directory keeps the rename within one file system, and the process id keeps two
  // programs storing the same set from sharing a temporary file.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  try {
    CFile file(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    // Closed explicitly, archive before file, so that buffered data is written out inside the try
    // and an exception from it still prevents the rename.
    ar.Close();
    file.Close();
  } catch (const CException& e) {
    error = "cannot write set file '" + path + "': " + e.GetMessage().str();
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    // The reason is taken from errno before remove runs, which could overwrite it.
    error = "cannot write set file '" + path + "': " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace mensura::tools
