// The update file list, the setup manager and the file check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/keystore.h"
#include "platform/number_format.h"
#include "platform/testing/work_watch.h"
#include "platform/text.h"
#include "update/service/file_manager.h"
#include "update/service/service_log.h"
#include "update/service/setup_manager.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_env.h"
#include "update/service/update_file_list.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace setup_test {

namespace fs = std::filesystem;
using testing::FileEntry;
using testing::ReadText;
using testing::RootDir;
using testing::WriteText;

// Runs the file list, the setup manager and the threaded file check against a temporary
// installation and checks the statuses, files and trace lines they leave. SetupMachine has to
// exist before code that reads the global UpdatePaths(), since its constructor fills that record.
// Trace_ gathers trace lines through the process-wide sink, and tests count them to tell which
// branch ran. Waiter turns the file manager's end events into counters; two tests set Dispatch as
// well, to decide themselves when the end of a check is delivered.
struct Trace_ {
  std::mutex m;
  std::vector<std::string> lines;
  Trace_() {
    // The sink holds this object's address, so the destructor swaps in an empty sink before the
    // mutex and the lines are destroyed.
    SetTraceSink([this](std::string_view l) {
      std::lock_guard<std::mutex> g(m);
      lines.emplace_back(l);
    });
  }
  ~Trace_() { SetTraceSink({}); }
  // Counts the lines that contain the text, not its occurrences: a line holding it twice adds one.
  // A message can therefore be counted by its beginning alone, whatever path follows it.
  int Count(std::string_view s) {
    std::lock_guard<std::mutex> g(m);
    int n = 0;
    for (const auto& l : lines) n += l.find(s) != std::string::npos ? 1 : 0;
    return n;
  }
};

// The members are destroyed in reverse order, so env goes last. The install folder is stored
// before InitUpdatePaths, and both paths are taken from the record only after that call has filled
// it. Only the install folder is created here; a test that needs the download folder makes it.
struct SetupMachine {
  testing::UpdateEnv env;
  fs::path install, temp;
  SetupMachine() {
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(env.root() / "bin"));
    InitUpdatePaths(UpdatePaths(), u"srv.example/update");
    install = PathFromText(UpdatePaths().ProgramFilesCustomerDir);
    temp = PathFromText(UpdatePaths().TempDownloadDir);
    fs::create_directories(install);
  }
};

// ---- update file list ----

TEST(UpdateFileList, UnCompressPutsFilesInPlace) {
  SetupMachine m;
  Trace_ trace;
  const fs::path dl = m.temp / "Velta";
  WriteText(m.env.dir() / "src" / "next.txt", "next to the download");
  WriteText(m.env.dir() / "src" / "app.txt", "new app");
  WriteText(m.env.dir() / "src" / "busy.txt", "new busy");
  fs::create_directories(dl);
  testing::Pack(m.env.dir() / "src" / "next.txt", dl / "next.txt.zlf");
  testing::Pack(m.env.dir() / "src" / "app.txt", dl / "app.txt.zlf");
  testing::Pack(m.env.dir() / "src" / "busy.txt", dl / "busy.txt.zlf");
  auto damaged = testing::ReadBytes(dl / "app.txt.zlf");
  // XOR with a value other than zero is sure to change the byte. Only the copy in memory is
  // altered, so app.txt.zlf stays intact for the second entry.
  damaged.back() ^= 0x55;
  testing::WriteBytes(dl / "broken.zlf", damaged);
  WriteText(m.install / "app.txt", "old app");
  fs::create_directories(m.install / "busy.txt" / "inside");  // cannot be replaced by a file

  TUpdateFileList list;
  list.Add(TUpdateFile::Create(u"u1", TextFromPath(dl / "next.txt"), fsDownload_Complete,
                               TextFromPath(dl / "next.txt.zlf")));
  // An entry already marked fsInstall_Active is unpacked just like one at fsDownload_Complete.
  list.Add(TUpdateFile::Create(u"u2", TextFromPath(m.install / "app.txt"), fsInstall_Active,
                               TextFromPath(dl / "app.txt.zlf")));
  list.Add(TUpdateFile::Create(u"u3", TextFromPath(m.install / "x.txt"), fsDownload_Complete,
                               TextFromPath(dl / "broken.zlf")));
  list.Add(TUpdateFile::Create(u"u4", TextFromPath(m.install / "busy.txt"), fsDownload_Complete,
                               TextFromPath(dl / "busy.txt.zlf")));
  // The local and the temporary name are the same here, so there is nothing to unpack, and the
  // entry has to keep its status.
  list.Add(TUpdateFile::Create(u"u5", u"same", fsDownload_Complete, u"same"));
  list.Add(TUpdateFile::Create(u"u6", u"other", fsDownload_Error, u"other.zlf"));
  TZlibHandler zip;
  // Two failures make the result false, but they do not end the run: the fourth entry is still
  // tried after the third one failed.
  EXPECT_FALSE(list.UnCompress(zip));
  EXPECT_EQ(list[0].Status, fsInstall_Complete);
  EXPECT_EQ(ReadText(dl / "next.txt"), "next to the download");
  EXPECT_EQ(list[1].Status, fsInstall_Complete);
  EXPECT_EQ(ReadText(m.install / "app.txt"), "new app");
  EXPECT_EQ(list[2].Status, fsInstall_ErrorUncompress);
  EXPECT_EQ(trace.Count("\tUnCompress failed: Input Check Error, " + (m.install / "x.txt").string()), 1);
  // The move failed: the old entry is still there, nothing was deleted first.
  EXPECT_EQ(list[3].Status, fsInstall_Error);
  EXPECT_TRUE(fs::is_directory(m.install / "busy.txt" / "inside"));
  EXPECT_EQ(list[4].Status, fsDownload_Complete);
  EXPECT_EQ(list[5].Status, fsDownload_Error);
  // The packed file goes away even where unpacking or moving failed, so a further attempt needs a
  // new download.
  for (const char* f : {"next.txt.zlf", "app.txt.zlf", "broken.zlf", "busy.txt.zlf"}) {
    EXPECT_FALSE(fs::exists(dl / f)) << f;
  }
  // The set matches the fourth entry (fsInstall_Error) and the sixth (fsDownload_Error). The third
  // has fsInstall_ErrorUncompress, a status of its own, and is not counted.
  EXPECT_EQ(list.GetCount({fsDownload_Error, fsInstall_Error}), 2);
  EXPECT_EQ(list.GetCount(fsInstall_Complete), 2);
}

TEST(UpdateFileList, TextsAgeAndLog) {
  EXPECT_EQ(UpdateFileStatusToString(fsCheck_NeedsUpdate), "Check_NeedsUpdate");
  // This status has no text, just like the unknown number 99, which is why the line from ToString
  // below begins with its tabs.
  EXPECT_EQ(UpdateFileStatusToString(fsInstall_ErrorUncompress), "");
  EXPECT_EQ(UpdateFileStatusToString(99), "");
  EXPECT_EQ(UpdateErrorToString(ueProxyAuthRequired), "Proxy Auth Required");
  EXPECT_EQ(ZlibResultToString(zrIdentFailed), "File Header Error");
  TUpdateFile f = TUpdateFile::Create(u"r", u"/x/ä", fsInstall_ErrorUncompress, u"t");
  EXPECT_EQ(f.ToString(), "\t\t\t/x/ä");
  const double now = 46000.5;
  // Times are in days: 36 hours are 129600 s, and 129600 / 86400 = 1.5 days. One second more
  // counts as older, 35 hours do not.
  EXPECT_TRUE(IsOlderThan36Hours(now - (129600.0 + 1) / 86400.0, now));
  EXPECT_FALSE(IsOlderThan36Hours(now - 35.0 / 24.0, now));

  SetupMachine m;
  // Without the registry value modules are allowed; only setting NoModules turns them off.
  EXPECT_TRUE(IsModulesAllowed());
  RegWriteBool(RootKey::Machine, u"Software\\KRM\\Update", u"NoModules", true);
  EXPECT_FALSE(IsModulesAllowed());

  InitLogFiles(PathFromText(UpdatePaths().LogDir));
  TUpdateFileList list;
  list.Add(TUpdateFile::Create(u"r", u"/a/b", fsDownload_Complete, u"t"));
  LogUpdateFileList(list, "TUpdateManager.Download_DownloadDone: Download (Success)");
  // The log is read while it is still open, so the entry must have reached the file by the time
  // LogUpdateFileList returns.
  const std::string log = ReadText(FileListLogPath());
  DoneLogFiles();
  const std::string dashes(50, '-');
  EXPECT_EQ(log.rfind(dashes + "\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("\t(1)\tTUpdateManager.Download_DownloadDone: Download (Success)\r\n" + dashes +
                     "\r\n\tDownload_Complete\t\t\t/a/b"),
            std::string::npos)
      << log;
}

// ---- setup manager ----

TEST(SetupManager, ProgramsParameterLicenceAndTimestamps) {
  SetupMachine m;
  Trace_ trace;
  TDLSetupManager s;
  EXPECT_TRUE(fs::exists(m.env.UpdateDir() / "UpdateJob.json"));
  // Three names give two programs: UP_AUT is turned into UP_DEU, and "vt" repeats VT because case
  // does not count.
  s.SetPrograms(u"VT,UP_AUT,vt");
  ASSERT_TRUE(s.CheckProgramsParameter());
  ASSERT_EQ(s.Programs_().Count(), 2u);
  EXPECT_EQ(s.Programs_().Item(0)->Name(), u"VT");
  EXPECT_EQ(s.Programs_().Item(1)->Name(), u"UP_DEU");
  // A lone comma is a valid parameter that names no program, whereas an empty text is refused.
  s.SetPrograms(u",");
  EXPECT_TRUE(s.CheckProgramsParameter());
  EXPECT_EQ(s.Programs_().Count(), 0u);
  s.SetPrograms(u"");
  EXPECT_FALSE(s.CheckProgramsParameter());

  // The same address again sets nothing; another case sets the address.
  s.SetIPAddress(u"srv.example/a");
  // The marker shows whether SetIPAddress writes to the record. It survives the repeated address,
  // so the comparison is with the address set last and not with the record's field, which no
  // longer matches.
  UpdatePaths().fIPAddress = u"marker";
  s.SetIPAddress(u"srv.example/a");
  EXPECT_EQ(UpdatePaths().fIPAddress, u"marker");
  s.SetIPAddress(u"SRV.example/a");
  EXPECT_EQ(UpdatePaths().fIPAddress, u"SRV.example/a");

  TUpdateJob job = s.GetUpdateJob();
  job.LicenseUnpacked = u"Licence.rtf";
  s.SetUpdateJob(job);
  const fs::path lic = PathFromText(UpdatePaths().CommonFilesCustomerDir) / "Licence.rtf";
  // A missing licence file is no change and has the checksum kNoFileCRC. Once the file appears,
  // LicenceChanged reports it a single time: the call also remembers the new state, so a caller
  // must keep the answer rather than ask again.
  EXPECT_FALSE(s.LicenceChanged());
  EXPECT_EQ(s.LicenceCRC(), kNoFileCRC);
  WriteText(lic, "terms");
  EXPECT_TRUE(s.LicenceChanged());
  EXPECT_FALSE(s.LicenceChanged());
  WriteText(lic, "other terms");
  EXPECT_TRUE(s.LicenceChanged());

  s.SetLastUpdateRemind();
  std::u16string remind;
  ASSERT_TRUE(RegReadString(RootKey::Machine, u"Software\\Velta\\", u"LastRemind", remind));
  // The reminder is kept as a text of ten characters with points at index 2 and 5, while the last
  // check below is a date value, compared to within a minute (1/1440 of a day).
  ASSERT_EQ(remind.size(), 10u);
  EXPECT_EQ(remind[2], u'.');
  EXPECT_EQ(remind[5], u'.');
  s.SetLastUpdateCheck();
  double when = 0;
  ASSERT_TRUE(RegReadDateTime(RootKey::Machine, u"Software\\Velta\\", u"LastUpdateCheck", when));
  EXPECT_NEAR(when, platform::NowDateTime(), 1.0 / 1440);
  EXPECT_EQ(trace.Count("+TDLSetupManager.SetLastUpdateCheck"), 1);
}

// The service's transfer thread writes its job files through the folders of
// the global record while the main thread takes the update job (at the start,
// and at every address a client sets): a new address leaves the folders'
// texts as they are, in the same storage, so that no reader finds them freed.
TEST(SetupManager, ANewAddressLeavesTheFoldersToTheThreadsThatReadThem) {
  SetupMachine m;
  Trace_ trace;
  TDLSetupManager s;
  const TUpdatePaths before = UpdatePaths();
  // The addresses of the characters are kept besides the copy, because an equal text in newly
  // allocated storage would pass a comparison of contents and still leave a reader with freed
  // memory.
  const char16_t* log_dir = UpdatePaths().LogDir.data();
  const char16_t* download_dir = UpdatePaths().TempDownloadDir.data();
  std::atomic<bool> stop{false};
  std::atomic<size_t> rounds{0}, read{0};
  std::thread reader([&] {
    while (!stop) {
      read += PathFromText(UpdatePaths().LogDir).string().size();
      read += PathFromText(UpdatePaths().TempDownloadDir).string().size();
      // The URL is built from the very address the main thread is replacing, so the reader covers
      // the changing part of the record as well as the folders.
      read += BuildUpdateURL(u"Velta.zml").size();
      ++rounds;
    }
  });
  // The addresses change while the reader reads: from its first round on,
  // and until it has read a hundred times more (on a busy machine the writes
  // alone would be over before the reader ran at all).
  while (rounds.load() == 0) std::this_thread::yield();
  const size_t from = rounds.load();
  for (int i = 0; i < 2000 || rounds.load() < from + 100; ++i) {
    // Alternating the address makes each call differ from the one before; a repeated address would
    // set nothing.
    s.SetIPAddress(i % 2 ? u"srv.example/b" : u"srv.example/a");
    if (i >= 2000) std::this_thread::yield();
  }
  // The loop may end on either address, so a last call fixes the one checked below.
  s.SetIPAddress(u"srv.example/b");
  stop = true;
  reader.join();
  EXPECT_GE(rounds.load(), from + 100);
  EXPECT_GT(read.load(), 0u);
  EXPECT_EQ(UpdatePaths().fIPAddress, u"srv.example/b");
  EXPECT_EQ(BuildUpdateURL(u"Velta.zml"), u"http://srv.example/b/Velta.zml");
  EXPECT_EQ(UpdatePaths().LogDir.data(), log_dir);
  EXPECT_EQ(UpdatePaths().TempDownloadDir.data(), download_dir);
  EXPECT_EQ(UpdatePaths().LogDir, before.LogDir);
  EXPECT_EQ(UpdatePaths().CommonAppDataUpdateDir, before.CommonAppDataUpdateDir);
  EXPECT_EQ(UpdatePaths().ProgramFilesCustomerDir, before.ProgramFilesCustomerDir);
}

TEST(SetupManager, VerifyFilesSendsEveryUnusableDownloadBack) {
  SetupMachine m;
  Trace_ trace;
  TDLSetupManager s;
  TDLProgramCollection& c = s.Programs_();
  TDLProgramItem* p = c.Add();
  p->SetName(u"Velta");
  auto& d = RootDir(p->Items(), u"[VeltaDir]");
  for (const char16_t* n : {u"good.txt", u"damaged.txt", u"missing.txt", u"other.txt"}) {
    FileEntry(d, n, "content of the new file");
  }
  ASSERT_EQ(c.Merge(), 1);
  // Merge has already taken the program's files into the tree, so they outlive the clearing of the
  // programs: the tree still yields all four for download.
  c.Clear();
  ASSERT_TRUE(c.Reduce());
  ASSERT_TRUE(c.CollectFiles());
  ASSERT_EQ(c.Tree().DownloadFiles.size(), 4u);
  // The downloads arrive.
  WriteText(m.env.dir() / "src" / "f.txt", "content of the new file");
  WriteText(m.env.dir() / "src" / "o.txt", "some other file entirely");
  const fs::path good = testing::Pack(m.env.dir() / "src" / "f.txt");
  const fs::path other = testing::Pack(m.env.dir() / "src" / "o.txt");
  // All four entries are given the packed size and checksum of the one good container, so
  // VerifyFiles must turn away anything else found in their place.
  const auto header = *ParsePackedFileInfo(testing::ReadBytes(good));
  std::map<std::u16string, TStructInfoItem*> by_name;
  for (TStructInfoItem* e : c.Tree().InstallFiles) {
    by_name[e->Name] = e;
    e->FileInfo()->PSize = header.PackedSize;
    e->FileInfo()->PCRC = header.PackedCRC;
  }
  auto place = [&](const char16_t* name, const std::vector<uint8_t>& bytes) {
    testing::WriteBytes(PathFromText(by_name.at(name)->Inst()->SourceFile), bytes);
  };
  place(u"good.txt", testing::ReadBytes(good));
  auto bytes = testing::ReadBytes(good);
  // One flipped bit leaves the size as it was, so the size alone cannot give the damage away.
  bytes.back() ^= 1;
  place(u"damaged.txt", bytes);
  place(u"other.txt", testing::ReadBytes(other));  // an intact container of another file

  // The result is true although three of four downloads are unusable; the verdict lies in
  // DownloadFiles, which afterwards holds just the files to fetch again.
  ASSERT_TRUE(s.VerifyFiles());
  std::set<std::u16string> back;
  for (TStructInfoItem* e : c.Tree().DownloadFiles) back.insert(e->Name);
  EXPECT_EQ(back, (std::set<std::u16string>{u"damaged.txt", u"missing.txt", u"other.txt"}));
  EXPECT_EQ(trace.Count("\tError: STG_E_INCOMPLETE, " +
                        platform::Utf16ToUtf8(by_name.at(u"damaged.txt")->Inst()->SourceFile)),
            1);
  EXPECT_EQ(trace.Count("\tError: STG_E_FILENOTFOUND, "), 1);
}

// ---- file check ----

struct Waiter {
  std::mutex m;
  int done = 0, error = 0;
  // The handlers capture this object, so it must outlive the manager's events; the tests declare
  // it before the manager, which is therefore destroyed first.
  void Hook(TFileManager& fm) {
    fm.OnDone = [this](TFileManager&) {
      std::lock_guard<std::mutex> g(m);
      ++done;
    };
    fm.OnError = [this](TFileManager&) {
      std::lock_guard<std::mutex> g(m);
      ++error;
    };
  }
  // For as long as the file manager's thread gets on with its work.
  bool Wait() {
    // Either event ends the wait, so the caller has to check the counters to learn which one came.
    return velta::testing::WaitWhileWorking(
        ::getpid(),
        [&] {
          std::lock_guard<std::mutex> g(m);
          return done + error > 0;
        },
        std::chrono::seconds(10));
  }
};

TEST(FileManager, ChecksScriptsOnItsThread) {
  SetupMachine m;
  Trace_ trace;
  // Two programs; the second one's script is missing.
  dlcommon::TMainStructInfoCollection script;
  auto& d = RootDir(script, u"[VeltaDir]");
  FileEntry(d, u"a.txt", "a");
  FileEntry(d, u"b.txt", "b");
  const fs::path file = m.env.dir() / "VT.xml";
  ASSERT_TRUE(script.SaveToFile(file));

  TCalcStreamCRC crc;
  TZlibHandler zip;
  TDLProgramCollection c(crc, zip);
  c.IPAddress = u"srv.example/update";
  c.Add()->SetName(u"VT");
  c.Item(0)->FileName = file;
  c.Add()->SetName(u"UP_DEU");
  c.Item(1)->FileName = m.env.dir() / "missing.xml";
  TUpdateFileList files;
  // A successful check replaces the list's contents: this entry is gone afterwards, and only a.txt
  // and b.txt remain.
  files.Add(TUpdateFile::Create(u"stale", u"stale", fsNA, u"stale"));
  Waiter w;
  TFileManager fm(&files, &c);
  w.Hook(fm);
  // The check starts although the second script cannot be loaded. Scripts are read before
  // CheckFiles returns, so the trace line can be counted without waiting.
  ASSERT_TRUE(fm.CheckFiles());
  EXPECT_EQ(trace.Count("\tLoadFromFile UpdateScript failed: " + (m.env.dir() / "missing.xml").string()), 1);
  ASSERT_TRUE(w.Wait());
  EXPECT_EQ(w.done, 1);
  EXPECT_EQ(w.error, 0);
  // The check leaves the program collection empty, so a further check needs its programs added
  // again.
  EXPECT_EQ(c.Count(), 0u);
  ASSERT_EQ(files.Count(), 2u);
  EXPECT_EQ(files[0].Status, fsCheck_NeedsUpdate);
  EXPECT_NE(files[0].RemoteURL.find(u"http://srv.example/update/"), std::u16string::npos);
  EXPECT_FALSE(fm.Busy());
}

TEST(FileManager, BusyAndFailedReductionEndInTheErrorEvent) {
  SetupMachine m;
  Trace_ trace;
  dlcommon::TMainStructInfoCollection script;
  auto& d = RootDir(script, u"[VeltaDir]");
  FileEntry(d, u"ok.txt", "x")->FileInfo()->PName = u"../../evil.zlf";  // fails the reduction
  const fs::path file = m.env.dir() / "VT.xml";
  ASSERT_TRUE(script.SaveToFile(file));
  TCalcStreamCRC crc;
  TZlibHandler zip;
  TDLProgramCollection c(crc, zip);
  c.IPAddress = u"srv.example/update";
  c.Add()->SetName(u"VT");
  c.Item(0)->FileName = file;
  TUpdateFileList files;
  files.Add(TUpdateFile::Create(u"kept", u"kept", fsNA, u"kept"));
  Waiter w;
  TFileManager fm(&files, &c);
  w.Hook(fm);
  // The end is held back until the test has tried a second check.
  std::function<void()> held;
  std::mutex hm;
  // Dispatch is set before CheckFiles so that the end of the check lands in held instead of
  // reaching the events.
  fm.Dispatch = [&](std::function<void()> f) {
    std::lock_guard<std::mutex> g(hm);
    held = std::move(f);
  };
  ASSERT_TRUE(fm.CheckFiles());
  // The manager stays busy until its end has been delivered, so this call is refused even if the
  // thread has already finished its work.
  EXPECT_FALSE(fm.CheckFiles());
  EXPECT_EQ(trace.Count("\tError: Busy"), 1);
  velta::testing::WaitWhileWorking(
      ::getpid(),
      [&] {
        std::lock_guard<std::mutex> g(hm);
        return static_cast<bool>(held);
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(held);
  // The end runs on the test's own thread, so the error is counted as soon as this returns and
  // needs no wait.
  held();
  EXPECT_EQ(w.error, 1);
  EXPECT_EQ(w.done, 0);
  EXPECT_EQ(trace.Count("\tReduce failed"), 1);
  // The file list was not replaced by an empty "no update" result.
  ASSERT_EQ(files.Count(), 1u);
  EXPECT_EQ(files[0].RemoteURL, u"kept");
}

TEST(FileManager, CancelCallsNoEvent) {
  SetupMachine m;
  dlcommon::TMainStructInfoCollection script;
  auto& d = RootDir(script, u"[VeltaDir]");
  for (int i = 0; i < 200; ++i) {
    FileEntry(d, (u"f" + platform::Utf8ToUtf16(std::to_string(i)) + u".txt").c_str(), "x");
  }
  const fs::path file = m.env.dir() / "VT.xml";
  ASSERT_TRUE(script.SaveToFile(file));
  TCalcStreamCRC crc;
  TZlibHandler zip;
  TDLProgramCollection c(crc, zip);
  c.IPAddress = u"srv.example/update";
  c.Add()->SetName(u"VT");
  c.Item(0)->FileName = file;
  TUpdateFileList files;
  Waiter w;
  TFileManager fm(&files, &c);
  w.Hook(fm);
  // As in the service, the end of the check is posted to the manager's
  // thread; it runs here after the Cancel, whenever the check ended.
  std::vector<std::function<void()>> posted;
  std::mutex pm;
  fm.Dispatch = [&](std::function<void()> f) {
    std::lock_guard<std::mutex> g(pm);
    posted.push_back(std::move(f));
  };
  ASSERT_TRUE(fm.CheckFiles());
  fm.Cancel();
  // Cancel itself clears the busy state and both counters, before anything posted has run.
  EXPECT_FALSE(fm.Busy());
  EXPECT_EQ(fm.FilesDone(), 0);
  EXPECT_EQ(fm.FilesTotal(), 0);
  // No lock is needed here, because the thread that fills the vector has ended. An end posted
  // earlier must notice the cancellation when it runs and call neither event.
  for (auto& f : posted) f();
  // Cancel returns after the check thread has ended; its end reaches no one.
  EXPECT_EQ(w.done + w.error, 0);
}

}  // namespace setup_test
}  // namespace velta::update
