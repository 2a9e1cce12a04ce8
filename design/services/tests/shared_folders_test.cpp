/*
 * Tests the folder texts, version strings, document search, natural order and report texts, using
 * real files where the disk matters. Tests that touch folders or the library begin with a
 * TestInstallation, because the locations come from environment variables that it redirects. Where
 * a test registers a language binding, it sets the process-wide pointer back to null at the end,
 * so that the next test starts without one.
 */
#include "design/services/shared_folders.h"

#include <gtest/gtest.h>

#include "design/services/language_binding.h"
#include "design/services/tests/test_installation.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace velta::design {
namespace shared_folders_test {
namespace {

using platform::SharedFolder;
using testing::TestInstallation;
namespace fs = std::filesystem;

// Adds no slash, so each expectation has to write its own and the closing slash is really tested.
std::u16string Text(const fs::path& p) { return platform::Utf8ToUtf16(p.string()); }

TEST(SharedFolders, FoldersEndWithDelimiter) {
  TestInstallation inst;
  EXPECT_EQ(GetCommonFilesDir(), Text(inst.path() / "root" / "common") + u"/");
  EXPECT_EQ(GetAppDataSharedDir(), Text(inst.path() / "data" / "velta" / "Velta Shared") + u"/");
  EXPECT_EQ(GetPrintDLLPath(), Text(inst.path() / "root" / "common") + u"/Velta Shared/Bibliotheken/Veltaprint.so");
  // The text is turned back into a path and compared with the platform's own Bibliotheken folder,
  // so the two ways of building that location must agree.
  EXPECT_EQ(PathFromText(GetPrintDLLPath()).parent_path(), inst.Shared(SharedFolder::Bibliotheken));
}

TEST(SharedFolders, LicenseFileName) {
  EXPECT_EQ(GetLicenseFileName(true), u"License_enUK.rtf");
  EXPECT_EQ(GetLicenseFileName(false), u"License_deCH.rtf");
}

TEST(SharedFolders, FileVersionString) {
  TestInstallation inst;
  // The stand-in language library is built with the version 2.1.0.37.
  EXPECT_EQ(GetFileVersionString(Text(VELTA_FAKE_SPRACHE)), u"2.1.0.37");
  const fs::path plain = inst.path() / "plain.txt";
  TestInstallation::WriteFile(plain, "text");
  // A file without a version record, a missing file and an empty name all give the empty text
  // instead of an exception.
  EXPECT_EQ(GetFileVersionString(Text(plain)), u"");
  EXPECT_EQ(GetFileVersionString(Text(inst.path() / "missing.so")), u"");
  EXPECT_EQ(GetFileVersionString(u""), u"");
}

TEST(SharedFolders, FindDocumentTriesCurrentThenEnglishGermanDanishBulgarian) {
  TestInstallation inst;
  const fs::path docs = inst.Shared(SharedFolder::Dokumente);
  // The position is the language number: 0 German, 1 English, 2 Bulgarian, 3 Danish.
  const TText names{u"Z_de.pdf", u"Z_en.pdf", u"Z_bg.pdf", u"Z_dk.pdf"};
  const std::u16string folder = GetCommonFilesDir() + u"Velta Shared/Dokumente/";

  // -5 is no language, so a call that leaves the argument unwritten is noticed.
  int32_t lang = -5;
  EXPECT_EQ(FindDocumentLanguage(names, lang, 2), u"");
  EXPECT_EQ(lang, 2);  // nothing found: the current language

  TestInstallation::WriteFile(docs / "Z_de.pdf", "de");
  TestInstallation::WriteFile(docs / "Z_en.pdf", "en");
  struct Case {
    int32_t current;
    int32_t expected;
  };
  // Only German and English exist.
  for (const Case& c : {Case{2, 1}, Case{3, 1}, Case{0, 0}, Case{1, 1}, Case{-1, 1}, Case{9, 1}}) {
    // Set back in each round, so a result from the round before cannot pass. With current 2 the
    // Bulgarian file is missed and English is next; -1 and 9 are passed over before any name is
    // read.
    lang = -5;
    const std::u16string found = FindDocumentLanguage(names, lang, c.current);
    EXPECT_EQ(lang, c.expected) << c.current;
    EXPECT_EQ(found, folder + names[static_cast<size_t>(c.expected)]) << c.current;
  }
  // Danish comes before Bulgarian once English and German are gone.
  fs::remove(docs / "Z_de.pdf");
  fs::remove(docs / "Z_en.pdf");
  TestInstallation::WriteFile(docs / "Z_bg.pdf", "bg");
  TestInstallation::WriteFile(docs / "Z_dk.pdf", "dk");
  // With current 1 the order is 1, 1, 0, 3, 2: English and German are missed, then Danish is found
  // before Bulgarian is tried.
  EXPECT_EQ(FindDocumentLanguage(names, lang, 1), folder + u"Z_dk.pdf");
  EXPECT_EQ(lang, 3);
}

TEST(SharedFolders, FindDocumentAcceptsOnlyPlainFileNames) {
  TestInstallation inst;
  TestInstallation::WriteFile(inst.Shared(SharedFolder::Daten) / "secret.db", "x");
  TestInstallation::WriteFile(inst.Shared(SharedFolder::Dokumente) / "ok.pdf", "x");
  fs::create_directories(inst.Shared(SharedFolder::Dokumente) / "folder.pdf");
  // The first three names fail for different reasons: a path that climbs out of the folder, an
  // absolute path, and a plain name that belongs to a folder. The first target exists, so only the
  // check of the name can reject it.
  const TText names{u"../Daten/secret.db", u"/etc/passwd", u"folder.pdf", u"ok.pdf"};
  int32_t lang = 0;
  EXPECT_EQ(FindDocumentLanguage(names, lang, 0), GetCommonFilesDir() + u"Velta Shared/Dokumente/ok.pdf");
  EXPECT_EQ(lang, 3);
  // The folder text plus an empty name would be the folder itself, which must not count as a
  // document.
  EXPECT_EQ(FindDocument(TText{u"", u"", u"", u""}), u"");
}

TEST(SharedFolders, FindDocumentUsesTheBindingsLanguage) {
  TestInstallation inst;
  TestInstallation::WriteFile(inst.Shared(SharedFolder::Dokumente) / "de.pdf", "x");
  TestInstallation::WriteFile(inst.Shared(SharedFolder::Dokumente) / "bg.pdf", "x");
  const TText names{u"de.pdf", u"", u"bg.pdf", u""};
  int32_t lang = -1;
  // Without a binding the current language is German.
  EXPECT_EQ(FindDocumentLanguage(names, lang), GetCommonFilesDir() + u"Velta Shared/Dokumente/de.pdf");
  EXPECT_EQ(lang, 0);
  // No library exists at this path, but the binding still stores the language, and that is all the
  // search needs.
  TSprachBibliothek binding(inst.path() / "no-library.so");
  SetSprachBibliothek(&binding);
  binding.SetSprache(2);
  EXPECT_EQ(FindDocument(names), GetCommonFilesDir() + u"Velta Shared/Dokumente/bg.pdf");
  // The binding is a local object, so the pointer is cleared while it is still alive.
  SetSprachBibliothek(nullptr);
}

TEST(NaturalOrder, CompareNatural) {
  struct Case {
    std::u16string a, b;
    int sign;
  };
  // The digits in the last row exceed 64 bits, so that row fails if runs are converted to
  // integers; 20 digits against 21 decides it. In "x2y10" against "x2y9" the first numbers are
  // equal and the second run decides.
  const Case cases[] = {
      {u"M8", u"M10", -1},
      {u"M10", u"M12", -1},
      {u"M12", u"M8", 1},
      {u"m10", u"M10", 0},
      {u"abc", u"ABD", -1},
      {u"x2y10", u"x2y9", 1},
      {u"a", u"a1", -1},
      {u"007", u"7", 0},
      {u"10", u"9", 1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"Ä1", u"ä1", 0},
      {u"99999999999999999999", u"100000000000000000000", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareNatural(c.a, c.b);
    // Only the sign is promised, so the result is reduced to -1, 0 or 1 before the comparison.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << platform::Utf16ToUtf8(c.a) << " vs " << platform::Utf16ToUtf8(c.b);
    // Swapping the arguments must turn the sign round, which sorting relies on.
    const int back = CompareNatural(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(NaturalOrder, SortStringsNatural) {
  // Plain character order would put "M8" behind "M12"; by value 8 comes first. The repeated "M10"
  // must survive the sort.
  std::vector<std::u16string> lines{u"M12", u"M10", u"M8", u"m16", u"M10"};
  SortStringsNatural(lines);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"M8", u"M10", u"M10", u"M12", u"m16"}));
  std::vector<std::u16string> one{u"only"};
  SortStringsNatural(one);
  EXPECT_EQ(one, std::vector<std::u16string>{u"only"});
  std::vector<std::u16string> none;
  SortStringsNatural(none);
  EXPECT_TRUE(none.empty());
}

TEST(ReportTexts, CrackedAndReinforcementSpacing) {
  TestInstallation inst;
  EXPECT_EQ(GetGerissenText(true), u"");  // no binding: empty texts
  // The limit does not come from the library, so it remains when the word in front of it is empty.
  EXPECT_EQ(GetBewehrungsAbstandText(true), u" (< 150 mm)");
  inst.InstallLibrary(VELTA_FAKE_SPRACHE, "Sprache.so");
  TSprachBibliothek binding;
  SetSprachBibliothek(&binding);
  binding.SetSprache(0);
  EXPECT_EQ(GetGerissenText(true), u"gerissen");
  EXPECT_EQ(GetGerissenText(false), u"ungerissen");
  binding.SetSprache(1);
  EXPECT_EQ(GetBewehrungsAbstandText(true), u"dense (< 150 mm)");
  EXPECT_EQ(GetBewehrungsAbstandText(false), u"normal (\u2265 150 mm)");
  SetSprachBibliothek(nullptr);
}

}  // namespace
}  // namespace shared_folders_test
}  // namespace velta::design
