/*
 * Routes list images to the report modules by name and turns what they gathered into one written
 * archive. Static values and sections collect in the module templates until GetReport lays out the
 * master report and clears them again. The options and the template pictures outlast that
 * clearing; placed sections, pipelines and the clone counter do not. Options have to be set before
 * GetReport, which takes the date format from them.
 */
#include "Ausdruckbibliothek/library/print_library.h"

#include <exception>
#include <string>

#include "objectstore/universal_list.h"
#include "platform/number_format.h"
#include "report/format/archive.h"
#include "report/report_layout.h"

namespace velta::print {

// A failed load and a std::exception thrown by it both end as nullptr, so callers need one test
// and answer with a result code of their own.
std::unique_ptr<store::TUniversalList> ReadListImage(std::span<const uint8_t> image) {
  if (image.empty()) return nullptr;
  auto list = std::make_unique<store::TUniversalList>();
  try {
    // The cap bounds what a packed image may unpack to.
    if (list->LoadImage(image, u"", nullptr, store::kMaxImageFileSize) != store::kLoadOk) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return list;
}

TPrintLibrary::TPrintLibrary() {
  auto master = std::make_unique<TModule_Master>(*this);
  master_ = master.get();
  // Construct calls virtual methods, so it has to wait until the object is complete; FindModule
  // keeps the same order.
  master->Construct();
  // This entry gives ModuleNames its name. FindModule meets the instance in created_ first and
  // makes no second master.
  classes_.push_back({u"Master", [](TPrintLibrary& l) -> std::unique_ptr<TCustomPrintModule> {
                        return std::make_unique<TModule_Master>(l);
                      }});
  classes_.push_back({u"Common", [](TPrintLibrary& l) -> std::unique_ptr<TCustomPrintModule> {
                        return std::make_unique<TModule_Common>(l);
                      }});
  created_.push_back(std::move(master));
}

TPrintLibrary::~TPrintLibrary() {
  // Section clones (holding the pipelines) go before the registry.
  for (auto& m : created_) m->CleanUp();
  pipelines_.FreeAll();
}

std::vector<std::u16string> TPrintLibrary::ModuleNames() const {
  std::vector<std::u16string> out;
  for (const ModuleClass& c : classes_) out.push_back(c.name);
  return out;
}

TCustomPrintModule* TPrintLibrary::FindModule(std::u16string_view name) {
  for (auto& m : created_)
    if (m->GetModuleName() == name) return m.get();
  for (const ModuleClass& c : classes_) {
    if (c.name != name) continue;
    std::unique_ptr<TCustomPrintModule> m = c.create(*this);
    m->Construct();
    // The module joins created_ only after Construct has returned, so one that throws there is not
    // found half built by a later call.
    created_.push_back(std::move(m));
    return created_.back().get();
  }
  return nullptr;
}

int32_t TPrintLibrary::SetOptions(std::span<const uint8_t> image) {
  if (!master_) return -4;
  return master_->SetOptions(image);
}

int32_t TPrintLibrary::DispatchAssignStaticValues(std::span<const uint8_t> image) {
  std::unique_ptr<store::TUniversalList> list = ReadListImage(image);
  if (!list) return -2;
  // A failing object does not stop the others, and the last non-zero code is returned: 0, -1, 0
  // gives -1. Names without a module leave the result unchanged.
  int32_t result = 0;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const store::TUniversalObject* o = list->At(i);
    TCustomPrintModule* m = FindModule(o->Name());
    if (!m) continue;
    if (const int32_t r = m->AssignStaticValues(o->ChildList()); r != 0) result = r;
  }
  return result;
}

int32_t TPrintLibrary::DispatchCreatePipelines(std::span<const uint8_t> image) {
  std::unique_ptr<store::TUniversalList> list = ReadListImage(image);
  if (!list) return -3;
  return DispatchCreatePipelines(*list, nullptr, 0);
}

int32_t TPrintLibrary::DispatchCreatePipelines(const store::TUniversalList& list, report::Component* container,
                                               int depth) {
  int32_t result = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const store::TUniversalObject* o = list.At(i);
    TCustomPrintModule* m = FindModule(o->Name());
    if (!m) continue;
    if (const int32_t r = m->CreatePipelines(o->ChildList(), container, depth); r != 0) result = r;
  }
  return result;
}

std::u16string TPrintLibrary::NextCloneName(std::u16string_view section) {
  // The counter runs across all sections: the first clone placed ends in #1 and the next in #2,
  // whatever their templates.
  const std::string n = std::to_string(++clone_count_);
  return std::u16string(section) + u"#" + std::u16string(n.begin(), n.end());
}

std::vector<uint8_t> TPrintLibrary::GetReport() {
  // The destructor runs once the return value is built, and also when the layout throws, so no
  // section of this report stays for the next.
  struct CleanUpAfter {
    TPrintLibrary& l;
    ~CleanUpAfter() { l.CleanUp(); }
  } after{*this};
  if (!pictures_set_) {
    // The template's own pictures; they are never reset.
    if (report::Component* logo = report::FindComponentByName(master_->Report(), u"Title_Logo"))
      logo->picture = SampleLogoPicture();
    if (report::Component* strip = report::FindComponentByName(master_->Report(), u"Footer_Image"))
      strip->picture = SampleFooterPicture();
    pictures_set_ = true;
  }
  master_->PrepareReport();
  report::LayoutOptions options;
  options.printDate = printDate;
  // The print date in the date format of the user's settings.
  const platform::UniFormatSettings format = master_->Options().GetFormat();
  options.formatDate = [format](double days) { return platform::FormatDate(days, format); };
  options.hooks[kDispatchEventHook] = [this](report::BandEvent& e) { dispatcher_.ExecuteEvent(e); };
  options.hooks[u"SubReportTitleBandBeforePrint"] = SubReportTitleBandBeforePrint;
  options.hooks[u"Master_HeaderBandBeforePrint"] = [](report::BandEvent&) {};
  const report::Archive archive = report::LayoutReport(master_->Report(), options);
  return report::WriteArchive(archive);
}

void TPrintLibrary::CleanUp() {
  // Clones first (they hold the pipelines), then the pipelines: every
  // report numbers its pipelines from "DynPipe0".
  for (auto& m : created_) m->CleanUp();
  pipelines_.FreeAll();
  // The clones are gone by now, so numbering can restart without two components sharing a name.
  clone_count_ = 0;
}

}  // namespace velta::print
