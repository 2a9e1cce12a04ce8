/*
 * Decides from the user's update settings whether the update client is told of this program's run,
 * and starts it with one event switch per message. LoadTrackingSettings gathers the settings,
 * StartTracking weighs them and records the outcome in started_, and StopTracking relies on that
 * record, so it has to follow StartTracking on the same object. Launches go through launcher_,
 * which the caller can replace.
 */
#include "app/widgets/update_tracking.h"

#include <QProcess>
#include <stdexcept>

#include "platform/folders.h"
#include "platform/registry_helpers.h"
#include "update/shared/update_paths.h"

namespace velta::app {

namespace {
constexpr std::u16string_view kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::u16string_view kAutostartValue = u"Velta Update";
}  // namespace

// Bits 0x01 and 0x08 of AskInstall are tested here, 0x02 and 0x04 in UpdateSettingsHas1; the
// default of 6 (0x02 + 0x04) therefore counts only there.
bool UpdateSettingsHas2(const TTrackingSettings& s) {
  return s.AllowCheckForUpdates == 2 || s.AllowDownload == 2 || (s.AskInstall & 0x01) != 0 ||
         (s.AskInstall & 0x08) != 0;
}

bool UpdateSettingsHas1(const TTrackingSettings& s) {
  return s.AllowCheckForUpdates == 1 || s.AllowDownload == 1 || (s.AskInstall & 0x02) != 0 ||
         (s.AskInstall & 0x04) != 0;
}

std::filesystem::path GetUpdateClientPath() { return platform::folders::InstallDir() / kUpdateClientFile; }

TTrackingSettings LoadTrackingSettings(bool readAutostart) {
  // The update settings as the update system itself reads them.
  TTrackingSettings s;
  try {
    // The folders as the installation's folder provider gives them now (the
    // server address, which reading does not need, stays as it was).
    update::InitUpdatePaths(update::UpdatePaths(), std::u16string(update::UpdatePaths().fIPAddress));
    update::TUpdateSettings u;
    update::LoadUpdateSettings(false, u);
    s.AllowCheckForUpdates = u.AllowCheckForUpdates;
    s.AllowDownload = u.AllowDownload;
    s.AskInstall = u.AskInstall;
    s.ClientAutoStart = u.ClientAutoStart;
  } catch (...) {
    // A throw anywhere above falls back to the defaults, whose values of 2 still make
    // StartTracking send its event.
    s = TTrackingSettings{};
  }
  if (readAutostart) {
    std::u16string command;
    const std::u16string expected = u"\"" + GetUpdateClientPath().u16string() + u"\" -autostart";
    try {
      // The entry counts only when it equals the quoted client path plus the switch exactly;
      // another path or extra arguments read as no autostart.
      s.ClientAutoStart =
          platform::RegReadString(platform::RootKey::Machine, kRunKey, kAutostartValue, command) && command == expected;
    } catch (...) {
      s.ClientAutoStart = false;
    }
  }
  return s;
}

TUpdateTracking::TUpdateTracking(QString programPath, Launcher launcher)
    : program_path_(std::move(programPath)), launcher_(std::move(launcher)) {
  if (!launcher_) {
    launcher_ = [](const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); };
  }
}

void TUpdateTracking::StartTracking(const TTrackingSettings& settings) {
  started_ = false;
  if (UpdateSettingsHas2(settings) || UpdateSettingsHas1(settings) || settings.ClientAutoStart) {
    SendTrackingEvent(QStringLiteral("-started"));
    started_ = true;
  }
}

void TUpdateTracking::StopTracking() {
  if (started_) SendTrackingEvent(QStringLiteral("-closed"));
}

void TUpdateTracking::SendTrackingEvent(const QString& event) {
  std::error_code ec;
  const auto client = GetUpdateClientPath();
  // The error_code overload keeps a failing file check from throwing; it then counts as no client.
  if (!std::filesystem::is_regular_file(client, ec)) return;
  launcher_(QString::fromStdU16String(client.u16string()), {event, program_path_});
}

}  // namespace velta::app
