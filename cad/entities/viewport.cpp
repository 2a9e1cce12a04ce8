/*
 * Draws the document's object tree through a window by marking the window's area in the stencil
 * buffer and then letting the tree draw only where the mark stands. The window is the viewport's
 * own rectangle or the outline of a clip entity that is looked up by handle at each use. Rectangle
 * corners are kept relative to Center, which the object matrix adds back, while the view matrix
 * applies to the tree alone. Extents and picking work from the same corners or hand the question
 * to the clip entity.
 */
#include "cad/entities/viewport.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/spline.h"
#include "cad/gl/tessellator.h"

namespace velta::cad {

namespace {

// Clears the flag on every way out of the scope, exceptions included. It resets to false rather
// than to the earlier value, so it may only be set up while the flag is still false.
struct FlagScope {
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
  bool& flag;
};

}  // namespace

TViewport_::TViewport_(const TEntityArgs& a, std::u16string name) : TCAD_Entity(a), Name(std::move(name)) {}

// The base class runs first because its matrix is then replaced by a pure shift to Center, which
// leaves the frame without rotation or scale of its own.
void TViewport_::UpdateOCS_WCS() {
  TCAD_Entity::UpdateOCS_WCS();
  *FOCS_WCS = geo::TranslationMatrix(Center);
}

geo::Matrix TViewport_::ViewportMatrix() const {
  geo::Matrix m = geo::UnitMatrix;
  // A view straight along Z keeps the unit matrix, as the cross product with Z would be zero and
  // give no x axis. For ViewDir (1,0,0), x becomes (0,1,0) and y (0,0,1).
  if (!geo::PointsEqual(ViewDir, geo::ZAxis3D, 1e-10)) {
    const geo::TPoint3D x = geo::VectorNormalize(geo::CrossProduct(geo::ZAxis3D, ViewDir));
    const geo::TPoint3D y = geo::VectorNormalize(geo::CrossProduct(ViewDir, x));
    m = geo::AxisMatrix(x, y, geo::VectorNormalize(ViewDir));
  }
  m = geo::MatrixMultiply(m, geo::TranslationMatrix(ViewTarget));
  m = geo::MatrixMultiply(m, geo::TranslationMatrix({-ViewCenter.x, -ViewCenter.y, 0}));
  m = geo::MatrixMultiply(m, geo::TranslationMatrix(geo::VectorNegate(Center)));
  // The twist stands between the shifts by -Center and +Center, so these three factors must stay
  // together and in this order.
  m = geo::MatrixMultiply(m, geo::RotationMatrixZ(std::sin(ViewTwist), std::cos(ViewTwist)));
  m = geo::MatrixMultiply(m, geo::TranslationMatrix(Center));
  // Height 200 with ViewHeight 50 gives a scale of 4. A zero ViewHeight or a quotient that is not
  // finite gives 1.
  const double s = ViewHeight != 0 && std::isfinite(Height / ViewHeight) ? Height / ViewHeight : 1.0;
  return geo::MatrixMultiply(m, geo::ScaleMatrix({s, s, s}));
}

// Null means no document, no handle or a handle that finds nothing; drawing and extents then fall
// back to the rectangle.
TCAD_Entity* TViewport_::ClipEntity(bool tree_only) const {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr || Clipboundobjecthandle.empty()) return nullptr;
  return doc->FindDrawingEntity(Clipboundobjecthandle, tree_only);
}

void TViewport_::DrawClipArea(gl::RenderApi& api, TCAD_Entity* clip) {
  api.Color({0, 0, 0, 1});
  if (clip == nullptr) {
    api.Begin(gl::Primitive::Quads);
    api.Vertex(-Width / 2, -Height / 2, 0);
    api.Vertex(Width / 2, -Height / 2, 0);
    api.Vertex(Width / 2, Height / 2, 0);
    api.Vertex(-Width / 2, Height / 2, 0);
    api.End();
    return;
  }
  std::vector<geo::TPoint3D> outline;
  bool shift = true;
  const uint8_t kind = clip->EntityKind();
  if (kind == ekCircle || kind == ekEllipse) {
    const geo::TPoint3DList& v = static_cast<TCircle_*>(clip)->VirtualPoints();
    for (int32_t i = 0; i < v.Count(); ++i) outline.push_back(v[i]);
    shift = false;
  } else if (kind == ekLWPolyline) {
    const geo::TVertexList& v = static_cast<TLWPolyline_*>(clip)->VertexList();
    for (int32_t i = 0; i < v.Count(); ++i) outline.push_back(v.Items(i)->FP);
  } else if (kind == ekSpline) {
    const geo::TPointList& v = static_cast<TSpline_*>(clip)->SplinePoints();
    outline.assign(v.begin(), v.end());
  }
  // Any other kind (or an outline too short for a plane) leaves the
  // stencil empty: nothing of the model shows.
  if (outline.size() < 3) return;
  // Polyline and spline points are made relative to Center because the matrix in force adds it
  // again: with Center (100,50), the vertex (110,50) becomes (10,0).
  if (shift) {
    for (auto& p : outline) p = geo::VectorSubtract(p, Center);
  }
  gl::Triangles t;
  try {
    // With the odd rule, a part that the outline encloses twice is a hole. If tessellation fails,
    // nothing is marked, as with an outline that is too short.
    t = gl::Tessellate({outline}, gl::WindingRule::Odd, geo::Origin3D);
  } catch (const gl::TessellationError&) {
    return;
  }
  api.Begin(gl::Primitive::Triangles);
  for (const auto& p : t.points) api.Vertex(p);
  api.End();
}

void TViewport_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) {
  // The second test ends the recursion when the tree reaches this viewport again during its own
  // drawing.
  if (ID == 1 || FRendering) return;
  FlagScope guard(FRendering);
  TCAD_Entity::DoRender(rci, renderSelf, renderChildren, pds);
  gl::RenderApi& api = *rci.gl;
  TCAD_Entity* clip = ClipEntity(false);
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  // The window shape must leave only its stencil mark: colour writes are off, and with the depth
  // test off it writes no depth that could hide the model.
  api.ColorMask(false, false, false, false);
  api.Enable(gl::Cap::StencilTest);
  api.ClearStencil(0);
  api.StencilFunc(gl::StencilTest::Always, 1, 1);
  api.StencilOp(gl::StencilAction::Replace, gl::StencilAction::Replace, gl::StencilAction::Replace);
  api.Disable(gl::Cap::DepthTest);
  DrawClipArea(api, clip);
  api.Enable(gl::Cap::DepthTest);
  api.ColorMask(true, true, true, true);
  // From here on the mark is only read. Keep in all three cases stops the tree's own drawing from
  // altering it.
  api.StencilFunc(gl::StencilTest::Equal, 1, 1);
  api.StencilOp(gl::StencilAction::Keep, gl::StencilAction::Keep, gl::StencilAction::Keep);
  api.PushMatrix();
  api.MultMatrix(ViewportMatrix());
  if (TCAD_DocumentBase* doc = Document()) {
    try {
      doc->RenderDrawing(rci, {false}, TRenderMode::rmAll);
    } catch (...) {
      // Undoes the inner matrix, the stencil test and the outer matrix before passing the
      // exception on, so the caller's matrix stack stays balanced.
      api.PopMatrix();
      api.Disable(gl::Cap::StencilTest);
      api.PopMatrix();
      throw;
    }
  }
  api.PopMatrix();
  api.Disable(gl::Cap::StencilTest);
  // The frame is drawn after the stencil test is off, so its lines are not cut at the window's
  // edge. A clip entity gets no frame here.
  if (clip == nullptr) {
    // The tree drew in its own colours: the frame takes the viewport's again.
    ApplyMaterial(rci);
    const geo::TPoint3D c[4] = {{-Width / 2, Height / 2, 0},
                                {Width / 2, Height / 2, 0},
                                {Width / 2, -Height / 2, 0},
                                {-Width / 2, -Height / 2, 0}};
    for (int i = 0; i < 4; ++i) {
      api.Begin(gl::Primitive::LineStrip);
      api.Vertex(c[i]);
      api.Vertex(c[(i + 1) % 4]);
      api.End();
    }
  }
  api.PopMatrix();
}

void TViewport_::CalcExtents() {
  if (TCAD_Entity* clip = ClipEntity(false)) {
    clip->max_min_extents(FMaxExtent, FMinExtent);
  } else {
    // With Center (10,5), Width 4 and Height 2, the corners span (8,4) to (12,6).
    const geo::Matrix& m = GetOCS_WCS();
    for (double sx : {-0.5, 0.5}) {
      for (double sy : {-0.5, 0.5}) {
        const geo::TPoint3D w = geo::TransformPoint({sx * Width, sy * Height, 0}, m);
        geo::MaxPoint3D(FMaxExtent, w);
        geo::MinPoint3D(FMinExtent, w);
      }
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TViewport_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  const auto* s = dynamic_cast<const TViewport_*>(&source);
  // A source of another kind passes on only what the base class copies, and the notification below
  // is not reached.
  if (s == nullptr || s == this) return;
  // FRendering describes a drawing in progress on this object, so it is not taken from the source.
  const bool rendering = FRendering;
  FrozenLayers = s->FrozenLayers;
  Stackval = s->Stackval;
  Center = s->Center;
  Width = s->Width;
  Height = s->Height;
  ID = s->ID;
  Clipboundobjecthandle = s->Clipboundobjecthandle;
  Statusflags = s->Statusflags;
  Rendermode = s->Rendermode;
  Plotstylesheetname = s->Plotstylesheetname;
  UCSVP = s->UCSVP;
  UCSIconAtUCSOrigin = s->UCSIconAtUCSOrigin;
  UCSOrg = s->UCSOrg;
  UCSXDir = s->UCSXDir;
  UCSYDir = s->UCSYDir;
  UCSOrthoViewType = s->UCSOrthoViewType;
  UCSElevation = s->UCSElevation;
  UCSObjectHandle = s->UCSObjectHandle;
  BaseUCSObjectHandle = s->BaseUCSObjectHandle;
  ViewTarget = s->ViewTarget;
  ViewDir = s->ViewDir;
  ViewTwist = s->ViewTwist;
  ViewHeight = s->ViewHeight;
  ViewCenter = s->ViewCenter;
  Viewlenslength = s->Viewlenslength;
  ViewFrontClip = s->ViewFrontClip;
  ViewBackClip = s->ViewBackClip;
  ViewCircleZoom = s->ViewCircleZoom;
  ViewSnapDist = s->ViewSnapDist;
  ViewGridDist = s->ViewGridDist;
  ViewSnapAngle = s->ViewSnapAngle;
  ViewSnapBase = s->ViewSnapBase;
  Name = s->Name;
  FRendering = rendering;
  // The fields are plain values that report nothing themselves, so one notification follows after
  // all are set.
  NotifyChange(this);
}

// The corners run round the rectangle, so that neighbours in the list form its edges. Callers
// check map_fn first, as it is called here untested.
std::vector<geo::ScreenPoint> TViewport_::ScreenCorners(const TFangContextInfo& fci) {
  geo::Matrix m = PickMatrix(fci);
  return {fci.map_fn({-Width / 2, Height / 2, 0}, &m), fci.map_fn({Width / 2, Height / 2, 0}, &m),
          fci.map_fn({Width / 2, -Height / 2, 0}, &m), fci.map_fn({-Width / 2, -Height / 2, 0}, &m)};
}

// Tests only the four edges of the rectangle, even when a clip entity is set. A selection area
// lying wholly within the frame meets no edge and gives false.
bool TViewport_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  const auto c = ScreenCorners(fci);
  for (size_t i = 0; i < 4; ++i) {
    if (geo::LineIntersectsRect(c[i], c[(i + 1) % 4], r1, r2)) return true;
  }
  return false;
}

bool TViewport_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  // With a handle set, the clip entity alone decides. A handle that finds nothing gives false
  // here, whereas drawing falls back to the rectangle.
  if (!Clipboundobjecthandle.empty()) {
    TCAD_Entity* clip = ClipEntity(true);
    return clip != nullptr && clip->IsInsideRect3D(fci, r1, r2);
  }
  if (!fci.map_fn) return false;
  for (const auto& c : ScreenCorners(fci)) {
    if (!geo::PointInScreenRect(c, r1, r2)) return false;
  }
  return true;
}

void TViewport_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  // Integer half of the pick width: 9 gives 4, so a pick at (100,100) tests the square from
  // (96,96) to (104,104). A hit adds the viewport itself to the list.
  const int w = fci.Fangrectwidth / 2;
  if (IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) result.EList.push_back(this);
}

}  // namespace velta::cad
