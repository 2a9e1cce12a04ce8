// The text-style table of a document. Styles are found by handle (for
// example by the texts of complex line types).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velta::cad {

class TCAD_DocumentBase;
class TCAD_StyleList;

class TCAD_Style {
 public:
  // Takes the table's next free ID.
  TCAD_Style(std::u16string name, TCAD_StyleList* list);

  std::u16string Name;  // compared case-sensitively
  std::u16string Handle;
  int32_t ID = 0;
  int16_t Styleflag = 0;
  double Height = 0;  // fixed text height, 0 = not fixed
  double WidthFactor = 0;
  double ObliqueAngle = 0;
  int16_t TextGenerationFlag = 0;
  double LastHeight = 0;
  std::u16string PrimaryFontFileName;
  std::u16string BigFontFileName;
  TCAD_StyleList* ParentStyleList;

  void assign(const TCAD_Style& source);
  bool IsStyleUsed() const;
};

class TCAD_StyleList {
 public:
  explicit TCAD_StyleList(TCAD_DocumentBase* document) : FDocument(document) {}
  TCAD_StyleList(const TCAD_StyleList&) = delete;
  TCAD_StyleList& operator=(const TCAD_StyleList&) = delete;

  TCAD_DocumentBase* Document() const { return FDocument; }
  int32_t UniObjectID = -5;
  int16_t Stylelistflag = 0;
  int32_t Count() const { return static_cast<int32_t>(FStyles.size()); }
  int32_t GetCount() const { return Count(); }
  TCAD_Style* GetStyle(int32_t index) const;

  void Clear(bool create_standard_style);
  int32_t Add(std::unique_ptr<TCAD_Style> style);
  TCAD_Style* NewStyle(const std::u16string& name);
  // Refuses "Standard" and the current style with the warning "Can not
  // delete style" and false.
  bool Delete(int32_t index);
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  int32_t IndexOfID(int32_t id) const;
  TCAD_Style* GetStyle_ByHandle(const std::u16string& handle) const { return GetStyle(IndexOfHandle(handle)); }
  // Compares with the handles, as GetStyle_ByHandle does.
  TCAD_Style* GetStyle_ByName(const std::u16string& name) const { return GetStyle_ByHandle(name); }
  int32_t GetLocalFree_StyleID() const;

 private:
  TCAD_DocumentBase* FDocument;
  std::vector<std::unique_ptr<TCAD_Style>> FStyles;
};

}  // namespace velta::cad
