#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/testing/child_process.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;
using velta::platform::FileError;
using velta::platform::IsPlainFileName;
using velta::platform::ReadFileBytes;
using velta::platform::WriteFileAtomic;
using velta::testing::TempDir;

namespace files_test {
namespace {

TEST(Files, AtomicWriteReplacesContentKeepsModeAndLeavesNoTemporaries) {
  TempDir dir;
  const fs::path file = dir / "sub" / "folder" / "project.vpj";
  WriteFileAtomic(file, std::string_view("first"));
  fs::permissions(file, fs::perms(0600), fs::perm_options::replace);
  WriteFileAtomic(file, std::string_view("second, longer"));
  const auto bytes = ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second, longer");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0600));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Files, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const fs::path file = dir / "a.txt";
  WriteFileAtomic(file, std::string_view("old"));
  // A folder in place of the target: the rename fails, the folder stays.
  const fs::path blocked = dir / "blocked";
  fs::create_directories(blocked / "inner");
  EXPECT_THROW(WriteFileAtomic(blocked, std::string_view("new")), FileError);
  EXPECT_TRUE(fs::is_directory(blocked / "inner"));
  const auto bytes = ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
}

TEST(Files, ReadChecksKindAndSize) {
  TempDir dir;
  const fs::path file = dir / "f";
  WriteFileAtomic(file, std::string_view("12345"));
  EXPECT_EQ(ReadFileBytes(file, 5).size(), 5u);
  EXPECT_THROW(ReadFileBytes(file, 4), FileError);
  EXPECT_THROW(ReadFileBytes(dir / "missing"), FileError);
  EXPECT_THROW(ReadFileBytes(dir.path()), FileError);
}

// A file of a folder is opened in the folder without following a link out
// of it: a link is followed one step, to a plain name of a regular file of
// the same folder; any other link, a name that is not plain, a missing
// entry (ENOENT), a sub-folder or a FIFO is refused at once.
TEST(Files, AFileOfAFolderIsReadWithoutFollowingALinkOutOfIt) {
  TempDir root;
  const fs::path folder = root / "Bilder";
  fs::create_directories(folder / "sub");
  WriteFileAtomic(root / "outside.png", std::string_view("outside"));
  WriteFileAtomic(folder / "pic.png", std::string_view("inside"));
  WriteFileAtomic(folder / "sub" / "deep.png", std::string_view("deep"));
  velta::testing::MakeFifo(folder / "pipe");
  const struct {
    const char* link;
    const char* target;
  } links[] = {
      {"alias.png", "pic.png"},     {"up.png", "../outside.png"}, {"abs.png", ""},  // the absolute path of outside.png
      {"sub.png", "sub/deep.png"},  {"dot.png", "./pic.png"},     {"chain.png", "alias.png"},
      {"dangling.png", "gone.png"}, {"dir.png", "sub"},           {"fifo.png", "pipe"},
  };
  for (const auto& l : links)
    fs::create_symlink(*l.target ? fs::path(l.target) : root / "outside.png", folder / l.link);
  const struct {
    const char16_t* name;
    const char* content;  // nullptr: refused
    int code;             // the error's code when refused (-1: any)
  } cases[] = {
      {u"pic.png", "inside", 0},
      {u"alias.png", "inside", 0},
      {u"up.png", nullptr, -1},
      {u"abs.png", nullptr, -1},
      {u"sub.png", nullptr, -1},
      {u"dot.png", nullptr, -1},
      {u"chain.png", nullptr, -1},
      {u"dangling.png", nullptr, ENOENT},
      {u"missing.png", nullptr, ENOENT},
      {u"dir.png", nullptr, -1},
      {u"sub", nullptr, -1},
      {u"fifo.png", nullptr, -1},
      {u"pipe", nullptr, -1},
      {u"../outside.png", nullptr, -1},
      {u"sub/deep.png", nullptr, -1},
      {u"", nullptr, -1},
  };
  velta::testing::ExpectReturnsOnFifo(folder / "pipe", [&] {
    for (const auto& c : cases) {
      const std::string name = fs::path(c.name).string();
      try {
        const auto bytes = velta::platform::ReadFileInFolder(folder, c.name, 100);
        EXPECT_NE(c.content, nullptr) << name << " was read";
        if (c.content) {
          EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content) << name;
        }
      } catch (const FileError& e) {
        EXPECT_EQ(c.content, nullptr) << name << ": " << e.what();
        if (c.code >= 0) {
          EXPECT_EQ(e.Code(), c.code) << name << ": " << e.what();
        }
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      }
    }
  });
  EXPECT_THROW(velta::platform::ReadFileInFolder(folder, u"pic.png", 5), FileError);  // 6 bytes
  EXPECT_THROW(velta::platform::ReadFileInFolder(root / "none", u"pic.png", 100), FileError);
}

TEST(Files, ReadingAFifoFailsAtOnce) {
  TempDir dir;
  const fs::path fifo = dir / "pipe";
  velta::testing::MakeFifo(fifo);
  velta::testing::ExpectReturnsOnFifo(fifo, [&] {
    try {
      ReadFileBytes(fifo);
      ADD_FAILURE() << "a FIFO was read";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  });
}

TEST(Files, LeftoverTemporariesOfAFileAreRemoved) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  WriteFileAtomic(file, std::string_view("{}"));
  for (const char* name : {".reg.json.tmp-0123456789ab", ".reg.json.tmp-fedcba987654"}) {
    std::ofstream(dir / name) << "half";
  }
  // Not temporaries of this file: kept.
  for (const char* name : {".other.json.tmp-0123456789ab", ".reg.json.tmp-short", "reg.json.bak"}) {
    std::ofstream(dir / name) << "keep";
  }
  fs::create_directory(dir / ".reg.json.tmp-aaaaaaaaaaaa");
  EXPECT_EQ(velta::platform::RemoveAtomicWriteTemporaries(file), 2);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 5);
  EXPECT_TRUE(fs::exists(file));
}

// The names in a folder.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A writer killed during its save: a child process makes its locked
// temporary, writes part of the content and is killed. While it lives its
// temporary is never taken for stale; once it is dead, the next save of that
// kind removes what it left.
TEST(Files, TemporariesOfKilledWritersGoWithTheNextSaveOfTheirKindAndLiveOnesStay) {
  TempDir dir;
  const fs::path file = dir / "design.vpj";
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      velta::platform::AtomicFileTemporary temp(file);
      const char part[] = "half a project";
      if (::write(temp.Descriptor(), part, sizeof part) < 0) ::_exit(2);
      if (::write(ready[1], "r", 1) != 1) ::_exit(2);
      char c;
      (void)::read(hold[0], &c, 1);  // until the test kills it
    } catch (...) {
    }
    ::_exit(3);
  }
  // A writer that ends before it is ready closes `ready`; one that still
  // runs when the test ends is killed with its Child.
  velta::testing::Child writer = velta::testing::Child::Adopt(child);
  ::close(ready[1]);
  ::close(hold[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << writer.Wait();
  // Left by killed saves earlier (their locks ended with them), of this file
  // and of another file of the kind; other kinds and other names stay.
  for (const char* name : {".design.vpj.tmp-0123456789ab", ".Other.VPJ.tmp-fedcba987654"})
    std::ofstream(dir / name) << "x";
  const std::set<std::string> foreign = {".report.pdf.tmp-0123456789ab", "design.vpj.tmp-0123456789ab",
                                         ".vpj.tmp-0123456789ab", ".design.vpj.tmp-01234567"};
  for (const std::string& name : foreign) std::ofstream(dir / name) << "keep";
  // A live writer's temporary is locked: kept.
  EXPECT_EQ(velta::platform::RemoveStaleTemporaries(file), 2);
  std::set<std::string> live;
  for (const std::string& n : Names(dir.path()))
    if (!foreign.count(n)) live.insert(n);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_TRUE(live.begin()->starts_with(".design.vpj.tmp-"));
  // Killed: its temporary stays behind, and the next save removes it.
  const velta::testing::ChildEnd killed = writer.Kill();
  EXPECT_TRUE(killed.way == velta::testing::ChildEnd::Way::Signalled && killed.signal == SIGKILL) << killed;
  EXPECT_EQ(Names(dir.path()).size(), foreign.size() + 1);
  EXPECT_EQ(velta::platform::RemoveStaleTemporaries(file), 1);
  WriteFileAtomic(file, std::string_view("saved"));
  std::set<std::string> expected = foreign;
  expected.insert("design.vpj");
  EXPECT_EQ(Names(dir.path()), expected);
  for (int fd : {ready[0], hold[1]}) ::close(fd);
}

TEST(Files, TemporaryForOwnWritersIsLockedRenamedOnCommitAndRemovedWithout) {
  TempDir dir;
  const fs::path file = dir / "report.pdf";
  std::ofstream(file) << "old";
  {
    velta::platform::AtomicFileTemporary temp(file);
    ASSERT_EQ(::write(temp.Descriptor(), "new", 3), 3);
    // Held by this writer: another open file of it cannot take the lock.
    const int other = ::open(temp.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    EXPECT_EQ(velta::platform::RemoveStaleTemporaries(file), 0);
    temp.Commit();
  }
  auto bytes = ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  {
    velta::platform::AtomicFileTemporary temp(file);
    ASSERT_EQ(::write(temp.Descriptor(), "lost", 4), 4);
  }
  bytes = ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"report.pdf"});
}

TEST(Files, PlainFileNames) {
  struct Case {
    const char16_t* name;
    bool plain;
  };
  const Case cases[] = {
      {u"Anker_M8.jpg", true}, {u"Zulassung ETA-01.pdf", true}, {u"", false},        {u".", false},
      {u"..", false},          {u"../etc/passwd", false},       {u"a/b.jpg", false}, {u"a\\b.jpg", false},
      {u"/abs.jpg", false},    {u"C:evil.jpg", false},          {u"..hidden", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainFileName(std::u16string_view(c.name)), c.plain);
  }
  EXPECT_FALSE(IsPlainFileName(std::string_view("a/b")));
  EXPECT_TRUE(IsPlainFileName(std::string_view("b.jpg")));
}

}  // namespace
}  // namespace files_test

namespace velta::platform {
namespace files_test {
namespace {

TEST(FilesMode, WriteWithModeGivesExactlyThatModeEvenOverAWiderFile) {
  velta::testing::TempDir tmp;
  const auto f = tmp / "sub" / "secret.json";
  WriteFileAtomic(f, std::string_view("old"));
  std::filesystem::permissions(f, std::filesystem::perms(0666));
  const std::string_view text = "new";
  WriteFileAtomicWithMode(f, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          0600);
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto back = ReadFileBytes(f);
  EXPECT_EQ(std::string(back.begin(), back.end()), "new");
}

}  // namespace
}  // namespace files_test
}  // namespace velta::platform
