/*
 * Turns closed loops of boundary entities into point lists, and makes from these either a
 * tessellated fill or pattern lines clipped to the area. NotifyChange drives the work: it samples
 * the loops into FPointListarray, then builds the pattern entities from those points, so the two
 * steps must run in that order. Drawing, extents and picking only read these stored results.
 * AddLoop does not rebuild by itself, so a loop added and filled by a caller counts only after the
 * next NotifyChange.
 */
#include "cad/entities/hatch.h"

#include <algorithm>
#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/arc.h"
#include "cad/entities/entity_intersections.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/spline.h"
#include "cad/gl/tessellator.h"
#include "geometry/curves.h"

namespace velta::cad {

namespace {

constexpr double kTwoPi = 2 * geo::Pi;

// The base class gets a thickness of 0 whatever the arguments carry; a thickness set later is
// spread to the loop entities by NotifyChange.
TEntityArgs NoThickness(TEntityArgs a) {
  a.Thickness = 0;
  return a;
}

// Sorts crossings along the family's direction by neighbour exchanges.
void SortAlongDirection(std::vector<geo::TPoint3D>& c, double dx, double dy) {
  // The x component decides unless it is almost 0, then y does. At 90 degrees and period 10, dx is
  // about 6e-16, so y orders the points. With a period of 0 both components are 0, no point comes
  // before another, and the order stays as it was.
  auto before = [&](const geo::TPoint3D& p, const geo::TPoint3D& q) {
    if (dx > 1e-8) return p.x < q.x;
    if (dx < -1e-8) return p.x > q.x;
    if (dy > 0) return p.y < q.y;
    if (dy < 0) return p.y > q.y;
    return false;
  };
  // The comparison is strict, so equal neighbours are never exchanged and the loop ends when a
  // whole pass changes nothing.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
      if (before(c[i + 1], c[i])) {
        std::swap(c[i], c[i + 1]);
        swapped = true;
      }
    }
  }
}

}  // namespace

// Only a solid_fill of exactly 1 means solid; other values give a pattern hatch. Without a parent
// list the generated entities have no document, and BuildPatternLines then returns at once.
THatch_::THatch_(const TEntityArgs& a, std::u16string name, double angle, const geo::TPoint3D& p1, uint8_t solid_fill)
    : TPoint_(NoThickness(a), angle, p1), FName(std::move(name)), FSolidFill(solid_fill == 1) {
  FHatchentities = std::make_unique<TCAD_EntityList>(a.ParentEntityList ? a.ParentEntityList->Document() : nullptr,
                                                     TEntityListType::eltHatchlist);
}

// The loops are emptied here while the hatch's other members still exist.
THatch_::~THatch_() {
  for (auto& l : FPathListArray) l->Clear();
}

// Gives null for an index out of range. The hatch keeps ownership of the list.
TCAD_EntityList* THatch_::Loop(int32_t i) const {
  return (i >= 0 && i < LoopCount()) ? FPathListArray[static_cast<size_t>(i)].get() : nullptr;
}

// The returned pointer stays good when more loops are added, because the array holds owning
// pointers and not the lists themselves. AssignEntity drops all loops and with them such pointers.
TCAD_EntityList* THatch_::AddLoop(int32_t list_flag) {
  auto l = std::make_unique<TCAD_EntityList>(FHatchentities->Document(), TEntityListType::eltHatchlist);
  l->ListFlag = list_flag;
  FPathListArray.push_back(std::move(l));
  return FPathListArray.back().get();
}

// Unlike the setters made by the macro below, this one does not compare: setting equal data still
// rebuilds points and lines.
void THatch_::SetPatternLineData(const std::vector<THatchpatterndata>& v) {
  FPatternLineData = v;
  NotifyChange(this);
}
void THatch_::SetSeedPoints(const std::vector<geo::TPoint3D>& v) {
  FSeedPoints = v;
  NotifyChange(this);
}
void THatch_::SetSourceBoundaries(std::vector<std::u16string> v) {
  FSourceBoundaries = std::move(v);
  NotifyChange(this);
}

// An equal value returns early, since NotifyChange samples every loop and regenerates every
// pattern line.
#define VELTA_HATCH_SETTER(Name, Field, Type) \
  void THatch_::Set##Name(Type v) {           \
    if (v == Field) return;                   \
    Field = v;                                \
    NotifyChange(this);                       \
  }
VELTA_HATCH_SETTER(Name, FName, const std::u16string&)
VELTA_HATCH_SETTER(Flag41, FFlag41, double)
VELTA_HATCH_SETTER(Flag47, FFlag47, double)
VELTA_HATCH_SETTER(Flag52, FFlag52, double)
VELTA_HATCH_SETTER(SolidFill, FSolidFill, bool)
VELTA_HATCH_SETTER(Flag71, FFlag71, bool)
VELTA_HATCH_SETTER(Flag75, FFlag75, uint8_t)
VELTA_HATCH_SETTER(Flag76, FFlag76, uint8_t)
VELTA_HATCH_SETTER(Flag77, FFlag77, uint8_t)
VELTA_HATCH_SETTER(Flag78, FFlag78, uint8_t)
#undef VELTA_HATCH_SETTER

void THatch_::BuildBoundaryPoints() {
  // Point list i belongs to loop i; DrawFill and IsTouchRect3D rely on this pairing.
  FPointListarray.resize(FPathListArray.size());
  for (size_t i = 0; i < FPathListArray.size(); ++i) {
    TCAD_EntityList& loop = *FPathListArray[i];
    // A loop without entities keeps the points it had; only a loop with entities is cleared and
    // sampled anew.
    if (loop.Count() == 0) continue;
    geo::TPointList& out = FPointListarray[i];
    out.clear();
    for (int32_t k = 0; k < loop.Count(); ++k) {
      TCAD_Entity* e = loop.GetEntity(k);
      // Bit 128 tells that the entity runs counter-clockwise. Arcs and ellipses without it are
      // sampled forward and then reversed by append; lines, polylines and splines are taken in
      // their stored order.
      const bool ccw = (e->ZQFlag() & 128) != 0;
      auto append = [&](geo::TPointList pts) {
        if (!ccw) std::reverse(pts.begin(), pts.end());
        out.insert(out.end(), pts.begin(), pts.end());
      };
      switch (e->EntityKind()) {
        case ekLine: {
          auto* l = static_cast<TLine_*>(e);
          out.push_back(l->P1());
          out.push_back(l->P2());
          break;
        }
        case ekArc: {
          auto* a = static_cast<TArc_*>(e);
          // A clockwise arc holds mirrored angles. From 0 to pi/2 it is sampled from 3*pi/2 to
          // 2*pi, and append turns the points round so that the boundary runs on in the loop's
          // direction.
          const double s = ccw ? a->Angle() : kTwoPi - a->EndAngle();
          const double en = ccw ? a->EndAngle() : kTwoPi - a->Angle();
          geo::TPointList pts;
          geo::ArcPointsAt(a->P1(), 32, pts, a->Radius(), s, en);
          append(pts);
          break;
        }
        case ekEllipse: {
          auto* el = static_cast<TEllipse_*>(e);
          double s = ccw ? el->Angle() : kTwoPi - el->EndAngle();
          double en = ccw ? el->EndAngle() : kTwoPi - el->Angle();
          while (s > en) s -= kTwoPi;
          // The start has been brought down to at most the end: 3*pi/2 to pi/2 became -pi/2 to
          // pi/2. Equal angles would give an empty span and stand for the full ellipse, so the end
          // moves on by one turn.
          if (s == en) en += kTwoPi;
          geo::TPointList pts;
          geo::EllipseArcPointsAt(el->P1(), el->P2(), pts, el->Radius(), s, en);
          append(pts);
          break;
        }
        case ekLWPolyline: {
          auto* pl = static_cast<TLWPolyline_*>(e);
          // Each point is a copy, so putting it at the polyline's height Flag38 leaves the
          // polyline itself unchanged.
          for (geo::TPoint3D p : pl->VirtualPoints()) {
            p.z = pl->Flag38();
            out.push_back(p);
          }
          break;
        }
        case ekSpline: {
          auto* sp = static_cast<TSpline_*>(e);
          const geo::TPointList& pts = sp->SplinePoints();
          out.insert(out.end(), pts.begin(), pts.end());
          break;
        }
        // Entities of other kinds add nothing to the boundary.
        default: break;
      }
    }
  }
}

// Chains the loops into one polygon. Every second loop is run backwards if it lies inside the loop
// before it, so that it cuts a hole; n above the number of loops is cut down to it.
geo::TPointList THatch_::BuildOutline(int32_t n) const {
  geo::TPointList o;
  n = std::min<int32_t>(n, static_cast<int32_t>(FPointListarray.size()));
  bool flag = true;
  for (int32_t i = 0; i < n; ++i) {
    const geo::TPointList& loop = FPointListarray[static_cast<size_t>(i)];
    // The flag is true for loop 0, so the list at i - 1 is read only from loop 1 on.
    const bool forward = flag || (i > 0 && !loop.empty() &&
                                  !geo::PointInPolygon(loop.front(), FPointListarray[static_cast<size_t>(i - 1)]));
    if (forward) {
      o.insert(o.end(), loop.begin(), loop.end());
    } else {
      o.insert(o.end(), loop.rbegin(), loop.rend());
    }
    flag = !flag;
  }
  // Leads back over the first points in reverse order. Three closed loops starting at A, B and C
  // are joined A to B to C and then back over B to A, so each bridge is run once each way and
  // encloses no area.
  for (int32_t i = n - 2; i >= 0; --i) {
    const geo::TPointList& loop = FPointListarray[static_cast<size_t>(i)];
    if (!loop.empty()) o.push_back(loop.front());
  }
  return o;
}

// Walks the dash sequence along one pattern line and emits what falls between a and a2. It needs a
// non-empty sequence, a period above 0, and a2 ahead of a in the line's direction;
// EmitPatternSegments sees to all three.
void THatch_::EmitDashes(const THatchpatterndata& f, double period, const geo::TPoint3D& s, const geo::TPoint3D& a,
                         const geo::TPoint3D& a2) {
  const double ca = std::cos(f.PatternLineAngle), sa = std::sin(f.PatternLineAngle);
  const geo::TPoint3D P{period * ca, period * sa, 0};
  // Whole periods from the base point s to a, rounded down, so the walk starts at or before a and
  // the dashes of all pieces keep in step. With period 5, s at x = 0 and a at x = 12, m is 2 and
  // the walk starts at 10. On a vertical line P.x is almost 0, so y is used for the division.
  const double m = std::fabs(P.x) <= 1e-12 ? std::floor((a.y - s.y) / P.y) : std::floor((a.x - s.x) / P.x);
  geo::TPoint3D g = geo::PointPlusScaledVector(s, P, m);
  const double dA = geo::Distance3D(g, a), dE = geo::Distance3D(g, a2);
  double walked = 0;
  const size_t n = f.DashLength.size();
  size_t k = 0;
  // The walked length is measured from g. Gaps and dots count as steps too, so a piece with more
  // than kMaxDashSteps elements is dashed only up to there.
  for (int step = 0; walked < dE && step < kMaxDashSteps; ++step) {
    const double d = f.DashLength[k];
    const double len = std::fabs(d);
    const geo::TPoint3D g2{g.x + len * ca, g.y + len * sa, g.z};
    geo::TPoint3D start = g;
    // A dash already running at a is cut to begin there. For dashes 3, -2 from x = 10 and a at 12,
    // the first line goes from 12 to 13 and the next starts at 15.
    if (walked < dA && dA < walked + len) start = a;
    walked += len;
    if (walked > dA) {
      // The element passes the end of the piece: a dash is cut at a2, a gap leaves nothing.
      if (walked > dE) {
        if (d > 0) FHatchentities->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, start, a2);
      } else if (d == 0) {
        // A dot has no length, so g2 is still its own position. It appears only strictly between a
        // and a2.
        FHatchentities->AddPoint(1.0, 0, geo::ZAxis3D, 0, 0, g2);
      } else if (d > 0) {
        FHatchentities->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, start, g2);
      }
    }
    g = g2;
    k = (k + 1 < n) ? k + 1 : 0;
  }
}

void THatch_::EmitPatternSegments(const THatchpatterndata& f, double period, std::vector<geo::TPoint3D> c,
                                  const geo::TPointList& outline) {
  // The line's base point: the first crossing lies on it, which is all the
  // dash walk needs besides the family's base and offset.
  SortAlongDirection(c, std::cos(f.PatternLineAngle) * period, std::sin(f.PatternLineAngle) * period);
  if (c.empty()) return;
  // A line that meets the boundary at a single point leaves a line of zero length there.
  if (c.size() == 1) {
    FHatchentities->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, c[0], c[0]);
    return;
  }
  // Each piece between neighbouring crossings is judged by its midpoint, not by counting crossings
  // in pairs, so a corner reported twice does not swap inside and outside for the rest. For an
  // outer loop from 0 to 10 and a hole from 4 to 6, the midpoints 2 and 8 are inside and 5 is not,
  // which leaves 0 to 4 and 6 to 10.
  for (size_t k = 0; k + 1 < c.size(); ++k) {
    if (!geo::PointInPolygon(geo::MidPoint(c[k], c[k + 1]), outline)) continue;
    // EmitDashes divides by the period. A sequence of dots alone has the period 0 and is drawn as
    // an unbroken line.
    if (!f.DashLength.empty() && period > 0) {
      EmitDashes(f, period, FLineBase, c[k], c[k + 1]);
    } else {
      FHatchentities->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, c[k], c[k + 1]);
    }
  }
}

void THatch_::BuildPatternLines() {
  TCAD_DocumentBase* doc = FHatchentities->Document();
  if (doc == nullptr) return;
  // Puts the document's current colour index back however the method ends, also by an exception.
  // The entities are made while it is 0.
  struct ColourGuard {
    TCAD_DocumentBase& d;
    int16_t saved;
    ~ColourGuard() { d.CurrentColIndex = saved; }
  } guard{*doc, doc->CurrentColIndex};
  doc->CurrentColIndex = 0;
  FHatchentities->Clear();
  const int32_t loops = static_cast<int32_t>(FPointListarray.size());
  // With FFlag75 equal to 2 the outline is the first loop alone, so the loops inside it do not
  // interrupt the lines that are clipped to it.
  const geo::TPointList outline = BuildOutline(FFlag75 == 2 ? 1 : loops);
  for (const THatchpatterndata& f : FPatternLineData) {
    // Gaps are negative, so the period sums absolute values: 3, -2 gives 5. For an unbroken line
    // the 10 is just a step that gives the line a direction.
    double period = 0;
    for (double d : f.DashLength) period += std::fabs(d);
    if (f.DashLength.empty()) period = 10;
    const double a = f.PatternLineAngle, sa = std::sin(a), ca = std::cos(a);
    // The signed distance between neighbouring lines, measured across them. At angle 0 with offset
    // (0, 2) it is -2.
    const double spacing = sa * f.PatternLineOffset.x - ca * f.PatternLineOffset.y;
    // A family whose offset runs along its lines has no spacing: no lines.
    if (!(std::fabs(spacing) > 1e-12) || !std::isfinite(spacing)) continue;
    const double c0 = sa * f.PatternLineBasePoint.x - ca * f.PatternLineBasePoint.y;
    // With an empty outline these start values stay, tmin lies above tmax, and no line is made.
    double tmin = 2147483647.0, tmax = -2147483647.0;
    for (const auto& q : outline) {
      const double t = (sa * q.x - ca * q.y - c0) / spacing;
      tmin = std::min(tmin, t);
      tmax = std::max(tmax, t);
    }
    if (!std::isfinite(tmin) || !std::isfinite(tmax)) continue;
    for (double i = std::ceil(tmin); i <= std::floor(tmax); i += 1) {
      FLineBase = {f.PatternLineBasePoint.x + i * f.PatternLineOffset.x,
                   f.PatternLineBasePoint.y + i * f.PatternLineOffset.y, 0};
      // A second point to fix the line's direction. It must differ from the base, hence the 10
      // when a dot sequence has the period 0.
      const geo::TPoint3D e{FLineBase.x + (period > 0 ? period : 10) * ca,
                            FLineBase.y + (period > 0 ? period : 10) * sa, 0};
      std::vector<geo::TPoint3D> crossings;
      auto cross = [&](int32_t j) {
        geo::TPoint3DList pts;
        IntersectLinePointList(FLineBase, e, FPointListarray[static_cast<size_t>(j)], false, pts);
        std::vector<geo::TPoint3D> out;
        for (int32_t k = 0; k < pts.Count(); ++k) out.push_back(pts[k]);
        return out;
      };
      for (int32_t j = 0; j < loops; ++j) {
        const geo::TPointList& lj = FPointListarray[static_cast<size_t>(j)];
        if (j == 0) {
          // A loop inside the one before it adds its crossings to the same set, so that after
          // sorting the line is split at both edges.
          crossings = cross(0);
        } else if (!lj.empty() && geo::PointInPolygon(lj.front(), FPointListarray[static_cast<size_t>(j - 1)])) {
          auto more = cross(j);
          crossings.insert(crossings.end(), more.begin(), more.end());
        } else {
          EmitPatternSegments(f, period, crossings, FPointListarray[static_cast<size_t>(j - 1)]);
          crossings = cross(j);
        }
      }
      EmitPatternSegments(f, period, crossings, outline);
    }
  }
}

// The points must be new before the lines are clipped to them, and the base class is told last,
// when both are up to date. Without any loop the pattern lines are left alone.
void THatch_::NotifyChange(CadObject* sender) {
  BuildBoundaryPoints();
  if (!FPointListarray.empty()) BuildPatternLines();
  for (auto& loop : FPathListArray) {
    for (int32_t k = 0; k < loop->Count(); ++k) {
      TCAD_Entity* e = loop->GetEntity(k);
      // BuildList draws the loop entities along with the hatch, so they take over its thickness.
      e->SetThickness(FThickness);
      if (std::fabs(FThickness) > 1e-12) e->SetZQFlag(4);
    }
  }
  TPoint_::NotifyChange(sender);
}

void THatch_::DrawFill(gl::RenderApi& api) {
  std::vector<std::vector<geo::TPoint3D>> contours;
  size_t total = 0;
  // Stops at the shorter array, because a loop just added has no point list yet.
  for (size_t i = 0; i < FPathListArray.size() && i < FPointListarray.size(); ++i) {
    const int32_t flag = FPathListArray[i]->ListFlag;
    bool use = true;
    // FFlag75 picks the loops by path type. For loops flagged 1, 16 and 0, the value 1 fills the
    // first two, the value 2 only the first, and others fill with all three.
    if (FFlag75 == 1) use = (flag & 1) != 0 || (flag & 16) != 0;
    if (FFlag75 == 2) use = (flag & 1) != 0;
    contours.push_back(use ? FPointListarray[i] : std::vector<geo::TPoint3D>{});
    if (use) total += FPointListarray[i].size();
  }
  if (total == 0) return;
  contours.erase(std::remove_if(contours.begin(), contours.end(), [](const auto& c) { return c.empty(); }),
                 contours.end());
  // The odd rule makes a loop inside another a hole whichever way the two run.
  const gl::Triangles t = gl::Tessellate(contours, gl::WindingRule::Odd, geo::ZAxis3D);
  // The triangles are drawn once with each normal, so the area has a face for both sides.
  auto draw = [&](double dz) {
    for (const geo::TPoint3D& n : {geo::ZAxis3D, geo::NegZAxis3D}) {
      api.Begin(gl::Primitive::Triangles);
      api.Normal(n);
      for (const auto& p : t.points) api.Vertex(p.x, p.y, p.z + dz);
      api.End();
    }
  };
  draw(0);
  if (FThickness != 0) draw(FThickness);
}

void THatch_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  // Loops, fill and pattern all hold coordinates of the hatch's own system, so one matrix serves
  // them all; it is popped at the end for the entities drawn next.
  api.MultMatrix(GetOCS_WCS());
  for (auto& loop : FPathListArray) {
    for (int32_t k = 0; k < loop->Count(); ++k) loop->GetEntity(k)->BuildList(rci, pds);
  }
  if (FSolidFill) {
    DrawFill(api);
  } else {
    for (int32_t i = 0; i < FHatchentities->Count(); ++i) {
      TCAD_Entity* e = FHatchentities->GetEntity(i);
      if (e->EntityKind() == ekPoint) {
        const geo::TPoint3D p = static_cast<TPoint_*>(e)->P1();
        api.PointSize(1);
        api.Begin(gl::Primitive::Points);
        api.Vertex(p.x, p.y, 0);
        api.End();
      } else if (e->EntityKind() == ekLine) {
        auto* l = static_cast<TLine_*>(e);
        api.Begin(gl::Primitive::LineStrip);
        api.Vertex(l->P1());
        api.Vertex(l->P2());
        api.End();
      }
    }
  }
  api.PopMatrix();
}

// Widens the extents by the sampled boundary. The pattern lines are clipped to that boundary and
// need no look. Without any point the extents stay marked dirty.
void THatch_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  bool any = false;
  // The points are already in world coordinates when the thickness is added, so it goes along the
  // extrusion and not along z.
  const geo::TPoint3D up = geo::VectorScale(FExtrusion, FThickness);
  for (const auto& loop : FPointListarray) {
    for (const auto& p : loop) {
      const geo::TPoint3D w = geo::TransformPoint(p, m);
      geo::MaxPoint3D(FMaxExtent, w);
      geo::MinPoint3D(FMinExtent, w);
      if (FThickness != 0) {
        geo::MaxPoint3D(FMaxExtent, geo::VectorAdd(w, up));
        geo::MinPoint3D(FMinExtent, geo::VectorAdd(w, up));
      }
      any = true;
    }
  }
  if (any) SetOption(eoExtentsDirty, false);
}

void THatch_::AssignEntity(const TCAD_Entity& source) {
  TPoint_::AssignEntity(source);
  const auto* s = dynamic_cast<const THatch_*>(&source);
  // A source of another kind passes on only what the base class copied.
  if (s == nullptr) return;
  FPathListArray.clear();
  const TEntityListType type = s->ParentEntityList() ? s->ParentEntityList()->ListType : TEntityListType::eltHatchlist;
  for (const auto& l : s->FPathListArray) {
    auto copy = std::make_unique<TCAD_EntityList>(FHatchentities->Document(), type);
    copy->ListFlag = l->ListFlag;
    copy->assign(l.get());
    FPathListArray.push_back(std::move(copy));
  }
  // The fields are set directly, so no rebuild runs for each of them. The generated pattern
  // entities are not copied; they follow at the next NotifyChange.
  FName = s->FName;
  FPointListarray = s->FPointListarray;
  FFlag41 = s->FFlag41;
  FFlag47 = s->FFlag47;
  FFlag52 = s->FFlag52;
  FSolidFill = s->FSolidFill;
  FFlag71 = s->FFlag71;
  FFlag75 = s->FFlag75;
  FFlag76 = s->FFlag76;
  FFlag77 = s->FFlag77;
  FFlag78 = s->FFlag78;
  FSeedPoints = s->FSeedPoints;
  FPatternLineData = s->FPatternLineData;
  FSourceBoundaries = s->FSourceBoundaries;
}

void THatch_::Move_(const geo::TPoint3D& d) {
  // The displacement is in world coordinates and Fp1 in the hatch's own, so the point goes out to
  // world and back.
  geo::TPoint3D w, o;
  geo::OcsToWcs(FExtrusion, Fp1, w);
  geo::PointWcsToOcs(geo::VectorAdd(w, d), FExtrusion, o);
  SetP1(o);
  for (auto& f : FPatternLineData) {
    f.PatternLineBasePoint.x += d.x;
    f.PatternLineBasePoint.y += d.y;
  }
  // The base points were changed in place and not by SetPatternLineData, so the rebuild must be
  // asked for here.
  NotifyChange(nullptr);
}

void THatch_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  // A square around the cursor: width 10 and p at (100, 100) give the corners (105, 95) and (95,
  // 105). The hatch reports itself but offers no snap point.
  const int w = fci.Fangrectwidth / 2;
  if (IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) result.EList.push_back(this);
}

// Only edges are tested, so a rectangle lying wholly within the filled area does not touch the
// hatch.
bool THatch_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (FPathListArray.empty() || !fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  for (size_t i = 0; i < FPathListArray.size(); ++i) {
    TCAD_EntityList& loop = *FPathListArray[i];
    for (int32_t k = 0; k < loop.Count(); ++k) {
      if (loop.GetEntity(k)->IsTouchRect3D(fci, r1, r2)) return true;
      // With a thickness there are also edges rising from each boundary point to the upper face.
      if (FThickness != 0 && i < FPointListarray.size()) {
        for (const auto& q : FPointListarray[i]) {
          if (geo::LineIntersectsRect(fci.map_fn(q, &m), fci.map_fn({q.x, q.y, q.z + FThickness}, &m), r1, r2)) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// One entity outside is enough to refuse; a hatch without entities counts as inside.
bool THatch_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  for (auto& loop : FPathListArray) {
    for (int32_t k = 0; k < loop->Count(); ++k) {
      if (!loop->GetEntity(k)->IsInsideRect3D(fci, r1, r2)) return false;
    }
  }
  return true;
}

bool THatch_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  auto screen = [&](const geo::TPoint3D& v) {
    const geo::ScreenPoint s = fci.map_fn(v, &m);
    return geo::TPoint3D{static_cast<double>(s.X), static_cast<double>(s.Y), 0};
  };
  // Each loop is tested by itself, so a point in a hole still hits through the outer loop.
  for (const auto& loop : FPointListarray) {
    if (loop.empty()) continue;
    geo::TPointList poly, top;
    for (const auto& v : loop) {
      poly.push_back(screen(v));
      top.push_back(screen({v.x, v.y, v.z + FThickness}));
    }
    if (geo::PointInPolygon(q, poly)) return true;
    if (FThickness == 0) continue;
    if (geo::PointInPolygon(q, top)) return true;
    const size_t n = poly.size();
    // The side walls: each boundary edge and its raised copy form a quad, and the modulo joins the
    // last point to the first.
    for (size_t k = 0; k < n; ++k) {
      const size_t j = (k + 1) % n;
      if (geo::PointInPolygon(q, {poly[k], poly[j], top[j], top[k]})) return true;
    }
  }
  return false;
}

}  // namespace velta::cad
