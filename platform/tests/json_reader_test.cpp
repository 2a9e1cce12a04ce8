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

}  // namespace
}  // namespace json_reader_test
}  // namespace velta::platform
