#include "platform/json_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::platform {
namespace json_reader_test {
namespace {

void WriteText(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(JsonReader, AcceptsRawControlsTakesTheEncodingFromTheMarkAndRejectsNonJson) {
  testing::TempDir dir;
  const auto file = dir / "x.json";
  WriteText(file, "\xEF\xBB\xBF{\"a\" : \"line1\r\nline2\\\"\t\"}");
  auto v = LoadJsonFromFile(file);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["a"], "line1\r\nline2\"\t");

  // UTF-16 big-endian and little-endian with their byte-order marks.
  WriteText(file, std::string("\xFE\xFF\0[\0\x31\0]", 8));
  v = LoadJsonFromFile(file);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, nlohmann::ordered_json::array({1}));
  WriteText(file, std::string("\xFF\xFE[\0\x32\0]\0", 8));
  v = LoadJsonFromFile(file);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, nlohmann::ordered_json::array({2}));
  // Code page 1252 without a mark: 0xFC is ü.
  WriteText(file, "\"\xFC\"");
  v = LoadJsonFromFile(file);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, "\xC3\xBC");

  for (const char* bad : {"", "{", "not json", "{\"a\":1,}", "[1] [2]"}) {
    WriteText(file, bad);
    EXPECT_FALSE(LoadJsonFromFile(file).has_value()) << bad;
    EXPECT_FALSE(ParseJsonText(bad).has_value()) << bad;
  }
  EXPECT_THROW(LoadJsonFromFile(dir / "missing.json"), FileError);
  WriteText(file, "[1,2,3]");
  EXPECT_THROW(LoadJsonFromFile(file, 4), FileError);
}

TEST(JsonReader, KeepsMemberOrderAndTakesTheLaterOfARepeatedName) {
  const auto v = ParseJsonText(R"({"b":1,"a":{"y":[1,{"k":2}],"x":3},"b":4,"c":null})");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->dump(), R"({"b":4,"a":{"y":[1,{"k":2}],"x":3},"c":null})");

  // Many members, each name read once, in their order.
  std::string text = "{";
  for (int i = 0; i < 50000; ++i) text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  text += ",\"m7\":-1}";
  const auto many = ParseJsonText(text);
  ASSERT_TRUE(many.has_value());
  ASSERT_EQ(many->size(), 50000u);
  EXPECT_EQ(many->begin().key(), "m0");
  EXPECT_EQ((*many)["m7"], -1);
  EXPECT_EQ(many->back(), 49999);
}

TEST(JsonReader, RefusesNestingDeeperThanItsLimit) {
  const auto nested = [](size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(ParseJsonText(nested(kMaxJsonDepth, '[', ']')).has_value());
  EXPECT_FALSE(ParseJsonText(nested(kMaxJsonDepth + 1, '[', ']')).has_value());
  std::string objects;
  for (size_t i = 0; i <= kMaxJsonDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kMaxJsonDepth + 1, '}');
  EXPECT_FALSE(ParseJsonText(objects).has_value());
  // A whole file of openings is refused at the limit, not after reading it.
  EXPECT_FALSE(ParseJsonText(std::string(16u << 20, '[')).has_value());
}

// A file is read in blocks of 64 KiB: characters that straddle a block's
// end (a UTF-16 surrogate pair, a raw control character to escape) read as
// they do anywhere else.
TEST(JsonReader, ReadsAFileInBlocksWhateverStraddlesTheirEnds) {
  testing::TempDir dir;
  const auto file = dir / "x.json";
  for (size_t pad = 65530; pad < 65540; ++pad) {
    SCOPED_TRACE(pad);
    // UTF-16 LE: "[\"<pad x>\U0001F600\"]" with a mark; each character two bytes.
    std::u16string text = u"[\"" + std::u16string(pad / 2, u'x') + u"\U0001F600\x01\"]";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    WriteText(file, bytes);
    const auto v = LoadJsonFromFile(file);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ((*v)[0], std::string(pad / 2, 'x') + "\xF0\x9F\x98\x80\x01");
    // Code page 1252, a raw line break and a euro sign near the block's end.
    WriteText(file, "[\"" + std::string(pad, 'y') + "\r\x80\"]");
    const auto w = LoadJsonFromFile(file);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ((*w)[0], std::string(pad, 'y') + "\r\xE2\x82\xAC");
  }
}

// Beyond its size, a file's longest string and number of values are
// bounded: at the bound it reads, one more does not parse.
TEST(JsonReader, BoundsTheLongestStringAndTheNumberOfValues) {
  testing::TempDir dir;
  const auto file = dir / "x.json";
  JsonLimits limits;
  limits.max_string = 100;  // bytes between the quotes and the closing quote
  WriteText(file, "{\"a\":\"" + std::string(99, 'z') + "\"}");
  EXPECT_TRUE(LoadJsonFromFile(file, limits).has_value());
  WriteText(file, "{\"a\":\"" + std::string(100, 'z') + "\"}");
  EXPECT_FALSE(LoadJsonFromFile(file, limits).has_value());
  limits = JsonLimits{};
  limits.max_values = 1000;
  std::string many = "[0";
  for (int i = 1; i < 1000; ++i) many += ",0";
  WriteText(file, many + "]");
  EXPECT_TRUE(LoadJsonFromFile(file, limits).has_value());
  WriteText(file, many + ",0]");
  EXPECT_FALSE(LoadJsonFromFile(file, limits).has_value());
  // Commas inside strings are no values.
  WriteText(file, "[\"" + std::string(5000, ',') + "\"]");
  EXPECT_TRUE(LoadJsonFromFile(file, limits).has_value());
  limits.max_size = 10;
  EXPECT_THROW(LoadJsonFromFile(file, limits), FileError);
}

}  // namespace
}  // namespace json_reader_test
}  // namespace velta::platform
