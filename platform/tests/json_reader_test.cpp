#include "platform/json_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::platform {
namespace json_reader_test {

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

}  // namespace json_reader_test
}  // namespace velta::platform
