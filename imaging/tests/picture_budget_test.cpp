// A group's pictures decoded once a file: however many names or places a
// page, template or report gives one picture file, it is decoded once, its
// work and size counted once within the group's total, and every use shares
// its pixels or its refusal.
#include "imaging/picture_budget.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/picture_work.h"
#include "imaging/testing/test_pictures.h"
#include "platform/testing/temp_dir.h"

namespace velta::imaging {
namespace picture_budget_test {
namespace {

void Write(const std::filesystem::path& file, const QByteArray& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A GIF of 200 x 200 pixels in bands of colour.
QByteArray BandsGif() {
  QImage image(200, 200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor::fromHsv((x / 20) * 36, 200, 200));
  }
  return testing::Gif(image);
}

constexpr uint64_t kBytes = uint64_t{64} << 20;
constexpr uint64_t kWork = 1'000'000'000;

// One GIF named 60 and 800 times: by itself, by links of its folder to it
// and by a second hard link, each name used once or again. It is decoded
// once; its work and size are taken once from the total; every use gets the
// same pixels.
TEST(PictureBudget, AFileNamedManyTimesIsDecodedOnce) {
  const QByteArray gif = BandsGif();
  const uint64_t work = CountPictureWork(gif).work;
  ASSERT_GT(work, 0u);
  for (const int names : {60, 800}) {
    SCOPED_TRACE(names);
    const velta::testing::TempDir folder;
    Write(folder / "slow.gif", gif);
    std::filesystem::create_hard_link(folder / "slow.gif", folder / "hard.gif");
    std::vector<std::filesystem::path> uses{folder / "slow.gif", folder / "hard.gif", folder.path() / "." / "slow.gif"};
    for (int k = 0; static_cast<int>(uses.size()) < names; ++k) {
      const std::string link = "link" + std::to_string(k) + ".gif";
      std::filesystem::create_symlink(k % 2 ? "slow.gif" : "hard.gif", folder / link);
      uses.push_back(folder / link);
      if (static_cast<int>(uses.size()) < names) uses.push_back(folder / "slow.gif");
    }
    ASSERT_EQ(static_cast<int>(uses.size()), names);
    TPictureBudget group(kBytes, kWork);
    qint64 first = 0;
    for (const auto& use : uses) {
      const TDecodedPicture& p = group.DecodeFile(use, 1 << 20);
      ASSERT_TRUE(p.Decoded()) << use;
      EXPECT_EQ(p.image.size(), QSize(200, 200));
      if (!first) first = p.image.cacheKey();
      EXPECT_EQ(p.image.cacheKey(), first) << use;
    }
    EXPECT_EQ(group.FilesDecoded(), 1);
    EXPECT_EQ(group.FileUses(), names);
    EXPECT_EQ(group.WorkLeft(), kWork - work);
    EXPECT_EQ(group.BytesLeft(), kBytes - uint64_t{200} * 200 * kPictureBytesPerPixel);
  }
}

// A refusal is shared as a picture is: the file past what is left of the
// total is refused at its first use, for the total, and every other use of
// it gets that refusal without its bytes being read again; the work its
// refusal cost (the pass over its bytes) is taken once.
TEST(PictureBudget, ARefusalIsSharedByEveryUse) {
  const QByteArray gif = BandsGif();
  const uint64_t work = CountPictureWork(gif).work;
  const velta::testing::TempDir folder;
  Write(folder / "slow.gif", gif);
  for (int k = 0; k < 10; ++k) std::filesystem::create_symlink("slow.gif", folder / ("l" + std::to_string(k) + ".gif"));
  TPictureBudget group(kBytes, work - 1);
  const TDecodedPicture& first = group.DecodeFile(folder / "slow.gif", 1 << 20);
  EXPECT_EQ(first.fault, TPictureFault::TooMuchWork);
  EXPECT_TRUE(group.RefusedForTotal(first));
  const uint64_t left = group.WorkLeft();
  EXPECT_EQ(left, work - 1 - first.spent);
  for (int k = 0; k < 10; ++k) {
    const TDecodedPicture& again = group.DecodeFile(folder / ("l" + std::to_string(k) + ".gif"), 1 << 20);
    EXPECT_EQ(&again, &first);
  }
  EXPECT_EQ(group.WorkLeft(), left);
  EXPECT_EQ(group.FilesDecoded(), 1);
}

// Files are told by what they are on the disk, not by their bytes: two
// copies of one picture are two pictures, each paid for. A file that cannot
// be opened is told by its name ("./x" and "x" are one), costs nothing and
// is not looked for again; a link out of the folder is not followed, so it
// is no name of the file it points to.
TEST(PictureBudget, FilesAreToldByTheirIdentity) {
  const QByteArray gif = BandsGif();
  const uint64_t work = CountPictureWork(gif).work;
  const velta::testing::TempDir folder, outside;
  Write(folder / "a.gif", gif);
  Write(folder / "b.gif", gif);
  Write(outside / "a.gif", gif);
  std::filesystem::create_symlink(outside / "a.gif", folder / "out.gif");
  TPictureBudget group(kBytes, kWork);
  EXPECT_TRUE(group.DecodeFile(folder / "a.gif", 1 << 20).Decoded());
  EXPECT_TRUE(group.DecodeFile(folder / "b.gif", 1 << 20).Decoded());
  EXPECT_EQ(group.FilesDecoded(), 2);
  EXPECT_EQ(group.WorkLeft(), kWork - 2 * work);
  const TDecodedPicture& missing = group.DecodeFile(folder / "missing.gif", 1 << 20);
  EXPECT_EQ(missing.fault, TPictureFault::Unreadable);
  EXPECT_EQ(&group.DecodeFile(folder.path() / "." / "missing.gif", 1 << 20), &missing);
  EXPECT_EQ(group.DecodeFile(folder / "out.gif", 1 << 20).fault, TPictureFault::Unreadable);
  EXPECT_EQ(group.FilesDecoded(), 4);
  EXPECT_EQ(group.WorkLeft(), kWork - 2 * work);
  EXPECT_EQ(group.FileUses(), 5);
}

}  // namespace
}  // namespace picture_budget_test
}  // namespace velta::imaging
