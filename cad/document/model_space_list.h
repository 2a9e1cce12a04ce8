// The model spaces of a document (exactly one, "Modellbereich") and the
// stream record in which a model space is stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/scene_object.h"
#include "geometry/types.h"
#include "platform/byte_io.h"

namespace velta::cad {

class TCAD_DocumentBase;

class TCAD_ModelSpace : public CadObject {
 public:
  static constexpr uint8_t kRecordMarker = 0x6C;  // "l"

  TNotifyEvent OnChange, OnAfterSaveToStream, OnAfterLoadFromStream, OnBeforeSaveToStream, OnBeforeLoadFromStream;

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& v);
  const std::u16string& ModelSpaceHandle() const { return FHandle; }
  void SetModelSpaceHandle(const std::u16string& v);
  uint8_t Flag() const { return FFlag; }
  void SetFlag(uint8_t v);
  const std::u16string& XRefPath() const { return FXRefPath; }
  void SetXRefPath(const std::u16string& v) { FXRefPath = v; }
  const geo::TPoint3D& BasePoint() const { return FBasePoint; }
  void SetBasePoint(const geo::TPoint3D& p);
  const std::u16string& Description() const { return FDescription; }
  // Changes compared ignoring case.
  void SetDescription(const std::u16string& v);
  const std::u16string& LayoutObjHandle() const { return FLayoutObjHandle; }
  void SetLayoutObjHandle(const std::u16string& v);

  void assign(const TCAD_ModelSpace& source);
  // The record: marker 0x6C, name, handle, layout handle, flag, base point,
  // description, reference path (string fields of the store's version).
  void SaveTo_MemoryStream(platform::ByteWriter& w, int version);
  // Reads the record after its marker; platform::ByteReadError when it ends early.
  void LoadFrom_MemoryStream(platform::ByteReader& r, int version);
  int32_t GetSaveSize() const;

 private:
  void Changed();
  std::u16string FName, FHandle;
  uint8_t FFlag = 0;
  std::u16string FXRefPath;
  geo::TPoint3D FBasePoint;
  std::u16string FDescription, FLayoutObjHandle;
};

class TCAD_ModelSpaceList : public CadObject {
 public:
  explicit TCAD_ModelSpaceList(TCAD_DocumentBase* document);
  TNotifyEvent OnChange;
  TCAD_DocumentBase* Document = nullptr;
  int32_t UniObjectID = -8;
  int32_t SecurityValue = 2147483647;
  int32_t SortOrder = 0;
  int16_t UpdateNr = 0;
  double LastUpdate = 0;
  uint8_t Serverinfo = 0;
  uint8_t StatusDef = 0;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TCAD_ModelSpace* Items(int32_t i) const;
  void CreateStandardModelSpace();
  void Clear();
  void Assign(const TCAD_ModelSpaceList& source);
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  TCAD_ModelSpace* GetModelSpace(const std::u16string& name) const { return Items(IndexOfName(name)); }
  TCAD_ModelSpace* GetModelSpace_ByHandle(const std::u16string& h) const { return Items(IndexOfHandle(h)); }
  int32_t Savesize() const;

 private:
  TCAD_ModelSpace* AddByName(const std::u16string& name);
  std::vector<std::unique_ptr<TCAD_ModelSpace>> FList;
};

// Case-insensitive comparison of two texts (letters of the Latin-1 range
// and the plain ASCII letters).
bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b);

}  // namespace velta::cad
