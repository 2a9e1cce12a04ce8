/*
 * Drives the key store through its public calls, each test on a store file in a temporary folder
 * of its own. What one KeyStore writes is read back through the same object or through another one
 * on the same path, so the file is the state that objects and processes share. The later tests
 * turn to what surrounds that file: damaged content, writers that run at once or are killed, a
 * fifo or symbolic link at its path, and the two scopes whose paths follow the environment.
 * Failures are expected as KeyStoreError, and after most of them the test looks at what is left on
 * disk.
 */
#include "platform/keystore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/testing/child_process.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"

namespace keystore_test {

namespace fs = std::filesystem;
using velta::platform::KeyScope;
using velta::platform::KeyStore;
using velta::platform::KeyStoreError;
using velta::platform::KeyValue;
using velta::platform::ValueKind;
using velta::testing::ScopedEnv;
using velta::testing::TempDir;

TEST(KeyStore, MissingFileReadsNothing) {
  TempDir dir;
  KeyStore ks(dir / "none.json");
  // Absence is an ordinary answer here, not an error: false, an empty optional or an empty list.
  // The last check makes sure that merely asking did not create the store file.
  EXPECT_FALSE(ks.KeyExists(u"Software\\Velta"));
  EXPECT_FALSE(ks.Read(u"Software\\Velta", u"Language").has_value());
  EXPECT_FALSE(ks.ReadInteger(u"Software\\Velta", u"Language").has_value());
  EXPECT_TRUE(ks.ValueNames(u"Software\\Velta").empty());
  EXPECT_FALSE(fs::exists(dir / "none.json"));
}

TEST(KeyStore, TypedValuesRoundTripWithNamesWithoutCase) {
  TempDir dir;
  KeyStore ks(dir / "reg.json");
  ks.WriteString(u"Software\\Velta", u"InstallDir", u"/opt/velta/Ünïcödé €");
  ks.WriteInteger(u"Software\\Velta", u"Language", -7);
  // Holds a zero byte and bytes from 0x80 up, which would be lost or changed if the data were
  // handled as a C string or as 7-bit text.
  const std::vector<uint8_t> bytes{0x00, 0xFF, 0x10, 0x7F, 0x80};
  ks.WriteBinary(u"Software\\Velta", u"LastUpdateCheck", bytes);

  KeyStore again(dir / "reg.json");  // a second reader sees the file
  EXPECT_EQ(again.ReadString(u"SOFTWARE\\velta", u"installdir"), u"/opt/velta/Ünïcödé €");
  // Backslashes at either end of a key path are ignored, so this names the same key as the plain
  // spelling.
  EXPECT_EQ(again.ReadInteger(u"\\Software\\Velta\\", u"LANGUAGE"), -7);
  EXPECT_EQ(again.ReadBinary(u"software\\VELTA", u"lastupdatecheck"), bytes);
  EXPECT_EQ(again.Read(u"Software\\Velta", u"Language"), KeyValue::Integer(-7));

  // Overwriting keeps one value and its first spelling; the kind may change.
  again.WriteString(u"software\\velta", u"LANGUAGE", u"x");
  // InstallDir, Language, LastUpdateCheck is both the order of writing and the alphabetical one,
  // so index 1 fits either and the test does not settle which of them ValueNames follows.
  const auto names = again.ValueNames(u"Software\\Velta");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1], u"Language");
  EXPECT_EQ(again.ReadString(u"Software\\Velta", u"Language"), u"x");
}

// A stored value is not converted on reading. A value that is missing gives an empty optional, one
// of another kind throws, so a caller can tell the two apart.
TEST(KeyStore, ReadingAnotherKindThrows) {
  TempDir dir;
  KeyStore ks(dir / "reg.json");
  ks.WriteString(u"Software\\Velta\\Supervisor", u"EnableQKT", u"abc");
  EXPECT_THROW(ks.ReadInteger(u"Software\\Velta\\Supervisor", u"EnableQKT"), KeyStoreError);
  EXPECT_THROW(ks.ReadBinary(u"Software\\Velta\\Supervisor", u"EnableQKT"), KeyStoreError);
}

TEST(KeyStore, KeysSubKeysAndDeletion) {
  TempDir dir;
  KeyStore ks(dir / "reg.json");
  // Makes a key without any value; it must still be listed among the subkeys below.
  ks.CreateKey(u"Software\\Velta\\Options");
  ks.WriteInteger(u"Software\\Velta\\Supervisor", u"A", 1);
  EXPECT_TRUE(ks.KeyExists(u"Software"));  // parent of a key exists
  EXPECT_TRUE(ks.KeyExists(u"software\\velta\\options"));
  // A path matches by whole segments: Velt is only the beginning of the name Velta and names no
  // key.
  EXPECT_FALSE(ks.KeyExists(u"Software\\Velt"));
  const auto subs = ks.SubKeyNames(u"Software\\Velta");
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0], u"Options");
  EXPECT_EQ(subs[1], u"Supervisor");

  // Deleting a value: true when gone or never there, false without the key.
  EXPECT_TRUE(ks.DeleteValue(u"Software\\Velta\\Options", u"Missing"));
  // Written as A and deleted as a, since deletion ignores case just as reading does.
  EXPECT_TRUE(ks.DeleteValue(u"Software\\Velta\\Supervisor", u"a"));
  EXPECT_FALSE(ks.Read(u"Software\\Velta\\Supervisor", u"A").has_value());
  EXPECT_FALSE(ks.DeleteValue(u"Software\\Nothing", u"A"));

  // Takes the subkeys along, so Options is gone too and a second deletion finds nothing and
  // returns false.
  EXPECT_TRUE(ks.DeleteKey(u"Software\\Velta"));
  EXPECT_FALSE(ks.KeyExists(u"Software\\Velta\\Options"));
  EXPECT_FALSE(ks.DeleteKey(u"Software\\Velta"));
  EXPECT_FALSE(ks.DeleteKey(u""));
}

TEST(KeyStore, DamagedFileFailsAndIsNotOverwritten) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  // The texts fail at different depths: no JSON, JSON that is not an object, a format that is
  // foreign or not a text, and finally a bad value inside a key. 4294967296 is 2^32, one more than
  // 32 bits can hold, and 0g contains a character that is no hexadecimal digit.
  for (const char* text : {"{not json", "[1,2]", "{\"format\":\"other\",\"keys\":[]}",
                           // A format that is not a text at all.
                           "{\"format\":[{\"path\":\"\"}],\"keys\":[]}", "{\"format\":1,\"keys\":[]}",
                           "{\"format\":\"velta-keystore-1\",\"keys\":[{\"path\":\"A\",\"values\":"
                           "[{\"name\":\"n\",\"type\":\"integer\",\"data\":4294967296}]}]}",
                           "{\"format\":\"velta-keystore-1\",\"keys\":[{\"path\":\"A\",\"values\":"
                           "[{\"name\":\"n\",\"type\":\"binary\",\"data\":\"0g\"}]}]}"}) {
    { std::ofstream(file) << text; }
    // The stream above has a scope of its own, so the text is flushed and the file closed before
    // the store opens it.
    KeyStore ks(file);
    EXPECT_THROW(ks.Read(u"A", u"n"), KeyStoreError) << text;
    // Writing must fail as well: a store that took damaged content for an empty one would replace
    // the file and lose whatever could still be recovered from it.
    EXPECT_THROW(ks.WriteInteger(u"A", u"n", 1), KeyStoreError) << text;
    std::ifstream in(file);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(after, text);
  }
}

// If reading, changing and writing the file were not one exclusive step across processes, a writer
// could put back content it had read before another one's write, and fewer than 4 * 40 = 160
// values would remain. The file does not exist at the start, so its creation is contended too.
TEST(KeyStore, TwoProcessesWritingDifferentValuesLoseNeither) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  constexpr int kWriters = 4;
  constexpr int kValues = 40;
  std::vector<velta::testing::Child> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has to leave through _exit. Returning, or letting an exception out, would carry on
    // with the test program inside the copy; an error is therefore turned into exit code 1 for the
    // parent to see.
    if (pid == 0) {
      int rc = 0;
      try {
        KeyStore ks(file);
        for (int i = 0; i < kValues; ++i) {
          // Each name is unique to its writer and index: w = 2 and i = 17 give WC17 with the value
          // 2017.
          const std::u16string name = u"W" + std::u16string(1, char16_t(u'A' + w)) +
                                      std::u16string(1, char16_t(u'0' + i / 10)) +
                                      std::u16string(1, char16_t(u'0' + i % 10));
          ks.WriteInteger(u"Software\\Velta\\Concurrent", name, w * 1000 + i);
        }
      } catch (...) {
        rc = 1;
      }
      ::_exit(rc);
    }
    children.push_back(velta::testing::Child::Adopt(pid));
  }
  // Waiting starts only after all the writers have been forked; waiting inside the first loop
  // would run them one after another and test nothing.
  for (velta::testing::Child& child : children) {
    const velta::testing::ChildEnd end = child.Wait();
    ASSERT_TRUE(end.ExitedWith(0)) << end;
  }
  KeyStore ks(file);
  EXPECT_EQ(ks.ValueNames(u"Software\\Velta\\Concurrent").size(), size_t{kWriters * kValues});
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      const std::u16string name = u"W" + std::u16string(1, char16_t(u'A' + w)) +
                                  std::u16string(1, char16_t(u'0' + i / 10)) +
                                  std::u16string(1, char16_t(u'0' + i % 10));
      EXPECT_EQ(ks.ReadInteger(u"Software\\Velta\\Concurrent", name), w * 1000 + i);
    }
  }
}

TEST(KeyStore, WriterKilledMidWriteLeavesAWholeFile) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  // Gives Counter a value before any child runs, so the check below holds even if a child is
  // killed before its first write.
  KeyStore(file).WriteInteger(u"K", u"Counter", -1);
  const std::vector<uint8_t> big(200000, 0xAB);  // makes every write slow enough to hit
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      KeyStore ks(file);
      // The loop has no end of its own; the child runs until the parent kills it.
      for (int i = 0;; ++i) {
        ks.WriteBinary(u"K", u"Big", big);
        ks.WriteInteger(u"K", u"Counter", i);
      }
    }
    velta::testing::Child writer = velta::testing::Child::Adopt(pid);
    // The delay grows from 5 ms in round 0 to 82 ms in round 11, so that the kills fall at
    // different points of a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    writer.Kill();
    KeyStore ks(file);
    ASSERT_NO_THROW(ks.Read(u"K", u"Counter")) << "round " << round;
    EXPECT_TRUE(ks.ReadInteger(u"K", u"Counter").has_value());
  }
}

TEST(KeyStore, AFifoInPlaceOfTheStoreFailsAtOnce) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  velta::testing::MakeFifo(file);
  // Opening a fifo for reading normally blocks until someone opens it for writing, so a store that
  // opened its path like a plain file would hang here instead of throwing.
  velta::testing::ExpectReturnsOnFifo(file, [&] {
    KeyStore ks(file);
    EXPECT_THROW(ks.Read(u"K", u"V"), KeyStoreError);
    EXPECT_THROW(ks.WriteInteger(u"K", u"V", 1), KeyStoreError);
  });
  // Looks at the entry itself without following links: the refused write must not have put a
  // regular file in the fifo's place.
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
}

TEST(KeyStore, ALockFileThatCannotBeCreatedRaisesTheKeyStoreError) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  KeyStore(file).WriteInteger(u"K", u"V", 1);
  // A lock file left by the write above would be in the way of the folder of the same name.
  fs::remove(dir / "reg.json.lock");
  fs::create_directory(dir / "reg.json.lock");  // cannot be opened as the lock file
  try {
    KeyStore(file).WriteInteger(u"K", u"V", 2);
    ADD_FAILURE() << "no error";
  } catch (const KeyStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("reg.json.lock"), std::string::npos) << e.what();
  }
  // The failed write changed nothing, and reading still works although the lock file cannot be
  // opened.
  EXPECT_EQ(KeyStore(file).ReadInteger(u"K", u"V"), 1);
}

TEST(KeyStore, TemporariesOfKilledWritersAreRemovedUnderTheLock) {
  TempDir dir;
  const fs::path file = dir / "reg.json";
  KeyStore(file).WriteInteger(u"K", u"V", 1);
  // What a writer killed between creating its temporary and the rename leaves.
  std::ofstream(dir / ".reg.json.tmp-0123456789ab") << "{\"format\":";
  // Writers take turns under the lock, so a temporary found while holding it belongs to no writer
  // still at work and can go.
  KeyStore(file).WriteInteger(u"K", u"V", 2);
  EXPECT_FALSE(fs::exists(dir / ".reg.json.tmp-0123456789ab"));
  EXPECT_EQ(KeyStore(file).ReadInteger(u"K", u"V"), 2);
}

TEST(KeyStore, ASymbolicLinkAtTheStoresPlaceIsRefused) {
  TempDir dir;
  const fs::path target = dir / "elsewhere.json";
  KeyStore(target).WriteInteger(u"K", u"V", 1);
  const fs::path file = dir / "reg.json";
  fs::create_symlink(target, file);
  // Round 0 reads and round 1 writes; both must refuse the link, with a message that names the
  // link's own path.
  for (int write = 0; write < 2; ++write) {
    try {
      KeyStore ks(file);
      if (write) {
        ks.WriteInteger(u"K", u"V", 2);
      } else {
        ks.Read(u"K", u"V");
      }
      ADD_FAILURE() << "no error";
    } catch (const KeyStoreError& e) {
      EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  // The write neither replaced the link with a regular file nor went through it to the target.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(KeyStore(target).ReadInteger(u"K", u"V"), 1);
}

TEST(KeyStore, ScopesLieWhereTheFolderProviderSays) {
  TempDir dir;
  // Both variables must be set before the stores are opened, since the paths are derived from
  // them; they also keep the test away from the user's real settings.
  ScopedEnv root("VELTA_ROOT", (dir / "root").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  KeyStore::Open(KeyScope::Machine).WriteString(u"Software\\Velta", u"InstallDir", u"/x");
  KeyStore::Open(KeyScope::User).WriteInteger(u"Software\\Velta", u"Language", 0);
  EXPECT_TRUE(fs::exists(dir / "root" / "registry" / "machine.json"));
  EXPECT_TRUE(fs::exists(dir / "config" / "velta" / "registry.json"));
  // The scopes share no values: neither falls back to the other when a name is missing.
  EXPECT_FALSE(KeyStore::Open(KeyScope::User).Read(u"Software\\Velta", u"InstallDir"));
  EXPECT_FALSE(KeyStore::Open(KeyScope::Machine).Read(u"Software\\Velta", u"Language"));
}

}  // namespace keystore_test
