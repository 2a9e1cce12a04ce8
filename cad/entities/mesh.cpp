/*
 * Draws and picks two kinds of mesh built on the polyline's vertex list. The polygon mesh reads
 * the virtual points as a grid of M rows with N points each, and takes its faces and edges from
 * the index row * N + column. The polyface mesh splits the vertex list into corner points followed
 * by face records; GetVirtualPoints makes that split and must run again whenever the vertices or
 * the two counts change. Its drawing and its face-based picking both get their corners from
 * FaceTriangle, which weeds out faces with bad indices.
 */
#include "cad/entities/mesh.h"

#include <cstdlib>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/gl_convert.h"
#include "geometry/xml/xml_values.h"

namespace velta::cad {

namespace {

// Unit normal of the corner at o, by the right-hand rule: o at the origin, a on X and b on Y give
// +Z. Corners in one line have no normal, so Z stands in and no zero length is divided by.
geo::TPoint3D Normal(const geo::TPoint3D& o, const geo::TPoint3D& a, const geo::TPoint3D& b) {
  const geo::TPoint3D c = geo::CrossProduct(geo::VectorSubtract(a, o), geo::VectorSubtract(b, o));
  return geo::VectorLength(c) > 0 ? geo::VectorNormalize(c) : geo::ZAxis3D;
}

}  // namespace

// --- polygon mesh ----------------------------------------------------------------

TPolygon_mesh_::TPolygon_mesh_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TVertexList* vertex_list,
                               uint8_t flag70, uint8_t flag71, uint8_t flag72, uint8_t flag73, uint8_t flag74,
                               uint8_t flag75)
    : TPolyline_(
          [&] {
            // The base class has to be built with thickness 0, so a copy of the arguments is
            // changed in place and the caller's stay untouched.
            TEntityArgs b = a;
            b.Thickness = 0;
            return b;
          }(),
          p1, vertex_list, 0, 0, flag70),
      Flag71(flag71),
      Flag72(flag72),
      Flag73(flag73),
      Flag74(flag74),
      Flag75(flag75) {}

void TPolygon_mesh_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    return;
  }
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  const geo::TPointList& p = FVirtualPoints;
  const int32_t M = MCount(), N = NCount();
  const int32_t count = static_cast<int32_t>(p.size());
  // Vertices beyond the outline points are left out.
  auto has = [&](int32_t k) { return k >= 0 && k < count; };
  // Bit 1 joins the last row to the first, bit 32 the last column to the first.
  const bool closed_m = (FFlag70 & 1) != 0, closed_n = (FFlag70 & 32) != 0;
  if (M > 0 && N > 0) {
    if (GetPolygonMode() != gl::PolygonMode::Line && (FZQFlag & 1) != 0) {
      // Texture coordinates are generated only for this fill; both switches go off again below so
      // that later drawing is not affected.
      api.Enable(gl::Cap::TextureGenS);
      api.Enable(gl::Cap::TextureGenT);
      // One strip between a row and its neighbour. With N = 4, row 0 and the row below it give 0,
      // 4, 1, 5, 2, 6, 3, 7. The second index comes from a function so that the closing strip can
      // lead back to row 0.
      auto strip = [&](int32_t row, auto next_row_index) {
        api.Begin(gl::Primitive::TriangleStrip);
        for (int32_t i = 0; i < N; ++i) {
          const int32_t k = row * N + i, kn = next_row_index(i);
          if (!has(k) || !has(kn)) continue;
          // The last column has no right-hand neighbour and keeps the normal set before it.
          if (i < N - 1 && has(k + 1))
            api.Normal(Normal(p[static_cast<size_t>(k)], p[static_cast<size_t>(kn)], p[static_cast<size_t>(k + 1)]));
          api.Vertex(p[static_cast<size_t>(k)]);
          api.Vertex(p[static_cast<size_t>(kn)]);
        }
        const int32_t k0 = row * N, kn0 = next_row_index(0);
        // Repeating the first pair closes the strip across the column seam.
        if (closed_n && has(k0) && has(kn0)) {
          api.Vertex(p[static_cast<size_t>(k0)]);
          api.Vertex(p[static_cast<size_t>(kn0)]);
        }
        api.End();
      };
      for (int32_t r = 0; r + 1 < M; ++r) strip(r, [&](int32_t i) { return (r + 1) * N + i; });
      // The last row is paired with row 0, whose indices are simply the column numbers.
      if (closed_m) strip(M - 1, [&](int32_t i) { return i; });
      api.Disable(gl::Cap::TextureGenS);
      api.Disable(gl::Cap::TextureGenT);
    } else {
      // The wire form draws each row and then each column as a line of its own; a closed direction
      // repeats its first point.
      for (int32_t r = 0; r < M; ++r) {
        api.Begin(gl::Primitive::LineStrip);
        for (int32_t i = 0; i < N; ++i) {
          if (has(r * N + i)) api.Vertex(p[static_cast<size_t>(r * N + i)]);
        }
        if (closed_n && has(r * N)) api.Vertex(p[static_cast<size_t>(r * N)]);
        api.End();
      }
      for (int32_t i = 0; i < N; ++i) {
        api.Begin(gl::Primitive::LineStrip);
        for (int32_t r = 0; r < M; ++r) {
          if (has(r * N + i)) api.Vertex(p[static_cast<size_t>(r * N + i)]);
        }
        // Point i is column i of row 0, where this line began.
        if (closed_m && has(i)) api.Vertex(p[static_cast<size_t>(i)]);
        api.End();
      }
    }
  }
  api.PopMatrix();
}

void TPolygon_mesh_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  for (const geo::TPoint3D& q : FVirtualPoints) {
    const geo::TPoint3D w = geo::TransformPoint(q, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void TPolygon_mesh_::AssignEntity(const TCAD_Entity& source) {
  // The base copies what every polyline has; the flags below exist only if the source is a polygon
  // mesh too.
  TPolyline_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TPolygon_mesh_*>(&source)) {
    Flag71 = s->Flag71;
    Flag72 = s->Flag72;
    Flag73 = s->Flag73;
    Flag74 = s->Flag74;
    Flag75 = s->Flag75;
  }
}

bool TPolygon_mesh_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn || FVirtualPoints.size() < 3) return false;
  // All points are projected once, because inner grid points belong to up to four edges.
  const std::vector<geo::ScreenPoint> s = Project(FVirtualPoints, fci, 0);
  const int32_t M = MCount(), N = NCount(), count = static_cast<int32_t>(s.size());
  auto seg = [&](int32_t a, int32_t b) {
    // Only the upper bound needs a test, as the loops below produce no negative index. A grid
    // larger than the point list loses the edges that reach beyond it.
    return a < count && b < count &&
           geo::LineIntersectsRect(s[static_cast<size_t>(a)], s[static_cast<size_t>(b)], r1, r2);
  };
  for (int32_t r = 0; r < M; ++r) {
    for (int32_t i = 0; i + 1 < N; ++i) {
      if (seg(r * N + i, r * N + i + 1)) return true;
    }
  }
  for (int32_t i = 0; i < N; ++i) {
    for (int32_t r = 0; r + 1 < M; ++r) {
      if (seg(r * N + i, (r + 1) * N + i)) return true;
    }
  }
  return false;
}

// --- polyface mesh ---------------------------------------------------------------

TPolyface_mesh_::TPolyface_mesh_(const TEntityArgs& a, const geo::TVertexList* vertex_list, double start_width,
                                 double end_width, uint8_t flag70, int32_t point_count, int32_t face_count)
    : TPolyline_(
          [&] {
            TEntityArgs b = a;
            b.Thickness = 0;
            return b;
          }(),
          geo::Origin3D, vertex_list, start_width, end_width, flag70),
      FPointCount(point_count),
      FFaceCount(face_count) {
  // While the base constructor runs, the two counts are not yet set and overrides of this class
  // are not reached, so the split has to be made here.
  GetVirtualPoints();
}

void TPolyface_mesh_::GetVirtualPoints() {
  FVirtualPoints.clear();
  FFaceList.clear();
  const int32_t n = FVertexList.Count();
  // With 4 points and 2 faces, items 0 to 3 are corners and items 4 and 5 are faces. A list of
  // only 5 items yields one face.
  for (int32_t i = 0; i < FPointCount && i < n; ++i) FVirtualPoints.push_back(FVertexList.Items(i)->FP);
  for (int32_t j = 0; j < FFaceCount && FPointCount + j < n; ++j) {
    const geo::TZQVertex& v = *FVertexList.Items(FPointCount + j);
    FFaceList.push_back(geo::TPolyFace{{v.FFlag71, v.FFlag72, v.FFlag73, v.FFlag74}});
  }
}

void TPolyface_mesh_::CalcVirtualPoints() {
  // A negative count would send the face loop in front of the list: with -1, the first face would
  // be item -1.
  if (FPointCount < 0) FPointCount = 0;
  GetVirtualPoints();
}

void TPolyface_mesh_::NotifyChange(CadObject* sender) {
  // Points and faces are renewed before the base method passes the change on.
  GetVirtualPoints();
  // Moved or changed points need new extents like every other entity.
  TCAD_Entity::NotifyChange(sender);
}

bool TPolyface_mesh_::FaceTriangle(const geo::TPolyFace& f, geo::TPoint3D& a, geo::TPoint3D& b,
                                   geo::TPoint3D& c) const {
  geo::TPoint3D* out[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    // Corner numbers start at 1 and their sign is ignored: 1, -2, 3 picks the points 0, 1 and 2.
    // Zero or a number past the end rejects the face, and the outputs may then be partly written.
    const int32_t idx = std::abs(f.nf[i]);
    if (idx < 1 || idx > static_cast<int32_t>(FVirtualPoints.size())) return false;
    *out[i] = FVirtualPoints[static_cast<size_t>(idx - 1)];
  }
  return true;
}

void TPolyface_mesh_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  // Generated texture coordinates make sense only with a brush and filled polygons.
  const bool textured = !FPrivateBrush.empty() && GetPolygonMode() == gl::PolygonMode::Fill;
  if (textured) {
    api.Enable(gl::Cap::TextureGenS);
    api.Enable(gl::Cap::TextureGenT);
  }
  for (const geo::TPolyFace& f : FFaceList) {
    geo::TPoint3D a, b, c;
    if (!FaceTriangle(f, a, b, c)) continue;
    const geo::TPoint3D n = Normal(a, b, c);
    if (textured) {
      geo::TPoint3D ax, ay;
      // The two in-plane axes of the face become the texture axes, so the pattern lies flat on
      // each face. A normal of +Z gives s = (1, 0, 0, 0) and t = (0, 1, 0, 0).
      geo::OcsToWcs(n, geo::XAxis3D, ax);
      geo::OcsToWcs(n, geo::YAxis3D, ay);
      const double s[4] = {ax.x, ax.y, ax.z, 0};
      const double t[4] = {ay.x, ay.y, ay.z, 0};
      api.TexGenEyePlane(gl::TexCoordName::S, s);
      api.TexGenEyePlane(gl::TexCoordName::T, t);
    }
    // Each face has its own Begin and End, because OpenGL does not accept new texture planes
    // between them.
    api.Begin(gl::Primitive::Triangles);
    api.Normal(n);
    api.Vertex(a);
    api.Vertex(b);
    api.Vertex(c);
    api.End();
  }
  if (textured) {
    api.Disable(gl::Cap::TextureGenS);
    api.Disable(gl::Cap::TextureGenT);
  }
  api.PopMatrix();
}

void TPolyface_mesh_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  // Every corner point counts, whether or not a face uses it.
  for (const geo::TPoint3D& q : FVirtualPoints) {
    const geo::TPoint3D w = geo::TransformPoint(q, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void TPolyface_mesh_::AssignEntity(const TCAD_Entity& source) {
  TPolyline_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TPolyface_mesh_*>(&source)) {
    // The counts arrive after the base call, so anything rebuilt during that call still went by
    // the old ones. That is why the points and faces are copied from the source as well.
    FPointCount = s->FPointCount;
    FFaceCount = s->FFaceCount;
    FVirtualPoints.assign(s->FVirtualPoints.begin(),
                          s->FVirtualPoints.begin() + std::min<size_t>(s->FVirtualPoints.size(),
                                                                       static_cast<size_t>(std::max(0, FPointCount))));
    FFaceList = s->FFaceList;
  }
}

bool TPolyface_mesh_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  for (const geo::TPolyFace& f : FFaceList) {
    geo::TPoint3D a, b, c;
    if (!FaceTriangle(f, a, b, c)) continue;
    const geo::ScreenPoint sa = fci.map_fn(a, &m), sb = fci.map_fn(b, &m), sc = fci.map_fn(c, &m);
    // Only edges are tested. A rectangle lying wholly within a face crosses none;
    // Is_Point_Inside_Object3D covers that case.
    if (geo::LineIntersectsRect(sa, sb, r1, r2) || geo::LineIntersectsRect(sb, sc, r1, r2) ||
        geo::LineIntersectsRect(sa, sc, r1, r2)) {
      return true;
    }
  }
  return false;
}

bool TPolyface_mesh_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  // The test runs in window pixels with z set to 0, so depth plays no part and the first face
  // under the cursor settles it.
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  for (const geo::TPolyFace& f : FFaceList) {
    geo::TPoint3D a, b, c;
    if (!FaceTriangle(f, a, b, c)) continue;
    geo::TPointList tri;
    for (const geo::TPoint3D& v : {a, b, c}) {
      const geo::ScreenPoint s = fci.map_fn(v, &m);
      tri.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
    }
    if (geo::PointInPolygon(q, tri)) return true;
  }
  return false;
}

bool TPolyface_mesh_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint lo, hi;
  // The two corners may come in either order, while the comparison below needs the smaller one in
  // lo.
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  for (const geo::ScreenPoint& s : Project(FVirtualPoints, fci, 0)) {
    if (lo.X <= s.X && s.X <= hi.X && lo.Y <= s.Y && s.Y <= hi.Y) return true;
  }
  return false;
}

bool TPolyface_mesh_::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  if (!TPolyline_::SaveToXML(parent, name)) return false;
  // Without these counts a loader could not tell where the corners end and the faces begin in the
  // saved vertex list.
  geo::XMLAddInt(FPointCount, FEntityXMLNode, u"FPointCount");
  geo::XMLAddInt(FFaceCount, FEntityXMLNode, u"FFaceCount");
  return true;
}

bool TPolyface_mesh_::LoadFromXML(pugi::xml_node node) {
  if (!TPolyline_::LoadFromXML(node)) return false;
  // The children may come in any order, so the loop only collects the counts and the split waits
  // until it is over.
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) continue;
    if (name == u"FPointCount") {
      // Negative values from the file become 0, which keeps the index arithmetic of the split
      // within the list.
      FPointCount = std::max(0, geo::XMLGetIntChecked(c, 0));
    } else if (name == u"FFaceCount") {
      FFaceCount = std::max(0, geo::XMLGetIntChecked(c, 0));
    } else if (name == u"FFaceList") {
      try {
        FFaceList = geo::XMLGetFaceList(c);
      } catch (const geo::XmlValueError&) {
        // An unreadable face list fails the load, although a readable one is replaced below.
        return false;
      }
    }
  }
  // The faces come from the vertex list, whatever the face list said.
  GetVirtualPoints();
  return true;
}

}  // namespace velta::cad
