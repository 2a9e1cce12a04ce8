// The compiled-in templates against the table of their components (names,
// kinds, bands and positions as the report layout documents them).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Ausdruckbibliothek/library/print_library.h"
#include "report/report_layout.h"
#include "report/template_loader.h"
#include "report/units.h"

namespace velta::print {
namespace templates_test {
namespace {

using report::BandKind;
using report::Component;

// Checks the compiled-in Master and Common templates for layout changes nobody intended. Collect
// flattens a loaded template into Found entries, and the first test matches these against the rows
// of kRows, which come from an include file. The other tests pin section and band properties the
// table has no columns for, and lay out the master once to see that a label lands where its
// template puts it. Rows are in millimetres, while loaded templates and archives use micrometres.
struct Row {
  const char16_t* report;
  const char* band;
  const char16_t* name;
  const char* kind;
  double left, top, width, height;
};

// The entries are filled by position, so the include file must keep the order of Row's members.
const Row kRows[] = {
#include "Ausdruckbibliothek/library/tests/template_table.inc"
};

// The counterpart of Row taken from a loaded template; its rect stays in micrometres.
struct Found {
  std::u16string report;
  std::string band;
  std::u16string name;
  std::string kind;
  report::Rect rect;
};

// With group set, every kind other than GroupHeader is named "groupFooter", so the flag may be
// passed only for the two bands of a group.
std::string BandName(BandKind k, bool group) {
  if (group) return k == BandKind::GroupHeader ? "groupHeader" : "groupFooter";
  return std::string(report::BandKindName(k));
}

// Appends the components band by band, the groups last. A subreport component is not recorded
// itself; with into_subreports its own report is collected under the component's name. The nested
// call passes false, so the descent stops one level down.
void Collect(const std::u16string& report_name, const report::ReportTemplate& t, std::vector<Found>& out,
             bool into_subreports) {
  auto band = [&](const report::Band& b, bool group) {
    // A std::function because the lambda calls itself for the children of regions; a plain auto
    // variable could not be used in its own initializer.
    std::function<void(const Component&)> add = [&](const Component& c) {
      if (c.kind != report::ComponentKind::SubReport)
        out.push_back(
            {report_name, BandName(b.kind, group), c.name, std::string(report::ComponentKindName(c.kind)), c.rect});
      for (const Component& child : c.children) add(child);
      if (into_subreports && c.kind == report::ComponentKind::SubReport) Collect(c.name, *c.report, out, false);
    };
    for (const Component& c : b.components) add(c);
  };
  for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter, BandKind::Summary})
    if (const auto& b = t.band(k)) band(*b, false);
  for (const report::Group& g : t.groups) {
    band(g.header, true);
    band(g.footer, true);
  }
}

TEST(Templates, ComponentsMatchTheTable) {
  std::vector<Found> found;
  Collect(u"Master", report::LoadTemplate(MasterTemplateJson(), {}), found, false);
  Collect(u"Common", report::LoadTemplate(CommonTemplateJson(), {}), found, true);
  // The loop below goes from rows to components and would not notice a component without a row;
  // this count does.
  ASSERT_EQ(found.size(), std::size(kRows));
  // Both lists in template order; regions hold their components after them.
  std::multimap<std::pair<std::u16string, std::u16string>, const Found*> by_name;
  // The map points into found, so found must not grow from here on.
  for (const Found& f : found) by_name.emplace(std::make_pair(f.report, f.name), &f);
  for (const Row& r : kRows) {
    const std::u16string report_name = std::u16string(r.report) == u"Master" ? u"Master" : std::u16string(r.report);
    auto [lo, hi] = by_name.equal_range({report_name, r.name});
    bool match = false;
    // A report may hold several components of one name, so any of them that agrees in band, kind
    // and rectangle satisfies the row.
    for (auto it = lo; it != hi && !match; ++it) {
      const Found& f = *it->second;
      // The row's millimetres go through MmToUm first, then must be equal without tolerance: 15 mm
      // has to be 15000.
      match = f.band == r.band && f.kind == r.kind && f.rect.left == report::MmToUm(r.left) &&
              f.rect.top == report::MmToUm(r.top) && f.rect.width == report::MmToUm(r.width) &&
              f.rect.height == report::MmToUm(r.height);
    }
    EXPECT_TRUE(match) << std::string(r.name, r.name + std::char_traits<char16_t>::length(r.name)) << " in "
                       << std::string(r.report, r.report + std::char_traits<char16_t>::length(r.report));
  }
}

TEST(Templates, SectionsAndTheirBands) {
  const report::ReportTemplate common = report::LoadTemplate(CommonTemplateJson(), {});
  ASSERT_TRUE(common.detail);
  ASSERT_EQ(common.detail->components.size(), 23u);
  for (const Component& s : common.detail->components) {
    EXPECT_EQ(s.kind, report::ComponentKind::SubReport);
    EXPECT_EQ(s.rect.width, 168000);
    // Only the container is kept together. The title band's heading rule exempts such sections, so
    // setting the flag on another one would also switch that rule off for it.
    EXPECT_EQ(s.keepTogether, s.name == u"SubReport_Container");
  }
  // FindComponentByName takes a template it could change, hence the cast; the test only reads the
  // result.
  const Component* table =
      report::FindComponentByName(const_cast<report::ReportTemplate&>(common), u"SubReport_LastTabelle");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->report->detail->userName, u"LastTabelle_DetailBereich");
  EXPECT_EQ(table->report->detail->height, 5556);
  EXPECT_EQ(table->report->summary->spaceBelow, 2500);
  const Component* neu =
      report::FindComponentByName(const_cast<report::ReportTemplate&>(common), u"SubReport_EingabewerteNeu");
  ASSERT_EQ(neu->report->groups.size(), 1u);
  EXPECT_EQ(neu->report->groups[0].breakComponent, u"EingabewerteNeu_Header");
  EXPECT_TRUE(neu->report->groups[0].keepTogether);

  const report::ReportTemplate master = report::LoadTemplate(MasterTemplateJson(), {});
  EXPECT_EQ(master.passes, 2);
  // 297 mm, the full height of an A4 page: together with newPage the title band takes up the cover
  // alone.
  EXPECT_EQ(master.title->height, 297000);
  EXPECT_TRUE(master.title->newPage);
  EXPECT_EQ(master.pageHeader->height, 41275);
  EXPECT_EQ(master.pageHeader->spaceBelow, 2000);
  // These 18 mm also enter the heading rule's limit, 297 - 50 - 18 = 229 mm, so a change here
  // shifts that limit too.
  EXPECT_EQ(master.pageFooter->height, 18000);
}

TEST(Templates, CoverPrintsTheTitleAtItsPlace) {
  report::ReportTemplate master = report::LoadTemplate(MasterTemplateJson(), {});
  // Set on the loaded copy before the layout, so the item can be found by its text.
  report::FindComponentByName(master, u"Title_Ankerbemessung")->text = u"Anchor design";
  const report::Archive a = report::LayoutReport(master);
  ASSERT_FALSE(a.pages.empty());
  const report::TextItem* title = nullptr;
  for (const report::PageItem& i : a.pages[0].items)
    if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text == u"Anchor design") title = t;
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x, 15000);    // left 15 mm
  // Sizes are held in hundredths of a point.
  EXPECT_EQ(title->size, 2000);  // 20 pt
  EXPECT_TRUE(title->style & report::kTextBold);
  // The baseline lies inside the label's box (top 32.808 mm, 8.255 mm high).
  EXPECT_GT(title->baseline, 32808);
  // The box ends at 32808 + 8255 = 41063 µm; a baseline beyond that would put the text below its
  // label.
  EXPECT_LT(title->baseline, 32808 + 8255);
  // An item stores its font as an index into the archive's font list, not as a name.
  EXPECT_EQ(a.fonts[title->font], u"Liberation Sans");
}

}  // namespace
}  // namespace templates_test
}  // namespace velta::print
