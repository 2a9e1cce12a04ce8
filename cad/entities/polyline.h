// The general polyline (kind 21) of the exchange format's POLYLINE: a list
// of vertices with optional curve-fit or spline-fit points and a spline
// frame, drawn with thickness walls and caps. It is also the base of the
// two mesh classes. Bulges are not tessellated for this class.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cad/entities/outline_pick.h"
#include "cad/entities/polyline_xml.h"
#include "geometry/lists.h"

namespace velta::cad {

class TPolyline_ : public TOutlineEntity {
 public:
  // Keeps a copy of the vertex list (none for null).
  TPolyline_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TVertexList* vertex_list, double start_width,
             double end_width, uint8_t flag70);

  const geo::TPoint3D& P1() const { return FP1; }
  void SetP1(const geo::TPoint3D& v);
  int32_t Flag70() const { return FFlag70; }
  void SetFlag70(int32_t v);
  double StartWidth() const { return FStartWidth; }
  void SetStartWidth(double v);
  double EndWidth() const { return FEndWidth; }
  void SetEndWidth(double v);
  bool Closed() const { return (FFlag70 & 1) != 0; }
  const geo::TVertexList& VertexList() const { return FVertexList; }
  geo::TVertexList& VertexList() { return FVertexList; }
  const geo::TPointList& VirtualPoints() const { return FVirtualPoints; }
  const geo::TPointList& SplineFramePoints() const { return Fsplfrm_pts; }
  geo::TPointList PolyPoints() const { return FVertexList.ToPointList(); }

  // Appends a vertex at p and notifies.
  void AddPoint(const geo::TPoint3D& p);
  virtual void CalcVirtualPoints();

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  bool SaveToXML(pugi::xml_node parent, const std::u16string& name) override;
  bool LoadFromXML(pugi::xml_node node) override;
  const char* ClassName() const override { return "TPolyline_"; }

 protected:
  const geo::TPointList& OutlinePoints() const override { return FVirtualPoints; }
  bool OutlineClosed() const override { return Closed(); }
  // A filled polygon of the points at height z: the pass facing +Z, the
  // pass facing -Z, or both (up pass first when up_first).
  void DrawPolygon(gl::RenderApi& api, const geo::TPointList& pts, double z, bool up, bool down);
  static void DrawStrip(gl::RenderApi& api, const geo::TPointList& pts, double z, bool use_own_z, bool back_to_first);

  geo::TPoint3D FP1;
  int32_t FFlag70;
  double FStartWidth;
  double FEndWidth;
  geo::TVertexList FVertexList;
  geo::TPointList FVirtualPoints;
  geo::TPointList Fsplfrm_pts;

 private:
  // The values of the XML form besides the vertex list.
  std::array<PolylineXmlValue, 4> XmlValues();
};

}  // namespace velta::cad
