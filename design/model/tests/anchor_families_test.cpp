/*
 * Checks how the anchor family rules are loaded from a JSON file: which texts give rules, and
 * which are refused with an error that names the file and the reason. Each case is written by
 * Schreiben into a temporary folder and read back through LadeDuebelFamilienRegeln, and the cases
 * reuse one path, so each overwrites the one before.
 */
#include "design/model/anchor_families.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/testing/temp_dir.h"

namespace velta::design {
namespace anchor_families_test {
namespace {

namespace fs = std::filesystem;

// Writes the text as the file; with VELTA_WRITE_SEEDS set to a folder it is
// kept there too, as a seed of the fuzz target (fuzz/corpus/anchor_families;
// none for an empty seed name).
void Schreiben(const fs::path& file, const std::string& text, const std::string& seed) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(file, std::ios::binary) << text;
  const char* seeds = std::getenv("VELTA_WRITE_SEEDS");
  if (seeds != nullptr && !seed.empty()) std::ofstream(fs::path(seeds) / seed, std::ios::binary) << text;
}

TEST(AnchorFamilies, RulesInFileOrderFromUtf8WithOrWithoutMark) {
  velta::testing::TempDir dir;
  const fs::path file = dir / "Duebelfamilien.json";
  // A missing file means no rules and is no error, unlike the invalid files of the next test.
  EXPECT_TRUE(LadeDuebelFamilienRegeln(dir / "missing.json").empty());
  // The second rule has its members in another order, and \"_comment\" and \"extra\" are unknown
  // names that the loader has to pass over.
  const std::string text =
      R"({"_comment": "x", "families": [{"name": "SAMPLE BA Ø", "match": "contains", "token": "SAMPLEBAØ"},)"
      R"({"token": "sample a-1", "name": "A", "match": "equals", "extra": [1, {"x": null}]}]})";
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    Schreiben(file, mark + text, mark.empty() ? "two_rules" : "two_rules_with_mark");
    const std::vector<TDuebelFamilienRegel> r = LadeDuebelFamilienRegeln(file);
    // Stops the test here on a wrong count, since r[0] and r[1] are read next.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, u"SAMPLE BA Ø");
    EXPECT_EQ(r[0].token, u"SAMPLEBAØ");
    EXPECT_TRUE(r[0].contains);
    EXPECT_EQ(r[1].token, u"sample a-1");  // as stored; the filter compares it as a key
    EXPECT_FALSE(r[1].contains);
  }
  Schreiben(file, R"({"families": []})", "no_rules");
  EXPECT_TRUE(LadeDuebelFamilienRegeln(file).empty());
}

TEST(AnchorFamilies, AnInvalidListIsRefusedNamingTheFile) {
  velta::testing::TempDir dir;
  const fs::path file = dir / "Duebelfamilien.json";
  struct Fall {
    const char* seed;
    std::string text;
    const char* grund;
  };
  // Families are counted from 1: the blank token stands in the second rule, so the message says
  // \"family 2:\". The last text exceeds the size limit by its padding alone and has no seed name,
  // so it is not kept.
  const Fall faelle[] = {
      {"not_json", "{", "not valid JSON"},
      {"array", "[]", "no list \"families\""},
      {"families_not_a_list", R"({"families": 3})", "no list \"families\""},
      {"no_match", R"({"families": [{"name": "A", "token": "A"}]})", "family 1: name, token and match"},
      {"token_of_blanks_and_hyphens",
       R"({"families": [{"name": "A", "token": "A", "match": "equals"}, {"name": "B", "token": " - ",)"
       R"( "match": "equals"}]})",
       "family 2:"},
      {"match_of_another_kind", R"({"families": [{"name": "A", "token": "A", "match": "Contains"}]})", "family 1:"},
      {"rule_not_an_object", R"({"families": ["A"]})", "family 1:"},
      {"", R"({"families": [], "pad": ")" + std::string(kMaxDuebelFamilienDatei, 'x') + "\"}", "too large"},
  };
  for (const Fall& f : faelle) {
    Schreiben(file, f.text, f.seed);
    try {
      LadeDuebelFamilienRegeln(file);
      // Reached only if nothing was thrown; the remaining cases still run.
      ADD_FAILURE() << f.grund << ": no error";
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(file.string()), std::string::npos) << m;
      EXPECT_NE(m.find(f.grund), std::string::npos) << m;
    }
  }
  // A folder where the file should be.
  fs::remove(file);
  // The file has to be removed first, as create_directory does not replace it.
  fs::create_directory(file);
  EXPECT_THROW(LadeDuebelFamilienRegeln(file), std::runtime_error);
}

}  // namespace
}  // namespace anchor_families_test
}  // namespace velta::design
