/*
 * Keeps a document's layers in an owning vector and finds them by name, handle or ID with linear
 * searches from the end. NewLayer picks a free ID and stores the layer through Add; Assign
 * rebuilds the table with Clear and NewLayer. The document's current layer points into this table,
 * so Clear resets that pointer before the layers are freed.
 */
#include "cad/core/layer_list.h"

#include "cad/core/document_base.h"

namespace velta::cad {

void TCAD_Layer::assign(const TCAD_Layer& s) {
  Name = s.Name;
  ID = s.ID;
  Visible = s.Visible;
  ColIndex = s.ColIndex;
  LinetypeIndex = s.LinetypeIndex;
  Lay_Eigenschaften = s.Lay_Eigenschaften;
}

// A layer without a list or a document counts as unused.
bool TCAD_Layer::IsLayerUsed() const {
  TCAD_DocumentBase* doc = ParentLayerList ? ParentLayerList->Document() : nullptr;
  return doc != nullptr && doc->IsLayerUsedInDrawing(ID);
}

TCAD_Layer* TCAD_LayerList::GetLayer(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FLayers[static_cast<size_t>(index)].get();
}

void TCAD_LayerList::Clear(bool create_standard_layer) {
  if (FDocument) FDocument->CurrentLayer = nullptr;
  FLayers.clear();
  if (create_standard_layer) {
    TCAD_Layer* l = NewLayer(u"0");
    if (FDocument) FDocument->CurrentLayer = l;
  }
}

int32_t TCAD_LayerList::Add(std::unique_ptr<TCAD_Layer> layer) {
  FLayers.push_back(std::move(layer));
  return Count() - 1;
}

TCAD_Layer* TCAD_LayerList::NewLayer(const std::u16string& name) {
  auto l = std::make_unique<TCAD_Layer>(name, this);
  // Chosen before Add, since the new layer's default ID 0 would otherwise count as taken.
  l->ID = GetLocalFree_LayerID();
  TCAD_Layer* p = l.get();
  Add(std::move(l));
  return p;
}

bool TCAD_LayerList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  if (index == IndexOfName(u"0") || (FDocument && index == FDocument->GetCurrentLayerIndex())) {
    if (FDocument) FDocument->Warn(u"Can not delete layer");
    return false;
  }
  FLayers.erase(FLayers.begin() + index);
  return true;
}

int32_t TCAD_LayerList::Remove(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) Delete(i);
  // The index is returned even when Delete refuses, so it shows that the name was found, not that
  // the layer is gone.
  return i;
}

int32_t TCAD_LayerList::Remove_Empty_Layers() {
  for (size_t i = 0; i < FLayers.size();) {
    TCAD_Layer& l = *FLayers[i];
    // Without a document nothing is deleted, as there is nothing to confirm with.
    if (l.Name != u"0" && !l.IsLayerUsed() && FDocument &&
        FDocument->Confirm(u"Soll der Layer " + l.Name + u" wirklich gelöscht werden ?")) {
      FLayers.erase(FLayers.begin() + static_cast<ptrdiff_t>(i));
      continue;  // the layer that moved into this place is examined as well
    }
    ++i;
  }
  return 0;
}

int32_t TCAD_LayerList::IndexOfName(const std::u16string& name) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLayers[static_cast<size_t>(i)]->Name == name) return i;
  }
  return -1;
}

int32_t TCAD_LayerList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLayers[static_cast<size_t>(i)]->Handle == handle) return i;
  }
  return -1;
}

int32_t TCAD_LayerList::IndexOfID(int32_t id) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FLayers[static_cast<size_t>(i)]->ID == id) return i;
  }
  return -1;
}

// With IDs 0, 1 and 3 in use the loop stops at 2.
int32_t TCAD_LayerList::GetLocalFree_LayerID() const {
  int32_t id = 0;
  while (IndexOfID(id) >= 0) ++id;
  return id;
}

void TCAD_LayerList::Assign(const TCAD_LayerList* source) {
  if (source == nullptr) {
    Clear(false);
    return;
  }
  // Clearing first would empty the source itself.
  if (source == this) return;
  Clear(true);
  // The source's ID replaces the free one from NewLayer, so references by layer ID keep their
  // meaning.
  for (const auto& l : source->FLayers) NewLayer(l->Name)->assign(*l);
}

}  // namespace velta::cad
