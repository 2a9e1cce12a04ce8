// Optional authenticity of updates. When the option "UpdatePublicKey"
// (machine, "Software\KRM\Update") holds an Ed25519 public key in PEM form,
// every program of the job must come with a manifest "<code>.manifest" next
// to its script on the server, signed by "<code>.manifest.sig" (the raw
// 64-byte Ed25519 signature of the manifest's bytes). The manifest has one
// line per packed file: the SHA-256 of the packed file in lower-case hex, a
// blank, and the file's URL without "http://<server address>/" in front.
// The update scripts ("<code>.zml") and the packed licence terms fetched by a
// file check must be listed too: they are checked before anything of them is
// used, so that an update whose manifest is not signed by the key deletes,
// unpacks and creates nothing. Before anything is installed every file to
// install must be listed with its hash; otherwise nothing is installed.
// Without a key the files are taken as the scripts describe them and one
// warning is logged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "update/service/program_collection.h"

namespace velta::update {

// The configured key (PEM text), none when the option is missing or empty.
std::optional<std::string> ConfiguredUpdatePublicKey();

// Whether signature is a valid Ed25519 signature of data under the key.
bool VerifyEd25519(const std::string& public_key_pem, std::span<const uint8_t> data, std::span<const uint8_t> signature,
                   std::string* error = nullptr);

// SHA-256 of a file in lower-case hex; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);

// The largest manifest fetched and read (some two hundred thousand lines).
inline constexpr int64_t kMaxManifestSize = 16 * 1024 * 1024;

// One file line of a manifest: views into the manifest's text.
struct TManifestLine {
  std::string_view Name;
  std::string_view Hash;  // 64 lower-case hex digits
};
// The manifest's file lines, sorted by name (of a name listed twice, the
// later line); none when a line is malformed. The release line is not one
// of them.
std::optional<std::vector<TManifestLine>> ParseManifest(std::string_view text);

// A manifest names its release in one line "release <number>"; a release
// older than the one installed (machine, "Software\Velta",
// "InstalledRelease.<code>") is refused unless the option
// "AllowOlderRelease" is 1.
inline constexpr std::string_view kManifestReleaseWord = "release ";
// The release the manifest names; none when it names none, names two, or
// the number does not read.
std::optional<uint32_t> ManifestRelease(std::string_view text);
// The release installed of a program (0 when none is recorded).
uint32_t InstalledRelease(std::u16string_view code);
void RecordInstalledReleases(const std::map<std::u16string, uint32_t>& releases);

// The name a manifest gives the file of this URL.
std::string ManifestName(std::u16string_view url, std::u16string_view server_address);

// Checks the manifests of the programs (codes) in the download folder and
// the hash of every file to install (called under the collection's write
// lock).
// releases: the release of each program, when asked for.
bool CheckSignedManifests(TDLProgramCollection& programs, const std::vector<std::u16string>& codes,
                          const std::string& public_key_pem, std::u16string_view server_address,
                          std::map<std::u16string, uint32_t>* releases = nullptr);

// One fetched file: its URL and where it lies.
struct TFetchedFile {
  std::u16string URL;
  std::filesystem::path File;
};
// Checks the manifests of the programs and that every fetched file is listed
// with its hash (the file check's scripts and licence terms).
bool CheckSignedFetchedFiles(const std::vector<TFetchedFile>& files, const std::vector<std::u16string>& codes,
                             const std::string& public_key_pem, std::u16string_view server_address);

// Logs once per process that updates are not checked for a signature.
void WarnUnsignedOnce();

}  // namespace velta::update
