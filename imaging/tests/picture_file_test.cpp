/*
 * Checks picture reading against real files in a temporary directory that is made before each test
 * and deleted after it. Both ways in are covered: the one-call read with a byte limit, and the
 * object that opens first, reports a size and then reads. Refusals show up as an empty result.
 */
#include "imaging/picture_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velta::imaging {
namespace picture_file_test {
namespace {

namespace fs = std::filesystem;

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("velta_picture_file_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "pictures");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // test reads them.
  void Write(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }
  fs::path dir_;
};

TEST_F(PictureFileTest, ReadsTheWholeFileUpToTheLimit) {
  Write(dir_ / "pictures" / "a.png", "12345678");
  EXPECT_EQ(ReadPictureFile(dir_ / "pictures" / "a.png", 8), QByteArray("12345678"));
  // Eight bytes against a limit of 7 give nothing, not the first 7 bytes.
  EXPECT_TRUE(ReadPictureFile(dir_ / "pictures" / "a.png", 7).isEmpty());
}

// Its size is known before a byte is read, and it is read as it was when it
// was opened: a file that grew since is not read at all.
TEST_F(PictureFileTest, ItsSizeIsKnownBeforeItIsReadAndAFileThatGrewIsNotRead) {
  const fs::path file = dir_ / "pictures" / "b.png";
  Write(file, "1234");
  TPictureFile opened(file);
  ASSERT_TRUE(opened.Opened());
  EXPECT_EQ(opened.Size(), 4u);
  std::ofstream(file, std::ios::binary | std::ios::app) << "5678";
  // The limit of 1024 is far above the 8 bytes now there, so it cannot cause the empty result.
  EXPECT_TRUE(opened.Read(1024).isEmpty());
  TPictureFile again(file);
  EXPECT_EQ(again.Size(), 8u);
  EXPECT_EQ(again.Read(1024), QByteArray("12345678"));
  EXPECT_FALSE(TPictureFile(dir_ / "pictures").Opened());
}

TEST_F(PictureFileTest, AMissingFileOrOneBehindALinkIsEmpty) {
  Write(dir_ / "outside.png", "outside");
  fs::create_symlink(dir_ / "outside.png", dir_ / "pictures" / "link.png");
  EXPECT_TRUE(ReadPictureFile(dir_ / "pictures" / "link.png", 1024).isEmpty());
  EXPECT_TRUE(ReadPictureFile(dir_ / "pictures" / "missing.png", 1024).isEmpty());
}

}  // namespace
}  // namespace picture_file_test
}  // namespace velta::imaging
