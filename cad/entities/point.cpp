/*
 * Places, draws and picks a point entity, and holds the normal settings shared by quadric entities
 * built on it. UpdateOCS_WCS puts P1 into the object matrix, so the other methods treat the local
 * origin as the point's position. The symbol comes from the document's PDMode: the remainder by 32
 * chooses the figure and the quotient the frame around it. BuildList and IsInsideRect3D both
 * decode that number and must be kept in step.
 */
#include "cad/entities/point.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"

namespace velta::cad {

TPoint_::TPoint_(const TEntityArgs& a, double angle, const geo::TPoint3D& p) : TCAD_Entity(a), Fp1(p), FAngle(angle) {}

void TPoint_::SetP1(const geo::TPoint3D& p) {
  // Moves within the tolerance of 1e-10 are dropped without a notice.
  if (geo::PointsEqual(p, Fp1, 1e-10)) return;
  Fp1 = p;
  Notify();
}

void TPoint_::SetAngle(double value) {
  if (value == FAngle) return;
  FAngle = value;
  Notify();
}

void TPoint_::UpdateOCS_WCS() {
  // The base call must come first, because the translation is multiplied into the matrix it leaves
  // in FOCS_WCS.
  TCAD_Entity::UpdateOCS_WCS();
  *FOCS_WCS = geo::MatrixMultiply(geo::TranslationMatrix(Fp1), *FOCS_WCS);
}

void TPoint_::CalcExtents() {
  // Only the position counts towards the extents, not the symbol drawn around it.
  const geo::TPoint3D w = geo::TransformPoint(geo::Origin3D, GetOCS_WCS());
  geo::MaxPoint3D(FMaxExtent, w);
  geo::MinPoint3D(FMinExtent, w);
  SetOption(eoExtentsDirty, false);
}

void TPoint_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  if (const auto* p = dynamic_cast<const TPoint_*>(&source)) {
    Fp1 = p->Fp1;
    FAngle = p->FAngle;
    FExtrusion = p->FExtrusion;
  }
  // Sent for any source type, since the base class has copied its part even when the cast fails.
  NotifyChange(this);
}

void TPoint_::Move_(const geo::TPoint3D& d) {
  SetP1(geo::VectorAdd(Fp1, d));
  NotifyChange(this);
}

bool TPoint_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  return geo::PointInScreenRect(fci.map_fn(geo::Origin3D, &m), r1, r2);
}

void TPoint_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  // The pick box reaches half the width to each side of the cursor: a width of 10 gives 5 pixels,
  // and so does 11.
  const int w = fci.Fangrectwidth / 2;
  // This call is virtual, so a derived entity is found by its own shape, such as a plane by its
  // edges, yet the snap below still goes to its origin. It also covers a missing map_fn, which
  // makes the test false.
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  // The entity is listed as hit even when node snapping is off; only the snap point depends on
  // that mode.
  result.EList.push_back(this);
  const geo::Matrix world = WorldMatrix();
  if (!SnapModeOn(osNode)) return;
  geo::Matrix m = PickMatrix(fci);
  const geo::ScreenPoint own = fci.map_fn(geo::Origin3D, &m);
  if (Check_closest_vertex(own, p, result, osNode, geo::TransformPoint(geo::Origin3D, world))) result.Entity = this;
}

bool TPoint_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr || !fci.map_fn) return false;
  const int32_t pdmode = doc->Globals().PDMode;
  const double s = doc->Globals().PDSize;
  // PDMode 34 gives figure 2 with frame 1. Below 32 there is no frame, 32 to 127 has one, and from
  // 128 on BuildList draws none.
  const int32_t m = pdmode % 32;
  std::vector<geo::TPoint3D> pts;
  auto square = [&](double h) { pts = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}}; };
  const geo::TPoint3D o{0, 0, 0};
  if (m == 0) {
    if (pdmode < 32) {
      pts = s == 0 ? std::vector<geo::TPoint3D>{o, o, o, o}
                   : std::vector<geo::TPoint3D>{o, {0, 0.01 / s, 0}, o, {0, 0.01 / s, 0}};
    } else if (pdmode < 128) {
      square(s / 2);
    } else {
      pts = {o, o, o, o};
    }
  } else if (m == 1) {
    // Figure 1 draws nothing of its own, so without a frame there is nothing to enclose.
    if (pdmode < 32) return false;
    if (pdmode < 128) {
      square(s / 2);
    } else {
      pts = {o, o, o, o};
    }
  } else if (m == 2 || m == 3) {
    // These corners are the arm ends of figure 3: a size of 10 puts them at 7.07 on each axis.
    square(0.707 * s);
  } else if (m == 4) {
    if (pdmode < 32) {
      // Figure 4 is a tick from the origin up to half the size, so its two ends are enough.
      pts = {o, {0, s / 2, 0}, o, {0, s / 2, 0}};
    } else if (pdmode < 128) {
      square(s / 2);
    } else {
      pts = {o, o, o, o};
    }
  } else {
    return false;
  }
  const double a = -FAngle * geo::Pi / 180;
  // The turn is combined ahead of the pick matrix, so the symbol rotates about its own origin, in
  // the same negative sense as in BuildList.
  geo::Matrix placed = geo::MatrixMultiply(geo::RotationMatrixZ(std::sin(a), std::cos(a)), PickMatrix(fci));
  const geo::TPoint2D lo{static_cast<double>(std::min(r1.X, r2.X)), static_cast<double>(std::min(r1.Y, r2.Y))};
  const geo::TPoint2D hi{static_cast<double>(std::max(r1.X, r2.X)), static_cast<double>(std::max(r1.Y, r2.Y))};
  geo::Matrix identity = geo::UnitMatrix;
  for (const geo::TPoint3D& q : pts) {
    // The matrix placed already holds the whole transform, so map_fn is given the identity;
    // passing the pick matrix here would apply it twice.
    const geo::ScreenPoint sp = fci.map_fn(geo::TransformPoint(q, placed), &identity);
    if (!geo::PointInRect2D({static_cast<double>(sp.X), static_cast<double>(sp.Y)}, lo, hi)) return false;
  }
  return true;
}

double TPoint_::SymbolScale() const {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr) return 1.0;
  const double pdsize = doc->Globals().PDSize;
  // A positive PDSize is a size in drawing units. Zero means 5 percent of the view and a negative
  // value is a percentage of it, so -10 gives g = 0.1.
  if (pdsize > 0) return pdsize;
  CadViewPort* view = doc->CurrentView();
  if (view == nullptr) return 1.0;
  const geo::ScreenPoint a = view->CAD_to_Screen({0, 0, 0}, nullptr);
  const geo::ScreenPoint b = view->CAD_to_Screen({100, 100, 0}, nullptr);
  const double dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y);
  const double w = view->ViewerWidth(), h = view->ViewerHeight();
  const double g = pdsize == 0 ? 0.05 : std::fabs(pdsize) / 100;
  // A view that shows the XY plane edge-on projects one axis to nothing:
  // the size then comes from the other axis.
  bool use_x;
  // Returning here keeps both divisions below from having a zero divisor.
  if (dx == 0 && dy == 0) return 1.0;
  if (dx == 0) {
    use_x = false;
  } else if (dy == 0) {
    use_x = true;
  } else {
    // The smaller visible extent wins. If 100 units cover 200 pixels on both axes of an 800 by 600
    // view, it shows 400 by 300 units; 3 >= 4 fails, so the height is used and g = 0.05 gives 15.
    use_x = (h / dy) >= (w / dx);
  }
  return use_x ? g * (100 / dx * w) : g * (100 / dy * h);
}

void TPoint_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  TCAD_DocumentBase* doc = Document();
  gl::RenderApi& api = *rci.gl;
  int32_t pdmode = doc ? doc->Globals().PDMode : 0;
  const TEntityListType lt = FParentEntityList ? FParentEntityList->ListType : TEntityListType::eltStandard;
  // Points inside linetype and dimension definitions are plain dots whatever the document's
  // PDMode.
  if (lt == TEntityListType::eltLinetype || lt == TEntityListType::eltDimension) pdmode = 0;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  const float s = lt == TEntityListType::eltLinetype ? 1.0f : static_cast<float>(SymbolScale());
  api.Rotate(-FAngle, 0, 0, 1);
  // The figures below are drawn at unit size and scaled here in X and Y.
  api.Scale(s, s, 1);
  const int32_t m = pdmode % 32;
  switch (m) {
    case 0:
      api.PointSize(1);
      api.Begin(gl::Primitive::Points);
      api.Vertex(0, 0, 0);
      api.End();
      break;
    case 2:
      api.Begin(gl::Primitive::Lines);
      for (const geo::TPoint3D& e : {geo::TPoint3D{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}) {
        api.Vertex(0, 0, 0);
        api.Vertex(e);
      }
      api.End();
      break;
    case 3:
      api.Begin(gl::Primitive::Lines);
      for (const geo::TPoint3D& e :
           {geo::TPoint3D{0.707, 0.707, 0}, {-0.707, -0.707, 0}, {-0.707, 0.707, 0}, {0.707, -0.707, 0}}) {
        api.Vertex(0, 0, 0);
        api.Vertex(e);
      }
      api.End();
      break;
    case 4:
      api.Begin(gl::Primitive::Lines);
      api.Vertex(0, 0, 0);
      api.Vertex(0, 0.5, 0);
      api.End();
      break;
    // Figure 1 lands here and draws nothing, though a frame may still follow.
    default: break;
  }
  // Frame 1 is a circle, 2 a square and 3 both, so PDMode 66 is figure 2 inside a square.
  const int32_t frame = pdmode / 32;
  if (frame == 2 || frame == 3) {
    api.Begin(gl::Primitive::LineStrip);
    for (const geo::TPoint3D& c :
         {geo::TPoint3D{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}, {-0.5, -0.5, 0}}) {
      api.Vertex(c);
    }
    api.End();
  }
  if (frame == 1 || frame == 3) {
    api.Begin(gl::Primitive::LineStrip);
    for (int i = 0; i <= 64; ++i) {
      // The 65th vertex reuses angle 0 rather than a computed full turn, so the circle closes
      // exactly on its first vertex.
      const double a = i == 64 ? 0.0 : i * geo::Pi / 32;
      api.Vertex(0.5 * std::cos(a), 0.5 * std::sin(a), 0);
    }
    api.End();
  }
  api.PopMatrix();
}

TQuadricPoint_::TQuadricPoint_(const TEntityArgs& a, double angle, const geo::TPoint3D& p) : TPoint_(a, angle, p) {}

void TQuadricPoint_::SetNormals(TNormalSmoothing v) {
  if (v == FNormals) return;
  FNormals = v;
  // An unchanged value returns before this, so only a real change marks the structure and sends a
  // notice.
  StructureChanged();
  NotifyEntityDataChange(this);
}

void TQuadricPoint_::SetNormalDirection(TNormalDirection v) {
  if (v == FNormalDirection) return;
  FNormalDirection = v;
  StructureChanged();
  NotifyEntityDataChange(this);
}

void TQuadricPoint_::SetupQuadric(gl::Quadric& q, bool textured) const {
  switch (FNormals) {
    case TNormalSmoothing::nsFlat: q.normals = gl::QuadricNormals::Flat; break;
    case TNormalSmoothing::nsSmooth: q.normals = gl::QuadricNormals::Smooth; break;
    case TNormalSmoothing::nsNone: q.normals = gl::QuadricNormals::None; break;
  }
  // SetupQuadric sets the normal orientation too, so a caller wanting it reversed must call
  // ApplyReversedNormalDirection afterwards.
  ApplyNormalDirection(q);
  q.texture_coords = textured;
}

void TQuadricPoint_::ApplyNormalDirection(gl::Quadric& q) const {
  q.orientation =
      FNormalDirection == TNormalDirection::ndInside ? gl::QuadricOrientation::Inside : gl::QuadricOrientation::Outside;
}

// The exact opposite of ApplyNormalDirection, so a change to one mapping must be mirrored in the
// other.
void TQuadricPoint_::ApplyReversedNormalDirection(gl::Quadric& q) const {
  q.orientation =
      FNormalDirection == TNormalDirection::ndInside ? gl::QuadricOrientation::Outside : gl::QuadricOrientation::Inside;
}

}  // namespace velta::cad
