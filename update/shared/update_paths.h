// What every program of the update system agrees on about places and
// preferences: the folders of the installation and of the update system, the
// server address and the URL of a server file, the program files of the update
// client and of the self-updater, the user's update settings ("Settings.json")
// with the client's autostart entry, the proxy settings
// ("ProxySettings.json"), the test whether an automatic check is due, and the
// "LicenseRead" flag.
//
// Folder texts end with "/". All folders derive from the installation's
// folder provider; "[WinDir]" and "[WinSysDir]" name sandbox folders below the
// installation root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/shared/update_json.h"

namespace velta::update {

struct TUpdatePaths {
  std::u16string CommonFilesDir;
  std::u16string CommonFilesCustomerDir;
  std::u16string ProgramFilesDir;
  std::u16string ProgramFilesCustomerDir;
  std::u16string TempDownloadDir;
  std::u16string LogDir;
  std::u16string CommonAppDataDir;
  std::u16string CommonAppDataCustomerDir;
  std::u16string CommonAppDataUpdateDir;
  std::u16string WindowsDir;
  std::u16string SystemDir;
  std::u16string fIPAddress;
};

// The program's one record; filled by InitUpdatePaths at start.
TUpdatePaths& UpdatePaths();

// Fills the record: only computes, creates nothing on disk.
void InitUpdatePaths(TUpdatePaths& paths, std::u16string_view ip_address);

// A folder or file text as a path for the file system.
std::filesystem::path PathFromText(std::u16string_view text);
std::u16string TextFromPath(const std::filesystem::path& path);
// The text with one "/" at its end ("/" for an empty text).
std::u16string IncludeTrailingSlash(std::u16string_view text);

// Sets the update server's address of the global record, and nothing else:
// its folders stay as InitUpdatePaths left them, since other threads (the
// transfers, the log writer) read them while the address changes. Safe
// beside BuildUpdateURL on other threads.
void SetUpdateServerAddress(std::u16string_view ip_address);
// "http://" + fIPAddress of the global record + "/" + the file name (as is).
std::u16string BuildUpdateURL(std::u16string_view file_name);
// The install folder with a trailing "/"; "/" alone when it is not set.
std::u16string GetCustomerInstallDir();
std::u16string GetUpdateClientPath();
std::u16string GetUpdateUpdaterPath();
// A double quote, the client's path, a double quote, a blank, "-autostart".
std::u16string GetClientAutostartCommand();
// "LicenseRead" for the user; failures are ignored.
void SetCustomerLicenseRead(bool value);

// ---- Settings ----

enum TSettings_AllowCheckForUpdates : uint8_t { acOnRequest = 0, acAutoOnProgramStart = 1, acAutoOnSystemStart = 2 };
enum TSettings_IntervalCheckForUpdates : uint8_t { icWeekly = 0, icMonthly = 1, icDaily = 2, icAlways = 3 };
enum TSettings_AllowDownload : uint8_t { adOnRequest = 0, adAutoWhileProgramRunning = 1, adAutoAlways = 2 };
enum TSettings_AskInstallOption : uint8_t {
  aiOnSystemStart = 0,
  aiOnProgramStart = 1,
  aiOnProgramEnd = 2,
  aiWhenAvailable = 3
};
enum TSettings_NotificationStyle : uint8_t { nsBalloonHint = 0, nsMessageBox = 1 };
enum TSettings_TrayVisible : uint8_t {
  tvAlways = 0,
  tvOnActivity = 1,
  tvOnUserInteractionRequired = 2,
  tvOnError = 3,
  tvNever = 4
};

// The user's update preferences. Each field is one byte and keeps whatever
// number was stored (no range check); AskInstall is a set, bit n = member n.
struct TUpdateSettings {
  uint8_t AllowCheckForUpdates = acAutoOnSystemStart;
  uint8_t IntervalCheckForUpdates = icWeekly;
  uint8_t AllowDownload = adAutoAlways;
  uint8_t AskInstall = (1u << aiOnProgramStart) | (1u << aiOnProgramEnd);
  uint8_t NotificationStyle = nsBalloonHint;
  uint8_t TrayVisible = tvOnUserInteractionRequired;
  bool ClientAutoStart = true;

  bool AskInstallHas(TSettings_AskInstallOption o) const { return (AskInstall >> o) & 1u; }
  void SetDefaults();
  // Defaults first; no object: the defaults. Any member of an unusable type,
  // or a missing "AskInstall", sets the defaults again (no partial results).
  // False when an object was given whose members cannot be read (a missing
  // "AskInstall" is no such failure: it stands for the defaults).
  bool LoadFromSuperObject(const JsonObject* obj);
  JsonObject SaveToSuperObject() const;
  bool operator==(const TUpdateSettings&) const = default;
};

TUpdateSettings GetUpdateSettingsDefaults();

// The place of one of the update system's files in the "Update" folder.
std::filesystem::path UpdateFolderFile(std::u16string_view name);
// One of the update system's small records in the "Update" folder (read
// within kUpdateRecordLimits): its object, or none when it is missing; an
// unreadable file, or one that holds no JSON object, is traced as damaged
// and read as missing.
std::optional<JsonObject> LoadUpdateFolderFile(std::u16string_view name);
// The trace line for a file whose object could not be read as its record.
void TraceDamagedUpdateFile(std::u16string_view name);
// Reads a record of the "Update" folder through `load` (the record's
// LoadFromSuperObject, given the file's object or none for a missing,
// unreadable or damaged file); a false answer of `load` is traced.
void LoadUpdateRecord(std::u16string_view name, const std::function<bool(const JsonObject*)>& load);

// Reads "Settings.json" (missing, unreadable or damaged: the defaults; an
// unreadable or damaged file with a trace line); with read_autostart,
// ClientAutoStart is then taken from the autostart entry.
void LoadUpdateSettings(bool read_autostart, TUpdateSettings& settings);
// With write_autostart, first the autostart entry (failures swallowed, the
// record's ClientAutoStart says what holds); then the file. Throws
// platform::FileError when the file cannot be written.
void SaveUpdateSettings(TUpdateSettings& settings, bool write_autostart);
// ClientAutoStart := the Run value exists and equals the autostart command
// exactly (letter case counts).
void ReadClientAutostart(TUpdateSettings& settings);
// Writes or deletes the Run value as ClientAutoStart says and sets
// ClientAutoStart to what holds afterwards.
void WriteClientAutostart(TUpdateSettings& settings);

// "LastUpdateCheck" (machine), 0 when missing or unreadable.
double GetLastUpdateCheck();
// Whether an automatic check is due at `now` after the check at `last`
// (date-times; 0 = never).
bool IsIntervalCheckDue(const TUpdateSettings& settings, double now, double last);
// The same with the local clock and GetLastUpdateCheck.
bool IsIntervalCheckDue(const TUpdateSettings& settings);

// ---- Proxy ----

// The proxy settings. The credentials are cleared from memory when the record
// is cleared or destroyed; they are never traced.
struct TProxySettings {
  bool UseProxy = false;
  std::u16string Address;
  int32_t Port = 0;
  bool UseProxyAuth = false;
  std::u16string Username;
  std::u16string Password;

  TProxySettings() = default;
  TProxySettings(const TProxySettings&) = default;
  TProxySettings& operator=(const TProxySettings&) = default;
  ~TProxySettings();

  // A record filled from a JSON object (the client's proxy message).
  static TProxySettings Create(const JsonObject* obj);
  void Clear();
  // False (and cleared) when an object was given whose members cannot be
  // read.
  bool LoadFromSuperObject(const JsonObject* obj);
  JsonObject SaveToSuperObject() const;
  // The proxy server as host[:port] (lower case, trimmed, without "http://").
  std::u16string GetProxyServer() const;
};

// Overwrites the text's characters before it is emptied.
void SecureClear(std::u16string& text);
void SecureClear(std::string& text);

// The key of the proxy texts: the setting "ProxyCipherKey", by default the
// key the files have always been written with.
std::string ProxyCipherKey();
// Code page 1252 bytes of the text, enciphered, as upper-case hex pairs.
std::u16string EncipherProxyText(std::u16string_view text);
std::u16string EncipherProxyText(std::u16string_view text, std::string_view key);
// The reverse; a pair that is not hexadecimal counts as 0, an odd last
// character is ignored.
std::u16string DecipherProxyText(std::u16string_view text);
std::u16string DecipherProxyText(std::u16string_view text, std::string_view key);

// "ProxySettings.json": missing or damaged yields cleared settings (a damaged
// file with a trace line). The file is written with mode 0600.
void LoadProxySettings(TProxySettings& proxy);
void SaveProxySettings(const TProxySettings& proxy);

}  // namespace velta::update
