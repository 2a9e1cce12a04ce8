// The library's modules in this process: pipelines, placement, event tags
// and the heading rule.
#include <gtest/gtest.h>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/library/print_library.h"
#include "report/template_loader.h"

namespace velta::print {
namespace modules_test {
namespace {

using report::Component;

// Runs the print library's code directly in the test process and checks the objects it builds
// rather than printed output. Lists are filled through a TPrintDLL on a path that does not exist,
// since only its containers are used; Image turns such a list into bytes, and
// DispatchCreatePipelines reads them back. Most placement checks then look at the components in
// the detail band of the Master report. The heading rule and the number parser are called on their
// own, without a list.
std::vector<uint8_t> Image(store::TUniversalList& list) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(list.SaveTo_ExternMemoryStream(image, false, u"", 17));
  return image;
}

// Builds the image of three sections: the same table template twice, told apart by "first" and
// "second", then a heading. One field has no counterpart in the template, and the second record is
// shorter than the field list, so both mismatches pass through the pipeline code.
std::vector<uint8_t> TwoTables() {
  TPrintDLL dll("/nonexistent.so");
  TPipeDataContainer& p = dll.PipeData();
  for (int i = 0; i < 2; ++i) {
    p.AddSubReport(u"Common", u"SubReport_LastTabelle");
    p.AddField(u"lasttabelle_text1", TFieldDataType::dtText);  // user names matched without case
    p.AddField(u"NotInTheTemplate", TFieldDataType::dtText);
    p.AddValues({i == 0 ? u"first" : u"second", u"x"});
    // One value for two fields: the record still counts, and its NotInTheTemplate value is later
    // read as empty.
    p.AddValues({u"more"});
  }
  p.AddSubReport(u"Common", u"SubReport_H1");  // no fields: one record
  return Image(p.UniList());
}

// Follows the placement order in Master's detail band. A section whose pipeline is not a
// TUniPipeline yields an empty name, so it fails the comparison instead of being passed over. Each
// component there must carry a report, as c.report is dereferenced unchecked.
std::vector<std::u16string> PipelineNames(TPrintLibrary& lib) {
  std::vector<std::u16string> out;
  for (const Component& c : lib.Master()->Report().detail->components) {
    const auto* pipe = dynamic_cast<const TUniPipeline*>(c.report->pipeline.get());
    out.push_back(pipe ? pipe->Name() : u"");
  }
  return out;
}

TEST(PrintModules, PipelinesAreNumberedFromZeroInEveryReport) {
  TPrintLibrary lib;
  lib.printDate = 46000;
  const std::vector<uint8_t> image = TwoTables();
  ASSERT_EQ(lib.DispatchCreatePipelines(image), 0);
  // The number counts sections, not uses of a template: the heading comes third and gets DynPipe2.
  EXPECT_EQ(PipelineNames(lib), (std::vector<std::u16string>{u"DynPipe0", u"DynPipe1", u"DynPipe2"}));
  const auto& placed = lib.Master()->Report().detail->components;
  // Each clone prints below the one placed before it.
  EXPECT_EQ(placed[0].shiftRelativeTo, u"");
  EXPECT_EQ(placed[1].shiftRelativeTo, placed[0].name);
  EXPECT_EQ(placed[2].shiftRelativeTo, placed[1].name);
  // Fields: bound by user name, named after the pipeline; the same template
  // twice gives independent clones.
  const Component* t0 = report::FindComponentByUserName(*placed[0].report, u"LastTabelle_Text1");
  const Component* t1 = report::FindComponentByUserName(*placed[1].report, u"LastTabelle_Text1");
  const Component* t2 = report::FindComponentByUserName(*placed[0].report, u"LastTabelle_Text2");
  ASSERT_TRUE(t0 && t1 && t2);
  // The part after the pipeline's name keeps the spelling of the sent field, here lower case, not
  // that of the template.
  EXPECT_EQ(t0->dataField, u"DynPipe0_lasttabelle_text1");
  EXPECT_EQ(t1->dataField, u"DynPipe1_lasttabelle_text1");
  EXPECT_EQ(t2->dataField, u"");  // not sent: unbound, prints empty
  const report::Pipeline& pipe0 = *placed[0].report->pipeline;
  EXPECT_EQ(pipe0.recordCount(), 2);
  // Looked up in yet another spelling: neither the pipeline prefix nor the field name depends on
  // case.
  EXPECT_EQ(pipe0.value(u"DYNPIPE0_LastTabelle_Text1", 0), u"first");
  EXPECT_EQ(pipe0.value(u"DynPipe0_LastTabelle_Text1", 1), u"more");
  EXPECT_EQ(pipe0.value(u"DynPipe0_NotInTheTemplate", 1), u"");
  EXPECT_EQ(placed[1].report->pipeline->value(u"DynPipe1_LastTabelle_Text1", 0), u"second");
  EXPECT_EQ(placed[2].report->pipeline->recordCount(), 1);

  // Making the report removes the clones and their pipelines, so checks through t0, t1, t2 or
  // pipe0 belong above this call. With no live pipeline left, the same image is numbered from
  // DynPipe0 again instead of going on at DynPipe3.
  lib.GetReport();
  EXPECT_TRUE(lib.Master()->Report().detail->components.empty());
  EXPECT_EQ(lib.Pipelines().LiveCount(), 0);
  ASSERT_EQ(lib.DispatchCreatePipelines(image), 0);
  EXPECT_EQ(PipelineNames(lib), (std::vector<std::u16string>{u"DynPipe0", u"DynPipe1", u"DynPipe2"}));
}

// Sends heading, group of two, heading. Each AddToContainer follows the section it moves into the
// open container, and the container itself becomes one component of the outer detail band.
TEST(PrintModules, GroupSectionsArePlacedInsideTheContainer) {
  TPrintLibrary lib;
  TPrintDLL dll("/nonexistent.so");
  TPipeDataContainer& p = dll.PipeData();
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.OpenContainer(u"Common");
  p.AddSubReport(u"Common", u"SubReport_H2");
  p.AddToContainer(nullptr);
  p.AddSubReport(u"Common", u"SubReport_Formel");
  p.AddToContainer(nullptr);
  p.CloseContainer();
  p.AddSubReport(u"Common", u"SubReport_H1");
  ASSERT_EQ(lib.DispatchCreatePipelines(Image(p.UniList())), 0);
  const auto& top = lib.Master()->Report().detail->components;
  // Heading, container, heading: the two grouped sections are counted only inside the container.
  ASSERT_EQ(top.size(), 3u);
  EXPECT_TRUE(top[1].keepTogether);
  const auto& inner = top[1].report->detail->components;
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0].userName, u"SubReport_H2");
  EXPECT_EQ(inner[0].shiftRelativeTo, u"");  // the first of a group starts at its top
  EXPECT_EQ(inner[1].shiftRelativeTo, inner[0].name);
  EXPECT_EQ(top[2].shiftRelativeTo, top[1].name);  // below the whole group
}

// Tags are given out in sequence as handlers are registered while the module is made: 31338 for
// the page break's title band, 31339 for the load table's detail band. 31340 must still be free,
// which shows that no third handler was registered.
TEST(PrintModules, BandsOfCommonGetTheirEventTags) {
  TPrintLibrary lib;
  auto* common = lib.FindModule(u"Common");
  ASSERT_TRUE(common);
  EXPECT_EQ(lib.FindModule(u"Common"), common);  // made once
  EXPECT_EQ(lib.FindModule(u"common"), nullptr);
  const Component* pb = common->FindIndexed(u"SubReport_PageBreak");
  const Component* lt = common->FindIndexed(u"SubReport_LastTabelle");
  EXPECT_EQ(pb->report->title->tag, 31338);
  EXPECT_EQ(pb->report->title->beforePrint, u"DispatchEvent");
  EXPECT_EQ(lt->report->detail->tag, 31339);
  EXPECT_EQ(lt->report->detail->beforePrint, u"DispatchEvent");
  EXPECT_TRUE(lib.Dispatcher().HasEvent(31339));
  EXPECT_FALSE(lib.Dispatcher().HasEvent(31340));
  // Every other section's title band runs the heading rule.
  EXPECT_EQ(common->FindIndexed(u"SubReport_H1")->report->title->beforePrint, u"SubReportTitleBandBeforePrint");
  // The formula picture prints at its own size.
  const Component* formula = common->FindIndexed(u"Formel_Bild");
  EXPECT_TRUE(formula->autoSize);
  EXPECT_FALSE(formula->stretch);
  EXPECT_FALSE(formula->keepAspect);
  // A handler that is missing is not registered and takes no tag.
  report::Band band;
  // The null handler leaves the band's tag at 0 and the count at the two registrations made with
  // the module.
  lib.Dispatcher().AddEvent(&band, u"BeforePrint", nullptr, common);
  EXPECT_EQ(band.tag, 0);
  EXPECT_EQ(lib.Dispatcher().CommunicatorCount(), 2);
}

// Calls the rule with hand-made events around its limit of 229000 µm. A top of exactly 229000
// still fits, 229001 does not. The limit depends on the loaded master template, so a new footer
// height there moves these numbers.
TEST(PrintModules, HeadingRuleKeepsHeadingsOffThePageBottom) {
  report::ReportTemplate master = report::LoadTemplate(MasterTemplateJson(), {});
  report::ReportTemplate child;
  report::Band title;
  title.kind = report::BandKind::Title;
  Component section;
  section.kind = report::ComponentKind::SubReport;
  // 297 mm - 50 mm - 0 mm (detail space below) - 18 mm (footer) = 229 mm.
  struct Case {
    int32_t top;
    bool keep_together;
    bool out_of_space;
  } cases[] = {{228999, false, false}, {229000, false, false}, {229001, false, true}, {260000, true, false}};
  for (const Case& c : cases) {
    // A section kept together is exempt: at 260000 it lies far below the limit and still does not
    // ask for a new page.
    section.keepTogether = c.keep_together;
    // A fresh event for each case, so that outOfSpace set by one case cannot leak into the next.
    report::BandEvent e(title, child, &section, master);
    e.reportTop = c.top;
    SubReportTitleBandBeforePrint(e);
    EXPECT_EQ(e.outOfSpace, c.out_of_space) << c.top;
  }
  // A band of the master itself has no section component, hence the nullptr. The rule then leaves
  // it alone, even at 280000, well past the limit.
  report::BandEvent main_band(title, master, nullptr, master);
  main_band.reportTop = 280000;
  SubReportTitleBandBeforePrint(main_band);
  EXPECT_FALSE(main_band.outOfSpace);
}

// Only the given separator counts as the decimal mark: "1.5" is a number with '.', but none with
// ','. Outer spaces are ignored and an exponent is read, so "1,5e2" gives 1.5 * 100 = 150. Empty
// text, a lone sign, a second separator and a value too large for a double give no number.
TEST(PrintModules, ReportNumbers) {
  struct Case {
    const char16_t* text;
    char16_t sep;
    std::optional<double> value;
  } cases[] = {{u"3,5", u',', 3.5},          {u" -12,25 ", u',', -12.25},   {u"7", u',', 7.0},
               {u"1.5", u',', std::nullopt}, {u"1.5", u'.', 1.5},           {u"1,5e2", u',', 150.0},
               {u"", u',', std::nullopt},    {u"abc", u',', std::nullopt},  {u"1,2,3", u',', std::nullopt},
               {u"-", u',', std::nullopt},   {u"1e999", u',', std::nullopt}};
  // Comparing optionals checks both things at once: whether the text was a number, and which one.
  for (const Case& c : cases) EXPECT_EQ(ParseReportNumber(c.text, c.sep), c.value);
}

}  // namespace
}  // namespace modules_test
}  // namespace velta::print
