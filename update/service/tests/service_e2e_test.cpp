// The real Veltasvc in the foreground on a temporary installation, driven
// through its message slot by a client node of the test, fetching from the
// loopback server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "update/service/ipc_message.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_state.h"
#include "update/shared/system_helpers.h"

extern char** environ;

namespace velta::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;

// A private installation with its own slot and run folders.
struct Installation {
  testing::UpdateEnv env;
  velta::testing::ScopedEnv slots{"VELTA_MAILSLOT_DIR", (env.dir() / "slots").string()};
  velta::testing::ScopedEnv run{"VELTA_RUN_DIR", (env.dir() / "run").string()};
  fs::path install;
  Installation() {
    fs::create_directories(env.dir() / "slots");
    install = env.root() / "bin";
    fs::create_directories(install);
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(install));
    InitUpdatePaths(UpdatePaths(), u"");
  }
  fs::path Shared() const { return PathFromText(UpdatePaths().CommonFilesCustomerDir); }
  fs::path Download() const { return PathFromText(UpdatePaths().TempDownloadDir); }
  std::string ServiceLog() const {
    return ReadText(PathFromText(UpdatePaths().LogDir) / "KRM.Update.Service.log");
  }
};

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return cond();
}

// The service process.
class Service {
 public:
  explicit Service(const Installation& inst) : root_(inst.env.root()) { Start(); }
  ~Service() { Stop(); }
  void Start() {
    pid_ = Spawn({VELTA_SERVICE_PROGRAM, "--foreground", "--root", root_.string()});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitUntil([] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 10s))
        << "the service did not become ready";
  }
  int Stop(int sig = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = 0;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  fs::path root_;
  pid_t pid_ = 0;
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
  // Collects messages until one of the type arrives (included) or the time
  // runs out.
  std::vector<TIPCMessage> Until(int32_t type, std::chrono::milliseconds limit = 15s) {
    std::vector<TIPCMessage> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::vector<TIPCMessage> batch;
      node_.GetMessages(batch);
      for (auto& m : batch) {
        got.push_back(std::move(m));
        if (got.back().MessageType == type) return got;
      }
      if (batch.empty()) std::this_thread::sleep_for(5ms);
    }
    return got;
  }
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

 private:
  TUpdateIPCNode node_;
};

std::vector<int32_t> Types(const std::vector<TIPCMessage>& l) {
  std::vector<int32_t> t;
  for (const auto& m : l) t.push_back(m.MessageType);
  return t;
}

// The message types without the progress reports between the steps.
std::vector<std::string> Outline(const std::vector<TIPCMessage>& l) {
  std::vector<std::string> out;
  for (const auto& m : l) {
    std::string s(IPCMessageTypeName(m.MessageType));
    if (m.MessageType == ipcStatus && !m.Data.empty()) s += "(" + std::to_string(m.Data[0]) + ")";
    if (m.MessageType == ipcFilesDone || m.MessageType == ipcFilesTotal) continue;
    out.push_back(s);
  }
  return out;
}

const std::string kElf = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(200, '\x01');

TEST(ServiceEndToEnd, CheckDownloadInstall) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("plain.txt", "new plain content");
  site.AddFile("locked.dat", "read-only content", /*read_only=*/true, 1600000000);
  site.AddFile("tool", kElf);
  site.AddFile("old.txt", "replaced content");
  site.Publish();
  WriteText(inst.install / "old.txt", "old content");
  Service svc(inst);
  Client c;

  c.Send(ipcGetStatus);
  auto got = c.Until(ipcStatus, 5s);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usIdle});

  c.Configure(site);
  c.Send(ipcStartFileCheck);
  got = c.Until(ipcUpdateInstallable);
  // The check finds downloads; with the default settings the download
  // follows at once and ends installable. The start's report is followed by
  // the dispatcher's own status message for the changed status; the new
  // licence terms are announced.
  EXPECT_EQ(Outline(got), (std::vector<std::string>{
                              "ipcStatus(1)", "ipcStatus(1)", "ipcLicenceChanged",
                              "ipcStatus(0)", "ipcFileCheckDone",
                              "ipcUpdateDownloadable", "ipcStatus(2)", "ipcStatus(0)",
                              "ipcDownloadDone", "ipcUpdateInstallable"}));
  // Each report is status, files done, files total.
  const auto t = Types(got);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ((std::vector<int32_t>(t.begin(), t.begin() + 3)),
            (std::vector<int32_t>{ipcStatus, ipcFilesDone, ipcFilesTotal}));

  c.Send(ipcStartInstall);
  got = c.Until(ipcInstallDone);
  EXPECT_EQ(Outline(got), (std::vector<std::string>{"ipcStatus(3)", "ipcStatus(3)", "ipcStatus(0)",
                                                     "ipcInstallDone"}));

  EXPECT_EQ(ReadText(inst.install / "plain.txt"), "new plain content");
  EXPECT_EQ(ReadText(inst.install / "old.txt"), "replaced content");
  EXPECT_EQ(ReadText(inst.install / "tool"), kElf);
  struct stat st {};
  ASSERT_EQ(::stat((inst.install / "locked.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "read-only bit";
  EXPECT_EQ(st.st_mtime, 1600000000);
  ASSERT_EQ(::stat((inst.install / "tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u) << "ELF files are executable";
  ASSERT_EQ(::stat((inst.install / "plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  EXPECT_EQ(st.st_mtime, 1700000000);
  EXPECT_FALSE(fs::exists(inst.Download())) << "download folder removed";
  for (const auto& e : fs::recursive_directory_iterator(inst.install)) {
    EXPECT_NE(e.path().extension(), ".zlf") << e.path();
  }
  EXPECT_EQ(ReadText(inst.Shared() / "License_enUK.rtf"), "{\\rtf1 terms}");

  EXPECT_EQ(svc.Stop(), 0);
  TUpdateState state;
  LoadUpdateState(state);
  EXPECT_TRUE(state.Install().HasSucceeded());
  EXPECT_TRUE(state.Download().HasSucceeded());
  double installed = 0;
  EXPECT_TRUE(RegReadDateTime(RootKey::Machine, kVeltaKey, u"LastUpdateInstalled", installed));
  EXPECT_GT(installed, 40000.0);
}

TEST(ServiceEndToEnd, DamagedContainerKeepsTheOldFileAndFailsTheInstall) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.AddFile("b.txt", "new b");
  site.AddFile("c.txt", "new c");
  site.Publish();
  WriteText(inst.install / "b.txt", "old b");
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  ASSERT_TRUE(Client::Has(c.Until(ipcUpdateInstallable), ipcUpdateInstallable));
  // The downloaded container of b is damaged behind its header.
  const fs::path packed = inst.Download() / "Velta" / "b.txt.zlf";
  ASSERT_TRUE(fs::exists(packed));
  auto bytes = testing::ReadBytes(packed);
  for (size_t i = kPackedHeaderSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  testing::WriteBytes(packed, bytes);

  c.Send(ipcStartInstall);
  const auto got = c.Until(ipcErrorInstall);
  EXPECT_EQ(Outline(got), (std::vector<std::string>{"ipcStatus(3)", "ipcStatus(3)", "ipcStatus(0)",
                                                     "ipcErrorInstall"}));
  EXPECT_EQ(ReadText(inst.install / "a.txt"), "new a");
  EXPECT_EQ(ReadText(inst.install / "b.txt"), "old b");
  EXPECT_EQ(ReadText(inst.install / "c.txt"), "new c");
  EXPECT_NE(inst.ServiceLog().find("\tInstallDownload Error: STG_E_ACCESSDENIED, "),
            std::string::npos);
}

// A stand-in for the update client: a copy of sleep under the client's name.
pid_t StartFakeClient(const fs::path& client) {
  fs::copy_file("/bin/sleep", client, fs::copy_options::overwrite_existing);
  ::chmod(client.c_str(), 0755);
  return Spawn({client.string(), "60"});
}

TEST(ServiceEndToEnd, ClientReplacementWaitsForTheClientWithATimeOut) {
  struct Case {
    const char* name;
    bool client_ends;
  };
  for (const Case& k : {Case{"client ends", true}, Case{"time-out", false}}) {
    SCOPED_TRACE(k.name);
    Installation inst;
    platform::KeyStore::Open(RootKey::Machine)
        .WriteInteger(u"Software\\KRM\\Update", u"ClientExitTimeout", k.client_ends ? 60 : 2);
    UpdateSite site(inst.env.dir() / "site");
    const std::string new_client = kElf + "new client";
    site.AddFile("Veltaupdate", new_client);
    site.Publish();
    const fs::path client = inst.install / "Veltaupdate";
    const pid_t fake = StartFakeClient(client);
    ASSERT_GT(fake, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsProcessRunning(client); }, 5s));
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    ASSERT_TRUE(Client::Has(c.Until(ipcUpdateInstallable), ipcUpdateInstallable));
    c.Send(ipcStartInstall);
    auto got = c.Until(ipcClientNeedsUpdate);
    ASSERT_TRUE(Client::Has(got, ipcInstallDone)) << "install done comes first";
    ASSERT_EQ(got.back().MessageType, ipcClientNeedsUpdate);
    std::u16string text;
    for (size_t i = 0; i + 1 < got.back().Data.size(); i += 2) {
      text.push_back(static_cast<char16_t>(got.back().Data[i] | (got.back().Data[i + 1] << 8)));
    }
    const fs::path unpacked = PathFromText(text.substr(0, text.find(u'\0')));
    EXPECT_TRUE(fs::exists(unpacked)) << unpacked;
    // The service keeps answering while it waits.
    c.Send(ipcGetStatus);
    got = c.Until(ipcStatus, 3s);
    EXPECT_TRUE(Client::Has(got, ipcStatus));
    if (k.client_ends) {
      ::kill(fake, SIGTERM);
      ::waitpid(fake, nullptr, 0);
      ASSERT_TRUE(WaitUntil([&] { return ReadText(client) == new_client; }, 6s));
      EXPECT_FALSE(fs::exists(unpacked));
      struct stat st {};
      ASSERT_EQ(::stat(client.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0111, 0111u);
      EXPECT_FALSE(Client::Has(c.Until(ipcErrorInstall, 1500ms), ipcErrorInstall));
    } else {
      got = c.Until(ipcErrorInstall, 6s);
      EXPECT_TRUE(Client::Has(got, ipcErrorInstall));
      EXPECT_TRUE(fs::exists(unpacked)) << "the new client is kept";
      EXPECT_NE(ReadText(client), new_client);
      ::kill(fake, SIGTERM);
      ::waitpid(fake, nullptr, 0);
    }
  }
}

TEST(ServiceEndToEnd, StopDuringADownloadResumesAtTheNextStart) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("small.txt", "small");
  std::string big(600000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  site.AddFile("big.bin", big);
  site.Publish();
  // The big file stalls half way (only once: a range after that point runs).
  {
    const auto bytes = testing::ReadBytes(inst.env.dir() / "site" / "big.bin.zlf");
    testing::HttpTestServer::Resource r;
    r.body.assign(bytes.begin(), bytes.end());
    r.stall_after = bytes.size() / 2;
    r.stall_ms = 20000;
    site.server.Add("/update/Velta/big.bin.zlf", r);
  }
  auto svc = std::make_unique<Service>(inst);
  {
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    auto got = c.Until(ipcUpdateDownloadable);
    ASSERT_TRUE(Client::Has(got, ipcUpdateDownloadable));
    got = c.Until(ipcStatus, 5s);  // downloading
    ASSERT_FALSE(got.empty());
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const auto& r : site.server.Log()) {
            if (r.path == "/update/Velta/big.bin.zlf" && r.method == "GET") return true;
          }
          return false;
        },
        10s));
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_EQ(svc->Stop(), 0);
  svc.reset();
  EXPECT_FALSE(fs::exists(inst.install / "big.bin"));

  Client c;
  Service again(inst);
  // The resumed transfer ends, a file check follows and finds the files
  // installable.
  const auto got = c.Until(ipcUpdateInstallable, 30s);
  EXPECT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Types(got));
  EXPECT_NE(inst.ServiceLog().find("\tPrevious job resumed"), std::string::npos);
  c.Send(ipcStartInstall);
  EXPECT_TRUE(Client::Has(c.Until(ipcInstallDone), ipcInstallDone));
  EXPECT_EQ(ReadText(inst.install / "big.bin"), big);
}

TEST(ServiceEndToEnd, SenderChecksLicenceNamesAndBadRegistryValues) {
  Installation inst;
  // A value of the wrong kind where a date-time belongs.
  platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, u"LastUpdateCheck", u"yesterday");
  Service svc(inst);
  Client c;

  // A sender that is neither root nor the service's user is not heard.
  ::chmod(inst.env.dir().c_str(), 0755);
  ::chmod((inst.env.dir() / "slots").c_str(), 0755);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    TIPCNode n(u"Velta\\Stranger\\Main", false);
    n.SetDefaultRecipient(std::u16string(kServiceSlotName));
    ::_exit(n.Send(ipcGetStatus) ? 0 : 4);
  }
  int st = 0;
  ::waitpid(child, &st, 0);
  if (::getuid() == 0) {
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the stranger could not send at all";
    EXPECT_FALSE(Client::Has(c.Until(ipcStatus, 2500ms), ipcStatus));
  }

  // A licence name that leaves its folder is refused, a plain one taken.
  c.SendText(ipcSetLicensePacked, "../../etc/x.zlf");
  c.SendText(ipcSetLicenseUnpacked, "Terms.rtf");
  c.Send(ipcGetUpdateJob);
  auto got = c.Until(ipcUpdateJobReply, 5s);
  ASSERT_TRUE(Client::Has(got, ipcUpdateJobReply));
  std::string json;
  for (size_t i = 0; i + 1 < got.back().Data.size(); i += 2) json.push_back(static_cast<char>(got.back().Data[i]));
  EXPECT_EQ(json.find("../"), std::string::npos) << json;
  EXPECT_NE(json.find("Terms.rtf"), std::string::npos) << json;
  EXPECT_NE(inst.ServiceLog().find("\tLicence file name refused: ../../etc/x.zlf"), std::string::npos);

  // The wrong-typed value was logged and the loop answers.
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.Until(ipcStatus, 5s), ipcStatus));
  EXPECT_NE(inst.ServiceLog().find("LastUpdateCheck unreadable"), std::string::npos);
}

TEST(ServiceEndToEnd, HostFilesPauseContinueAndSecondInstance) {
  Installation inst;
  Service svc(inst);
  const fs::path pid_file = platform::ServicePidFile("Veltasvc");
  EXPECT_EQ(ReadText(pid_file), std::to_string(svc.pid()) + "\n");
  // A second instance ends at once.
  const pid_t second =
      Spawn({VELTA_SERVICE_PROGRAM, "--foreground", "--root", inst.env.root().string()});
  int st = 0;
  ::waitpid(second, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), platform::kServiceExitAlreadyRunning);

  Client c;
  ::kill(svc.pid(), SIGUSR1);
  ASSERT_TRUE(WaitUntil([] { return !fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 5s));
  // Once paused the socket goes too, so the send itself may fail.
  c.TrySend(ipcGetStatus);
  EXPECT_FALSE(Client::Has(c.Until(ipcStatus, 1500ms), ipcStatus)) << "paused: nobody listens";
  ::kill(svc.pid(), SIGUSR2);
  ASSERT_TRUE(WaitUntil([] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 5s));
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.Until(ipcStatus, 5s), ipcStatus));

  EXPECT_EQ(svc.Stop(SIGINT), 0);
  EXPECT_FALSE(fs::exists(pid_file));
  EXPECT_FALSE(fs::exists(platform::ServiceReadyMarker("Veltasvc")));
  const std::string log = inst.ServiceLog();
  EXPECT_NE(log.find("+TKRMUpdateSvc.Pause"), std::string::npos);
  EXPECT_NE(log.find("+TKRMUpdateSvc.Continue"), std::string::npos);
}

TEST(ServiceEndToEnd, DetachedStartReturnsOnceReady) {
  Installation inst;
  const pid_t starter = Spawn({VELTA_SERVICE_PROGRAM, "--root", inst.env.root().string()});
  int st = 0;
  ::waitpid(starter, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(fs::exists(platform::ServiceReadyMarker("Veltasvc")));
  const pid_t pid = std::stoi(ReadText(platform::ServicePidFile("Veltasvc")));
  EXPECT_NE(pid, starter);
  Client c;
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.Until(ipcStatus, 5s), ipcStatus));
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return ::kill(pid, 0) != 0; }, 10s));
}

TEST(ServiceEndToEnd, BadCommandLine) {
  for (const char* arg : {"--fast", "--root"}) {
    const pid_t p = Spawn({VELTA_SERVICE_PROGRAM, arg});
    int st = 0;
    ::waitpid(p, &st, 0);
    ASSERT_TRUE(WIFEXITED(st)) << arg;
    EXPECT_EQ(WEXITSTATUS(st), platform::kServiceExitUsage) << arg;
  }
}

}  // namespace
}  // namespace velta::update

namespace velta::update {
namespace {

TEST(ServiceEndToEnd, AServerThatKeepsServingADamagedFileEndsAfterThreeRounds) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("good.txt", "good");
  site.AddFile("bad.txt", "what the script describes");
  site.Publish();
  // The server holds another container under the name: intact, but not the
  // file the script describes, so every download must be repeated.
  {
    const fs::path other = inst.env.dir() / "other" / "bad.txt";
    testing::WriteBytes(other, {'o', 't', 'h', 'e', 'r'});
    const auto z = testing::ReadBytes(testing::Pack(other));
    site.server.AddFile("/update/Velta/bad.txt.zlf", std::string(z.begin(), z.end()));
  }
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.Until(ipcErrorDownload, 30s);
  ASSERT_TRUE(Client::Has(got, ipcErrorDownload)) << ::testing::PrintToString(Types(got));
  int file_checks = 0;
  for (const auto& m : got) file_checks += m.MessageType == ipcFileCheckDone;
  EXPECT_EQ(file_checks, 3);
  int gets = 0;
  for (const auto& r : site.server.Log()) gets += r.method == "GET" && r.path == "/update/Velta/bad.txt.zlf";
  EXPECT_EQ(gets, 3);
  // And the service rests: no further check starts by itself.
  EXPECT_FALSE(Client::Has(c.Until(ipcFileCheckDone, 2500ms), ipcFileCheckDone));
}

}  // namespace
}  // namespace velta::update

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "update/service/update_signature.h"

namespace velta::update {
namespace {

struct KeyPair {
  EVP_PKEY* key = nullptr;
  KeyPair() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~KeyPair() { EVP_PKEY_free(key); }
  std::string PublicPem() const {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    std::string s(data, static_cast<size_t>(n));
    BIO_free(b);
    return s;
  }
  std::string Sign(const std::string& msg) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    size_t len = sizeof sig;
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), len);
  }
};

TEST(ServiceEndToEnd, WithAPublicKeyOnlyASignedUpdateInstalls) {
  enum Kind { kSigned, kUnsigned, kOtherKey, kWrongHash, kFileMissingFromManifest };
  struct Case {
    const char* name;
    Kind kind;
  };
  const Case cases[] = {{"signed", kSigned},
                        {"unsigned", kUnsigned},
                        {"signed by another key", kOtherKey},
                        {"a hash does not match", kWrongHash},
                        {"a file is not listed", kFileMissingFromManifest}};
  const KeyPair trusted, other;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(u"Software\\KRM\\Update", u"UpdatePublicKey",
                     platform::Utf8ToUtf16(trusted.PublicPem()));
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("one.txt", "one");
    site.AddFile("two.txt", "two");
    site.Publish();
    std::string manifest;
    for (const fs::path& f : site.PackedFiles()) {
      if (k.kind == kFileMissingFromManifest && f.filename() == "two.txt.zlf") continue;
      std::string hash = Sha256OfFile(f);
      if (k.kind == kWrongHash && f.filename() == "one.txt.zlf") hash[0] = hash[0] == '0' ? '1' : '0';
      manifest += hash + " Velta/" + f.filename().string() + "\n";
    }
    if (k.kind != kUnsigned) {
      site.server.AddFile("/update/VT.manifest", manifest);
      site.server.AddFile("/update/VT.manifest.sig",
                          (k.kind == kOtherKey ? other : trusted).Sign(manifest));
    }
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    if (k.kind == kUnsigned) {
      EXPECT_TRUE(Client::Has(c.Until(ipcErrorFileCheck), ipcErrorFileCheck));
    } else {
      ASSERT_TRUE(Client::Has(c.Until(ipcUpdateInstallable), ipcUpdateInstallable));
      c.Send(ipcStartInstall);
      const int32_t expected = k.kind == kSigned ? ipcInstallDone : ipcErrorInstall;
      EXPECT_TRUE(Client::Has(c.Until(expected), expected));
    }
    EXPECT_EQ(fs::exists(inst.install / "one.txt"), k.kind == kSigned);
    EXPECT_EQ(fs::exists(inst.install / "two.txt"), k.kind == kSigned);
  }
}

TEST(UpdateSignature, ManifestLines) {
  struct Case {
    const char* text;
    bool ok;
    size_t count;
  };
  const std::string h(64, 'a');
  const std::string ok2 = h + " Velta/a.zlf\r\n" + h + " Velta/b c.zlf\n\n";
  const std::string upper = std::string(64, 'A') + " x\n";
  const std::string short_hash = std::string(63, 'a') + " x\n";
  const std::string no_name = h + " \n";
  const Case cases[] = {{ok2.c_str(), true, 2}, {"", true, 0}, {upper.c_str(), false, 0},
                        {short_hash.c_str(), false, 0}, {no_name.c_str(), false, 0}};
  for (const Case& c : cases) {
    const auto m = ParseManifest(c.text);
    ASSERT_EQ(m.has_value(), c.ok) << c.text;
    if (m) {
      EXPECT_EQ(m->size(), c.count) << c.text;
    }
  }
  EXPECT_EQ(ManifestName(u"http://srv/update/Velta/a.zlf", u"srv/update"), "Velta/a.zlf");
  EXPECT_EQ(ManifestName(u"https://elsewhere/a.zlf", u"srv/update"), "https://elsewhere/a.zlf");
}

}  // namespace
}  // namespace velta::update
