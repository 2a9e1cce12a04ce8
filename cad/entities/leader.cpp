/*
 * Draws, measures, moves and picks a leader, all starting from the stored LeaderPoints.
 * GetLeaderPoint turns stored vertices into drawn ones, moving the first back for the arrow and
 * the last aside for the hook. Bit 0 of FSplineOptions marks the cached curve as stale:
 * NotifyChange sets it, BuildList then runs calcKnots and calcDeBoor in that order, and calcDeBoor
 * clears it. Picking, extents and moving work on the stored vertices. Arrow size, arrow length and
 * text gap are read from the dimension style at each call rather than stored.
 */
#include "cad/entities/leader.h"

#include <cmath>
#include <stdexcept>

#include "cad/core/document_base.h"
#include "cad/entities/block_list.h"
#include "cad/entities/entity_list.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

namespace {

// Blocks for which GetLeaderPoint starts the line an arrow length behind the tip, so that it does
// not run through the arrow. The names are compared exactly, case included; with a block of
// another name the line starts at the tip.
const char16_t* const kBehindArrowBlocks[] = {u"_ClosedBlank", u"_Open",     u"_Closed",   u"_Origin",   u"_Origin2",
                                              u"_Open90",      u"_Open30",   u"_Dot",      u"_DotBlank", u"_DatumBlank",
                                              u"_DatumFilled", u"_BoxBlank", u"_BoxFilled"};

// A zero vector comes back as zero instead of being divided by its length, so coincident points
// give no direction and an offset along it moves nothing.
geo::TPoint3D Unit(const geo::TPoint3D& v) {
  const double l = geo::VectorLength(v);
  return l > 0 ? geo::VectorScale(v, 1.0 / l) : geo::Origin3D;
}

}  // namespace

TLeader_::TLeader_(const TEntityArgs& a) : TCAD_Entity(a) {}

// NotifyChange marks the spline stale, so a setter has to store its value before it calls this.
void TLeader_::Changed() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

// An equal value returns before any notification. A differing SplineOptions value ends with bit 0
// set whatever was passed, because Changed runs after the store.
#define VELTA_LEADER_SET(Name, Field, Type) \
  void TLeader_::Set##Name(Type v) {        \
    if (v == Field) return;                 \
    Field = v;                              \
    Changed();                              \
  }
VELTA_LEADER_SET(PathType, FPathType, uint8_t)
VELTA_LEADER_SET(ArrowheadOn, FArrowheadon, uint8_t)
VELTA_LEADER_SET(HooklineOnXDir, FHooklineonxdir, uint8_t)
VELTA_LEADER_SET(HasHookLine, Fhashookline, uint8_t)
VELTA_LEADER_SET(AnnoType, Fannotype, int16_t)
VELTA_LEADER_SET(ColorForByBlock, FColorForByBlock, int16_t)
VELTA_LEADER_SET(AnnoHeight, FAnnoheight, double)
VELTA_LEADER_SET(Annowidth, FAnnowidth, double)
VELTA_LEADER_SET(DimstyleObjHandle, FDimstyleObjHandle, const std::u16string&)
VELTA_LEADER_SET(AnnotationHandle, FAnnotationhandle, const std::u16string&)
VELTA_LEADER_SET(SplineOptions, FSplineOptions, uint8_t)
#undef VELTA_LEADER_SET

#define VELTA_LEADER_SET_POINT(Name, Field)          \
  void TLeader_::Set##Name(const geo::TPoint3D& v) { \
    if (geo::PointsEqual(v, Field, 1e-10)) return;   \
    Field = v;                                       \
    Changed();                                       \
  }
VELTA_LEADER_SET_POINT(TextOffset, FTextOffset)
VELTA_LEADER_SET_POINT(XDir, FXdir)
VELTA_LEADER_SET_POINT(OffsetToBlockInsp, FOffsetToBlockInsPt)
#undef VELTA_LEADER_SET_POINT

TCAD_DimStyle* TLeader_::Style() const {
  TCAD_DocumentBase* doc = Document();
  // Null without a document. HeaderStyle is null then too, and the size methods below return 0.
  return doc ? doc->DimStyles().GetDimStyle_ByHandle(FDimstyleObjHandle) : nullptr;
}

const TCAD_DimStyle* TLeader_::HeaderStyle() const {
  TCAD_DocumentBase* doc = Document();
  return doc ? &doc->Globals().Dimstyle() : nullptr;
}

// A style whose product is zero or negative is passed over: 2.5 x 0 in the style and 2.5 x 2 in
// the header give 5. The header's product is returned as it is, zero included.
double TLeader_::ArrowSize() const {
  if (const TCAD_DimStyle* s = Style()) {
    const double a = s->DIMASZ() * s->DIMSCALE();
    if (a > 0) return a;
  }
  const TCAD_DimStyle* h = HeaderStyle();
  return h ? h->DIMASZ() * h->DIMSCALE() : 0;
}

// Unlike the arrow size, a zero gap in the leader's style stands; the header is asked only when
// there is no style. The sign is dropped, so -0.6 x 2 gives 1.2.
double TLeader_::TextGap() const {
  const TCAD_DimStyle* s = Style();
  if (s == nullptr) s = HeaderStyle();
  return s ? std::fabs(s->DIMGAP() * s->DIMSCALE()) : 0;
}

double TLeader_::ArrowLength() const {
  if (const TCAD_DimStyle* s = Style()) {
    if (s->DIMASZ() > 0) return s->DIMASZ();
  }
  const TCAD_DimStyle* h = HeaderStyle();
  return h ? h->DIMASZ() : 0;
}

bool TLeader_::LastSegmentHorizontal() const {
  const size_t n = LeaderPoints.size();
  if (n < 2) return true;
  geo::TPoint3D a, b;
  geo::WcsToOcsGL(FExtrusion, LeaderPoints[n - 2], a);
  geo::WcsToOcsGL(FExtrusion, LeaderPoints[n - 1], b);
  // Degrees, folded so that opposite directions count alike: 190 becomes 10 and 350 becomes 170,
  // both horizontal, while 100 is not.
  double ang = std::fabs(geo::VectorAngleXY(geo::VectorSubtract(b, a)));
  if (ang > 180) ang -= 180;
  return ang <= 15 || ang >= 165;
}

void TLeader_::GetLeaderPoint(int32_t i, geo::TPoint3D& p) const {
  const int32_t n = static_cast<int32_t>(LeaderPoints.size());
  if (i < 0 || i >= n) return;
  const geo::TPoint3D& pi = LeaderPoints[static_cast<size_t>(i)];
  // A single point has no segment to place an arrow or hook on.
  if (n < 2) {
    p = pi;
    return;
  }
  const double a = ArrowLength();
  if (i == n - 1) {
    if (!HasAnnotation() || LastSegmentHorizontal()) {
      p = pi;
    } else {
      // The hook: a slanted last segment ends one arrow length beside the stored point. This shift
      // runs against ExtensionDirection, so the extension later passes back over the stored point.
      p = geo::PointPlusScaledVector(pi, FXdir, FHooklineonxdir == 1 ? a : -a);
    }
    return;
  }
  if (i > 0) {
    p = pi;
    return;
  }
  const geo::TPoint3D& p1 = LeaderPoints[1];
  // The start moves back only if the first segment is at least two arrow lengths long, which
  // leaves at least half of it. With a = 2.5 a segment of 5 is shortened and one of 4.9 is not.
  if (FArrowheadon != 1 || geo::Distance3D(pi, p1) < 2 * a) {
    p = pi;
    return;
  }
  const geo::TPoint3D behind = geo::PointPlusScaledVector(pi, Unit(geo::VectorSubtract(p1, pi)), a);
  // A style that names a block decides by the block's name, and a handle that finds no block keeps
  // the tip. With no style, or "00", only a spline starts behind the tip, where BuildList centres
  // the base of the filled triangle.
  const TCAD_DimStyle* s = Style();
  if (s != nullptr && s->DIMLDRBLK() != u"00") {
    TCAD_DocumentBase* doc = Document();
    TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
    const TCAD_Block* b = blocks ? blocks->GetBlockByHandle(s->DIMLDRBLK()) : nullptr;
    p = pi;
    if (b != nullptr) {
      for (const char16_t* name : kBehindArrowBlocks) {
        if (b->BlockName() == name) p = behind;
      }
    }
    return;
  }
  p = FPathType == 1 ? behind : pi;
}

// Chord-length knots for a clamped cubic: n fit points give n + 2 control points and so n + 6
// knots, with the first four equal and the last four equal. Chords of 3 and 4 give 0 0 0 0 3 7 7 7
// 7. The last chord uses the stored points, because calcDeBoor ends the curve at the stored last
// point and not at the hook.
void TLeader_::calcKnots() {
  const size_t n = LeaderPoints.size();
  FKnotValue.assign(n + 6, 0.0);
  if (n < 2) return;
  auto lp = [&](size_t i) {
    geo::TPoint3D p;
    GetLeaderPoint(static_cast<int32_t>(i), p);
    return p;
  };
  for (size_t i = 4; i <= n + 1; ++i) FKnotValue[i] = FKnotValue[i - 1] + geo::Distance3D(lp(i - 4), lp(i - 3));
  FKnotValue[n + 2] = FKnotValue[n + 1] + geo::Distance3D(LeaderPoints[n - 2], LeaderPoints[n - 1]);
  for (size_t i = n + 3; i < n + 6; ++i) FKnotValue[i] = FKnotValue[n + 2];
}

// Needs FKnotValue from calcKnots for the same points, since the number of knots must match the n
// + 2 control points made here.
void TLeader_::calcDeBoor() {
  const size_t n = LeaderPoints.size();
  FSplinePoints.clear();
  if (n < 2) return;
  // The drawn vertices as fit points: the spline passes through them.
  geo::TPointList fit;
  for (size_t i = 0; i + 1 < n; ++i) {
    geo::TPoint3D p;
    GetLeaderPoint(static_cast<int32_t>(i), p);
    fit.push_back(p);
  }
  fit.push_back(LeaderPoints[n - 1]);
  // The end tangent points from the end back into the curve: towards the previous vertex without
  // an annotation, against ExtensionDirection with one, so that the curve runs smoothly into the
  // extension line.
  geo::TPoint3D end_tangent;
  if (HasAnnotation()) {
    end_tangent = FHooklineonxdir == 1 ? FXdir : geo::VectorNegate(FXdir);
  } else {
    end_tangent = Unit(geo::VectorSubtract(LeaderPoints[n - 2], LeaderPoints[n - 1]));
  }
  const geo::TPoint3D start_tangent = Unit(geo::VectorSubtract(LeaderPoints[1], fit[0]));
  FControlPoints.assign(n + 2, geo::TPoint4D{0, 0, 0, 1});
  FControlPoints.front() = geo::Point3DTo4D(fit.front(), 1);
  FControlPoints.back() = geo::Point3DTo4D(LeaderPoints[n - 1], 1);
  try {
    geo::TPointList4D result;
    geo::FitPointsToControlPoints(FControlPoints, fit, FKnotValue, start_tangent, end_tangent, result);
    FControlPoints = result;
    geo::TPoint3DList pts;
    if (FControlPoints.size() > 2) geo::NurbsCurvePoints(fit, FControlPoints, FKnotValue, pts, 0.001, 3);
    FSplinePoints = pts.ToPointList();
  } catch (const std::exception&) {
    FSplinePoints.clear();
  }
  // Cleared after a failed fit as well, so points that cannot be fitted are not tried again at
  // each drawing. The curve then stays empty until NotifyChange asks for a new attempt.
  FSplineOptions &= static_cast<uint8_t>(~1u);
}

geo::TPoint3D TLeader_::ExtensionDirection() const { return FHooklineonxdir == 1 ? geo::VectorNegate(FXdir) : FXdir; }

void TLeader_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  const int32_t n = static_cast<int32_t>(LeaderPoints.size());
  // A leader needs two points: with fewer there is nothing to draw.
  if (n < 2) return;
  gl::RenderApi& api = *rci.gl;
  const double A = ArrowSize(), G = TextGap();
  if (FPathType == 1 && (FSplineOptions & 1) != 0) {
    calcKnots();
    calcDeBoor();
  }
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  // p0 stays the stored tip, where the arrow is placed, while first is where the line starts. With
  // only two points, second is the last vertex and may be the shifted hook.
  geo::TPoint3D p0 = LeaderPoints[0], first = p0, second = LeaderPoints[1];
  GetLeaderPoint(0, first);
  GetLeaderPoint(1, second);
  api.Begin(gl::Primitive::LineStrip);
  if (FPathType != 1) {
    api.Vertex(first);
    for (int32_t i = 1; i + 1 < n; ++i) api.Vertex(LeaderPoints[static_cast<size_t>(i)]);
    if (HasAnnotation()) {
      geo::TPoint3D last = LeaderPoints.back();
      GetLeaderPoint(n - 1, last);
      api.Vertex(last);
      // Adding A makes up for the hook shift. With arrow 2.5, scale 1, gap 1 and width 20, the
      // line starts 2.5 to one side, runs 23.5 to the other and ends 21 past the stored point,
      // just as it does without a hook.
      const double len = FAnnowidth + G + (LastSegmentHorizontal() ? 0 : A);
      api.Vertex(geo::PointPlusScaledVector(last, ExtensionDirection(), len));
    } else {
      api.Vertex(LeaderPoints.back());
    }
  } else {
    for (const auto& p : FSplinePoints) api.Vertex(p);
    if (HasAnnotation()) {
      api.Vertex(geo::PointPlusScaledVector(LeaderPoints.back(), ExtensionDirection(), FAnnowidth + G));
    }
  }
  api.End();
  // No head is drawn on a first segment too short for it. With A = 2.5 a segment of 4 gets one on
  // a straight path but not on a spline, which needs more than 5.
  const bool long_enough =
      FPathType != 1 ? geo::Distance3D(p0, second) > A : geo::Distance3D(p0, LeaderPoints[1]) > 2 * A;
  if (FArrowheadon == 1 && long_enough) {
    TCAD_DocumentBase* doc = Document();
    const TCAD_DimStyle* s = Style();
    if (s == nullptr && FPathType != 1 && doc != nullptr) s = doc->DimStyles().GetItem(0);
    if (s != nullptr && s->DIMLDRBLK() != u"00") {
      TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
      TCAD_Block* b = blocks ? blocks->GetBlockByHandle(s->DIMLDRBLK()) : nullptr;
      if (b != nullptr) {
        // The block gets a matrix of its own, so the leader's is dropped. The new push keeps the
        // stack balanced for the pop at the end.
        api.PopMatrix();
        api.PushMatrix();
        geo::TPoint3D a0, a1;
        geo::WcsToOcsGL(FExtrusion, p0, a0);
        geo::WcsToOcsGL(FExtrusion, second, a1);
        const double ang = geo::VectorAngleXY(geo::VectorSubtract(a0, a1)) * geo::Pi / 180;
        geo::Matrix m = geo::RotationMatrixZ(std::sin(-ang), std::cos(-ang));
        if (!geo::PointsEqual(FExtrusion, geo::ZAxis3D, 1e-10)) {
          const geo::TPoint3D x = Unit(geo::CrossProduct(geo::ZAxis3D, FExtrusion));
          m = geo::MatrixMultiply(m, geo::AxisMatrix(x, Unit(geo::CrossProduct(FExtrusion, x)), Unit(FExtrusion)));
        }
        m = geo::MatrixMultiply(m, geo::ScaleMatrix({A, A, A}));
        m = geo::MatrixMultiply(m, geo::TranslationMatrix(p0));
        api.MultMatrix(m);
        TCAD_EntityList& l = b->EntityList();
        l.BeginWrite();
        const TCAD_Layer* layer = doc->Layers().GetLayer_ByID(FLayerID);
        // The block's entity list serves every user of the block, so colour and draw style are set
        // anew before each rendering. Colour 256 means by layer: the layer's colour is taken, or 7
        // if the layer is not found.
        l.SetBlockColInx(FColIndex == 256 ? (layer ? layer->ColIndex : 7) : FColIndex);
        if (FParentEntityList) l.SetDrawStyle(FParentEntityList->DrawStyle());
        l.EndWrite();
        b->Render(rci, TParentDrawStates{pds.ParentChoosed || Choosed()});
      }
    } else {
      const geo::TPoint3D u = Unit(geo::VectorSubtract(p0, LeaderPoints[1]));
      // Half the base is A / 6, so the triangle is three times as long as it is wide: A = 3 gives
      // a base of 1. A spline uses its own first point as the middle of the base, so head and
      // curve meet.
      const geo::TPoint3D side = geo::VectorScale(Unit(geo::CrossProduct(u, FExtrusion)), A / 6);
      const geo::TPoint3D base =
          (FPathType == 1 && !FSplinePoints.empty()) ? FSplinePoints.front() : geo::PointPlusScaledVector(p0, u, -A);
      // The head must be filled even in a wireframe view and seen from either side; the saved
      // attributes bring back the caller's polygon mode and culling.
      api.PushAttrib(gl::kPolygonBit | gl::kEnableBit);
      api.Disable(gl::Cap::CullFace);
      api.SetPolygonMode(gl::Face::FrontAndBack, gl::PolygonMode::Fill);
      api.Begin(gl::Primitive::Polygon);
      api.Vertex(p0);
      api.Vertex(geo::VectorSubtract(base, side));
      api.Vertex(geo::VectorAdd(base, side));
      api.End();
      api.PopAttrib();
    }
  }
  api.PopMatrix();
}

// Code that fills LeaderPoints directly must call this afterwards, or a cached spline keeps its
// old shape.
void TLeader_::NotifyChange(CadObject* sender) {
  TCAD_Entity::NotifyChange(sender);
  FSplineOptions |= 1;
}

// Without points the dirty flag stays set. With points the box is only widened here, not reset
// first.
void TLeader_::CalcExtents() {
  if (LeaderPoints.empty()) return;
  const geo::Matrix& m = GetOCS_WCS();
  for (const auto& p : LeaderPoints) {
    const geo::TPoint3D w = geo::TransformPoint(p, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void TLeader_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  // A source of another class passes on only what the base class copies.
  const auto* s = dynamic_cast<const TLeader_*>(&source);
  if (s == nullptr) return;
  FPathType = s->FPathType;
  FArrowheadon = s->FArrowheadon;
  FHooklineonxdir = s->FHooklineonxdir;
  Fhashookline = s->Fhashookline;
  Fannotype = s->Fannotype;
  FColorForByBlock = s->FColorForByBlock;
  FAnnoheight = s->FAnnoheight;
  FAnnowidth = s->FAnnowidth;
  FTextOffset = s->FTextOffset;
  FXdir = s->FXdir;
  FOffsetToBlockInsPt = s->FOffsetToBlockInsPt;
  FDimstyleObjHandle = s->FDimstyleObjHandle;
  FAnnotationhandle = s->FAnnotationhandle;
  LeaderPoints = s->LeaderPoints;
}

// d is a world displacement. The extrusion's coordinates agree with the world's only for +Z, so
// otherwise each vertex goes out to the world, is moved there and comes back. The change is
// announced once, after the last vertex.
void TLeader_::Move_(const geo::TPoint3D& d) {
  const bool plus_z = geo::PointsEqual(FExtrusion, geo::ZAxis3D, 1e-10);
  for (auto& p : LeaderPoints) {
    if (plus_z) {
      p = geo::VectorAdd(p, d);
    } else {
      geo::TPoint3D w, o;
      geo::OcsToWcs(FExtrusion, p, w);
      geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
      p = o;
    }
  }
  NotifyChange(this);
}

bool TLeader_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (LeaderPoints.size() < 2 || !fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  for (size_t i = 1; i < LeaderPoints.size(); ++i) {
    if (geo::LineIntersectsRect(fci.map_fn(LeaderPoints[i - 1], &m), fci.map_fn(LeaderPoints[i], &m), r1, r2)) {
      return true;
    }
  }
  return false;
}

// One vertex outside is enough for false; a leader without vertices gives true.
bool TLeader_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  for (const auto& p : LeaderPoints) {
    if (!geo::PointInScreenRect(fci.map_fn(p, &m), r1, r2)) return false;
  }
  return true;
}

void TLeader_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (LeaderPoints.size() < 2 || !fci.map_fn) return;
  // A Fangrectwidth of 10 gives w = 5 and a square of 10 by 10 pixels about the cursor. A hit is
  // listed in EList even when end point snapping is off.
  const int w = fci.Fangrectwidth / 2;
  if (IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) result.EList.push_back(this);
  if (!SnapModeOn(osEndPoint)) return;
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  // Inner vertices count as end points too. The pick matrix serves the screen distance, the world
  // matrix the position that is reported.
  for (const auto& q : LeaderPoints) {
    if (Check_closest_vertex(fci.map_fn(q, &m), p, result, osEndPoint, geo::TransformPoint(q, world))) {
      result.Entity = this;
    }
  }
}

}  // namespace velta::cad
