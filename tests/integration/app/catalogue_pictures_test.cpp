// The reader of the catalogue's pictures on its own (catalogue_pictures.h),
// on a folder of the test's own: what it hands over, on which thread, how
// often it decodes a file, and its end while pictures are still asked for.
#include "app/main/catalogue_pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "platform/testing/temp_dir.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace catalogue_pictures_test {
namespace {

namespace fs = std::filesystem;

// A picture of that size in two colours, saved as PNG.
void SavePng(const fs::path& file, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 3; ++x) image.setPixelColor(x, y, QColor(200, 60, 30));
  }
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// What the reader handed over, by name, and whether each came on the
// window's thread.
struct Handed {
  std::map<std::u16string, TKatalogBildPtr> pictures;
  int count = 0;
  bool elsewhere = false;
  void Connect(TKatalogBilder& reader) {
    QObject::connect(&reader, &TKatalogBilder::Gelesen, &reader,
                     [this](const std::u16string& name, const TKatalogBildPtr& bild) {
                       pictures[name] = bild;
                       ++count;
                       if (QThread::currentThread() != QCoreApplication::instance()->thread()) elsewhere = true;
                     });
  }
};

// A file is decoded once however it is named in the folder (by itself, by a
// link of the folder to it, by a second hard link, asked for again before or
// after it was read): every name gets the one picture, kept reduced to at
// most kKatalogBildSeite pixels a side with its stored size beside it. A
// file replaced under its name is decoded anew; a missing file and a link
// out of the folder give no picture and are not refused for a cost.
TEST(CataloguePictures, AFileIsDecodedOnceWhateverItsNameUntilItIsReplaced) {
  testing::EnsureApplication();
  const velta::testing::TempDir folder, outside;
  SavePng(folder / "anchor.png", 3000, 2000);
  fs::create_symlink("anchor.png", folder / "link.png");
  fs::create_hard_link(folder / "anchor.png", folder / "hard.png");
  SavePng(outside / "out.png", 30, 20);
  fs::create_symlink(outside / "out.png", folder / "out.png");

  TKatalogBilder reader(folder.path());
  Handed handed;
  handed.Connect(reader);
  for (const char16_t* name : {u"anchor.png", u"link.png", u"hard.png", u"anchor.png"}) reader.Anfordern(name);
  EXPECT_FALSE(reader.Ruhig());
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  EXPECT_EQ(reader.Dekodiert(), 1) << "the picture file was decoded more than once";
  for (const char16_t* name : {u"missing.png", u"out.png"}) reader.Anfordern(name);
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  EXPECT_FALSE(handed.elsewhere) << "a picture was handed over off the window's thread";
  ASSERT_EQ(handed.pictures.size(), 5u);
  const TKatalogBildPtr first = handed.pictures[u"anchor.png"];
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->decoded.Decoded());
  EXPECT_EQ(first->original, QSize(3000, 2000));
  EXPECT_LE(std::max(first->image.width(), first->image.height()), kKatalogBildSeite);
  EXPECT_EQ(first->image.size(), QSize(1000, 667));
  EXPECT_EQ(first->image.pixelColor(100, 100), QColor(200, 60, 30));
  EXPECT_EQ(first->image.pixelColor(900, 600), QColor(40, 90, 160));
  for (const char16_t* name : {u"link.png", u"hard.png"}) EXPECT_EQ(handed.pictures[name], first) << "another picture";
  for (const char16_t* name : {u"missing.png", u"out.png"}) {
    const TKatalogBildPtr none = handed.pictures[name];
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->image.isNull());
    EXPECT_EQ(none->decoded.fault, imaging::TPictureFault::Unreadable);
    EXPECT_FALSE(none->decoded.Refused());
  }

  // Asked for once more: the kept picture, not decoded again.
  const int decoded = reader.Dekodiert();
  reader.Anfordern(u"hard.png");
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  EXPECT_EQ(reader.Dekodiert(), decoded);
  EXPECT_EQ(handed.pictures[u"hard.png"], first);

  // Replaced under its name (a new file renamed over it): decoded anew, by
  // every name that reaches the new file.
  SavePng(folder / "new.png", 200, 100);
  fs::rename(folder / "new.png", folder / "anchor.png");
  reader.Anfordern(u"link.png");
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  EXPECT_EQ(reader.Dekodiert(), decoded + 1);
  ASSERT_TRUE(handed.pictures[u"link.png"]);
  EXPECT_EQ(handed.pictures[u"link.png"]->original, QSize(200, 100));
  EXPECT_EQ(handed.pictures[u"link.png"]->image.size(), QSize(200, 100));
  // The second hard link still names the first file.
  reader.Anfordern(u"hard.png");
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  EXPECT_EQ(reader.Dekodiert(), decoded + 1);
  EXPECT_EQ(handed.pictures[u"hard.png"], first);
}

// The reader goes (the catalogue with it) while pictures are still asked
// for and one is being decoded: it waits for that one, and nothing is handed
// over after it has gone.
TEST(CataloguePictures, TheReaderEndsWhilePicturesAreAskedFor) {
  testing::EnsureApplication();
  const velta::testing::TempDir folder;
  for (int k = 0; k < 6; ++k) SavePng(folder / ("p" + std::to_string(k) + ".png"), 2000, 1500);
  int handed = 0;
  {
    TKatalogBilder reader(folder.path());
    QObject::connect(&reader, &TKatalogBilder::Gelesen, QCoreApplication::instance(),
                     [&handed](const std::u16string&, const TKatalogBildPtr&) { ++handed; });
    for (int k = 0; k < 6; ++k) reader.Anfordern(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + k)) + u".png");
  }
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(handed, 0);
}

}  // namespace
}  // namespace catalogue_pictures_test
}  // namespace velta::app
