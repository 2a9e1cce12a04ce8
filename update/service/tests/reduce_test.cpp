/*
 * Checks how a merged update script is reduced against a temporary machine tree: which entries are
 * downloaded, taken from an earlier download, listed for deletion, dropped or refused. A test
 * first sets up the folders and the global update paths, then builds and merges a one-program
 * script, runs Reduce and reads the outcome from the tree that Reduce changed in place. Some go on
 * to collect files, install a download or prepare modules, steps that work on what the reduction
 * left behind. Trace lines are compared too, so their wording is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/keystore.h"
#include "platform/text.h"
#include "update/service/program_collection.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace reduce_test {

namespace fs = std::filesystem;
using testing::FileEntry;
using testing::RootDir;
using testing::SubDir;
using testing::WriteText;

// A machine tree of its own: install folder, shared folder, sandbox folders.
struct Machine {
  // Declared first, so the environment exists before the constructor body writes to it and
  // outlives the path members on destruction.
  testing::UpdateEnv env;
  fs::path install, shared, windows, programs, temp;
  Machine() {
    // The install folder is stored before InitUpdatePaths runs, so the value is already there when
    // the paths are built.
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(env.root() / "bin"));
    InitUpdatePaths(UpdatePaths(), u"srv.example/update");
    const TUpdatePaths& p = UpdatePaths();
    // The folders are read back from the global paths instead of being composed here, so expected
    // targets follow the same values that the reduction uses.
    install = PathFromText(p.ProgramFilesCustomerDir);
    shared = PathFromText(p.CommonFilesCustomerDir);
    windows = PathFromText(p.WindowsDir);
    programs = PathFromText(p.ProgramFilesDir);
    temp = PathFromText(p.TempDownloadDir);
    // The download folder and the system folder are not created here; a test that needs one of
    // them on disk makes it itself.
    for (const fs::path& d : {install, shared, windows, programs}) fs::create_directories(d);
  }
};

// Collects trace lines for as long as it lives. The sink holds a pointer to this object, so it
// must stay where it was built, and two captures must not overlap: the destructor of one clears
// the sink for both.
struct ReduceTraceCapture {
  std::vector<std::string> lines;
  std::function<void(std::string_view)> hook;
  ReduceTraceCapture() {
    SetTraceSink([this](std::string_view l) {
      lines.emplace_back(l);
      // The line is stored before the hook runs, so a hook that looks at lines already finds the
      // current one. The test for an empty hook is needed because calling an empty std::function
      // throws.
      if (hook) hook(l);
    });
  }
  ~ReduceTraceCapture() { SetTraceSink({}); }
  // Matches a part of a line, so a test can give just the fixed beginning of a message and leave
  // out the path or name that follows.
  bool Has(std::string_view s) const {
    for (const auto& l : lines) {
      if (l.find(s) != std::string::npos) return true;
    }
    return false;
  }
};

// One program "Velta" whose script the function builds; merged.
struct Scripted {
  // The collection is built from the two objects above it. Members are constructed in this order
  // and destroyed in reverse, so both outlive it.
  TCalcStreamCRC crc;
  TZlibHandler zip;
  TDLProgramCollection c{crc, zip};
  // Merge moves the script into the tree and answers 1 for the one program. Clear then empties the
  // list of programs, while the merged tree stays and is what the tests read through Root. The
  // address and program list are set last, ready for Reduce.
  explicit Scripted(const std::function<void(TMainStructInfoCollection&)>& build) {
    TDLProgramItem* p = c.Add();
    p->SetName(u"Velta");
    build(p->Items());
    EXPECT_EQ(c.Merge(), 1);
    c.Clear();
    c.IPAddress = u"srv.example/update";
    c.Programs = u"Velta,";
  }
  // Gives the entries directly below root number i of the merged tree. The root must exist and be
  // a folder.
  TStructInfoCollection& Root(size_t i = 0) { return c.Tree().Items.MainItem(i)->Dir()->Items(); }
  // Compares names exactly, case included, and looks at this one level without going into
  // subfolders. Null means that the entry is not there, which some tests use to see that it was
  // dropped.
  TStructInfoItem* Find(TStructInfoCollection& dir, const char16_t* name) {
    for (size_t i = 0; i < dir.Count(); ++i) {
      if (dir[i]->Name == name) return dir[i];
    }
    return nullptr;
  }
};

// A root's token decides the folder its files go to. Tokens match in any case, and an unknown,
// empty or disallowed token makes the whole reduction fail.
TEST(Reduce, RootTokens) {
  struct Case {
    const char16_t* token;
    bool allow_windows;
    bool ok;
    const char* trace;
  };
  // The [WINSYSDIR] case is a known token that fails because Windows folders are switched off, so
  // its message differs from that of the unknown [Foo].
  const Case cases[] = {
      {u"[VeltaDir]", true, true, "\tMainURL: http://srv.example/update/Velta/"},
      {u"[veltadir]", true, true, "\tParentDir: "},
      {u"[WinDir]", true, true, "\tMainURL:"},
      {u"[WINSYSDIR]", false, false, "\tSpecialdir refused by the settings: [WINSYSDIR]"},
      {u"[Foo]", true, false, "\tInvalid Specialdir: [Foo]"},
      {u"", true, false, "\tSpecialDir is empty"},
  };
  for (const Case& t : cases) {
    // A new machine for each case keeps files and settings of one case out of the next.
    Machine m;
    fs::create_directories(PathFromText(UpdatePaths().SystemDir));
    Scripted r([&](auto& s) { FileEntry(RootDir(s, t.token), u"a.txt", "a"); });
    r.c.AllowWindowsFolders = t.allow_windows;
    ReduceTraceCapture trace;
    EXPECT_EQ(r.c.Reduce(), t.ok) << t.trace;
    EXPECT_TRUE(trace.Has(t.trace)) << t.trace;
    if (t.ok) {
      TStructInfoItem* f = r.Root()[0];
      // The machine has no a.txt yet, so the file has to be downloaded.
      EXPECT_TRUE(f->FileInfo()->ToDownload);
      const std::u16string target = f->Inst()->Target;
      if (std::u16string(t.token) == u"[WinDir]") {
        EXPECT_EQ(target, TextFromPath(m.windows / "a.txt"));
      } else {
        EXPECT_EQ(target, TextFromPath(m.install / "a.txt"));
      }
      // The download keeps the packed name, a.txt.zlf, in a subfolder Velta of the download
      // folder, while the target above has the unpacked name.
      EXPECT_EQ(f->Inst()->SourceFile, TextFromPath(m.temp / "Velta" / "a.txt.zlf"));
      EXPECT_EQ(f->URL, u"http://srv.example/update/Velta/a.txt.zlf");
    }
  }
}

// A root without entries is passed over before its token is looked at: [Nonsense] would otherwise
// give an invalid token message and a failure.
TEST(Reduce, EmptyRootIsLeftAloneWithOnlyItsMethodLines) {
  Machine m;
  Scripted r([](auto& s) {
    auto& d = RootDir(s, u"[Nonsense]");
    FileEntry(d, u"x", "x")->DeleteMe = true;
  });
  // Cleaned by hand to an empty root.
  r.c.Tree().Items.MainItem(0)->Dir()->Items().Clear();
  ReduceTraceCapture trace;
  EXPECT_TRUE(r.c.Reduce());
  // The whole list is compared, so one additional trace line from the reduction would fail the
  // test.
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"\tTDLProgramCollection.Reduce: Try ReduceMainItem",
                                      "+TDLProgramCollection.ReduceMainItem", "-TDLProgramCollection.ReduceMainItem",
                                      "\tTDLProgramCollection.Reduce: ReduceMainItem finished"}));
}

// Follows five files through comparison, collection and installation: one unchanged, one changed,
// one present and one missing with fcmNone, and one whose download is already there.
TEST(Reduce, LocalComparisonCacheAndCollection) {
  Machine m;
  WriteText(m.install / "same.txt", "same");
  WriteText(m.install / "changed.txt", "old");
  // With fcmNone a file that exists is left alone whatever it holds, so the different content in
  // the script does not lead to a download. The missing file with the same mode is still fetched.
  WriteText(m.install / "never.txt", "whatever");
  WriteText(m.install / "cached.txt", "old");
  // A download left from an earlier run.
  WriteText(m.env.dir() / "pack" / "cached.txt", "new cached");
  fs::create_directories(m.temp / "Velta");
  testing::Pack(m.env.dir() / "pack" / "cached.txt", m.temp / "Velta" / "cached.txt.zlf");
  // The script describes that container exactly (a download counts only
  // when its header matches the entry).
  const TZPackedFileInfo cached_header = *ParsePackedFileInfo(testing::ReadBytes(m.temp / "Velta" / "cached.txt.zlf"));
  Scripted r([&](auto& s) {
    auto& d = RootDir(s, u"[VeltaDir]");
    FileEntry(d, u"same.txt", "same");
    // "old" and "new" are both three bytes long, so the size alone cannot show the change; the
    // checksum has to.
    FileEntry(d, u"changed.txt", "new");
    FileEntry(d, u"never.txt", "other", dlcommon::fcmNone);
    FileEntry(d, u"missing.txt", "m", dlcommon::fcmNone)->FileInfo()->Optional = true;
    TFile* cf = FileEntry(d, u"cached.txt", "new cached")->FileInfo();
    // FileEntry fills in a fixed packed size, which would not match the real container. Size and
    // checksum from its header replace the script's values so that the earlier download is
    // accepted.
    cf->PSize = cached_header.PackedSize;
    cf->PCRC = cached_header.PackedCRC;
  });
  ASSERT_TRUE(r.c.Reduce());
  auto& d = r.Root();
  EXPECT_FALSE(r.Find(d, u"same.txt")->FileInfo()->ToDownload);
  EXPECT_TRUE(r.Find(d, u"changed.txt")->FileInfo()->ToDownload);
  EXPECT_FALSE(r.Find(d, u"never.txt")->FileInfo()->ToDownload);
  EXPECT_TRUE(r.Find(d, u"missing.txt")->FileInfo()->ToDownload);
  TStructInfoItem* cached = r.Find(d, u"cached.txt");
  EXPECT_FALSE(cached->FileInfo()->ToDownload);
  EXPECT_TRUE(cached->FileInfo()->FromCache);
  // The count covers the files that were examined, including those that need no download.
  EXPECT_EQ(r.c.DLCount().FilesDone(), 5);
  EXPECT_EQ(r.c.Tree().OptionalFiles.size(), 1u);

  ASSERT_TRUE(r.c.CollectFiles());
  EXPECT_EQ(r.c.Tree().DownloadFiles.size(), 2u);  // changed, missing (optional files are needed too)
  EXPECT_EQ(r.c.Tree().InstallFiles.size(), 3u);   // and the cached one
  // Of the five entries two need nothing done and are removed, which leaves changed, missing and
  // cached.
  EXPECT_EQ(d.Count(), 3u);                        // same and never dropped from the tree
  // InstallDownload takes an index into InstallFiles, so the position of the cached entry is
  // looked up instead of relying on the order of the list.
  size_t cached_index = 0;
  while (r.c.Tree().InstallFiles[cached_index] != cached) ++cached_index;
  fs::path z;
  TZlibResult zr = zrOK;
  int sys_error = 0;
  // Unpacks the container over the outdated cached.txt. VerifyDownload below then accepts the same
  // index.
  EXPECT_EQ(r.c.Downloads().InstallDownload(cached_index, z, zr, sys_error), kS_OK);
  EXPECT_EQ(testing::ReadText(m.install / "cached.txt"), "new cached");
  EXPECT_EQ(r.c.Downloads().VerifyDownload(cached_index), kS_OK);
  // A damaged download: the installed file stays as it was.
  auto bytes = testing::ReadBytes(m.temp / "Velta" / "cached.txt.zlf");
  // Flipping one bit in the last byte keeps the container's length, so the damage shows in its
  // content and not in its size.
  bytes.back() ^= 1;
  testing::WriteBytes(m.temp / "Velta" / "cached.txt.zlf", bytes);
  ReduceTraceCapture trace;
  // On failure the return value, the unpacking result and the path of the container at fault are
  // all reported to the caller.
  EXPECT_EQ(r.c.Downloads().InstallDownload(cached_index, z, zr, sys_error), kSTG_E_ACCESSDENIED);
  EXPECT_EQ(zr, zrCheckInputFailed);
  EXPECT_EQ(z, m.temp / "Velta" / "cached.txt.zlf");
  EXPECT_TRUE(trace.Has("\tTDLProgramCollection.InstallDownload: Uncompress failed, "));
  EXPECT_EQ(testing::ReadText(m.install / "cached.txt"), "new cached");
}

// Shows how a file's address is put together from the server address or the script's MainURL, the
// root name, the folder and the file's own URL.
TEST(Reduce, UrlRules) {
  struct Case {
    const char16_t* main_url;
    const char16_t* file_url;
    bool ok;
    const char16_t* expected;
  };
  // Without a URL the file gets its folder's address plus its packed name. A relative URL is
  // joined to the root's address, so rel/x.zlf loses the sub part, while one with a leading slash
  // is appended to the folder's address. A full https address is taken as it is. A MainURL takes
  // the place of the server address. Other schemes are refused in either place and in any case.
  const Case cases[] = {
      {u"", u"", true, u"http://srv.example/update/Velta/sub/f.zlf"},
      {u"", u"rel/x.zlf", true, u"http://srv.example/update/Velta/rel/x.zlf"},
      {u"", u"/abs/y.zlf", true, u"http://srv.example/update/Velta/sub//abs/y.zlf"},
      {u"", u"https://cdn.example/z.zlf", true, u"https://cdn.example/z.zlf"},
      {u"https://main.example/base", u"", true, u"https://main.example/base/Velta/sub/f.zlf"},
      {u"", u"file:///etc/passwd", false, nullptr},
      {u"", u"FTP://x/y", false, nullptr},
      {u"ftp://main.example/", u"", false, nullptr},
  };
  for (const Case& t : cases) {
    Machine m;
    Scripted r([&](auto& s) {
      s.MainURL = t.main_url;
      auto& sub = SubDir(RootDir(s, u"[VeltaDir]"), u"sub");
      TStructInfoItem* f = FileEntry(sub, u"f", "f");
      f->FileInfo()->PName = u"f.zlf";
      f->URL = t.file_url;
    });
    ReduceTraceCapture trace;
    EXPECT_EQ(r.c.Reduce(), t.ok) << platform::Utf16ToUtf8(t.file_url);
    if (t.ok) {
      TStructInfoItem* sub = r.Root()[0];
      // "Velta/sub/" is ten characters long. Comparing just the end lets one check serve both the
      // default address and the MainURL case.
      EXPECT_EQ(sub->URL.substr(sub->URL.size() - 10), u"Velta/sub/");
      EXPECT_EQ(sub->Dir()->Items()[0]->URL, t.expected);
    } else {
      // A refused scheme fails the reduction as a whole, and the trace names the reason.
      EXPECT_TRUE(trace.Has("\tURL refused: "));
    }
  }
}

// An entry may be limited to certain systems. One that does not fit is dropped from the tree
// without failing the reduction, but a module stays.
TEST(Reduce, OperatingSystemDependentEntries) {
  struct Case {
    bool win9x, winnt, is_module;
    uint32_t platform, major, minor;
    bool kept;
  };
  const Case cases[] = {
      {false, true, false, 2, 6, 1, true},                                          // NT 6.1 is 6.0.0 or newer
      {false, true, false, 2, 6, 0, true},   {false, true, false, 2, 5, 1, false},  // older: dropped
      {true, false, false, 2, 10, 0, false},                                        // 9x only on NT: dropped
      {true, false, true, 2, 10, 0, true},                                          // unless it is a module
      {true, false, false, 1, 6, 0, true},                                          // on a 9x system
  };
  for (const Case& t : cases) {
    Machine m;
    Scripted r([&](auto& s) {
      TStructInfoItem* f = FileEntry(RootDir(s, u"[VeltaDir]"), u"os.dll", "x");
      // FileEntry leaves the entry without a system condition, so this creates a new one and the
      // test sets the parts that matter.
      auto& dep = f->FileInfo()->EnsureOSDep();
      dep.Win9x = t.win9x;
      dep.WinNT = t.winnt;
      dep.WinNTCompareMode = -1;
      dep.WinNTMajorVersion = 6;
      dep.Win9xCompareMode = -1;
      dep.Win9xMajorVersion = 4;
      f->FileInfo()->IsModule = t.is_module;
    });
    // The version has to be set before Reduce, which compares the entries with it. The platform
    // number comes last, after a 0 that the cases do not vary.
    r.c.SetOSVersionInfo({t.major, t.minor, 0, t.platform});
    ASSERT_TRUE(r.c.Reduce());
    TStructInfoItem* f = r.Find(r.Root(), u"os.dll");
    // A dropped entry gives a null pointer, so the pointer is tested before the file information
    // is read.
    const bool downloads = f != nullptr && f->FileInfo()->ToDownload;
    EXPECT_EQ(downloads, t.kept && !t.is_module) << t.major << "." << t.minor;
    EXPECT_EQ(f != nullptr, t.kept) << t.major << "." << t.minor;
  }
}

// Without a setting the version is 10 on platform 2; a text such as 6.1.7601 is split into major,
// minor and build number.
TEST(Reduce, OperatingSystemVersionComesFromTheSettings) {
  Machine m;
  EXPECT_EQ(ConfiguredOSVersion().MajorVersion, 10u);
  EXPECT_EQ(ConfiguredOSVersion().PlatformId, 2u);
  // Written after the first calls: the next call has to give the new value, so the version is read
  // anew and not remembered.
  RegWriteString(RootKey::Machine, kUpdateOptionsKey, kWindowsVersionValue, u"6.1.7601");
  const TOSVersionInfo v = ConfiguredOSVersion();
  EXPECT_EQ(v.MajorVersion, 6u);
  EXPECT_EQ(v.MinorVersion, 1u);
  EXPECT_EQ(v.BuildNumber, 7601u);
}

// Covers a folder, a link, a folder marked as a file, a folder outside the permitted places and a
// file in the shared folder. Entries that are refused do not fail the reduction; they are traced
// and left out of the list.
TEST(Reduce, DeleteMeOnlyInsideTheInstallAndSharedFolders) {
  Machine m;
  WriteText(m.install / "old" / "a.txt", "a");
  WriteText(m.install / "old" / "deep" / "b.txt", "b");
  WriteText(m.programs / "Other" / "keep.txt", "k");
  WriteText(m.shared / "Daten" / "old.db", "o");
  WriteText(m.env.dir() / "outside.txt", "x");
  // The link lies inside the install folder but leads out of it. The link itself may be listed for
  // deletion, and the file it points to must stay.
  fs::create_symlink(m.env.dir() / "outside.txt", m.install / "link.txt");
  fs::create_directories(m.install / "realdir");
  Scripted r([](auto& s) {
    auto& inst = RootDir(s, u"[VeltaDir]", u"Velta");
    SubDir(inst, u"old");
    // SubDir returns the contents of the new folder and not the folder entry, so the entry is
    // reached as the first one of its parent.
    inst[0]->DeleteMe = true;
    FileEntry(inst, u"link.txt", "")->DeleteMe = true;
    FileEntry(inst, u"realdir", "")->DeleteMe = true;
    auto& progs = RootDir(s, u"[ProgramsDir]", u"P");
    SubDir(progs, u"Other");
    progs[0]->DeleteMe = true;
    auto& common = RootDir(s, u"[CommonFilesDir]", u"C");
    // The shared folder is reached from the common files root through a subfolder, so the check
    // applies to the resulting path and not to the root's token.
    auto& shared = SubDir(common, u"Velta Shared");
    auto& daten = SubDir(shared, u"Daten");
    FileEntry(daten, u"old.db", "")->DeleteMe = true;
  });
  ReduceTraceCapture trace;
  ASSERT_TRUE(r.c.Reduce());
  // The reduction deletes nothing: it lists what the install deletes.
  EXPECT_TRUE(fs::exists(m.install / "old" / "deep" / "b.txt"));
  EXPECT_TRUE(fs::is_symlink(m.install / "link.txt"));
  EXPECT_TRUE(fs::exists(m.shared / "Daten" / "old.db"));
  std::vector<std::u16string> listed = r.c.Tree().DeleteTargets;
  // Both lists are sorted because the order of the targets is not part of what is tested.
  std::sort(listed.begin(), listed.end());
  // A folder is listed once, with a trailing slash, and its contents are not listed separately:
  // old/deep/b.txt does not appear.
  std::vector<std::u16string> expected = {TextFromPath(m.install / "link.txt"), TextFromPath(m.install / "old") + u"/",
                                          TextFromPath(m.shared / "Daten" / "old.db")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(testing::ReadText(m.env.dir() / "outside.txt"), "x");
  EXPECT_TRUE(fs::is_directory(m.install / "realdir"));
  EXPECT_TRUE(trace.Has("\tDeleteMe names a folder where a file is expected: "));
  EXPECT_TRUE(fs::exists(m.programs / "Other" / "keep.txt"));
  EXPECT_TRUE(trace.Has("\tDeleteMe refused outside the install and shared folders: "));
  // Every entry marked DeleteMe has left the tree.
  for (size_t i = 0; i < r.c.Tree().Items.Count(); ++i) {
    // A std::function, because the lambda has to call itself by name to go down into subfolders.
    std::function<void(TStructInfoCollection&)> walk = [&](TStructInfoCollection& c) {
      for (size_t k = 0; k < c.Count(); ++k) {
        EXPECT_FALSE(c[k]->DeleteMe);
        if (c[k]->Dir()) walk(c[k]->Dir()->Items());
      }
    };
    walk(r.c.Tree().Items.MainItem(i)->Dir()->Items());
  }
}

// A name must be a single, plain path component. One bad name fails the whole reduction instead of
// just skipping its entry.
TEST(Reduce, HostileNamesFailTheReductionAndTouchNothingOutside) {
  struct Case {
    const char* what;
    std::function<void(TStructInfoCollection&)> build;
    const char* trace;
  };
  // Separators of both kinds, ".." and empty names are refused. Packed names follow the same rule
  // but have their own message, since they name a file in the download folder.
  const Case cases[] = {
      {"folder \"..\"", [](auto& d) { FileEntry(SubDir(d, u".."), u"x", "x"); }, "\tInvalid name: .."},
      {"folder with a slash", [](auto& d) { FileEntry(SubDir(d, u"a/../../b"), u"x", "x"); }, "\tInvalid name: "},
      {"empty folder name", [](auto& d) { FileEntry(SubDir(d, u""), u"x", "x"); }, "\tInvalid name: "},
      {"file \"..\"", [](auto& d) { FileEntry(d, u"..", "x"); }, "\tInvalid name: .."},
      {"absolute file name", [](auto& d) { FileEntry(d, u"/etc/passwd", "x"); }, "\tInvalid name: "},
      {"backslash file name", [](auto& d) { FileEntry(d, u"..\\evil", "x"); }, "\tInvalid name: "},
      {"packed name with a path", [](auto& d) { FileEntry(d, u"ok.txt", "x")->FileInfo()->PName = u"../../evil.zlf"; },
       "\tInvalid packed name: "},
      {"empty packed name", [](auto& d) { FileEntry(d, u"ok.txt", "x")->FileInfo()->PName = u""; },
       "\tInvalid packed name: "},
  };
  for (const Case& t : cases) {
    Machine m;
    Scripted r([&](auto& s) { t.build(RootDir(s, u"[VeltaDir]")); });
    ReduceTraceCapture trace;
    EXPECT_FALSE(r.c.Reduce()) << t.what;
    EXPECT_TRUE(trace.Has(t.trace)) << t.what;
    EXPECT_FALSE(fs::exists(m.env.root() / "programs" / "x")) << t.what;
    // With the install folder at bin below the root, a/../../b would lead to b directly below the
    // root.
    EXPECT_FALSE(fs::exists(m.env.root() / "b")) << t.what;
  }
  // A root name only names the download folder: no separators either.
  Machine m;
  Scripted r([](auto& s) { FileEntry(RootDir(s, u"[VeltaDir]", u"../up"), u"x", "x"); });
  EXPECT_FALSE(r.c.Reduce());
}

// The name "plugins" is valid in itself, so the refusal depends on where the folder really leads
// once the link is followed.
TEST(Reduce, FoldersReachedThroughLinksOutsideTheRootAreRefused) {
  Machine m;
  fs::create_directories(m.env.dir() / "elsewhere");
  fs::create_directory_symlink(m.env.dir() / "elsewhere", m.install / "plugins");
  Scripted r([](auto& s) { FileEntry(SubDir(RootDir(s, u"[VeltaDir]"), u"plugins"), u"p.so", "p"); });
  ReduceTraceCapture trace;
  EXPECT_FALSE(r.c.Reduce());
  EXPECT_TRUE(trace.Has("\tFolder outside its root: "));
}

// A cancel request ends a running reduction with false, and the same collection can be reduced
// again afterwards.
TEST(Reduce, CancelStopsTheReduction) {
  Machine m;
  Scripted r([](auto& s) {
    auto& d = RootDir(s, u"[VeltaDir]");
    for (int i = 0; i < 5; ++i) FileEntry(d, (u"f" + std::u16string(1, u'0' + i)).c_str(), "x");
  });
  ReduceTraceCapture trace;
  // The request is made from inside the reduction, when the root's address is traced. That happens
  // before the first file, which is why the count of finished files is still 0.
  trace.hook = [&](std::string_view l) {
    if (l.starts_with("\tMainURL:")) r.c.SetCancelReduce(true);
  };
  EXPECT_FALSE(r.c.Reduce());
  EXPECT_EQ(r.c.DLCount().FilesDone(), 0);
  // Without this the second run would cancel itself at the same trace line.
  trace.hook = {};
  EXPECT_TRUE(r.c.Reduce());  // a new reduction clears the request
}

// Module parameters are filled in and the modules sorted by their Order. The one with Order 9 is
// added first, so the order of insertion would give the wrong result.
TEST(Reduce, ModulesGetTheirPlaceholdersAndOrder) {
  Machine m;
  Scripted r([](auto& s) {
    s.MainURL = u"http://main.example/m";
    auto& d = RootDir(s, u"[VeltaDir]");
    TStructInfoItem* f = FileEntry(d, u"reg.dll", "r");
    auto* late = f->EnsureExecModule().Items().Add();
    late->Order = 9;
    // The placeholders are written in different cases on purpose: they are replaced regardless of
    // case.
    late->Param[0] = u"%programs%|%IPADDRESS%|%MainURL%";
    late->Param[1] = u"%URL% %DOWNLOADED% %ISFILE%";
    auto& sub = SubDir(d, u"sub");
    FileEntry(sub, u"keep", "k");
    // The folder sub was added last, so it is the last entry of d, and this module belongs to a
    // folder and not to a file.
    auto* early = d[d.Count() - 1]->EnsureExecModule().Items().Add();
    early->Order = 1;
    early->Param[3] = u"%ISFILE%%DOWNLOADED%";
  });
  ASSERT_TRUE(r.c.Reduce());
  // Needs a finished Reduce, because the paths and addresses that replace the placeholders are
  // worked out there.
  ASSERT_TRUE(r.c.PrepareModules());
  const auto& mods = r.c.Tree().ModulesList;
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0]->Order, 1);
  // A module of a folder is neither a file nor downloaded, so both flags become 0. For reg.dll
  // below, both are 1.
  EXPECT_EQ(mods[0]->Param[3], u"00");
  // A folder's module has the folder itself as its path, with a trailing slash, and an empty file
  // name.
  EXPECT_EQ(mods[0]->FilePath, UpdatePaths().ProgramFilesCustomerDir + u"sub/");
  EXPECT_EQ(mods[0]->FileName, u"");
  EXPECT_EQ(mods[1]->Param[0], u"Velta,|srv.example/update|http://main.example/m");
  EXPECT_EQ(mods[1]->Param[1], u"http://main.example/m/Velta/reg.dll.zlf 1 1");
  EXPECT_EQ(mods[1]->FilePath, UpdatePaths().ProgramFilesCustomerDir);
  EXPECT_EQ(mods[1]->FileName, u"reg.dll");
  // The search text is part of the parameter and differs in case. On success it is replaced by the
  // full value; when nothing matches, it stays unchanged and the position is 0.
  std::u16string param = u"velta,";
  int32_t pos = 0;
  EXPECT_TRUE(TDLFileCollect::GetModuleParam(*mods[1], param, pos));
  EXPECT_EQ(param, mods[1]->Param[0]);
  EXPECT_EQ(pos, 1);
  param = u"absent";
  EXPECT_FALSE(TDLFileCollect::GetModuleParam(*mods[1], param, pos));
  EXPECT_EQ(param, u"absent");
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(TDLTreeReduce::IsURL(u"http://x"));
  // An address has to begin with its scheme; one further along in the text does not count, nor
  // does an empty scheme.
  EXPECT_FALSE(TDLTreeReduce::IsURL(u"a/http://x"));
  EXPECT_FALSE(TDLTreeReduce::IsURL(u"://x"));
  EXPECT_EQ(TDLTreeReduce::SetTrailingSlash(u"a/", false), u"a");
  // An empty path stays empty even when a slash is asked for, so it does not turn into the root
  // folder "/".
  EXPECT_EQ(TDLTreeReduce::SetTrailingSlash(u"", true), u"");
}

// The check cleans the reduced tree before the install prepares the
// modules: a module of a folder or of a root entry still finds the folder it
// acts on.
TEST(Reduce, ModulesOfFoldersAndRootsKeepTheirFoldersThroughTheCleanUp) {
  Machine m;
  Scripted r([](auto& s) {
    auto& d = RootDir(s, u"[VeltaDir]");
    FileEntry(d, u"reg.dll", "r");
    auto& sub = SubDir(d, u"sub");
    FileEntry(sub, u"keep", "k");
    d[d.Count() - 1]->EnsureExecModule().Items().Add()->Order = 1;
    // The second module belongs to the root entry itself, which has no parent folder to take a
    // path from.
    s[0]->EnsureExecModule().Items().Add()->Order = 2;
  });
  ASSERT_TRUE(r.c.Reduce());
  // Runs between Reduce and PrepareModules on purpose: the modules' folders must still be known
  // after the tree has been cleaned.
  r.c.Tree().Items.CleanRedundantObjects();
  ASSERT_TRUE(r.c.CollectFiles());
  ASSERT_TRUE(r.c.PrepareModules());
  const auto& mods = r.c.Tree().ModulesList;
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0]->FilePath, UpdatePaths().ProgramFilesCustomerDir + u"sub/");
  EXPECT_EQ(mods[0]->FileName, u"");
  // The root's module acts on the install folder itself, so its path has no subfolder.
  EXPECT_EQ(mods[1]->FilePath, UpdatePaths().ProgramFilesCustomerDir);
  EXPECT_EQ(mods[1]->FileName, u"");
}

}  // namespace reduce_test
}  // namespace velta::update
