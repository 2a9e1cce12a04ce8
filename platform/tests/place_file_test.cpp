// PlaceFile: the one way a file reaches its final place, from bytes, from a
// file moved or copied (a rename, or a copy across file systems), with its
// mode, time and durability; SyncFolder after a batch. A failure leaves the
// target as it was and no temporary behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace place_file_test {
namespace {

namespace fs = std::filesystem;
using velta::platform::FileError;
using velta::platform::PlaceFile;
using velta::platform::PlaceOptions;
using velta::testing::TempDir;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the content is written before
// a caller sets the file's mode or time.
void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The mask removes the file type bits and leaves the permission, set-id and sticky bits. If stat
// fails, the expectation records it and the zeroed struct gives 0.
unsigned ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

time_t TimeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mtim.tv_sec;
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Views the characters as bytes without copying them, which selects the PlaceFile overload for
// content in memory instead of the one that takes a source path.
void PlaceBytes(const std::string& text, const fs::path& target, const PlaceOptions& options = {}) {
  PlaceFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), target, options);
}

// A private folder in shared memory: another file system than the test's
// temporary folder on most machines (the cross-file-system copy).
class ShmDir {
 public:
  // mkdtemp writes the chosen name over the X's in the string's own buffer, so templ is the real
  // path afterwards. On failure path_ stays empty, which the destructor and OnAnotherFileSystem
  // both take as no folder.
  ShmDir() {
    std::string templ = "/dev/shm/velta-test-XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~ShmDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Compares device numbers. An empty path or a failed stat gives false, so a test that needs two
// file systems leaves its case out instead of failing.
bool OnAnotherFileSystem(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  return !a.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

constexpr time_t kStamp = 1'600'000'000;  // 2020-09-13 12:26:40 UTC

// Every kind of source, with a mode and a time asked for and without.
TEST(PlaceFile, EachSourceGivesTheTargetItsContentModeAndTime) {
  struct Case {
    const char* what;
    bool from_file;
    bool copy;
    bool with_options;
  };
  for (const Case& c : {Case{"bytes", false, false, false}, Case{"bytes, mode and time", false, false, true},
                        Case{"moved file", true, false, false}, Case{"moved file, mode and time", true, false, true},
                        Case{"copied file", true, true, false}, Case{"copied file, mode and time", true, true, true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The old target gets mode 0640 and the source 0604, both different from the requested 0755,
    // so the mode found at the end tells where it came from.
    const fs::path target = dir / "target.dat";
    WriteText(target, "old content");
    ::chmod(target.c_str(), 0640);
    const fs::path source = dir / "incoming" / "source.dat";
    fs::create_directories(source.parent_path());
    WriteText(source, "new content");
    ::chmod(source.c_str(), 0604);
    // The first entry is the access time, the second the modification time. Lying 100 seconds
    // before kStamp, a time kept from the source cannot be mistaken for one set through the
    // options.
    const struct timespec source_times[2] = {{kStamp - 100, 0}, {kStamp - 100, 0}};
    ::utimensat(AT_FDCWD, source.c_str(), source_times, 0);

    PlaceOptions options;
    options.copy = c.copy;
    if (c.with_options) {
      options.mode = 0755;
      options.modified = kStamp;
    }
    if (c.from_file) {
      PlaceFile(source, target, options);
    } else {
      PlaceBytes("new content", target, options);
    }

    EXPECT_EQ(ReadText(target), "new content");
    // Without a mode: bytes keep the replaced file's, a file keeps its own.
    const unsigned mode = c.with_options ? 0755 : (c.from_file ? 0604 : 0640);
    EXPECT_EQ(ModeOf(target), mode);
    // Bytes placed without a requested time have no earlier time to keep, so nothing is expected
    // of it in that case.
    if (c.with_options) {
      EXPECT_EQ(TimeOf(target), kStamp);
    } else if (c.from_file) {
      EXPECT_EQ(TimeOf(target), kStamp - 100);
    }
    // Only a move takes the source away. In the bytes cases the source file is created too but
    // never handed over, so it must still be there.
    EXPECT_EQ(fs::exists(source), c.copy || !c.from_file);
    // A temporary left beside the target would show up here as an additional name.
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"incoming", "target.dat"}));
  }
}

TEST(PlaceFile, BytesMakeMissingFoldersAndNewFilesGet0644) {
  TempDir dir;
  const fs::path target = dir / "a" / "b" / "new.txt";
  PlaceBytes("text", target);
  EXPECT_EQ(ReadText(target), "text");
  EXPECT_EQ(ModeOf(target), 0644u);
}

TEST(PlaceFile, AcrossFileSystemsTheFileIsCopiedAndTheSourceRemoved) {
  TempDir dir;
  ShmDir other;
  if (!OnAnotherFileSystem(other.path(), dir.path())) GTEST_SKIP() << "/dev/shm is not another file system here";
  const fs::path source = other.path() / "download.part";
  // The content is 200,003 bytes long with a marker at its end, so a copy that stops early or
  // loses its last piece is noticed.
  WriteText(source, std::string(200'000, 'x') + "end");
  ::chmod(source.c_str(), 0600);
  // The two entries differ in their nanoseconds: 456,000,000 belongs to the modification time, so
  // the check below notices both a time cut to whole seconds and a mix-up with the access time.
  const struct timespec times[2] = {{kStamp, 123}, {kStamp, 456'000'000}};
  ::utimensat(AT_FDCWD, source.c_str(), times, 0);
  const fs::path target = dir / "download";
  WriteText(target, "old");

  // A rename cannot cross file systems, so this move has to carry over content, mode and time
  // itself before the source goes.
  PlaceFile(source, target);

  EXPECT_EQ(ReadText(target), std::string(200'000, 'x') + "end");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(ModeOf(target), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, kStamp);
  EXPECT_EQ(st.st_mtim.tv_nsec, 456'000'000);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"download"});
}

// Each way of placing fails on a target it cannot replace (a folder with
// something in it): the target, the source and the folder stay as they were.
TEST(PlaceFile, AFailureLeavesTargetAndSourceAndNoTemporary) {
  ShmDir other;
  struct Case {
    const char* what;
    std::function<void(const fs::path& source_dir, const fs::path& target)> place;
    bool across;
  };
  const std::vector<Case> cases = {
      {"bytes", [](const fs::path&, const fs::path& t) { PlaceBytes("new", t); }, false},
      {"moved file", [](const fs::path& s, const fs::path& t) { PlaceFile(s / "source", t); }, false},
      {"copied file",
       [](const fs::path& s, const fs::path& t) {
         PlaceOptions o;
         o.copy = true;
         PlaceFile(s / "source", t, o);
       },
       false},
      {"moved across file systems", [](const fs::path& s, const fs::path& t) { PlaceFile(s / "source", t); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Leaves out this case alone; GTEST_SKIP would return from the whole test.
    if (c.across && !OnAnotherFileSystem(other.path(), dir.path())) continue;
    const fs::path source_dir = c.across ? other.path() : dir.path();
    WriteText(source_dir / "source", "new");
    const fs::path target = dir / "target";
    fs::create_directories(target / "inner");

    try {
      c.place(source_dir, target);
      // Records the failure without leaving the test, so the checks on target, source and folder
      // below still run.
      ADD_FAILURE() << "placed over a folder";
    } catch (const FileError& e) {
      EXPECT_NE(e.Code(), 0) << e.what();
      // The message has to name the target, whichever way of placing failed.
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(target / "inner"));
    EXPECT_EQ(ReadText(source_dir / "source"), "new");
    EXPECT_EQ(NamesIn(dir.path()),
              c.across ? std::set<std::string>{"target"} : (std::set<std::string>{"source", "target"}));
    // The shared memory folder outlives the loop, so the source is removed here rather than left
    // for a later case to find.
    fs::remove(source_dir / "source");
  }
}

TEST(PlaceFile, ASourceThatIsNoRegularFileIsRefusedWithoutBlocking) {
  TempDir dir;
  const fs::path target = dir / "target";
  WriteText(target, "old");
  const fs::path fifo = dir / "fifo";
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here: a PlaceFile
  // that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& source : {fifo, dir / "missing", dir.path()}) {
    SCOPED_TRACE(source.string());
    EXPECT_THROW(PlaceFile(source, target), FileError);
    EXPECT_EQ(ReadText(target), "old");
  }
  // The loop above has already checked that these sources throw; the two blocks here look only at
  // the error number, so they need no failure for a call that returns.
  try {
    PlaceFile(dir.path(), target);
  } catch (const FileError& e) {
    EXPECT_EQ(e.Code(), EISDIR);
  }
  try {
    PlaceFile(dir / "missing", target);
  } catch (const FileError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
  }
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"fifo", "target"}));
}

// A batch without per-file syncs, flushed once: the files are there; a
// folder that does not exist is a failure with its error number.
TEST(PlaceFile, SyncFolderFlushesABatchAndNamesAMissingFolder) {
  TempDir dir;
  PlaceOptions batch;
  batch.durable = false;
  for (const char* name : {"a", "b", "c"}) PlaceBytes(name, dir / name, batch);
  EXPECT_NO_THROW(velta::platform::SyncFolder(dir.path()));
  EXPECT_EQ(ReadText(dir / "b"), "b");
  try {
    velta::platform::SyncFolder(dir / "missing");
    // Without this line a SyncFolder that silently accepted the missing folder would pass, since
    // the check on the error number sits in the handler.
    ADD_FAILURE() << "a missing folder was synced";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
  }
}

}  // namespace
}  // namespace place_file_test
