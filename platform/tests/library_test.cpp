/*
 * Loads shared modules through Library and LibraryCache and checks which code really runs. Two
 * built modules, A and B, are copied into a temporary folder and told apart by velta_test_value,
 * which returns 1 for A and 2 for B. velta_test_bump counts up in the module's own state, so a
 * result of 1 shows a fresh load and a 2 one that was kept. The refusal tests alter the mode,
 * owner or kind of a file or its folder and look for the reason in the LibraryError. The Cache
 * tests add when a private copy is made, reused and dropped.
 */
#include "platform/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/library_cache.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;
using velta::platform::Library;
using velta::platform::LibraryError;
using velta::testing::TempDir;

namespace library_test {
namespace {

using ValueFn = int32_t (*)();

// Copies a built module to `to` with mode 0755, replacing the file in place.
void Install(const char* from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // Sets the mode outright, so it does not depend on the built module or the umask; a copy that
  // came out writable by the group would be refused.
  fs::permissions(to, fs::perms(0755), fs::perm_options::replace);
}

// Expects loading p to fail and returns the message for the caller to search. If the load
// succeeds, it records a failure and returns an empty string, so the caller's search fails as
// well. The error must carry the path exactly as it was asked for.
std::string ErrorOf(const fs::path& p) {
  try {
    Library lib(p);
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.File(), p);
    return e.what();
  }
  ADD_FAILURE() << "no error for " << p;
  return {};
}

TEST(Library, LoadsCallsAndCloses) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  Library lib(file);
  ASSERT_TRUE(lib.IsOpen());
  EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 1);
  // FindSymbol answers a missing name with null, whereas Require throws, as the next test shows.
  EXPECT_EQ(lib.FindSymbol("no_such_symbol"), nullptr);
  lib.Close();
  EXPECT_FALSE(lib.IsOpen());
}

TEST(Library, MissingEntryPointNamesFileAndEntry) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  Library lib(file);
  try {
    lib.Require<ValueFn>("Bemessen");
    FAIL() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Bemessen"), std::string::npos);
  }
}

// The dynamic loader hands back a module it still has loaded when the same file is asked for
// again. Overwriting in place keeps path and inode, so only a real unload lets the second load
// return B's value 2.
TEST(Library, ModuleReplacedUnderSamePathIsReallyReloaded) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  {
    Library lib(file);
    EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 1);
    EXPECT_EQ(lib.Require<ValueFn>("velta_test_bump")(), 1);
    EXPECT_EQ(lib.Require<ValueFn>("velta_test_bump")(), 2);
  }
  Install(VELTA_TEST_MODULE_B, file);
  {
    Library lib(file);
    EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 2);
    // A fresh load starts with fresh state.
    EXPECT_EQ(lib.Require<ValueFn>("velta_test_bump")(), 1);
  }
  // Replaced by rename (a new inode), as an update would do it.
  const fs::path tmp = dir / "mod.so.new";
  Install(VELTA_TEST_MODULE_A, tmp);
  fs::rename(tmp, file);
  Library lib(file);
  EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 1);
}

TEST(Library, MoveTransfersOwnership) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  Library a(file);
  Library b(std::move(a));
  // A moved-from Library holds nothing but can still be asked. If both objects kept the module,
  // both destructors would close it.
  EXPECT_FALSE(a.IsOpen());
  ASSERT_TRUE(b.IsOpen());
  EXPECT_EQ(b.Require<ValueFn>("velta_test_value")(), 1);
  Library c;
  c = std::move(b);
  EXPECT_EQ(c.Require<ValueFn>("velta_test_value")(), 1);
}

TEST(Library, RefusesUnsafeOrMissingFiles) {
  TempDir dir;
  const fs::path good = dir / "good.so";
  Install(VELTA_TEST_MODULE_A, good);

  const fs::path world = dir / "world.so";
  Install(VELTA_TEST_MODULE_A, world);
  // 0757 adds the write bit for others only and 0775 the one for the group only, so each bit has
  // to be enough for a refusal by itself.
  fs::permissions(world, fs::perms(0757), fs::perm_options::replace);
  const fs::path group = dir / "group.so";
  Install(VELTA_TEST_MODULE_A, group);
  fs::permissions(group, fs::perms(0775), fs::perm_options::replace);
  const fs::path link = dir / "link.so";
  // The link leads to a module that would load, so the link itself must be the reason for the
  // refusal.
  fs::create_symlink(good, link);
  const fs::path folder = dir / "folder.so";
  fs::create_directory(folder);
  const fs::path garbage = dir / "garbage.so";
  {
    FILE* f = fopen(garbage.c_str(), "wb");
    fputs("not an ELF file", f);
    fclose(f);
  }
  // With 0644 the file passes the check of its mode and fails only when the loader reads its
  // content.
  fs::permissions(garbage, fs::perms(0644), fs::perm_options::replace);

  struct Case {
    fs::path file;
    const char* expected;
  };
  // The relative path names no existing file either; expecting the message about absolute paths
  // shows that the form of the path is judged before the file is looked for.
  const Case cases[] = {
      {world, "writable by group or others"},
      {group, "writable by group or others"},
      {link, "not a regular file"},
      {folder, "not a regular file"},
      {dir / "missing.so", "cannot be found"},
      {fs::path("relative/mod.so"), "absolute path only"},
      {garbage, "cannot be loaded"},
  };
  for (const Case& c : cases) {
    const std::string msg = ErrorOf(c.file);
    EXPECT_NE(msg.find(c.file.string()), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
  }
}

TEST(Library, RefusesFileOfAnotherOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing the owner needs root";
  TempDir dir;
  const fs::path file = dir / "other.so";
  Install(VELTA_TEST_MODULE_A, file);
  // Root runs this test, so any other owner is neither root nor the current user.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  EXPECT_NE(ErrorOf(file).find("owned by neither root nor the current user"), std::string::npos);
}

TEST(Library, AFileSwappedInAfterTheCheckIsNeverLoaded) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  // The check happens here; what passed it is held in this object, apart from whatever the path
  // names later.
  velta::platform::CheckedLibraryFile checked(file);
  // Between check and load the path is given another (world-writable) file.
  const fs::path other = dir / "other.so";
  Install(VELTA_TEST_MODULE_B, other);
  fs::permissions(other, fs::perms(0777), fs::perm_options::replace);
  fs::rename(other, file);
  // Loads what was checked: the value 1 is A's, although the path now leads to B. File() goes on
  // reporting the path.
  Library lib(std::move(checked));
  EXPECT_EQ(lib.File(), file);
  EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 1);
  // Loaded anew, the swapped file is refused.
  EXPECT_NE(ErrorOf(file).find("writable by group or others"), std::string::npos);
}

TEST(Library, RefusesAFolderWritableByGroupOrOthersAndAFifo) {
  TempDir dir;
  // Each mode lets the group or others write. The last one also has the sticky bit, which does not
  // excuse the folder.
  for (const auto mode : {fs::perms(0775), fs::perms(0757), fs::perms(01777)}) {
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    Install(VELTA_TEST_MODULE_A, folder / "mod.so");
    // Done after Install and set outright, since the umask would have cut down the mode of a newly
    // made folder. The module itself has 0755, so only its folder can cause the refusal.
    fs::permissions(folder, mode, fs::perm_options::replace);
    EXPECT_NE(ErrorOf(folder / "mod.so").find("folder writable by group or others"), std::string::npos);
    fs::remove_all(folder);
  }
  const fs::path fifo = dir / "fifo.so";
  velta::testing::MakeFifo(fifo);
  // Opening a fifo can block until its other end is opened; the kind of file has to be noticed
  // without waiting for that.
  velta::testing::ExpectReturnsOnFifo(fifo,
                                      [&] { EXPECT_NE(ErrorOf(fifo).find("not a regular file"), std::string::npos); });
}

TEST(Library, TwoLoadedLibrariesAndReloadsKeepTheirOwnCode) {
  TempDir dir;
  const fs::path a = dir / "a.so";
  const fs::path b = dir / "b.so";
  Install(VELTA_TEST_MODULE_A, a);
  Install(VELTA_TEST_MODULE_B, b);
  // Both modules are loaded at once and export the same names, so each handle must find its own;
  // the further rounds repeat this at paths used before.
  for (int round = 0; round < 3; ++round) {
    Library la(a);
    Library lb(b);
    EXPECT_EQ(la.Require<ValueFn>("velta_test_value")(), 1);
    EXPECT_EQ(lb.Require<ValueFn>("velta_test_value")(), 2);
  }
  // Closed in the other order, then loaded the other way round.
  Library lb(b);
  {
    Library la(a);
    // Frees b.so while a.so stays loaded. A value of 1 from the reload below would mean that the
    // loader had handed out a.so's module for b.so.
    lb.Close();
    Library lb2(b);
    EXPECT_EQ(lb2.Require<ValueFn>("velta_test_value")(), 2);
  }
  Library la(a);
  EXPECT_EQ(la.Require<ValueFn>("velta_test_value")(), 1);
}

// The members are built in this order and destroyed in reverse: the cache goes first, while its
// temporary folder and TMPDIR are still in place. The folder TMPDIR names is made only in SetUp,
// so constructing the cache must not need it.
struct Cache : ::testing::Test {
  TempDir dir;
  velta::testing::ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
  velta::platform::LibraryCache cache;
  fs::path file = dir / "lib" / "mod.so";

  void SetUp() override {
    fs::create_directories(dir / "tmp");
    fs::create_directories(file.parent_path());
    Install(VELTA_TEST_MODULE_A, file);
  }
  static int Value(const velta::platform::Library& lib) { return lib.Require<ValueFn>("velta_test_value")(); }
  // Changes the module's state with each call, so the expected numbers depend on the order of
  // calls in a test.
  static int Bump(const velta::platform::Library& lib) { return lib.Require<ValueFn>("velta_test_bump")(); }
  // Files left in the temporary folder, private folders included.
  int TempEntries() {
    int n = 0;
    // Counts recursively: a private folder alone gives 1, and a copy left inside it would give 2.
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir / "tmp")) ++n;
    return n;
  }
};

TEST_F(Cache, AnUnchangedLibraryStaysLoadedAChangedOneIsLoadedAnew) {
  auto first = cache.Acquire(file);
  EXPECT_EQ(first->File(), file);
  EXPECT_EQ(Value(*first), 1);
  EXPECT_EQ(Bump(*first), 1);
  // Unchanged: the same library, its state kept, no new copy.
  auto again = cache.Acquire(file);
  // The same object comes back, so the count in the module goes on from 1 to 2.
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(Bump(*again), 2);
  EXPECT_EQ(cache.CopiesMade(), 1u);
  // The copy's name is gone once it is loaded; only the private folder is left.
  EXPECT_EQ(TempEntries(), 1);

  // Overwritten in place while loaded: the loaded copy runs on untouched,
  // the next Acquire loads the new file.
  const auto written = fs::last_write_time(file);
  Install(VELTA_TEST_MODULE_B, file);
  // Both builds have one size; the file clock may not have moved on yet.
  fs::last_write_time(file, written + std::chrono::seconds(1));
  // The held library runs from its private copy, which the overwriting of the original does not
  // reach.
  EXPECT_EQ(Value(*first), 1);
  auto changed = cache.Acquire(file);
  EXPECT_EQ(Value(*changed), 2);
  EXPECT_EQ(Bump(*changed), 1);
  EXPECT_EQ(Value(*first), 1);  // still held, still loaded
  first.reset();
  again.reset();

  // Replaced by rename, as an update does it.
  const fs::path tmp = dir / "lib" / "mod.so.new";
  Install(VELTA_TEST_MODULE_A, tmp);
  fs::rename(tmp, file);
  EXPECT_EQ(Value(*cache.Acquire(file)), 1);
  // One copy each for A, for B written in place and for A renamed into place; the repeated Acquire
  // of the unchanged file made none.
  EXPECT_EQ(cache.CopiesMade(), 3u);
  // The count covers what the cache itself keeps, one library for this path, and not the B build
  // that changed still holds.
  EXPECT_EQ(cache.LoadedCount(), 1u);

  // Drops the private folder as well. The file has not changed since, yet the next Acquire makes a
  // fourth copy and the count in the module starts again at 1.
  cache.UnloadAll();
  EXPECT_EQ(cache.LoadedCount(), 0u);
  EXPECT_EQ(TempEntries(), 0);
  EXPECT_EQ(Bump(*cache.Acquire(file)), 1);
  EXPECT_EQ(cache.CopiesMade(), 4u);
}

TEST_F(Cache, AFileThatMayNotBeLoadedAnyMoreIsUnloadedAndNamed) {
  ASSERT_EQ(Value(*cache.Acquire(file)), 1);
  fs::permissions(file, fs::perms(0777), fs::perm_options::replace);
  try {
    // Only the mode has changed, not the content: a library that is already loaded is checked
    // again on Acquire, and a refusal also removes it from the cache.
    cache.Acquire(file);
    ADD_FAILURE() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.File(), file);
    EXPECT_NE(std::string(e.what()).find("writable by group or others"), std::string::npos);
  }
  EXPECT_EQ(cache.LoadedCount(), 0u);
  fs::remove(file);
  EXPECT_THROW(cache.Acquire(file), LibraryError);
  // A damaged file is named, not its private copy.
  {
    FILE* f = fopen(file.c_str(), "wb");
    fputs("not an ELF file", f);
    fclose(f);
  }
  // The new file's mode came from the umask; 0755 gets it past the check of its mode, so that
  // loading is the step that fails.
  fs::permissions(file, fs::perms(0755), fs::perm_options::replace);
  try {
    cache.Acquire(file);
    ADD_FAILURE() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.File(), file);
    EXPECT_NE(std::string(e.what()).find("cannot be loaded"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace library_test
