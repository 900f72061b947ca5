// Scratch files of tests, benchmarks and fuzz targets: each process writes
// into a folder of its own under the temporary directory, and the folder
// goes, with everything in it, when the process exits. A run of the suite
// (hundreds of test processes) then leaves nothing behind in /tmp.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace mensura::test {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : m_owner(::getpid()), m_dir(std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(m_owner))) {
    std::filesystem::create_directories(m_dir);
  }
  ~ScratchFolder() {
    // A child that exits normally (fork without exec) leaves the parent's files alone.
    if (::getpid() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }

 private:
  pid_t m_owner;
  std::filesystem::path m_dir;
};

// The path of name in this process's scratch folder for prefix, made on first use.
inline std::string ScratchPath(const std::string& prefix, const std::string& name) {
  static std::map<std::string, ScratchFolder> folders;
  const auto it = folders.try_emplace(prefix, prefix).first;
  return (it->second.Dir() / name).string();
}

}  // namespace mensura::test
