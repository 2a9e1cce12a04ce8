// The line-type table of a document: dash patterns in the manner of the
// DXF line-type table (positive = dash, zero = dot, negative = gap) with an
// optional embedded text per dash element. A cleared table with the
// standard set holds the five built-in types, "Continuous" first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/gl/colors.h"
#include "objectstore/numberlist.h"

namespace velta::cad {

class TCAD_DocumentBase;
class TCAD_LTypeList;

// One embedded element of a complex line type.
struct TComplexLineType {
  uint8_t Flag74 = 0;  // 1: rotation absolute; 2: the element carries a text
  double Flag46 = 0;   // scale of the text
  double Flag45 = 0;   // y offset
  double Flag44 = 0;   // x offset
  double Flag50 = 0;   // rotation in degrees
  int32_t Flag75 = 0;
  std::u16string Flag340;  // handle of the text style
  std::u16string Flag9;    // the text
  void Clear() { *this = TComplexLineType{}; }
  void Assign(const TComplexLineType& s) { *this = s; }
  // Length of the offset vector, by which the list compares elements.
  double OffsetLength() const;
};

class TComplexLineTypeList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TComplexLineType* GetItem(int32_t index) const;
  TComplexLineType* NewItem();
  int32_t Add(std::unique_ptr<TComplexLineType> item);
  void Clear() { FItems.clear(); }
  bool Delete(int32_t index);
  // The first element whose offset length equals the given one's.
  int32_t IndexOf(const TComplexLineType& value) const;
  int32_t Remove(const TComplexLineType& value);
  void Assign(const TComplexLineTypeList& source);

 private:
  std::vector<std::unique_ptr<TComplexLineType>> FItems;
};

class TLinestyle {
 public:
  TComplexLineTypeList complexelement;
  uint8_t Flag73 = 0;  // number of dash elements
  double GlobalScale = 0;
  double PatternLength = 0;
  gl::WinColor Color = 0;
  store::TDoubleList dashlength;
  void Assign(const TLinestyle& source);
};

class TCAD_LType {
 public:
  TCAD_LType(std::u16string name, TCAD_LTypeList* parent) : Parentlist(parent), Name(std::move(name)) {}

  TCAD_LTypeList* Parentlist;
  std::u16string Name;  // compared case-sensitively
  int32_t ID = 0;
  uint8_t Flag70 = 0;
  uint8_t Flag72 = 0;
  std::u16string Description;
  TLinestyle Linestyle;
  std::u16string Handle;

  // Copies name, ID, flags, description, handle and the line style.
  void assign(const TCAD_LType& source);
  bool IsLTypeUsed() const;
};

class TCAD_LTypeList {
 public:
  explicit TCAD_LTypeList(TCAD_DocumentBase* document) : FDocument(document) {}
  TCAD_LTypeList(const TCAD_LTypeList&) = delete;
  TCAD_LTypeList& operator=(const TCAD_LTypeList&) = delete;

  TCAD_DocumentBase* Document() const { return FDocument; }
  int32_t UniObjectID = -3;
  int32_t Count() const { return static_cast<int32_t>(FLTypes.size()); }
  int32_t GetCount() const { return Count(); }
  TCAD_LType* GetLType(int32_t index) const;

  // With the standard set: the built-in types, "Continuous" current.
  void Clear(bool create_standard);
  int32_t Add(std::unique_ptr<TCAD_LType> ltype);
  TCAD_LType* NewLType(const std::u16string& name);
  // Refuses "Continuous" and the current line type with the warning "Can
  // not delete LType" and false.
  bool Delete(int32_t index);
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  int32_t IndexOfID(int32_t id) const;
  TCAD_LType* GetLType_ByHandle(const std::u16string& h) const { return GetLType(IndexOfHandle(h)); }
  TCAD_LType* GetLType_ByID(int32_t id) const { return GetLType(IndexOfID(id)); }
  // Compares with the handles, as GetLType_ByHandle does.
  TCAD_LType* GetLType_ByName(const std::u16string& name) const { return GetLType_ByHandle(name); }
  int32_t GetLocalFree_LTypeID() const;
  void CreateStandardLTypes();

 private:
  TCAD_DocumentBase* FDocument;
  std::vector<std::unique_ptr<TCAD_LType>> FLTypes;
};

}  // namespace velta::cad
