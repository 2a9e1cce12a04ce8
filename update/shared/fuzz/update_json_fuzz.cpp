// The files of the "Update" folder are read when the service starts and
// before it installs ("State.json", "UpdateJob.json", "Settings.json",
// "ProxySettings.json"); any of them may be damaged or planted. The first
// byte picks the file, the rest is its content. Any content reads without an
// exception (a damaged file reads as missing), and the record that was read
// is saved and read back the same.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/testing/fuzz_target.h"
#include "update/shared/fuzz/private_installation.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_state.h"
#include "update/shared/update_trace.h"

namespace {

using namespace velta::update;

// A private installation: the key store and the "Update" folder of this
// process, in a temporary folder.
void Prepare() {
  static const bool done = [] {
    fuzz::MakePrivateInstallation("update");
    InitUpdatePaths(UpdatePaths(), u"");
    std::filesystem::create_directories(UpdateFolderFile(kStateFile).parent_path());
    return true;
  }();
  (void)done;
}

bool SameProxy(const TProxySettings& a, const TProxySettings& b) {
  return a.UseProxy == b.UseProxy && a.Address == b.Address && a.Port == b.Port && a.UseProxyAuth == b.UseProxyAuth &&
         a.Username == b.Username && a.Password == b.Password;
}

bool SameState(const TUpdateState& a, const TUpdateState& b) {
  return a.FileCheck() == b.FileCheck() && a.Download() == b.Download() && a.Install() == b.Install() &&
         a.CanDownload() == b.CanDownload() && a.CanInstall() == b.CanInstall();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  if (size == 0) return 0;
  const std::u16string_view files[] = {kStateFile, kUpdateJobFile, kSettingsFile, kProxySettingsFile};
  const int which = data[0] % 4;
  {
    std::ofstream out(UpdateFolderFile(files[which]), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    if (!out) std::abort();
  }
  switch (which) {
    case 0: {
      TUpdateState state, back;
      LoadUpdateState(state);
      SaveUpdateState(state);
      LoadUpdateState(back);
      if (!SameState(state, back)) std::abort();
      break;
    }
    case 1: {
      TUpdateJob job, back;
      LoadUpdateJob(job);
      SaveUpdateJob(job);
      LoadUpdateJob(back);
      if (!(job == back)) std::abort();
      break;
    }
    case 2: {
      TUpdateSettings settings, back;
      LoadUpdateSettings(false, settings);
      SaveUpdateSettings(settings, false);
      LoadUpdateSettings(false, back);
      if (!(settings == back)) std::abort();
      break;
    }
    default: {
      TProxySettings proxy, back;
      LoadProxySettings(proxy);
      SaveProxySettings(proxy);
      LoadProxySettings(back);
      if (!SameProxy(proxy, back)) std::abort();
      break;
    }
  }
  return 0;
}
