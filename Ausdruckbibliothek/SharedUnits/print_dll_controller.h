// The main program's client of the report library Veltaprint.so and the
// three data containers it sends.
//
// One report: fill Options(), StaticData() and PipeData(), then SetOptions,
// AssignStaticValues, CreatePipelines and GetReport, stopping at the first
// result other than 0. Each container is sent once and freed by its send
// (also when the send fails), so the next report starts from empty ones.
//
// Lists (object-store images of version 17, unpacked, no password):
//   options:       one object "OptionsData" (id 1) with Booleans 10..14 and
//                  21 and the integer 20;
//   static values: one object per module ("Master"), its children named like
//                  the template's components with the value at short
//                  property 1 (text or picture);
//   pipe data:     per section a module object ("Common") holding the
//                  section object named like its template; the section's
//                  children are its fields (id = field number, type marker
//                  at property -1, record r at property r) and optionally
//                  "StaticKeys" (id -1) and "StaticValues" (id -2); a group
//                  kept together is a module object holding
//                  "SubReport_Container", which holds module objects.
#pragma once

#include <QFont>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ausdruckbibliothek/library/veltaprint_abi.h"
#include "objectstore/universal_list.h"
#include "platform/library.h"
#include "platform/number_format.h"

namespace velta::print {

enum class TErrorCode { ecFileNotFound, ecBadDLL, ecUnknown, ecNone };
enum class TFieldDataType { dtText, dtFormula, dtPicture, dtFormulaNew };

// Answered by the sends and calls while the library is not ready; no export
// is called then.
inline constexpr int32_t kPrintDllNotReady = -100;

// A picture as the lists carry it: PNG bytes with their resolution, stored
// as a raster picture.
store::TPicture PictureFromImage(const QImage& image);
// The formula typeset as a picture ("Arial" 10 pt unless a font is given;
// Greek letters drawn as they are), dark on white as 8-bit grey. Made once
// per formula and font and kept for the reports after.
store::TPicture FormulaPicture(const std::u16string& formel, const std::optional<QFont>& font);

class TPrintDLL;

struct TFieldDefinition {
  std::u16string FieldName;
  TFieldDataType DataType = TFieldDataType::dtText;
  store::TUniversalObject* UniObject = nullptr;  // the field's object in the list
  std::optional<QFont> FormulaFont;
};

class TReportDataContainer {
 public:
  TReportDataContainer(TPrintDLL* print_dll, std::optional<QFont> formula_font);
  virtual ~TReportDataContainer();
  TReportDataContainer(const TReportDataContainer&) = delete;
  TReportDataContainer& operator=(const TReportDataContainer&) = delete;

  store::TUniversalList& UniList() { return *fUniList; }
  const std::u16string& CurrentModuleName() const { return fCurrentModuleName; }

  // A top-level object of that name; it becomes the current module.
  store::TUniversalObject* AddModule(const std::u16string& module_name);
  // A top-level object holding "SubReport_Container", which becomes the open
  // container.
  store::TUniversalObject* AddContainer(const std::u16string& module_name);
  store::TPicture RenderFormel(const std::u16string& formel) const;

 protected:
  int32_t FreshID() const { return fUniList->FindNextFreeID_OnlyID1(); }

  std::unique_ptr<store::TUniversalList> fUniList;
  std::optional<QFont> fFormulaFont;
  TPrintDLL* fPrintDLL;
  store::TUniversalObject* fCurrentModuleObject = nullptr;
  store::TUniversalObject* fCurrentContainer = nullptr;
  std::u16string fCurrentModuleName;
};

class TStaticDataContainer : public TReportDataContainer {
 public:
  using TReportDataContainer::TReportDataContainer;
  // Nothing without a current module.
  void AddText(const std::u16string& component_name, const std::u16string& value);
  void AddPicture(const std::u16string& component_name, const store::TPicture& picture);
  void AddPicture(const std::u16string& component_name, const QImage& picture);
};

class TPipeDataContainer : public TReportDataContainer {
 public:
  using TReportDataContainer::TReportDataContainer;
  const std::u16string& CurrentSubReportName() const { return fCurrentSubReportName; }

  store::TUniversalObject* AddSubReport(const std::u16string& module_name, const std::u16string& sub_report_name);
  // nullptr without a current module.
  store::TUniversalObject* AddSubReport(const std::u16string& sub_report_name);
  void AddField(const std::u16string& name, TFieldDataType type, std::optional<QFont> formula_font = {});
  // One record: value i goes to field i when it is a text field; surplus
  // values are ignored.
  void AddValues(const std::vector<std::u16string>& values);
  // Pictures of a picture field: picture j at id j (an empty picture for nullptr).
  void AddPictures(const std::u16string& field_name, const std::vector<const store::TPicture*>& pictures);
  void SetStaticText(const std::u16string& component_name, const std::u16string& value);
  void SetStaticPicture(const std::u16string& component_name, const store::TPicture& picture);
  void SetStaticPicture(const std::u16string& component_name, const QImage& picture);
  // The formula typeset into a picture and set as the fixed picture.
  void SetFormel(const std::u16string& component_name, const std::u16string& formel);
  void OpenContainer(const std::u16string& module_name) { AddContainer(module_name); }
  // Moves the section made last into the open container: 0 moved, -1 not
  // moved, -2 no container open (the section stays at the top level).
  int32_t AddToContainer(store::TUniversalObject* sub_report);
  void CloseContainer() { fCurrentContainer = nullptr; }

 private:
  void StaticPair();
  store::TUniversalObject* fCurrentSubReportObject = nullptr;
  store::TUniversalObject* fStaticKeyObject = nullptr;
  store::TUniversalObject* fStaticValueObject = nullptr;
  std::vector<TFieldDefinition> fCurrentFields;
  int32_t fCurrentRecordIndex = 0;
  int32_t fCurrentStaticCount = 0;
  std::u16string fCurrentSubReportName;
};

class TOptionList {
 public:
  TOptionList();
  store::TUniversalList& UniList() { return *fUniList; }
  void SetAddUnternehmensprofil(bool v);
  void SetAddKatalogseiten(bool v);
  void SetAddZulassung(bool v);
  void SetAddZertifikat(bool v);
  void SetAddSicherheitsdaten(bool v);
  void SetPrintOnLastPage(bool v);
  void SetStartPageNumber(int32_t v);
  // The number and date format of the user's settings, so that the library
  // prints the date and reads the report's numbers as they were written.
  void SetFormat(const platform::UniFormatSettings& format);

 private:
  std::unique_ptr<store::TUniversalList> fUniList;
  store::TUniversalObject* fUniObject = nullptr;
};

class TPrintDLL {
 public:
  // Loads the library by its absolute path and binds its seven exports.
  // Never throws: a missing file gives ecFileNotFound, a file that does not
  // load or lacks an export ecBadDLL, and the object stays not ready.
  explicit TPrintDLL(std::filesystem::path dll_path, std::optional<QFont> default_formula_font = {});
  ~TPrintDLL();
  TPrintDLL(const TPrintDLL&) = delete;
  TPrintDLL& operator=(const TPrintDLL&) = delete;

  bool IsReady() const { return FReady; }
  TErrorCode ErrorCode() const { return FErrorCode; }
  const std::filesystem::path& DLLPath() const { return FDLLPath; }
  // The text that describes a failed load.
  std::u16string LoadFailureText() const;

  // The containers, made on first use.
  TStaticDataContainer& StaticData();
  TPipeDataContainer& PipeData();
  TOptionList& Options();
  bool HasStaticData() const { return FStaticData != nullptr; }
  bool HasPipeData() const { return FPipeData != nullptr; }
  bool HasOptions() const { return FOptionList != nullptr; }

  // Send one container and free it: the library's result; -6 (options,
  // pipelines) or -5 (static values) when there is none to send.
  int32_t SetOptions();
  int32_t AssignStaticValues();
  int32_t CreatePipelines();
  // The report archive; the library's result.
  int32_t GetReport(std::vector<uint8_t>& archive);
  int32_t GetPictureDimensions(const std::u16string& module_name, const std::u16string& picture_name, int32_t& height,
                               int32_t& width);
  int32_t CreateConstFile(const std::u16string& module_name, const std::u16string& file_path);
  // -2 without a list; on 0 the list holds one module name per line.
  int32_t GetModuleList(std::vector<std::u16string>* module_list);

  const std::optional<QFont>& DefaultFormulaFont() const { return FDefaultFormulaFont; }

 private:
  void ClearEntryPoints();
  // Writes the list into a new stream and hands it to the export; the
  // stream is freed afterwards whatever happens.
  static int32_t SendList(store::TUniversalList& list, bool rewind, int32_t (*fn)(VeltaStream**));

  TErrorCode FErrorCode = TErrorCode::ecNone;
  platform::Library FDLLHandle;
  std::filesystem::path FDLLPath;
  std::unique_ptr<TStaticDataContainer> FStaticData;
  std::unique_ptr<TPipeDataContainer> FPipeData;
  std::unique_ptr<TOptionList> FOptionList;
  std::optional<QFont> FDefaultFormulaFont;
  VeltaGetReportFn FGetReport = nullptr;
  VeltaAssignStaticValuesFn FAssignStaticValues = nullptr;
  VeltaCreatePipelinesFn FCreatePipelines = nullptr;
  VeltaSetOptionsFn FSetOptions = nullptr;
  VeltaGetPictureDimensionsFn FGetPictureDimensions = nullptr;
  VeltaCreateConstFileFn FCreateConstFile = nullptr;
  VeltaGetModuleListFn FGetModuleList = nullptr;
  bool FReady = false;
};

}  // namespace velta::print
