// The address book's file "Contacts.json": its exact written form, the
// lenient reader and the display-name proposals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/widgets/kontakte.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::app {
namespace kontakte_test {
namespace {

TKontakt Kontakt(std::u16string firma, std::u16string person, std::u16string adresse, std::u16string name) {
  TKontakt k;
  k.Firma = std::move(firma);
  k.Ansprechpartner = std::move(person);
  k.Adresse = std::move(adresse);
  k.Telefon = u"+49 30 1234";
  k.Fax = u"";
  k.EMail = u"a@b.example";
  k.AnzeigeName = std::move(name);
  return k;
}

TEST(Kontakte, TwoContactsAreWrittenInTheExactForm) {
  TKontaktListe l;
  l.Add(Kontakt(u"Bau GmbH", u"Anna Müller", u"Weg 1\r\n12345 Ort", u"Bau GmbH"));
  l.Add(Kontakt(u"X", u"", u"", u"X"));
  const std::string expected =
      "\xEF\xBB\xBF[\r\n"
      "  {\r\n"
      "    \"FFirma\" : \"Bau GmbH\",\r\n"
      "    \"FAnsprechpartner\" : \"Anna M\xC3\xBCller\",\r\n"
      "    \"FAdresse\" : \"Weg 1\r\n12345 Ort\",\r\n"
      "    \"FTel\" : \"+49 30 1234\",\r\n"
      "    \"FFax\" : \"\",\r\n"
      "    \"FEMail\" : \"a@b.example\",\r\n"
      "    \"FAnzeigeName\" : \"Bau GmbH\"\r\n"
      "  },\r\n"
      "  {\r\n"
      "    \"FFirma\" : \"X\",\r\n"
      "    \"FAnsprechpartner\" : \"\",\r\n"
      "    \"FAdresse\" : \"\",\r\n"
      "    \"FTel\" : \"+49 30 1234\",\r\n"
      "    \"FFax\" : \"\",\r\n"
      "    \"FEMail\" : \"a@b.example\",\r\n"
      "    \"FAnzeigeName\" : \"X\"\r\n"
      "  }\r\n"
      "]\r\n";
  EXPECT_EQ(l.SaveToText(), expected);
  // And it reads back as it was, raw line break included.
  TKontaktListe back;
  back.LoadFromText(expected);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0], l[0]);
  EXPECT_EQ(back[1], l[1]);
  EXPECT_EQ(back[0].Adresse, u"Weg 1\r\n12345 Ort");
}

TEST(Kontakte, AnEmptyBookIsAnEmptyArray) {
  TKontaktListe l;
  EXPECT_EQ(l.SaveToText(), "\xEF\xBB\xBF[]\r\n");
}

TEST(Kontakte, QuotesAndBackslashesRoundTrip) {
  TKontaktListe l;
  l.Add(Kontakt(u"\"Quote\" & Co", u"C:\\path\\", u"a\r\nb\r\nc", u"\\\""));
  const std::string text = l.SaveToText();
  EXPECT_NE(text.find("\"FFirma\" : \"\\\"Quote\\\" & Co\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"FAnsprechpartner\" : \"C:\\\\path\\\\\""), std::string::npos) << text;
  TKontaktListe back;
  back.LoadFromText(text);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0], l[0]);
}

// A surrogate that is not half of a pair has no UTF-8 form: it is written as
// its escape and reads back as it was; a pair is written as its character.
TEST(Kontakte, LoneSurrogatesAreKeptExactly) {
  struct Case {
    const char* name;
    std::string file;
    std::u16string firma;
    const char* written;  // the value as saved
  };
  const Case cases[] = {
      {"a lone low surrogate", "[{\"FFirma\":\"a\\ude0eb\"}]",
       u"a\xDE0E"
       u"b",
       "\"a\\ude0eb\""},
      {"a lone high surrogate at the end", "[{\"FFirma\":\"a\\uD83D\"}]", u"a\xD83D", "\"a\\ud83d\""},
      {"two high surrogates before a low one", "[{\"FFirma\":\"\\ud83d\\ud83d\\ude0e\"}]", u"\xD83D\xD83D\xDE0E",
       "\"\\ud83d\xF0\x9F\x98\x8E\""},
      {"a pair of escapes", "[{\"FFirma\":\"\\ud83d\\ude0e\"}]", u"\xD83D\xDE0E", "\"\xF0\x9F\x98\x8E\""},
      // A UTF-16 file with a lone surrogate.
      {"UTF-16", std::string("\xFF\xFE[\0{\0\"\0F\0F\0i\0r\0m\0a\0\"\0:\0\"\0\x0E\xDE\"\0}\0]\0", 34), u"\xDE0E",
       "\"\\ude0e\""},
  };
  for (const Case& c : cases) {
    TKontaktListe l;
    l.LoadFromText(c.file);
    ASSERT_EQ(l.Count(), 1) << c.name;
    EXPECT_EQ(l[0].Firma, c.firma) << c.name;
    const std::string text = l.SaveToText();
    EXPECT_NE(text.find(std::string("\"FFirma\" : ") + c.written), std::string::npos) << c.name << "\n" << text;
    TKontaktListe back;
    back.LoadFromText(text);
    ASSERT_EQ(back.Count(), 1) << c.name;
    EXPECT_EQ(back[0], l[0]) << c.name;
  }
}

TEST(Kontakte, TheReaderIsLenientButTakesOnlyAnArray) {
  struct Case {
    const char* name;
    std::string text;
    int count;
  };
  const Case cases[] = {
      {"object", "{\"FFirma\":\"A\"}", 0},
      {"invalid", "[{\"FFirma\":\"A\"", 0},
      {"empty text", "", 0},
      {"garbage after", "[] x", 0},
      {"empty array", "[]", 0},
      {"non-objects skipped", "[1, \"x\", {\"FFirma\":\"A\"}, null, []]", 1},
      {"raw tab and line feed", "[{\"FFirma\":\"A\tB\nC\"}]", 1},
  };
  for (const Case& c : cases) {
    TKontaktListe l;
    l.Add(TKontakt{});
    l.LoadFromText(c.text);
    EXPECT_EQ(l.Count(), c.count) << c.name;
  }
  // Keys in any letter case; unknown keys ignored; escapes understood; a
  // number gives its text; missing keys stay empty.
  TKontaktListe l;
  l.LoadFromText(
      "[{\"ffirma\":\"Caf\\u00e9 \\\"A\\\"\",\"FEMAIL\":\"x\\/y\",\"FAdresse\":\"a\\r\\nb\\tc\","
      "\"Other\":\"z\",\"FTel\":12345}]");
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0].Firma, u"Café \"A\"");
  EXPECT_EQ(l[0].EMail, u"x/y");
  EXPECT_EQ(l[0].Adresse, u"a\r\nb\tc");
  EXPECT_EQ(l[0].Telefon, u"12345");
  EXPECT_EQ(l[0].Ansprechpartner, u"");
  // Without a byte-order mark the text is code page 1252.
  l.LoadFromText("[{\"FFirma\":\"M\xFCller\"}]");
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0].Firma, u"Müller");
  // Deep nesting is refused, not followed.
  l.LoadFromText(std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(l.Count(), 0);
}

TEST(Kontakte, DisplayNameProposalsInOrderWithoutRepeats) {
  struct Case {
    TKontakt k;
    std::vector<std::u16string> names;
  };
  auto k = [](std::u16string name, std::u16string firma, std::u16string person) {
    TKontakt c;
    c.AnzeigeName = std::move(name);
    c.Firma = std::move(firma);
    c.Ansprechpartner = std::move(person);
    return c;
  };
  const Case cases[] = {
      {k(u"Mine", u"Bau GmbH", u"Anna"), {u"Mine", u"Bau GmbH", u"Anna", u"Bau GmbH (Anna)", u"Anna (Bau GmbH)"}},
      {k(u"Bau GmbH", u"Bau GmbH", u""), {u"Bau GmbH"}},
      {k(u"", u"", u"Anna"), {u"Anna"}},
      {k(u"  ", u" Bau ", u"Anna "), {u"Bau", u"Anna", u"Bau  (Anna )", u"Anna  ( Bau )"}},
      {k(u"", u"", u""), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.k.GetPossibleAnzeigeNamen(), c.names);
}

TEST(Kontakte, FileSaveCreatesTheFolderAndLoadReadsIt) {
  velta::testing::TempDir dir;
  const auto file = dir.path() / "user" / "Velta Shared" / "Contacts.json";
  TKontaktListe l;
  l.LoadFromFile(file);  // missing: empty
  EXPECT_EQ(l.Count(), 0);
  l.Add(Kontakt(u"A", u"B", u"C", u"D"));
  l.SaveToFile(file);
  TKontaktListe back;
  back.LoadFromFile(file);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0], l[0]);
  // A damaged file loads as an empty book.
  std::ofstream(file, std::ios::binary) << "[{";
  back.LoadFromFile(file);
  EXPECT_EQ(back.Count(), 0);
}

// A file of millions of empty objects is no address book: reading stops
// after kMaxKontakte contacts and says so; the rest of the file is not read.
TEST(Kontakte, AHostileFileOfEmptyObjectsIsCutAtTheCap) {
  velta::testing::TempDir dir;
  const auto file = dir.path() / "Contacts.json";
  {
    // Just under the file cap: 5.6 million "{}" entries.
    std::string text = "\xEF\xBB\xBF[";
    const size_t entries = (kMaxKontakteFileBytes - 8) / 3;
    text.reserve(entries * 3 + 8);
    for (size_t i = 0; i < entries; ++i) text += "{},";
    text += "{}]";
    ASSERT_LE(text.size(), kMaxKontakteFileBytes);
    std::ofstream(file, std::ios::binary) << text;
  }
  TKontaktListe l;
  EXPECT_EQ(l.LoadFromFile(file), TKontaktLoad::Cut);
  EXPECT_EQ(l.Count(), kMaxKontakte);
  EXPECT_EQ(l[0], TKontakt{});
}

TEST(Kontakte, TheCapCountsContactsOnly) {
  auto book = [](int objects, const std::string& between = "") {
    std::string text = "[";
    for (int i = 0; i < objects; ++i) text += (i ? "," : "") + between + "{\"FFirma\":\"F" + std::to_string(i) + "\"}";
    return text + "]";
  };
  struct Case {
    const char* name;
    std::string text;
    TKontaktLoad result;
    int count;
  };
  const Case cases[] = {
      {"exactly the cap", book(kMaxKontakte), TKontaktLoad::Ok, kMaxKontakte},
      {"one more", book(kMaxKontakte + 1), TKontaktLoad::Cut, kMaxKontakte},
      {"non-objects take no place", book(kMaxKontakte, "0, null, "), TKontaktLoad::Ok, kMaxKontakte},
      // Past the cap the text is not read, so a damaged end no longer matters.
      {"damaged after the cap", book(kMaxKontakte + 1) + "x", TKontaktLoad::Cut, kMaxKontakte},
      {"damaged before the cap", "[{}," + std::string("x") + book(1), TKontaktLoad::Ok, 0},
  };
  for (const Case& c : cases) {
    TKontaktListe l;
    EXPECT_EQ(l.LoadFromText(c.text), c.result) << c.name;
    EXPECT_EQ(l.Count(), c.count) << c.name;
  }
  TKontaktListe l;
  l.LoadFromText(book(kMaxKontakte + 1));
  // The first ones, in file order.
  EXPECT_EQ(l[kMaxKontakte - 1].Firma, u"F" + platform::Utf8ToUtf16(std::to_string(kMaxKontakte - 1)));
}

TEST(Kontakte, AFileLargerThanTheFileCapIsNotRead) {
  velta::testing::TempDir dir;
  const auto file = dir.path() / "Contacts.json";
  std::ofstream(file, std::ios::binary) << "[" << std::string(kMaxKontakteFileBytes, ' ') << "]";
  TKontaktListe l;
  l.Add(TKontakt{});
  EXPECT_EQ(l.LoadFromFile(file), TKontaktLoad::TooLarge);
  EXPECT_EQ(l.Count(), 0);
}

TEST(Kontakte, StoredLineBreaks) {
  EXPECT_EQ(ToStoredLines(u"a\nb\r\nc\rd"), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(FromStoredLines(u"a\r\nb\rc\nd"), u"a\nb\nc\nd");
}

}  // namespace
}  // namespace kontakte_test
}  // namespace velta::app
