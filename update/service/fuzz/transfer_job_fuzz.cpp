// A job file of the background transfer engine ("Update/Transfers/
// <GUID>.json") is taken over at the service's start; it may be damaged or
// planted. Any content reads without a crash, either as no job (an
// exception) or as a job whose every local file lies below the download
// folder, or as one refused for the first file that does not. "@DL@" in the
// input stands for the download folder of the private installation (whose
// name is not known in advance), so that jobs inside it can be found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/fuzz_target.h"
#include "update/service/transfer_engine.h"
#include "update/shared/fuzz/private_installation.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_paths.h"

namespace {

using namespace velta::update;
namespace fs = std::filesystem;

fs::path JobFile() {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir) / "Transfers" /
         "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}.json";
}

fs::path DownloadFolder() { return PathFromText(UpdatePaths().TempDownloadDir); }

void Prepare() {
  static const bool done = [] {
    fuzz::MakePrivateInstallation("transferjob");
    InitUpdatePaths(UpdatePaths(), u"");
    fs::create_directories(JobFile().parent_path());
    fs::create_directories(DownloadFolder() / "Velta");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string folder = DownloadFolder().string();
    for (size_t at = 0; (at = text.find("@DL@", at)) != std::string::npos; at += folder.size()) {
      text.replace(at, 4, folder);
    }
    std::ofstream out(JobFile(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) std::abort();
  }
  try {
    const TTransferJobFile job = ReadTransferJobFile(JobFile(), DownloadFolder());
    if (!job.Outside.empty() && IsPlainPathBelow(DownloadFolder(), job.Outside)) std::abort();
    for (const TTransferFile& f : job.Info.Files) {
      if (!IsPlainPathBelow(DownloadFolder(), f.LocalName)) std::abort();
    }
    if (job.Info.State < TTransferState::Queued || job.Info.State > TTransferState::Cancelled) std::abort();
  } catch (const std::exception&) {
    // Not a job: ignored by the engine.
  }
  return 0;
}
