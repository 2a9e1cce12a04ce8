// The list part that the model-space and the paper-space lists share: the
// object-store header values, the owned spaces, lookup by index, name
// (ignoring case) and handle, and the routing of each space's changes to the
// list's OnChange.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/scene_object.h"
#include "cad/document/space_fields.h"

namespace velta::cad {

class TCAD_DocumentBase;

template <class Space>
class TCAD_SpaceList : public CadObject {
 public:
  TNotifyEvent OnChange;
  TCAD_DocumentBase* Document = nullptr;
  int32_t UniObjectID;
  int32_t SecurityValue = 2147483647;
  int32_t SortOrder = 0;
  int16_t UpdateNr = 0;
  double LastUpdate = 0;
  uint8_t Serverinfo = 0;
  uint8_t StatusDef = 0;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  // nullptr for an index outside the list.
  Space* Items(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return FList[static_cast<size_t>(i)].get();
  }
  int32_t IndexOfName(const std::u16string& name) const {
    for (int32_t i = 0; i < Count(); ++i) {
      if (SameTextIgnoringCase(FList[static_cast<size_t>(i)]->Name(), name)) return i;
    }
    return -1;
  }
  int32_t IndexOfHandle(const std::u16string& handle) const {
    for (int32_t i = 0; i < Count(); ++i) {
      if (FList[static_cast<size_t>(i)]->SpaceHandle() == handle) return i;
    }
    return -1;
  }

 protected:
  TCAD_SpaceList(TCAD_DocumentBase* document, int32_t uni_object_id) : Document(document), UniObjectID(uni_object_id) {}

  // Copies the document and the header values.
  void AssignListFields(const TCAD_SpaceList& source) {
    Document = source.Document;
    UniObjectID = source.UniObjectID;
    LastUpdate = source.LastUpdate;
    UpdateNr = source.UpdateNr;
    Serverinfo = source.Serverinfo;
    SecurityValue = source.SecurityValue;
    SortOrder = source.SortOrder;
    StatusDef = source.StatusDef;
  }
  // A space's changes are reported as changes of the list.
  void Route(Space& s) {
    s.OnChange = [this](CadObject* sender) {
      if (OnChange) OnChange(sender);
    };
  }

  std::vector<std::unique_ptr<Space>> FList;
};

}  // namespace velta::cad
