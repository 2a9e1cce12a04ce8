// Report templates are JSON files beside the report library: any bytes either
// load as a template or fail with TemplateError. The picture folder holds one
// picture, "logo.png", as the tests' folder does.
#include <stdlib.h>

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/report/template_loader.h"

namespace {

// A folder of this process (kept until the exit, so never freed).
const std::filesystem::path& PictureFolder() {
  static const std::filesystem::path* folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/velta-fuzz-template-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    QImage logo(40, 5, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    if (!logo.save(QString::fromStdString(templ + "/logo.png"))) std::abort();
    auto* f = new std::filesystem::path(templ);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(PictureFolder(), ec);
    });
    return f;
  }();
  return *folder;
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
