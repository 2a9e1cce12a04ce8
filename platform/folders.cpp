/*
 * Computes the paths of the installation and of the current user. Installation paths all hang
 * below Root(), user paths below the data and config folders, and the fixed parts are appended to
 * these bases. Nothing is cached: each call reads the environment again, so a changed variable
 * shows at the next call. Only CreateTree touches the disk to make folders; the other functions
 * just return paths that may not exist yet.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <string>

#ifndef VELTA_DEFAULT_ROOT
#define VELTA_DEFAULT_ROOT "/usr/local"
#endif

namespace velta::platform {

namespace fs = std::filesystem;

std::string_view SharedFolderName(SharedFolder f) {
  switch (f) {
    case SharedFolder::Bibliotheken: return "Bibliotheken";
    case SharedFolder::Daten: return "Daten";
    case SharedFolder::Bilder: return "Bilder";
    case SharedFolder::Dokumente: return "Dokumente";
    case SharedFolder::Changelog: return "Changelog";
    case SharedFolder::Logs: return "Logs";
    case SharedFolder::DownloadTemp: return "DownloadTemp";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

namespace folders {

namespace {

// An environment folder counts only when it is set and absolute (as the XDG
// rules say); otherwise the default applies.
fs::path EnvFolder(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  fs::path p(v);
  if (!p.is_absolute()) return {};
  return p.lexically_normal();
}

// Falls back to "/" so that paths built on it stay absolute: without HOME and XDG_CONFIG_HOME the
// config folder is /.config/velta.
fs::path Home() {
  fs::path h = EnvFolder("HOME");
  return h.empty() ? fs::path("/") : h;
}

}  // namespace

fs::path Root() {
  const char* v = std::getenv("VELTA_ROOT");
  // A relative VELTA_ROOT is accepted here and resolved against the current directory, unlike the
  // variables read through EnvFolder, which drops relative values.
  if (v != nullptr && *v != '\0') return fs::absolute(fs::path(v)).lexically_normal();
  return fs::path(VELTA_DEFAULT_ROOT);
}

fs::path InstallDir() { return Root() / "bin"; }
fs::path CommonFilesDir() { return Root() / "common"; }
fs::path SharedDir() { return CommonFilesDir() / kVeltaShared; }
fs::path Shared(SharedFolder f) { return SharedDir() / SharedFolderName(f); }
fs::path CommonAppDataDir() { return Root() / "programdata"; }
fs::path UpdateDir() { return CommonAppDataDir() / kVeltaShared / "Update"; }

fs::path UserAppDataDir() {
  fs::path d = EnvFolder("XDG_DATA_HOME");
  if (d.empty()) d = Home() / ".local" / "share";
  return d / "velta";
}

fs::path UserSharedDir() { return UserAppDataDir() / kVeltaShared; }

fs::path UserConfigDir() {
  fs::path d = EnvFolder("XDG_CONFIG_HOME");
  if (d.empty()) d = Home() / ".config";
  return d / "velta";
}

fs::path TempDir() {
  fs::path d = EnvFolder("TMPDIR");
  return d.empty() ? fs::path("/tmp") : d;
}

fs::path MachineKeyStoreFile() { return Root() / "registry" / "machine.json"; }
fs::path UserKeyStoreFile() { return UserConfigDir() / "registry.json"; }

void CreateTree() {
  for (SharedFolder f : {SharedFolder::Bibliotheken, SharedFolder::Daten, SharedFolder::Bilder, SharedFolder::Dokumente,
                         SharedFolder::Changelog, SharedFolder::Logs, SharedFolder::DownloadTemp}) {
    // Missing parents are made along the way, so the first pass also creates the root and the
    // common folder. A failure throws filesystem_error.
    fs::create_directories(Shared(f));
  }
  fs::create_directories(InstallDir());
  fs::create_directories(UpdateDir());
  fs::create_directories(UserSharedDir());
}

}  // namespace folders
}  // namespace velta::platform
