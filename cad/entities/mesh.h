// The polygon mesh (kind 16), a regular grid of M x N vertices, and the
// polyface mesh (kind 15), a list of points and a list of faces indexing
// them; both keep their vertices in the polyline's vertex list.
#pragma once

#include <cstdint>

#include "cad/entities/polyline.h"

namespace velta::cad {

class TPolygon_mesh_ : public TPolyline_ {
 public:
  TPolygon_mesh_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TVertexList* vertex_list, uint8_t flag70,
                 uint8_t flag71, uint8_t flag72, uint8_t flag73, uint8_t flag74, uint8_t flag75);

  uint8_t Flag71 = 0, Flag72 = 0, Flag73 = 0, Flag74 = 0, Flag75 = 0;
  // The counts drawn: the densities of a smoothed surface, else M x N.
  int32_t MCount() const { return Flag75 != 0 ? Flag73 : Flag71; }
  int32_t NCount() const { return Flag75 != 0 ? Flag74 : Flag72; }

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  const char* ClassName() const override { return "TPolygon_mesh_"; }
};

class TPolyface_mesh_ : public TPolyline_ {
 public:
  TPolyface_mesh_(const TEntityArgs& a, const geo::TVertexList* vertex_list, double start_width, double end_width,
                  uint8_t flag70, int32_t point_count, int32_t face_count);

  int32_t PointCount() const { return FPointCount; }
  int32_t FaceCount() const { return FFaceCount; }
  const geo::TFaceList& FaceList() const { return FFaceList; }
  // Points from the first PointCount vertices, faces from the following
  // FaceCount vertices (their Flag71 .. Flag74).
  void GetVirtualPoints();
  void CalcVirtualPoints() override;

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool SaveToXML(pugi::xml_node parent, const std::u16string& name) override;
  bool LoadFromXML(pugi::xml_node node) override;
  const char* ClassName() const override { return "TPolyface_mesh_"; }

 private:
  // The three drawn corners of a face; false when an index does not name a
  // point (an invisible-edge mark counts by its magnitude).
  bool FaceTriangle(const geo::TPolyFace& f, geo::TPoint3D& a, geo::TPoint3D& b, geo::TPoint3D& c) const;

  int32_t FPointCount;
  int32_t FFaceCount;
  geo::TFaceList FFaceList;
};

}  // namespace velta::cad
