/*
 * Checks the texts that TToStr makes from enumeration values and from error records with up to two
 * numbers, compared as UTF-8. The fixture loads a copy of the language library from a temporary
 * directory and registers it for the whole process, so the TToStr calls need no library argument.
 * Tests switch the language on that registered object, and later calls answer in it. The last test
 * runs with no library registered and shows which texts remain.
 */
#include "design/model/display_texts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "design/model/input_checks.h"
#include "design/services/language_binding.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace display_texts_test {

namespace fs = std::filesystem;
using platform::Utf16ToUtf8;

// The real language library, registered as the program's binding.
class DisplayTexts : public ::testing::Test {
 protected:
  // The library is registered only after it has loaded and been set to English, the language the
  // tests start from. If the module is not built, the skip keeps the test body from running with
  // lib_ null.
  void SetUp() override {
#ifndef VELTA_SPRACHE_MODULE
    GTEST_SKIP() << "the language library is not built";
#else
    const fs::path file = dir_ / "Sprache.so";
    fs::copy_file(VELTA_SPRACHE_MODULE, file);
    fs::permissions(file, fs::perms(0755), fs::perm_options::replace);
    lib_ = std::make_unique<TSprachBibliothek>(file);
    ASSERT_TRUE(lib_->IsLoaded()) << lib_->LoadError();
    lib_->SetSprache(1);
    // Only the raw pointer is handed over; lib_ stays the owner.
    SetSprachBibliothek(lib_.get());
#endif
  }
  // Clears the registration before the fixture's members are destroyed, so that no later test
  // reaches a deleted library. It also runs after a skipped SetUp.
  void TearDown() override { SetSprachBibliothek(nullptr); }

  static platform::UniFormatSettings Sep(char16_t c) {
    platform::UniFormatSettings s;
    s.DecimalSeparator = c;
    return s;
  }

  velta::testing::TempDir dir_;
  // Declared after dir_ and therefore destroyed first, while the directory its file was loaded
  // from still exists.
  std::unique_ptr<TSprachBibliothek> lib_;
};

TEST_F(DisplayTexts, EnumerationsInEnglish) {
  EXPECT_EQ(Utf16ToUtf8(TToStr::DuebelGruppe(dg_6v)), "Group of six vertical");
  EXPECT_EQ(Utf16ToUtf8(TToStr::DuebelGruppe(dg_2h)), "Anchor pair horizontal");
  EXPECT_EQ(Utf16ToUtf8(TToStr::DuebelGruppe(dg_1)), "Single anchor");
  EXPECT_EQ(Utf16ToUtf8(TToStr::TemperaturBereich(tb40_24)), "short term 40 °C / long term 24 °C");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Material(CommonTypes::mtVerzinkt_88)), "zinc plated 8.8");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Material(CommonTypes::mtA4_70)), "A4 70");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Bewehrung(bwGerade)), "Straight bars (Ø ≥ 12 mm)");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Festigkeitsklasse(fkC30_37)), "C30/37");
  EXPECT_EQ(Utf16ToUtf8(TToStr::ProfilTyp(pf_HEB)), "HEB");
  EXPECT_EQ(Utf16ToUtf8(TToStr::StahlMaterial(smS355)), "S355 (St 52)");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Verfahren(bvTR029)), "TR 029");
  EXPECT_EQ(Utf16ToUtf8(TToStr::Sprache(TSprache::sp_dan)), "Danish");
  EXPECT_EQ(Utf16ToUtf8(TToStr::AnkerplattenForm(afSechseckEcke)), "Hexagon (angle)");
}

TEST_F(DisplayTexts, FixedTextsAreTheSameInEveryLanguageAndValuesOutsideGiveNothing) {
  lib_->SetSprache(0);
  EXPECT_EQ(Utf16ToUtf8(TToStr::Material(CommonTypes::mtA4_70)), "A4 70");
  // rfind with position 0 looks only at the start of the text, so npos means that the German text
  // does not begin with the digit 6.
  EXPECT_EQ(Utf16ToUtf8(TToStr::DuebelGruppe(dg_6v)).rfind("6", 0), std::string::npos);
  EXPECT_TRUE(TToStr::Sprache(static_cast<TSprache>(9)).empty());
  EXPECT_TRUE(TToStr::Festigkeitsklasse(static_cast<TFestigkeitsklasse>(9)).empty());
  EXPECT_TRUE(TToStr::DuebelTyp(dtNone).empty());
  EXPECT_TRUE(TToStr::Material(CommonTypes::mtNone).empty());
}

TEST_F(DisplayTexts, ErrorMessagesFillTheirNumbersInTheSettingsFormat) {
  // A whole number is shown without decimals, 80 as "80", while 82.5 below keeps its decimal and
  // takes the separator from the settings.
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({fe_cmin, 80, 0}, Sep(u'.'))), "The minimum edge distances must be 80 mm");
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({fe_cmin, 82.5, 0}, Sep(u','))),
            "The minimum edge distances must be 82,5 mm");
  // The two numbers fill the message in their order in the record: 60 as the lower limit, 200 as
  // the upper.
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({fe_hef_min_max, 60, 200}, Sep(u'.'))),
            "The fixed anchorage depth is outside of approved values (60 mm - 200 mm)");
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({feKeinDuebel, 0, 0}, Sep(u'.'))), "No anchor is selected");
  // A fixed depth the member refuses names the thickness and the largest
  // depth it allows, in every language, as the product's range does.
  const char* hef_h[] = {
      "Die feste Verankerungstiefe ist für die Bauteildicke zu groß (h = 260,5 mm erlaubt hef ≤ 230 mm)",
      "The fixed anchorage depth is too large for the thickness of member (h = 260.5 mm allows hef ≤ 230 mm)",
      "Фиксираната дълбочина на анкериране е твърде голяма за дебелината на елемента (h = 260,5 мм позволява "
      "hef ≤ 230 мм)",
      "Den faste forankringsdybde er for stor til bygningsdelens tykkelse (h = 260,5 mm tillader hef ≤ 230 mm)"};
  // The language number is also the index into hef_h: German, English, Bulgarian, Danish. Only
  // English gets the point, so 260.5 becomes "260,5" in the other three.
  for (int32_t sprache = 0; sprache < 4; ++sprache) {
    lib_->SetSprache(sprache);
    EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({fe_hef_h, 260.5, 230}, Sep(sprache == 1 ? u'.' : u','))), hef_h[sprache]);
  }
  // The loop ends in Danish, and the next expected text is English.
  lib_->SetSprache(1);
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({feErgebnisNichtEndlich, 0, 0}, Sep(u'.'))), "Invalid Value");
  // Every kind has a message.
  for (int32_t k = feKeinDuebel; k <= feGammaQNull; ++k) {
    // The loop runs up to feGammaQNull, so a kind added after it is covered only once the bound
    // moves along. The language is still English here.
    EXPECT_FALSE(TToStr::FehlerItem({static_cast<TFehler>(k), 1, 2}).empty()) << k;
  }
}

// The messages that name a reason differ from the general ones they replace,
// in every language: no fire design with TR 029 (not "no fire values"), a
// partial factor γq of 0 (not "no loads set").
TEST_F(DisplayTexts, MessagesThatNameTheirReasonInEveryLanguage) {
  for (int32_t sprache = 0; sprache < 4; ++sprache) {
    SCOPED_TRACE(sprache);
    lib_->SetSprache(sprache);
    const std::u16string feuer = TToStr::FehlerItem({feFeuer, 0, 0});
    const std::u16string keine = TToStr::FehlerItem({feKeineLasten, 0, 0});
    const std::u16string verfahren = TToStr::FehlerItem({feFeuerVerfahren, 0, 0});
    // Inequality is checked within one language at a time, since texts of two languages would
    // differ anyway.
    EXPECT_NE(verfahren, feuer);
    EXPECT_NE(verfahren.find(u"TR 029"), std::u16string::npos);
    const std::u16string q = TToStr::FehlerItem({feGammaQNull, 0, 0});
    EXPECT_NE(q.find(u"γq"), std::u16string::npos);
    EXPECT_NE(q, keine);
  }
}

TEST(DisplayTextsWithoutLibrary, NumberedTextsAreEmptyFixedOnesStay) {
  // This test has no fixture, so it clears the registration itself and does not depend on which
  // test ran before.
  SetSprachBibliothek(nullptr);
  EXPECT_TRUE(TToStr::DuebelTyp(dtVerbund).empty());
  EXPECT_EQ(Utf16ToUtf8(TToStr::ProfilTyp(pf_IPE)), "IPE");
  // An empty text has no placeholder for the value: the value is kept.
  EXPECT_EQ(Utf16ToUtf8(TToStr::FehlerItem({fe_hmin, 120, 0})), " (120)");
}

}  // namespace display_texts_test
}  // namespace velta::design
