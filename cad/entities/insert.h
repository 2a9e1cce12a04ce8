// The block insert (kind 9): a block definition placed at the insertion
// point P1, scaled per axis, rotated by Angle (radians) about the extrusion
// axis and repeated as an array of Flag70 columns (spacing Flag44) and
// Flag71 rows (spacing Flag45). It draws, picks, snaps and measures only
// through the block's entities, and its own attribute entities.
#pragma once

#include <memory>

#include "cad/entities/point.h"

namespace velta::cad {

class TCAD_Block;

class TInsert_ : public TPoint_ {
 public:
  TInsert_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& scale, double rotation, double flag44,
           double flag45, uint8_t flag66, uint8_t flag70, uint8_t flag71, std::u16string block_name);
  ~TInsert_() override;

  const std::u16string& BlockName() const { return FBlockName; }
  void SetBlockName(const std::u16string& v);
  const geo::TPoint3D& Scale() const { return FScale; }
  void SetScale(const geo::TPoint3D& v);
  double Flag44() const { return FFlag44; }
  void SetFlag44(double v);
  double Flag45() const { return FFlag45; }
  void SetFlag45(double v);
  uint8_t Flag66() const { return FFlag66; }
  void SetFlag66(uint8_t v);
  uint8_t Flag70() const { return FFlag70; }
  void SetFlag70(uint8_t v);
  uint8_t Flag71() const { return FFlag71; }
  void SetFlag71(uint8_t v);
  TCAD_EntityList* AttribList() const { return FAttribList.get(); }
  void SetAttribList(std::unique_ptr<TCAD_EntityList> list) { FAttribList = std::move(list); }
  // The block, looked up by name once and kept. A missing block is looked
  // up again at the next call; a block that holds this insert, itself or
  // through the blocks it inserts, is refused, and the refusal is kept like
  // a found block. A new block name looks the block up again.
  TCAD_Block* Block();

  void SetAngle(double value) override;
  void BuildList(TRenderContextInfo&, const TParentDrawStates&) override {}
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void UpdateOCS_WCS() override;
  void init_OCS_WCS_matrix(const geo::TPoint3D& ocs_axis) override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  const char* ClassName() const override { return "TInsert_"; }

 private:
  void Changed();
  // The insert's matrix combined with the context's.
  geo::Matrix Combined(const TFangContextInfo& fci);

  std::u16string FBlockName;
  geo::TPoint3D FScale;
  TCAD_Block* FBlockPtr = nullptr;
  bool FBlockRefused = false;
  double FFlag44, FFlag45;
  uint8_t FFlag66, FFlag70, FFlag71;
  std::unique_ptr<TCAD_EntityList> FAttribList;
};

}  // namespace velta::cad
