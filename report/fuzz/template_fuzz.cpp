// Report templates are JSON files beside the report library: any bytes either
// load as a template or fail with TemplateError. The picture folder holds one
// picture, "logo.png", as the tests' folder does.
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "report/template_loader.h"

namespace {

// A folder of this process, removed at the exit.
const std::filesystem::path& PictureFolder() {
  static const velta::testing::TempDir folder;
  static const bool logo = [] {
    QImage bild(40, 5, QImage::Format_RGB32);
    bild.fill(Qt::blue);
    if (!bild.save(QString::fromStdString((folder / "logo.png").string()))) std::abort();
    return true;
  }();
  (void)logo;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::report;
  try {
    (void)LoadTemplate(std::string_view(reinterpret_cast<const char*>(data), size), PictureFolder());
  } catch (const TemplateError&) {
  }
  return 0;
}
