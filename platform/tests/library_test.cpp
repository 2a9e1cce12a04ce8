#include "platform/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;
using velta::platform::Library;
using velta::platform::LibraryError;
using velta::testing::TempDir;

namespace {

using ValueFn = int32_t (*)();

// Copies a built module to `to` with mode 0755, replacing the file in place.
void Install(const char* from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(0755), fs::perm_options::replace);
}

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

}  // namespace

TEST(Library, LoadsCallsAndCloses) {
  TempDir dir;
  const fs::path file = dir / "mod.so";
  Install(VELTA_TEST_MODULE_A, file);
  Library lib(file);
  ASSERT_TRUE(lib.IsOpen());
  EXPECT_EQ(lib.Require<ValueFn>("velta_test_value")(), 1);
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
  fs::permissions(world, fs::perms(0757), fs::perm_options::replace);
  const fs::path group = dir / "group.so";
  Install(VELTA_TEST_MODULE_A, group);
  fs::permissions(group, fs::perms(0775), fs::perm_options::replace);
  const fs::path link = dir / "link.so";
  fs::create_symlink(good, link);
  const fs::path folder = dir / "folder.so";
  fs::create_directory(folder);
  const fs::path garbage = dir / "garbage.so";
  {
    FILE* f = fopen(garbage.c_str(), "wb");
    fputs("not an ELF file", f);
    fclose(f);
  }
  fs::permissions(garbage, fs::perms(0644), fs::perm_options::replace);

  struct Case {
    fs::path file;
    const char* expected;
  };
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
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  EXPECT_NE(ErrorOf(file).find("owned by neither root nor the current user"), std::string::npos);
}
