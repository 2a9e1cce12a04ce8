// Helpers of the tests that run the real Veltasvc: a private installation
// with its own slot and run folders, the service process (optionally with
// its install folder on a small file system of its own), and the test's side
// of the message protocol.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "platform/testing/child_process.h"
#include "platform/testing/work_watch.h"
#include "platform/text.h"
#include "update/service/ipc_message.h"
#include "update/service/tests/update_site.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_state.h"

extern char** environ;

namespace velta::update::testing {

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A private installation with its own slot and run folders.
struct Installation {
  UpdateEnv env;
  velta::testing::ScopedEnv slots{"VELTA_MAILSLOT_DIR", (env.dir() / "slots").string()};
  velta::testing::ScopedEnv run{"VELTA_RUN_DIR", (env.dir() / "run").string()};
  fs::path install;
  Installation() {
    fs::create_directories(env.dir() / "slots");
    install = env.root() / "bin";
    fs::create_directories(install);
    platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, kInstallDirValue, TextFromPath(install));
    InitUpdatePaths(UpdatePaths(), u"");
  }
  fs::path Shared() const { return PathFromText(UpdatePaths().CommonFilesCustomerDir); }
  fs::path Download() const { return PathFromText(UpdatePaths().TempDownloadDir); }
  fs::path UpdateDir() const { return PathFromText(UpdatePaths().CommonAppDataUpdateDir); }
  fs::path LogPath() const { return PathFromText(UpdatePaths().LogDir) / "KRM.Update.Service.log"; }
  std::string ServiceLog() const { return ReadText(LogPath()); }
};

// Starts a program of the tests (the service, a stand-in of the client),
// its output shown with the test's own (see velta::testing::Child).
inline velta::testing::Child Spawn(const std::vector<std::string>& args) {
  return velta::testing::Child(args, {.shown = true});
}

// Update checks only when the client asks (no check of the service's own
// between the test's steps).
inline void OnRequestOnly() {
  TUpdateSettings s;
  s.AllowCheckForUpdates = acOnRequest;
  SaveUpdateSettings(s, false);
}

// The administrators' module command ("ModuleCommand"): the program and its
// arguments, "%1" standing for the module's file.
inline void SetModuleCommand(const std::vector<std::string>& argv) {
  platform::KeyStore::Open(RootKey::Machine)
      .WriteString(u"Software\\KRM\\Update", u"ModuleCommand", platform::Utf8ToUtf16(nlohmann::json(argv).dump()));
}

// A module command that adds the file of every module it runs, a line each,
// to `log`.
inline void LogModulesTo(const fs::path& log) {
  SetModuleCommand({"/bin/sh", "-c", "echo \"$0\" >> '" + log.string() + "'", "%1"});
}

// The service that runs for this process's installation (its pid file), 0
// when none runs.
inline pid_t RunningService() {
  std::ifstream f(platform::ServicePidFile("Veltasvc"));
  long pid = 0;
  if (!(f >> pid) || pid <= 0) return 0;
  return velta::testing::ProcessRuns(static_cast<pid_t>(pid)) ? static_cast<pid_t>(pid) : 0;
}

// Every wait of these tests for the service (or another process) lasts as
// long as what it waits for gets on with its work, never a fixed span: see
// platform/testing/work_watch.h. A watch of the service follows whichever
// service runs for the installation, one that restarts included.
using velta::testing::WaitWhileWorking;
using velta::testing::WorkWatch;
inline WorkWatch ServiceWatch(std::chrono::milliseconds still) { return WorkWatch(RunningService, still); }

// Waits until the condition holds, for as long as the service gets on.
inline bool WaitWhileServiceWorks(const std::function<bool()>& cond, std::chrono::milliseconds still = 30s) {
  return WaitWhileWorking(ServiceWatch(still), cond);
}

// The service log holds the text (the log may be written a moment after the
// message that follows it has gone out; once the service has stopped, the
// log is whole).
inline bool LogHas(const Installation& inst, const std::string& text, std::chrono::milliseconds still = 10s) {
  return WaitWhileServiceWorks([&] { return inst.ServiceLog().find(text) != std::string::npos; }, still);
}

// Sends `count` datagrams of `bytes` to the socket (blocking while the
// receiver's queue is full); answers how many went out. Only system calls:
// it runs in children forked from a test process that has threads.
inline int SendDatagrams(const fs::path& socket_file, int count, const std::vector<uint8_t>& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_file.c_str(), sizeof a.sun_path - 1);
  const int buf = static_cast<int>(bytes.size() + 4096);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
  int sent = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    for (int i = 0; i < count; ++i) {
      if (::send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) ++sent;
    }
  }
  ::close(fd);
  return sent;
}

// A memory figure of /proc/<pid>/status in bytes ("VmHWM": the peak
// resident memory, "VmRSS": the resident memory now), 0 when unknown.
inline uint64_t StatusMemory(pid_t pid, const std::string& field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}
inline uint64_t PeakMemory(pid_t pid) { return StatusMemory(pid, "VmHWM"); }

// How the install folder of a service was made small.
enum class SmallFolder {
  None,
  OwnFileSystem,  // a tmpfs of its own in a private mount namespace
  FileSizeLimit,  // no namespace here: a limit on the size of each file
};

// The service process.
class Service {
 public:
  explicit Service(const Installation& inst, bool start = true, fs::path program = VELTA_SERVICE_PROGRAM)
      : root_(inst.env.root()), program_(std::move(program)) {
    if (start) Start();
  }
  ~Service() {
    if (process_.pid() > 0) Stop();
  }
  void Start() {
    process_ = Spawn({program_.string(), "--foreground", "--root", root_.string()});
    ASSERT_TRUE(process_.Started()) << process_.Describe();
    WaitReady();
  }
  // Waits for the process to end by itself (a kill point reached), for as
  // long as it gets on with its work; false when it stood still for `still`
  // (it is killed then). The signal that ended it, or -1.
  bool WaitEnd(std::chrono::milliseconds still, int* signal = nullptr) {
    if (!process_.Started()) return false;
    const velta::testing::ChildEnd end = process_.Wait(still);
    if (end.way == velta::testing::ChildEnd::Way::StoodStill) return false;
    if (signal != nullptr) *signal = end.way == velta::testing::ChildEnd::Way::Signalled ? end.signal : -1;
    return true;
  }
  // Starts the service with its install folder `folder` on a file system of
  // `bytes` of its own, holding `seed` (name to content). Without mount
  // namespaces here, every file the service writes is limited to `bytes`
  // instead. The folder as the service sees it is FolderView().
  SmallFolder StartWithSmallFolder(const fs::path& folder, size_t bytes,
                                   const std::map<std::string, std::string>& seed) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return SmallFolder::None;
    // Everything the child needs is made before the fork: the child only
    // makes system calls.
    const std::string uid_map = "0 " + std::to_string(::geteuid()) + " 1\n";
    const std::string gid_map = "0 " + std::to_string(::getegid()) + " 1\n";
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    const std::string folder_text = folder.string();
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, content] : seed) files.emplace_back((folder / name).string(), content);
    const std::string program = VELTA_SERVICE_PROGRAM;
    const std::string root = root_.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--foreground"),
                               const_cast<char*>("--root"), const_cast<char*>(root.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
      };
      char how = 'n';
      if (::unshare(CLONE_NEWNS) == 0) {
        how = 'm';
      } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uid_map) ||
            !put("/proc/self/gid_map", gid_map)) {
          ::_exit(90);
        }
        how = 'm';
      }
      if (how == 'm' && (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         ::mount("tmpfs", folder_text.c_str(), "tmpfs", 0, options.c_str()) != 0)) {
        how = 'n';
      }
      for (const auto& [file, content] : files) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
          ::_exit(94);
        }
        ::close(fd);
      }
      if (how == 'n') {
        // A limit on the size of any file the service writes; writes past it
        // fail with EFBIG instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(91);
        how = 'f';
      }
      if (::write(ready[1], &how, 1) != 1) ::_exit(92);
      ::close(ready[1]);
      ::execve(argv[0], argv.data(), environ);
      ::_exit(93);
    }
    ::close(ready[1]);
    char how = 0;
    const bool told = pid > 0 && ::read(ready[0], &how, 1) == 1;
    ::close(ready[0]);
    process_ = velta::testing::Child::Adopt(pid);
    if (!told) {
      ADD_FAILURE() << "the service could not be prepared: " << process_.Wait();
      return SmallFolder::None;
    }
    folder_ = folder;
    small_ = how == 'm' ? SmallFolder::OwnFileSystem : SmallFolder::FileSizeLimit;
    WaitReady();
    return small_;
  }
  // The install folder as the service sees it.
  fs::path FolderView() const {
    if (small_ != SmallFolder::OwnFileSystem) return folder_;
    return fs::path("/proc/" + std::to_string(pid()) + "/root") / folder_.relative_path();
  }
  // Sends the signal and waits for the end, for as long as the process gets
  // on; its exit code, -1 when it did not end by itself.
  int Stop(int sig = SIGTERM) {
    if (!process_.Started()) return -1;
    const velta::testing::ChildEnd end = process_.Stop(sig);
    if (end.way == velta::testing::ChildEnd::Way::StoodStill) ADD_FAILURE() << "the service " << end;
    return end.ExitCode();
  }
  pid_t pid() const { return process_.pid(); }

 private:
  // The service reads its update files before it is ready, each up to its
  // size cap: under the sanitizers on a loaded machine that takes long. The
  // wait lasts as long as the process gets on with its work (see WorkWatch);
  // it ends when the process has ended or has stood still for 20 s.
  void WaitReady() {
    ASSERT_TRUE(process_.WaitUntil([] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 20s))
        << "the service did not become ready: " << process_.Describe();
  }
  fs::path root_;
  fs::path program_;
  fs::path folder_;
  SmallFolder small_ = SmallFolder::None;
  velta::testing::Child process_;
};

// The test's side of the protocol.
class Client {
 public:
  Client() : node_(std::u16string(kClientSlotName), false) {
    node_.SetDefaultRecipient(std::u16string(kServiceSlotName));
    node_.SetPollInterval(10);
  }
  void Send(int32_t type) { ASSERT_TRUE(node_.SendType(type)); }
  // A send that may find no listener (the result is not asked for).
  void TrySend(int32_t type) { (void)node_.SendType(type); }
  void SendText(int32_t type, const std::string& text) {
    ASSERT_TRUE(node_.SendText(type, platform::Utf8ToUtf16(text)));
  }
  // Collects the messages that arrive within `limit`, or up to one of the
  // type (included): for a message that must not come, and to take what has
  // come already (a limit of 0). A wait for a message that must come is
  // UntilProgressing. Messages that arrived in the same batch after the one
  // of the type are kept for the next call.
  std::vector<TIPCMessage> Until(int32_t type, std::chrono::milliseconds limit) {
    std::vector<TIPCMessage> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (Take(type, got)) return got;
      if (std::chrono::steady_clock::now() >= end) return got;
      std::this_thread::sleep_for(5ms);
    }
  }
  // Collects messages until one of the type arrives, for as long as the
  // service that runs for the installation gets on (see WorkWatch): its
  // work, every message it sends and every change of its progress (action,
  // files and bytes done; asked for every half second) count. It gives up
  // only when the service has stood still for `still`, or none runs. A check
  // or install of many files, or several rounds of check and download one
  // after the other, take whatever time a loaded machine gives them; one
  // that hangs still ends the wait. The progress replies are not among the
  // messages answered.
  std::vector<TIPCMessage> UntilProgressing(int32_t type, std::chrono::milliseconds still = 30s) {
    std::vector<TIPCMessage> got;
    WorkWatch watch = ServiceWatch(still);
    std::string progress;
    auto asked = std::chrono::steady_clock::now();
    while (true) {
      const size_t before = got.size();
      const bool arrived = Take(type, got);
      for (size_t i = before; i < got.size();) {
        if (got[i].MessageType != ipcProgressReply || type == ipcProgressReply) {
          watch.Heard();
          ++i;
          continue;
        }
        std::string now = Text(got[i]);
        if (now != progress) {
          progress = std::move(now);
          watch.Heard();
        }
        got.erase(got.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (arrived || !watch.GetsOn()) return got;
      if (std::chrono::steady_clock::now() - asked >= 500ms) {
        TrySend(ipcGetProgress);
        asked = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  // Asks for the update job and answers its JSON text.
  std::string Job() {
    Send(ipcGetUpdateJob);
    const auto got = UntilProgressing(ipcUpdateJobReply);
    if (got.empty() || got.back().MessageType != ipcUpdateJobReply) return {};
    return Text(got.back());
  }
  static std::string Text(const TIPCMessage& m) { return platform::Utf16ToUtf8(BytesToString(m.Data)); }
  static bool Has(const std::vector<TIPCMessage>& l, int32_t type) {
    for (const auto& m : l) {
      if (m.MessageType == type) return true;
    }
    return false;
  }
  // Prepares the job for the site.
  void Configure(const UpdateSite& site) {
    SendText(ipcSetIPAddress, site.Address());
    SendText(ipcSetPrograms, site.Program() + ",");
  }
  // The same as one job message, which the service also keeps in its file
  // (so that it outlives a service that is killed).
  void ConfigureJob(const UpdateSite& site) {
    TUpdateJob job = GetUpdateCustomerDefaults();
    job.IPAddress = platform::Utf8ToUtf16(site.Address());
    job.Programs = platform::Utf8ToUtf16(site.Program() + ",");
    job.LicensePacked = u"License_enUK_rtf.zlf";
    job.LicenseUnpacked = u"License_enUK.rtf";
    const JsonObject o = job.SaveToSuperObject();
    ASSERT_TRUE(node_.SendJson(ipcSetUpdateJob, &o));
  }
  TUpdateIPCNode& node() { return node_; }

 private:
  // Takes the messages kept from before and those that have arrived, into
  // `got`, up to one of the type; true when that one came (the rest of its
  // batch is kept for the next call).
  bool Take(int32_t type, std::vector<TIPCMessage>& got) {
    std::vector<TIPCMessage> batch = std::move(pending_);
    pending_.clear();
    node_.GetMessages(batch);
    for (size_t i = 0; i < batch.size(); ++i) {
      got.push_back(std::move(batch[i]));
      if (got.back().MessageType == type) {
        pending_.assign(std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                        std::make_move_iterator(batch.end()));
        return true;
      }
    }
    return false;
  }

  TUpdateIPCNode node_;
  std::vector<TIPCMessage> pending_;
};

// Names that an install may leave only while it runs: kept copies and
// temporaries.
inline std::vector<fs::path> Leftovers(const std::vector<fs::path>& folders) {
  std::vector<fs::path> found;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.find(".old-") != std::string::npos || name.find(".tmp-") != std::string::npos) {
        found.push_back(it->path());
      }
    }
  }
  return found;
}

inline std::vector<int32_t> Types(const std::vector<TIPCMessage>& l) {
  std::vector<int32_t> t;
  for (const auto& m : l) t.push_back(m.MessageType);
  return t;
}

// The message types without the progress reports between the steps.
inline std::vector<std::string> Outline(const std::vector<TIPCMessage>& l) {
  std::vector<std::string> out;
  for (const auto& m : l) {
    std::string s(IPCMessageTypeName(m.MessageType));
    if (m.MessageType == ipcStatus && !m.Data.empty()) s += "(" + std::to_string(m.Data[0]) + ")";
    if (m.MessageType == ipcFilesDone || m.MessageType == ipcFilesTotal) continue;
    out.push_back(s);
  }
  return out;
}

// Files of the install folder that the site offers anew: each is "old
// <name>" in the installation and "new <name>" on the site.
inline void OldAndNew(UpdateSite& site, const Installation& inst, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    site.AddFile(n, std::string("new ") + n);
    WriteText(inst.install / n, std::string("old ") + n);
  }
}

// Whether every one of the files is "old <name>" (or "new <name>").
inline bool AllAre(const Installation& inst, const char* version, std::initializer_list<const char*> names) {
  bool all = true;
  for (const char* n : names) all = all && ReadText(inst.install / n) == std::string(version) + " " + n;
  return all;
}

// A copy of the service's program in the install folder (0755), for a test
// whose update replaces it.
inline fs::path CopyServiceProgram(const Installation& inst) {
  const fs::path program = inst.install / "Veltasvc";
  fs::copy_file(VELTA_SERVICE_PROGRAM, program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  return program;
}

inline const std::string kElf = std::string(
                                    "\x7f"
                                    "ELF\x02\x01\x01",
                                    7) +
                                std::string(200, '\x01');

}  // namespace e2e
}  // namespace velta::update::testing
