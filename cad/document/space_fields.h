// The fields that a model space and a paper space share: name, handle, flag,
// base point, description and the handle of the layout object. Every change
// through a setter calls OnChange.
#pragma once

#include <cstdint>
#include <string>

#include "cad/core/scene_object.h"
#include "geometry/types.h"

namespace velta::cad {

class TCAD_SpaceFields : public CadObject {
 public:
  TNotifyEvent OnChange;

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& v);
  uint8_t Flag() const { return FFlag; }
  void SetFlag(uint8_t v);
  const geo::TPoint3D& BasePoint() const { return FBasePoint; }
  void SetBasePoint(const geo::TPoint3D& p);
  const std::u16string& Description() const { return FDescription; }
  // Changes compared ignoring case.
  void SetDescription(const std::u16string& v);
  const std::u16string& LayoutObjHandle() const { return FLayoutObjHandle; }
  void SetLayoutObjHandle(const std::u16string& v);
  // The space's handle (ModelSpaceHandle, PaperSpaceHandle).
  const std::u16string& SpaceHandle() const { return FHandle; }
  void SetSpaceHandle(const std::u16string& v);

 protected:
  void Changed();
  // Copies the shared fields; no change is reported.
  void AssignFields(const TCAD_SpaceFields& source);

  std::u16string FName, FHandle;
  uint8_t FFlag = 0;
  geo::TPoint3D FBasePoint;
  std::u16string FDescription, FLayoutObjHandle;
};

// Case-insensitive comparison of two texts (letters of the Latin-1 range
// and the plain ASCII letters).
bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b);

}  // namespace velta::cad
