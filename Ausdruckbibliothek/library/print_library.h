// The state of one loaded report library: the module registry (the master
// module made at once, "Common" on first use), the event dispatcher, the live
// pipelines and the placement of sections. The exports reach the library
// only through this class; it is made on the first export and freed when the
// library is unloaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Ausdruckbibliothek/library/event_dispatcher.h"
#include "Ausdruckbibliothek/library/print_module.h"
#include "Ausdruckbibliothek/library/uni_pipeline.h"
#include "objectstore/universal_list.h"
#include "report/report_layout.h"

namespace velta::print {

// Result codes of the exports.
inline constexpr int32_t kPrintOk = 0;

// Nesting of groups deeper than this is not placed.
inline constexpr int kMaxGroupDepth = 8;

// Decodes a list image from outside input; nullptr when it is not a readable
// list image.
std::unique_ptr<store::TUniversalList> ReadListImage(std::span<const uint8_t> image);

class TPrintLibrary {
 public:
  TPrintLibrary();
  ~TPrintLibrary();
  TPrintLibrary(const TPrintLibrary&) = delete;
  TPrintLibrary& operator=(const TPrintLibrary&) = delete;

  // The module names of the module classes, in class order.
  std::vector<std::u16string> ModuleNames() const;
  // The module of that name (case matters), made on first use; nullptr when
  // no module class has that name.
  TCustomPrintModule* FindModule(std::u16string_view name);
  TModule_Master* Master() { return master_; }

  int32_t SetOptions(std::span<const uint8_t> image);
  int32_t DispatchAssignStaticValues(std::span<const uint8_t> image);
  int32_t DispatchCreatePipelines(std::span<const uint8_t> image);
  int32_t DispatchCreatePipelines(const store::TUniversalList& list, report::Component* container, int depth);
  // Lays out the master report and writes its archive; then every module is
  // cleaned up for the next report (also when the layout fails, which
  // throws).
  std::vector<uint8_t> GetReport();
  void CleanUp();

  TEventDispatcher& Dispatcher() { return dispatcher_; }
  TUniPipelineRegistry& Pipelines() { return pipelines_; }
  // A name for the next section clone, unique in the report.
  std::u16string NextCloneName(std::u16string_view section);

  // Screen resolution (horizontal, vertical) for picture sizes.
  std::function<std::pair<double, double>()> screenDpi;
  // Print date of the date fields (tests fix it); today when not set.
  std::optional<double> printDate;

 private:
  struct ModuleClass {
    std::u16string name;
    std::function<std::unique_ptr<TCustomPrintModule>(TPrintLibrary&)> create;
  };
  // Members are destroyed in reverse order: the modules (and with them the
  // section clones holding pipelines) before the pipeline registry.
  TEventDispatcher dispatcher_;
  TUniPipelineRegistry pipelines_;
  std::vector<ModuleClass> classes_;
  std::vector<std::unique_ptr<TCustomPrintModule>> created_;
  TModule_Master* master_ = nullptr;
  int clone_count_ = 0;
  bool pictures_set_ = false;
};

// The embedded template texts (JSON) of the two modules.
std::string_view MasterTemplateJson();
std::string_view CommonTemplateJson();

// The sample pictures of the master template: a logo across the top of the
// cover page and a strip along the bottom of every page. Needs a
// QGuiApplication (text).
report::PicturePtr SampleLogoPicture();
report::PicturePtr SampleFooterPicture();

}  // namespace velta::print
