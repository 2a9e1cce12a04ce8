// The folder layer of the update system: folders below the installation's
// roots are reached without following links, and a link in place of a
// folder (or on the way to it) is refused with nothing behind it touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "update/shared/folder_handles.h"
#include "update/shared/system_helpers.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_paths.h"

namespace velta::update {
namespace folder_handles_test {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::UpdateEnv;
using testing::WriteText;

fs::path Shared() {
  fs::path p = PathFromText(UpdatePaths().CommonFilesCustomerDir);
  return p.parent_path();  // without the trailing "/"
}

// Every entry below a folder with its content (files) or its target
// (links), read without following links.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const auto st = it->symlink_status(ec);
    const std::string name = it->path().lexically_relative(folder).string();
    if (fs::is_symlink(st)) {
      out[name] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_directory(st)) {
      out[name] = "/";
    } else {
      out[name] = ReadText(it->path());
    }
  }
  return out;
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

TEST(FolderHandles, TheRootsAreTheOutermostPlaces) {
  UpdateEnv env;
  const std::vector<fs::path> roots = FolderRoots();
  auto has = [&](const fs::path& p) { return std::find(roots.begin(), roots.end(), p) != roots.end(); };
  EXPECT_TRUE(has(PathFromText(UpdatePaths().CommonFilesDir).parent_path()));
  EXPECT_TRUE(has(PathFromText(UpdatePaths().CommonAppDataDir).parent_path()));
  // "Velta Shared" lies in the common files folder: reached from there.
  EXPECT_FALSE(has(Shared()));
  EXPECT_TRUE(BelowFolderRoot(Shared() / "DownloadTemp"));
  EXPECT_FALSE(BelowFolderRoot(env.dir() / "elsewhere"));
}

// What stands where a folder of the update system should be, and what each
// operation does with it: a link (or a file) there or on the way is
// refused, and the folder it points to keeps everything.
TEST(FolderHandles, ALinkWhereAFolderShouldBeIsRefusedAndNothingBehindItIsTouched) {
  struct Case {
    const char* name;
    const char* link;    // below "Velta Shared": the link to the outside folder
    const char* folder;  // below "Velta Shared": the folder the operation is given
    std::function<bool(const fs::path&)> op;
  };
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  const Case cases[] = {
      {"remove: the folder is a link", "DownloadTemp", "DownloadTemp",
       [](const fs::path& f) { return RemoveOwnFolder(f); }},
      {"remove: a link on the way", "DownloadTemp", "DownloadTemp/Velta",
       [](const fs::path& f) { return RemoveOwnFolder(f); }},
      {"delete directory with a trailing slash", "DownloadTemp", "DownloadTemp/",
       [](const fs::path& f) {
         DeleteDirectory(f);
         return false;
       }},
      {"make: a link on the way", "DownloadTemp", "DownloadTemp/Velta/sub",
       [](const fs::path& f) { return OpenOwnFolder(f, 0700) >= 0; }},
      {"open: the folder is a link", "Logs", "Logs", [](const fs::path& f) { return OpenOwnFolder(f) >= 0; }},
      {"place a file", "Logs", "Logs/KRM.Update.log", [&](const fs::path& f) { return PlaceBytesIn(f, bytes) == 0; }},
      {"open a file", "DownloadTemp", "DownloadTemp/a.zlf.part",
       [](const fs::path& f) { return OpenFileIn(f, O_WRONLY | O_CREAT, 0600) >= 0; }},
      {"remove a file", "DownloadTemp", "DownloadTemp/unrelated.txt",
       [](const fs::path& f) { return RemoveFileIn(f) && false; }},
      {"rename a file", "DownloadTemp", "DownloadTemp/a.zlf",
       [](const fs::path& f) { return RenameIn(f.string() + ".part", f, true) == 0; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdateEnv env;
    const fs::path outside = env.dir() / "someone else's";
    WriteText(outside / "unrelated.txt", "unrelated");
    WriteText(outside / "a.zlf.part", "a part");
    WriteText(outside / "Velta" / "a.zlf", "a download");
    WriteText(outside / "Velta" / "sub" / "b.zlf", "b download");
    WriteText(outside / "KRM.Update.log", "a log");
    ::chmod(outside.c_str(), 0755);
    const auto before = Contents(outside);
    fs::create_directories(Shared());
    fs::create_directory_symlink(outside, Shared() / k.link);
    EXPECT_FALSE(k.op(Shared() / k.folder));
    EXPECT_EQ(Contents(outside), before);
    EXPECT_EQ(ModeOf(outside), 0755u);
    EXPECT_TRUE(fs::is_symlink(Shared() / k.link)) << "the link itself stays";
  }
}

// Without links the same operations do their work, links inside a removed
// folder going as links.
TEST(FolderHandles, FoldersWithoutLinksAreMadeWrittenAndRemoved) {
  UpdateEnv env;
  const fs::path outside = env.dir() / "outside";
  WriteText(outside / "kept.txt", "kept");
  const fs::path download = Shared() / "DownloadTemp";
  const int fd = OpenOwnFolder(download / "Velta" / "sub", 0700);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(ModeOf(download / "Velta" / "sub") & 077u, 0u);
  const std::vector<uint8_t> bytes = {'a', 'b', 'c'};
  ASSERT_EQ(PlaceBytesIn(download / "Velta" / "a.txt", bytes), 0);
  EXPECT_EQ(ReadText(download / "Velta" / "a.txt"), "abc");
  EXPECT_EQ(ModeOf(download / "Velta" / "a.txt"), 0644u);
  ::chmod((download / "Velta" / "a.txt").c_str(), 0600);
  ASSERT_EQ(PlaceBytesIn(download / "Velta" / "a.txt", bytes), 0);
  EXPECT_EQ(ModeOf(download / "Velta" / "a.txt"), 0600u) << "the mode of the file it replaces";
  ASSERT_EQ(PlaceBytesIn(download / "Velta" / "b.txt", bytes, 0640u), 0);
  EXPECT_EQ(ModeOf(download / "Velta" / "b.txt"), 0640u);
  ASSERT_EQ(RenameIn(download / "Velta" / "b.txt", download / "Velta" / "sub" / "c.txt", true), 0);
  EXPECT_EQ(ReadText(download / "Velta" / "sub" / "c.txt"), "abc");
  fs::create_directory_symlink(outside, download / "Velta" / "link");
  fs::create_symlink(outside / "kept.txt", download / "file-link");
  EXPECT_TRUE(RemoveOwnFolder(download));
  EXPECT_FALSE(fs::exists(fs::symlink_status(download)));
  EXPECT_EQ(ReadText(outside / "kept.txt"), "kept");
  EXPECT_TRUE(RemoveOwnFolder(download)) << "nothing there is nothing left";
}

}  // namespace
}  // namespace folder_handles_test
}  // namespace velta::update
