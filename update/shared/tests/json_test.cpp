#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

#include "platform/files.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_json.h"

namespace velta::update {
namespace json_test {

using testing::ReadText;
using testing::WriteText;

TEST(UpdateJson, ReaderTakesTheEncodingFromTheByteOrderMark) {
  velta::testing::TempDir tmp;
  struct Case {
    const char* name;
    std::string bytes;
    std::string value;  // of member "a" (UTF-8)
  };
  const std::vector<Case> cases = {
      {"UTF-8 with mark", "\xEF\xBB\xBF{\"a\":\"\xC3\xA4\"}", "\xC3\xA4"},
      {"code page 1252 without mark", "{\"a\":\"\xE4\x80\"}", "\xC3\xA4\xE2\x82\xAC"},
      {"UTF-16 LE", std::string("\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\xE4\0\"\0}\0", 20), "\xC3\xA4"},
      {"UTF-16 BE", std::string("\xFE\xFF\0{\0\"\0a\0\"\0:\0\"\0\xE4\0\"\0}", 20), "\xC3\xA4"},
      {"raw control characters in a string", "{\"a\":\"x\ty\x01\"}", "x\ty\x01"},
  };
  for (const Case& c : cases) {
    WriteText(tmp / "f.json", c.bytes);
    const auto v = LoadSuperObjectFromFile(tmp / "f.json");
    ASSERT_TRUE(v.has_value()) << c.name;
    EXPECT_EQ((*v)["a"].get<std::string>(), c.value) << c.name;
  }
  EXPECT_FALSE(LoadSuperObjectFromFile(tmp / "missing.json").has_value());
  WriteText(tmp / "bad.json", "not json");
  EXPECT_FALSE(LoadSuperObjectFromFile(tmp / "bad.json").has_value());
  std::filesystem::create_directories(tmp / "dir.json");
  EXPECT_THROW(LoadSuperObjectFromFile(tmp / "dir.json"), platform::FileError);
}

TEST(UpdateJson, FileFormAndPayloadForm) {
  velta::testing::TempDir tmp;
  JsonObject o = JsonObject::object();
  o["Name"] =
      "Gr\xC3\xBC\xC3\x9F"
      "e \"x\"";
  o["List"] = JsonObject::array({1, 2});
  SaveSuperObjectToFile(o, tmp / "new" / "folder" / "f.json");
  EXPECT_EQ(ReadText(tmp / "new" / "folder" / "f.json"),
            "\xEF\xBB\xBF{\r\n  \"Name\": \"Gr\xC3\xBC\xC3\x9F"
            "e \\\"x\\\"\",\r\n"
            "  \"List\": [\r\n    1,\r\n    2\r\n  ]\r\n}\r\n");
  EXPECT_EQ(JsonToText(o, false),
            "{\"Name\":\"Gr\xC3\xBC\xC3\x9F"
            "e \\\"x\\\"\",\"List\":[1,2]}");
  EXPECT_EQ(JsonToText(o, false, true), "{\"Name\":\"Gr\\u00fc\\u00dfe \\\"x\\\"\",\"List\":[1,2]}");
}

TEST(UpdateJson, PayloadDecoders) {
  const std::vector<uint8_t> five = {0x41, 0x00, 0x42, 0x00, 0x43};
  EXPECT_EQ(BytesToString(five), u"AB");
  EXPECT_EQ(BytesToString({}), u"");
  EXPECT_EQ(BytesToByte(five), 0x41);
  EXPECT_EQ(BytesToByte({}), 0);
  const std::u16string json = u"{\"a\":1}";
  std::vector<uint8_t> bytes;
  for (char16_t c : json) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  const auto v = BytesToSuperObject(bytes);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["a"].get<int>(), 1);
  bytes.resize(5);
  EXPECT_FALSE(BytesToSuperObject(bytes).has_value());
}

}  // namespace json_test
}  // namespace velta::update
