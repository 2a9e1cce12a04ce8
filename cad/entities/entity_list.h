// The ordered, owning container of the entities of one owner (an object-
// tree node, a block, a space, an entity's line-type expansion) and the
// entity factory: NewItem makes an empty entity of a kind code, and the add
// operations make complete entities with the document's current colour,
// layer, line type and handle. The list draws its entities in render
// passes, combines their extents, passes their changes on to its owner,
// copies lists and reads and writes its XML element.
//
// Classes register their kind with RegisterKind; the point, line, ray and
// circle are registered here, the later classes by their own modules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cad/core/cad_types.h"
#include "cad/core/cad_view_port.h"
#include "cad/entities/cad_entity.h"
#include "geometry/lists.h"

namespace velta::cad {

class TLine_;
class TRay_;
class TCircle_;
class TPoint_;
class TArc_;
class TEllipse_;
class TXLine_;
class TCAD_LType;
class TText_;
class TMText_;
class TAttrib_;
class TAttdef_;
class TPolyline_;
class TLWPolyline_;
class TPolygon_mesh_;
class TPolyface_mesh_;
class T3DFace_;
class TSolid_;
class TArrow_;
class TRoundArrow_;
class TDimensionAligned_;
class TDimensionLinear_;
class TSpline_;
class TInsert_;
class THatch_;
class TViewport_;
class TLeader_;

enum class TEntityListType : uint8_t { eltStandard, eltBlock, eltLinetype, eltHatchlist, eltDimension, eltAttrib };

class TCAD_EntityList : public CadObject {
 public:
  TCAD_EntityList(TCAD_DocumentBase* document, TEntityListType list_type);
  ~TCAD_EntityList() override;
  TCAD_EntityList(const TCAD_EntityList&) = delete;
  TCAD_EntityList& operator=(const TCAD_EntityList&) = delete;

  int32_t accessflag() const { return FAccessflag; }
  TCAD_DocumentBase* Document() const { return FDocument; }
  TSelectDrawStyle DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(TSelectDrawStyle s);
  TEntityListType ListType = TEntityListType::eltStandard;
  int32_t BlockColInx() const { return FBlockcolinx; }
  void SetBlockColInx(int32_t v);
  TMaterialInfo BlockMaterialInfo;
  TNotifyEvent OnChange;
  int32_t ListFlag = 0;
  CadTreeNode* ParentObject() const { return FParentObject; }
  void SetParentObject(CadTreeNode* node);
  TNotifyEvent OnDataChange;
  geo::Matrix parentMatrix = geo::UnitMatrix;
  gl::WinColor BlendColor = 0x1FFFFFFF;
  uint8_t BlendIntensity = 0;

  int32_t Count() const { return static_cast<int32_t>(FEntities.size()); }
  // Null outside 0 .. Count - 1.
  TCAD_Entity* GetEntity(int32_t index) const;

  void BeginWrite() { ++FAccessflag; }
  void EndWrite() { --FAccessflag; }

  // Takes ownership, gives the entity a handle when it has none.
  bool AddEntity(std::unique_ptr<TCAD_Entity> entity);
  bool AddEntityWithParent(std::unique_ptr<TCAD_Entity> entity);
  // Removes the first occurrence; with delete_entity false the entity is
  // handed back to the caller, who owns it from then on (null when it was
  // not in the list).
  std::unique_ptr<TCAD_Entity> ExtractEntity(TCAD_Entity* entity);
  bool RemoveEntity(TCAD_Entity* entity, bool delete_entity);
  void Clear();
  // Empties the list without freeing the entities: they go to the caller.
  std::vector<std::unique_ptr<TCAD_Entity>> ClearListOnly();
  // An empty entity of a kind (null for a kind without a registered class).
  TCAD_Entity* NewItem(uint8_t kind);
  TCAD_Entity* CopyItem(const TCAD_Entity& source);
  void CopyEntityList(const TCAD_EntityList* source);
  void assign(const TCAD_EntityList* source);
  bool ReserveCapacity(uint16_t count);
  void ResetCapacity() { FEntities.shrink_to_fit(); }
  TCAD_Entity* GetEntityByHandle(const std::u16string& handle) const;
  void ChooseAll(bool choosed);
  void Move_AllEntities(const geo::TPoint3D& d);
  void ClearAllLtypeELists();

  // The document's current attributes for a new entity. Without a current
  // layer (line type) the first entry becomes current and its ID is given;
  // an empty table gives 0.
  void GetCurrentIndexValues(int16_t& col_index, int32_t& layer_id, int32_t& linetype_id,
                             std::u16string& entity_handle);

  // Add operations; visibility 0 means visible.
  TPoint_* AddPoint(double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness, double angle,
                    const geo::TPoint3D& p1);
  TLine_* AddLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                  const geo::TPoint3D& p1, const geo::TPoint3D& p2);
  TRay_* AddRay(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                const geo::TPoint3D& p1, const geo::TPoint3D& p2);
  TCircle_* AddCircle(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                      double angle, const geo::TPoint3D& p1, double radius);

  // Texts (angles in degrees; the attribute's rotation in radians). AddText
  // adds nothing and gives null for an empty text.
  TText_* AddText(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                  double rotation, const geo::TPoint3D& start, const geo::TPoint3D& alignment,
                  const std::u16string& text, const std::u16string& style, double height, double x_scale,
                  double oblique, uint8_t flag71, uint8_t hor_align, uint8_t flag73);
  TMText_* AddMText(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                    double rotation, const geo::TPoint3D& start, const geo::TPoint3D& alignment,
                    const std::u16string& text, const std::u16string& style, double height, double x_scale,
                    double flag42, double flag43, double flag44, double oblique, uint8_t flag71, uint8_t hor_align,
                    uint8_t flag73);
  TAttrib_* AddAttrib(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                      double rotation, const geo::TPoint3D& start, const geo::TPoint3D& alignment,
                      const std::u16string& text, const std::u16string& tag, const std::u16string& style, double height,
                      double x_scale, double oblique, uint8_t flag70, uint8_t flag71, uint8_t hor_align, uint8_t flag73,
                      uint8_t flag74);
  TAttdef_* AddAttdef(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                      double rotation, const geo::TPoint3D& start, const geo::TPoint3D& alignment,
                      const std::u16string& text, const std::u16string& tag, const std::u16string& prompt,
                      const std::u16string& style, double height, double x_scale, double oblique, uint8_t flag70,
                      uint8_t flag71, uint8_t hor_align, uint8_t flag73, uint8_t flag74);
  // Polylines, faces, meshes, arrows.
  TPolyline_* AddPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                          const geo::TPoint3D& p1, double thickness, const geo::TVertexList* vertices,
                          double start_width, double end_width, uint8_t flag70);
  TPolyline_* AddPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                          const geo::TPoint3D& p1, double thickness, const geo::TPoint3DList& points,
                          double start_width, double end_width, uint8_t flag70);
  TLWPolyline_* AddLWPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                              double thickness, const geo::TPointList& points, const geo::TBulgelist* bulges,
                              uint8_t flag70, double flag38, double flag43);
  TPolygon_mesh_* AddPolygon_mesh(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                  const geo::TPoint3D& p1, const geo::TVertexList* vertices, uint8_t flag70,
                                  uint8_t flag71, uint8_t flag72, uint8_t flag73, uint8_t flag74, uint8_t flag75);
  TPolyface_mesh_* AddPolyFace_mesh(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                    const geo::TVertexList* vertices, double start_width, double end_width,
                                    int32_t flag70, int32_t point_count, int32_t face_count);
  T3DFace_* Add3DFace(uint8_t lw, double lts, const geo::TPoint3D& extrusion, uint8_t visibility,
                      const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
                      const geo::TPoint3D& p4, int16_t flag70);
  TSolid_* AddSolid(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& p1, const geo::TPoint3D& p2,
                    const geo::TPoint3D& p3, const geo::TPoint3D& p4, const geo::TPoint3D& extrusion, double thickness);
  // Null when the arrow cannot be made.
  TRoundArrow_* AddRoundArrow(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                              int32_t segments, double start_angle, double end_angle, double radius,
                              double radius_schaft, double radius_spitze, double length_spitze,
                              const geo::TPoint3D& p1);
  TArrow_* AddArrow(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, int32_t segments,
                    double radius_schaft, double radius_spitze, double length_spitze, double length_schaft,
                    const geo::TPoint3D& p1);
  // Arcs keep radians; the ellipse's major axis is relative to the centre.
  TArc_* AddArc(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                double angle, double end_angle, const geo::TPoint3D& p1, double radius);
  TEllipse_* AddEllipse(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                        double angle, double end_angle, const geo::TPoint3D& p1, const geo::TPoint3D& p2, double ratio);
  TXLine_* AddXLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                    const geo::TPoint3D& p1, const geo::TPoint3D& p2);
  // The spline through its start and end tangents (control points, knots
  // or fit points are handed to the entity afterwards), the block insert by
  // block name (scale per axis, rotation in radians, an array of flag70
  // columns and flag71 rows spaced flag44 and flag45), the hatch of a named
  // pattern (solid_fill 1 fills; its loops are added afterwards), the
  // viewport and the leader (both with line width 1; the leader's points are
  // added afterwards).
  TSpline_* AddSpline(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                      const geo::TPoint3D& p3, const geo::TPoint3D& p4, uint8_t spline_flag, int32_t degree);
  TInsert_* AddInsert(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                      double rotation, const std::u16string& block_name, const geo::TPoint3D& start,
                      const geo::TPoint3D& scale, double flag44, double flag45, uint8_t flag66, uint8_t flag70,
                      uint8_t flag71);
  THatch_* AddHatch(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                    const std::u16string& name, double angle, const geo::TPoint3D& p1, uint8_t solid_fill);
  TViewport_* AddViewport(double lts, uint8_t visibility, const geo::TPoint3D& extrusion, const std::u16string& name);
  TLeader_* AddLeader(double lts, uint8_t visibility, const geo::TPoint3D& extrusion);
  // Dimensions through the line definition point and the two measured
  // points, with the current colour, layer and line type.
  TDimensionAligned_* AddDimensionAligned(const geo::TPoint3D& line_def, const geo::TPoint3D& p1,
                                          const geo::TPoint3D& p2);
  TDimensionLinear_* AddDimensionLinear(const geo::TPoint3D& line_def, const geo::TPoint3D& p1,
                                        const geo::TPoint3D& p2);

  // Drawing, extents, picking.
  void Render_Primitives(TRenderContextInfo& rci, TSelectDrawStyle draw_style, const TParentDrawStates& pds,
                         TRenderMode mode);
  bool max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin);
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result);
  bool GetEntityVisible(const TCAD_Entity* entity) const;
  uint8_t GetEntityLineWidth(const TCAD_Entity& entity, bool parent_choosed) const;
  const TCAD_LType* GetEntityLType(const TCAD_Entity& entity) const;
  // Whether an entity is drawn in the transparent pass.
  static bool IsTransparent(const TCAD_Entity& entity);

  // Change chain.
  void EntityChanged(CadObject* sender);
  void EntitiesChanged(TCAD_EntityList& other);
  void ChangeNotification(CadObject* sender);
  void DataChangeNotification(CadObject* sender);

  bool SaveToXML(pugi::xml_node parent, const std::u16string& name);
  bool LoadFromXML(pugi::xml_node node);

  // The class factory by kind code.
  using Creator = std::function<std::unique_ptr<TCAD_Entity>(TCAD_EntityList* list)>;
  static void RegisterKind(uint8_t kind, Creator creator);
  static bool KindRegistered(uint8_t kind);

  // The common arguments of an add operation with the current attributes.
  TEntityArgs CurrentArgs(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                          uint8_t kind);

 private:
  struct WriteBracket {
    explicit WriteBracket(TCAD_EntityList& l) : list(l) { list.BeginWrite(); }
    ~WriteBracket() { list.EndWrite(); }
    TCAD_EntityList& list;
  };
  TCAD_DocumentBase& RequireDocument() const;
  template <typename T>
  T* AddMade(std::unique_ptr<T> e) {
    T* p = e.get();
    AddEntity(std::move(e));
    return p;
  }

  int32_t FAccessflag = 0;
  TCAD_DocumentBase* FDocument;
  TSelectDrawStyle FDrawStyle = TSelectDrawStyle::sdNone;
  int32_t FBlockcolinx = 0;
  CadTreeNode* FParentObject = nullptr;
  std::vector<std::unique_ptr<TCAD_Entity>> FEntities;
};

}  // namespace velta::cad
