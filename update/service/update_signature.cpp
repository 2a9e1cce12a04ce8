/*
 * Decides whether downloaded update files may be used, by tying each to a manifest signed with an
 * Ed25519 key. For each program code the manifest and its signature are read from the download
 * folder, the signature is verified over the raw bytes, and only then are the lines parsed and the
 * release compared with the one recorded in the registry. The listed names and hashes of all the
 * manifests are merged into one sorted list, and each file's SHA-256 is looked up there by its
 * URL-derived name. The first failure ends a check with false, and the reason goes to the trace.
 */
#include "update/service/update_signature.h"

#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <iterator>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "update/service/service_log.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

// An empty option value counts as no key and gives nullopt, so a caller can tell "nothing
// configured" from a key that fails to parse later in VerifyEd25519.
std::optional<std::string> ConfiguredUpdatePublicKey() {
  const std::u16string key = ReadUpdateOptionString(u"UpdatePublicKey", u"");
  if (key.empty()) return std::nullopt;
  return platform::Utf16ToUtf8(key);
}

// Returns true only when the key parses, is Ed25519 and the signature fits the data; otherwise
// `error`, if given, receives a short reason. The OpenSSL objects are held by unique_ptr, so each
// early return frees them.
bool VerifyEd25519(const std::string& pem, std::span<const uint8_t> data, std::span<const uint8_t> signature,
                   std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return false;
  };
  // The BIO reads `pem` in place without copying it, so the string has to outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return fail("out of memory");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  if (!key) return fail("the public key cannot be read");
  // PEM can hold other key types, such as RSA; they are turned away here, before the length check
  // below, which holds only for Ed25519.
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return fail("the public key is not an Ed25519 key");
  if (signature.size() != 64) return fail("the signature has the wrong length");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 hashes the message itself; OpenSSL refuses a
  // digest for this key type. It also has no update steps, so the whole manifest must be in memory
  // for the single call below.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return fail("the verifier cannot start");
  }
  // OpenSSL returns 1 for a match, 0 for a mismatch and may return a negative value for other
  // errors, so the test is against 1 and not for non-zero.
  if (EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) != 1) {
    return fail("the signature does not match");
  }
  return true;
}

// Returns 64 lower-case hex digits, the form ParseManifest demands, so the two can be compared as
// text. An empty string means the file could not be opened, read or hashed; callers must test for
// it before comparing.
std::string Sha256OfFile(const fs::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::vector<unsigned char> buf(65536);
  size_t n;
  // Reads in 64 KiB blocks, so memory use does not grow with the file.
  while (ok && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    ok = EVP_DigestUpdate(ctx.get(), buf.data(), n) == 1;
  }
  // fread returns 0 both at the end of the file and on a read error; without this test a partly
  // read file would yield the hash of its first part.
  ok = ok && !std::ferror(f);
  std::fclose(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xaf becomes "af".
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

// The returned entries are views into `text`, which must stay alive and unmoved as long as they
// are used. One malformed line rejects the whole manifest, while a text without entries gives an
// empty list, not nullopt.
std::optional<std::vector<TManifestLine>> ParseManifest(std::string_view text) {
  // One entry per line at most (two views each): counted first, so that the
  // list is made once in its size.
  std::vector<TManifestLine> out;
  out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Steps over the newline; when the last line has none, pos ends one past the size and the loop
    // stops.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.starts_with(kManifestReleaseWord)) continue;  // the release line
    // 64 hash digits, a space at index 64 and at least one character of name make 66 the shortest
    // valid line.
    if (line.size() < 66 || line[64] != ' ') return std::nullopt;
    const std::string_view hash = line.substr(0, 64);
    for (char ch : hash) {
      if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return std::nullopt;
    }
    out.push_back(TManifestLine{line.substr(65), hash});
  }
  // Sorted by name; of equal names the later line is kept.
  std::stable_sort(out.begin(), out.end(),
                   [](const TManifestLine& a, const TManifestLine& b) { return a.Name < b.Name; });
  // Compacts in place: an entry is dropped when its right neighbour has the same name. The stable
  // sort kept file order among equals, so a, b(1), b(2) becomes a, b(2).
  size_t kept = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i + 1 < out.size() && out[i + 1].Name == out[i].Name) continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
  out.shrink_to_fit();
  return out;
}

// Gives nullopt when the release line is absent, repeated or not a plain number; the caller
// refuses the manifest in each case.
std::optional<uint32_t> ManifestRelease(std::string_view text) {
  std::optional<uint32_t> release;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kManifestReleaseWord)) continue;
    const std::string_view digits = line.substr(kManifestReleaseWord.size());
    // Nine digits reach at most 999999999, which fits in uint32_t, so the stoul below can neither
    // throw nor be cut short.
    if (release || digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;  // twice, or not a number
    }
    release = static_cast<uint32_t>(std::stoul(std::string(digits)));
  }
  return release;
}

namespace {

std::u16string InstalledReleaseValue(std::u16string_view code) { return u"InstalledRelease." + std::u16string(code); }

}  // namespace

// Returns 0 when no usable number is recorded. As no release is below 0, the comparison in
// LoadSignedManifests then lets the manifest's release through.
uint32_t InstalledRelease(std::u16string_view code) {
  std::u16string text;
  if (!RegReadString(RootKey::Machine, kVeltaKey, InstalledReleaseValue(code), text)) return 0;
  const std::string digits = platform::Utf16ToUtf8(text);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<uint32_t>(std::stoul(digits));
}

// Stores decimal text that InstalledRelease reads back. Releases from ManifestRelease have at most
// nine digits; a longer number would be read back as 0.
void RecordInstalledReleases(const std::map<std::u16string, uint32_t>& releases) {
  for (const auto& [code, release] : releases) {
    RegWriteString(RootKey::Machine, kVeltaKey, InstalledReleaseValue(code),
                   platform::Utf8ToUtf16(std::to_string(release)));
  }
}

std::string ManifestName(std::u16string_view url, std::u16string_view server_address) {
  const std::u16string base = u"http://" + std::u16string(server_address) + u"/";
  if (url.substr(0, base.size()) == base) url.remove_prefix(base.size());
  return platform::Utf16ToUtf8(url);
}

namespace {

// The files the manifests of a check list with their hashes: the manifests'
// texts and their lines, which point into them. Of a name that two
// manifests list, the first manifest's line counts.
class TListedFiles {
 public:
  TListedFiles() = default;
  // A copy would carry lines that still point into the texts of the object it was copied from.
  TListedFiles(const TListedFiles&) = delete;
  TListedFiles& operator=(const TListedFiles&) = delete;
  // What the manifests took goes back to the system at once (the heap would
  // otherwise keep it for later use).
  ~TListedFiles() {
    fLines = {};
    fTexts = {};
    ::malloc_trim(0);
  }
  // Takes a manifest whose signature was checked.
  bool Add(std::vector<uint8_t> text, size_t* count) {
    // The text is stored before it is parsed, so that the views refer to the kept bytes and not to
    // the parameter.
    fTexts.push_back(std::move(text));
    const std::vector<uint8_t>& t = fTexts.back();
    auto lines = ParseManifest(std::string_view(reinterpret_cast<const char*>(t.data()), t.size()));
    if (!lines) return false;
    *count = lines->size();
    if (fLines.empty()) {
      fLines = std::move(*lines);
      return true;
    }
    std::vector<TManifestLine> merged;
    merged.reserve(fLines.size() + lines->size());
    // Both lists are sorted by name without duplicates, as set_union requires; for a name in both
    // it copies the entry of the first range, fLines.
    std::set_union(fLines.begin(), fLines.end(), lines->begin(), lines->end(), std::back_inserter(merged),
                   [](const TManifestLine& a, const TManifestLine& b) { return a.Name < b.Name; });
    fLines = std::move(merged);
    return true;
  }
  // The hash listed for the name; none when it is not listed.
  std::optional<std::string_view> HashOf(std::string_view name) const {
    const auto it = std::lower_bound(fLines.begin(), fLines.end(), name,
                                     [](const TManifestLine& l, std::string_view n) { return l.Name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name, so equality is tested too.
    if (it == fLines.end() || it->Name != name) return std::nullopt;
    return it->Hash;
  }

 private:
  // Each text keeps its place when more are added: the lines point into it.
  std::deque<std::vector<uint8_t>> fTexts;
  // Kept sorted by name with no name twice; Add's merge and HashOf's binary search depend on it.
  std::vector<TManifestLine> fLines;
};

// Reads and verifies the manifest of each program; the files they list.
bool LoadSignedManifests(const std::vector<std::u16string>& codes, const std::string& pem, TListedFiles& listed,
                         std::map<std::u16string, uint32_t>* releases) {
  const fs::path dir = PathFromText(UpdatePaths().TempDownloadDir);
  for (const std::u16string& c : codes) {
    // The code becomes part of a file name below, so it is checked before any path is built from
    // it.
    if (!IsValidProgramCode(c)) return false;
    const std::string code = platform::Utf16ToUtf8(c);
    std::vector<uint8_t> manifest, sig;
    try {
      manifest = platform::ReadFileBytes(dir / (code + ".manifest"), kMaxManifestSize);
      sig = platform::ReadFileBytes(dir / (code + ".manifest.sig"), 4096);
    } catch (const std::exception& e) {
      Trace("\tManifest of " + code + " missing: " + e.what());
      return false;
    }
    std::string error;
    if (!VerifyEd25519(pem, manifest, sig, &error)) {
      Trace("\tManifest of " + code + " refused: " + error);
      return false;
    }
    // Must come before Add, which moves the manifest's bytes away.
    const auto release =
        ManifestRelease(std::string_view(reinterpret_cast<const char*>(manifest.data()), manifest.size()));
    size_t count = 0;
    if (!listed.Add(std::move(manifest), &count)) {
      Trace("\tManifest of " + code + " is malformed");
      return false;
    }
    // The release it names: never older than the one installed, unless an
    // administrator allows it ("AllowOlderRelease" = 1).
    if (!release) {
      Trace("\tManifest of " + code + " names no release");
      return false;
    }
    const uint32_t installed = InstalledRelease(c);
    // An equal release passes, so the same one can be installed again: with 7 installed, 7 and 8
    // pass and 6 is refused.
    if (*release < installed && ReadUpdateOptionInteger(u"AllowOlderRelease", 0) != 1) {
      Trace("\tManifest of " + code + " refused: release " + std::to_string(*release) + " is older than release " +
            std::to_string(installed) + ", which is installed");
      return false;
    }
    // Filled program by program, so after a later failure the map can still hold earlier entries;
    // use it only when the result is true.
    if (releases != nullptr) (*releases)[c] = *release;
    Trace("\tManifest of " + code + ": " + std::to_string(count) + " files");
  }
  return true;
}

// Whether the file is listed with its hash.
bool Covered(const TListedFiles& listed, std::u16string_view url, const fs::path& file,
             std::u16string_view server_address) {
  const std::string name = ManifestName(url, server_address);
  const std::optional<std::string_view> listed_hash = listed.HashOf(name);
  const std::string hash = Sha256OfFile(file);
  if (listed_hash && !hash.empty() && *listed_hash == hash) return true;
  Trace("\tFile not covered by a signed manifest: " + UrlForLog(name) +
        (!listed_hash ? std::string(" (not listed)")
                      : " (SHA-256 " + (hash.empty() ? std::string("unreadable") : hash) + ")"));
  return false;
}

}  // namespace

// Checks the source file of each install entry against the merged list, so a file may be covered
// by the manifest of any program in `codes`. Null entries and those without install data are
// skipped.
bool CheckSignedManifests(TDLProgramCollection& c, const std::vector<std::u16string>& codes, const std::string& pem,
                          std::u16string_view server_address, std::map<std::u16string, uint32_t>* releases) {
  Trace("+CheckSignedManifests");
  TListedFiles listed;
  bool ok = LoadSignedManifests(codes, pem, listed, releases);
  if (ok) {
    for (TStructInfoItem* e : c.Tree().InstallFiles) {
      if (e == nullptr || e->Inst() == nullptr) continue;
      if (!Covered(listed, e->URL, PathFromText(e->Inst()->SourceFile), server_address)) {
        ok = false;
        break;
      }
    }
  }
  Trace(ok ? "\tSigned manifests: Success" : "\tSigned manifests: Failure");
  Trace("-CheckSignedManifests");
  return ok;
}

// The same check for a plain list of fetched files. It passes no release map, though older
// releases are still refused; with no files, the manifests alone decide the result.
bool CheckSignedFetchedFiles(const std::vector<TFetchedFile>& files, const std::vector<std::u16string>& codes,
                             const std::string& pem, std::u16string_view server_address) {
  Trace("+CheckSignedFetchedFiles");
  TListedFiles listed;
  bool ok = LoadSignedManifests(codes, pem, listed, nullptr);
  for (size_t i = 0; ok && i < files.size(); ++i) {
    ok = Covered(listed, files[i].URL, files[i].File, server_address);
  }
  Trace(ok ? "\tSigned manifests: Success" : "\tSigned manifests: Failure");
  Trace("-CheckSignedFetchedFiles");
  return ok;
}

void WarnUnsignedOnce() {
  static std::atomic<bool> warned{false};
  // exchange sets the flag and returns its old value in one step, so of several threads arriving
  // together just one writes the warning.
  if (!warned.exchange(true)) {
    Trace(
        "\tWarning: no public key configured (UpdatePublicKey); update files are not checked "
        "for a signature");
  }
}

}  // namespace velta::update
