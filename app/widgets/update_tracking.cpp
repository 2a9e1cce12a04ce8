#include "app/widgets/update_tracking.h"

#include <QProcess>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "design/registry_helpers.h"
#include "platform/folders.h"

namespace velta::app {

namespace {
constexpr std::u16string_view kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::u16string_view kAutostartValue = u"Velta Update";
}  // namespace

bool UpdateSettingsHas2(const TTrackingSettings& s) {
  return s.AllowCheckForUpdates == 2 || s.AllowDownload == 2 || (s.AskInstall & 0x01) != 0 ||
         (s.AskInstall & 0x08) != 0;
}

bool UpdateSettingsHas1(const TTrackingSettings& s) {
  return s.AllowCheckForUpdates == 1 || s.AllowDownload == 1 || (s.AskInstall & 0x02) != 0 ||
         (s.AskInstall & 0x04) != 0;
}

std::filesystem::path GetUpdateClientPath() {
  return platform::folders::InstallDir() / kUpdateClientFile;
}

TTrackingSettings LoadTrackingSettings(bool readAutostart) {
  TTrackingSettings s;
  try {
    std::ifstream in(platform::folders::UpdateDir() / "Settings.json", std::ios::binary);
    if (in) {
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      const auto j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_object() && j.contains("AskInstall") && j["AskInstall"].is_array()) {
        TTrackingSettings r;
        auto integer = [&](const char* key) -> uint8_t {
          const auto it = j.find(key);
          if (it == j.end()) return 0;
          if (!it->is_number_integer()) throw std::runtime_error("not an integer");
          return static_cast<uint8_t>(it->get<int64_t>() & 0xFF);
        };
        r.AllowCheckForUpdates = integer("AllowCheckForUpdates");
        r.AllowDownload = integer("AllowDownload");
        r.AskInstall = 0;
        for (const auto& e : j["AskInstall"]) {
          if (!e.is_number_integer()) continue;
          const int bit = static_cast<int>(e.get<int64_t>() & 0xFF);
          if (bit >= 0 && bit <= 7) r.AskInstall |= static_cast<uint8_t>(1u << bit);
        }
        const auto it = j.find("ClientAutoStart");
        r.ClientAutoStart = it != j.end() && it->is_boolean() && it->get<bool>();
        s = r;
      }
    }
  } catch (...) {
    s = TTrackingSettings{};
  }
  if (readAutostart) {
    std::u16string command;
    const std::u16string expected =
        u"\"" + GetUpdateClientPath().u16string() + u"\" -autostart";
    try {
      s.ClientAutoStart = design::RegReadString(design::RootKey::Machine, kRunKey, command,
                                                kAutostartValue) &&
                          command == expected;
    } catch (...) {
      s.ClientAutoStart = false;
    }
  }
  return s;
}

TUpdateTracking::TUpdateTracking(QString programPath, Launcher launcher)
    : program_path_(std::move(programPath)), launcher_(std::move(launcher)) {
  if (!launcher_) {
    launcher_ = [](const QString& program, const QStringList& args) {
      return QProcess::startDetached(program, args);
    };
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
  if (!std::filesystem::is_regular_file(client, ec)) return;
  launcher_(QString::fromStdU16String(client.u16string()), {event, program_path_});
}

}  // namespace velta::app
