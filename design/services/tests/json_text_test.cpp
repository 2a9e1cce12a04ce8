/*
 * Pins down what the JSON writer produces: the indented and compact forms character by character,
 * the escaping, and files in three encodings that are read back. The expected texts are spelled
 * out in full, so a change in spacing, line ends or member order fails a test. The file test works
 * in a temporary installation and looks at the raw bytes before it compares the reloaded value.
 */
#include "design/services/json_text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "design/services/tests/test_installation.h"
#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace velta::design {
namespace json_text_test {
namespace {

using testing::TestInstallation;

std::string Indented(const JsonValue& v) { return JsonToUtf8(v, true); }

TEST(JsonText, IndentingWriterExactForm) {
  struct Case {
    const char* what;
    JsonValue value;
    std::string expected;
  };
  // The nested row names its members out of alphabetical order, so it also requires that the order
  // of insertion is kept.
  const Case cases[] = {
      {"member with an empty array", JsonValue{{"{A}", JsonValue::array()}}, "{\r\n  \"{A}\" : []\r\n}"},
      {"empty object", JsonValue::object(), "{}"},
      {"empty array", JsonValue::array(), "[]"},
      {"scalar", JsonValue(2.5), "2.5"},
      {"nested",
       JsonValue{{"list", {"a", "b"}},
                 {"obj", JsonValue::object()},
                 {"n", 12},
                 {"flags", {true, false, nullptr}},
                 {"inner", {{"x", -1}}}},
       "{\r\n"
       "  \"list\" : [\r\n"
       "    \"a\",\r\n"
       "    \"b\"\r\n"
       "  ],\r\n"
       "  \"obj\" : {},\r\n"
       "  \"n\" : 12,\r\n"
       "  \"flags\" : [\r\n"
       "    true,\r\n"
       "    false,\r\n"
       "    null\r\n"
       "  ],\r\n"
       "  \"inner\" : {\r\n"
       "    \"x\" : -1\r\n"
       "  }\r\n"
       "}"},
      {"array of objects", JsonValue::array({JsonValue{{"a", 1}}, JsonValue::object()}),
       "[\r\n  {\r\n    \"a\" : 1\r\n  },\r\n  {}\r\n]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Indented(c.value), c.expected) << c.what;
}

TEST(JsonText, CompactWriter) {
  const JsonValue v{{"a", {1, "x", JsonValue::object()}}, {"b", JsonValue::array()}, {"c", nullptr}};
  EXPECT_EQ(JsonToUtf8(v, false), R"({"a":[1,"x",{}],"b":[],"c":null})");
  // A null pointer gives an empty text, whereas a JSON null inside a value is written as null.
  EXPECT_EQ(JsonToText(nullptr, true), u"");
  EXPECT_EQ(JsonToText(&v, false), u"{\"a\":[1,\"x\",{}],\"b\":[],\"c\":null}");
}

TEST(JsonText, OnlyQuoteAndBackslashAreEscapedAndNamesAreWrittenAsStored) {
  const JsonValue v{{"na\"me", "a\"b\\c\td\u00fc/\u20ac"}};
  // The quote in the member name comes out bare, while the quote and the backslash in the value
  // each gain a backslash. The tab, the slash and the non-ASCII letters pass unchanged.
  EXPECT_EQ(JsonToUtf8(v, false), "{\"na\"me\":\"a\\\"b\\\\c\td\u00fc/\u20ac\"}");
  EXPECT_EQ(JsonToText(v, true), u"{\r\n  \"na\"me\" : \"a\\\"b\\\\c\td\u00fc/\u20ac\"\r\n}");
}

TEST(JsonText, FilesInEachEncodingRoundTrip) {
  TestInstallation inst;
  // The umlauts, the quotes and the tab make the round trip depend on both the encoding and the
  // escaping.
  const JsonValue v = JsonValue::array({JsonValue{{"Name", "Müller \"& Söhne\""}, {"Tel", "1\t2"}}});
  struct Case {
    TextEncoding encoding;
    std::vector<uint8_t> start;
  };
  // The two Unicode forms begin with a byte order mark. The Ansi form has none, so its start is
  // the bracket and the first line's CR.
  const Case cases[] = {
      {TextEncoding::Utf8, {0xEF, 0xBB, 0xBF, '['}},
      {TextEncoding::Utf16LE, {0xFF, 0xFE, '[', 0}},
      {TextEncoding::Ansi, {'[', '\r'}},
  };
  for (const Case& c : cases) {
    // The folder does not exist in the first round, so saving has to create it; the later rounds
    // overwrite the same file.
    const auto file = inst.path() / "new folder" / "Contacts.json";
    SaveJsonToFile(file, v, c.encoding, true);
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    // Stops the test here if the file is too short, since std::equal would read past its end.
    ASSERT_GE(bytes.size(), c.start.size());
    EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), bytes.begin()));
    // Every line ends with CR LF, the last one too.
    const size_t unit = c.encoding == TextEncoding::Utf16LE ? 2 : 1;
    EXPECT_EQ(bytes[bytes.size() - 2 * unit], '\r');
    EXPECT_EQ(bytes[bytes.size() - unit], '\n');
    const auto back = platform::LoadJsonFromFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, v);
  }
  // Code page 1252 holds ü as one byte.
  SaveJsonToFile(inst.path() / "a.json", JsonValue("ü"), TextEncoding::Ansi, false);
  EXPECT_EQ(platform::ReadFileBytes(inst.path() / "a.json"), (std::vector<uint8_t>{'"', 0xFC, '"', '\r', '\n'}));
}

}  // namespace
}  // namespace json_text_test
}  // namespace velta::design
