// The report library as the main program uses it: loaded from its file,
// driven through its seven exports.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/library/tests/report_fixture.h"
#include "Ausdruckbibliothek/library/velta_stream.h"
#include "platform/library.h"
#include "platform/number_format.h"
#include "report/text_metrics.h"

namespace velta::print {
namespace veltaprint_test {
namespace {

using testing::FindTexts;
using testing::LoadLibrary;
using testing::PageOf;
using testing::RunReport;

// The raw exports, for what the client never passes (nil streams, bad bytes).
struct RawExports {
  platform::Library lib{VELTA_PRINT_MODULE};
  VeltaSetOptionsFn setOptions = lib.Require<VeltaSetOptionsFn>("SetOptions");
  VeltaAssignStaticValuesFn assignStaticValues = lib.Require<VeltaAssignStaticValuesFn>("AssignStaticValues");
  VeltaCreatePipelinesFn createPipelines = lib.Require<VeltaCreatePipelinesFn>("CreatePipelines");
  VeltaGetReportFn getReport = lib.Require<VeltaGetReportFn>("GetReport");
  VeltaGetPictureDimensionsFn getPictureDimensions = lib.Require<VeltaGetPictureDimensionsFn>("GetPictureDimensions");
  VeltaCreateConstFileFn createConstFile = lib.Require<VeltaCreateConstFileFn>("CreateConstFile");
  VeltaGetModuleListFn getModuleList = lib.Require<VeltaGetModuleListFn>("GetModuleList");
};

TEST(Veltaprint, ModuleListNamesBothModulesBeforeCommonIsMade) {
  RawExports x;
  char16_t* list = nullptr;
  ASSERT_EQ(x.getModuleList(&list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list), u"Master\r\nCommon\r\n");
  std::free(list);

  auto dll = LoadLibrary();
  std::vector<std::u16string> names;
  EXPECT_EQ(dll->GetModuleList(&names), 0);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Master", u"Common"}));
  EXPECT_EQ(dll->GetModuleList(nullptr), -2);
}

TEST(Veltaprint, PictureDimensionsInScreenPixels) {
  auto dll = LoadLibrary();
  struct Case {
    const char16_t* module;
    const char16_t* picture;
    int32_t result, height, width;
  } cases[] = {
      // 168 x 106.85 mm -> 168 x 107 mm; 107 * 0.03937 * 96 = 404.4, 168 * 0.03937 * 96 = 634.95
      {u"Common", u"Bild_Bild", 0, 404, 635},
      // case of the component name ignored
      {u"Common", u"bild_bild", 0, 404, 635},
      // 74 x 31 mm: 31 * 3.77952 = 117.17, 74 * 3.77952 = 279.68
      {u"Master", u"Title_DuebelBild", 0, 117, 280},
      {u"common", u"Bild_Bild", -3, -7, -7},  // module names are exact
      {u"Common", u"H1_Text", -1, -7, -7},    // a label
      {u"Common", u"NoSuchPicture", -2, -7, -7},
      {u"Master", u"Header_PageNumber", -2, -7, -7},  // ignored components are not indexed
  };
  for (const Case& c : cases) {
    int32_t h = -7, w = -7;
    EXPECT_EQ(dll->GetPictureDimensions(c.module, c.picture, h, w), c.result) << std::u16string(c.picture).size();
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(w, c.width);
  }
}

TEST(Veltaprint, ResultCodesOfNilAndUnreadableStreams) {
  RawExports x;
  EXPECT_EQ(x.setOptions(nullptr), -5);
  EXPECT_EQ(x.assignStaticValues(nullptr), -5);
  EXPECT_EQ(x.createPipelines(nullptr), -4);
  EXPECT_EQ(x.getReport(nullptr), -3);
  VeltaStream* nil = nullptr;
  EXPECT_EQ(x.setOptions(&nil), -5);
  EXPECT_EQ(x.assignStaticValues(&nil), -5);
  EXPECT_EQ(x.createPipelines(&nil), -4);
  EXPECT_EQ(x.getReport(&nil), -3);

  OwnedStream junk;
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(AssignStream(*junk.Get(), bytes));
  EXPECT_EQ(x.setOptions(junk.Address()), -2);
  EXPECT_EQ(x.assignStaticValues(junk.Address()), -2);
  EXPECT_EQ(x.createPipelines(junk.Address()), -3);
  OwnedStream empty;
  EXPECT_EQ(x.setOptions(empty.Address()), -2);
  EXPECT_EQ(x.createPipelines(empty.Address()), -3);

  // A stream whose fields contradict each other is not read.
  OwnedStream liar;
  liar.Get()->size = 1 << 20;
  EXPECT_EQ(x.assignStaticValues(liar.Address()), -2);
  liar.Get()->size = 0;
}

TEST(Veltaprint, ResultCodesOfListContents) {
  auto dll = LoadLibrary();
  // An option list without objects.
  {
    store::TUniversalList empty;
    std::vector<uint8_t> image;
    ASSERT_TRUE(empty.SaveTo_ExternMemoryStream(image, false, u"", 17));
    RawExports x;
    OwnedStream s;
    ASSERT_TRUE(AssignStream(*s.Get(), image));
    s.Get()->position = s.Get()->size;  // read from 0 anyway
    EXPECT_EQ(x.setOptions(s.Address()), -1);
  }
  dll->Options().SetAddKatalogseiten(true);
  dll->Options().SetStartPageNumber(3);
  EXPECT_EQ(dll->SetOptions(), 0);

  // A module object without children: -1 (static values), -2 (pipe data);
  // a name without a module is skipped.
  dll->StaticData().UniList().NewItem(-1, 0, 0, u"Master");
  dll->StaticData().AddModule(u"NoSuchModule");
  dll->StaticData().AddText(u"Title_Duebel", u"x");
  EXPECT_EQ(dll->AssignStaticValues(), -1);
  dll->PipeData().UniList().NewItem(-1, 0, 0, u"Common");
  EXPECT_EQ(dll->CreatePipelines(), -2);
  dll->PipeData().AddSubReport(u"NoSuchModule", u"SubReport_H1");
  dll->PipeData().AddSubReport(u"Common", u"SubReport_NoSuchTemplate");
  EXPECT_EQ(dll->CreatePipelines(), 0);

  // Static values for "Common" are accepted (the module is made for them).
  dll->StaticData().AddModule(u"Common");
  dll->StaticData().AddText(u"H1_Text", u"Common heading");
  EXPECT_EQ(dll->AssignStaticValues(), 0);
  std::vector<uint8_t> archive;
  EXPECT_EQ(dll->GetReport(archive), 0);
  EXPECT_FALSE(archive.empty());
}

TEST(Veltaprint, ConstantFileIsWrittenOnlyWhereNamed) {
  auto dll = LoadLibrary();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veltaprint_const_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "PrintConsts.pas";
  EXPECT_EQ(dll->CreateConstFile(u"Common", file.u16string()), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_EQ(s.rfind("unit PrintConsts;\r\n", 0), 0u);
  EXPECT_NE(s.find("  Module_Common                             = 'Common';\r\n"), std::string::npos);
  EXPECT_NE(s.find("  Common_SubReport_H1                       = 'SubReport_H1';\r\n"), std::string::npos);
  EXPECT_NE(s.find("\t// DB Textkomponenten\r\n"), std::string::npos);
  EXPECT_NE(
      s.find("  Common_NachweisTabelleNeu_HeadFormelbezeichnungRTF1 = 'NachweisTabelleNeu_HeadFormelbezeichnungRTF1';"),
      std::string::npos);
  EXPECT_TRUE(s.ends_with("implementation\r\n\r\nend.\r\n"));
  // Sorted within a group.
  EXPECT_LT(s.find("Common_SubReport_Artikel "), s.find("Common_SubReport_Bild "));
  EXPECT_EQ(dll->CreateConstFile(u"Nope", file.u16string()), -3);
  EXPECT_EQ(dll->CreateConstFile(u"Master", (dir / "missing" / "x.pas").u16string()), -1);
  EXPECT_EQ(dll->CreateConstFile(u"Master", u""), -1);
  std::filesystem::remove_all(dir);
}

std::u16string Num(const char16_t* prefix, int i) {
  const std::string n = std::to_string(i);
  return prefix + std::u16string(n.begin(), n.end());
}

// A small report: cover values, a heading, a load table, a group.
void FillSample(TPrintDLL& dll, const std::vector<std::vector<std::u16string>>& load_rows) {
  TStaticDataContainer& s = dll.StaticData();
  s.AddModule(u"Master");
  s.AddText(u"title_ankerbemessung", u"Anchor design");  // case of the name ignored
  s.AddText(u"Title_Duebel", u"SAMPLE anchor M12");
  s.AddText(u"Title_Duebel", u"SAMPLE anchor M16");  // the later value wins
  s.AddText(u"Title_Logo", u"not a picture");        // ignored component
  s.AddText(u"Header_Projekt", u"Sample hall");
  s.AddText(u"Title_BauherrAdressMemo", u"Sample street 1\r\n12345 Sample town");

  TPipeDataContainer& p = dll.PipeData();
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"Loads");
  p.AddSubReport(u"Common", u"SubReport_LastTabelle");
  p.SetStaticText(u"LastTabelle_Head1", u"Case 1");
  for (const char16_t* f : {u"LastTabelle_Bezeichnung", u"LastTabelle_Text1", u"LastTabelle_Text2",
                            u"LastTabelle_Text3", u"LastTabelle_Text4", u"LastTabelle_Text5"})
    p.AddField(f, TFieldDataType::dtText);
  for (const auto& row : load_rows) p.AddValues(row);
}

TEST(Veltaprint, StaticValuesReachTheCover) {
  auto dll = LoadLibrary();
  FillSample(*dll, {});
  const report::Archive a = RunReport(*dll);
  EXPECT_EQ(FindTexts(a, u"Anchor design").size(), 1u);
  EXPECT_EQ(FindTexts(a, u"SAMPLE anchor M16").size(), 1u);
  EXPECT_TRUE(FindTexts(a, u"SAMPLE anchor M12").empty());
  EXPECT_TRUE(FindTexts(a, u"not a picture").empty());
  EXPECT_EQ(FindTexts(a, u"12345 Sample town").size(), 1u);
  EXPECT_EQ(PageOf(a, u"Anchor design"), 0);
  EXPECT_EQ(PageOf(a, u"Loads"), 1);
  // The logo and the footer strip keep their template pictures.
  EXPECT_EQ(a.pictures.size(), 2u);
}

// Where a text item ends on the paper.
int32_t RightEnd(const report::Archive& a, const report::TextItem& t) {
  report::TextMetrics m;
  return t.x + m.width(report::FontKey{a.fonts[t.font], t.size, t.style}, t.text);
}

TEST(Veltaprint, LongTextsStayInsideTheRightMarginAndBeforeTheNextField) {
  auto dll = LoadLibrary();
  const std::u16string project = u"Erweiterung der Lagerhalle Nord mit Anbau des Verwaltungsgebaeudes, Bauabschnitt 2";
  const std::u16string title = u"Velta SAMPLE EA M12, galvanisch verzinkt, M 12";
  TStaticDataContainer& s = dll->StaticData();
  s.AddModule(u"Master");
  s.AddText(u"Title_Duebel", title);
  s.AddText(u"Title_Projekt", project);
  s.AddText(u"Header_Projekt", project);
  s.AddText(u"Header_Seite", u"Seite");
  s.AddText(u"Header_Beschreibung", u"Dübelbemessung " + title);
  TPipeDataContainer& p = dll->PipeData();
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"Lasten");
  const report::Archive a = RunReport(*dll);
  ASSERT_GE(a.pages.size(), 2u);
  // Nothing reaches into the right margin of 15 mm, on any page.
  for (const report::ArchivePage& page : a.pages) {
    for (const report::PageItem& i : page.items) {
      if (const auto* t = std::get_if<report::TextItem>(&i)) {
        EXPECT_LE(RightEnd(a, *t), 195000) << std::string(t->text.begin(), t->text.end()).size();
      }
    }
  }
  // The cover's title wraps inside its bar and keeps the size: two lines.
  EXPECT_EQ(FindTexts(a, u"M 12").size() + FindTexts(a, u"verzinkt, M 12").size() +
                FindTexts(a, u"galvanisch verzinkt, M 12").size(),
            1u);
  // The project name is shortened on the cover and in the header, where it
  // ends well before "Seite" and the page number.
  int shortened = 0;
  const report::TextItem* seite = nullptr;
  for (const report::PageItem& i : a.pages[1].items) {
    const auto* t = std::get_if<report::TextItem>(&i);
    if (!t) continue;
    if (t->text == u"Seite") seite = t;
  }
  ASSERT_TRUE(seite);
  for (const report::ArchivePage& page : a.pages) {
    for (const report::PageItem& i : page.items) {
      const auto* t = std::get_if<report::TextItem>(&i);
      if (!t || t->text.empty() || t->text.back() != u'\u2026') continue;
      EXPECT_TRUE(project.starts_with(t->text.substr(0, t->text.size() - 1)));
      if (&page != &a.pages[0]) {
        EXPECT_LT(RightEnd(a, *t), seite->x);
      }
      ++shortened;
    }
  }
  EXPECT_EQ(shortened, static_cast<int>(a.pages.size()));
}

TEST(Veltaprint, ATextLongerThan65535CharactersStillMakesTheReport) {
  auto dll = LoadLibrary();
  std::u16string remark;
  while (remark.size() < 70000) remark += u"Anmerkung ";
  const std::u16string name(70000, u'N');
  TStaticDataContainer& s = dll->StaticData();
  s.AddModule(u"Master");
  s.AddText(u"Title_Projekt", name);
  s.AddText(u"Header_Projekt", name);
  s.AddText(u"Title_BemerkungenMemo", remark);
  TPipeDataContainer& p = dll->PipeData();
  p.AddSubReport(u"Common", u"SubReport_Hinweise");
  p.SetStaticText(u"Hinweise_Header", u"Notes");
  p.AddField(u"Hinweise_Aufzaehlungszeichen", TFieldDataType::dtText);
  p.AddField(u"Hinweise_Text", TFieldDataType::dtText);
  p.AddValues({u"-", remark});
  p.AddValues({u"-", u"After the long note"});
  // GetReport answered -4 for the whole report before.
  const report::Archive a = RunReport(*dll);
  ASSERT_GE(a.pages.size(), 2u);
  EXPECT_GE(PageOf(a, u"After the long note"), 1);
  for (const report::ArchivePage& page : a.pages)
    for (const report::PageItem& i : page.items)
      if (const auto* t = std::get_if<report::TextItem>(&i)) {
        EXPECT_LE(RightEnd(a, *t), 195000);
        EXPECT_LE(t->baseline, 297000);
      }
}

TEST(Veltaprint, TwoReportsInARowAreByteIdentical) {
  auto dll = LoadLibrary();
  const std::vector<std::vector<std::u16string>> rows = {{u"N", u"1", u"2", u"-9,00", u"4,00", u"2,00"},
                                                         {u"V", u"1", u"2", u"3,00", u"-8,00", u"5,00"}};
  FillSample(*dll, rows);
  std::vector<uint8_t> first, second;
  RunReport(*dll, &first);
  FillSample(*dll, rows);
  RunReport(*dll, &second);
  EXPECT_EQ(first, second);
  // Nothing of the first report is left over.
  EXPECT_EQ(FindTexts(report::ReadArchive(second), u"Loads").size(), 1u);
}

TEST(Veltaprint, BoldRuleMarksTheLargestLoad) {
  auto dll = LoadLibrary();
  // The first line compares signed values, every later line magnitudes.
  // Columns: name, two further values, then the three compared load cases.
  FillSample(*dll, {{u"first", u"t1", u"t2", u"1,10", u"1,50", u"2,00"},
                    {u"zero", u"t1", u"t2", u"0,00", u"5,00", u"-7,00"},
                    {u"mixed", u"t1", u"t2", u"3,00", u"-8,00", u"5,50"},
                    {u"tie", u"t1", u"t2", u"-6,00", u"2,50", u"6,00"},
                    {u"text", u"t1", u"t2", u"abc", u"9,00", u"1,20"},
                    {u"dot", u"t1", u"t2", u"1.50", u"9,50", u"1,30"},
                    {u"comma", u"t1", u"t2", u"12,25", u"-3,5", u"7"}});
  const report::Archive a = RunReport(*dll);
  auto bold = [&](const char16_t* text) {
    const auto found = FindTexts(a, text);
    EXPECT_EQ(found.size(), 1u) << found.size();
    return !found.empty() && (found[0]->style & report::kTextBold) != 0;
  };
  EXPECT_TRUE(bold(u"2,00"));
  EXPECT_FALSE(bold(u"1,50"));
  EXPECT_FALSE(bold(u"0,00"));  // a zero: no mark
  EXPECT_FALSE(bold(u"5,00"));
  EXPECT_FALSE(bold(u"-7,00"));
  EXPECT_FALSE(bold(u"3,00"));  // magnitudes: -8 is the largest
  EXPECT_TRUE(bold(u"-8,00"));
  EXPECT_FALSE(bold(u"5,50"));
  EXPECT_TRUE(bold(u"-6,00"));  // a tie: the first of them
  EXPECT_FALSE(bold(u"6,00"));
  EXPECT_FALSE(bold(u"9,00"));  // not a number: no mark
  EXPECT_FALSE(bold(u"9,50"));  // "." is not the decimal separator
  EXPECT_TRUE(bold(u"12,25"));  // decimal comma
  EXPECT_FALSE(bold(u"-3,5"));
  EXPECT_FALSE(bold(u"mixed"));
}

// The format of the user's settings travels with the options: the load
// tables are read with its decimal separator and the print date is written
// with its date pattern. Without it the defaults hold (above).
TEST(Veltaprint, OptionsCarryTheUsersNumberAndDateFormat) {
  struct Case {
    char16_t separator;
    const char16_t* pattern;
    const char16_t* largest;
    const char16_t* other_separator;
  } cases[] = {{u'.', u"dd/MM/yyyy", u"-8.00", u"9,50"}, {u',', u"yyyy-MM-dd", u"-8,00", u"9.50"}};
  for (const Case& c : cases) {
    auto dll = LoadLibrary();
    const std::u16string sep(1, c.separator);
    FillSample(*dll, {{u"mixed", u"t1", u"t2", u"3" + sep + u"00", u"-8" + sep + u"00", u"5" + sep + u"50"},
                      {u"other", u"t1", u"t2", c.other_separator, u"1" + sep + u"00", u"2" + sep + u"00"}});
    platform::UniFormatSettings fs;
    fs.DecimalSeparator = c.separator;
    fs.ShortDateFormat = c.pattern;
    dll->Options().SetFormat(fs);
    const double before = platform::TodayDate();
    const report::Archive a = RunReport(*dll);
    const double after = platform::TodayDate();
    const auto largest = FindTexts(a, c.largest);
    ASSERT_EQ(largest.size(), 1u);
    EXPECT_TRUE(largest[0]->style & report::kTextBold);
    // The other separator is not a number to the rule: its line has no mark.
    const auto other = FindTexts(a, u"2" + sep + u"00");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FALSE(other[0]->style & report::kTextBold);
    const size_t dates =
        FindTexts(a, platform::FormatDate(before, fs)).size() + FindTexts(a, platform::FormatDate(after, fs)).size();
    EXPECT_GE(dates, 2u);  // the cover and the page headers
  }
}

TEST(Veltaprint, GroupKeepsItsSectionsTogether) {
  auto dll = LoadLibrary();
  TStaticDataContainer& s = dll->StaticData();
  s.AddModule(u"Master");
  s.AddText(u"Title_Ankerbemessung", u"Grouped");
  TPipeDataContainer& p = dll->PipeData();
  // Enough notes to fill most of the first page.
  p.AddSubReport(u"Common", u"SubReport_Hinweise");
  p.SetStaticText(u"Hinweise_Header", u"Notes");
  p.AddField(u"Hinweise_Aufzaehlungszeichen", TFieldDataType::dtText);
  p.AddField(u"Hinweise_Text", TFieldDataType::dtText);
  for (int i = 0; i < 40; ++i) p.AddValues({u"-", Num(u"Note line ", i)});
  p.OpenContainer(u"Common");
  p.AddSubReport(u"Common", u"SubReport_H2");
  p.SetStaticText(u"H2_Text", u"Group heading");
  EXPECT_EQ(p.AddToContainer(nullptr), 0);
  p.AddSubReport(u"Common", u"SubReport_Zwischenwerte");
  p.AddField(u"Zwischenwerte_Value", TFieldDataType::dtText);
  for (int i = 0; i < 30; ++i) p.AddValues({Num(u"G", i)});
  EXPECT_EQ(p.AddToContainer(nullptr), 0);
  p.CloseContainer();
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"After the group");
  const report::Archive a = RunReport(*dll);
  const int heading = PageOf(a, u"Group heading");
  ASSERT_GE(heading, 1);
  EXPECT_EQ(PageOf(a, u"G0"), heading);
  EXPECT_EQ(PageOf(a, u"G29"),
            heading);  // the group's last line on the heading's page  // the group's last line on the heading's page
  EXPECT_GE(PageOf(a, u"After the group"), heading);
  // The group moved whole to a new page: the notes end on the page before.
  EXPECT_EQ(PageOf(a, u"Notes"), 1);
  EXPECT_GT(heading, 1);
}

TEST(Veltaprint, FormulaPictureSizesItsImage) {
  auto dll = LoadLibrary();
  TPipeDataContainer& p = dll->PipeData();
  p.AddSubReport(u"Common", u"SubReport_Formel");
  p.SetFormel(u"Formel_Bild", u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}");
  const report::Archive a = RunReport(*dll);
  ASSERT_EQ(a.pictures.size(), 3u);  // logo, footer strip, formula
  const report::ArchivePicture& f = a.pictures.back();
  for (const report::ArchivePage& page : a.pages)
    for (const report::PageItem& i : page.items)
      if (const auto* pi = std::get_if<report::PictureItem>(&i); pi && pi->picture == 2) {
        // Printed at its own size (auto size), not stretched into 180 x 10 mm.
        EXPECT_EQ(pi->width, f.width);
        EXPECT_EQ(pi->height, f.height);
        EXPECT_LT(f.width, 60000);
      }
}

TEST(Veltaprint, MalformedValuesNeverCrash) {
  auto dll = LoadLibrary();
  TPipeDataContainer& p = dll->PipeData();
  p.AddSubReport(u"Common", u"SubReport_Bild");
  store::TPicture garbage;
  garbage.format = 1;
  garbage.data = {0x89, 'P', 'N', 'G', 1, 2, 3};
  p.SetStaticPicture(u"Bild_Bild", garbage);  // does not decode: the image stays empty
  p.SetStaticText(u"Bild_Bild", u"text for an image");
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticPicture(u"H1_Text", QImage(4, 4, QImage::Format_RGB32));  // a picture for a label
  // Keys without values.
  store::TUniversalObject* keys =
      p.AddSubReport(u"Common", u"SubReport_H2")->PrepareChildList()->NewItem(-1, 0, 0, u"StaticKeys");
  store::SetShortProp_Text(keys, u"H2_Text", 0);
  const report::Archive a = RunReport(*dll);
  EXPECT_TRUE(FindTexts(a, u"text for an image").empty());
  EXPECT_EQ(a.pictures.size(), 2u);
}

// Seeds of the stream fuzz target: the lists above, each behind the byte
// that picks the export reading it first.
TEST(Veltaprint, SeedsForTheStreamFuzzer) {
  const char* folder = std::getenv("VELTA_WRITE_SEEDS");
  if (!folder) GTEST_SKIP() << "VELTA_WRITE_SEEDS not set";
  TPrintDLL dll("/nonexistent.so");
  FillSample(dll, {{u"N", u"1", u"2", u"-9,00", u"4,00", u"2,00"}});
  TPipeDataContainer& p = dll.PipeData();
  p.OpenContainer(u"Common");
  p.AddSubReport(u"Common", u"SubReport_Formel");
  p.SetStaticPicture(u"Formel_Bild", QImage(8, 4, QImage::Format_RGB32));
  p.AddToContainer(nullptr);
  dll.Options().SetAddZertifikat(true);
  auto write = [&](const char* name, uint8_t first, store::TUniversalList& list) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(list.SaveTo_ExternMemoryStream(image, false, u"", 17));
    image.insert(image.begin(), first);
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  };
  write("options", 0, dll.Options().UniList());
  write("static_values", 1, dll.StaticData().UniList());
  write("pipe_data", 2, dll.PipeData().UniList());
}

}  // namespace
}  // namespace veltaprint_test
}  // namespace velta::print
