// "BITSJob.json" names the background transfer a stopped service takes over
// at its next start; it may be damaged or planted. Any content reads without
// an exception and without a crash; the file is gone afterwards (read once),
// and only a well-formed job name can be taken.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/fuzz_target.h"
#include "update/service/download_manager.h"
#include "update/service/update_file_list.h"
#include "update/shared/fuzz/private_installation.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace {

using namespace velta::update;
namespace fs = std::filesystem;

fs::path JobFile() { return PathFromText(UpdatePaths().CommonAppDataUpdateDir) / "BITSJob.json"; }

void Prepare() {
  static const bool done = [] {
    fuzz::MakePrivateInstallation("bitsjob");
    InitUpdatePaths(UpdatePaths(), u"");
    fs::create_directories(JobFile().parent_path());
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  {
    std::ofstream out(JobFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  static TUpdateFileList files;
  static TDownloadManager manager(&files);
  std::string guid;
  double created = 0;
  // No transfer engine here: no job is ever found.
  if (manager.Load(guid, created)) std::abort();
  if (!guid.empty() && (guid.size() != 38 || guid.front() != '{' || guid.back() != '}')) std::abort();
  std::error_code ec;
  if (fs::exists(JobFile(), ec)) std::abort();
  return 0;
}
