// The update service end to end: the real Veltasvc checks, downloads and
// installs an update of 200 files (20 MB) from the loopback server; the
// service's processor use while it is idle; and how long an idle service
// takes to answer a status request.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "update/service/ipc_message.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

// Runs the service program as a child process and talks to it as a client over message slots. An
// iteration builds its own Installation, starts the service, measures and stops it again.
// Installation must exist before StartService, because the child learns the slot and run
// directories from the environment it inherits. The update cases report times they take themselves
// with a steady clock, while the idle cases put their results into counters.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace velta::update;
using namespace std::chrono_literals;

// env must stay the first member: slots and run take their directories from it during
// initialisation, and are destroyed before it.
struct Installation {
  testing::UpdateEnv env;
  velta::testing::ScopedEnv slots{"VELTA_MAILSLOT_DIR", (env.dir() / "slots").string()};
  velta::testing::ScopedEnv run{"VELTA_RUN_DIR", (env.dir() / "run").string()};
  Installation() {
    fs::create_directories(env.dir() / "slots");
    fs::create_directories(env.root() / "bin");
    velta::platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(env.root() / "bin"));
    InitUpdatePaths(UpdatePaths(), u"");
  }
};

pid_t StartService(const Installation& inst) {
  const std::string root = inst.env.root().string();
  // posix_spawn wants pointers to non-const characters and a closing nullptr. root is a named
  // local because argv points into it until the spawn is done.
  std::vector<char*> argv = {const_cast<char*>(VELTA_SERVICE_PROGRAM), const_cast<char*>("--foreground"),
                             const_cast<char*>("--root"), const_cast<char*>(root.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  // The service counts as started once its ready marker exists. The wait ends after 1000 rounds of
  // 10 ms, about 10 s, and the pid is returned in that case too.
  for (int i = 0; i < 1000 && !fs::exists(velta::platform::ServiceReadyMarker("Veltasvc")); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  return pid;
}

// Blocks until the child has ended and is reaped. The callers' Installation is still alive here,
// so its directories outlast the service.
void StopService(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Returns true when a message of the wanted type arrives, and false on one of the three error
// types or when the limit has passed. The rest of a batch is dropped with b once a message decides
// the result, so a caller must wait for types in the order they come.
bool WaitFor(TUpdateIPCNode& n, int32_t type, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<TIPCMessage> b;
    n.GetMessages(b);
    for (const auto& m : b) {
      if (m.MessageType == type) return true;
      if (m.MessageType == ipcErrorFileCheck || m.MessageType == ipcErrorDownload || m.MessageType == ipcErrorInstall) {
        return false;
      }
    }
    // Sleeps only after an empty batch, so that waiting messages are read without delay; the pause
    // can add about 1 ms to a measured time.
    if (b.empty()) std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Arg: 1 = foreground (direct) download, 0 = background transfer.
void BM_CheckDownloadInstall200Files(benchmark::State& state) {
  const bool foreground = state.range(0) != 0;
  for (auto _ : state) {
    Installation inst;
    testing::UpdateSite site(inst.env.dir() / "site");
    std::string content(100000, '\0');
    // The fixed start value gives the same bytes in every run. x runs on from file to file, so the
    // files differ from one another. It must not start at zero, since the shifts and xors would
    // then yield only zeros.
    uint64_t x = 88172645463325252ull;
    for (int f = 0; f < 200; ++f) {
      for (char& ch : content) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        ch = static_cast<char>(x);
      }
      site.AddFile("file" + std::to_string(f) + ".bin", content);
    }
    site.Publish();
    const pid_t pid = StartService(inst);
    TUpdateIPCNode client(std::u16string(kClientSlotName), false);
    client.SetDefaultRecipient(std::u16string(kServiceSlotName));
    client.SetPollInterval(1);
    client.SendText(ipcSetIPAddress, velta::platform::Utf8ToUtf16(site.Address()));
    client.SendText(ipcSetPrograms, u"VT,");
    client.SendByte(ipcSetForegroundDownload, foreground ? 1 : 0);
    // The clock starts after the site, the service start and the settings, and before the request
    // is sent. It therefore covers the check, the download, the installation and the messages
    // between them.
    const auto t0 = std::chrono::steady_clock::now();
    client.SendType(ipcStartFileCheck);
    bool ok = WaitFor(client, ipcUpdateInstallable, 120s);
    // The installation is requested only after the service has reported the update as installable;
    // a failed first wait leaves ok false and skips it.
    if (ok) {
      client.SendType(ipcStartInstall);
      ok = WaitFor(client, ipcInstallDone, 120s);
    }
    const auto t1 = std::chrono::steady_clock::now();
    // Stopping comes after t1, so the shutdown is not counted, and before the test of ok, so the
    // break leaves no child running.
    StopService(pid);
    if (!ok) {
      state.SkipWithError("the update did not complete");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
// With manual time only the value given to SetIterationTime counts, which keeps the setup inside
// the loop out of the result.
BENCHMARK(BM_CheckDownloadInstall200Files)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Bytes the process has written through system calls (wchar of /proc/<pid>/io).
double WrittenMegabytes(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  // Reads pairs of a name and a number. Extraction stops at white space, so the colon stays part
  // of the key. If the file can't be read or has no such key, the result is 0.
  while (f >> key >> value) {
    if (key == "wchar:") return static_cast<double>(value) / 1e6;
  }
  return 0;
}

// The same update of 200 files with the service log empty (Arg 0) or at its
// cap of 100000 lines (Arg 1, about 9 MB) when the service starts.
void BM_UpdateWithTheServiceLog(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  double written = 0;
  for (auto _ : state) {
    Installation inst;
    testing::UpdateSite site(inst.env.dir() / "site");
    std::string content(100000, '\0');
    uint64_t x = 88172645463325252ull;
    for (int f = 0; f < 200; ++f) {
      for (char& ch : content) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        ch = static_cast<char>(x);
      }
      site.AddFile("file" + std::to_string(f) + ".bin", content);
    }
    site.Publish();
    // The log has to be in place before StartService, as the case is about what the service finds
    // when it starts.
    const fs::path log = PathFromText(UpdatePaths().LogDir) / "KRM.Update.Service.log";
    fs::create_directories(log.parent_path());
    if (full) {
      std::string text;
      // A line takes 85 bytes plus the digits of i, at most 90, so the 100000 lines come to just
      // under 9 MB and fit without reallocation.
      text.reserve(9500000);
      for (int i = 0; i < 100000; ++i) {
        text += "15.12.2026 00:00:00:\t(4242)\t\tTDLProgramCollection.Reduce: an older line of the log " +
                std::to_string(i) + "\r\n";
      }
      // The temporary stream is closed at the end of this statement, so the whole text is handed
      // over before the service starts.
      std::ofstream(log, std::ios::binary) << text;
    }
    const pid_t pid = StartService(inst);
    TUpdateIPCNode client(std::u16string(kClientSlotName), false);
    client.SetDefaultRecipient(std::u16string(kServiceSlotName));
    client.SetPollInterval(1);
    client.SendText(ipcSetIPAddress, velta::platform::Utf8ToUtf16(site.Address()));
    client.SendText(ipcSetPrograms, u"VT,");
    // Taken after the start, so that what the service wrote while coming up is subtracted below.
    const double w0 = WrittenMegabytes(pid);
    const auto t0 = std::chrono::steady_clock::now();
    client.SendType(ipcStartFileCheck);
    bool ok = WaitFor(client, ipcUpdateInstallable, 120s);
    if (ok) {
      client.SendType(ipcStartInstall);
      ok = WaitFor(client, ipcInstallDone, 120s);
    }
    const auto t1 = std::chrono::steady_clock::now();
    // Must be read before StopService, because the /proc entry is gone once the child is reaped.
    written = WrittenMegabytes(pid) - w0;
    StopService(pid);
    if (!ok) {
      state.SkipWithError("the update did not complete");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["written_MB"] = written;
}
BENCHMARK(BM_UpdateWithTheServiceLog)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Gives user plus system time. The program name stands in parentheses and may itself hold spaces
// or parentheses, so fields are counted from the last ')'. Skipping two characters lands on field
// 3, and fields 14 and 15 are the two times in clock ticks: 30 and 20 ticks at 100 per second make
// 0.5 s.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  const size_t p = s.rfind(')');
  std::istringstream in(s.substr(p + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_IdleCpu10s(benchmark::State& state) {
  for (auto _ : state) {
    Installation inst;
    const pid_t pid = StartService(inst);
    // Lets the work of starting up die down before the first reading.
    std::this_thread::sleep_for(1s);
    const double c0 = CpuSeconds(pid);
    std::this_thread::sleep_for(10s);
    const double c1 = CpuSeconds(pid);
    StopService(pid);
    // The share over the ten seconds between the readings: 0.05 s of processor time gives 0.5
    // percent.
    state.counters["cpu_percent_of_one_core"] = (c1 - c0) / 10.0 * 100.0;
  }
}
BENCHMARK(BM_IdleCpu10s)->Iterations(1)->Unit(benchmark::kSecond);

// 200 status requests to an idle service, each after a pause of 0 to 30 ms
// (so that the service is asleep when it arrives): the time from the send to
// the answer's arrival, median and 95th percentile.
void BM_IdleStatusAnswer(benchmark::State& state) {
  for (auto _ : state) {
    Installation inst;
    {
      TUpdateSettings s;
      s.AllowCheckForUpdates = acOnRequest;
      // Saved once Installation has set the paths and before the service starts, so the setting is
      // there when it comes up.
      SaveUpdateSettings(s, false);
    }
    const pid_t pid = StartService(inst);
    TUpdateIPCNode client(std::u16string(kClientSlotName), false);
    client.SetDefaultRecipient(std::u16string(kServiceSlotName));
    client.SetPollInterval(1);
    // A fixed seed repeats the same pauses in every run.
    std::mt19937 rng(7);
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
      const auto t0 = std::chrono::steady_clock::now();
      if (!client.SendType(ipcGetStatus)) break;
      bool got = false;
      // Other message types are passed over. Each request has 5 s to be answered, and the 100 us
      // sleep limits how finely the arrival is seen.
      while (!got && std::chrono::steady_clock::now() - t0 < 5s) {
        std::vector<TIPCMessage> b;
        client.GetMessages(b);
        for (const auto& m : b) got = got || m.MessageType == ipcStatus;
        if (!got) std::this_thread::sleep_for(100us);
      }
      if (!got) break;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    StopService(pid);
    // Either break above leaves fewer than 200 times, so this one test catches both a failed send
    // and a missing answer.
    if (ms.size() != 200) {
      state.SkipWithError("a status request was not answered");
      return;
    }
    std::sort(ms.begin(), ms.end());
    // Of 200 sorted times, index 100 is the upper of the two middle values and index 190 has 190
    // values before it.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  }
}
BENCHMARK(BM_IdleStatusAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
