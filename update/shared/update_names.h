// Every program, folder, file, key and value name of the update system, in
// one place. Program names carry no ".exe" on this platform.
#pragma once

#include <string_view>

namespace velta::update {

// Programs of the installation.
inline constexpr std::u16string_view kUpdateClientProgram = u"Veltaupdate";
inline constexpr std::u16string_view kServiceProgram = u"Veltasvc";
inline constexpr std::u16string_view kSelfUpdaterProgram = u"Veltaselfup";
inline constexpr std::u16string_view kMainProgram = u"Veltaplan";
inline constexpr std::u16string_view kStartProgram = u"Veltastart";

// Folders. "[WinDir]" and "[WinSysDir]" of update scripts name sandbox
// folders below the installation root, never the system's own folders.
inline constexpr std::u16string_view kSharedFolder = u"Velta Shared";
inline constexpr std::u16string_view kUpdateFolder = u"Update";
inline constexpr std::u16string_view kDownloadTempFolder = u"DownloadTemp";
inline constexpr std::u16string_view kLogsFolder = u"Logs";
inline constexpr std::u16string_view kDefaultInstallFolder = u"Velta Haltwerk AG";
inline constexpr std::u16string_view kProgramFilesFolder = u"programs";
inline constexpr std::u16string_view kWindowsSandboxFolder = u"sandbox/windows";
inline constexpr std::u16string_view kSystemSandboxFolder = u"sandbox/windows/system";

// Files of the "Update" folder.
inline constexpr std::u16string_view kSettingsFile = u"Settings.json";
inline constexpr std::u16string_view kProxySettingsFile = u"ProxySettings.json";
inline constexpr std::u16string_view kBitsJobFile = u"BITSJob.json";
inline constexpr std::u16string_view kUpdateJobFile = u"UpdateJob.json";
inline constexpr std::u16string_view kStateFile = u"State.json";
// Written by the self-updater when it could not replace the service's
// program ("Result", "Message"); read and removed by the service at its next
// start.
inline constexpr std::u16string_view kSelfUpdateResultFile = u"SelfUpdate.json";

// Logs in the shared "Logs" folder.
inline constexpr std::u16string_view kServiceLogFile = u"KRM.Update.Service.log";
inline constexpr std::u16string_view kUpdateLogFile = u"KRM.Update.log";

// Licence terms, packed on the server and unpacked.
inline constexpr std::u16string_view kLicensePackedGerman = u"License_deCH_rtf.zlf";
inline constexpr std::u16string_view kLicensePackedEnglish = u"License_enUK_rtf.zlf";
inline constexpr std::u16string_view kLicenseGerman = u"License_deCH.rtf";
inline constexpr std::u16string_view kLicenseEnglish = u"License_enUK.rtf";

// Update server.
inline constexpr std::u16string_view kScriptExtension = u".zml";
inline constexpr std::u16string_view kUserAgent = u"KRM Update";
inline constexpr std::u16string_view kServerPath = u"/update";

// Key store: keys and values.
inline constexpr std::u16string_view kVeltaKey = u"Software\\Velta";
inline constexpr std::u16string_view kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view kUpdateOptionsKey = u"Software\\KRM\\Update";
inline constexpr std::u16string_view kInstallDirValue = u"InstallDir";
inline constexpr std::u16string_view kLanguageValue = u"Language";
inline constexpr std::u16string_view kAutostartValue = u"Velta Update";
inline constexpr std::u16string_view kLastUpdateCheckValue = u"LastUpdateCheck";
inline constexpr std::u16string_view kLastUpdateInstalledValue = u"LastUpdateInstalled";
inline constexpr std::u16string_view kLastRemindValue = u"LastRemind";
inline constexpr std::u16string_view kLicenseReadValue = u"LicenseRead";
inline constexpr std::u16string_view kNoModulesValue = u"NoModules";

// Settings of this platform under kUpdateOptionsKey (machine), each with the
// default that applies when it is missing.
// The key of the proxy texts' cipher (string).
inline constexpr std::u16string_view kProxyCipherKeyValue = u"ProxyCipherKey";
inline constexpr std::u16string_view kDefaultProxyCipherKey = u"GreenKettleSong7";
// Host name of the update server (string), followed by kServerPath.
inline constexpr std::u16string_view kUpdateServerValue = u"UpdateServer";
inline constexpr std::u16string_view kDefaultUpdateServer = u"update.velta.invalid";
// Whether scripts may name "[WinDir]" and "[WinSysDir]" (integer 0 or 1).
inline constexpr std::u16string_view kAllowWindowsFoldersValue = u"AllowWindowsFolders";
// The Windows version that operating-system dependent script entries are
// tested against: platform id (integer; 1 the 9x family, 2 NT) and
// "major.minor.build" (string).
inline constexpr std::u16string_view kWindowsPlatformValue = u"WindowsPlatform";
inline constexpr std::u16string_view kWindowsVersionValue = u"WindowsVersion";
inline constexpr int kDefaultWindowsPlatform = 2;
inline constexpr std::u16string_view kDefaultWindowsVersion = u"10.0.0";
// Largest unpacked update script in bytes (integer).
inline constexpr std::u16string_view kMaxScriptSizeValue = u"MaxScriptSize";
inline constexpr int kDefaultMaxScriptSize = 64 * 1024 * 1024;

}  // namespace velta::update
