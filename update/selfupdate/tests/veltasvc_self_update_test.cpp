// The self-updater with the real update service under the pid-file back end:
// the service runs on a temporary installation, Veltaselfup replaces its
// program with a copy that carries another version record.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/keystore.h"
#include "platform/process.h"
#include "platform/service_control.h"
#include "platform/testing/child_process.h"
#include "platform/testing/service_standin.h"
#include "platform/version_record.h"
#include "update/selfupdate/self_updater.h"
#include "update/service/ipc_message.h"
#include "update/service/tests/kill_point.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

namespace velta::selfupdate {
namespace veltasvc_self_update_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileVersion;
using platform::ReadFileVersion;
using platform::TServiceAdmin;

constexpr const char* kService = "VeltaUpdateSvc";

// A copy of the program whose version record says `v`.
void CopyWithVersion(const fs::path& from, const fs::path& to, FileVersion v) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The record: the magic followed by the version that the file now carries.
  const std::optional<FileVersion> current = ReadFileVersion(from);
  ASSERT_TRUE(current.has_value());
  const uint16_t c[4] = {current->major, current->minor, current->release, current->build};
  std::string record(platform::kVersionRecordMagic);
  for (uint16_t x : c) record += {static_cast<char>(x & 0xff), static_cast<char>(x >> 8)};
  const size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(record, at + 1), std::string::npos);
  const uint16_t n[4] = {v.major, v.minor, v.release, v.build};
  for (int i = 0; i < 4; ++i) {
    bytes[at + 8 + 2 * i] = static_cast<char>(n[i] & 0xff);
    bytes[at + 9 + 2 * i] = static_cast<char>(n[i] >> 8);
  }
  std::ofstream(to, std::ios::binary) << bytes;
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec);
}

// What gets on with a self-update: the self-updater while it runs, else the
// service (see WorkWatch).
velta::testing::WorkWatch SelfUpdateWatch(const fs::path& selfup) {
  return velta::testing::WorkWatch(
      [selfup] {
        const pid_t p = platform::FindProcessID(selfup);
        return p != 0 ? p : update::testing::e2e::RunningService();
      },
      20s);
}

class VeltasvcSelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(env.dir() / "slots");
    fs::create_directories(env.dir() / "run");
    fs::create_directories(bin);
    fs::create_directories(env.dir() / "new");
    platform::KeyStore::Open(platform::KeyScope::Machine)
        .WriteString(update::kVeltaKey, update::kInstallDirValue, bin.u16string());
    update::InitUpdatePaths(update::UpdatePaths(), u"");
    fs::copy_file(VELTA_SERVICE_PROGRAM, program);
    CopyWithVersion(VELTA_SERVICE_PROGRAM, new_file, kNew);
    manager = MakeServiceManager();
    TServiceAdmin admin(kService, program, *manager);
    ASSERT_TRUE(admin.Install()) << admin.LastErrorMessageFull();
    ASSERT_TRUE(admin.Start()) << admin.LastErrorMessageFull();
    ASSERT_TRUE(Answers());
    old_pid = platform::FindProcessID(program);
    ASSERT_NE(old_pid, 0);
  }
  void TearDown() override {
    TServiceAdmin admin(kService, program, *manager);
    admin.SetWaitTimeout(20s);
    if (admin.IsRunning()) admin.Stop();
    for (pid_t p : platform::FindProcesses(program)) ::kill(p, SIGKILL);
  }
  // The service answers a status request (waited for as long as the service
  // gets on, see WorkWatch).
  bool Answers() {
    update::TUpdateIPCNode node(std::u16string(update::kClientSlotName), false);
    node.SetDefaultRecipient(std::u16string(update::kServiceSlotName));
    node.SetPollInterval(10);
    if (!node.SendType(update::ipcGetStatus)) return false;
    velta::testing::WorkWatch watch = update::testing::e2e::ServiceWatch(20s);
    while (watch.GetsOn()) {
      std::vector<update::TIPCMessage> batch;
      node.GetMessages(batch);
      for (const auto& m : batch) {
        if (m.MessageType == update::ipcStatus) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  platform::TServiceState State() { return TServiceAdmin(kService, program, *manager).GetState(); }
  // Runs the self-updater, for as long as it or the service it stops and
  // starts gets on with its work.
  velta::testing::ChildEnd Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {VELTA_SELFUP_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return velta::testing::Child(all, {.output_file = env.dir() / "selfup.log"})
        .Wait(update::testing::e2e::ServiceWatch(20s));
  }
  std::string ServiceLog() {
    return update::testing::ReadText(update::PathFromText(update::UpdatePaths().LogDir) / "KRM.Update.Service.log");
  }
  // The install's end messages the client hears from the restarted service
  // (until the first, for as long as the service gets on; every message
  // counts).
  static std::vector<int32_t> Heard(update::TUpdateIPCNode& client) {
    std::vector<int32_t> heard;
    velta::testing::WorkWatch watch = update::testing::e2e::ServiceWatch(20s);
    while (heard.empty() && watch.GetsOn()) {
      std::vector<update::TIPCMessage> batch;
      client.GetMessages(batch);
      if (!batch.empty()) watch.Heard();
      for (const auto& m : batch) {
        if (m.MessageType == update::ipcInstallDone || m.MessageType == update::ipcErrorInstall) {
          heard.push_back(m.MessageType);
        }
      }
      if (heard.empty()) std::this_thread::sleep_for(10ms);
    }
    return heard;
  }

  static constexpr FileVersion kNew{1, 0, 0, 7};
  update::testing::UpdateEnv env;
  velta::testing::ScopedEnv slots{"VELTA_MAILSLOT_DIR", (env.dir() / "slots").string()};
  velta::testing::ScopedEnv run{"VELTA_RUN_DIR", (env.dir() / "run").string()};
  fs::path bin = env.root() / "bin";
  fs::path program = bin / "Veltasvc";
  fs::path new_file = env.dir() / "new" / "Veltasvc.new";
  std::unique_ptr<platform::ServiceManager> manager;
  pid_t old_pid = 0;
};

TEST_F(VeltasvcSelfUpdateTest, ReplacesTheProgramAndTheNewOneAnswers) {
  const FileVersion old_version = *ReadFileVersion(program);
  ASSERT_NE(old_version, kNew);
  auto client = std::make_unique<update::TUpdateIPCNode>(std::u16string(update::kClientSlotName), false);
  client->SetPollInterval(10);
  const velta::testing::ChildEnd r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_TRUE(r.ExitedWith(0)) << r;
  EXPECT_EQ(ReadFileVersion(program), kNew);
  // The old program's copy goes once the new program runs.
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::BackupPathOf(program))));
  EXPECT_FALSE(fs::exists(new_file));
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_NE(platform::FindProcessID(program), old_pid);
  // The new program tells the client that the install is complete, records
  // it and logs the success.
  EXPECT_EQ(Heard(*client), std::vector<int32_t>{update::ipcInstallDone});
  client.reset();
  EXPECT_TRUE(update::testing::e2e::WaitWhileServiceWorks(
      [&] { return ServiceLog().find("\tSelf-update of the service: Success") != std::string::npos; }));
  double installed = 0;
  EXPECT_TRUE(update::RegReadDateTime(update::RootKey::Machine, update::kVeltaKey, update::kLastUpdateInstalledValue,
                                      installed));
  EXPECT_TRUE(Answers());
}

// A new program that ends at once: the old one is put back, the client hears
// that the install did not complete, the log names the reason, and the
// install is not recorded.
TEST_F(VeltasvcSelfUpdateTest, ANewProgramThatEndsAtOnceIsPutBackWithItsReason) {
  const FileVersion old_version = *ReadFileVersion(program);
  {
    std::ofstream(new_file, std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    fs::permissions(new_file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }
  auto client = std::make_unique<update::TUpdateIPCNode>(std::u16string(update::kClientSlotName), false);
  client->SetPollInterval(10);
  const velta::testing::ChildEnd r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_TRUE(r.ExitedWithError()) << r;
  EXPECT_EQ(ReadFileVersion(program), old_version);
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::BackupPathOf(program)))) << "the old program is back";
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Heard(*client), std::vector<int32_t>{update::ipcErrorInstall});
  client.reset();
  EXPECT_TRUE(update::testing::e2e::WaitWhileServiceWorks(
      [&] { return ServiceLog().find("\tSelf-update of the service failed: ") != std::string::npos; }));
  const std::string log = ServiceLog();
  EXPECT_EQ(log.find("failed:  The old program was put back."), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("did not keep running"), std::string::npos) << log.substr(0, 2000);
  double installed = 0;
  EXPECT_FALSE(update::RegReadDateTime(update::RootKey::Machine, update::kVeltaKey, update::kLastUpdateInstalledValue,
                                       installed));
  EXPECT_TRUE(Answers());
}

TEST_F(VeltasvcSelfUpdateTest, ReadOnlyFolderKeepsTheOldProgramAndRestartsIt) {
  const FileVersion old_version = *ReadFileVersion(program);
  // The update client listens while the service is replaced.
  auto client = std::make_unique<update::TUpdateIPCNode>(std::u16string(update::kClientSlotName), false);
  client->SetPollInterval(10);
  {
    velta::testing::ReadOnlyFolder ro(bin);
    if (!ro.ok()) GTEST_SKIP() << "no way to make a folder read-only here";
    const velta::testing::ChildEnd r = Run({"-service", kService, program.string(), new_file.string()});
    EXPECT_TRUE(r.ExitedWithError()) << r;
  }
  EXPECT_EQ(ReadFileVersion(program), old_version);
  EXPECT_TRUE(fs::exists(new_file));
  EXPECT_EQ(State(), platform::ssRunning);
  // The restarted service tells the client that the install did not finish
  // and writes the reason into its log.
  bool told = false;
  velta::testing::WorkWatch watch = update::testing::e2e::ServiceWatch(20s);
  while (!told && watch.GetsOn()) {
    std::vector<update::TIPCMessage> batch;
    client->GetMessages(batch);
    if (!batch.empty()) watch.Heard();
    for (const auto& m : batch) told = told || m.MessageType == update::ipcErrorInstall;
    if (!told) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(told);
  client.reset();  // the slot is free again for the next question
  const fs::path log = update::PathFromText(update::UpdatePaths().LogDir) / "KRM.Update.Service.log";
  EXPECT_TRUE(update::testing::e2e::WaitWhileServiceWorks([&] {
    return update::testing::ReadText(log).find("\tSelf-update of the service failed: ") != std::string::npos;
  }));
  EXPECT_FALSE(fs::exists(env.UpdateDir() / "SelfUpdate.json"));
  EXPECT_TRUE(Answers());
}

TEST_F(VeltasvcSelfUpdateTest, FirstArgumentInOtherLetterCaseDoesNothing) {
  for (const char* command : {"-Service", "-SERVICE"}) {
    const velta::testing::ChildEnd r = Run({command, kService, program.string(), new_file.string()});
    EXPECT_TRUE(r.ExitedWith(0)) << r;
    EXPECT_EQ(platform::FindProcessID(program), old_pid);
    EXPECT_TRUE(fs::exists(new_file));
    EXPECT_NE(ReadFileVersion(program), kNew);
  }
}

// An update of the service's own program and a data file, installed by the
// service running under the service manager, is killed right after its
// completion mark (as its first kept copy goes), or right after the journal
// says the new program was handed to the self-updater (before it is
// started), or not at all. The service started again finishes the install
// once it runs and answers, and the self-updater then stops it, replaces its
// program and starts the new one: the new program runs (not the old process
// over a replaced file), the client hears "done" once, the install is
// recorded, and nothing of it is left: no download, no copy of the old
// program, no journal, no result file.
class VeltasvcSelfUpdateResume : public ::testing::TestWithParam<int> {};

// The names below a folder (relative), for a message.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().lexically_relative(folder).string());
  }
  return names;
}

TEST_P(VeltasvcSelfUpdateResume, AnInterruptedSelfUpdateIsFinishedOnceTheServiceRuns) {
  struct Case {
    const char* call;
    const char* path;
    int at;
  };
  // (The journal is written at the install's start, once its set is known,
  // at the completion mark and at the hand-over.)
  const Case cases[] = {{"unlink", ".*.old-*", 1}, {"rename", "InstallJournal.json", 4}, {nullptr, nullptr, 0}};
  const Case& k = cases[GetParam()];
  using namespace update::testing::e2e;
  Installation inst;
  OnRequestOnly();
  const fs::path program = CopyServiceProgram(inst);
  fs::copy_file(VELTA_SELFUP_PROGRAM, inst.install / "Veltaselfup");
  const FileVersion old_version = *ReadFileVersion(program);
  constexpr FileVersion kNew{1, 0, 0, 9};
  ASSERT_NE(old_version, kNew);
  const fs::path new_program = inst.env.dir() / "Veltasvc.new";
  CopyWithVersion(VELTA_SERVICE_PROGRAM, new_program, kNew);
  update::testing::UpdateSite site(inst.env.dir() / "site");
  site.AddFile("Veltasvc", update::testing::ReadText(new_program));
  site.AddFile("data.txt", "new data");
  site.Publish();
  update::testing::WriteText(inst.install / "data.txt", "old data");

  const std::unique_ptr<platform::ServiceManager> manager = MakeServiceManager();
  ASSERT_TRUE(TServiceAdmin(kService, program, *manager).Install());
  struct StopAtEnd {
    const fs::path& program;
    platform::ServiceManager& manager;
    ~StopAtEnd() {
      // A self-updater that still runs would start the service again.
      WaitWhileWorking(SelfUpdateWatch(program.parent_path() / "Veltaselfup"),
                       [&] { return !platform::IsProcessRunning(program.parent_path() / "Veltaselfup"); });
      TServiceAdmin admin(kService, program, manager);
      admin.SetWaitTimeout(20s);
      if (admin.IsRunning()) admin.Stop();
      for (pid_t p : platform::FindProcesses(program)) ::kill(p, SIGKILL);
    }
  } stop_at_end{program, *manager};
  {
    std::optional<update::testing::KillPoint> kill;
    if (k.call != nullptr) kill.emplace(k.call, k.path, k.at);
    TServiceAdmin admin(kService, program, *manager);
    ASSERT_TRUE(admin.Start()) << admin.LastErrorMessageFull();
  }
  Client c;
  ASSERT_TRUE(CheckInstallable(c, site));
  c.Send(update::ipcStartInstall);
  std::vector<update::TIPCMessage> heard;
  if (k.call != nullptr) {
    ASSERT_TRUE(WaitWhileWorking(WorkWatch([&] { return platform::FindProcessID(program); }, 20s), [&] {
      return !platform::IsProcessRunning(program);
    })) << "the kill point was not reached";
    heard = c.Until(0, 0ms);
    // Started again (the self-updater may stop it before the start has seen
    // it run).
    TServiceAdmin(kService, program, *manager).Start();
  }
  for (auto& m : c.UntilProgressing(update::ipcInstallDone)) heard.push_back(std::move(m));
  for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
  EXPECT_EQ(Count(heard, update::ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, update::ipcErrorInstall), 0);
  EXPECT_EQ(ReadFileVersion(program), kNew);
  const pid_t pid = platform::FindProcessID(program);
  ASSERT_NE(pid, 0);
  EXPECT_EQ(platform::ProcessExecutable(pid), program) << "the running service is the new program";
  EXPECT_EQ(update::testing::ReadText(inst.install / "data.txt"), "new data");
  double installed = 0;
  EXPECT_TRUE(update::RegReadDateTime(update::RootKey::Machine, update::kVeltaKey, update::kLastUpdateInstalledValue,
                                      installed));
  EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json"));
  // Nothing of the install is left once the new program has reported.
  EXPECT_TRUE(WaitWhileServiceWorks([&] { return !fs::exists(inst.Download()); }))
      << "left in the download folder: " << ::testing::PrintToString(Listing(inst.Download()));
  // The self-updater removes the old program's copy once the new program
  // runs, before it ends.
  ASSERT_TRUE(WaitWhileWorking(SelfUpdateWatch(inst.install / "Veltaselfup"),
                               [&] { return !platform::IsProcessRunning(inst.install / "Veltaselfup"); }));
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::BackupPathOf(program))));
  EXPECT_FALSE(fs::exists(inst.UpdateDir() / "SelfUpdate.json"));
  EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(KillPoints, VeltasvcSelfUpdateResume, ::testing::Range(0, 3));

}  // namespace
}  // namespace veltasvc_self_update_test
}  // namespace velta::selfupdate
