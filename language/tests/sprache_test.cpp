// Tests of Sprache.so, loaded through the platform loader as the programs
// load it. Every test loads its own copy, so each starts with the library's
// default language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "language/text_table.h"
#include "platform/library.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "platform/velta_abi.h"

namespace fs = std::filesystem;
using velta::platform::Library;
using velta::platform::Utf16ToUtf8;
using velta::testing::TempDir;

namespace sprache_test {
namespace {

// Written out rather than taken from the header, so a changed kFirstTextNumber fails these tests
// instead of moving the expectation along with it.
constexpr int32_t kFirst = 20000001;
// Follows the size of the tables: 20000001 + 775 - 1 = 20000775.
constexpr int32_t kLast = velta::language::kFirstTextNumber + velta::language::kTextCount - 1;
// These values and the order of every four-string array below must match the index order of
// kTextTables, because the tests use one loop variable for both.
constexpr int32_t kGerman = 0, kEnglish = 1, kBulgarian = 2, kDanish = 3;
const char* const kLanguageNames[] = {"German", "English", "Bulgarian", "Danish"};

// What the sink saw: the text of the last call and the number of calls.
struct Capture {
  std::u16string text;
  // Tells a sink that was never called from one that was handed an empty text; the text alone
  // could not show that.
  int calls = 0;
};

// The sink given to GetText; ctx must point to a Capture. It copies by length and replaces the old
// text rather than appending, so the result does not depend on the library staying loaded.
void AssignText(void* ctx, const char16_t* text, size_t length) {
  auto* capture = static_cast<Capture*>(ctx);
  capture->text.assign(text, length);
  ++capture->calls;
}

// The language index is a single variable inside the loaded library, so tests sharing one loaded
// copy would see each other's SetSprache calls. Get reads a text in whatever language is current,
// while Text switches the language first and expects exactly one sink call.
class Sprache : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path file = dir_ / "Sprache.so";
    fs::copy_file(VELTA_SPRACHE_MODULE, file);
    // The copy takes over the mode of the source file; replacing it gives the same mode however
    // the module was built or installed.
    fs::permissions(file, fs::perms(0755), fs::perm_options::replace);
    lib_ = Library(file);
    set_ = lib_.Require<VeltaSetSpracheFn>("SetSprache");
    get_ = lib_.Require<VeltaGetTextFn>("GetText");
  }

  // Calls GetText into a variable that already holds `initial`.
  Capture Get(int32_t id, std::u16string initial = u"unchanged") const {
    // The starting text is what makes an untouched variable visible: if the sink is not called, it
    // comes back as it was passed in, with calls at 0.
    Capture c{std::move(initial), 0};
    get_(id, &AssignText, &c);
    return c;
  }

  // The text in one language (UTF-8 for messages); fails when none comes back.
  std::string Text(int32_t language, int32_t id) const {
    // The switch outlasts this call: a later plain Get reads in the language of the last Text or
    // set_.
    set_(language);
    const Capture c = Get(id);
    // A non-fatal check, since a function that returns a value cannot use ASSERT. After a failure
    // the caller receives "unchanged", so its own comparison usually fails as well.
    EXPECT_EQ(c.calls, 1) << "number " << id << ", language " << language;
    return Utf16ToUtf8(c.text);
  }

  // Members are destroyed in reverse order, so lib_ goes before the directory that holds its file.
  // Keep dir_ declared first.
  TempDir dir_;
  Library lib_;
  // Both pointers lead into the library held by lib_ and must not be called once it is gone.
  VeltaSetSpracheFn set_ = nullptr;
  VeltaGetTextFn get_ = nullptr;
};

// The placeholders the callers fill in, in their order: printf-style
// conversions and the names in angle brackets of the report engine.
std::vector<std::string> Placeholders(std::string_view text) {
  // The closing bracket is part of each name, so no name is a prefix of another: "<pagecount>"
  // does not also count as "<page>".
  static const std::string_view kNames[] = {"<page>",     "<pagecount>", "<documentname>", "<printername>",
                                            "<columnno>", "<filename>",  "<count>",        "<name>"};
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    // Takes the percent sign and the one character after it, such as "%s" or "%g". A percent sign
    // at the very end, as in "100 %", is no placeholder.
    if (text[i] == '%' && i + 1 < text.size()) {
      found.push_back(std::string(text.substr(i, 2)));
      // Steps over the second character, so that "%%" is one entry and its second sign does not
      // start another.
      ++i;
      continue;
    }
    if (text[i] == '<') {
      for (std::string_view name : kNames) {
        if (text.substr(i).starts_with(name)) found.push_back(std::string(name));
      }
    }
  }
  return found;
}

// The runs of digits, sorted (a translation may reorder them).
std::vector<std::string> Numbers(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size();) {
    if (text[i] >= '0' && text[i] <= '9') {
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      // Digits stay text, so leading zeros count: "TR 029" gives "029", which differs from "29".
      found.push_back(std::string(text.substr(i, j - i)));
      i = j;
    } else {
      ++i;
    }
  }
  // Sorts as strings, not by value: "1,3,5-12" gives 1, 12, 3, 5. That is enough, because both
  // sides of a comparison are sorted alike.
  std::sort(found.begin(), found.end());
  return found;
}

// Accelerator marks: an ampersand directly before a non-blank character.
int Accelerators(std::string_view text) {
  int n = 0;
  // Stopping one short keeps text[i + 1] in range and passes over an ampersand at the end. "&All"
  // gives 1, "A & B" gives 0.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&' && text[i + 1] != ' ') ++n;
  }
  return n;
}

// Counts occurrences that do not overlap, comparing UTF-8 bytes, so "…" works although it is
// several bytes long. `what` must not be empty: the search would then find the same position
// forever.
int Count(std::string_view text, std::string_view what) {
  int n = 0;
  for (size_t pos = text.find(what); pos != std::string_view::npos; pos = text.find(what, pos + what.size())) {
    ++n;
  }
  return n;
}

// The first two checks must run before any set_, as they are what shows the default language.
TEST_F(Sprache, EnglishUntilSet) {
  EXPECT_EQ(Utf16ToUtf8(Get(20000358).text), "TR 029");
  EXPECT_EQ(Utf16ToUtf8(Get(20000278).text), "Anchor plate");
  set_(kGerman);
  EXPECT_EQ(Utf16ToUtf8(Get(20000278).text), "Ankerplatte");
  set_(kEnglish);
  EXPECT_EQ(Utf16ToUtf8(Get(20000278).text), "Anchor plate");
}

TEST_F(Sprache, LanguageOutOfRangeLeavesTheTextAlone) {
  // 4 and -1 lie directly beside the valid range 0 to 3; the two limits cover the extremes of the
  // parameter type.
  for (int32_t index : {4, -1, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    set_(index);
    for (int32_t id : {kFirst, 20000278, kLast}) {
      const Capture c = Get(id);
      EXPECT_EQ(c.calls, 0) << "index " << index << ", number " << id;
      EXPECT_EQ(c.text, u"unchanged");
      // An empty variable must stay empty too, not only one that holds a text.
      EXPECT_EQ(Get(id, u"").text, u"");
    }
  }
  // Any stored value can be replaced by a valid one again.
  set_(kDanish);
  EXPECT_EQ(Utf16ToUtf8(Get(20000278).text), "Ankerplatte");
}

TEST_F(Sprache, NumbersOutOfRangeLeaveTheTextAlone) {
  for (int32_t language = 0; language < 4; ++language) {
    set_(language);
    // kFirst - 1 and kLast + 1 give the positions -1 and 775, just outside the table. 740 is the
    // tail of a valid number without its base. For the smallest int32_t, subtracting the first
    // number would overflow in 32 bits, which is why the library computes the position in 64.
    for (int32_t id : {kFirst - 1, kLast + 1, 0, -1, 740, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max()}) {
      const Capture c = Get(id);
      EXPECT_EQ(c.calls, 0) << "number " << id;
      EXPECT_EQ(c.text, u"unchanged");
    }
  }
}

TEST_F(Sprache, FirstAndLastNumbers) {
  const char* const undercut[] = {"Hinterschnitt", "Undercut", "Подбиват", "Underbyde"};
  const char* const stays[] = {"Der Wert bleibt %s.", "The value stays %s.", "Стойността остава %s.",
                               "Værdien forbliver %s."};
  for (int32_t language = 0; language < 4; ++language) {
    EXPECT_EQ(Text(language, kFirst), "100 %") << kLanguageNames[language];
    EXPECT_EQ(Text(language, 20000740), undercut[language]) << kLanguageNames[language];
    EXPECT_EQ(Text(language, 20000742), stays[language]) << kLanguageNames[language];
    // The last text sits at position 774, and its end comes from offsets[775], the extra entry
    // behind the last text.
    EXPECT_FALSE(Text(language, kLast).empty()) << kLanguageNames[language];
  }
}

TEST_F(Sprache, SecondCallReplacesTheFirstText) {
  Capture c;
  // Both calls share one Capture that is never reset, so calls must reach 2 while the text holds
  // only the second result.
  get_(20000005, &AssignText, &c);
  get_(20000006, &AssignText, &c);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(Utf16ToUtf8(c.text), "Close");
  // A null sink is ignored rather than called.
  get_(20000005, nullptr, nullptr);
}

// Rows whose text is fixed in all four languages, symbols kept alike.
TEST_F(Sprache, FixedRowsInAllLanguages) {
  struct Row {
    int32_t id;
    // Indexed by language: German, English, Bulgarian, Danish.
    const char* text[4];
  };
  const Row rows[] = {
      {20000002, {"Greife auf Daten zu…", "Accessing data…", "Допускане до данните…", "Henter data…"}},
      {20000004,
       {"Berechne Seite <page> für Bericht <documentname>", "Calculating page <page> for report <documentname>",
        "Изчисляване на страница <page> за доклад <documentname>", "Beregner side <page> til rapport <documentname>"}},
      {20000184, {"Velta Update öffnen", "Open Velta update", "Отвори Велта актуализация", "Åben Velta update"}},
      {20000201, {"%s um %s Uhr", "%s at %s hrs.", "%s в %s часа", "kl. %s at %s"}},
      {20000262,
       {"Auf Nachfrage beim Programmstart", "When promoted on start of program",
        "При поискване на стартиране на програмата", "På anfordring ved programstart"}},
      {20000278, {"Ankerplatte", "Anchor plate", "Анкерна планка", "Ankerplatte"}},
      {20000357,
       {"ETAG 001, Anhang C, Verfahren A", "ETAG 001, Annex C, Method A", "ETAG 001, Анекс С, Метод А",
        "ETAG 001, Bilag C, Metode A"}},
      {20000460,
       {"Die Bauteildicke muss mindestens %g mm betragen",
        "The minimum thickness of the construction part must be %g mm",
        "Минималната дебелина на закрепвания елемент трябва да бъде %g мм", "Komponentet skal være min. %g mm tyk"}},
      {20000686, {"LFK1", "LCC1", "LCC1", "Lastkombination1"}},
      {20000740, {"Hinterschnitt", "Undercut", "Подбиват", "Underbyde"}},
  };
  for (const Row& row : rows) {
    for (int32_t language = 0; language < 4; ++language) {
      EXPECT_EQ(Text(language, row.id), row.text[language]) << "number " << row.id << ", " << kLanguageNames[language];
    }
  }
  // Numbers whose German and English texts are the same; here the two are compared with each other
  // instead of with a fixed string.
  for (int32_t id : {20000017, 20000358, 20000648, 20000649}) {
    EXPECT_EQ(Text(kGerman, id), Text(kEnglish, id)) << "number " << id;
  }
}

// Texts read where they are shown: the print dialog's label of the printer's
// location and of the print-to-file path (20000107 "Where"), the caption of
// the print page's preview bar (20000651 "Print preview").
TEST_F(Sprache, TextsSayWhatTheirPlaceShows) {
  struct Row {
    int32_t id;
    const char* text[4];
  };
  const Row rows[] = {
      {20000107, {"Ort", "Where", "Местоположение", "Placering"}},
      {20000651, {"Druckvorschau", "Print preview", "Преглед преди печат", "Udskriftsvisning"}},
  };
  for (const Row& row : rows) {
    for (int32_t language = 0; language < 4; ++language) {
      EXPECT_EQ(Text(language, row.id), row.text[language]) << "number " << row.id << ", " << kLanguageNames[language];
    }
  }
}

TEST_F(Sprache, EnglishTextsKeepTheirExactForm) {
  // The doubled blanks in some rows are part of the expected text. The build tool trims nothing,
  // so tidying them here would make the comparison fail.
  const std::pair<int32_t, const char*> rows[] = {
      {20000003, "&All"},
      {20000009, "Curr&ent Page"},
      {20000011, "Enter page numbers and/or page ranges separated by commas.  For example, 1,3,5-12."},
      {20000067, "CrossTab: <name> references field \"<name>\""},
      {20000137, "…more…"},
      {20000160, "<FindText>"},
      {20000481, "Characteristic tensile load  capacity under fire rated conditions"},
      {20000535, "The file \"%s\" could not be found."},
      {20000547, "Delete  selected product"},
      {20000724, "Plug and drill Ø"},
      {20000729,
       "Attention! Application outside of ETA–Guidelines. If the anchor receives compressive "
       "forces at least the following positions have to be proven separately: buckling, local "
       "load transfer into the base material, load transfer within the base material incl. "
       "punching."},
  };
  for (const auto& [id, text] : rows) EXPECT_EQ(Text(kEnglish, id), text) << "number " << id;
}

TEST_F(Sprache, QuotesAndAngleBracketsComeBackUnchanged) {
  for (int32_t language = 0; language < 4; ++language) {
    SCOPED_TRACE(kLanguageNames[language]);
    // The straight quotes are part of the search, so a translation with typographic quotes counts
    // 0. In the English text only the second <name> is quoted, hence 1 and not 2.
    EXPECT_EQ(Count(Text(language, 20000067), "\"<name>\""), 1);
    EXPECT_EQ(Count(Text(language, 20000535), "\"%s\""), 1);
    const std::string find_text = Text(language, 20000160);
    EXPECT_TRUE(find_text.starts_with("<") && find_text.ends_with(">")) << find_text;
  }
}

TEST_F(Sprache, MakersAddressIsTheSameInEveryLanguage) {
  for (int32_t id = 20000663; id <= 20000670; ++id) {
    const std::string english = Text(kEnglish, id);
    for (int32_t language : {kGerman, kBulgarian, kDanish}) {
      EXPECT_EQ(Text(language, id), english) << "number " << id;
    }
  }
  EXPECT_EQ(Text(kEnglish, 20000663), "Velta");
  EXPECT_TRUE(Text(kEnglish, 20000664).ends_with("Haltwerk AG"));
  // Zeros are allowed in this text and the next; any digit from 1 to 9 fails.
  EXPECT_EQ(Text(kEnglish, 20000667).find_first_of("123456789"), std::string::npos);
  EXPECT_EQ(Text(kEnglish, 20000668).find_first_of("123456789"), std::string::npos);
  EXPECT_TRUE(Text(kEnglish, 20000669).ends_with("@velta.example"));
  EXPECT_TRUE(Text(kEnglish, 20000670).ends_with("velta.example"));
}

TEST_F(Sprache, EveryTableIsCompleteAndWellFormed) {
  for (int32_t language = 0; language < 4; ++language) {
    set_(language);
    for (int32_t id = kFirst; id <= kLast; ++id) {
      // Uses Get rather than Text to inspect the UTF-16 units themselves, before any conversion to
      // UTF-8 could alter a broken one.
      const Capture c = Get(id);
      // Fatal, so the first number without a text ends the test instead of repeating the failure
      // for up to 4 × 775 texts.
      ASSERT_EQ(c.calls, 1) << "number " << id << ", " << kLanguageNames[language];
      EXPECT_FALSE(c.text.empty()) << "number " << id << ", " << kLanguageNames[language];
      for (size_t i = 0; i < c.text.size(); ++i) {
        const char16_t u = c.text[i];
        const bool high = u >= 0xD800 && u < 0xDC00;
        const bool low = u >= 0xDC00 && u < 0xE000;
        // Rejects control units, including a NUL that wrong offsets would let into a text, the
        // replacement character U+FFFD, a low surrogate on its own and a high surrogate with no
        // low one after it.
        EXPECT_FALSE(u < 0x20 || u == 0xFFFD || low ||
                     (high && !(i + 1 < c.text.size() && c.text[i + 1] >= 0xDC00 && c.text[i + 1] < 0xE000)))
            << "number " << id << ", " << kLanguageNames[language] << ", position " << i;
        // Skips the low half of the pair just accepted; otherwise the next round would report it
        // as standing alone.
        if (high) ++i;
      }
    }
  }
}

// Every translation keeps the English text's placeholders in their order, its
// numbers, its accelerator mark and its ellipses.
TEST_F(Sprache, TranslationsKeepPlaceholdersNumbersAndMarks) {
  for (int32_t id = kFirst; id <= kLast; ++id) {
    // Read once per number and kept as a string, because each Text call below switches the library
    // to another language.
    const std::string english = Text(kEnglish, id);
    for (int32_t language : {kGerman, kBulgarian, kDanish}) {
      const std::string text = Text(language, id);
      SCOPED_TRACE("number " + std::to_string(id) + ", " + kLanguageNames[language] + ": " + text);
      // Compared in order, unlike the numbers below: printf-style arguments are matched by
      // position, so "%s" and "%g" swapped in a translation would receive each other's values.
      EXPECT_EQ(Placeholders(text), Placeholders(english));
      EXPECT_EQ(Accelerators(text), Accelerators(english));
      EXPECT_EQ(Count(text, "…"), Count(english, "…"));
      EXPECT_EQ(Numbers(text), Numbers(english));
    }
  }
}

// The group caption of the maker's block in the about box.
TEST_F(Sprache, CopyrightCaptionInEveryLanguage) {
  for (int32_t language = 0; language < 4; ++language) {
    // Only the sign and the blank after it are fixed; the rest of the caption may differ by
    // language.
    EXPECT_TRUE(Text(language, 20000333).starts_with("© ")) << kLanguageNames[language];
  }
}

}  // namespace
}  // namespace sprache_test
