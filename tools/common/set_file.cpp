#include "set_file.h"

#include <mensura/calibration.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace mensura::tools {
namespace {

// A set archive starts with a counted string whose length byte is below
// 0xff or a 0xff escape; a text file (a record file given by mistake) holds
// printable characters and line ends only. True for the latter.
bool LooksLikeText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char buffer[512];
  in.read(buffer, sizeof buffer);
  const std::streamsize n = in.gcount();
  if (n <= 0) return false;
  for (std::streamsize i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(buffer[i]);
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

// The folder a path names its file in.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CArchive ar(&file, CArchive::load);
    set.Serialize(ar);
  } catch (const CArchiveException& e) {
    if (LooksLikeText(path))
      error = "'" + path + "' is not a set archive: it holds text (a record file is read by 'mensura calibrate')";
    else
      error = "corrupt set file '" + path + "': " + e.GetMessage().str();
    return false;
  } catch (const CException& e) {
    error = "cannot read set file '" + path + "': " + e.GetMessage().str();
    return false;
  }
  return true;
}

bool StoreSetFile(const std::string& path, CalibrationSet& set, std::string& error) {
  // Every message names the path the user gave and why it cannot be written
  // there, never the temporary file.
  const std::string failed = "cannot write set file '" + path + "': ";
  struct stat target {};
  const bool exists = stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) {
    error = failed + "it is a directory";
    return false;
  }
  // An existing file the user may not write is refused, as cp refuses it.
  if (exists && access(path.c_str(), W_OK) != 0) {
    error = failed + std::strerror(errno);
    return false;
  }
  const std::string folder = FolderOf(path);
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) {
    error = failed + "the folder '" + folder + "': " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(dir.st_mode)) {
    error = failed + "'" + folder + "' is not a folder";
    return false;
  }
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  try {
    CFile file(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    ar.Close();
    file.Close();
  } catch (const CFileException& e) {
    error = failed + (e.m_lOsError != 0 ? std::strerror(e.m_lOsError) : e.GetMessage().str());
    std::remove(temp.c_str());
    return false;
  } catch (const CException& e) {
    error = failed + e.GetMessage().str();
    std::remove(temp.c_str());
    return false;
  }
  // The set that replaces an old one keeps the old one's permissions.
  if (exists && chmod(temp.c_str(), target.st_mode & 07777) != 0) {
    error = failed + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = failed + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace mensura::tools
