/*
 * Fills report templates from decoded lists and places copies of their sections in the master
 * report. Construct indexes the components under folded names, and the later lookups by component
 * name go through that index. Static values are written into the template itself, whereas
 * CreatePipelines clones a section, gives the clone a pipeline and fills only the clone. A clone
 * takes over the template as it stands at that moment, so static values meant for a section have
 * to be assigned before it is placed. During layout the band handlers at the end mark load-table
 * values and hold back headings; CleanUp then returns the modules to their empty state.
 */
#include "Ausdruckbibliothek/library/print_module.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "Ausdruckbibliothek/library/print_library.h"
#include "objectstore/kinds.h"
#include "objectstore/structured.h"
#include "platform/files.h"
#include "platform/number_format.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "report/template_loader.h"

namespace velta::print {

using report::Band;
using report::BandKind;
using report::Component;
using report::ComponentKind;

namespace {

// Index keys and lookups both pass through here; folding only one side would make names with
// differing case unfindable.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = platform::FoldCase(c);
  return out;
}

// Every band of a report, group bands included.
std::vector<Band*> Bands(report::ReportTemplate& r) {
  // The pointers lead into the template, so they hold only while its groups vector keeps its size.
  // The order matters too: it decides which of two components with equal names enters the index.
  std::vector<Band*> out;
  for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter, BandKind::Summary})
    if (auto& b = r.band(k)) out.push_back(&*b);
  for (report::Group& g : r.groups) {
    out.push_back(&g.header);
    out.push_back(&g.footer);
  }
  return out;
}

void SetText(Component& c, const std::u16string& text) {
  // Other kinds ignore the text, so a fixed value aimed at a data-bound component does not replace
  // what it shows.
  switch (c.kind) {
    case ComponentKind::Label:
    case ComponentKind::Memo:
    case ComponentKind::RichText: c.text = text; break;
    default: break;
  }
}

// Writes one fixed value (a text or a picture property) into a component.
void WriteValue(Component& c, const store::TPropertyObject_Short* prop, const store::TUniversalObject* holder,
                int32_t id) {
  // An object without the property leaves the component as it was. A text that cannot be read
  // prints as "Error: " and the component name, which shows the place in the report instead of
  // stopping it.
  if (!prop) return;
  if (prop->PropertyKind() == store::pkText) {
    std::u16string text;
    if (!store::GetShortProp_Text(holder, id, text)) text = u"Error: " + c.name;
    SetText(c, text);
  } else if (prop->PropertyKind() == store::pkImage) {
    if (c.kind != ComponentKind::Image) return;
    const store::TPicture* picture = nullptr;
    store::GetShortProp_Image(holder, id, picture);
    c.picture = ReportPicture(picture);
  }
}

bool IsDataAware(ComponentKind k) { return report::IsDataKind(k); }

}  // namespace

std::optional<double> ParseReportNumber(std::u16string_view text, char16_t decimal_separator) {
  // The text is rewritten for std::from_chars, which knows only '.' as separator and takes no
  // leading plus. With ',' as separator, " 1,5E+3" becomes "1.5e3" and gives 1500. A thousands
  // separator is refused: "1.234,5" yields nothing.
  size_t b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  if (b == e) return std::nullopt;
  std::string ascii;
  // These flags allow one separator, none after the exponent, and an exponent only once a digit
  // has been seen.
  bool digits = false, separator = false, exponent = false;
  for (size_t i = b; i < e; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits = true;
      ascii.push_back(static_cast<char>(c));
    } else if (c == decimal_separator && !separator && !exponent) {
      separator = true;
      ascii.push_back('.');
    } else if ((c == u'+' || c == u'-') && (i == b || text[i - 1] == u'e' || text[i - 1] == u'E')) {
      if (c == u'-') ascii.push_back('-');
    } else if ((c == u'e' || c == u'E') && digits && !exponent) {
      exponent = true;
      ascii.push_back('e');
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // The end pointer catches a half-written exponent: for "5e" the parser stops after the 5. A
  // value too large for a double, such as 1e999, fails through the error code.
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// ---- TCustomPrintModule ------------------------------------------------------------

TCustomPrintModule::TCustomPrintModule(TPrintLibrary& library, report::ReportTemplate report)
    : library_(library), report_(std::move(report)) {}

// Not part of the constructor, because RegisterEvents is pure virtual here and the derived
// constructor first has to fill ignore_list_, which BuildIndex reads. The index comes first since
// the heading hook, the event lookups and the reset all walk it.
void TCustomPrintModule::Construct() {
  BuildIndex();
  // Heading hook on every section whose title band has no handler yet.
  for (const auto& [name, c] : index_order_) {
    if (c->kind != ComponentKind::SubReport || !c->report) continue;
    // The handler is given by name, which has to match the key GetReport enters in the layout
    // hooks.
    if (auto& title = c->report->title; title && title->beforePrint.empty())
      title->beforePrint = u"SubReportTitleBandBeforePrint";
  }
  RegisterEvents();
  ResetComponents();
  style_list_.StyleAll();
}

void TCustomPrintModule::AddToIndex(Component& c, bool into_subreports) {
  // Ignoring a component hides only that one; its children are still indexed below.
  const bool ignored = std::find(ignore_list_.begin(), ignore_list_.end(), c.name) != ignore_list_.end();
  if (!c.name.empty() && !ignored) {
    const std::u16string key = Fold(c.name);
    // The first component of a name wins, and names that differ only in case count as the same.
    // Both containers grow together, so index_order_ lists exactly the indexed components, in
    // template order.
    if (index_.emplace(key, &c).second) index_order_.emplace_back(c.name, &c);
  }
  for (Component& child : c.children) AddToIndex(child, into_subreports);
  if (into_subreports && c.kind == ComponentKind::SubReport && c.report)
    for (Band* b : Bands(*c.report))
      for (Component& child : b->components) AddToIndex(child, true);
}

// The index keeps raw pointers into the template's component vectors. Adding or removing
// components there afterwards would leave entries dangling, so such a change needs a rebuild.
void TCustomPrintModule::BuildIndex() {
  index_.clear();
  index_order_.clear();
  for (Band* b : Bands(report_))
    for (Component& c : b->components) AddToIndex(c, true);
}

Component* TCustomPrintModule::FindIndexed(std::u16string_view name) const {
  const auto it = index_.find(Fold(name));
  return it == index_.end() ? nullptr : it->second;
}

Band* TCustomPrintModule::FindSectionBand(std::u16string_view user_name) {
  // Unlike component names, band user names are compared with case. The first match in index order
  // is returned.
  for (const auto& [name, c] : index_order_) {
    if (c->kind != ComponentKind::SubReport || !c->report) continue;
    for (Band* b : Bands(*c->report))
      if (b->userName == user_name) return b;
  }
  return nullptr;
}

void TCustomPrintModule::ResetComponents() {
  // The reset goes through the index, so components that are unnamed, ignored or second of their
  // name keep the content of the template.
  for (const auto& [name, c] : index_order_) {
    switch (c->kind) {
      case ComponentKind::Label:
      case ComponentKind::Memo:
      case ComponentKind::RichText: c->text.clear(); break;
      case ComponentKind::Image: c->picture.reset(); break;
      default: break;
    }
  }
}

// Each object names a component and carries its value as property 1. Unknown names are passed over
// and the result is still 0, so the caller cannot tell from it whether a value was placed.
int32_t TCustomPrintModule::AssignStaticValues(const store::TUniversalList* list) {
  if (!list) return -1;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const store::TUniversalObject* value = list->At(i);
    Component* c = FindIndexed(value->Name());
    if (!c) continue;
    WriteValue(*c, store::FindShortProp(value, 1), value, 1);
  }
  return 0;
}

// Works through the list in order, and each section runs through the same steps: create a
// pipeline, clone the template, append the clone to the target band, bind its data fields, then
// write its fixed values. Sections that have no template are skipped without an error code.
int32_t TCustomPrintModule::CreatePipelines(const store::TUniversalList* list, Component* container, int depth) {
  if (!list) return -2;
  TModule_Master* master = library_.Master();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const store::TUniversalObject* section = list->At(i);
    // Created before the template lookup, so an entry with an unknown name also takes a pipeline
    // from the registry.
    std::shared_ptr<TUniPipeline> pipe = library_.Pipelines().Create();
    pipe->SetUniObject(*section);
    const Component* tpl = FindIndexed(section->Name());
    if (!tpl || tpl->kind != ComponentKind::SubReport || !tpl->report) continue;

    Component clone = report::CloneComponent(*tpl);
    clone.report->pipeline = pipe;
    clone.rect.top = 0;
    clone.visible = true;
    clone.name = library_.NextCloneName(tpl->name);
    auto& target = container ? container->report->detail : master->Report().detail;
    if (!target) continue;
    Band& band = *target;
    // Each clone refers to the one before it by name, which ties its position to that neighbour:
    // the second refers to the clone ending in #1. This relies on the unique names from
    // NextCloneName. The first in the band refers to nothing.
    clone.shiftRelativeTo = band.components.empty() ? std::u16string() : band.components.back().name;
    band.components.push_back(std::move(clone));
    // The reference stays valid because nothing more is appended to this band during the pass; a
    // group's sections go into the detail band of the clone itself.
    Component& placed = band.components.back();

    if (platform::EqualsNoCase(section->Name(), u"SubReport_Container")) {
      // A group: every section inside it is placed into this clone. A group
      // holds nothing else.
      if (section->ChildList() && depth < kMaxGroupDepth)
        library_.DispatchCreatePipelines(*section->ChildList(), &placed, depth + 1);
      // Entries after a group in the same list are not read. The depth test above bounds the
      // recursion: groups at depth 0 to 7 are filled, one at depth 8 is placed but stays empty.
      break;
    }
    const store::TUniversalList* children = section->ChildList();
    // A section without children is still placed; it just has no fields or fixed values to fill.
    if (!children || children->Count() == 0) continue;

    // Fields: data components bound by user name (case ignored).
    report::ForEachComponent(*placed.report, [&](Component& c) {
      if (!IsDataAware(c.kind) || c.userName.empty()) return;
      for (int32_t k = 0; k < children->Count(); ++k) {
        const store::TUniversalObject* child = children->At(k);
        if (!platform::EqualsNoCase(child->Name(), c.userName)) continue;
        // The IDs -1 and -2 mark the key and value holders read below, so they never become
        // fields. The first child with a matching name ends the search either way; without a match
        // the component keeps the field of its template.
        if (child->ID() != -1 && child->ID() != -2) c.dataField = pipe->GetFieldName(child->Name());
        return;
      }
    });

    // Fixed values: key i names the component (user name, case kept) that
    // takes value i.
    const store::TUniversalObject* keys = children->SearchObjectByID(-1, 0, true);
    const store::TUniversalObject* values = children->SearchObjectByID(-2, 0, true);
    if (!keys || !values || !keys->ShortProps() || !values->ShortProps()) continue;
    const store::TPropertyList_Short& kp = *keys->ShortProps();
    const store::TPropertyList_Short& vp = *values->ShortProps();
    for (int32_t k = 0; k < kp.Count(); ++k) {
      // Keys and values are paired by position, and surplus keys have no effect: with three keys
      // and two values, key 2 is skipped.
      if (kp.At(k)->PropertyKind() != store::pkText || vp.Count() <= k) continue;
      std::u16string key;
      if (!store::GetShortProp_Text(keys, k, key)) continue;
      // The search covers the clone only, so one template can be placed several times with
      // different fixed values.
      Component* target_component = report::FindComponentByUserName(*placed.report, key);
      if (!target_component) continue;
      const store::TPropertyObject_Short* v = vp.At(k);
      if (v->PropertyKind() == store::pkText) {
        std::u16string text;
        if (!store::GetShortProp_Text(values, k, text)) text = u"Error: " + target_component->name;
        SetText(*target_component, text);
      } else if (v->PropertyKind() == store::pkImage && target_component->kind == ComponentKind::Image) {
        const store::TPicture* picture = nullptr;
        store::GetShortProp_Image(values, k, picture);
        target_component->picture = ReportPicture(picture);
      }
    }
  }
  return 0;
}

int32_t TCustomPrintModule::GetPictureDimensions(std::u16string_view name, int32_t& height, int32_t& width) const {
  const Component* c = FindIndexed(name);
  if (!c) return -2;
  if (c->kind != ComponentKind::Image && c->kind != ComponentKind::DataImage) return -1;
  // Without a screen source, 96 dpi is assumed in both directions.
  const auto [dpi_x, dpi_y] = library_.screenDpi ? library_.screenDpi() : std::pair<double, double>{96.0, 96.0};
  // Millimetres rounded first, then screen pixels.
  const double w_mm = platform::RoundHalfEven(c->rect.width / 1000.0);
  const double h_mm = platform::RoundHalfEven(c->rect.height / 1000.0);
  // A width of 50400 becomes 50 mm, and at 96 dpi 50 * 0.03937 * 96 = 188.976 gives 189 pixels.
  // Skipping the millimetre step would change results, here to 190.
  const int32_t h = platform::RoundToInt32(h_mm * 0.03937 * dpi_y, "picture height");
  const int32_t w = platform::RoundToInt32(w_mm * 0.03937 * dpi_x, "picture width");
  // The outputs are written only once both values are known; the error returns above leave them
  // untouched.
  height = h;
  width = w;
  return 0;
}

// Builds a Pascal unit with one string constant per indexed component, named after module and
// component. Lines end in CR LF and the text is UTF-8.
std::string TCustomPrintModule::ConstFileText(const std::u16string& unit_name) const {
  const std::string module = platform::Utf16ToUtf8(GetModuleName());
  auto line = [&](const std::u16string& component) {
    std::string name = module + "_" + platform::Utf16ToUtf8(component);
    // Padding lines up the equals signs: a name of 12 bytes gets 29 blanks. Names of 40 bytes or
    // more stay as they are.
    if (name.size() < 40) name.resize(41, ' ');
    return "  " + name + " = '" + platform::Utf16ToUtf8(component) + "';";
  };
  std::vector<std::string> subreports, texts, data_texts, others;
  // Pascal ignores case in identifiers, and the index already holds just one component per folded
  // name, so two constants cannot differ by case alone.
  for (const auto& [name, c] : index_order_) {
    switch (c->kind) {
      case ComponentKind::SubReport: subreports.push_back(line(c->name)); break;
      case ComponentKind::Memo:
      case ComponentKind::Label: texts.push_back(line(c->name)); break;
      case ComponentKind::DataMemo:
      case ComponentKind::DataText: data_texts.push_back(line(c->name)); break;
      default: others.push_back(line(c->name)); break;
    }
  }
  std::string out;
  auto add = [&](const std::string& l) { out += l + "\r\n"; };
  add("unit " + platform::Utf16ToUtf8(unit_name) + ";");
  add("");
  add("//");
  add("// Konstanten f\xC3\xBCr Komponentennamen aus der Print DLL (Modul = " + module + ")");
  add("//");
  add("");
  add("interface");
  add("");
  add("const");
  add("");
  {
    std::string name = "Module_" + module;
    if (name.size() < 40) name.resize(41, ' ');
    add("  " + name + " = '" + module + "';");
  }
  add("");
  auto group = [&](const char* title, std::vector<std::string>& lines) {
    // Sorting makes the order within a group independent of the component order in the template.
    std::sort(lines.begin(), lines.end());
    add(std::string("\t") + title);
    for (const std::string& l : lines) add(l);
    add("");
  };
  group("// SubReports", subreports);
  group("// Textkomponenten", texts);
  group("// DB Textkomponenten", data_texts);
  group("// Andere Komponenten", others);
  add("implementation");
  add("");
  add("end.");
  return out;
}

int32_t TCustomPrintModule::CreateConstFile(const std::filesystem::path& file) const {
  try {
    // Only the file named: no folder is made for it.
    if (file.empty() || file.filename().empty()) return -1;
    // A bare file name has no parent path, so the current folder is tested instead. The unit is
    // named after the file stem: Names.pas gives unit Names.
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (!std::filesystem::is_directory(folder)) return -1;
    const std::string text = ConstFileText(file.stem().u16string());
    platform::WriteFileAtomic(file, std::string_view(text));
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

void TCustomPrintModule::CleanUp() { ResetComponents(); }

// ---- TModule_Master ------------------------------------------------------------------

namespace {
report::ReportTemplate LoadEmbedded(std::string_view json) { return report::LoadTemplate(json, {}); }
}  // namespace

TModule_Master::TModule_Master(TPrintLibrary& library)
    : TCustomPrintModule(library, LoadEmbedded(MasterTemplateJson())) {
  // Being outside the index keeps these components from static values and from the reset, which is
  // why GetReport needs to set the two pictures only once.
  ignore_list_ = {u"Title_Logo", u"Header_PageNumber", u"Header_PageCount", u"Header_SeiteDummy", u"Footer_Image"};
}

int32_t TModule_Master::SetOptions(std::span<const uint8_t> image) {
  std::unique_ptr<store::TUniversalList> list = ReadListImage(image);
  if (!list) return -2;
  if (list->Count() == 0) return -1;
  // Reached only with a readable, non-empty list, so a refused image leaves the earlier options in
  // force. CleanUp does not touch them either.
  option_list_.Assign(*list);
  return 0;
}

void TModule_Master::PrepareReport() {
  if (auto& title = report_.title) {
    title->visible = true;
    title->newPage = true;
  }
  if (auto& header = report_.pageHeader) {
    header->printOnFirstPage = true;
    header->printOnLastPage = true;
  }
}

void TModule_Master::CleanUp() {
  // The detail band holds nothing but the placed section clones.
  if (report_.detail) report_.detail->components.clear();
  // The index was built before any section was placed, so it holds no pointer to the clones just
  // removed.
  TCustomPrintModule::CleanUp();
}

// ---- TModule_Common ------------------------------------------------------------------

TModule_Common::TModule_Common(TPrintLibrary& library)
    : TCustomPrintModule(library, LoadEmbedded(CommonTemplateJson())) {}

// Runs inside Construct once the index exists, since both kinds of lookup depend on it. The
// load-table handler captures this module, which created_ keeps until the library goes.
void TModule_Common::RegisterEvents() {
  if (Component* formula = FindIndexed(u"Formel_Bild")) style_list_.Add(formula, ImageStyleAction);
  library_.Dispatcher().AddEvent(
      FindSectionBand(u"PageBreak_Titleband"), u"BeforePrint", [](report::BandEvent&) {}, this);
  library_.Dispatcher().AddEvent(
      FindSectionBand(u"LastTabelle_DetailBereich"), u"BeforePrint", [this](report::BandEvent& e) { LoadTableRule(e); },
      this);
}

void TModule_Common::CleanUp() {
  TCustomPrintModule::CleanUp();
  // Every report starts its load tables afresh, so two reports of the same
  // data print alike.
  fIndex = 0;
}

void TModule_Common::LoadTableRule(report::BandEvent& e) {
  if (!e.subreport) return;
  Component* cols[3] = {e.findByUserName(u"LastTabelle_Text3"), e.findByUserName(u"LastTabelle_Text4"),
                        e.findByUserName(u"LastTabelle_Text5")};
  for (Component* c : cols)
    if (!c || c->kind != ComponentKind::DataText) return;
  // Marks from an earlier line have to go first, or a column once set bold would stay bold on the
  // lines after it.
  for (Component* c : cols) {
    c->font.bold = false;
    c->font.italic = false;
    c->font.underline = false;
  }
  // The numbers are written in the format of the user's settings.
  const char16_t sep = library_.Master()->Options().GetFormat().DecimalSeparator;
  double v[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> n = ParseReportNumber(e.displayText(*cols[i]), sep);
    if (!n) {
      // A line with an unreadable value prints unmarked but still counts, so the next line is
      // compared by magnitude.
      ++fIndex;
      return;
    }
    v[i] = *n;
  }
  // For -8, 3, 5 the first line takes the signed maximum 5 and marks the third column; any later
  // line takes 8 and marks the first.
  const double m =
      fIndex == 0 ? std::max({v[0], v[1], v[2]}) : std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
  if (v[0] != 0 && v[1] != 0 && v[2] != 0) {
    // Exact comparison works because m is one of the three values or its magnitude, not a computed
    // result. On a tie the leftmost column is marked and the loop ends, so only one is bold.
    for (int i = 0; i < 3; ++i)
      if (std::fabs(v[i]) == std::fabs(m)) {
        cols[i]->font.bold = true;
        break;
      }
  }
  ++fIndex;
}

// ---- heading rule --------------------------------------------------------------------

void SubReportTitleBandBeforePrint(report::BandEvent& e) {
  if (e.band.kind != BandKind::Title || !e.subreport || e.subreport->keepTogether) return;
  const report::ReportTemplate& m = e.mainReport;
  const int32_t space = m.paperHeight - e.reportTop;
  const int32_t limit = 50000 + (m.detail ? m.detail->spaceBelow : 0) + (m.pageFooter ? m.pageFooter->height : 0);
  // With a paper height of 297000, a footer of 15000 and no space below the detail band, the limit
  // is 65000. A heading at 240000 has 57000 left and is out of space; at 232000 exactly 65000
  // remain and it may start.
  e.outOfSpace = space < limit;
}

}  // namespace velta::print
