// The base of every drawable CAD entity: the common attributes and their
// notifying setters, the object coordinate system built from the extrusion
// direction (arbitrary-axis rule), the cached world extents, the hit-test
// protocol of the pick tool, the change chain towards the owning list, the
// drawing frame around each class's BuildList (polygon mode, colour or
// material, line width, multi-pass materials) and the XML element with the
// common attributes.
//
// Entities draw only through the GL layer's interface (gl::RenderApi).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cad/core/cad_colors.h"
#include "cad/core/cad_types.h"
#include "cad/core/material_library.h"
#include "cad/core/scene_object.h"
#include "geometry/types.h"
#include "geometry/utilities.h"

namespace velta::cad {

class TCAD_EntityList;
class TCAD_DocumentBase;
class TCAD_LType;
class TCAD_Entity;

enum TEntityOption : uint8_t { eoExtentsDirty = 1, eoOCSWCSDirty = 2, eoNoLightning = 4 };
using TEntityOptions = uint8_t;

struct TMaterialInfo {
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  TGLLibMaterial* LibMaterial = nullptr;
};

// Handed by value to every hit test.
struct TFangContextInfo {
  uint8_t Fangrectwidth = 0;   // width of the pick square in pixels
  geo::coord_convert map_fn;   // CAD point through a matrix to a window pixel
  geo::pMatrix OCS = nullptr;  // transform the caller's owner adds, or null
  geo::TPoint3D* P = nullptr;  // base point of the perpendicular snap
  int32_t Tag = 0;
  TCAD_Entity* ExcludeEntity = nullptr;
};

// Accumulated over many entities.
struct TFangResult {
  geo::TPoint3D closest_vertex;
  int32_t OsModeFlag = 0;
  double Distance = 1e10;  // squared window distance of the best vertex
  std::vector<TCAD_Entity*> EList;
  TCAD_Entity* Entity = nullptr;
};

// Object-snap bits of the header variable OSMode.
enum TOsMode : int32_t {
  osEndPoint = 1,
  osMidPoint = 2,
  osCenter = 4,
  osNode = 8,
  osQuadrant = 16,
  osIntersection = 32,
  osInsertion = 64,
  osPerpendicular = 128,
};

// The extents' start values, widened by real points.
inline constexpr geo::TPoint3D kExtentsResetMax{-2147483647.0, -2147483647.0, -2147483647.0};
inline constexpr geo::TPoint3D kExtentsResetMin{2147483647.0, 2147483647.0, 2147483647.0};

// Kind codes of the entity classes.
enum TEntityKind : uint8_t {
  ekPoint = 1,
  ekLine = 2,
  ekCircle = 3,
  ekArc = 4,
  ekText = 5,
  ekAttrib = 6,
  ekAttdef = 7,
  ekEllipse = 8,
  ekInsert = 9,
  ekLWPolyline = 12,
  ek3DFace = 13,
  ekSolid = 14,
  ekPolyfaceMesh = 15,
  ekPolygonMesh = 16,
  ekMText = 17,
  ekRay = 18,
  ekSpline = 19,
  ekHatch = 20,
  ekPolyline = 21,
  ekRoundArrow = 24,
  ekArrow = 25,
  ekLight = 26,
  ekDimension = 27,
  ekViewport = 29,
  ekLeader = 31,
  ekLensFlare = 33,
  ekPlane = 34,
  ekShadowPlane = 35,
  ekSphere = 36,
  ekXLine = 37,
};

// The common constructor arguments of every entity, in the order of the
// entity constructor.
struct TEntityArgs {
  uint8_t LineWidth = 1;
  double LineTypeScale = 1.0;
  bool Visibility = true;
  geo::TPoint3D Extrusion{0, 0, 1};
  int16_t ColIndex = 0;
  int32_t LayerID = 0;
  int32_t LinetypeID = 0;
  double Thickness = 0;
  TCAD_EntityList* ParentEntityList = nullptr;
  uint8_t EntityKind = 0;
  std::u16string Entityhandle;
};

class TCAD_Entity : public TGLKRMSceneObject {
 public:
  explicit TCAD_Entity(const TEntityArgs& a);

  // Entities come and go by the thousand when a drawing is rebuilt: their
  // memory is kept per thread and size for the next entities of that size
  // (at most 32 MB per thread), instead of going back to the general heap
  // each time, whose bookkeeping for so many objects of a few sizes cost
  // more than building the entities.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  ~TCAD_Entity() override;

  // --- attributes -------------------------------------------------------
  uint8_t EntityKind() const { return FEntityKind; }
  TCAD_EntityList* ParentEntityList() const { return FParentEntityList; }
  void SetParentEntityList(TCAD_EntityList* list);
  int16_t ColIndex() const { return FColIndex; }
  void SetColIndex(int16_t v);
  int32_t LayerID() const { return FLayerID; }
  void SetLayerID(int32_t v);
  int32_t LinetypeID() const { return FLineTypID; }
  void SetLinetypeID(int32_t v);
  double LineTypeScale() const { return FLineTypScale; }
  void SetLineTypeScale(double v);
  bool Visibility() const { return FVisibility; }
  void SetVisibility(bool v);
  uint8_t LineWidth() const { return FLineWidth; }
  void SetLineWidth(uint8_t v);
  const std::u16string& Entityhandle() const { return FEntityHandle; }
  void SetEntityhandle(const std::u16string& v);
  const geo::TPoint3D& Extrusion() const { return FExtrusion; }
  void SetExtrusion(const geo::TPoint3D& v);
  int32_t ZQFlag() const { return FZQFlag; }
  void SetZQFlag(int32_t v);
  bool Choosed() const { return (FZQFlag & 0x200) != 0; }
  void SetChoosed(bool v);
  double Thickness() const { return FThickness; }
  void SetThickness(double v);
  const std::u16string& PrivateBrush() const { return FPrivateBrush; }
  void SetPrivateBrush(const std::u16string& v);
  const TMaterialInfo& MaterialInfo() const { return FMaterialInfo; }
  TEntityOptions EntitiyOptions() const { return FEntityOptions; }
  TKRMCADColor* EntityGLColor() const { return FEntityGLColor; }
  TCAD_EntityList* LTypeElist() const { return FLTypeElist.get(); }
  int32_t Tag = 0;
  int32_t Stacks = 1;
  TNotifyEvent OnChange;
  TNotifyEvent OnDataChange;
  const geo::TPoint3D& MaxExtent() const { return FMaxExtent; }
  const geo::TPoint3D& MinExtent() const { return FMinExtent; }
  pugi::xml_node EntityXMLNode() const { return FEntityXMLNode; }

  // The document of the owning list, or null.
  TCAD_DocumentBase* Document() const;

  // --- coordinate system and extents -----------------------------------
  // The object-to-world matrix, rebuilt first when dirty.
  const geo::Matrix& GetOCS_WCS();
  virtual void UpdateOCS_WCS();
  virtual void init_OCS_WCS_matrix(const geo::TPoint3D& ocs_axis);
  virtual void CalcExtents() = 0;
  void ResetExtents();
  bool IsLayerVisible() const;
  // Widens emax / emin; false (both untouched) without extents.
  bool max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin);
  void TestEntityInRect(const geo::TPoint3D& p1, const geo::TPoint3D& p2, bool only2d, bool& pmax_ok, bool& pmin_ok);
  bool IsInsideRect(const geo::TPoint3D& p1, const geo::TPoint3D& p2, bool only2d);

  // Whether the entity draws with the text style (dimension style) of that
  // name (handle); the text and dimension classes answer.
  virtual bool UsesTextStyle(const std::u16string& /*name*/) const { return false; }
  virtual bool UsesDimStyle(const std::u16string& /*handle*/) const { return false; }

  // --- hit tests ---------------------------------------------------------
  virtual void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) = 0;
  virtual bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) = 0;
  virtual bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci);
  virtual bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) = 0;
  virtual bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result);
  bool Check_closest_vertex(geo::ScreenPoint own, geo::ScreenPoint search, TFangResult& result, int32_t osmode_flag,
                            const geo::TPoint3D& the_point);
  // The combination of the object-to-world matrix and the context's matrix.
  geo::Matrix PickMatrix(const TFangContextInfo& fci);
  // The object-to-world matrix, times the list's parent matrix in a block.
  geo::Matrix WorldMatrix();
  // Whether the document's snap modes hold every bit of the mode.
  bool SnapModeOn(int32_t bit) const;

  // --- changes -----------------------------------------------------------
  virtual void Move_(const geo::TPoint3D& d);
  void NotifyChange(CadObject* sender) override;
  virtual void NotifyEntityDataChange(CadObject* sender);
  virtual void EnableLightning(bool value);
  // Copies the common attributes (not kind, list, handle, line width, flags,
  // tag, stacks, extents); each class adds its own fields.
  virtual void AssignEntity(const TCAD_Entity& source);
  void DeleteLineTypeEntityList();

  // --- XML ---------------------------------------------------------------
  virtual bool SaveToXML(pugi::xml_node parent, const std::u16string& name);
  virtual bool LoadFromXML(pugi::xml_node node);

  // --- drawing frame -----------------------------------------------------
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  virtual gl::PolygonMode GetPolygonMode();
  virtual void ApplyMaterial(TRenderContextInfo& rci);
  virtual bool UnApplyMaterial(TRenderContextInfo& rci);
  virtual void ApplyLineWidth(TRenderContextInfo& rci, const TParentDrawStates& pds);
  // The palette index to draw with, or -2 for the entity's own colour.
  int32_t GetDrawColorIndex(bool& lit);
  // Whether the line type is drawn through its dash expansion.
  bool UsesLinetypeExpansion(const TCAD_LType* ltype) const;
  void DrawWithLinetype(const TCAD_LType* ltype, TRenderContextInfo& rci, const TParentDrawStates& pds);
  // Walls of thick entities; a zero-length segment draws nothing.
  virtual void DrawThickSegment(gl::RenderApi& api, const geo::TPoint3D& p1, const geo::TPoint3D& p2, bool both_sides);
  void DrawStackedThickSegment(gl::RenderApi& api, geo::TPoint3D p1, geo::TPoint3D p2, bool reversed);
  // Normal of the wall on the segment; (0, 0, 0) for a zero-length segment.
  geo::TPoint3D SegmentNormal(const geo::TPoint3D& p1, const geo::TPoint3D& p2) const;
  static double NormalizeAngle(double angle);
  const char* ClassName() const override { return "TCAD_Entity"; }

  // Expansion of an entity into the dashes of its line type, filling the
  // target list; installed by the line-type module. Without one, entities
  // draw their outline solid.
  using LinetypeExpander = std::function<void(TCAD_Entity& entity, const TCAD_LType& ltype, TCAD_EntityList& target)>;
  static void SetLinetypeExpander(LinetypeExpander expander);
  static const LinetypeExpander& GetLinetypeExpander();

 protected:
  // Sets the options bits.
  void SetOption(TEntityOption o, bool on);
  bool HasOption(TEntityOption o) const { return (FEntityOptions & o) != 0; }
  void Notify();
  // The entity's own colour as a packed colour (material or table).
  gl::WinColor OwnColor();
  void ApplyPaletteColor(TRenderContextInfo& rci, TKRMCADColor* e, bool lit);
  // Binds the document's material of the name; a name the material library
  // does not hold yet is first loaded as a picture (LoadPrivateBrushTexture).
  void BindMaterial(const std::u16string& name);
  // Adds a texture material named PrivateBrush to the document's material
  // library from a Windows bitmap: the file of that name when it exists (a
  // relative name in the document's BrushFolder, never in the working
  // folder), else the program's embedded bitmap or raw-data resource of that
  // name. Nothing is added when there is neither. A file already read under
  // another name (the same device, inode, size and modification time) lends
  // its picture. A picture that cannot be read, or that would bring the
  // library's pictures beyond its TextureBudget, raises its error
  // (platform::FileError, gl::PictureError).
  void LoadPrivateBrushTexture();

  uint8_t FEntityKind;
  TCAD_EntityList* FParentEntityList;
  int16_t FColIndex = 0;
  int32_t FLayerID;
  int32_t FLineTypID;
  double FLineTypScale;
  bool FVisibility;
  uint8_t FLineWidth;
  std::u16string FEntityHandle;
  std::unique_ptr<geo::Matrix> FOCS_WCS;
  geo::TPoint3D FExtrusion;
  int32_t FZQFlag = 0;
  std::unique_ptr<TCAD_EntityList> FLTypeElist;
  TEntityOptions FEntityOptions = eoExtentsDirty | eoOCSWCSDirty;
  TKRMCADColor* FEntityGLColor = nullptr;
  double FThickness;
  std::u16string FPrivateBrush;
  TMaterialInfo FMaterialInfo;
  geo::TPoint3D FMaxExtent = kExtentsResetMax;
  geo::TPoint3D FMinExtent = kExtentsResetMin;
  pugi::xml_node FEntityXMLNode;
  // The palette the colour entry was taken from (it outlives no document).
  TKRMCADColors* FPalette = nullptr;
};

}  // namespace velta::cad
