// What an install of the real Veltasvc promises: its whole set or nothing,
// also when the service is killed in the middle; deletions of the scripts
// belong to the set; installed files keep the mode, owner and group of the
// files they replace.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/service_host.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_install_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadText;
using testing::RootDir;
using testing::SubDir;
using testing::TStructInfoItem;
using testing::UpdateSite;
using testing::WriteText;
using namespace testing::e2e;

std::string Content(int i, const char* version, size_t size) {
  std::string s = std::string(version) + " " + std::to_string(i) + "\n";
  s.reserve(size);
  while (s.size() < size) s += static_cast<char>('a' + (s.size() * 31 + static_cast<size_t>(i)) % 26);
  return s;
}

// Whether the mark of an install taken on, made before its journal is put
// in place, is there.
bool TakenOn(const Installation& inst) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(inst.UpdateDir(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().rfind(".InstallJournal.json.begun-", 0) == 0) return true;
  }
  return false;
}

void StartCheckAndWaitInstallable(Client& c, const UpdateSite& site) {
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.UntilProgressing(ipcUpdateInstallable);
  ASSERT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Outline(got));
}

// 200 files of 256 KiB (16 KiB in the sanitizer build) replace their old
// versions and a file goes; the service is killed (SIGKILL) at a random point
// of the install and started again. Every run ends with the whole old or the whole new installation,
// no kept copy, temporary or journal left, and the client told how the
// install ended. The 24 kills are shared out over three cases of 8, each
// with its own installation, which CTest runs side by side.
class ServiceInstallKills : public ::testing::TestWithParam<int> {};

TEST_P(ServiceInstallKills, AKillAtAnyPointLeavesTheOldOrTheNewInstallation) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  constexpr int kFiles = 200;
#if defined(__SANITIZE_ADDRESS__)
  // The instrumented service writes several times slower: smaller files keep
  // the kill points spread over the whole install at a fraction of the time.
  constexpr size_t kSize = 16 * 1024;
#else
  constexpr size_t kSize = 256 * 1024;
#endif
  auto name = [](int i) {
    char b[32];
    std::snprintf(b, sizeof b, "f_%03d.bin", i);
    return std::string(b);
  };
  std::vector<std::string> old_text, new_text;
  for (int i = 0; i < kFiles; ++i) {
    old_text.push_back(Content(i, "old", kSize));
    new_text.push_back(Content(i, "new", kSize));
    site.AddFile(name(i), new_text.back());
  }
  TStructInfoItem* gone = site.Root().Add();
  gone->Name = u"gone.txt";
  gone->DeleteMe = true;
  gone->EnsureFileInfo().PName = u"gone.txt.zlf";
  site.Publish();

  auto write_old = [&] {
    for (int i = 0; i < kFiles; ++i) WriteText(inst.install / name(i), old_text[static_cast<size_t>(i)]);
    WriteText(inst.install / "gone.txt", "old");
  };
  enum class Outcome { Old, New, Mixed };
  auto outcome = [&](std::string& detail) {
    int old_files = 0, new_files = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string text = ReadText(inst.install / name(i));
      old_files += text == old_text[static_cast<size_t>(i)];
      new_files += text == new_text[static_cast<size_t>(i)];
    }
    const bool gone_there = fs::exists(inst.install / "gone.txt");
    detail = std::to_string(new_files) + " new, " + std::to_string(old_files) + " old, gone.txt " +
             (gone_there ? "there" : "gone");
    if (old_files == kFiles && gone_there) return Outcome::Old;
    if (new_files == kFiles && !gone_there) return Outcome::New;
    return Outcome::Mixed;
  };
  const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
  const fs::path ready = platform::ServiceReadyMarker("Veltasvc");

  const fs::path cache = inst.env.dir() / "downloaded";
  Client c;
  // How long an install takes here, so that the kill points fall into it.
  double install_ms = 0;
  {
    write_old();
    Service svc(inst);
    StartCheckAndWaitInstallable(c, site);
    fs::copy(inst.Download() / "Velta", cache, fs::copy_options::recursive);
    const auto t0 = std::chrono::steady_clock::now();
    c.Send(ipcStartInstall);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
    install_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::string detail;
    ASSERT_EQ(outcome(detail), Outcome::New) << detail;
  }

  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> when(0.0, install_ms * 1.2);
  int ended_old = 0, ended_new = 0, interrupted = 0;
  constexpr int kRuns = 8;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
    write_old();
    // The downloads of the first run (a check installs from them instead of
    // fetching the files again).
    fs::create_directories(inst.Download() / "Velta");
    fs::copy(cache, inst.Download() / "Velta", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto svc = std::make_unique<Service>(inst);
    StartCheckAndWaitInstallable(c, site);
    const double delay_ms = when(rng);
    c.Send(ipcStartInstall);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(delay_ms * 1000)));
    svc->Stop(SIGKILL);
    svc.reset();
    const std::vector<TIPCMessage> said = c.Until(0, 0ms);  // what the killed service said
    // Interrupted once taken on: from the mark naming whom to tell (made
    // before the journal is put in place) to the journal's removal.
    const bool before_journal = !fs::exists(journal) && TakenOn(inst);
    // Once the end is reported, the mark that the journal's removal has
    // begun comes before the journal goes: killed between the two, the
    // restart only finishes the removal, and the end was heard from the
    // killed service.
    const bool removal_begun = fs::exists(inst.UpdateDir() / ".InstallJournal.json.ended");
    const bool was_interrupted = (fs::exists(journal) && !removal_begun) || before_journal;
    if (removal_begun) {
      EXPECT_TRUE(Client::Has(said, ipcInstallDone) || Client::Has(said, ipcErrorInstall))
          << ::testing::PrintToString(Outline(said));
    }
    fs::remove(ready);

    Service again(inst);
    // The restarted service ends the interrupted install once it runs.
    ASSERT_TRUE(WaitWhileServiceWorks([&] { return !fs::exists(journal) && !TakenOn(inst); }));
    std::string detail;
    const Outcome o = outcome(detail);
    EXPECT_NE(o, Outcome::Mixed) << detail << " (killed after " << delay_ms << " ms)";
    EXPECT_FALSE(fs::exists(journal));
    if (was_interrupted) {
      ++interrupted;
      // The client hears how the interrupted install ended: from the
      // restarted service, or from the killed one where it reported the end
      // just before the kill.
      const int32_t told = o == Outcome::New ? ipcInstallDone : ipcErrorInstall;
      std::vector<TIPCMessage> got = said;
      if (!Client::Has(got, told)) {
        for (auto& m : c.UntilProgressing(told)) got.push_back(std::move(m));
      }
      EXPECT_TRUE(Client::Has(got, told)) << detail << ": " << ::testing::PrintToString(Outline(got));
    }
    (o == Outcome::New ? ended_new : ended_old) += 1;
    EXPECT_EQ(again.Stop(), 0);
    // Once the service has stopped: while it runs, it replaces its own files
    // through temporaries.
    EXPECT_EQ(Leftovers({inst.install, inst.UpdateDir()}), std::vector<fs::path>{});
    if (was_interrupted) {
      // Killed before its journal was in place, nothing had changed: the
      // restart says so (and leaves the installation as it was). Otherwise
      // it ends the install by its journal, or by what is on the disk where
      // the journal did not yet list the install's files.
      const char* said_in_log = before_journal      ? "\tAn install was taken on, but the service ended before its "
                                                      "journal was in place: nothing of the installation changed"
                                : o == Outcome::New ? "\tAn interrupted install was finished"
                                                    : "\tAn interrupted install was rolled back";
      EXPECT_NE(inst.ServiceLog().find(said_in_log), std::string::npos) << said_in_log;
      EXPECT_TRUE(!before_journal || o == Outcome::Old);
    }
  }
  std::printf("%d kills (seed %u, install %.0f ms): %d during the install, %d ended old, %d ended new\n", kRuns, seed,
              install_ms, interrupted, ended_old, ended_new);
}

INSTANTIATE_TEST_SUITE_P(Kills, ServiceInstallKills, ::testing::Range(0, 3));

// What the scripts delete goes with the install: nothing at the check, a
// file and a shared folder at the install, and all back when the install
// fails.
TEST(ServiceInstall, DeletionsBelongToTheInstallAndAreRolledBackWithIt) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the install fails" : "the install succeeds");
    Installation inst;
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("a.txt", "new a");
    site.AddFile("b.txt", "new b");
    TStructInfoItem* gone = site.Root().Add();
    gone->Name = u"Veltastart";
    gone->DeleteMe = true;
    gone->EnsureFileInfo().PName = u"Veltastart.zlf";
    auto& shared = RootDir(site.Script(), u"[CommonFilesDir]", u"Common");
    auto& velta_shared = SubDir(shared, u"Velta Shared");
    TStructInfoItem* daten = velta_shared.Add();
    daten->Name = u"Daten";
    daten->SetIsDirectory(true);
    daten->DeleteMe = true;
    site.Publish();
    WriteText(inst.install / "Veltastart", "start centre");
    WriteText(inst.install / "b.txt", "old b");
    WriteText(inst.Shared() / "Daten" / "Duebel.db", "catalogue");

    Service svc(inst);
    Client c;
    StartCheckAndWaitInstallable(c, site);
    EXPECT_EQ(ReadText(inst.install / "Veltastart"), "start centre");
    EXPECT_EQ(ReadText(inst.Shared() / "Daten" / "Duebel.db"), "catalogue");
    if (fail) {
      // The download of b is damaged behind its header: found at the install.
      const fs::path packed = inst.Download() / "Velta" / "b.txt.zlf";
      auto bytes = testing::ReadBytes(packed);
      for (size_t i = kPackedHeaderSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
      testing::WriteBytes(packed, bytes);
    }
    c.Send(ipcStartInstall);
    const int32_t end = fail ? ipcErrorInstall : ipcInstallDone;
    ASSERT_TRUE(Client::Has(c.UntilProgressing(end), end));
    if (fail) {
      EXPECT_EQ(ReadText(inst.install / "Veltastart"), "start centre");
      EXPECT_EQ(ReadText(inst.Shared() / "Daten" / "Duebel.db"), "catalogue");
      EXPECT_EQ(ReadText(inst.install / "b.txt"), "old b");
      EXPECT_FALSE(fs::exists(inst.install / "a.txt"));
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(inst.install / "Veltastart")));
      EXPECT_FALSE(fs::exists(fs::symlink_status(inst.Shared() / "Daten")));
      EXPECT_EQ(ReadText(inst.install / "b.txt"), "new b");
    }
    // Checked once the service has stopped: while it runs, its log writer
    // replaces the log in the shared folder through a temporary of its own.
    EXPECT_EQ(svc.Stop(), 0);
    EXPECT_EQ(Leftovers({inst.install, inst.Shared()}), std::vector<fs::path>{});
  }
}

// A file replaced by the install keeps its mode, owner and group (a shell
// script stays executable, a private file private); a new file takes the
// mode its container records.
TEST(ServiceInstall, InstalledFilesKeepModeOwnerAndGroup) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("run.sh", "#!/bin/sh\necho new\n");
  site.AddFile("secret.dat", "new secret");
  site.AddFile("group.dat", "new group data");
  site.AddFile("new.txt", "new file");
  site.AddFile("new_ro.txt", "new read-only file", /*read_only=*/true);
  site.AddFile("new_tool", kElf);
  site.Publish();
  WriteText(inst.install / "run.sh", "#!/bin/sh\necho old\n");
  ::chmod((inst.install / "run.sh").c_str(), 0755);
  WriteText(inst.install / "secret.dat", "old secret");
  ::chmod((inst.install / "secret.dat").c_str(), 0600);
  WriteText(inst.install / "group.dat", "old group data");
  ::chmod((inst.install / "group.dat").c_str(), 0640);
  // Another group than the service's own, where the test may give one.
  gid_t other_group = ::getegid();
  if (::geteuid() == 0) {
    const group* g = ::getgrnam("disk");
    other_group = g != nullptr ? g->gr_gid : 6;
    ASSERT_EQ(::chown((inst.install / "secret.dat").c_str(), 0, other_group), 0);
    ASSERT_EQ(::chown((inst.install / "group.dat").c_str(), 0, other_group), 0);
  }

  Service svc(inst);
  Client c;
  StartCheckAndWaitInstallable(c, site);
  c.Send(ipcStartInstall);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));

  struct Expect {
    const char* file;
    const char* content;
    mode_t mode;
    gid_t group;
  };
  const mode_t mask = [] {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  const Expect table[] = {
      {"run.sh", "#!/bin/sh\necho new\n", 0755, ::getegid()},
      {"secret.dat", "new secret", 0600, other_group},
      {"group.dat", "new group data", 0640, other_group},
      {"new.txt", "new file", static_cast<mode_t>(0644 & ~mask), ::getegid()},
      {"new_ro.txt", "new read-only file", static_cast<mode_t>(0444 & ~mask), ::getegid()},
      {"new_tool", nullptr, static_cast<mode_t>(0755 & ~mask), ::getegid()},
  };
  for (const Expect& e : table) {
    SCOPED_TRACE(e.file);
    const fs::path p = inst.install / e.file;
    if (e.content != nullptr) {
      EXPECT_EQ(ReadText(p), e.content);
    }
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, e.mode);
    EXPECT_EQ(st.st_gid, e.group);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  // The script still runs.
  const velta::testing::ChildEnd ran = velta::testing::RunChild({(inst.install / "run.sh").string()});
  EXPECT_TRUE(ran.ExitedWith(0)) << ran;
}

// A cancel that arrives while the files are installed stops the install
// with a rollback (or, once every file is in place, lets it complete); the
// client hears how it ended exactly once, and "LastUpdateInstalled" is
// written only for a complete install.
TEST(ServiceInstall, ACancelDuringTheInstallEndsItWholeAndIsReportedOnce) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  constexpr int kFiles = 200;
  std::vector<std::string> old_text, new_text;
  for (int i = 0; i < kFiles; ++i) {
    old_text.push_back(Content(i, "old", 64 * 1024));
    new_text.push_back(Content(i, "new", 64 * 1024));
    const std::string name = "f_" + std::to_string(1000 + i) + ".bin";
    site.AddFile(name, new_text.back());
    WriteText(inst.install / name, old_text.back());
  }
  site.Publish();
  Service svc(inst);
  Client c;
  StartCheckAndWaitInstallable(c, site);
  c.Send(ipcStartInstall);
  c.Send(ipcCancelAll);
  auto got = c.UntilProgressing(ipcErrorInstall);
  const bool rolled_back = Client::Has(got, ipcErrorInstall);
  const bool done = Client::Has(got, ipcInstallDone);
  if (!rolled_back) {
    ASSERT_TRUE(done) << ::testing::PrintToString(Outline(got));
  }
  // Nothing more about the install follows.
  c.Send(ipcGetStatus);
  got = c.UntilProgressing(ipcStatus);
  EXPECT_FALSE(Client::Has(got, ipcInstallDone) || Client::Has(got, ipcErrorInstall));
  ASSERT_TRUE(Client::Has(got, ipcStatus));
  EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usIdle});
  int old_files = 0, new_files = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string text = ReadText(inst.install / ("f_" + std::to_string(1000 + i) + ".bin"));
    old_files += text == old_text[static_cast<size_t>(i)];
    new_files += text == new_text[static_cast<size_t>(i)];
  }
  EXPECT_EQ(rolled_back ? old_files : new_files, kFiles);
  EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
  double installed = 0;
  EXPECT_EQ(RegReadDateTime(RootKey::Machine, kVeltaKey, kLastUpdateInstalledValue, installed), !rolled_back);
  if (rolled_back) {
    EXPECT_TRUE(LogHas(inst, "\tInstall cancelled"));
  }
}

// Links put in after the check (the install folder's sub-folder, a folder of
// the shared tree) are not followed: the install fails as a whole and
// writes nothing outside the installation.
TEST(ServiceInstall, LinksMadeAfterTheCheckAreNotFollowed) {
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "a folder above the target's folder" : "the target's folder");
    Installation inst;
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("a.txt", "new a");
    auto& linkdir = SubDir(site.Root(), u"linkdir");
    auto& sub = SubDir(linkdir, u"sub");
    site.AddFileTo(deep ? sub : linkdir, deep ? "Velta/linkdir/sub/" : "Velta/linkdir/", "inner.txt", "inner");
    site.Publish();
    WriteText(inst.install / "a.txt", "old a");
    fs::create_directories(inst.install / "linkdir" / "sub");
    const fs::path outside = inst.env.dir() / "outside";
    fs::create_directories(outside / "sub");
    Service svc(inst);
    Client c;
    StartCheckAndWaitInstallable(c, site);
    fs::remove_all(inst.install / "linkdir");
    fs::create_directory_symlink(outside, inst.install / "linkdir");
    c.Send(ipcStartInstall);
    const auto got = c.UntilProgressing(ipcErrorInstall);
    ASSERT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    EXPECT_FALSE(fs::exists(outside / "inner.txt"));
    EXPECT_FALSE(fs::exists(outside / "sub" / "inner.txt"));
    EXPECT_EQ(ReadText(inst.install / "a.txt"), "old a");
    EXPECT_EQ(Leftovers({inst.install, outside}), std::vector<fs::path>{});
  }
}

}  // namespace
}  // namespace service_install_test
}  // namespace velta::update
