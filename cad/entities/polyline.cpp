/*
 * Keeps a polyline's vertices and draws, snaps to, moves and stores them. CalcVirtualPoints sorts
 * the vertices into the points of the drawn curve and those of the spline frame, and BuildList
 * works from these two lists, not from the vertices. NotifyChange rebuilds both lists before it
 * passes a change on, so code that edits the vertex list directly has to call it afterwards, or
 * the old points stay in the drawing.
 */
#include "cad/entities/polyline.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "cad/gl/tessellator.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

TPolyline_::TPolyline_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TVertexList* vertex_list,
                       double start_width, double end_width, uint8_t flag70)
    : TOutlineEntity(a), FP1(p1), FFlag70(flag70), FStartWidth(start_width), FEndWidth(end_width) {
  if (vertex_list != nullptr) FVertexList.Assign(vertex_list);
  // Inside a constructor a virtual call runs this class's version, so a subclass that overrides
  // CalcVirtualPoints has to call it again from its own constructor.
  CalcVirtualPoints();
}

void TPolyline_::SetP1(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FP1, 1e-10)) return;
  FP1 = v;
  Notify();
}

void TPolyline_::SetFlag70(int32_t v) {
  if (v == FFlag70) return;
  FFlag70 = v;
  Notify();
}

void TPolyline_::SetStartWidth(double v) {
  if (v == FStartWidth) return;
  FStartWidth = v;
  Notify();
}

void TPolyline_::SetEndWidth(double v) {
  if (v == FEndWidth) return;
  FEndWidth = v;
  Notify();
}

void TPolyline_::AddPoint(const geo::TPoint3D& p) {
  FVertexList.NewItem()->FP = p;
  NotifyChange(nullptr);
}

// In a fitted polyline (bit 2 or 4) a vertex with bit 16 goes to the frame, the others to the
// curve. An open curve also takes a frame vertex at either end, so that it reaches its end points:
// with flag 4 and vertices A(16), B(8), C(8), D(16) the frame is A, D and the curve A, B, C, D.
// With flag 5, closed, the curve is B, C.
void TPolyline_::CalcVirtualPoints() {
  FVirtualPoints.clear();
  Fsplfrm_pts.clear();
  const int32_t n = FVertexList.Count();
  if (n == 0) return;
  const bool fitted = (FFlag70 & 2) != 0 || (FFlag70 & 4) != 0;
  for (int32_t i = 0; i < n; ++i) {
    const geo::TZQVertex& v = *FVertexList.Items(i);
    if (fitted && (v.FFlag70 & 16) != 0) {
      Fsplfrm_pts.push_back(v.FP);
      if ((i == 0 || i == n - 1) && !Closed()) FVirtualPoints.push_back(v.FP);
    } else {
      FVirtualPoints.push_back(v.FP);
    }
  }
}

void TPolyline_::NotifyChange(CadObject* sender) {
  CalcVirtualPoints();
  TCAD_Entity::NotifyChange(sender);
}

void TPolyline_::DrawStrip(gl::RenderApi& api, const geo::TPointList& pts, double z, bool use_own_z,
                           bool back_to_first) {
  api.Begin(gl::Primitive::LineStrip);
  for (const geo::TPoint3D& p : pts) api.Vertex(p.x, p.y, use_own_z ? p.z : z);
  if (back_to_first && !pts.empty()) api.Vertex(pts[0].x, pts[0].y, use_own_z ? pts[0].z : z);
  api.End();
}

void TPolyline_::DrawPolygon(gl::RenderApi& api, const geo::TPointList& pts, double z, bool up, bool down) {
  geo::TPointList contour = pts;
  if (contour.size() > 1 && geo::PointsEqual(contour.front(), contour.back(), 1e-10)) contour.pop_back();
  gl::Triangles t;
  try {
    t = gl::Tessellate({contour}, gl::WindingRule::Odd, geo::ZAxis3D);
  } catch (const gl::TessellationError&) {
    // An outline the tessellator cannot cut is shown as its outline.
    DrawStrip(api, pts, z, false, true);
    return;
  }
  const bool textured = !FPrivateBrush.empty();
  auto pass = [&](bool facing_up) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, facing_up ? 1 : -1);
    for (size_t i = 0; i + 2 < t.points.size(); i += 3) {
      for (int k = 0; k < 3; ++k) {
        // The downward pass takes the corners as 2, 1, 0, which reverses the winding along with
        // the normal.
        const geo::TPoint3D& p = t.points[i + (facing_up ? k : 2 - k)];
        if (textured) api.TexCoord(p.x, p.y);
        // NaN as z means that there is no common height and the points keep their own. NaN equals
        // nothing, itself included, hence isnan.
        api.Vertex(p.x, p.y, std::isnan(z) ? p.z : z);
      }
    }
    api.End();
  };
  if (down) pass(false);
  if (up) pass(true);
}

void TPolyline_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    return;
  }
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  TCAD_DocumentBase* doc = Document();
  const geo::TPointList& p = FVirtualPoints;
  const size_t n = p.size();
  const double T = FThickness;
  if ((FFlag70 & 4) != 0 && doc != nullptr && doc->Globals().SPLFrame == 1 && !Fsplfrm_pts.empty()) {
    DrawStrip(api, Fsplfrm_pts, 0, true, Closed());
  }
  const bool top = (FZQFlag & 1) != 0, bottom = (FZQFlag & 2) != 0, walls = (FZQFlag & 4) != 0;
  const bool ends_meet = n > 0 && geo::PointsEqual(p.front(), p.back(), 1e-10);
  // A polyline without the closed bit whose last point repeats the first counts as a ring too. Two
  // points enclose no area and get no caps.
  const bool ring = (Closed() || ends_meet) && n > 2;
  // The outline closed for the caps.
  geo::TPointList loop = p;
  if (Closed() && n > 0 && !ends_meet) loop.push_back(p.front());
  const double kOwnZ = std::nan("");
  // Tested after the frame, which can have points when the curve has none. The pushed matrix must
  // be popped here too.
  if (n == 0) {
    api.PopMatrix();
    return;
  }
  if (T != 0) {
    if (walls) {
      std::vector<std::pair<size_t, size_t>> segs;
      for (size_t i = 0; i + 1 < n; ++i) segs.push_back({i, i + 1});
      // Four closed points give the walls 0-1, 1-2, 2-3 and 3-0. When the last point already
      // repeats the first, this wall would have no length and so no direction for its normal.
      if (Closed() && n > 2 && !ends_meet) segs.push_back({n - 1, 0});
      // A wall spans z 0 to T and ignores the points' own z. Its normal, Z x (b - a), points to
      // the left of the way from a to b: from (0, 0) to (1, 0) it is (0, 1, 0). Swapping a and b
      // turns normal and winding together.
      auto wall = [&](const geo::TPoint3D& a, const geo::TPoint3D& b) {
        const geo::TPoint3D nrm = geo::VectorNormalize(geo::CrossProduct(geo::ZAxis3D, geo::VectorSubtract(b, a)));
        api.Begin(gl::Primitive::Quads);
        api.Normal(nrm);
        api.TexCoord(0, 0);
        api.Vertex(a.x, a.y, 0);
        api.TexCoord(0, 1);
        api.Vertex(a.x, a.y, T);
        api.TexCoord(1, 1);
        api.Vertex(b.x, b.y, T);
        api.TexCoord(1, 0);
        api.Vertex(b.x, b.y, 0);
        api.End();
      };
      for (const auto& [i, j] : segs) wall(p[i], p[j]);
      // Both faces show: every wall again, backwards.
      for (auto it = segs.rbegin(); it != segs.rend(); ++it) wall(p[it->second], p[it->first]);
    } else {
      api.Begin(gl::Primitive::Lines);
      for (const geo::TPoint3D& q : p) {
        api.Vertex(q);
        api.Vertex(q.x, q.y, T);
      }
      api.End();
    }
    if (ring) {
      if (bottom) {
        DrawPolygon(api, loop, 0, true, true);
      } else {
        DrawStrip(api, p, 0, true, true);
      }
      if (top) {
        DrawPolygon(api, loop, T, true, true);
      } else {
        DrawStrip(api, p, T, false, true);
      }
    }
  } else if (ring) {
    if (top || bottom) {
      DrawPolygon(api, loop, kOwnZ, bottom, top);
    } else {
      DrawStrip(api, p, 0, true, true);
    }
  } else {
    DrawStrip(api, p, 0, true, false);
  }
  api.PopMatrix();
}

void TPolyline_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* s = dynamic_cast<const TPolyline_*>(&source)) {
    FP1 = s->FP1;
    FFlag70 = s->FFlag70;
    FStartWidth = s->FStartWidth;
    FEndWidth = s->FEndWidth;
    FVertexList.Clear();
    FVertexList.Assign(&s->FVertexList);
  }
  TCAD_Entity::AssignEntity(source);
  NotifyChange(nullptr);
}

void TPolyline_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int32_t count = FVertexList.Count();
  if (count < 2) return;
  const int w = fci.Fangrectwidth / 2;
  // Being touched is enough to enter EList, even with no snap mode on; result.Entity changes only
  // when an offered point is accepted.
  if (!IsTouchRect3D(fci, {p.X - w, p.Y - w}, {p.X + w, p.Y + w})) return;
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  if (SnapModeOn(osEndPoint)) {
    for (int32_t i = 0; i < count; ++i) offer(FVertexList.Items(i)->FP, osEndPoint);
  }
  if (SnapModeOn(osMidPoint)) {
    for (int32_t i = 0; i + 1 < count; ++i) {
      // A segment with a bulge is an arc, whose middle lies off the chord, so no midpoint is
      // offered for it.
      if (FVertexList.Items(i)->FBulge == 0) {
        offer(geo::MidPoint(FVertexList.Items(i)->FP, FVertexList.Items(i + 1)->FP), osMidPoint);
      }
    }
    if (Closed() && FVertexList.Items(count - 1)->FBulge == 0) {
      offer(geo::MidPoint(FVertexList.Items(count - 1)->FP, FVertexList.Items(0)->FP), osMidPoint);
    }
  }
}

void TPolyline_::Move_(const geo::TPoint3D& d) {
  for (int32_t i = 0; i < FVertexList.Count(); ++i) {
    geo::TZQVertex* v = FVertexList.Items(i);
    geo::TPoint3D w, o;
    // Vertices are stored in object coordinates but d is a world vector, so each vertex is taken
    // to world coordinates, shifted and taken back.
    geo::OcsToWcs(FExtrusion, v->FP, w);
    geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
    v->FP = o;
  }
  CalcVirtualPoints();
  NotifyChange(this);
}

std::array<PolylineXmlValue, 4> TPolyline_::XmlValues() {
  // The names are matched against the stored elements, so renaming one loses that value from
  // existing files. Loading writes through the pointers and bypasses the setters, so LoadFromXML
  // has to notify by itself.
  return {{{u"FFlag70", &FFlag70}, {u"FStartWidth", &FStartWidth}, {u"FEndWidth", &FEndWidth}, {u"FP1", &FP1}}};
}

bool TPolyline_::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  if (!TCAD_Entity::SaveToXML(parent, name)) return false;
  return SavePolylineXML(FEntityXMLNode, XmlValues(), FVertexList);
}

bool TPolyline_::LoadFromXML(pugi::xml_node node) {
  if (!TCAD_Entity::LoadFromXML(node)) return false;
  const bool ok = LoadPolylineXML(node, XmlValues(), FVertexList);
  CalcVirtualPoints();
  NotifyChange(this);
  return ok;
}

}  // namespace velta::cad
