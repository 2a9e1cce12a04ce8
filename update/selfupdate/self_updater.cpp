#include "update/selfupdate/self_updater.h"

#include <cxxabi.h>
#include <stdlib.h>

#include <sstream>
#include <thread>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "update/shared/folder_handles.h"
#include "update/shared/update_json.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

namespace velta::selfupdate {

namespace fs = std::filesystem;
using platform::TServiceAdmin;

namespace {

bool Exists(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

fs::path RunFolder() {
  const char* v = std::getenv("VELTA_RUN_DIR");
  return (v != nullptr && *v != '\0') ? fs::path(v) : fs::path("/run/velta");
}

std::chrono::milliseconds SecondsSetting(std::u16string_view name, int32_t def) {
  int32_t v = update::ReadUpdateOptionInteger(name, def);
  if (v <= 0) v = def;
  return std::chrono::seconds(v);
}

std::string ClassName(const std::exception& e) {
  int status = 0;
  char* d = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && d != nullptr) ? d : typeid(e).name();
  ::free(d);
  return name;
}

}  // namespace

std::unique_ptr<platform::ServiceManager> MakeServiceManager() {
  const std::string root = platform::folders::Root().string();
  const std::string kind = platform::Utf16ToUtf8(update::ReadUpdateOptionString(u"ServiceManager", u"pidfile"));
  if (kind == "systemd") {
    platform::SystemdServiceManager::Options o;
    o.user = platform::Utf16ToUtf8(update::ReadUpdateOptionString(u"ServiceUser", u"velta-update"));
    o.arguments = {"--foreground", "--root", root};
    return std::make_unique<platform::SystemdServiceManager>(o);
  }
  platform::PidFileServiceManager::Options o;
  o.descriptor_folder = platform::folders::Root() / "services";
  o.run_folder = RunFolder();
  // The service detaches itself and its starter ends once it is ready.
  o.arguments = {"--root", root};
  return std::make_unique<platform::PidFileServiceManager>(o);
}

// ---------------------------------------------------------------------------

TServiceUpdater::TServiceUpdater(std::string service_name, fs::path exe_path, fs::path exe_path_temp,
                                 platform::ServiceManager& manager)
    : fServiceName(std::move(service_name)),
      fServiceExePath(std::move(exe_path)),
      fServiceExePathTemp(std::move(exe_path_temp)),
      fManager(manager) {}

namespace {

// The result for the service's next start; a failure to write it is only
// reported to `errors`.
void WriteResult(const fs::path& file, bool ok, const std::string& message, std::ostream& errors) {
  if (file.empty()) return;
  try {
    update::JsonObject o = update::JsonObject::object();
    o["Result"] = ok;
    o["Message"] = message;
    update::SaveSuperObjectToFile(o, file, true, false, 0600);
  } catch (const std::exception& e) {
    errors << "The result could not be written to \"" << file.string() << "\": " << e.what() << "\n";
  }
}

void WriteFailure(const fs::path& file, const std::string& message, std::ostream& errors) {
  WriteResult(file, false, message, errors);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool TServiceUpdater::Update(std::ostream& errors) {
  std::ostringstream why;
  const bool ok = UpdateService(why);
  errors << why.str();
  return ok;
}

bool TServiceUpdater::UpdateService(std::ostringstream& errors) {
  if (!Exists(fServiceExePathTemp)) {
    errors << "The new program file \"" << fServiceExePathTemp.string() << "\" does not exist.\n";
    WriteFailure(ResultFile, Trimmed(errors.str()), errors);
    return false;
  }
  TServiceAdmin admin(fServiceName, fServiceExePath, fManager);
  admin.SetWaitTimeout(wait_timeout);
  const bool was_running = admin.IsInstalled() && admin.IsRunning();
  const bool had_program = Exists(fServiceExePath);

  bool stopped = false;
  if (!admin.ReplaceExe(fServiceExePathTemp, &stopped)) {
    errors << admin.LastErrorMessageFull() << "\n";
    WriteFailure(ResultFile, Trimmed(errors.str()), errors);
    // The old program is untouched: bring the service back as it was.
    if (was_running && !admin.IsRunning() && !admin.Start()) {
      errors << admin.LastErrorMessageFull() << "\n";
    }
    return false;
  }

  // The new program finds its success when it starts; a failure below
  // overwrites it before the old program starts again.
  WriteResult(ResultFile, true, "", errors);
  bool result = true;
  if (!admin.IsInstalled()) {
    result = admin.Install();
    if (!result && (admin.Errors() & platform::seFileNotFound) != 0) {
      errors << "The service \"" << fServiceName
             << "\" is not installed and its program did not exist before the update: the "
                "program is in place, the service is neither installed nor started.\n";
    }
  }
  if (result) result = admin.Start();

  if (!result && (stopped || had_program)) {
    if (admin.LastErrorMessageFull().empty()) {
      errors << "The new program \"" << fServiceExePath.string() << "\" did not keep running.";
    }
    errors << admin.LastErrorMessageFull() << "\n";
    WriteFailure(ResultFile, Trimmed(errors.str()) + " The old program was put back.", errors);
    // The new program does not run: put the old one back, whether or not
    // this update stopped the service (a process that runs it runs the old
    // program), and start it again when it was stopped here. The new file
    // stays where the service left it.
    if (stopped && admin.GetStateCode() != platform::kServiceStopped) admin.Stop();
    const bool restored = admin.RestoreExe();
    if (!restored || (stopped && !admin.Start())) errors << admin.LastErrorMessageFull() << "\n";
    // The old program is in place again: its second copy is not needed.
    if (restored) update::RemoveFileIn(platform::BackupPathOf(fServiceExePath));
    return false;
  }
  if (!result && !admin.LastErrorMessageFull().empty()) errors << admin.LastErrorMessageFull() << "\n";
  if (!result) WriteFailure(ResultFile, Trimmed(errors.str()), errors);

  // The new file has been consumed; a failure to delete it is ignored (a
  // link is removed as a link). Both go through the handles of their
  // folders, never through a link in a folder's place.
  update::RemoveFileIn(fServiceExePathTemp);
  // The new program runs: the old one is not needed any more.
  if (result) update::RemoveFileIn(platform::BackupPathOf(fServiceExePath));
  return result;
}

// ---------------------------------------------------------------------------

TClientUpdater::TClientUpdater(fs::path client_path, fs::path client_path_temp, std::string started_by_user_param)
    : fClientPath(std::move(client_path)),
      fClientPathTemp(std::move(client_path_temp)),
      fStartedByUserParam(std::move(started_by_user_param)) {}

bool TClientUpdater::Update(std::ostream& errors) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  while (Exists(fClientPathTemp)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      timed_out = true;
      errors << "The file \"" << fClientPathTemp.string() << "\" is still there after "
             << std::chrono::duration_cast<std::chrono::seconds>(timeout).count()
             << " s; the client is started as it is.\n";
      break;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(poll, deadline - now));
  }
  try {
    platform::StartDetachedProcess(fClientPath, SplitParameters(fStartedByUserParam));
  } catch (const platform::ProcessError& e) {
    errors << e.what() << "\n";
    return false;
  }
  return !timed_out;
}

std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(cur);
  return words;
}

int RunUpdaterCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors) {
  try {
    const auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    const std::string command = arg(0);
    if (command == "-service") {
      // The installation's folders, which the program's folder lies in.
      update::InitUpdatePaths(update::UpdatePaths(), u"");
      auto manager = MakeServiceManager();
      TServiceUpdater updater(arg(1), arg(2), arg(3), *manager);
      updater.wait_timeout = SecondsSetting(u"ServiceWaitTimeout", 120);
      updater.ResultFile = platform::folders::UpdateDir() / platform::Utf16ToUtf8(update::kSelfUpdateResultFile);
      return updater.Update(errors) ? kExitOk : kExitFailed;
    }
    if (command == "-client") {
      TClientUpdater updater(arg(1), arg(2), arg(3));
      updater.timeout = SecondsSetting(u"ClientUpdateTimeout", 600);
      return updater.Update(errors) ? kExitOk : kExitFailed;
    }
    return kExitOk;
  } catch (const std::exception& e) {
    out << ClassName(e) << ": " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace velta::selfupdate
