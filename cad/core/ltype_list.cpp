/*
 * Keeps a document's line types, each with a list of dash lengths and a list of embedded elements.
 * NewLType picks a free ID and stores the entry through Add; CreateStandardLTypes uses it to fill
 * in the built-in patterns. The document's current line type points into this table, so Clear
 * resets that pointer before the entries are freed, then sets it again if the standard set is
 * wanted. Deletion and the usage test turn to the document.
 */
#include "cad/core/ltype_list.h"

#include <cmath>

#include "cad/core/document_base.h"

namespace velta::cad {

double TComplexLineType::OffsetLength() const { return std::sqrt(Flag44 * Flag44 + Flag45 * Flag45); }

TComplexLineType* TComplexLineTypeList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TComplexLineType* TComplexLineTypeList::NewItem() {
  FItems.push_back(std::make_unique<TComplexLineType>());
  return FItems.back().get();
}

int32_t TComplexLineTypeList::Add(std::unique_ptr<TComplexLineType> item) {
  FItems.push_back(std::move(item));
  return Count() - 1;
}

bool TComplexLineTypeList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  FItems.erase(FItems.begin() + index);
  return true;
}

// Elements with different offsets can match: (3, 4) and (5, 0) both have length 5. The comparison
// is exact, without a tolerance.
int32_t TComplexLineTypeList::IndexOf(const TComplexLineType& value) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[static_cast<size_t>(i)]->OffsetLength() == value.OffsetLength()) return i;
  }
  return -1;
}

// Takes out the first element of equal offset length, which need not be the one passed.
int32_t TComplexLineTypeList::Remove(const TComplexLineType& value) {
  const int32_t i = IndexOf(value);
  if (i >= 0) Delete(i);
  return i;
}

void TComplexLineTypeList::Assign(const TComplexLineTypeList& source) {
  if (&source == this) return;
  FItems.clear();
  // Each element is copied into a new object, so later edits in one list do not reach the other.
  for (const auto& e : source.FItems) FItems.push_back(std::make_unique<TComplexLineType>(*e));
}

void TLinestyle::Assign(const TLinestyle& s) {
  complexelement.Assign(s.complexelement);
  Flag73 = s.Flag73;
  GlobalScale = s.GlobalScale;
  PatternLength = s.PatternLength;
  Color = s.Color;
  dashlength.Assign(s.dashlength);
}

void TCAD_LType::assign(const TCAD_LType& s) {
  Name = s.Name;
  ID = s.ID;
  Flag70 = s.Flag70;
  Description = s.Description;
  Flag72 = s.Flag72;
  Handle = s.Handle;
  Linestyle.Assign(s.Linestyle);
}

bool TCAD_LType::IsLTypeUsed() const {
  // In an empty table the five standard types get IDs 0 to 4, and without a document they get no
  // handle. Such entries count as used without asking a document.
  if (Handle.empty() && ID < 5) return true;
  TCAD_DocumentBase* doc = Parentlist ? Parentlist->Document() : nullptr;
  return doc != nullptr && doc->IsLTypeUsedInDrawing(ID);
}

TCAD_LType* TCAD_LTypeList::GetLType(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FLTypes[static_cast<size_t>(index)].get();
}

void TCAD_LTypeList::Clear(bool create_standard) {
  if (FDocument) FDocument->CurrentLType = nullptr;
  FLTypes.clear();
  if (create_standard) {
    CreateStandardLTypes();
    // The table was just emptied and "Continuous" is created first, so it sits at index 0.
    if (FDocument) FDocument->CurrentLType = GetLType(0);
  }
}

int32_t TCAD_LTypeList::Add(std::unique_ptr<TCAD_LType> ltype) {
  FLTypes.push_back(std::move(ltype));
  return Count() - 1;
}

TCAD_LType* TCAD_LTypeList::NewLType(const std::u16string& name) {
  auto l = std::make_unique<TCAD_LType>(name, this);
  // Must precede Add: once in the list, the new entry's default ID 0 would itself count as taken.
  l->ID = GetLocalFree_LTypeID();
  TCAD_LType* p = l.get();
  Add(std::move(l));
  return p;
}

bool TCAD_LTypeList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  if (index == IndexOfName(u"Continuous") || (FDocument && index == FDocument->GetCurrentLTypeIndex())) {
    if (FDocument) FDocument->Warn(u"Can not delete LType");
    return false;
  }
  FLTypes.erase(FLTypes.begin() + index);
  return true;
}

// Searched from the end, so of several equal names the last one wins.
int32_t TCAD_LTypeList::IndexOfName(const std::u16string& name) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLTypes[static_cast<size_t>(i)]->Name == name) return i;
  }
  return -1;
}

int32_t TCAD_LTypeList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLTypes[static_cast<size_t>(i)]->Handle == handle) return i;
  }
  return -1;
}

int32_t TCAD_LTypeList::IndexOfID(int32_t id) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLTypes[static_cast<size_t>(i)]->ID == id) return i;
  }
  return -1;
}

int32_t TCAD_LTypeList::GetLocalFree_LTypeID() const {
  int32_t id = 0;
  while (IndexOfID(id) >= 0) ++id;
  return id;
}

// Appends to whatever the table holds; a call without Clear before it adds the five names again
// under new IDs.
void TCAD_LTypeList::CreateStandardLTypes() {
  struct Builtin {
    const char16_t* name;
    const char16_t* description;
    double pattern_length;
    std::vector<double> dashes;
  };
  // Each pattern length is the sum of the absolute dash values: 5 + 5 + 0 + 5 = 15 for the
  // dash-dotted line.
  const Builtin builtins[] = {
      {u"Continuous", u"Solid __________", 0, {}},
      {u"Dashed line", u"Dashed line - - - - - ", 10, {5, -5}},
      {u"Dotted line", u"Dotted line . . . . . . .", 5, {-5, 0}},
      {u"Dash-dotted line", u"Dash-dotted line - . - . - . - ", 15, {5, -5, 0, -5}},
      {u"Dash-dot-dotted line", u"Dash-dot-dotted line - . . - . .", 20, {5, -5, 0, -5, 0, -5}},
  };
  for (const Builtin& b : builtins) {
    TCAD_LType* l = NewLType(b.name);
    l->Flag70 = 0;
    l->Description = b.description;
    l->Linestyle.PatternLength = b.pattern_length;
    l->Linestyle.Flag73 = static_cast<uint8_t>(b.dashes.size());
    if (FDocument) l->Handle = FDocument->Globals().IncHandseed();
    for (double d : b.dashes) {
      l->Linestyle.dashlength.NewItem(d);
      // One blank element per dash keeps both lists equally long, so an index means the same dash
      // in each.
      l->Linestyle.complexelement.NewItem();
    }
  }
}

}  // namespace velta::cad
