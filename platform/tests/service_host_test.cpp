/*
 * Covers the command line, the run folder paths and the life of a ServiceHost. Run blocks its
 * caller: it takes a lock, starts the module and hands control to Execute, which loops until the
 * host says it is terminated, and then the module is stopped and the pid and ready files
 * disappear. The signal test therefore puts Run on a second thread and sends signals to its own
 * process, following progress through the files and the module's counters.
 */
#include "platform/service_host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"

namespace velta::platform {
namespace service_host_test {

namespace fs = std::filesystem;

TEST(ServiceHost, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    bool foreground;
    std::string root;
  };
  const Case cases[] = {
      {{}, true, false, ""},
      {{"--foreground"}, true, true, ""},
      {{"--root", "/opt/v", "--foreground"}, true, true, "/opt/v"},
      {{"--root"}, false, false, ""},
      {{"--root", ""}, false, false, ""},
      {{"-foreground"}, false, false, ""},
      {{"--Foreground"}, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = ParseServiceCommandLine(c.args, &error);
    ASSERT_EQ(o.has_value(), c.ok) << ::testing::PrintToString(c.args);
    if (!o) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(o->foreground, c.foreground);
    // An absent root compares as empty. That is unambiguous, because an explicit empty root is
    // rejected.
    EXPECT_EQ(o->root.value_or(fs::path()).string(), c.root);
  }
}

TEST(ServiceHost, RunFolderFiles) {
  {
    // No value means the variable is unset. The inner block ends this override before the next one
    // begins.
    velta::testing::ScopedEnv env("VELTA_RUN_DIR", std::nullopt);
    EXPECT_EQ(ServicePidFile("Veltasvc"), fs::path("/run/velta/Veltasvc.pid"));
  }
  velta::testing::ScopedEnv env("VELTA_RUN_DIR", "/tmp/r");
  EXPECT_EQ(ServicePidFile("Veltasvc"), fs::path("/tmp/r/Veltasvc.pid"));
  EXPECT_EQ(ServiceReadyMarker("Veltasvc"), fs::path("/tmp/r/Veltasvc.ready"));
  EXPECT_EQ(ServiceLockFile("Veltasvc"), fs::path("/tmp/r/Veltasvc.lock"));
}

// Counts what the host asks of it; its loop runs until told to stop.
struct CountingModule : ServiceModule {
  // Atomic because the host's thread changes them while the test thread reads them.
  std::atomic<int> starts{0}, stops{0}, pauses{0}, continues{0}, passes{0};
  bool Start() override { return ++starts, true; }
  void Stop() override { ++stops; }
  // A pause that takes a while: the host says it is paused only once it
  // has returned.
  void Pause() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++pauses;
  }
  bool Continue() override { return ++continues, true; }
  void Execute(ServiceHost& host) override {
    while (!host.Terminated()) {
      host.ProcessRequests();
      ++passes;
      host.Wait(20);
    }
  }
};

TEST(ServiceHost, SignalsPauseContinueAndStop) {
  velta::testing::TempDir tmp;
  velta::testing::ScopedEnv env("VELTA_RUN_DIR", tmp.path().string());
  CountingModule m;
  ServiceHost host("HostTest");
  int rc = -1;
  std::thread t([&] { rc = host.Run(m); });
  // The host runs on its own thread: wait for as long as it gets on.
  auto wait = [](const std::function<bool()>& f) {
    return velta::testing::WaitWhileWorking(::getpid(), f, std::chrono::seconds(10));
  };
  // No signal may be sent before this point: without the host's handling, SIGUSR1 and SIGTERM
  // would end the test process.
  ASSERT_TRUE(wait([] { return fs::exists(ServiceReadyMarker("HostTest")); }));
  // A second host on the same run folder cannot take the lock.
  CountingModule other;
  EXPECT_EQ(ServiceHost("HostTest").Run(other), kServiceExitAlreadyRunning);
  EXPECT_EQ(other.starts, 0);

  ::kill(::getpid(), SIGUSR1);
  ASSERT_TRUE(wait([&] { return host.Paused(); }));
  EXPECT_FALSE(fs::exists(ServiceReadyMarker("HostTest")));
  // The count rises only after the 50 ms sleep, so 1 here proves that Paused() waited for Pause to
  // return.
  EXPECT_EQ(m.pauses, 1);
  ::kill(::getpid(), SIGUSR2);
  // Continue being called and the marker coming back are separate steps, so both are awaited.
  ASSERT_TRUE(wait([&] { return m.continues == 1 && fs::exists(ServiceReadyMarker("HostTest")); }));
  ::kill(::getpid(), SIGTERM);
  t.join();
  // rc is a plain int written by the other thread, readable only after the join.
  EXPECT_EQ(rc, kServiceExitOk);
  EXPECT_EQ(m.starts, 1);
  EXPECT_EQ(m.stops, 1);
  EXPECT_FALSE(fs::exists(ServicePidFile("HostTest")));
  EXPECT_FALSE(fs::exists(ServiceReadyMarker("HostTest")));
}

TEST(ServiceHost, AModuleThatCannotStartEndsTheService) {
  velta::testing::TempDir tmp;
  velta::testing::ScopedEnv env("VELTA_RUN_DIR", tmp.path().string());
  struct Failing : CountingModule {
    bool Start() override { return ++starts, false; }
  } m;
  ServiceHost host("HostFail");
  // Starts as true, so a callback that is never called fails the check as well.
  bool reported = true;
  host.OnStarted = [&](bool ok) { reported = ok; };
  EXPECT_EQ(host.Run(m), kServiceExitStartFailed);
  EXPECT_FALSE(reported);
  // Stop is called even after a failed Start, so a module must cope with stopping when only partly
  // started.
  EXPECT_EQ(m.stops, 1);
  EXPECT_EQ(m.passes, 0);
  EXPECT_FALSE(fs::exists(ServicePidFile("HostFail")));
  EXPECT_FALSE(fs::exists(ServiceReadyMarker("HostFail")));
}

}  // namespace service_host_test
}  // namespace velta::platform
