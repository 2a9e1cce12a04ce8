// The dimension-style table of a document: every DXF dimension variable
// under its DXF name, with defaults for metric drawings in millimetres.
// Dimensions and leaders find their style by handle; the header variables
// keep one style of their own outside any table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/dimstyle_fields.h"
#include "platform/byte_io.h"

namespace velta::store {
class TUniversalObject;
class TUniversalList;
}  // namespace velta::store

namespace velta::cad {

class TCAD_DocumentBase;
class TCAD_DimStyleList;

namespace dimstyle_detail {
using I16 = int16_t;
using F64 = double;
using TXT = std::u16string;
}  // namespace dimstyle_detail

class TCAD_DimStyle {
 public:
  // In a table: its next free ID and a new handle; without one ID -1 and
  // no handle.
  TCAD_DimStyle(std::u16string name, TCAD_DimStyleList* list);

  void FillWithDefault();
  // Copies every variable, the handle and the name; ID, flag and owner stay.
  void assign(const TCAD_DimStyle& source);
  int32_t GetSavesize() const;
  bool IsDimStyleUsed() const;
  // One short property per field of the object (texts, 16-bit integers,
  // doubles; the ID as a 32-bit integer); a missing one reads as 0 or empty.
  void SaveTo_UniObject(store::TUniversalObject& object) const;
  void LoadFrom_UniObject(const store::TUniversalObject& object);

  const std::u16string& DimStyle_Name() const { return FDimStyle_Name; }
  const std::u16string& DimStyle_Handle() const { return FDimStyle_Handle; }
  int32_t DimStyle_ID() const { return FDimStyle_ID; }
  int16_t DimStyleflag() const { return FDimStyleflag; }
  void SetDimStyle_Name(const std::u16string& v);
  void SetDimStyle_Handle(const std::u16string& v);
  void SetDimStyle_ID(int32_t v);
  void SetDimStyleflag(int16_t v);
  TCAD_DimStyleList* ParentDimStyleList() const { return FParent; }
  void SetParentDimstylelist(TCAD_DimStyleList* l) { FParent = l; }

  // One getter and one setter per variable; a setter stores only a changed
  // value and then marks the owning table changed.
#define VELTA_DIM_ACCESS(name, kind, def, id)                   \
  const dimstyle_detail::kind& name() const { return F##name; } \
  void Set##name(const dimstyle_detail::kind& v) {              \
    if (F##name == v) return;                                   \
    F##name = v;                                                \
    MarkChanged();                                              \
  }
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_ACCESS)
#undef VELTA_DIM_ACCESS

 private:
  void MarkChanged();

  std::u16string FDimStyle_Name;
  std::u16string FDimStyle_Handle;
  int32_t FDimStyle_ID = -1;
  int16_t FDimStyleflag = 0;
#define VELTA_DIM_FIELD(name, kind, def, id) dimstyle_detail::kind F##name{};
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_FIELD)
#undef VELTA_DIM_FIELD
  TCAD_DimStyleList* FParent;
};

class TCAD_DimStyleList {
 public:
  explicit TCAD_DimStyleList(TCAD_DocumentBase* document);
  ~TCAD_DimStyleList();
  TCAD_DimStyleList(const TCAD_DimStyleList&) = delete;
  TCAD_DimStyleList& operator=(const TCAD_DimStyleList&) = delete;

  TCAD_DocumentBase* doc() const { return FDocument; }
  int32_t Count() const { return static_cast<int32_t>(FDimStyles.size()); }
  int32_t UniObjectID = -10;
  double LastUpdate = 0;
  int16_t UpdateNr = 0;
  uint8_t Serverinfo = 0;
  int32_t SecurityValue = 0;
  int32_t SortOrder = 0;
  uint8_t StatusDef = 0;
  int32_t CustomStatus = 8;
  int16_t DimStylelistflag = 0;
  uint8_t Priority = 0;

  void Clear(bool create_standard_style);
  // False when a style of that name (ignoring case) exists.
  bool AddNamed(const std::u16string& name);
  // -1 when the name exists; otherwise a new entry (own ID) that takes the
  // given style's name, handle and variables.
  int32_t Add(const TCAD_DimStyle& style);
  int32_t NewDimStyle(const std::u16string& name);
  TCAD_DimStyle* NewDimStyleEx(const std::u16string& name);
  int32_t Create_Or_Find_DimStyle(const std::u16string& name);
  // False out of range, for "Standard" and for the current style.
  bool Delete(int32_t index);
  int32_t Remove(const std::u16string& name);
  void Rename(TCAD_DimStyle& style, const std::u16string& new_name);
  // First match ignoring case (names, handles); IDs exactly.
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  int32_t IndexOfID(int32_t id) const;
  TCAD_DimStyle* GetItem(int32_t index) const;
  TCAD_DimStyle* GetDimStyle(const std::u16string& name) const { return GetItem(IndexOfName(name)); }
  TCAD_DimStyle* GetDimStyle_ByName(const std::u16string& name) const { return GetItem(IndexOfName(name)); }
  TCAD_DimStyle* GetDimStyle_ByHandle(const std::u16string& h) const { return GetItem(IndexOfHandle(h)); }
  TCAD_DimStyle* GetDimStyle_ByID(int32_t id) const { return GetItem(IndexOfID(id)); }
  std::u16string GetDimStyleNameByHandle(const std::u16string& h) const;
  std::u16string GetDimStyleNameByID(int32_t id) const;
  std::u16string GetDimStyleHandleByName(const std::u16string& name) const;
  int32_t GetLocalFree_DimStyleID() const;
  int32_t GetSavesize() const;
  bool Changed() const { return (CustomStatus & 8) != 0; }
  void SetChanged(bool v);
  bool Status_Changed() const { return (StatusDef & 8) != 0; }
  bool Status_Deleted() const { return (StatusDef & 16) != 0; }
  void Assign(const TCAD_DimStyleList& source);
  // One object per style, in table order.
  void SaveTo_UniList(store::TUniversalList& list) const;
  // Clears the table, then adds the style of every object in order; a name
  // that repeats an earlier one (ignoring case) is dropped.
  void LoadFrom_UniList(const store::TUniversalList& list);
  // The styles as an object-store image, appended as one blob field.
  void SaveTo_MemoryStream(platform::ByteWriter& w) const;
  // Reads one blob field and loads the styles from it through the store's
  // checked image reader. A damaged or truncated blob ends the load quietly
  // (the table keeps what was loaded before the failure). Afterwards the
  // first style is current, or "Standard" is created when none was loaded.
  void LoadFrom_MemoryStream(platform::ByteReader& r);
  // The table from an object of the store: cleared to "Standard", the
  // object's record values taken over and, when it has short properties,
  // the priority (byte property 1) and the styles (stream property 16, a
  // blob field as SaveTo_MemoryStream writes it). Changed is False after.
  void NewFromUniList(const store::TUniversalObject& object);
  // As NewFromUniList without the clear, with both status bits cleared;
  // the short properties are read only when the object carries no server
  // information.
  void UpdateWithUniList(const store::TUniversalObject& object);

 private:
  TCAD_DocumentBase* FDocument;
  std::vector<std::unique_ptr<TCAD_DimStyle>> FDimStyles;
};

}  // namespace velta::cad
