// The lightweight polyline (kind 12): a planar chain of vertices at one
// elevation, each of which may carry a bulge (a circular arc to the next
// vertex), drawn with thickness walls and caps.
#pragma once

#include <array>
#include <cstdint>

#include "cad/entities/outline_pick.h"
#include "cad/entities/polyline_xml.h"
#include "geometry/lists.h"

namespace velta::cad {

class TLWPolyline_ : public TOutlineEntity {
 public:
  // One vertex per point; bulges of the same index (all 0 without a list).
  TLWPolyline_(const TEntityArgs& a, const geo::TPointList& points, const geo::TBulgelist* bulges, double flag38,
               double flag43, int16_t flag70);

  int32_t Flag70() const { return FFlag70; }
  void SetFlag70(int32_t v);
  double Flag38() const { return FFlag38; }
  void SetFlag38(double v);
  double Flag43() const { return FFlag43; }
  void SetFlag43(double v);
  int32_t Segments() const { return FSegments; }
  void SetSegments(int32_t v);
  bool Closed() const { return (FFlag70 & 1) != 0; }
  const geo::TPointList& VirtualPoints() const { return FVirtualPoints; }
  const geo::TVertexList& VertexList() const { return FVertexList; }

  // The caller notifies when it is done adding or inserting.
  void AddPoint(const geo::TPoint3D& p, double bulge);
  // std::out_of_range for an index outside 0 .. Count; nothing changes.
  void InsertPoint(int32_t index, const geo::TPoint3D& p, double bulge);
  // std::out_of_range for an index outside the list; nothing changes.
  void DeletePoint(int32_t index);
  bool hasBulges() const;
  bool hasWidths() const;

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void UpdateOCS_WCS() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  bool SaveToXML(pugi::xml_node parent, const std::u16string& name) override;
  bool LoadFromXML(pugi::xml_node node) override;
  const char* ClassName() const override { return "TLWPolyline_"; }

  void CalcVirtualPoints();

 protected:
  const geo::TPointList& OutlinePoints() const override { return FVirtualPoints; }
  bool OutlineClosed() const override { return Closed(); }

 private:
  void DrawFilled(gl::RenderApi& api, const geo::TPointList& nodes, bool up_first);
  static void DrawOutline(gl::RenderApi& api, const geo::TPointList& nodes);
  // The values of the XML form besides the vertex list.
  std::array<PolylineXmlValue, 4> XmlValues();

  int32_t FFlag70;
  double FFlag38;
  double FFlag43;
  int32_t FSegments = 32;
  geo::TPointList FVirtualPoints;
  geo::TVertexList FVertexList;
};

}  // namespace velta::cad
