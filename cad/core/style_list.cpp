/*
 * Owns the text styles of a document and finds them by linear search on name, handle or ID. The
 * document's CurrentStyle is a plain pointer into this list, so Clear and Delete take care of it
 * before a style is destroyed.
 */
#include "cad/core/style_list.h"

#include "cad/core/document_base.h"

namespace velta::cad {

// The ID is taken before the style is in the list; a second style constructed before this one is
// added would get the same ID.
TCAD_Style::TCAD_Style(std::u16string name, TCAD_StyleList* list)
    : Name(std::move(name)), ID(list ? list->GetLocalFree_StyleID() : 0), ParentStyleList(list) {}

// Copies ID and Handle as well, but leaves ParentStyleList alone.
void TCAD_Style::assign(const TCAD_Style& s) {
  Name = s.Name;
  Handle = s.Handle;
  ID = s.ID;
  Styleflag = s.Styleflag;
  Height = s.Height;
  WidthFactor = s.WidthFactor;
  ObliqueAngle = s.ObliqueAngle;
  TextGenerationFlag = s.TextGenerationFlag;
  LastHeight = s.LastHeight;
  PrimaryFontFileName = s.PrimaryFontFileName;
  BigFontFileName = s.BigFontFileName;
}

bool TCAD_Style::IsStyleUsed() const {
  TCAD_DocumentBase* doc = ParentStyleList ? ParentStyleList->Document() : nullptr;
  return doc != nullptr && doc->IsStyleUsedInDrawing(Name);
}

TCAD_Style* TCAD_StyleList::GetStyle(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FStyles[static_cast<size_t>(index)].get();
}

void TCAD_StyleList::Clear(bool create_standard_style) {
  // Reset first, so that the document does not point to a destroyed style.
  if (FDocument) FDocument->CurrentStyle = nullptr;
  FStyles.clear();
  if (create_standard_style) {
    TCAD_Style* s = NewStyle(u"Standard");
    if (FDocument) FDocument->CurrentStyle = s;
  }
}

int32_t TCAD_StyleList::Add(std::unique_ptr<TCAD_Style> style) {
  FStyles.push_back(std::move(style));
  return Count() - 1;
}

TCAD_Style* TCAD_StyleList::NewStyle(const std::u16string& name) {
  auto s = std::make_unique<TCAD_Style>(name, this);
  TCAD_Style* p = s.get();
  Add(std::move(s));
  return p;
}

bool TCAD_StyleList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  // The current style is located by its ID, not by its address.
  const bool current = FDocument && FDocument->CurrentStyle && index == IndexOfID(FDocument->CurrentStyle->ID);
  if (index == IndexOfName(u"Standard") || current) {
    if (FDocument) FDocument->Warn(u"Can not delete style");
    return false;
  }
  FStyles.erase(FStyles.begin() + index);
  return true;
}

int32_t TCAD_StyleList::IndexOfName(const std::u16string& name) const {
  // Runs from the end, so of several equal names the one added last is found; the other searches
  // do the same.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FStyles[static_cast<size_t>(i)]->Name == name) return i;
  }
  return -1;
}

int32_t TCAD_StyleList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FStyles[static_cast<size_t>(i)]->Handle == handle) return i;
  }
  return -1;
}

int32_t TCAD_StyleList::IndexOfID(int32_t id) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FStyles[static_cast<size_t>(i)]->ID == id) return i;
  }
  return -1;
}

// Gives the smallest unused ID, so gaps are filled: with 0, 1 and 3 taken the result is 2.
int32_t TCAD_StyleList::GetLocalFree_StyleID() const {
  int32_t id = 0;
  while (IndexOfID(id) >= 0) ++id;
  return id;
}

}  // namespace velta::cad
