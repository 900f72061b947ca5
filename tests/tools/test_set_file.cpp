// Set archive files as the project's programs write them: the new file
// replaces the old one whole, and a failed write leaves nothing behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "set_file.h"

namespace {

using mensura::tools::LoadSetFile;
using mensura::tools::StoreSetFile;

// An existing folder is used as it is, with whatever it holds. The tests compare the full listing,
// so each needs a folder name of its own.
std::string TempDir(const char* name) {
  const std::string dir = mensura::test::ScratchPath("mensura_setfile", name);
  mkdir(dir.c_str(), 0777);
  return dir;
}

// Names come in the order readdir gives them, which is not sorted; a test expecting more than one
// entry would have to sort first. A folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Values derive from x, so a record can be recognised after loading: 7 gives pixel (7, 14) and
// world X 3.5.
void AddRecord(CalibrationSet& set, int x) {
  CalibrationItem item;
  item.ptPixel = CPoint(x, 2 * x);
  item.dWorldX = x * 0.5;
  set.AddItem(item);
}

TEST(SetFile, RewritingReplacesTheOldContents) {
  const std::string dir = TempDir("rewrite");
  const std::string path = dir + "/a.set";
  CalibrationSet first;
  // Five records first and one afterwards, so that anything left of the longer archive would show
  // in the count.
  for (int i = 0; i < 5; ++i) AddRecord(first, i);
  std::string error;
  ASSERT_TRUE(StoreSetFile(path, first, error)) << error;
  CalibrationSet second;
  second.m_strName = "second";
  AddRecord(second, 7);
  ASSERT_TRUE(StoreSetFile(path, second, error)) << error;

  CalibrationSet loaded;
  ASSERT_TRUE(LoadSetFile(path, loaded, error)) << error;
  EXPECT_EQ(loaded.m_strName.str(), "second");
  // Must be fatal, since the next line takes element 0.
  ASSERT_EQ(loaded.GetItemCount(), 1);
  EXPECT_EQ(loaded.GetItems()[0]->ptPixel, CPoint(7, 14));
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.set"}) << "no temporary file stays";
}

TEST(SetFile, FailedWriteLeavesNoTemporaryFile) {
  const std::string dir = TempDir("fail");
  // A directory cannot be replaced by a file: the rename fails after the
  // temporary file has been written.
  const std::string target = dir + "/taken";
  mkdir(target.c_str(), 0777);
  CalibrationSet set;
  AddRecord(set, 1);
  std::string error;
  EXPECT_FALSE(StoreSetFile(target, set, error));
  EXPECT_NE(error.find("cannot write set file"), std::string::npos) << error;
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"taken"});
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The directory in the way must itself survive the failed write.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
