// The one provider of the installation's folders. Everything derives from
// $VELTA_ROOT (default: the install prefix) and the XDG variables:
//
//   install folder            $VELTA_ROOT/bin
//   common files folder       $VELTA_ROOT/common        (holds "Velta Shared")
//   common application data   $VELTA_ROOT/programdata   (holds "Velta Shared/Update")
//   machine key store         $VELTA_ROOT/registry/machine.json
//   user application data     $XDG_DATA_HOME/velta      (holds "Velta Shared")
//   user key store            $XDG_CONFIG_HOME/velta/registry.json
//   temporary folder          $TMPDIR, else /tmp
#pragma once

#include <filesystem>
#include <string_view>

namespace velta::platform {

enum class SharedFolder {
  Bibliotheken,  // run-time libraries
  Daten,         // catalogue files
  Bilder,        // pictures
  Dokumente,     // documents
  Changelog,
  Logs,
  DownloadTemp,
};

// Name of the folder below "Velta Shared".
std::string_view SharedFolderName(SharedFolder f);

namespace folders {

inline constexpr std::string_view kVeltaShared = "Velta Shared";

std::filesystem::path Root();
std::filesystem::path InstallDir();
std::filesystem::path CommonFilesDir();
std::filesystem::path SharedDir();  // CommonFilesDir()/"Velta Shared"
std::filesystem::path Shared(SharedFolder f);
std::filesystem::path CommonAppDataDir();
std::filesystem::path UpdateDir();  // CommonAppDataDir()/"Velta Shared"/"Update"
std::filesystem::path UserAppDataDir();
std::filesystem::path UserSharedDir();  // UserAppDataDir()/"Velta Shared"
std::filesystem::path UserConfigDir();
std::filesystem::path TempDir();
std::filesystem::path MachineKeyStoreFile();
std::filesystem::path UserKeyStoreFile();

// Creates the whole folder tree of the installation (used by staging and
// tests); existing folders are left alone.
void CreateTree();

}  // namespace folders
}  // namespace velta::platform
