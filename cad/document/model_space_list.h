// The model spaces of a document (exactly one, "Modellbereich") and the
// stream record in which a model space is stored.
#pragma once

#include <cstdint>
#include <string>

#include "cad/document/space_fields.h"
#include "cad/document/space_list.h"
#include "geometry/types.h"
#include "platform/byte_io.h"

namespace velta::cad {

class TCAD_DocumentBase;

class TCAD_ModelSpace : public TCAD_SpaceFields {
 public:
  static constexpr uint8_t kRecordMarker = 0x6C;  // "l"

  TNotifyEvent OnAfterSaveToStream, OnAfterLoadFromStream, OnBeforeSaveToStream, OnBeforeLoadFromStream;

  const std::u16string& ModelSpaceHandle() const { return SpaceHandle(); }
  void SetModelSpaceHandle(const std::u16string& v) { SetSpaceHandle(v); }
  const std::u16string& XRefPath() const { return FXRefPath; }
  void SetXRefPath(const std::u16string& v) { FXRefPath = v; }

  void assign(const TCAD_ModelSpace& source);
  // The record: marker 0x6C, name, handle, layout handle, flag, base point,
  // description, reference path (string fields of the store's version).
  void SaveTo_MemoryStream(platform::ByteWriter& w, int version);
  // Reads the record after its marker; platform::ByteReadError when it ends early.
  void LoadFrom_MemoryStream(platform::ByteReader& r, int version);
  int32_t GetSaveSize() const;

 private:
  std::u16string FXRefPath;
};

class TCAD_ModelSpaceList : public TCAD_SpaceList<TCAD_ModelSpace> {
 public:
  explicit TCAD_ModelSpaceList(TCAD_DocumentBase* document);

  void CreateStandardModelSpace();
  void Clear();
  void Assign(const TCAD_ModelSpaceList& source);
  TCAD_ModelSpace* GetModelSpace(const std::u16string& name) const { return Items(IndexOfName(name)); }
  TCAD_ModelSpace* GetModelSpace_ByHandle(const std::u16string& h) const { return Items(IndexOfHandle(h)); }
  int32_t Savesize() const;

 private:
  TCAD_ModelSpace* AddByName(const std::u16string& name);
};

}  // namespace velta::cad
