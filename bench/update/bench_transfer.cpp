// Messages through the service's slot from another process, and the direct
// download of a large file from the loopback HTTP server (throughput and the
// process's peak memory, which must not grow with the file).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "update/service/download_manager.h"
#include "update/service/ipc_message.h"
#include "update/service/testing/http_test_server.h"
#include "update/shared/tests/update_env.h"

// posix_spawn takes the child's environment as an argument, and POSIX leaves this declaration to
// the program.
extern char** environ;

namespace {

using namespace velta::update;

// Each iteration starts one client that sends n messages and polls the slot until n have arrived,
// so process start and exit are part of the measured time.
void BM_MessagesFromAnotherProcess(benchmark::State& state) {
  velta::testing::TempDir dir;
  // The child inherits this variable through environ, so it has to be set before the spawn.
  velta::testing::ScopedEnv slots("VELTA_MAILSLOT_DIR", (dir / "s").string());
  TUpdateIPCNode service(std::u16string(kServiceSlotName), true);
  service.SetPollInterval(1);
  const long n = state.range(0);
  for (auto _ : state) {
    std::vector<std::string> args = {VELTA_UPDATE_CLIENT, "send", "ipcGetStatus", "--repeat", std::to_string(n)};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must be complete before this loop and
    // stay unchanged until the spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the client");
      return;
    }
    long got = 0;
    std::vector<TIPCMessage> list;
    // The deadline ends the polling when messages fail to arrive; the count check below then
    // reports the error instead of the loop hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got < n && std::chrono::steady_clock::now() < end) {
      list.clear();
      if (service.GetMessages(list)) {
        got += static_cast<long>(list.size());
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    int status = 0;
    // Reaps the child, so repeated iterations leave no zombie processes behind.
    waitpid(pid, &status, 0);
    if (got != n) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// Real time is used because the sending happens in another process and the receiver sleeps between
// polls; this thread's CPU time would miss both.
BENCHMARK(BM_MessagesFromAnotherProcess)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectDownload(benchmark::State& state) {
  testing::UpdateEnv env;
  testing::HttpTestServer server;
  // The argument is in MiB: 100 << 20 is 104,857,600 bytes.
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  testing::HttpTestServer::Resource r;
  r.generated_size = size;
  server.Add("/update/big.zlf", r);
  server.Start();
  InitUpdatePaths(UpdatePaths(), velta::platform::Utf8ToUtf16(server.HostAndPath("/update")));
  const auto temp = PathFromText(UpdatePaths().TempDownloadDir);
  for (auto _ : state) {
    TUpdateFileList list;
    list.Add(TUpdateFile::Create(BuildUpdateURL(u"big.zlf"), TextFromPath(temp / "big"), fsCheck_NeedsUpdate,
                                 TextFromPath(temp / "big.zlf")));
    TDownloadManager dm(&list);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false, ok = false;
    // Success sets both flags and an error sets only ended, so the waiting thread can tell the two
    // apart after one wake-up.
    dm.OnDone = [&](TDownloadManager&) {
      std::lock_guard<std::mutex> g(m);
      ended = ok = true;
      cv.notify_all();
    };
    dm.OnError = [&](TUpdateError) {
      std::lock_guard<std::mutex> g(m);
      ended = true;
      cv.notify_all();
    };
    dm.SetForeground(true);
    dm.Download(jtDownload, "Download", "", static_cast<int64_t>(size));
    std::unique_lock<std::mutex> l(m);
    // The predicate covers a download that ends before the wait begins, as well as spurious
    // wake-ups.
    cv.wait(l, [&] { return ended; });
    // The size is read only after a success, since file_size throws when the file does not exist.
    if (!ok || std::filesystem::file_size(temp / "big.zlf") != size) {
      state.SkipWithError("download failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
  rusage ru{};
  // On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the peak since the
  // process started, so cases run earlier in the same process count too.
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DirectDownload)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
