// Tells the update client that this program has started and, at the end of
// the run, that it has closed, so that the client can offer updates then.
// The client is started with an argument list (never through a shell): the
// event switch and the full path of the running program. A missing client
// file makes both events silent.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace velta::app {

// The update client's program file in the install folder.
inline constexpr const char* kUpdateClientFile = "Veltaupdate";

// The fields of the user's update settings that decide whether the client is
// told (ordinals as "Settings.json" stores them; AskInstall is a bit set).
struct TTrackingSettings {
  uint8_t AllowCheckForUpdates = 2;  // acAutoOnSystemStart
  uint8_t AllowDownload = 2;         // adAutoAlways
  uint8_t AskInstall = 6;            // aiOnProgramStart, aiOnProgramEnd
  bool ClientAutoStart = true;
};

bool UpdateSettingsHas1(const TTrackingSettings& s);
bool UpdateSettingsHas2(const TTrackingSettings& s);

// Reads "Settings.json" of the update folder; a missing, unreadable or
// incomplete file gives the defaults. With readAutostart the client's
// autostart entry replaces ClientAutoStart.
TTrackingSettings LoadTrackingSettings(bool readAutostart);

std::filesystem::path GetUpdateClientPath();

class TUpdateTracking {
 public:
  // Starts a program detached with an argument list; true when started.
  using Launcher = std::function<bool(const QString& program, const QStringList& args)>;

  explicit TUpdateTracking(QString programPath, Launcher launcher = {});

  // Sends "-started" when the settings ask for more than manual use.
  void StartTracking(const TTrackingSettings& settings);
  // Sends "-closed" only when "-started" was sent.
  void StopTracking();
  bool Started() const { return started_; }

 private:
  void SendTrackingEvent(const QString& event);

  QString program_path_;
  Launcher launcher_;
  bool started_ = false;
};

}  // namespace velta::app
