/*
 * Keeps a chain of vertices with bulges and derives from it the flat point list that drawing and
 * outline picking use. CalcVirtualPoints makes that list from the vertices, the flags and the
 * segment count, and it must run again after each change to them; NotifyChange does so before
 * passing the change on. BuildList draws the points as an outline, as filled caps or as walls,
 * depending on thickness, closure and the FZQFlag bits. The elevation is not in the points but in
 * the object matrix.
 */
#include "cad/entities/lwpolyline.h"

#include <cmath>
#include <stdexcept>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "cad/gl/tessellator.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

TLWPolyline_::TLWPolyline_(const TEntityArgs& a, const geo::TPointList& points, const geo::TBulgelist* bulges,
                           double flag38, double flag43, int16_t flag70)
    : TOutlineEntity(a), FFlag70(flag70), FFlag38(flag38), FFlag43(flag43) {
  for (size_t i = 0; i < points.size(); ++i) {
    // A missing or short bulge list leaves straight edges: with four points and two bulges, the
    // last two vertices get 0.
    const double b = bulges != nullptr && i < bulges->size() ? (*bulges)[i] : 0.0;
    FVertexList.AddPoint(points[i], b);
  }
  CalcVirtualPoints();
}

void TLWPolyline_::SetFlag70(int32_t v) {
  if (v == FFlag70) return;
  FFlag70 = v;
  Notify();
}

void TLWPolyline_::SetFlag38(double v) {
  if (v == FFlag38) return;
  FFlag38 = v;
  Notify();
}

void TLWPolyline_::SetFlag43(double v) {
  if (v == FFlag43) return;
  FFlag43 = v;
  Notify();
}

void TLWPolyline_::SetSegments(int32_t v) {
  if (v == FSegments) return;
  FSegments = v;
  Notify();
}

void TLWPolyline_::AddPoint(const geo::TPoint3D& p, double bulge) { FVertexList.AddPoint(p, bulge); }

void TLWPolyline_::InsertPoint(int32_t index, const geo::TPoint3D& p, double bulge) {
  // An index equal to Count is allowed and appends. The check comes before the vertex is made, so
  // a bad index changes nothing.
  if (index < 0 || index > FVertexList.Count()) throw std::out_of_range("polyline vertex index out of range");
  auto v = std::make_unique<geo::TZQVertex>();
  v->FP = p;
  v->FBulge = bulge;
  v->FExtrusion = geo::ZAxis3D;
  FVertexList.Insert(index, std::move(v));
}

void TLWPolyline_::DeletePoint(int32_t index) {
  if (index < 0 || index >= FVertexList.Count()) throw std::out_of_range("polyline vertex index out of range");
  // The remaining vertices are copied in order into a second list, which then replaces the old
  // one. Unlike AddPoint and InsertPoint, this method notifies by itself.
  geo::TVertexList rest;
  for (int32_t i = 0; i < FVertexList.Count(); ++i) {
    if (i == index) continue;
    auto v = std::make_unique<geo::TZQVertex>(*FVertexList.Items(i));
    rest.Insert(rest.Count(), std::move(v));
  }
  FVertexList.Assign(&rest);
  Notify();
}

bool TLWPolyline_::hasBulges() const {
  for (int32_t i = 0; i < FVertexList.Count(); ++i) {
    if (FVertexList.Items(i)->FBulge != 0) return true;
  }
  return false;
}

bool TLWPolyline_::hasWidths() const {
  for (int32_t i = 0; i < FVertexList.Count(); ++i) {
    // One positive width at either end of one vertex is enough.
    if (FVertexList.Items(i)->FStartwidth > 0 || FVertexList.Items(i)->FEndwidth > 0) return true;
  }
  return false;
}

// Rebuilds the points from scratch; an empty vertex list leaves them empty. The cut to one byte
// makes a segment count of 300 arrive as 44.
void TLWPolyline_::CalcVirtualPoints() {
  FVirtualPoints.clear();
  if (FVertexList.Count() == 0) return;
  // Only the low byte of the segment count reaches the tessellation.
  geo::BulgeVertexListToPoints(FVertexList, FFlag70, static_cast<uint8_t>(FSegments & 0xFF), FVirtualPoints);
}

void TLWPolyline_::NotifyChange(CadObject* sender) {
  // The points come first, so that whoever the base method informs already finds the new ones.
  CalcVirtualPoints();
  TCAD_Entity::NotifyChange(sender);
}

void TLWPolyline_::UpdateOCS_WCS() {
  // The base matrix must be there first, as the elevation shift is multiplied onto it.
  TCAD_Entity::UpdateOCS_WCS();
  *FOCS_WCS = geo::MatrixMultiply(geo::TranslationMatrix({0, 0, FFlag38}), *FOCS_WCS);
}

void TLWPolyline_::DrawOutline(gl::RenderApi& api, const geo::TPointList& nodes) {
  api.Begin(gl::Primitive::LineStrip);
  for (const geo::TPoint3D& p : nodes) api.Vertex(p);
  api.End();
}

void TLWPolyline_::DrawFilled(gl::RenderApi& api, const geo::TPointList& nodes, bool up_first) {
  geo::TPointList contour = nodes;
  // The tessellator gets the contour without the repeated closing point; nodes keeps it, so the
  // fallback outline still closes.
  if (contour.size() > 1 && geo::PointsEqual(contour.front(), contour.back(), 1e-10)) contour.pop_back();
  gl::Triangles t;
  try {
    // Under the odd rule, areas the outline winds around twice stay empty, such as the centre of a
    // five-pointed star drawn in one stroke.
    t = gl::Tessellate({contour}, gl::WindingRule::Odd, geo::ZAxis3D);
  } catch (const gl::TessellationError&) {
    // An outline the tessellator cannot cut is shown as its outline.
    DrawOutline(api, nodes);
    return;
  }
  const bool textured = !FPrivateBrush.empty();
  auto pass = [&](bool up) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, up ? 1 : -1);
    for (size_t i = 0; i < t.points.size(); i += 3) {
      for (int k = 0; k < 3; ++k) {
        // The downward pass reads each triangle as 2, 1, 0, so that its winding agrees with the
        // reversed normal.
        const geo::TPoint3D& p = t.points[i + (up ? k : 2 - k)];
        if (textured) api.TexCoord(p.x, p.y);
        api.Vertex(p);
      }
    }
    api.End();
  };
  // Both sides are drawn, and up_first picks the order: the bottom cap starts with its downward
  // side, the top cap with its upward side.
  pass(up_first);
  pass(!up_first);
}

void TLWPolyline_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    return;
  }
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  const bool line_mode = GetPolygonMode() == gl::PolygonMode::Line;
  // Bit 1 asks for the top cap, 2 for the bottom and 4 for the walls; 5 means top and walls. Line
  // mode switches all three off.
  const bool top = !line_mode && (FZQFlag & 1) != 0;
  const bool bottom = !line_mode && (FZQFlag & 2) != 0;
  const bool walls = !line_mode && (FZQFlag & 4) != 0;
  geo::TPointList nodes;
  for (const geo::TPoint3D& p : FVirtualPoints) nodes.push_back({p.x, p.y, 0});
  if (!nodes.empty() && Closed() && !geo::PointsEqual(nodes.front(), nodes.back(), 1e-10)) {
    // nodes may now hold one entry more than FVirtualPoints, which is why the loops below count
    // with n.
    nodes.push_back(nodes.front());
  }
  const size_t n = FVirtualPoints.size();
  // An open polyline whose ends coincide still counts as a closed outline for the caps.
  const bool open_apart = !Closed() && n > 0 && !geo::PointsEqual(FVirtualPoints.front(), FVirtualPoints.back(), 1e-10);
  if (n == 0) {
    // The matrix pushed above must be popped on this early way out too.
    api.PopMatrix();
    return;
  }
  if (FThickness != 0) {
    if (walls) {
      for (size_t j = 0; j + 1 < n; ++j) {
        DrawStackedThickSegment(api, nodes[j], nodes[j + 1], false);
        DrawStackedThickSegment(api, nodes[j], nodes[j + 1], true);
      }
      // With two points the closing edge would only retrace the first one.
      if (Closed() && n > 2) {
        DrawStackedThickSegment(api, nodes[n - 1], nodes[0], false);
        DrawStackedThickSegment(api, nodes[n - 1], nodes[0], true);
      }
    } else {
      api.Begin(gl::Primitive::Lines);
      for (const geo::TPoint3D& p : FVirtualPoints) {
        api.Vertex(p);
        api.Vertex(p.x, p.y, FThickness);
      }
      api.End();
      // Only the levels in between: thickness 10 with 4 stacks gives 2.5, 5 and 7.5. The base and
      // the top follow below.
      for (int32_t b = 1; b < Stacks; ++b) {
        api.PushMatrix();
        api.Translate(0, 0, b * FThickness / Stacks);
        DrawOutline(api, nodes);
        api.PopMatrix();
      }
    }
    if (!open_apart && n > 2) {
      if (bottom) {
        DrawFilled(api, nodes, false);
      } else {
        DrawOutline(api, nodes);
      }
      api.PushMatrix();
      api.Translate(0, 0, FThickness);
      if (top) {
        DrawFilled(api, nodes, true);
      } else {
        DrawOutline(api, nodes);
      }
      api.PopMatrix();
    }
  } else if (open_apart || n < 3 || !(top || bottom)) {
    DrawOutline(api, nodes);
  } else {
    // Without thickness both caps lie in one plane, so either bit leads to a single fill.
    DrawFilled(api, nodes, true);
  }
  api.PopMatrix();
}

void TLWPolyline_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* s = dynamic_cast<const TLWPolyline_*>(&source)) {
    FVertexList.Clear();
    FVertexList.Assign(&s->FVertexList);
    SetFlag70(s->FFlag70);
    SetFlag38(s->FFlag38);
    SetFlag43(s->FFlag43);
  }
  TCAD_Entity::AssignEntity(source);
  // The setters stay silent when the flags are equal, yet the vertices may differ, so the points
  // are rebuilt in any case.
  CalcVirtualPoints();
}

void TLWPolyline_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X - w, p.Y - w}, {p.X + w, p.Y + w})) return;
  if (FVertexList.Count() < 2) return;
  // The entity is listed before the exclusion test, so an excluded polyline appears in EList but
  // offers no snap points.
  result.EList.push_back(this);
  if (fci.ExcludeEntity == this) return;
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  const int32_t count = FVertexList.Count();
  if (SnapModeOn(osEndPoint)) {
    // These are the real vertices, not the virtual points, so the steps of a tessellated arc are
    // no snap targets.
    for (int32_t i = 0; i < count; ++i) offer(FVertexList.Items(i)->FP, osEndPoint);
  }
  if (SnapModeOn(osMidPoint)) {
    for (int32_t i = 0; i + 1 < count; ++i) {
      // A bulge belongs to the edge that leaves its vertex. Curved edges are passed over, since
      // the midpoint of the chord would not lie on the arc.
      if (FVertexList.Items(i)->FBulge == 0) {
        offer(geo::MidPoint(FVertexList.Items(i)->FP, FVertexList.Items(i + 1)->FP), osMidPoint);
      }
    }
    if (Closed() && FVertexList.Items(count - 1)->FBulge == 0) {
      offer(geo::MidPoint(FVertexList.Items(count - 1)->FP, FVertexList.Items(0)->FP), osMidPoint);
    }
  }
}

void TLWPolyline_::Move_(const geo::TPoint3D& d) {
  geo::TPoint3D o;
  // The shift is turned into object axes: x and y go to the vertices, z to the elevation. With the
  // extrusion along Z, (1, 2, 3) moves the vertices by (1, 2) and raises the elevation by 3.
  geo::WcsToOcsGL(FExtrusion, d, o);
  for (int32_t i = 0; i < FVertexList.Count(); ++i) {
    geo::TZQVertex* v = FVertexList.Items(i);
    v->FP.x += o.x;
    v->FP.y += o.y;
  }
  SetFlag38(FFlag38 + o.z);
  // Needed even after SetFlag38, which says nothing when z is unchanged although the vertices have
  // moved.
  NotifyChange(this);
}

// Saving and loading share this table, so their names cannot drift apart. It points into this
// entity and must not outlive it.
std::array<PolylineXmlValue, 4> TLWPolyline_::XmlValues() {
  return {{{u"FFlag70", &FFlag70}, {u"FFlag38", &FFlag38}, {u"FFlag43", &FFlag43}, {u"FSegments", &FSegments, 32}}};
}

bool TLWPolyline_::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  if (!TCAD_Entity::SaveToXML(parent, name)) return false;
  return SavePolylineXML(FEntityXMLNode, XmlValues(), FVertexList);
}

bool TLWPolyline_::LoadFromXML(pugi::xml_node node) {
  if (!TCAD_Entity::LoadFromXML(node)) return false;
  const bool ok = LoadPolylineXML(node, XmlValues(), FVertexList);
  // Done even when the vertex list failed to load, so that the points match whatever was read.
  CalcVirtualPoints();
  NotifyChange(this);
  return ok;
}

}  // namespace velta::cad
