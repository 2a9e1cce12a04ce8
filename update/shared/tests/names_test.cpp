#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "update/shared/name_checks.h"

namespace velta::update {
namespace names_test {

TEST(NameChecks, ProgramCodes) {
  for (const char16_t* ok : {u"Velta", u"V", u"_x", u"Velta.Docs-2", u"9.0", u"a..b"}) {
    EXPECT_TRUE(IsValidProgramCode(ok));
  }
  for (const char16_t* bad :
       {u"", u".", u"..", u"...", u".hidden", u"-x", u"a/b", u"a\\b", u"a b", u"a,b", u"\u00e4", u"a:b"}) {
    EXPECT_FALSE(IsValidProgramCode(bad));
  }
  EXPECT_TRUE(IsValidProgramList(u"Velta,"));
  EXPECT_TRUE(IsValidProgramList(u""));
  EXPECT_TRUE(IsValidProgramList(u"A,,B"));
  EXPECT_FALSE(IsValidProgramList(u"A,../B"));
}

TEST(NameChecks, LicenceNamesAndSingleComponents) {
  for (const char16_t* ok : {u"License_enUK.rtf", u"Dokumente/License.rtf", u"a/b/c.rtf"}) {
    EXPECT_TRUE(IsValidLicenseName(ok));
  }
  for (const char16_t* bad : {u"", u"/etc/passwd", u"..", u"a/../b", u"./a", u"a//b", u"a/", u"a\\b", u"C:x"}) {
    EXPECT_FALSE(IsValidLicenseName(bad));
  }
  EXPECT_FALSE(IsValidLicenseName(std::u16string(u"a\0b", 3)));
  for (const char16_t* ok : {u"file.dll", u"a b (1).txt", u"...x"}) {
    EXPECT_TRUE(IsSinglePathComponent(ok));
  }
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"/", u"\\", u"/abs", u"a\\..\\b"}) {
    EXPECT_FALSE(IsSinglePathComponent(bad));
  }
  EXPECT_FALSE(IsSinglePathComponent(std::u16string(u"a\0", 2)));
  EXPECT_EQ(BaseFileName(u"C:\\x\\y\\abc.txt"), u"abc.txt");
  EXPECT_EQ(BaseFileName(u"../../etc/passwd"), u"passwd");
  EXPECT_EQ(BaseFileName(u"dir/"), u"");
}

TEST(NameChecks, ServerAddressesAndTheirLogon) {
  for (const char16_t* ok :
       {u"update.velta.invalid/update", u"127.0.0.1:8080/update", u"host", u"host\\update", u"https://host/update",
        u"HTTP://host:1/x", u"user:pw@host/update", u"https://u:p%40x@host/a/b?c=d"}) {
    EXPECT_TRUE(IsValidServerAddress(ok)) << platform::Utf16ToUtf8(ok);
  }
  for (const char16_t* bad : {u"", u"host/update\r\nX: 1", u"host name", u"ftp://host/x", u"file:///etc/passwd",
                              u"http://https://host", u"\"host\"", u"user@", u"http:///x", u":80/x", u"host\tx"}) {
    EXPECT_FALSE(IsValidServerAddress(bad)) << platform::Utf16ToUtf8(bad);
  }
  EXPECT_FALSE(IsValidServerAddress(std::u16string(3000, u'a')));
  EXPECT_FALSE(IsValidServerAddress(std::u16string(u"ho\0st", 5)));

  EXPECT_EQ(AddressLogon(u"user:pw@host/update"), u"user:pw");
  EXPECT_EQ(AddressWithoutLogon(u"user:pw@host/update"), u"host/update");
  EXPECT_EQ(AddressLogon(u"https://u:p@host/a@b"), u"u:p");
  EXPECT_EQ(AddressWithoutLogon(u"https://u:p@host/a@b"), u"https://host/a@b");
  EXPECT_EQ(AddressLogon(u"host/a@b"), u"");
  EXPECT_EQ(AddressWithoutLogon(u"host/a@b"), u"host/a@b");
  EXPECT_EQ(AddressWithLogon(u"https://host/a", u"u:p"), u"https://u:p@host/a");
  EXPECT_EQ(AddressWithLogon(u"host/a", u"u:p"), u"u:p@host/a");
  EXPECT_EQ(AddressWithLogon(u"host/a", u""), u"host/a");
}

TEST(NameChecks, InsideFolderResolvesDotsAndLinks) {
  velta::testing::TempDir tmp;
  const auto root = tmp / "root";
  std::filesystem::create_directories(root / "sub");
  std::filesystem::create_directories(tmp / "outside");
  std::filesystem::create_directory_symlink(tmp / "outside", root / "link");
  EXPECT_TRUE(IsInsideFolder(root, root));
  EXPECT_TRUE(IsInsideFolder(root.string() + "/", root / "sub" / "new.txt"));
  EXPECT_TRUE(IsInsideFolder(root, root / "missing" / "deeper" / "x"));
  EXPECT_FALSE(IsInsideFolder(root, root / ".." / "outside" / "x"));
  EXPECT_FALSE(IsInsideFolder(root, root / "link" / "x"));
  EXPECT_FALSE(IsInsideFolder(root / "sub", root / "subother"));
}

TEST(NameChecks, PlainPathBelowAFolder) {
  velta::testing::TempDir tmp;
  const auto root = tmp / "root";
  std::filesystem::create_directories(root / "sub");
  std::filesystem::create_directories(tmp / "outside");
  std::filesystem::create_directory_symlink(tmp / "outside", root / "link");
  struct Case {
    std::string path;
    bool below;
  };
  const Case cases[] = {
      {(root / "a.zlf").string(), true},
      {(root / "sub" / "b.zlf").string(), true},
      {(root / "missing" / "deeper" / "c").string(), true},
      {root.string(), false},
      {root.string() + "/", false},
      {(root / "sub").string() + "/", false},
      {"relative/a.zlf", false},
      {root.string() + "/./a.zlf", false},
      {root.string() + "/sub/../a.zlf", false},
      {root.string() + "//a.zlf", true},  // the same path
      {(root / ".." / "outside" / "x").string(), false},
      {(root / "link" / "x").string(), false},
      {(tmp / "rootother" / "x").string(), false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainPathBelow(root, c.path), c.below) << c.path;
    EXPECT_EQ(IsPlainPathBelow(root.string() + "/", c.path), c.below) << c.path << " (root with its slash)";
  }
  EXPECT_FALSE(IsPlainPathBelow("", root / "a.zlf"));
}

TEST(NameChecks, UrlSchemes) {
  EXPECT_TRUE(IsAllowedUrlScheme(u"http://a/b"));
  EXPECT_TRUE(IsAllowedUrlScheme(u"HTTPS://a/b"));
  EXPECT_FALSE(IsAllowedUrlScheme(u"file:///etc/passwd"));
  EXPECT_FALSE(IsAllowedUrlScheme(u"ftp://a"));
  EXPECT_FALSE(IsAllowedUrlScheme(u"a/b"));
  EXPECT_EQ(UrlScheme(u"/x://y"), u"");
  EXPECT_EQ(UrlScheme(u"://y"), u"");
}

}  // namespace names_test
}  // namespace velta::update
