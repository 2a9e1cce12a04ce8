#include "design/services/language_binding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "design/services/guid.h"
#include "design/services/tests/test_installation.h"
#include "platform/folders.h"

namespace velta::design {
namespace language_binding_test {

using platform::SharedFolder;
using testing::TestInstallation;
namespace fs = std::filesystem;

class LanguageBinding : public ::testing::Test {
 protected:
  void SetUp() override { library = inst.InstallLibrary(VELTA_FAKE_SPRACHE, "Sprache.so"); }

  // The entries of the temporary folder (copies live in private folders there).
  size_t TempEntries() const {
    // Only direct entries count, so a private folder adds one, whatever it contains.
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(platform::folders::TempDir())) ++n;
    return n;
  }

  // Built anew with the fixture object of each test, so the environment already points into the
  // temporary folder when SetUp copies the module.
  TestInstallation inst;
  fs::path library;
};

TEST_F(LanguageBinding, TextsByNumberInTheCurrentLanguage) {
  TSprachBibliothek b;
  ASSERT_TRUE(b.IsLoaded()) << b.LoadError();
  EXPECT_EQ(b.FileName(), library);
  // Before any SetSprache the binding says German while the library answers in English.
  EXPECT_EQ(b.GetSprache(), 0);
  EXPECT_EQ(b.Sprache(), TSprache::sp_deu);
  EXPECT_EQ(b.Get(20000353), u"cracked");
  b.SetSprache(0);
  EXPECT_EQ(b.Get(20000353), u"gerissen");
  b.SetSprache(1);
  EXPECT_EQ(b.Get(20000353), u"cracked");
  b.SetSprache(3);
  EXPECT_EQ(b.GetSprache(), 3);
  EXPECT_EQ(b.Get(kErsterText), u"20000001/3");
  EXPECT_EQ(b.Get(kLetzterText), u"20000743/3");
  EXPECT_EQ(b.Get(kLetzterText + 1), u"");
  EXPECT_EQ(b.Get(kErsterText - 1), u"");
  EXPECT_EQ(b.Get(u"fixed text"), u"fixed text");
}

TEST_F(LanguageBinding, InvalidLanguageKeepsSpracheButLibraryStoresIt) {
  TSprachBibliothek b;
  b.SetSprache(2);
  b.SetSprache(7);
  EXPECT_EQ(b.GetSprache(), 2);
  EXPECT_EQ(b.Sprache(), TSprache::sp_bul);
  // The library now holds 7, outside its range of 0 to 3, and gives no text for any number, while
  // the binding still reports 2.
  for (int32_t id : {kErsterText, 20000353, kLetzterText}) EXPECT_EQ(b.Get(id), u"") << id;
  b.SetSprache(-1);
  EXPECT_EQ(b.GetSprache(), 2);
  EXPECT_EQ(b.Get(20000353), u"");
}

TEST_F(LanguageBinding, MissingLibraryOrEntryPointGivesEmptyTexts) {
  fs::remove(library);
  TSprachBibliothek missing;
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_NE(missing.LoadError().find(library.string()), std::string::npos) << missing.LoadError();
  // The binding keeps a valid language even with no library loaded, so code that only asks for the
  // language still gets the right one.
  missing.SetSprache(3);
  EXPECT_EQ(missing.GetSprache(), 3);
  EXPECT_EQ(missing.Get(20000353), u"");

  // A module without the language exports.
  inst.InstallLibrary(VELTA_MODULE_WITHOUT_TEXTS, "Sprache.so");
  TSprachBibliothek other;
  EXPECT_FALSE(other.IsLoaded());
  // The error has to name the entry point that was not found, which tells this case from a missing
  // file.
  EXPECT_NE(other.LoadError().find("SetSprache"), std::string::npos) << other.LoadError();
  other.SetSprache(1);
  EXPECT_EQ(other.Get(20000353), u"");
}

TEST_F(LanguageBinding, PrivateCopyLetsTheSharedFileBeReplaced) {
  const size_t before = TempEntries();
  {
    TSprachBibliothek b;
    b.SetSprache(0);
    b.MakeCopy();
    ASSERT_TRUE(b.IsLoaded()) << b.LoadError();
    EXPECT_TRUE(b.IsCopy());
    const fs::path copy = b.FileName();
    EXPECT_NE(copy, library);
    // {GUID}.so in a folder of its own, private to the user.
    EXPECT_EQ(copy.extension(), ".so");
    EXPECT_TRUE(ParseGuid(copy.stem().string()).has_value()) << copy;
    EXPECT_EQ(copy.parent_path().parent_path(), platform::folders::TempDir());
    // lstat does not follow links, so a symbolic link in place of the folder or the copy would
    // fail these checks.
    struct stat st {};
    ASSERT_EQ(::lstat(copy.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The fresh copy answers in its own default language until set again.
    EXPECT_EQ(b.GetSprache(), 0);
    EXPECT_EQ(b.Get(20000353), u"cracked");
    b.SetSprache(0);
    EXPECT_EQ(b.Get(20000353), u"gerissen");

    // The shared file can go while the copy is in use.
    fs::remove(library);
    EXPECT_EQ(b.Get(20000354), u"ungerissen");
    // The shared file was removed above and has to be back before the next MakeCopy, which copies
    // from it.
    inst.InstallLibrary(VELTA_FAKE_SPRACHE, "Sprache.so");

    // A second copy replaces the first.
    b.MakeCopy();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.parent_path()));
    const fs::path second = b.FileName();
    EXPECT_TRUE(fs::exists(second));

    b.DeleteCopy();
    EXPECT_FALSE(b.IsCopy());
    EXPECT_EQ(b.FileName(), library);
    EXPECT_TRUE(b.IsLoaded());
    EXPECT_FALSE(fs::exists(second.parent_path()));
    b.DeleteCopy();  // no copy: nothing happens
    EXPECT_EQ(b.FileName(), library);

    // Leaves a copy in place on purpose, so that the destructor has one to remove before the
    // entries are counted again.
    b.MakeCopy();
  }
  // Destroying the binding removes its copy.
  EXPECT_EQ(TempEntries(), before);
}

TEST_F(LanguageBinding, FailedCopyLeavesTheBindingAsItWas) {
  TSprachBibliothek b;
  b.SetSprache(0);
  fs::remove(library);
  // Counted just before the failing call, so a private folder left over from the attempt would
  // show up as a difference.
  const size_t before = TempEntries();
  EXPECT_THROW(b.MakeCopy(), platform::LibraryError);
  EXPECT_FALSE(b.IsCopy());
  EXPECT_EQ(b.FileName(), library);
  // The library loaded earlier still answers, and in the language set before, although its file is
  // gone.
  EXPECT_EQ(b.Get(20000353), u"gerissen");
  EXPECT_EQ(TempEntries(), before);
}

TEST_F(LanguageBinding, ProcessWideInstanceIsClearedWhenDestroyed) {
  {
    TSprachBibliothek b;
    SetSprachBibliothek(&b);
    EXPECT_EQ(GetSprachBibliothek(), &b);
  }
  // The destructor has to reset the pointer; otherwise it would still hold the address of the
  // destroyed binding.
  EXPECT_EQ(GetSprachBibliothek(), nullptr);
}

}  // namespace language_binding_test
}  // namespace velta::design
