// Report modules: each carries one report template and fills it. The base
// class indexes the template's components by name (case ignored), writes
// static values into them, clones section templates into the master report
// with a data pipeline each, reports picture sizes, writes the constant file
// and resets everything after a report. "Master" carries the printed report
// (cover, page header and footer around an empty detail band); "Common" the
// section templates, which are never printed themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ausdruckbibliothek/library/event_dispatcher.h"
#include "Ausdruckbibliothek/library/option_list_reader.h"
#include "objectstore/universal_list.h"
#include "report/report_template.h"

namespace velta::print {

class TPrintLibrary;

class TCustomPrintModule {
 public:
  TCustomPrintModule(TPrintLibrary& library, report::ReportTemplate report);
  virtual ~TCustomPrintModule() = default;
  TCustomPrintModule(const TCustomPrintModule&) = delete;
  TCustomPrintModule& operator=(const TCustomPrintModule&) = delete;

  virtual std::u16string GetModuleName() const = 0;

  // Runs after the whole constructor chain: builds the index, hooks the
  // heading rule to the sections' title bands, registers the events, resets
  // the components and applies the styles.
  void Construct();

  // Static values: -1 without a list, else 0.
  int32_t AssignStaticValues(const store::TUniversalList* list);
  // Places the sections of the list (inside `container` when given, else in
  // the master report): -2 without a list, else 0.
  int32_t CreatePipelines(const store::TUniversalList* list, report::Component* container, int depth);
  // Height and width of an image component in screen pixels: 0; -1 not an
  // image; -2 no such component.
  int32_t GetPictureDimensions(std::u16string_view name, int32_t& height, int32_t& width) const;
  // 0 written, -1 when the file cannot be written.
  int32_t CreateConstFile(const std::filesystem::path& file) const;
  // The constant file's text.
  std::string ConstFileText(const std::u16string& unit_name) const;
  virtual void CleanUp();

  report::ReportTemplate& Report() { return report_; }
  // The indexed component of that name (case ignored), or nullptr.
  report::Component* FindIndexed(std::u16string_view name) const;
  size_t IndexSize() const { return index_.size(); }

 protected:
  virtual void RegisterEvents() = 0;
  // Searches the bands of the template's sections for a band of that user name.
  report::Band* FindSectionBand(std::u16string_view user_name);
  void ResetComponents();

  TPrintLibrary& library_;
  report::ReportTemplate report_;
  std::vector<std::u16string> ignore_list_;  // left out of the index (and never reset)
  TStyleList style_list_;

 private:
  void BuildIndex();
  void AddToIndex(report::Component& c, bool into_subreports);
  std::map<std::u16string, report::Component*> index_;  // folded name -> component
  std::vector<std::pair<std::u16string, report::Component*>> index_order_;
};

class TModule_Master : public TCustomPrintModule {
 public:
  explicit TModule_Master(TPrintLibrary& library);
  std::u16string GetModuleName() const override { return u"Master"; }
  // Reads the options image: 0; -1 no object; -2 not a readable list image.
  int32_t SetOptions(std::span<const uint8_t> image);
  const TOptionListReader& Options() const { return option_list_; }
  // Prepares the master report for printing (cover on a page of its own,
  // page header on the first and the last page).
  void PrepareReport();
  void CleanUp() override;

 protected:
  void RegisterEvents() override {}

 private:
  TOptionListReader option_list_;
};

class TModule_Common : public TCustomPrintModule {
 public:
  explicit TModule_Common(TPrintLibrary& library);
  std::u16string GetModuleName() const override { return u"Common"; }
  void CleanUp() override;
  int32_t LoadTableLines() const { return fIndex; }

  // Bold marking of a load-table line: the largest of the three load-case
  // values (in magnitude after the first line) prints bold, unless one of
  // them is zero or not a number.
  void LoadTableRule(report::BandEvent& event);

 protected:
  void RegisterEvents() override;

 private:
  int32_t fIndex = 0;
};

// The heading rule: a section's title band (outside a group kept together)
// does not start in the lowest 50 mm of the page above the footer.
void SubReportTitleBandBeforePrint(report::BandEvent& event);

// A number as the report shows it (decimal separator of the format settings,
// optional sign and exponent); nothing when the text is no number.
std::optional<double> ParseReportNumber(std::u16string_view text, char16_t decimal_separator);

}  // namespace velta::print
