#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/keystore.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace settings_test {
namespace {

using testing::ReadText;
using testing::UpdateEnv;
using testing::WriteText;

struct SettingsCase {
  const char* name;
  const char* file;  // nullptr: no file
  TUpdateSettings expected;
};

TUpdateSettings Make(uint8_t ac, uint8_t ic, uint8_t ad, uint8_t ask, uint8_t ns, uint8_t tv, bool auto_start) {
  TUpdateSettings s;
  s.AllowCheckForUpdates = ac;
  s.IntervalCheckForUpdates = ic;
  s.AllowDownload = ad;
  s.AskInstall = ask;
  s.NotificationStyle = ns;
  s.TrayVisible = tv;
  s.ClientAutoStart = auto_start;
  return s;
}

TEST(UpdateSettings, LoadTable) {
  const TUpdateSettings defaults = Make(2, 0, 2, 6, 0, 2, true);
  const std::vector<SettingsCase> cases = {
      {"no file", nullptr, defaults},
      {"empty file", "", defaults},
      {"not JSON", "{\"AllowCheckForUpdates\": ", defaults},
      {"only one key (AskInstall missing counts as failure)", R"({"AllowCheckForUpdates":1})", defaults},
      {"all but AllowDownload",
       R"({"AllowCheckForUpdates":1,"IntervalCheckForUpdates":2,"AskInstall":[1],)"
       R"("NotificationStyle":1,"TrayVisible":4,"ClientAutoStart":false})",
       Make(1, 2, 0, 2, 1, 4, false)},
      {"AskInstall 3,0,9 and 300 kept as its low byte",
       R"({"AllowCheckForUpdates":300,"IntervalCheckForUpdates":0,"AllowDownload":1,)"
       R"("AskInstall":[3,0,9],"NotificationStyle":0,"TrayVisible":0,"ClientAutoStart":true})",
       Make(44, 0, 1, 0x09, 0, 0, true)},
      {"a text where a number belongs resets all",
       R"({"AllowCheckForUpdates":"1","IntervalCheckForUpdates":1,"AllowDownload":1,)"
       R"("AskInstall":[],"NotificationStyle":0,"TrayVisible":0,"ClientAutoStart":true})",
       defaults},
      {"AskInstall not an array", R"({"AskInstall":3})", defaults},
      {"keys in any order and letter case of values kept, empty set",
       R"({"ClientAutoStart":false,"AskInstall":[],"TrayVisible":3,"AllowDownload":0,)"
       R"("NotificationStyle":1,"IntervalCheckForUpdates":3,"AllowCheckForUpdates":0})",
       Make(0, 3, 0, 0, 1, 3, false)},
  };
  for (const SettingsCase& c : cases) {
    UpdateEnv env;
    if (c.file != nullptr) WriteText(env.UpdateDir() / "Settings.json", c.file);
    TUpdateSettings s = Make(9, 9, 9, 9, 9, 9, false);
    LoadUpdateSettings(false, s);
    EXPECT_EQ(s, c.expected) << c.name;
  }
}

TEST(UpdateSettings, SavedFormRoundTripsAndListsTheSetAscending) {
  UpdateEnv env;
  TUpdateSettings s = Make(1, 2, 0, 0x09, 1, 4, false);
  SaveUpdateSettings(s, false);
  const std::string text = ReadText(env.UpdateDir() / "Settings.json");
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_NE(text.find("\"AskInstall\": [\r\n    0,\r\n    3\r\n  ]"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n', 0), text.find("\r\n") + 1);
  TUpdateSettings back;
  LoadUpdateSettings(false, back);
  EXPECT_EQ(back, s);
}

TEST(UpdateSettings, UnreadableFileReadsAsDefaultsWithATraceLine) {
  UpdateEnv env;
  std::filesystem::create_directories(env.UpdateDir() / "Settings.json");  // a folder, not a file
  std::vector<std::string> lines;
  SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  TUpdateSettings s = Make(0, 0, 0, 0, 0, 0, false);
  EXPECT_NO_THROW(LoadUpdateSettings(false, s));
  SetTraceSink({});
  EXPECT_EQ(s, GetUpdateSettingsDefaults());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Settings.json"), std::string::npos);
}

TEST(UpdateSettings, DamagedFilesAreTracedAndReadAsMissing) {
  UpdateEnv env;
  struct Case {
    const char* text;
    const char* traced;  // empty: nothing traced
  };
  const Case cases[] = {
      {"not json at all", "(no JSON object), read as missing"},
      {"[1, 2]", "(no JSON object), read as missing"},
      {R"({"AllowCheckForUpdates": "often", "AskInstall": []})", "(values that cannot be read), read as missing"},
      // A missing "AskInstall" stands for the defaults: no damage.
      {R"({"AllowCheckForUpdates": 0})", ""},
  };
  for (const Case& c : cases) {
    testing::WriteText(env.UpdateDir() / "Settings.json", c.text);
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
    TUpdateSettings s = Make(0, 0, 0, 0, 0, 0, false);
    LoadUpdateSettings(false, s);
    SetTraceSink({});
    EXPECT_EQ(s, GetUpdateSettingsDefaults()) << c.text;
    if (*c.traced == '\0') {
      EXPECT_TRUE(lines.empty()) << c.text;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.text;
      EXPECT_NE(lines[0].find(c.traced), std::string::npos) << lines[0];
    }
  }
}

TEST(UpdateSettings, AutostartValueWrittenReadAndDeleted) {
  UpdateEnv env;
  platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, kInstallDirValue, u"/opt/velta/bin");
  TUpdateSettings s;
  // The Run key does not exist yet: deleting cannot succeed, the entry
  // counts as still there (as the key store says).
  s.ClientAutoStart = false;
  WriteClientAutostart(s);
  EXPECT_TRUE(s.ClientAutoStart);

  s.ClientAutoStart = true;
  SaveUpdateSettings(s, true);
  EXPECT_TRUE(s.ClientAutoStart);
  std::u16string cmd;
  ASSERT_TRUE(RegReadString(RootKey::Machine, kRunKey, kAutostartValue, cmd));
  EXPECT_EQ(cmd, u"\"/opt/velta/bin/Veltaupdate\" -autostart");
  TUpdateSettings r;
  r.ClientAutoStart = false;
  LoadUpdateSettings(true, r);
  EXPECT_TRUE(r.ClientAutoStart);

  // The same command in other letter case does not count.
  RegWriteString(RootKey::Machine, kRunKey, kAutostartValue, u"\"/OPT/velta/bin/Veltaupdate\" -autostart");
  ReadClientAutostart(r);
  EXPECT_FALSE(r.ClientAutoStart);

  s.ClientAutoStart = false;
  SaveUpdateSettings(s, true);
  EXPECT_FALSE(s.ClientAutoStart);
  EXPECT_FALSE(RegReadString(RootKey::Machine, kRunKey, kAutostartValue, cmd));
  LoadUpdateSettings(true, r);
  EXPECT_FALSE(r.ClientAutoStart);
}

TEST(UpdateSettings, IntervalCheckWithAnInjectedClock) {
  const double day = 45000.0;  // some day; fractions are times of day
  const double minute = 1.0 / 1440.0;
  struct Case {
    const char* name;
    uint8_t interval;
    double now, last;
    bool due;
  };
  const Case cases[] = {
      {"never checked", icWeekly, day, 0.0, true},
      {"daily 23:59 -> 00:01 next day", icDaily, day + 1 + minute, day + 1439 * minute, true},
      {"daily same day", icDaily, day + 0.9, day + 0.1, false},
      {"daily last in the future", icDaily, day, day + 2, false},
      {"weekly six days 23 hours ago", icWeekly, day + 7 - 1.0 / 24, day, false},
      {"weekly exactly seven days", icWeekly, day + 7, day, true},
      {"weekly eight days in the future", icWeekly, day, day + 8, true},
      {"monthly 30 days", icMonthly, day + 30, day, false},
      {"monthly 30.4375 days", icMonthly, day + 30.4375, day, true},
      {"monthly 31 days in the future", icMonthly, day, day + 31, true},
      {"always", icAlways, day, day, true},
      {"value out of range", 17, day, day, true},
  };
  for (const Case& c : cases) {
    TUpdateSettings s;
    s.IntervalCheckForUpdates = c.interval;
    EXPECT_EQ(IsIntervalCheckDue(s, c.now, c.last), c.due) << c.name;
  }
}

TEST(UpdateSettings, IntervalCheckReadsTheLastCheckFromTheKeyStore) {
  UpdateEnv env;
  TUpdateSettings s;
  EXPECT_TRUE(IsIntervalCheckDue(s));                                         // no value: never checked
  RegWriteDateTime(RootKey::Machine, kVeltaKey, kLastUpdateCheckValue, 1e6);  // far future
  EXPECT_EQ(GetLastUpdateCheck(), 1e6);
  EXPECT_TRUE(IsIntervalCheckDue(s));  // weekly, absolute difference
  s.IntervalCheckForUpdates = icDaily;
  EXPECT_FALSE(IsIntervalCheckDue(s));
}

TEST(ProxySettings, ServerAddressTable) {
  struct Case {
    const char16_t* address;
    int32_t port;
    const char16_t* server;
  };
  const Case cases[] = {
      {u"  HTTP://Proxy.Example.COM  ", 8080, u"proxy.example.com:8080"},
      {u"  HTTP://Proxy.Example.COM  ", 0, u"proxy.example.com"},
      {u"http://proxy", -1, u"proxy"},
      {u"https://proxy", 3128, u"https://proxy:3128"},
      {u"", 80, u":80"},
  };
  for (const Case& c : cases) {
    TProxySettings p;
    p.Address = c.address;
    p.Port = c.port;
    EXPECT_EQ(p.GetProxyServer(), c.server);
  }
}

TEST(ProxySettings, CipherRoundTripsAndDependsOnTheKeySetting) {
  UpdateEnv env;
  const std::u16string secret = u"Pa\u00dfw\u00f6rd 1!";  // 10 characters, 10 bytes in cp1252
  const std::u16string enc = EncipherProxyText(secret);
  EXPECT_EQ(enc.size(), 20u);
  for (char16_t c : enc) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
  EXPECT_EQ(DecipherProxyText(enc), secret);
  EXPECT_EQ(EncipherProxyText(u""), u"");
  // The default key is the one the files have always been written with.
  EXPECT_EQ(enc, EncipherProxyText(secret, "GreenKettleSong7"));
  // A key set by the installation replaces it.
  RegWriteString(RootKey::Machine, kUpdateOptionsKey, kProxyCipherKeyValue, u"OtherKey");
  EXPECT_NE(EncipherProxyText(secret), enc);
  EXPECT_EQ(DecipherProxyText(EncipherProxyText(secret)), secret);
  // Non-hex pairs count as 0, an odd last character is ignored.
  EXPECT_EQ(DecipherProxyText(u"ZZ0", "k").size(), 1u);
}

TEST(ProxySettings, FileRoundTripWithOwnerOnlyMode) {
  UpdateEnv env;
  TProxySettings p;
  p.UseProxy = true;
  p.Address = u"http://proxy.example.com";
  p.Port = 3128;
  p.UseProxyAuth = true;
  p.Username = u"anna";
  p.Password = u"geheim";
  SaveProxySettings(p);
  const auto file = env.UpdateDir() / "ProxySettings.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadText(file);
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  EXPECT_EQ(text.find("anna"), std::string::npos);
  TProxySettings back;
  LoadProxySettings(back);
  EXPECT_TRUE(back.UseProxy);
  EXPECT_EQ(back.Address, p.Address);
  EXPECT_EQ(back.Port, 3128);
  EXPECT_TRUE(back.UseProxyAuth);
  EXPECT_EQ(back.Username, u"anna");
  EXPECT_EQ(back.Password, u"geheim");

  // A member of the wrong type clears everything.
  WriteText(file, R"({"UseProxy":true,"Address":"","Port":"80"})");
  LoadProxySettings(back);
  EXPECT_FALSE(back.UseProxy);
  EXPECT_EQ(back.Password, u"");
  back.UseProxy = true;
  std::filesystem::remove(file);
  LoadProxySettings(back);
  EXPECT_FALSE(back.UseProxy);
}

}  // namespace
}  // namespace settings_test
}  // namespace velta::update
