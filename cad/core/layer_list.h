// The layer table of a document. Entities refer to their layer by its
// table-local ID; the layer decides whether they are drawn and, for colour
// index 256 (ByLayer), their colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velta::cad {

class TCAD_DocumentBase;
class TCAD_LayerList;

class TCAD_Layer {
 public:
  TCAD_Layer(std::u16string name, TCAD_LayerList* list) : Name(std::move(name)), ParentLayerList(list) {}

  std::u16string Name;    // compared case-sensitively
  std::u16string Handle;  // document-wide hexadecimal handle
  int32_t ID = 0;
  bool Visible = true;
  uint8_t ColIndex = 7;
  int32_t LinetypeIndex = 0;
  int32_t Lay_Eigenschaften = 0;  // layer flags
  TCAD_LayerList* ParentLayerList;

  // Copies name, ID, visibility, colour, line type and flags; the handle and
  // the owner stay.
  void assign(const TCAD_Layer& source);
  bool IsLayerUsed() const;
};

class TCAD_LayerList {
 public:
  explicit TCAD_LayerList(TCAD_DocumentBase* document) : FDocument(document) {}
  TCAD_LayerList(const TCAD_LayerList&) = delete;
  TCAD_LayerList& operator=(const TCAD_LayerList&) = delete;

  TCAD_DocumentBase* Document() const { return FDocument; }
  int32_t UniObjectID = -2;
  int32_t Count() const { return static_cast<int32_t>(FLayers.size()); }
  int32_t GetCount() const { return Count(); }
  // Null outside 0 .. Count - 1.
  TCAD_Layer* GetLayer(int32_t index) const;

  // Frees every layer; with the standard set the layer "0" is made and
  // becomes the document's current layer, otherwise there is none.
  void Clear(bool create_standard_layer);
  int32_t Add(std::unique_ptr<TCAD_Layer> layer);
  TCAD_Layer* NewLayer(const std::u16string& name);
  // Refuses the layer "0" and the current layer with the warning "Can not
  // delete layer" and false; false for an index out of range.
  bool Delete(int32_t index);
  int32_t Remove(const std::u16string& name);
  // Asks for each unused layer other than "0" whether to delete it.
  int32_t Remove_Empty_Layers();

  // The last match, -1 / null when none.
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  int32_t IndexOfID(int32_t id) const;
  TCAD_Layer* GetLayer_ByName(const std::u16string& name) const { return GetLayer(IndexOfName(name)); }
  TCAD_Layer* GetLayer_ByHandle(const std::u16string& handle) const { return GetLayer(IndexOfHandle(handle)); }
  TCAD_Layer* GetLayer_ByID(int32_t id) const { return GetLayer(IndexOfID(id)); }
  // The smallest non-negative ID not in use (0 for an empty table).
  int32_t GetLocalFree_LayerID() const;
  // Null: Clear(false). Otherwise the standard layer "0" followed by copies
  // of the source's layers with their IDs.
  void Assign(const TCAD_LayerList* source);

 private:
  TCAD_DocumentBase* FDocument;
  std::vector<std::unique_ptr<TCAD_Layer>> FLayers;
};

}  // namespace velta::cad
