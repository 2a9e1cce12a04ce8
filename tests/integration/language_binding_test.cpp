// The design program's language binding on the real Sprache.so: texts of all
// four languages arrive through it.
#include <gtest/gtest.h>

#include <filesystem>

#include "design/services/language_binding.h"
#include "language/text_table.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace language_binding_test {

namespace fs = std::filesystem;

// The last text number of the table.
constexpr int32_t kLetzte = velta::language::kFirstTextNumber + velta::language::kTextCount - 1;
using velta::design::TSprachBibliothek;
using velta::platform::Utf16ToUtf8;

TEST(SpracheWithBinding, TextsInAllFourLanguages) {
  velta::testing::TempDir dir;
  const fs::path file = dir / "Sprache.so";
  fs::copy_file(VELTA_SPRACHE_MODULE, file);
  fs::permissions(file, fs::perms(0755), fs::perm_options::replace);

  TSprachBibliothek binding(file);
  ASSERT_TRUE(binding.IsLoaded()) << binding.LoadError();
  // The library answers in English until the binding sets a language.
  EXPECT_EQ(Utf16ToUtf8(binding.Get(20000353)), "cracked");

  const char* const cracked[] = {"gerissen", "cracked", "напукан", "revnet"};
  for (int32_t language = 0; language < 4; ++language) {
    binding.SetSprache(language);
    EXPECT_EQ(Utf16ToUtf8(binding.Get(20000353)), cracked[language]);
    EXPECT_FALSE(binding.Get(20000001).empty());
    EXPECT_FALSE(binding.Get(kLetzte).empty());
    EXPECT_TRUE(binding.Get(kLetzte + 1).empty());
    EXPECT_TRUE(binding.Get(20000000).empty());
  }
  // An unknown language is stored by the library, which then answers nothing.
  binding.SetSprache(7);
  EXPECT_EQ(binding.GetSprache(), 3);
  EXPECT_TRUE(binding.Get(20000353).empty());
}

}  // namespace language_binding_test
