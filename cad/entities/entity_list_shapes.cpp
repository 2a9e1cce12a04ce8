// The factory entries and add operations of the texts, polylines, faces,
// meshes and arrows.
#include "cad/entities/entity_list_shapes.h"

#include <map>

#include "cad/entities/arrow.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/mesh.h"
#include "cad/entities/polyline.h"
#include "cad/entities/text.h"

namespace velta::cad {

namespace {

// Sets just the parent list and the kind; the other fields of TEntityArgs stay as default
// construction leaves them. The add operations go through CurrentArgs instead, which also takes
// the caller's lw, lts, visibility, extrusion and thickness.
TEntityArgs Neutral(TCAD_EntityList* list, uint8_t kind) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.EntityKind = kind;
  return a;
}

}  // namespace

// Each entry maps a kind to a function that builds a bare entity for the list it is given and
// hands it back as a unique_ptr, so the caller owns it. The entries neither open a WriteBracket
// nor call AddMade; putting the entity into a list is left to whoever calls them. Assigning
// through operator[] replaces an entry that r already holds for the same kind.
void RegisterTextAndSurfaceKinds(std::map<uint8_t, TCAD_EntityList::Creator>& r) {
  // The functions stay in the map after this one returns, so they capture o by copy; a capture by
  // reference would dangle.
  const geo::TPoint3D o = geo::Origin3D;
  // The kind stands twice in each entry, as the map key and as the argument of Neutral. The two
  // must agree, or an entity asked for under one kind would carry another in its EntityKind.
  r[ekText] = [o](TCAD_EntityList* l) {
    return std::make_unique<TText_>(Neutral(l, ekText), 0, o, o, u"", u"", 0, 0, 0, 0, 0, 0);
  };
  // By position the single 1 lands on flag44; height, x_scale, flag42 and flag43 before it and
  // oblique, flag71, hor_align and flag73 after it start at 0.
  r[ekMText] = [o](TCAD_EntityList* l) {
    return std::make_unique<TMText_>(Neutral(l, ekMText), 0, o, o, u"", u"", 0, 0, 0, 0, 1, 0, 0, 0, 0);
  };
  r[ekAttrib] = [o](TCAD_EntityList* l) {
    return std::make_unique<TAttrib_>(Neutral(l, ekAttrib), 0, o, o, u"", u"", u"", 0, 0, 0, 0, 0, 0, 0, 0);
  };
  r[ekAttdef] = [o](TCAD_EntityList* l) {
    return std::make_unique<TAttdef_>(Neutral(l, ekAttdef), 0, o, o, u"", u"", u"", u"", 0, 0, 0, 0, 0, 0, 0, 0);
  };
  // The vertex list is null here, so the TPolyline_ constructor has to accept that. The two mesh
  // entries below ask the same of their constructors.
  r[ekPolyline] = [o](TCAD_EntityList* l) {
    return std::make_unique<TPolyline_>(Neutral(l, ekPolyline), o, nullptr, 0, 0, 0);
  };
  r[ekPolygonMesh] = [o](TCAD_EntityList* l) {
    return std::make_unique<TPolygon_mesh_>(Neutral(l, ekPolygonMesh), o, nullptr, 0, 0, 0, 0, 0, 0);
  };
  r[ekPolyfaceMesh] = [](TCAD_EntityList* l) {
    return std::make_unique<TPolyface_mesh_>(Neutral(l, ekPolyfaceMesh), nullptr, 0, 0, 0, 0, 0);
  };
  // All four corners start at the same point, a face without area: FaceNormal answers +Z for it
  // and DrawFace emits no triangles until the corners have been set.
  r[ek3DFace] = [o](TCAD_EntityList* l) { return std::make_unique<T3DFace_>(Neutral(l, ek3DFace), o, o, o, o, 0); };
  r[ekSolid] = [o](TCAD_EntityList* l) { return std::make_unique<TSolid_>(Neutral(l, ekSolid), o, o, o, o, 0); };
}

// Gives null for an empty text, so a caller has to check the result. Otherwise the pointer is a
// borrowed one, since the unique_ptr has been handed to AddMade.
TText_* TCAD_EntityList::AddText(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                 double thickness, double rotation, const geo::TPoint3D& start,
                                 const geo::TPoint3D& alignment, const std::u16string& text,
                                 const std::u16string& style, double height, double x_scale, double oblique,
                                 uint8_t flag71, uint8_t hor_align, uint8_t flag73) {
  // Stands before the WriteBracket, so a refused text does not open one.
  if (text.empty()) return nullptr;
  // w is built before the entity and destroyed on leaving the function, so CurrentArgs, the
  // constructor and AddMade run while it is alive, and it is also destroyed when one of them
  // throws. The add operations below that build an entity themselves keep the same order.
  WriteBracket w(*this);
  return AddMade(std::make_unique<TText_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekText), rotation,
                                          start, alignment, text, style, height, x_scale, oblique, flag71, hor_align,
                                          flag73));
}

// Has no test on the text, unlike AddText, so an empty one still goes to the constructor.
TMText_* TCAD_EntityList::AddMText(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                   double thickness, double rotation, const geo::TPoint3D& start,
                                   const geo::TPoint3D& alignment, const std::u16string& text,
                                   const std::u16string& style, double height, double x_scale, double flag42,
                                   double flag43, double flag44, double oblique, uint8_t flag71, uint8_t hor_align,
                                   uint8_t flag73) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TMText_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekMText), rotation,
                                           start, alignment, text, style, height, x_scale, flag42, flag43, flag44,
                                           oblique, flag71, hor_align, flag73));
}

TAttrib_* TCAD_EntityList::AddAttrib(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                     double thickness, double rotation, const geo::TPoint3D& start,
                                     const geo::TPoint3D& alignment, const std::u16string& text,
                                     const std::u16string& tag, const std::u16string& style, double height,
                                     double x_scale, double oblique, uint8_t flag70, uint8_t flag71, uint8_t hor_align,
                                     uint8_t flag73, uint8_t flag74) {
  WriteBracket w(*this);
  // text, tag and style have the same type and are told apart by position alone; a swapped pair
  // would still compile.
  return AddMade(std::make_unique<TAttrib_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekAttrib), rotation,
                                            start, alignment, text, tag, style, height, x_scale, oblique, flag70,
                                            flag71, hor_align, flag73, flag74));
}

TAttdef_* TCAD_EntityList::AddAttdef(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                     double thickness, double rotation, const geo::TPoint3D& start,
                                     const geo::TPoint3D& alignment, const std::u16string& text,
                                     const std::u16string& tag, const std::u16string& prompt,
                                     const std::u16string& style, double height, double x_scale, double oblique,
                                     uint8_t flag70, uint8_t flag71, uint8_t hor_align, uint8_t flag73,
                                     uint8_t flag74) {
  WriteBracket w(*this);
  // prompt goes between tag and style, which makes four strings of one type in a row.
  return AddMade(std::make_unique<TAttdef_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekAttdef), rotation,
                                            start, alignment, text, tag, prompt, style, height, x_scale, oblique,
                                            flag70, flag71, hor_align, flag73, flag74));
}

TPolyline_* TCAD_EntityList::AddPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                         const geo::TPoint3D& p1, double thickness, const geo::TVertexList* vertices,
                                         double start_width, double end_width, uint8_t flag70) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TPolyline_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekPolyline), p1,
                                              vertices, start_width, end_width, flag70));
}

// Turns plain points into a vertex list and leaves the rest to the overload above, which opens the
// WriteBracket; none is needed here. Three points give three vertices in the same order, with only
// FP set by this code. An empty point list gives an empty vertex list, not a null one.
TPolyline_* TCAD_EntityList::AddPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                         const geo::TPoint3D& p1, double thickness, const geo::TPoint3DList& points,
                                         double start_width, double end_width, uint8_t flag70) {
  geo::TVertexList vertices;
  for (int32_t i = 0; i < points.Count(); ++i) vertices.NewItem()->FP = points[i];
  return AddPolyLine(lw, lts, visibility, extrusion, p1, thickness, &vertices, start_width, end_width, flag70);
}

TLWPolyline_* TCAD_EntityList::AddLWPolyLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                             double thickness, const geo::TPointList& points,
                                             const geo::TBulgelist* bulges, uint8_t flag70, double flag38,
                                             double flag43) {
  WriteBracket w(*this);
  // The constructor wants flag38 and flag43 before flag70, while the parameters here have flag70
  // first. The numbers convert into each other implicitly, so passing them in parameter order
  // could compile and still mix up the values.
  return AddMade(std::make_unique<TLWPolyline_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekLWPolyline),
                                                points, bulges, flag38, flag43, flag70));
}

TPolygon_mesh_* TCAD_EntityList::AddPolygon_mesh(uint8_t lw, double lts, uint8_t visibility,
                                                 const geo::TPoint3D& extrusion, const geo::TPoint3D& p1,
                                                 const geo::TVertexList* vertices, uint8_t flag70, uint8_t flag71,
                                                 uint8_t flag72, uint8_t flag73, uint8_t flag74, uint8_t flag75) {
  WriteBracket w(*this);
  // There is no thickness parameter; the fixed 0 before the kind fills that place in CurrentArgs.
  return AddMade(std::make_unique<TPolygon_mesh_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekPolygonMesh), p1,
                                                  vertices, flag70, flag71, flag72, flag73, flag74, flag75));
}

TPolyface_mesh_* TCAD_EntityList::AddPolyFace_mesh(uint8_t lw, double lts, uint8_t visibility,
                                                   const geo::TPoint3D& extrusion, const geo::TVertexList* vertices,
                                                   double start_width, double end_width, int32_t flag70,
                                                   int32_t point_count, int32_t face_count) {
  WriteBracket w(*this);
  // flag70 arrives as a 32-bit number and keeps its low eight bits: 64 stays 64, while 320 (256 +
  // 64) also becomes 64. The two counts are passed on at full width, without being compared with
  // the vertex list.
  return AddMade(std::make_unique<TPolyface_mesh_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekPolyfaceMesh),
                                                   vertices, start_width, end_width, static_cast<uint8_t>(flag70),
                                                   point_count, face_count));
}

// The parameters have extrusion before visibility, the other way round from the other add
// operations, so a call cannot be copied from one of those unchanged.
T3DFace_* TCAD_EntityList::Add3DFace(uint8_t lw, double lts, const geo::TPoint3D& extrusion, uint8_t visibility,
                                     const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
                                     const geo::TPoint3D& p4, int16_t flag70) {
  WriteBracket w(*this);
  return AddMade(
      std::make_unique<T3DFace_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ek3DFace), p1, p2, p3, p4, flag70));
}

TSolid_* TCAD_EntityList::AddSolid(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& p1,
                                   const geo::TPoint3D& p2, const geo::TPoint3D& p3, const geo::TPoint3D& p4,
                                   const geo::TPoint3D& extrusion, double thickness) {
  WriteBracket w(*this);
  // The thickness is passed twice on purpose: the T3DFace_ constructor sets the one inside the
  // arguments to 0, and TSolid_ then stores the one given last. Without that last argument a solid
  // asked for with thickness 5 would come out flat.
  return AddMade(std::make_unique<TSolid_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekSolid), p1, p2, p3,
                                           p4, thickness));
}

// Gives null when the constructor, or CurrentArgs before it, throws a std::exception. AddMade has
// not been reached by then, so no half-made arrow is handed to the list, and w is still destroyed
// on the way out.
TRoundArrow_* TCAD_EntityList::AddRoundArrow(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                             int32_t segments, double start_angle, double end_angle, double radius,
                                             double radius_schaft, double radius_spitze, double length_spitze,
                                             const geo::TPoint3D& p1) {
  WriteBracket w(*this);
  std::unique_ptr<TRoundArrow_> e;
  try {
    e = std::make_unique<TRoundArrow_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekRoundArrow), segments,
                                       start_angle, end_angle, radius, radius_schaft, radius_spitze, length_spitze, p1);
  } catch (const std::exception&) {
    return nullptr;
  }
  // AddMade takes the arrow over and leaves e empty, so from here on the arrow is reached through
  // p. The notification follows only after that step.
  TRoundArrow_* p = AddMade(std::move(e));
  // The arc nodes are made by the first change notification.
  p->NotifyChange(p);
  return p;
}

// Fails in the same way as AddRoundArrow, with null for a std::exception, but sends no change
// notification of its own after adding.
TArrow_* TCAD_EntityList::AddArrow(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                   int32_t segments, double radius_schaft, double radius_spitze, double length_spitze,
                                   double length_schaft, const geo::TPoint3D& p1) {
  WriteBracket w(*this);
  std::unique_ptr<TArrow_> e;
  try {
    // length_schaft is the last of the four measures in the parameters but the first in the
    // constructor. All four are doubles, so the compiler would not notice a wrong order.
    e = std::make_unique<TArrow_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekArrow), segments, length_schaft,
                                  radius_schaft, radius_spitze, length_spitze, p1);
  } catch (const std::exception&) {
    return nullptr;
  }
  return AddMade(std::move(e));
}

}  // namespace velta::cad
