// The background transfer engine, the direct download and the download
// manager against the loopback HTTP server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/number_format.h"
#include "platform/testing/work_watch.h"
#include "platform/text.h"
#include "update/service/download_manager.h"
#include "update/service/service_log.h"
#include "update/service/testing/http_test_server.h"
#include "update/service/tests/service_env.h"
#include "update/service/transfer_engine.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace transfer_test {
namespace {

namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::ReadText;

std::string Generated(uint64_t n) {
  std::string s(n, '\0');
  for (uint64_t i = 0; i < n; ++i) s[i] = static_cast<char>(HttpTestServer::GeneratedByte(i));
  return s;
}

// Waits until the condition holds, for as long as the transfers (threads of
// this process, with the test's server) get on with their work (see
// WorkWatch).
bool WaitUntil(const std::function<bool()>& f) {
  return velta::testing::WaitWhileWorking(::getpid(), f, std::chrono::seconds(10));
}

// local: the folder the jobs' files lie below (the download folder when
// empty).
TTransferConfig FastConfig(const fs::path& local = {}) {
  TTransferConfig c;
  c.LocalFolder = local;
  c.SecondsScale = 0.01;
  c.Http.ConnectTimeoutSeconds = 5;
  return c;
}

struct EngineEvents {
  std::mutex m;
  int transferred = 0, errors = 0;
  TTransferEngine::TJobCallback Transferred() {
    return [this](const std::string&) {
      std::lock_guard<std::mutex> g(m);
      ++transferred;
    };
  }
  TTransferEngine::TJobCallback Error() {
    return [this](const std::string&) {
      std::lock_guard<std::mutex> g(m);
      ++errors;
    };
  }
  bool Wait(int n = 1) {
    return WaitUntil([&] {
      std::lock_guard<std::mutex> g(m);
      return transferred + errors >= n;
    });
  }
  bool WaitTransferred(int n) {
    return WaitUntil([&] {
      std::lock_guard<std::mutex> g(m);
      return transferred >= n;
    });
  }
};

TEST(TransferEngine, TwoFilesThenResumeAfterAStopWithARange) {
  velta::testing::TempDir dir;
  HttpTestServer server;
  const uint64_t big = 3u << 20;
  HttpTestServer::Resource r;
  r.generated_size = big;
  r.stall_after = big / 3;
  r.stall_ms = 20000;
  server.Add("/big.bin", r);
  server.AddFile("/small.txt", "small file");
  server.Start();
  const fs::path jobs = dir / "jobs";
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.bin").string();
  std::string guid;
  {
    TTransferEngine engine(jobs, FastConfig(dir.path()));
    ASSERT_EQ(engine.CreateJob("test", guid), kTE_S_OK);
    ASSERT_EQ(engine.AddFiles(guid, {{server.Url("/small.txt"), a}, {server.Url("/big.bin"), b}}), kTE_S_OK);
    EXPECT_EQ(engine.AddFile(guid, "ftp://x/y", a), kTE_E_INVALIDARG);
    EXPECT_EQ(engine.AddFile(guid, server.Url("/x"), "relative"), kTE_E_INVALIDARG);
    ASSERT_EQ(engine.Resume(guid), kTE_S_OK);
    // Stop in the middle of the big file.
    ASSERT_TRUE(WaitUntil([&] {
      TTransferJobInfo i;
      return engine.GetInfo(guid, i) == kTE_S_OK && i.Files[1].BytesTransferred >= int64_t(big / 3);
    }));
    engine.Shutdown();
  }
  EXPECT_TRUE(fs::exists(jobs / (guid + ".json")));
  EXPECT_EQ(ReadText(a + ".part"), "small file");
  EXPECT_EQ(fs::file_size(b + ".part"), big / 3);
  EXPECT_EQ(ReadText(jobs / (guid + ".json")).find("assword"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(jobs.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The next start takes the job over and asks only for the rest.
  server.ClearLog();
  TTransferEngine engine(jobs, FastConfig(dir.path()));
  EngineEvents ev;
  ASSERT_EQ(engine.SetCallbacks(guid, ev.Transferred(), ev.Error()), kTE_S_OK);
  ASSERT_TRUE(ev.Wait());
  EXPECT_EQ(ev.transferred, 1);
  const auto log = server.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].headers.at("range"), "bytes=" + std::to_string(big / 3) + "-");
  EXPECT_EQ(log[0].headers.at("user-agent"), "KRM Update");
  EXPECT_EQ(log[0].status, 206);
  TTransferJobInfo info;
  ASSERT_EQ(engine.GetInfo(guid, info), kTE_S_OK);
  EXPECT_EQ(info.State, TTransferState::Transferred);
  EXPECT_EQ(info.BytesTransferred(), int64_t(big + 10));
  ASSERT_EQ(engine.Complete(guid), kTE_S_OK);
  EXPECT_EQ(ReadText(a), "small file");
  EXPECT_TRUE(ReadText(b) == Generated(big));
  EXPECT_FALSE(fs::exists(b + ".part"));
  EXPECT_FALSE(engine.JobExists(guid));
  EXPECT_FALSE(fs::exists(jobs / (guid + ".json")));
  EXPECT_EQ(engine.Complete(guid), kTE_E_NOT_FOUND);
  EXPECT_EQ(engine.Resume("{00000000-0000-0000-0000-000000000000}"), kTE_E_NOT_FOUND);
}

TEST(TransferEngine, ACompletedFileIsPlacedOnlyFromARegularPartFile) {
  velta::testing::TempDir dir;
  HttpTestServer server;
  server.AddFile("/small.txt", "small file");
  server.Start();
  const std::string a = (dir / "a.txt").string(), victim = (dir / "victim").string();
  TTransferEngine engine(dir / "jobs", FastConfig(dir.path()));
  EngineEvents ev;
  std::string guid;
  ASSERT_EQ(engine.CreateJob("test", guid), kTE_S_OK);
  ASSERT_EQ(engine.AddFiles(guid, {{server.Url("/small.txt"), a}}), kTE_S_OK);
  ASSERT_EQ(engine.SetCallbacks(guid, ev.Transferred(), ev.Error()), kTE_S_OK);
  ASSERT_EQ(engine.Resume(guid), kTE_S_OK);
  ASSERT_TRUE(ev.WaitTransferred(1));
  // The part file swapped for a link to another file before the completion.
  { std::ofstream(victim) << "other"; }
  fs::remove(a + ".part");
  fs::create_symlink(victim, a + ".part");
  EXPECT_EQ(engine.Complete(guid), kTE_E_FILE);
  EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
  EXPECT_EQ(ReadText(victim), "other");
}

TEST(TransferEngine, HttpErrorsAndProxyAuthAreMapped) {
  velta::testing::TempDir dir;
  HttpTestServer server;
  server.Start();
  HttpTestServer proxy;
  proxy.AddFile("/f", "through the proxy");
  proxy.RequireProxyAuth("user", "secret");
  proxy.Start();
  TTransferEngine engine(dir / "jobs", FastConfig(dir.path()));
  EngineEvents ev;
  std::string missing, guarded, cancelled;
  ASSERT_EQ(engine.CreateJob("404", missing), kTE_S_OK);
  engine.AddFile(missing, server.Url("/missing.zlf"), (dir / "m").string());
  engine.SetCallbacks(missing, ev.Transferred(), ev.Error());
  ASSERT_EQ(engine.CreateJob("407", guarded), kTE_S_OK);
  engine.AddFile(guarded, "http://update.invalid/f", (dir / "p").string());
  engine.SetProxySettings(guarded, tpuOverride, proxy.HostAndPath(""));
  engine.SetCallbacks(guarded, ev.Transferred(), ev.Error());
  engine.Resume(missing);
  engine.Resume(guarded);
  ASSERT_TRUE(ev.Wait(2));
  EXPECT_EQ(ev.errors, 2);
  TTransferJobInfo i;
  ASSERT_EQ(engine.GetInfo(missing, i), kTE_S_OK);
  EXPECT_EQ(i.State, TTransferState::Error);
  EXPECT_EQ(i.ErrorCode, 0x80190194u);
  ASSERT_EQ(engine.GetInfo(guarded, i), kTE_S_OK);
  EXPECT_EQ(i.ErrorCode, 0x80190197u);
  EXPECT_EQ(engine.Resume(guarded), kTE_S_OK) << "an error can be resumed";
  EXPECT_EQ(engine.Cancel(guarded), kTE_S_OK);
  EXPECT_FALSE(fs::exists(dir / "p.part"));
  // With the credentials the proxy lets it through.
  ASSERT_EQ(engine.CreateJob("auth", cancelled), kTE_S_OK);
  engine.AddFile(cancelled, "http://update.invalid/f", (dir / "q").string());
  engine.SetProxySettings(cancelled, tpuOverride, proxy.HostAndPath(""));
  engine.SetProxyCredentials(cancelled, "user", "secret");
  engine.SetCallbacks(cancelled, ev.Transferred(), ev.Error());
  engine.Resume(cancelled);
  ASSERT_TRUE(ev.WaitTransferred(1));
  EXPECT_EQ(engine.Complete(cancelled), kTE_S_OK);
  EXPECT_EQ(ReadText(dir / "q"), "through the proxy");
  EXPECT_EQ(ReadText(dir / "jobs" / (missing + ".json")).find("secret"), std::string::npos);
}

TEST(TransferEngine, RefusedConnectionIsRetried) {
  velta::testing::TempDir dir;
  const uint16_t port = HttpTestServer::FreePort();
  TTransferEngine engine(dir / "jobs", FastConfig(dir.path()));
  EngineEvents ev;
  std::string guid;
  engine.CreateJob("retry", guid);
  engine.AddFile(guid, "http://127.0.0.1:" + std::to_string(port) + "/late.txt", (dir / "late").string());
  engine.SetMinimumRetryDelay(guid, 5);  // 50 ms with the test's scale
  engine.SetCallbacks(guid, ev.Transferred(), ev.Error());
  engine.Resume(guid);
  ASSERT_TRUE(WaitUntil([&] {
    TTransferJobInfo i;
    return engine.GetInfo(guid, i) == kTE_S_OK && i.State == TTransferState::TransientError;
  }));
  HttpTestServer server;
  server.AddFile("/late.txt", "arrived late");
  HttpTestServer::Resource flaky;
  server.Start(port);
  ASSERT_TRUE(ev.Wait());
  EXPECT_EQ(ev.transferred, 1);
  engine.Complete(guid);
  EXPECT_EQ(ReadText(dir / "late"), "arrived late");
}

// Every local file lies below the engine's folder: one elsewhere is refused
// when it is added, and a job file naming one is set aside at the next start
// (the jobs beside it load as before).
TEST(TransferEngine, FilesOutsideTheFolderAreRefused) {
  velta::testing::TempDir dir;
  const fs::path local = dir / "download";
  fs::create_directories(local);
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", local / "link");
  const std::string url = "http://127.0.0.1:9/x";
  std::string kept, planted;
  {
    TTransferEngine engine(dir / "jobs", FastConfig(local));
    ASSERT_EQ(engine.CreateJob("test", kept), kTE_S_OK);
    for (const fs::path& bad :
         {dir / "outside" / "a", local / ".." / "outside" / "a", local / "link" / "a", local, fs::path("relative")}) {
      EXPECT_EQ(engine.AddFile(kept, url, bad.string()), kTE_E_INVALIDARG) << bad;
    }
    ASSERT_EQ(engine.AddFile(kept, url, (local / "sub" / "a.zlf").string()), kTE_S_OK);
    ASSERT_EQ(engine.CreateJob("test", planted), kTE_S_OK);
    ASSERT_EQ(engine.AddFile(planted, url, (local / "b.zlf").string()), kTE_S_OK);
    engine.Shutdown();
  }
  // The second job's file rewritten to name a file outside.
  const fs::path planted_file = dir / "jobs" / (planted + ".json");
  std::string text = ReadText(planted_file);
  const std::string inside = (local / "b.zlf").string();
  text.replace(text.find(inside), inside.size(), (dir / "outside" / "b.zlf").string());
  testing::WriteText(planted_file, text);
  TTransferEngine engine(dir / "jobs", FastConfig(local));
  EXPECT_TRUE(engine.JobExists(kept));
  EXPECT_FALSE(engine.JobExists(planted));
  EXPECT_FALSE(fs::exists(planted_file));
  EXPECT_EQ(ReadText(planted_file.string() + ".refused"), text);
}

// A job file set aside at one start stays for a look until the next start,
// which removes it (and only what it set aside: another file of that name
// form that is no refused job file stays).
TEST(TransferEngine, ARefusedJobFileStaysOnlyUntilTheNextStart) {
  velta::testing::TempDir dir;
  const fs::path local = dir / "download";
  fs::create_directories(local);
  const std::string guid = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";
  const fs::path planted = dir / "jobs" / (guid + ".json");
  testing::WriteText(planted, "{\"GUID\":\"" + guid +
                                  "\",\"State\":0,\"Files\":[{\"RemoteURL\":\"http://127.0.0.1:9/x\"," +
                                  "\"LocalName\":\"" + (dir / "outside" / "x").string() + "\"}]}");
  testing::WriteText(dir / "jobs" / "notes.json.refused", "someone's notes");
  { TTransferEngine engine(dir / "jobs", FastConfig(local)); }
  EXPECT_TRUE(fs::exists(planted.string() + ".refused"));
  { TTransferEngine engine(dir / "jobs", FastConfig(local)); }
  EXPECT_FALSE(fs::exists(planted.string() + ".refused"));
  EXPECT_EQ(testing::ReadText(dir / "jobs" / "notes.json.refused"), "someone's notes");
}

// The whole numbers of a job file are read only where their type holds
// them: a number beyond it (or a text) makes the file no job, which the
// engine leaves aside, instead of a value the conversion makes up.
TEST(TransferEngine, AJobFileNumberOutsideItsTypeMakesTheFileNoJob) {
  velta::testing::TempDir dir;
  const fs::path local = dir / "download";
  fs::create_directories(local);
  const std::string guid = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";
  const fs::path file = dir / (guid + ".json");
  auto job = [&](const std::string& state, const std::string& bytes_total) {
    return "{\"GUID\":\"" + guid + "\",\"State\":" + state +
           ",\"ErrorCode\":0,\"Files\":[{\"RemoteURL\":\"http://a/b\"," + "\"LocalName\":\"" +
           (local / "b.zlf").string() + "\",\"Done\":true,\"BytesTotal\":" + bytes_total +
           ",\"BytesTransferred\":10}]}";
  };
  struct Case {
    const char* state;
    const char* bytes_total;
    bool read;
    int64_t total;
  };
  const Case cases[] = {
      {"3", "10", true, 10},
      {"3", "10.75", true, 10},  // a fraction is cut
      {"3.0", "-1", true, -1},
      {"3", "9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"3", "9223372036854775808", false, 0},  // one beyond int64
      {"3", "-1.66667e+38", false, 0},
      {"3", "1e300", false, 0},
      {"3", "\"10\"", false, 0},
      {"4294967299", "10", false, 0},  // 2^32 + 3 would wrap to a state
      {"-2147483649", "10", false, 0},
      {"3e10", "10", false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.state) + " " + k.bytes_total);
    testing::WriteText(file, job(k.state, k.bytes_total));
    if (!k.read) {
      EXPECT_ANY_THROW(ReadTransferJobFile(file, local));
      continue;
    }
    const TTransferJobFile read = ReadTransferJobFile(file, local);
    ASSERT_EQ(read.Info.Files.size(), 1u);
    EXPECT_EQ(read.Info.Files[0].BytesTotal, k.total);
    EXPECT_EQ(static_cast<int>(read.Info.State), 3);
  }
}

// ---- download manager ----

struct Env {
  testing::UpdateEnv env;
  HttpTestServer server;
  std::shared_ptr<TTransferEngine> engine;
  fs::path temp;
  Env() {
    server.Start();
    InitUpdatePaths(UpdatePaths(), platform::Utf8ToUtf16(server.HostAndPath("/update")));
    temp = PathFromText(UpdatePaths().TempDownloadDir);
    StartEngine();
  }
  ~Env() {
    if (engine) engine->Shutdown();
    SetTransferEngine(nullptr);
  }
  void StartEngine(TTransferConfig c = FastConfig()) {
    engine = std::make_shared<TTransferEngine>(env.dir() / "engine", c);
    SetTransferEngine(engine);
  }
  void StopEngine() {
    SetTransferEngine(nullptr);
    engine->Shutdown();
    engine.reset();
  }
  TUpdateFile Entry(const std::string& name) {
    return TUpdateFile::Create(BuildUpdateURL(platform::Utf8ToUtf16(name)), TextFromPath(temp / (name + ".local")),
                               fsCheck_NeedsUpdate, TextFromPath(temp / name));
  }
};

struct ManagerEvents {
  std::mutex m;
  int done = 0;
  std::vector<TUpdateError> errors;
  void Hook(TDownloadManager& dm) {
    dm.OnDone = [this](TDownloadManager&) {
      std::lock_guard<std::mutex> g(m);
      ++done;
    };
    dm.OnError = [this](TUpdateError e) {
      std::lock_guard<std::mutex> g(m);
      errors.push_back(e);
    };
  }
  bool Wait() {
    return WaitUntil([&] {
      std::lock_guard<std::mutex> g(m);
      return done + errors.size() > 0;
    });
  }
};

TDownloadConfig FastManager() {
  TDownloadConfig c;
  c.PollSeconds = 0.01;
  c.FileCheckTimeoutSeconds = 0.5;
  return c;
}

TEST(DownloadManager, ForegroundFileCheckFetchesDirectly) {
  Env e;
  e.server.AddFile("/update/VT.zml", "script");
  e.server.AddFile("/update/Lizenz Datei.zlf", "licence");
  TUpdateFileList list;
  list.Add(e.Entry("VT.zml"));
  list.Add(e.Entry("Lizenz Datei.zlf"));
  ManagerEvents ev;
  TDownloadManager dm(&list, FastManager());
  ev.Hook(dm);
  dm.SetForeground(true);
  dm.Download(jtFileCheck, "FileCheck", "", 0);
  ASSERT_TRUE(ev.Wait());
  ASSERT_EQ(ev.done, 1);
  EXPECT_EQ(list[0].Status, fsDownload_Complete);
  EXPECT_EQ(list[1].Status, fsDownload_Complete);
  EXPECT_EQ(ReadText(e.temp / "VT.zml"), "script");
  EXPECT_EQ(ReadText(e.temp / "Lizenz Datei.zlf"), "licence");
  const auto log = e.server.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].method, "HEAD");
  EXPECT_EQ(log[1].method, "GET");
  EXPECT_EQ(log[1].target, "/update/VT.zml");
  EXPECT_EQ(log[2].method, "HEAD");
  EXPECT_EQ(log[3].target, "/update/Lizenz%20Datei.zlf");
  for (const auto& r : log) EXPECT_EQ(r.headers.at("user-agent"), "KRM Update");
  struct stat st {};
  ASSERT_EQ(::stat(e.temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(dm.TryDirectDownload());
}

TEST(DownloadManager, FailedDirectTransferFallsBackToTheEngine) {
  Env e;
  HttpTestServer::Resource r;
  r.body = "second time lucky";
  r.fail_first = 1;  // the direct HEAD fails
  e.server.Add("/update/a.zlf", r);
  HttpTestServer::Resource redirect;
  redirect.status = 302;
  redirect.location = "/update/b-real.zlf";
  e.server.Add("/update/b.zlf", redirect);
  e.server.AddFile("/update/b-real.zlf", "redirected");
  TUpdateFileList list;
  list.Add(e.Entry("a.zlf"));
  list.Add(e.Entry("b.zlf"));
  ManagerEvents ev;
  TDownloadManager dm(&list, FastManager());
  ev.Hook(dm);
  dm.SetForeground(true);
  dm.Download(jtDownload, "Download", "", 0);
  ASSERT_TRUE(ev.Wait());
  ASSERT_EQ(ev.done, 1) << (ev.errors.empty() ? 0 : ev.errors[0]);
  EXPECT_FALSE(dm.TryDirectDownload());
  EXPECT_EQ(list[0].Status, fsDownload_Complete);
  EXPECT_EQ(list[1].Status, fsDownload_Complete);
  EXPECT_EQ(ReadText(e.temp / "a.zlf"), "second time lucky");
  EXPECT_EQ(ReadText(e.temp / "b.zlf"), "redirected");
}

TEST(DownloadManager, ErrorsReachTheCaller) {
  Env e;
  HttpTestServer proxy;
  proxy.RequireProxyAuth("u", "p");
  proxy.Start();
  TProxySettings p;
  p.UseProxy = true;
  p.Address = u"127.0.0.1";
  p.Port = proxy.port();
  SaveProxySettings(p);
  {
    TUpdateFileList list;
    list.Add(e.Entry("x.zlf"));
    ManagerEvents ev;
    TDownloadManager dm(&list, FastManager());
    ev.Hook(dm);
    dm.Download(jtDownload, "Download", "", 0);  // background: the engine only
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.errors.size(), 1u);
    EXPECT_EQ(ev.errors[0], ueProxyAuthRequired);
    EXPECT_EQ(list[0].Status, fsDownload_Error);
    for (const auto& r : e.server.Log()) EXPECT_NE(r.method, "HEAD") << "no direct request";
  }
  SaveProxySettings(TProxySettings{});
  {
    // A file check whose server takes the connection and never answers ends
    // after the (shortened) limit with "no internet connection".
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    TUpdateFileList list;
    list.Add(
        TUpdateFile::Create(u"http://127.0.0.1:" + platform::Utf8ToUtf16(std::to_string(ntohs(a.sin_port))) + u"/s.zml",
                            TextFromPath(e.temp / "s.local"), fsCheck_NeedsUpdate, TextFromPath(e.temp / "s.zml")));
    ManagerEvents ev;
    TDownloadManager dm(&list, FastManager());
    ev.Hook(dm);
    dm.Download(jtFileCheck, "FileCheck", "", 0);
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.errors.size(), 1u);
    EXPECT_EQ(ev.errors[0], ueNoInternetConnection);
    EXPECT_TRUE(e.engine->Jobs().empty());
    ::close(silent);
  }
  {
    // No engine: the background transfer is unavailable.
    e.StopEngine();
    TUpdateFileList list;
    list.Add(e.Entry("y.zlf"));
    ManagerEvents ev;
    TDownloadManager dm(&list, FastManager());
    ev.Hook(dm);
    dm.Download(jtDownload, "Download", "", 0);
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.errors.size(), 1u);
    EXPECT_EQ(ev.errors[0], ueBITSUnavailabe);
  }
}

TEST(DownloadManager, BackgroundTransfersWithoutAProxyOfTheirOwnTakeTheEnvironments) {
  Env e;
  HttpTestServer proxy;
  proxy.AddFile("/update/e.zlf", "through the proxy");
  proxy.Start();
  e.server.AddFile("/update/e.zlf", "direct");
  velta::testing::ScopedEnv http_proxy("http_proxy", "http://" + proxy.HostAndPath(""));
  velta::testing::ScopedEnv no_proxy("no_proxy", std::nullopt);
  velta::testing::ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  SaveProxySettings(TProxySettings{});  // no proxy set: autodetect
  {
    TUpdateFileList list;
    list.Add(e.Entry("e.zlf"));
    ManagerEvents ev;
    TDownloadManager dm(&list, FastManager());
    ev.Hook(dm);
    dm.Download(jtDownload, "Download", "", 0);  // background: the engine
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.done, 1);
    EXPECT_EQ(ReadText(e.temp / "e.zlf"), "through the proxy");
    const auto log = proxy.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().target.rfind("http://", 0), 0u) << "asked as a proxy: " << log.back().target;
  }
  {
    // The direct transfer of the foreground goes to the server itself.
    fs::remove(e.temp / "e.zlf");
    TUpdateFileList list;
    list.Add(e.Entry("e.zlf"));
    ManagerEvents ev;
    TDownloadManager dm(&list, FastManager());
    ev.Hook(dm);
    dm.SetForeground(true);
    dm.Download(jtFileCheck, "FileCheck", "", 0);
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.done, 1);
    EXPECT_EQ(ReadText(e.temp / "e.zlf"), "direct");
  }
}

// The download thread completes a job under a lock of its own, which the
// job's end callback takes too. A Complete from another thread waits for the
// transfer alone, not for the callback: the end is told once the job no
// longer runs. (Told while the job still counted as running, the engine's
// thread waited in the callback for the download thread's lock, and the
// download thread in Complete for the engine's thread, for good: a resumed
// job that ended as it was taken over stopped the service's downloads and
// its shutdown.)
TEST(TransferEngine, ACompleteWhileTheEndIsToldWaitsForTheTransferAlone) {
  velta::testing::TempDir dir;
  HttpTestServer server;
  server.AddFile("/a.zlf", "abc");
  server.Start();
  TTransferEngine engine(dir / "jobs", FastConfig(dir.path()));
  std::string guid;
  ASSERT_EQ(engine.CreateJob("test", guid), kTE_S_OK);
  const std::string local = (dir / "a.zlf").string();
  ASSERT_EQ(engine.AddFileSpecs(guid, {{server.Url("/a.zlf"), local, 1000}}), kTE_S_OK);
  std::mutex lock;  // the download thread's, held by this thread
  std::unique_lock<std::mutex> held(lock);
  std::atomic<bool> telling{false}, told{false};
  engine.SetCallbacks(guid,
                      [&](const std::string&) {
                        telling = true;
                        std::lock_guard<std::mutex> g(lock);
                        told = true;
                      },
                      {});
  ASSERT_EQ(engine.Resume(guid), kTE_S_OK);
  ASSERT_TRUE(WaitUntil([&] { return telling.load(); }));
  std::atomic<bool> completed{false};
  uint32_t rc = kTE_E_NOT_FOUND;
  std::thread completing([&] {
    rc = engine.Complete(guid);
    completed = true;
  });
  const bool ended = WaitUntil([&] { return completed.load(); });
  held.unlock();  // the callback goes on in any case
  completing.join();
  EXPECT_TRUE(ended) << "Complete waited for the callback that waited for its caller";
  EXPECT_EQ(rc, kTE_S_OK);
  EXPECT_EQ(ReadText(local), "abc");
  EXPECT_TRUE(WaitUntil([&] { return told.load(); }));
  EXPECT_TRUE(engine.Jobs().empty());
}

TEST(TransferEngine, AFileLargerThanItMayBeEndsTheJob) {
  velta::testing::TempDir dir;
  HttpTestServer server;
  HttpTestServer::Resource big;
  big.generated_size = 64u << 20;
  server.Add("/big.bin", big);
  HttpTestServer::Resource chunked;
  chunked.generated_size = 4u << 20;
  chunked.chunked = true;  // no length announced: stopped as the bytes come
  server.Add("/chunked.bin", chunked);
  server.Start();
  for (const char* path : {"/big.bin", "/chunked.bin"}) {
    SCOPED_TRACE(path);
    TTransferEngine engine(dir / "jobs", FastConfig(dir.path()));
    std::string guid;
    ASSERT_EQ(engine.CreateJob("test", guid), kTE_S_OK);
    const std::string local = (dir / "f.bin").string();
    ASSERT_EQ(engine.AddFileSpecs(guid, {{server.Url(path), local, 100000}}), kTE_S_OK);
    EngineEvents ev;
    engine.SetCallbacks(guid, ev.Transferred(), ev.Error());
    ASSERT_EQ(engine.Resume(guid), kTE_S_OK);
    ASSERT_TRUE(ev.Wait());
    EXPECT_EQ(ev.errors, 1);
    TTransferJobInfo info;
    ASSERT_EQ(engine.GetInfo(guid, info), kTE_S_OK);
    EXPECT_EQ(info.State, TTransferState::Error);
    EXPECT_EQ(info.ErrorCode, kTE_E_TOO_LARGE);
    EXPECT_FALSE(fs::exists(local + ".part"));
    engine.Cancel(guid);
  }
}

TEST(DownloadManager, ShutdownKeepsTheJobForTheNextStartWithin36Hours) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "after 36 hours" : "within 36 hours");
    Env e;
    const uint64_t size = 1u << 20;
    HttpTestServer::Resource r;
    r.generated_size = size;
    r.stall_after = size / 2;
    r.stall_ms = 20000;
    e.server.Add("/update/big.zlf", r);
    e.server.AddFile("/update/small.zlf", "small");
    double clock = 46000.0;
    TDownloadConfig cfg = FastManager();
    cfg.Now = [&] { return clock; };
    TTransferConfig tc = FastConfig();
    tc.Now = [&] { return clock; };
    e.StopEngine();
    e.StartEngine(tc);
    {
      TUpdateFileList list;
      list.Add(e.Entry("small.zlf"));
      list.Add(e.Entry("big.zlf"));
      TDownloadManager dm(&list, cfg);
      dm.Download(jtDownload, "Download", "", 0);
      ASSERT_TRUE(WaitUntil([&] { return dm.GetBytesDone() >= int64_t(size / 2); }));
      dm.Cancel_Shutdown();
    }
    const fs::path job_file = e.env.UpdateDir() / "BITSJob.json";
    ASSERT_TRUE(fs::exists(job_file));
    // The service stops; the next start finds the job (which goes on at
    // once, up to the next stall).
    e.StopEngine();
    r.stall_after = late ? size * 3 / 4 : 0;
    e.server.Add("/update/big.zlf", r);
    e.StartEngine(tc);
    clock += late ? 37.0 / 24 : 35.0 / 24;
    TUpdateFileList list;
    ManagerEvents ev;
    TDownloadManager dm(&list, cfg);
    ev.Hook(dm);
    bool previous = false, resumed = false;
    dm.ResumePreviousDownload(previous, resumed);
    EXPECT_TRUE(previous);
    EXPECT_FALSE(fs::exists(job_file));
    if (late) {
      EXPECT_FALSE(resumed);
      EXPECT_TRUE(e.engine->Jobs().empty());
      // What was transferred stays; the unfinished part is gone.
      EXPECT_EQ(ReadText(e.temp / "small.zlf"), "small");
      EXPECT_FALSE(fs::exists(e.temp / "big.zlf.part"));
      EXPECT_FALSE(fs::exists(e.temp / "big.zlf"));
      continue;
    }
    ASSERT_TRUE(resumed);
    ASSERT_TRUE(ev.Wait());
    ASSERT_EQ(ev.done, 1);
    ASSERT_EQ(list.Count(), 2u);  // rebuilt from the job's files
    EXPECT_EQ(list.GetCount(fsDownload_Complete), 2);
    EXPECT_TRUE(ReadText(e.temp / "big.zlf") == Generated(size));
    bool ranged = false;
    for (const auto& q : e.server.Log()) {
      if (q.headers.count("range") != 0) ranged = true;
    }
    EXPECT_TRUE(ranged);
  }
}

TEST(DownloadManager, CancelledTransferLeavesANewOneAlone) {
  Env e;
  HttpTestServer::Resource r;
  r.generated_size = 1u << 20;
  r.stall_after = 1000;
  r.stall_ms = 300;
  e.server.Add("/update/c.zlf", r);
  TUpdateFileList list;
  list.Add(e.Entry("c.zlf"));
  auto first = std::make_unique<TDownloadManager>(&list, FastManager());
  ManagerEvents ev1;
  ev1.Hook(*first);
  first->SetForeground(true);
  first->Download(jtDownload, "Download", "", 0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(e.temp / "c.zlf.part"); }));
  first->Cancel_User();
  first.reset();  // the cancelled worker outlives its manager
  // A new transfer of the same kind waits for the cancelled one's clean-up,
  // so that clean-up cannot delete the new files.
  TUpdateFileList list2;
  list2.Add(e.Entry("c.zlf"));
  e.server.AddFile("/update/c.zlf", "fresh");
  ManagerEvents ev2;
  TDownloadManager second(&list2, FastManager());
  ev2.Hook(second);
  second.SetForeground(true);
  second.Download(jtDownload, "Download", "", 0);
  ASSERT_TRUE(ev2.Wait());
  EXPECT_EQ(ev2.done, 1);
  // The new transfer started only after the cancelled one had finished its
  // clean-up, so nothing can touch the new file any more.
  EXPECT_EQ(ReadText(e.temp / "c.zlf"), "fresh");
  EXPECT_EQ(ev1.done + ev1.errors.size(), 0u);
}

// "BITSJob.json" may be damaged or planted: only a job name of the form the
// engine makes is taken from it (and then found in the engine, or not);
// the file is read once.
TEST(DownloadManager, TheJobFileNamesOnlyAWellFormedJob) {
  Env e;
  const fs::path job_file = e.env.UpdateDir() / "BITSJob.json";
  std::string made;
  ASSERT_EQ(e.engine->CreateJob("Download", made), kTE_S_OK);
  struct Case {
    std::string text;
    bool named;  // the name is taken
    bool found;  // and the engine holds the job
  };
  const Case cases[] = {
      {"{\"JobGUID\":\"" + made + "\"}", true, true},
      {"{\"JobGUID\":\"{01234567-89ab-cdef-0123-456789abcdef}\"}", true, false},
      {"{\"JobGUID\":\"{01234567-89ab-cdef-0123/../../../../x}\"}", false, false},
      // 38 characters, not all of them ASCII (written in code page 1252).
      {"{\"JobGUID\":\"{\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4-89ab-cdef-0123-456789abcdef}\"}", false, false},
      {"{\"JobGUID\":\"{x}\"}", false, false},
      {"{\"JobGUID\":17}", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    testing::WriteText(job_file, k.text);
    TUpdateFileList list;
    TDownloadManager dm(&list, FastManager());
    std::string guid;
    double created = 0;
    EXPECT_EQ(dm.Load(guid, created), k.found);
    EXPECT_EQ(!guid.empty(), k.named) << guid;
    EXPECT_FALSE(fs::exists(job_file));
  }
}

TEST(HttpTransfer, UrlsForTheWireAndTheLog) {
  EXPECT_EQ(EncodeUrl(u"http://h/a b/ä.zlf"), "http://h/a%20b/%C3%A4.zlf");
  EXPECT_EQ(EncodeUrl(u"http://https://h/x"), "https://h/x");
  EXPECT_EQ(UrlWithoutUserInfo("http://u:p@h/x@y"), "http://h/x@y");
  // TLS verification stays on: a self-signed or unreachable https server fails.
  THttpOptions o;
  o.ConnectTimeoutSeconds = 2;
  HttpTestServer plain;
  plain.Start();
  const THttpResult r = HttpHead("https://" + plain.HostAndPath("/x"), o);
  EXPECT_NE(r.CurlCode, 0);
  // A part file that is a link is not followed.
  velta::testing::TempDir dir;
  plain.AddFile("/f", "payload");
  testing::WriteText(dir / "target", "untouched");
  fs::create_symlink(dir / "target", dir / "f.part");
  const THttpResult l = HttpGetToFile(plain.Url("/f"), dir / "f.part", false, o);
  EXPECT_NE(l.CurlCode, 0);
  EXPECT_EQ(ReadText(dir / "target"), "untouched");
  const THttpResult ok = HttpGetToFile(plain.Url("/f"), dir / "g.part", false, o);
  EXPECT_EQ(ok.CurlCode, 0);
  EXPECT_EQ(ok.Status, 200);
  EXPECT_EQ(ReadText(dir / "g.part"), "payload");
  const THttpResult f = HttpHead("file:///etc/passwd", o);
  EXPECT_EQ(f.CurlCode, 1) << "only http and https";  // CURLE_UNSUPPORTED_PROTOCOL
}

}  // namespace
}  // namespace transfer_test
}  // namespace velta::update
