// Handing files to desktop helpers: the helper's exit status decides, a
// helper that keeps running counts as handed over, a missing one fails; and
// the run's private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/mail.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace velta::platform {
namespace mail_test {

class HandOverTest : public ::testing::Test {
 protected:
  void Helper(const std::string& name, const std::string& body) {
    const auto file = dir_ / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
  }
  std::string Recorded() const {
    std::ifstream in(dir_ / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  velta::testing::TempDir dir_;
  velta::testing::ScopedEnv path_{"PATH", dir_.path().string()};
};

TEST_F(HandOverTest, ExitStatusDecidesAndArgumentsArriveUnchanged) {
  const std::string record = "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + (dir_ / "args").string() + "\"";
  const struct {
    const char* helper;
    std::string body;
    bool ok;
  } cases[] = {
      {"xdg-email", record + "\nexit 0", true},
      {"xdg-email", record + "\nexit 4", false},
      {"xdg-email", "kill -9 $$", false},
      {"other", "exit 0", false},  // no xdg-email in PATH
  };
  const auto attachment = dir_ / "Anchor design.pdf";
  std::ofstream(attachment) << "%PDF";
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "xdg-email");
    std::filesystem::remove(dir_ / "args");
    Helper(c.helper, c.body);
    if (c.ok) {
      EXPECT_NO_THROW(SendMailWithAttachment(u"Subject; $(rm -rf x) 'q'", attachment)) << c.body;
      EXPECT_EQ(Recorded(), "[--subject][Subject; $(rm -rf x) 'q'][--attach][" + attachment.string() + "]");
    } else {
      EXPECT_THROW(SendMailWithAttachment(u"S", attachment), HandOverError) << c.body;
    }
  }
  // A missing attachment is not handed over at all.
  Helper("xdg-email", record);
  std::filesystem::remove(dir_ / "args");
  EXPECT_THROW(SendMailWithAttachment(u"S", dir_ / "missing.pdf"), HandOverError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "args"));
}

TEST_F(HandOverTest, AHelperThatKeepsRunningCountsAsHandedOver) {
  Helper("slow", "/bin/sleep 2");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(RunHandOver("slow", {}, std::chrono::milliseconds(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(RunPrivateFolder, IsAPrivateFolderUnderTheRuntimeFolder) {
  velta::testing::TempDir runtime;
  velta::testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  const auto folder = RunPrivateFolder();
  EXPECT_EQ(folder.parent_path(), runtime.path());
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RunPrivateFolder(), folder);  // once per run
  // Removed or opened up by someone else: a new private folder.
  std::filesystem::remove_all(folder);
  const auto again = RunPrivateFolder();
  EXPECT_TRUE(std::filesystem::is_directory(again));
  ::chmod(again.c_str(), 0755);
  const auto third = RunPrivateFolder();
  EXPECT_NE(third, again);
  ASSERT_EQ(::lstat(third.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::filesystem::remove_all(again);
}

// What the program puts into its private folder (the mail attachment, the
// project copy for the maker's support) goes with the folder when the
// program ends normally. The program is a process of its own: a child forked
// from this many-threaded test process could not end normally safely.
TEST(RunPrivateFolder, IsRemovedWithItsContentsWhenTheProgramEnds) {
  velta::testing::TempDir runtime;
  velta::testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  // It prints its folder's path and ends.
  const velta::testing::ChildEnd end = velta::testing::RunChild({VELTA_PRIVATE_FOLDER_PROBE});
  ASSERT_TRUE(end.ExitedWith(0)) << end;
  const std::string path = end.output.substr(0, end.output.find('\n'));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::filesystem::path(path).parent_path(), runtime.path());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace mail_test
}  // namespace velta::platform
