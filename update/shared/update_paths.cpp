/*
 * Computes the update system's folder texts, program paths and server URLs, and keeps the user's
 * settings and proxy record in JSON files and key store values. InitUpdatePaths fills the global
 * record; UpdateFolderFile and the loaders and savers above it build on CommonAppDataUpdateDir, so
 * it has to run before them. A record is read through LoadUpdateRecord, which hands the file's
 * object, or null, to the record's own LoadFromSuperObject and traces a refusal. Proxy texts pass
 * the cipher on the way in and out, with the key fetched anew for each text.
 */
#include "update/shared/update_paths.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "update/shared/pc1_cipher.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;
namespace folders = platform::folders;

// ---- Paths ----

TUpdatePaths& UpdatePaths() {
  // Never destroyed: threads that end during the program's exit (a log
  // writer, a transfer) still read it.
  static TUpdatePaths& paths = *new TUpdatePaths;
  return paths;
}

// The text becomes UTF-8 bytes, and TextFromPath decodes them as UTF-8 again, so names outside
// ASCII need a file system whose narrow encoding is UTF-8.
fs::path PathFromText(std::u16string_view text) { return fs::path(platform::Utf16ToUtf8(text)); }

std::u16string TextFromPath(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

std::u16string IncludeTrailingSlash(std::u16string_view text) {
  std::u16string s(text);
  if (s.empty() || s.back() != u'/') s.push_back(u'/');
  return s;
}

// The order of the assignments matters: the customer folders are built from base folders set above
// them, and the update, download and log folders from a customer folder. Each part ends with "/",
// so plain joining is enough. fIPAddress is written here without AddressLock, so for the global
// record this has to finish before other threads call BuildUpdateURL.
void InitUpdatePaths(TUpdatePaths& p, std::u16string_view ip_address) {
  p.fIPAddress = std::u16string(ip_address);
  const fs::path root = folders::Root();
  p.CommonFilesDir = IncludeTrailingSlash(TextFromPath(folders::CommonFilesDir()));
  p.ProgramFilesDir = IncludeTrailingSlash(TextFromPath(root / PathFromText(kProgramFilesFolder)));
  p.CommonAppDataDir = IncludeTrailingSlash(TextFromPath(folders::CommonAppDataDir()));
  p.WindowsDir = IncludeTrailingSlash(TextFromPath(root / PathFromText(kWindowsSandboxFolder)));
  p.SystemDir = IncludeTrailingSlash(TextFromPath(root / PathFromText(kSystemSandboxFolder)));

  // GetCustomerInstallDir answers "/" for an unset install folder, so that case is caught first
  // and gets the default folder below ProgramFilesDir.
  if (GetInstallDir().empty()) {
    p.ProgramFilesCustomerDir = p.ProgramFilesDir + std::u16string(kDefaultInstallFolder) + u"/";
  } else {
    p.ProgramFilesCustomerDir = GetCustomerInstallDir();
  }

  p.CommonFilesCustomerDir = p.CommonFilesDir + std::u16string(kSharedFolder) + u"/";
  p.CommonAppDataCustomerDir = p.CommonAppDataDir + std::u16string(kSharedFolder) + u"/";
  p.CommonAppDataUpdateDir = p.CommonAppDataCustomerDir + std::u16string(kUpdateFolder) + u"/";
  p.TempDownloadDir = p.CommonFilesCustomerDir + std::u16string(kDownloadTempFolder) + u"/";
  p.LogDir = p.CommonFilesCustomerDir + std::u16string(kLogsFolder) + u"/";
}

namespace {
// Guards fIPAddress and nothing else of the record. It is never destroyed, like the record itself,
// so a thread still running at exit can lock it.
std::mutex& AddressLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}
}  // namespace

void SetUpdateServerAddress(std::u16string_view ip_address) {
  const std::lock_guard<std::mutex> hold(AddressLock());
  UpdatePaths().fIPAddress = std::u16string(ip_address);
}

std::u16string BuildUpdateURL(std::u16string_view file_name) {
  std::u16string address;
  {
    const std::lock_guard<std::mutex> hold(AddressLock());
    address = UpdatePaths().fIPAddress;
  }
  return u"http://" + address + u"/" + std::u16string(file_name);
}

// A stored folder is returned as it is. The callers append a program name directly, so the
// trailing "/" has to be part of the stored text.
std::u16string GetCustomerInstallDir() {
  const std::u16string dir = GetInstallDir();
  return dir.empty() ? std::u16string(u"/") : dir;
}

std::u16string GetUpdateClientPath() { return GetCustomerInstallDir() + std::u16string(kUpdateClientProgram); }

std::u16string GetUpdateUpdaterPath() { return GetCustomerInstallDir() + std::u16string(kSelfUpdaterProgram); }

// ReadClientAutostart compares the Run value with this exact text, so a change to its form makes
// entries written earlier count as switched off.
std::u16string GetClientAutostartCommand() { return u"\"" + GetUpdateClientPath() + u"\" -autostart"; }

void SetCustomerLicenseRead(bool value) {
  try {
    RegWriteBool(RootKey::User, kVeltaKey, kLicenseReadValue, value);
  } catch (...) {
  }
}

// ---- Settings ----

TUpdateSettings GetUpdateSettingsDefaults() { return TUpdateSettings{}; }

void TUpdateSettings::SetDefaults() { *this = GetUpdateSettingsDefaults(); }

// Fills a copy and assigns it only when all members were read, so a failure leaves the defaults
// set at the start. After the first failure the && chain skips the remaining reads; v then keeps
// an older number, which has no effect because s is dropped.
bool TUpdateSettings::LoadFromSuperObject(const JsonObject* obj) {
  SetDefaults();
  if (obj == nullptr) return true;
  if (!obj->is_object()) return false;
  TUpdateSettings s;
  int64_t v = 0;
  bool ok = true;
  ok = ok && JsonReadInt(*obj, "AllowCheckForUpdates", v);
  s.AllowCheckForUpdates = static_cast<uint8_t>(v);
  ok = ok && JsonReadInt(*obj, "IntervalCheckForUpdates", v);
  s.IntervalCheckForUpdates = static_cast<uint8_t>(v);
  ok = ok && JsonReadInt(*obj, "AllowDownload", v);
  s.AllowDownload = static_cast<uint8_t>(v);
  auto ask = obj->find("AskInstall");
  const bool ask_missing = ask == obj->end() || ask->is_null();
  if (ok && !ask_missing && ask->is_array()) {
    // The default bits have to go first, since the loop only adds bits. The list [1, 2] gives 2 |
    // 4 = 6, and an empty list gives the empty set.
    s.AskInstall = 0;
    for (const JsonObject& e : *ask) {
      if (!e.is_number_integer()) {
        ok = false;
        break;
      }
      const uint8_t b = static_cast<uint8_t>(e.get<int64_t>());
      // A number above 7 has no bit in the byte and is passed over without failing the record.
      if (b <= 7) s.AskInstall = static_cast<uint8_t>(s.AskInstall | (1u << b));
    }
  } else {
    ok = false;
  }
  ok = ok && JsonReadInt(*obj, "NotificationStyle", v);
  s.NotificationStyle = static_cast<uint8_t>(v);
  ok = ok && JsonReadInt(*obj, "TrayVisible", v);
  s.TrayVisible = static_cast<uint8_t>(v);
  ok = ok && JsonReadBool(*obj, "ClientAutoStart", s.ClientAutoStart);
  if (ok) {
    *this = s;
    return true;
  }
  // Only a missing "AskInstall" stands for the defaults; any other failure
  // means the object is not a settings record.
  if (!ask_missing) return false;
  // The object is read once more with an empty list in place of the missing member, only to learn
  // whether the rest is readable. The values in probe are dropped and this record stays at the
  // defaults. The copy does hold the member, so the second call cannot recurse again.
  TUpdateSettings probe;
  JsonObject with_ask = *obj;
  with_ask["AskInstall"] = JsonObject::array();
  return probe.LoadFromSuperObject(&with_ask);
}

JsonObject TUpdateSettings::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["AllowCheckForUpdates"] = AllowCheckForUpdates;
  o["IntervalCheckForUpdates"] = IntervalCheckForUpdates;
  o["AllowDownload"] = AllowDownload;
  JsonObject ask = JsonObject::array();
  // Bits are written in ascending order: 6 becomes [1, 2], the form LoadFromSuperObject reads
  // back.
  for (int b = 0; b < 8; ++b) {
    if ((AskInstall >> b) & 1u) ask.push_back(b);
  }
  o["AskInstall"] = std::move(ask);
  o["NotificationStyle"] = NotificationStyle;
  o["TrayVisible"] = TrayVisible;
  o["ClientAutoStart"] = ClientAutoStart;
  return o;
}

fs::path UpdateFolderFile(std::u16string_view name) {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(name));
}

std::optional<JsonObject> LoadUpdateFolderFile(std::u16string_view name) {
  const fs::path file = UpdateFolderFile(name);
  try {
    std::error_code ec;
    // symlink_status does not follow a link, so a link to nowhere counts as existing and is traced
    // as damaged, not taken for a missing file. With ec, a failed query counts as not existing
    // instead of throwing.
    const bool exists = fs::exists(fs::symlink_status(file, ec));
    std::optional<JsonObject> obj = LoadSuperObjectFromFile(file, kUpdateRecordLimits);
    if (exists && (!obj || !obj->is_object())) {
      Trace("\tDamaged " + file.string() + " (no JSON object), read as missing");
      return std::nullopt;
    }
    return obj;
  } catch (const std::exception& e) {
    Trace("\tCannot read " + file.string() + ", using the defaults: " + e.what());
    return std::nullopt;
  }
}

// The pointer given to load is good only during the call, as obj ends with this function. A
// missing file arrives as null, which the records' loaders answer with true, so it leaves no
// damage trace.
void LoadUpdateRecord(std::u16string_view name, const std::function<bool(const JsonObject*)>& load) {
  const std::optional<JsonObject> obj = LoadUpdateFolderFile(name);
  if (!load(obj ? &*obj : nullptr)) TraceDamagedUpdateFile(name);
}

void TraceDamagedUpdateFile(std::u16string_view name) {
  Trace("\tDamaged " + UpdateFolderFile(name).string() + " (values that cannot be read), read as missing");
}

void LoadUpdateSettings(bool read_autostart, TUpdateSettings& settings) {
  LoadUpdateRecord(kSettingsFile, [&](const JsonObject* o) { return settings.LoadFromSuperObject(o); });
  if (read_autostart) ReadClientAutostart(settings);
}

void SaveUpdateSettings(TUpdateSettings& settings, bool write_autostart) {
  // The autostart entry comes before the file because WriteClientAutostart may change
  // ClientAutoStart, and the file should hold the changed value.
  if (write_autostart) {
    try {
      WriteClientAutostart(settings);
    } catch (...) {
    }
  }
  SaveSuperObjectToFile(settings.SaveToSuperObject(), UpdateFolderFile(kSettingsFile), true, false);
}

// An entry with another client path or other arguments counts as off, and so does one whose
// reading throws.
void ReadClientAutostart(TUpdateSettings& settings) {
  std::u16string cmd;
  bool found = false;
  try {
    found = RegReadString(RootKey::Machine, kRunKey, kAutostartValue, cmd);
  } catch (...) {
    found = false;
  }
  settings.ClientAutoStart = found && cmd == GetClientAutostartCommand();
}

// The field is set from the outcome: a failed write turns it to false, and a delete that reports
// failure turns it back to true.
void WriteClientAutostart(TUpdateSettings& settings) {
  if (settings.ClientAutoStart) {
    bool ok = false;
    try {
      ok = RegWriteString(RootKey::Machine, kRunKey, kAutostartValue, GetClientAutostartCommand());
    } catch (...) {
      ok = false;
    }
    settings.ClientAutoStart = ok;
  } else {
    settings.ClientAutoStart = !RegDeleteValue(RootKey::Machine, kRunKey, kAutostartValue);
  }
}

// The 0 returned on failure is what IsIntervalCheckDue takes for "never checked", so an unreadable
// value leads to a check and does not suppress it.
double GetLastUpdateCheck() {
  try {
    double v = 0;
    if (RegReadDateTime(RootKey::Machine, kVeltaKey, kLastUpdateCheckValue, v)) return v;
  } catch (const std::exception& e) {
    Trace(std::string("\tLastUpdateCheck unreadable: ") + e.what());
  } catch (...) {
  }
  return 0.0;
}

bool IsIntervalCheckDue(const TUpdateSettings& settings, double now, double last) {
  if (last == 0.0) return true;
  // Whole milliseconds between the two, as the date-time's resolution gives.
  const double ms = std::floor(std::fabs(now - last) * 86400000.0 + 0.5);
  switch (settings.IntervalCheckForUpdates) {
    case icWeekly: return ms >= 7.0 * 86400000.0;
    // 2629800000 ms are 30.4375 days, a twelfth of 365.25 days.
    case icMonthly: return ms >= 2629800000.0;
    // Calendar days count here, not 24 hours: after a check at 45000.99 the next is due at
    // 45001.01, about 29 minutes later. With the clock set back, nothing is due until the day of
    // the last check has passed.
    case icDaily: return std::trunc(now) > std::trunc(last);
    // Takes icAlways and also any stored number outside the enum, since loading does no range
    // check.
    default: return true;
  }
}

bool IsIntervalCheckDue(const TUpdateSettings& settings) {
  return IsIntervalCheckDue(settings, platform::NowDateTime(), GetLastUpdateCheck());
}

// ---- Proxy ----

void SecureClear(std::u16string& text) {
  // Writes through a volatile pointer have to be carried out; plain writes just before clear()
  // could be dropped by the compiler as dead stores.
  volatile char16_t* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

void SecureClear(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

TProxySettings::~TProxySettings() {
  SecureClear(Username);
  SecureClear(Password);
}

void TProxySettings::Clear() {
  UseProxy = false;
  Address.clear();
  Port = 0;
  UseProxyAuth = false;
  SecureClear(Username);
  SecureClear(Password);
}

// The answer of the load is dropped: an unreadable object gives the same cleared record as a null
// one.
TProxySettings TProxySettings::Create(const JsonObject* obj) {
  TProxySettings p;
  p.LoadFromSuperObject(obj);
  return p;
}

// Unlike TUpdateSettings this writes straight into the fields, so a failure at any member has to
// end in Clear, or a half-read record would remain. The three texts are stored enciphered, and
// each is deciphered only when the reads up to it succeeded.
bool TProxySettings::LoadFromSuperObject(const JsonObject* obj) {
  Clear();
  if (obj == nullptr) return true;
  if (!obj->is_object()) return false;
  std::u16string text;
  int64_t port = 0;
  bool ok = JsonReadBool(*obj, "UseProxy", UseProxy);
  ok = ok && JsonReadString(*obj, "Address", text);
  if (ok) Address = DecipherProxyText(text);
  ok = ok && JsonReadInt(*obj, "Port", port);
  Port = static_cast<int32_t>(port);
  ok = ok && JsonReadBool(*obj, "UseProxyAuth", UseProxyAuth);
  ok = ok && JsonReadString(*obj, "Username", text);
  if (ok) Username = DecipherProxyText(text);
  ok = ok && JsonReadString(*obj, "Password", text);
  if (ok) Password = DecipherProxyText(text);
  SecureClear(text);
  if (!ok) Clear();
  return ok;
}

JsonObject TProxySettings::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["UseProxy"] = UseProxy;
  o["Address"] = platform::Utf16ToUtf8(EncipherProxyText(Address));
  o["Port"] = Port;
  o["UseProxyAuth"] = UseProxyAuth;
  o["Username"] = platform::Utf16ToUtf8(EncipherProxyText(Username));
  o["Password"] = platform::Utf16ToUtf8(EncipherProxyText(Password));
  return o;
}

std::u16string TProxySettings::GetProxyServer() const {
  std::u16string host;
  host.reserve(Address.size());
  for (char16_t c : Address) host.push_back(c >= u'A' && c <= u'Z' ? c + 32 : c);
  size_t b = 0, e = host.size();
  while (b < e && host[b] <= u' ') ++b;
  while (e > b && host[e - 1] <= u' ') --e;
  host = host.substr(b, e - b);
  if (host.starts_with(u"http://")) host.erase(0, 7);
  if (Port > 0) host += u":" + platform::Utf8ToUtf16(std::to_string(Port));
  return host;
}

// The option is read at each call, so a changed key applies from the next text on, and texts saved
// under the former key no longer decipher to what they were. The caller owns the returned bytes
// and has to wipe them.
std::string ProxyCipherKey() {
  std::u16string key = ReadUpdateOptionString(kProxyCipherKeyValue, kDefaultProxyCipherKey);
  std::string bytes = platform::Utf16ToCp1252(key);
  SecureClear(key);
  return bytes;
}

// One cipher object runs over the bytes from first to last, and DecipherProxyText takes them in
// the same order. Each byte gives two digits, 0xAF for example "AF", so the result is twice as
// long as the byte text.
std::u16string EncipherProxyText(std::u16string_view text, std::string_view key) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::string bytes = platform::Utf16ToCp1252(text);
  TPC1Cipher cipher(key);
  std::u16string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const uint8_t e = cipher.Encipher(static_cast<uint8_t>(c));
    out.push_back(hex[e >> 4]);
    out.push_back(hex[e & 15]);
  }
  SecureClear(bytes);
  return out;
}

std::u16string DecipherProxyText(std::u16string_view text, std::string_view key) {
  auto nibble = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  TPC1Cipher cipher(key);
  std::string bytes;
  bytes.reserve(text.size() / 2);
  // Testing i + 1 also works for an empty text, where size() - 1 would wrap around. "4G7" gives
  // one pair, read as 0 because G is no digit, and the 7 has no partner. An unreadable pair still
  // goes through the cipher, so each pair yields one byte.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    const uint8_t b = (hi < 0 || lo < 0) ? 0 : static_cast<uint8_t>(hi * 16 + lo);
    bytes.push_back(static_cast<char>(cipher.Decipher(b)));
  }
  std::u16string out = platform::Cp1252ToUtf16(bytes);
  SecureClear(bytes);
  return out;
}

std::u16string EncipherProxyText(std::u16string_view text) {
  std::string key = ProxyCipherKey();
  std::u16string out = EncipherProxyText(text, key);
  SecureClear(key);
  return out;
}

std::u16string DecipherProxyText(std::u16string_view text) {
  std::string key = ProxyCipherKey();
  std::u16string out = DecipherProxyText(text, key);
  SecureClear(key);
  return out;
}

void LoadProxySettings(TProxySettings& proxy) {
  LoadUpdateRecord(kProxySettingsFile, [&](const JsonObject* o) { return proxy.LoadFromSuperObject(o); });
}

void SaveProxySettings(const TProxySettings& proxy) {
  SaveSuperObjectToFile(proxy.SaveToSuperObject(), UpdateFolderFile(kProxySettingsFile), true, false, 0600);
}

}  // namespace velta::update
