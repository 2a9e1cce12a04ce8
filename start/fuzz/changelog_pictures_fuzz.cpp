// The pictures of the change-log folder come with the page, from the same
// update: any bytes named as a picture are read once whatever names the
// page gives the file (a link of the folder to it too), decoded within the
// budget of pixels or shown as an empty picture (never a missing one),
// within the window's time and memory budget.
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "design/services/tests/test_installation.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "start/changelog_browser.h"
#include "start/changelog_pictures.h"
#include "start/fuzz/window_budget.h"

extern "C" const char* __asan_default_options();
extern "C" __attribute__((used)) const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

// A folder of this process, removed at the exit.
const std::filesystem::path& Folder() {
  static const velta::testing::TempDir folder;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::start;
  fuzz::App("fuzz_changelog_pictures");
  velta::design::testing::TestInstallation::WriteFile(Folder() / "pic.png",
                                                      std::string(reinterpret_cast<const char*>(data), size));
  const fuzz::Budget budget;
  {
    TChangelogBrowser browser;
    browser.SetFolder(Folder());
    const QVariant first = browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png?1")));
    const QVariant again = browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("./pic.png#2")));
    if (first.userType() != QMetaType::QPixmap || again.userType() != QMetaType::QPixmap) std::abort();
    const QPixmap picture = first.value<QPixmap>();
    if (picture.isNull() || picture.cacheKey() != again.value<QPixmap>().cacheKey()) std::abort();
    if (browser.DecodedPictures() > 1) std::abort();
    if (qint64{picture.width()} * picture.height() > kMaxChangelogPicturePixels) std::abort();
    if (browser.DecodedPixels() != (browser.DecodedPictures() ? qint64{picture.width()} * picture.height() : 0)) {
      std::abort();
    }
  }
  {
    // As the page's reading gets them: one file under two names, and a link
    // to it, decoded once; the document shows them from what was read.
    static const bool linked = [] {
      std::filesystem::create_symlink("pic.png", Folder() / "link.png");
      return true;
    }();
    (void)linked;
    TChangelogPictures pictures(Folder());
    TChangelogDocument doc(&pictures);
    for (const char* name : {"pic.png", "./pic.png?3", "link.png"}) {
      const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name))).value<QImage>();
      if (image.isNull()) std::abort();
    }
    if (pictures.DecodedPictures() > 1 || pictures.FileUses() != 3) std::abort();
    if (pictures.DecodedPixels() > kMaxChangelogPicturePixels) std::abort();
    doc.Seal();
    const QPixmap a = doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).value<QPixmap>();
    const QPixmap b = doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("link.png"))).value<QPixmap>();
    if (a.isNull() || a.cacheKey() != b.cacheKey()) std::abort();
  }
  budget.Check();
  return 0;
}
