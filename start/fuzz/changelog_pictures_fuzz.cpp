// The pictures of the change-log folder come with the page, from the same
// update: any bytes named as a picture are read once whatever names the
// page gives the file, decoded within the budget of pixels or shown as an
// empty picture (never a missing one), within the window's time and memory
// budget.
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/services/tests/test_installation.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "start/changelog_browser.h"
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
  budget.Check();
  return 0;
}
