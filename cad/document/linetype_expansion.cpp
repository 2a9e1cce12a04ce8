/*
 * Turns an entity with a dashed line type into plain lines, points and texts in a target list.
 * BuildLinetypeEntities sets the document's current entries, reduces the entity to a single run or
 * a chain of points, and lets DashWalker lay the pattern along it. The walker collects the ends of
 * the drawn pieces, and for an entity with thickness these become the connecting lines between the
 * outline and its shifted copy. The generated entities take colour, layer and line type from the
 * document's current entries, so those have to be set before the first piece is added.
 */
#include "cad/document/linetype_expansion.h"

#include <cmath>
#include <vector>

#include "cad/core/document_base.h"
#include "cad/entities/arc.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/entities/text.h"
#include "cad/entities/xline.h"

namespace velta::cad {

namespace {

// The document's current entries, put back when the expansion ends.
class CurrentEntriesGuard {
 public:
  // The handle is kept as a string copy, since the expansion clears the document's own one.
  explicit CurrentEntriesGuard(TCAD_DocumentBase& d)
      : doc(d), col(d.CurrentColIndex), handle(d.CurrentEntityhandle), ltype(d.CurrentLType), layer(d.CurrentLayer) {}
  // Runs on each way out of the expansion, early returns and exceptions included.
  ~CurrentEntriesGuard() {
    doc.CurrentColIndex = col;
    doc.CurrentEntityhandle = handle;
    doc.CurrentLType = ltype;
    doc.CurrentLayer = layer;
  }
  // A copy would write the saved entries back a second time, at the wrong moment.
  CurrentEntriesGuard(const CurrentEntriesGuard&) = delete;
  CurrentEntriesGuard& operator=(const CurrentEntriesGuard&) = delete;

 private:
  TCAD_DocumentBase& doc;
  int16_t col;
  std::u16string handle;
  TCAD_LType* ltype;
  TCAD_Layer* layer;
};

// Lays one dash pattern along a run or a chain. Positive elements are dashes, elements near zero
// are points and negative ones are gaps. It keeps references to the list, the style and the
// document, so it must not outlive them.
class DashWalker {
 public:
  DashWalker(TCAD_EntityList& t, const TCAD_Entity& e, const TLinestyle& ls, double scale, bool curve,
             TCAD_DocumentBase& document)
      : target(t), style(ls), s(scale), curved(curve), doc(document) {
    lw = e.LineWidth();
    lts = e.LineTypeScale();
    // Inverted on purpose of the receiving calls: 0 stands for visible, 1 for hidden.
    vis = e.Visibility() ? 0 : 1;
    // Flag73 counts the elements; never read past the stored ones.
    n = std::min<int32_t>(ls.Flag73, ls.dashlength.Count());
    // Gaps are negative but use up length too, hence the absolute values. Elements 0.5, -0.25, 0,
    // -0.25 sum to 1.0, and with a scale of 2 one repeat advances by 2.0.
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += std::fabs(ls.dashlength[i]);
    advance = sum * s;
  }

  // Whether a run of length L is drawn solid: the pattern would repeat more
  // than 500 times, or it is empty or advances by nothing (all elements 0).
  bool Solid(double L) const {
    // Also keeps the walking loops finite: past this test each full repeat moves forward by more
    // than zero.
    if (n <= 0 || !(advance > 0)) return true;
    // The first test uses the stored pattern length, the second the sum of the elements. With both
    // at 1 and scale 1, a run longer than 500 is drawn solid.
    return 0.002 * L > style.PatternLength * s || L > 500 * advance;
  }

  void Line(const geo::TPoint3D& a, const geo::TPoint3D& b) { target.AddLine(lw, 1.0, vis, geo::ZAxis3D, 0, a, b); }
  void Point(const geo::TPoint3D& a) { target.AddPoint(1.0, vis, geo::ZAxis3D, 0, 0, a); }

  double Element() const { return style.dashlength[k]; }
  // Wraps to the first element after the last: with n = 3 the order is 0, 1, 2, 0.
  void Next() { k = (k + 1 < n) ? k + 1 : 0; }

  // The piece of element e from start to c; L the length of the run or
  // segment, d the distance walked on it, carry whether the element goes on
  // over the next vertex.
  void Emit(double e, const geo::TPoint3D& start, const geo::TPoint3D& c, std::vector<geo::TPoint3D>* ends, double L,
            double d, bool carry) {
    if (e > 0 && std::fabs(e) > 1e-8) {
      Line(start, c);
      // A dash leaves two ends and a point leaves one; a gap leaves none, so no connecting line
      // starts in a gap.
      if (ends) ends->insert(ends->end(), {start, c});
    } else if (std::fabs(e) <= 1e-8) {
      Point(start);
      if (ends) ends->push_back(start);
    } else if (!carry && (curved || L - d > std::fabs(e) * s)) {
      // d already includes this gap, so on straight outlines the rest of the run must be longer
      // than the gap itself. With L = 10 and a gap of 2, a text appears at d = 7 (3 left) but not
      // at d = 8.5 (1.5 left). A gap carried over a vertex waits for its last part, so its text is
      // set once.
      GapText(start, c);
    }
  }

  // The text a complex element puts into its gap, turned along the gap
  // (or by its own absolute angle) and shifted by its offset.
  void GapText(const geo::TPoint3D& start, const geo::TPoint3D& c) {
    const TComplexLineType* x = style.complexelement.GetItem(k);
    // Bit 2 marks an element with text; elements without it leave the gap empty.
    if (x == nullptr || (x->Flag74 & 2) == 0) return;
    double rotation = x->Flag50;
    // With bit 1 clear, the angle is relative and the direction of the gap in the XY plane is
    // added; with it set, Flag50 stands alone.
    if ((x->Flag74 & 1) == 0) {
      const geo::TPoint3D dir{c.x - start.x, c.y - start.y, 0};
      rotation += geo::VectorAngleXY(dir);
    }
    double h = 1.0;
    // A style with a fixed height multiplies it by Flag46: 2.5 and 0.2 give 0.5. A style height of
    // 0 leaves Flag46 as the height, and a missing style leaves 1.0.
    if (const TCAD_Style* st = doc.Styles().GetStyle_ByHandle(x->Flag340))
      h = st->Height > 0 ? st->Height * x->Flag46 : x->Flag46;
    geo::TPoint3D offset;
    geo::RotatePointXY(geo::Origin3D, {lts * x->Flag44, lts * x->Flag45, 0}, offset, rotation);
    // The text sits at the end of the gap, not at its middle, before the offset is applied.
    const geo::TPoint3D at{c.x + offset.x, c.y + offset.y, c.z};
    target.AddText(lw, 1.0, vis, geo::ZAxis3D, 0, rotation, at, at, x->Flag9, u"", lts * h, 1.0, 0, 0, 0, 0);
  }

  // A single run from a to b.
  void Run(const geo::TPoint3D& a, const geo::TPoint3D& b, std::vector<geo::TPoint3D>* ends) {
    const double L = geo::Distance3D(a, b);
    if (Solid(L)) {
      Line(a, b);
      if (ends) ends->insert(ends->end(), {a, b});
      return;
    }
    const geo::TPoint3D u = geo::VectorScale(geo::VectorSubtract(b, a), 1.0 / L);
    geo::TPoint3D c = a;
    double d = 0;
    k = 0;
    // With a dash of 3, a gap of 1 and L = 10, the dashes cover 0 to 3, 4 to 7 and 8 to 10; the
    // last one would reach 11 and is cut at b.
    while (true) {
      const double e = Element();
      const geo::TPoint3D start = c;
      c = geo::PointPlusScaledVector(start, u, std::fabs(e) * s);
      d += geo::Distance3D(c, start);
      if (d > L) c = b;
      Emit(e, start, c, ends, L, d, false);
      Next();
      if (d > L || L == 0) break;
    }
  }

  // A chain of points; the pattern runs on over the vertices.
  void Chain(const std::vector<geo::TPoint3D>& pts, std::vector<geo::TPoint3D>* ends) {
    // k and r live across the segments: k is the current element, r the part of it that did not
    // fit before the last vertex.
    k = 0;
    double r = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const geo::TPoint3D a = pts[i], b = pts[i + 1];
      const double L = geo::Distance3D(a, b);
      // A repeated point has no direction and would divide by zero below; the pattern state passes
      // over it unchanged.
      if (L == 0) continue;
      // A solid segment leaves k and r alone, so the pattern resumes after it where it stopped.
      if (Solid(L)) {
        Line(a, b);
        if (ends) ends->insert(ends->end(), {a, b});
        continue;
      }
      const geo::TPoint3D u = geo::VectorScale(geo::VectorSubtract(b, a), 1.0 / L);
      geo::TPoint3D c = a;
      double d = 0;
      while (true) {
        const double e = Element();
        const geo::TPoint3D start = c;
        // Finishes the carried rest first. With dash 3, gap 1 and segments of 5 and 4, the second
        // dash runs from 4 to 7: it draws 4 to 5, carries r = 2, and draws 0 to 2 on the next
        // segment.
        c = geo::PointPlusScaledVector(start, u, r > 0 ? r : std::fabs(e) * s);
        d += geo::Distance3D(c, start);
        r = d > L ? d - L : 0;
        if (r > 0) c = b;
        Emit(e, start, c, ends, L, d, r > 0);
        // The element stays current while a part of it is still to be drawn.
        if (r == 0) Next();
        if (d > L) break;
      }
    }
  }

 private:
  TCAD_EntityList& target;
  const TLinestyle& style;
  double s;
  bool curved;
  TCAD_DocumentBase& doc;
  // The entity's own line type scale, used for text height and offset; s is the factor for the
  // element lengths.
  double lts = 1;
  uint8_t lw = 1;
  uint8_t vis = 0;
  int32_t n = 0;
  int32_t k = 0;
  double advance = 0;
};

// The addition happens before the matrix, so it is given in the coordinates of the points, not in
// those of the result.
std::vector<geo::TPoint3D> Transformed(const geo::TPoint3DList& pts, const geo::Matrix& m, const geo::TPoint3D& add) {
  std::vector<geo::TPoint3D> out;
  out.reserve(static_cast<size_t>(pts.Count()));
  for (int32_t i = 0; i < pts.Count(); ++i) out.push_back(geo::TransformPoint(geo::VectorAdd(pts[i], add), m));
  return out;
}

std::vector<geo::TPoint3D> Transformed(const geo::TPointList& pts, const geo::Matrix& m, const geo::TPoint3D& add) {
  std::vector<geo::TPoint3D> out;
  out.reserve(pts.size());
  for (const auto& p : pts) out.push_back(geo::TransformPoint(geo::VectorAdd(p, add), m));
  return out;
}

}  // namespace

void BuildLinetypeEntities(TCAD_Entity& entity, const TCAD_LType& ltype, TCAD_EntityList* target) {
  if (target == nullptr) return;
  target->ListType = TEntityListType::eltLinetype;
  TCAD_EntityList* owner = entity.ParentEntityList();
  // An entity outside any list falls back on the document of the target.
  TCAD_DocumentBase* doc = owner ? owner->Document() : target->Document();
  if (doc == nullptr) return;
  // Must stand before the assignments below, or it would save the changed entries.
  CurrentEntriesGuard guard(*doc);
  doc->CurrentColIndex = entity.ColIndex();
  doc->CurrentEntityhandle.clear();
  doc->CurrentLType = doc->LTypes().GetLType(0);
  doc->CurrentLayer = doc->Layers().GetLayer(doc->Layers().IndexOfID(entity.LayerID()));
  target->Clear();

  // Both scales multiply: 0.5 on the entity and 20 in the document make a dash of 0.5 come out 5
  // long.
  const double s = entity.LineTypeScale() * doc->Globals().LTScale();
  const uint8_t kind = entity.EntityKind();
  const bool curve = kind == ekCircle || kind == ekArc || kind == ekEllipse;
  DashWalker walk(*target, entity, ltype.Linestyle, s, curve, *doc);
  const double t = entity.Thickness();
  const geo::TPoint3D up = geo::VectorScale(entity.Extrusion(), t);
  std::vector<geo::TPoint3D> ends;

  geo::TPoint3D a, b;
  bool single = true;
  if (auto* x = dynamic_cast<TXLine_*>(&entity); x && kind == ekXLine) {
    // Brings the two end points up to date before they are read.
    x->CalculateEnds();
    a = x->CalculatedP1();
    b = x->CalculatedP2();
  } else if (auto* r = dynamic_cast<TRay_*>(&entity); r && kind == ekRay) {
    a = r->P1();
    b = r->CalculatedP2();
  } else if (auto* l = dynamic_cast<TLine_*>(&entity); l && kind == ekLine) {
    a = l->P1();
    b = l->P2();
  } else {
    single = false;
  }
  if (single) {
    // Leaves the target empty; a run of no length has no direction to walk.
    if (geo::PointsEqual(a, b, 1e-10)) return;
    walk.Run(a, b, &ends);
    if (t > 0) {
      // The shifted copy passes no list for its ends, so each connecting line is drawn once, from
      // the ends of the first run.
      walk.Run(geo::VectorAdd(a, up), geo::VectorAdd(b, up), nullptr);
      for (const auto& p : ends) walk.Line(geo::VectorAdd(p, up), p);
    }
    return;
  }
  const geo::Matrix m = entity.GetOCS_WCS();
  if (auto* c = dynamic_cast<TCircle_*>(&entity); c && curve) {
    if (c->VirtualPoints().Count() == 0) return;
    walk.Chain(Transformed(c->VirtualPoints(), m, geo::Origin3D), &ends);
    if (t > 0) {
      walk.Chain(Transformed(c->VirtualPoints(), m, {0, 0, t}), nullptr);
      for (const auto& p : ends) walk.Line({p.x, p.y, p.z + t}, p);
    }
  } else if (auto* poly = dynamic_cast<TPolyline_*>(&entity); poly && kind == ekPolyline) {
    geo::TPointList pts = poly->PolyPoints();
    // Repeats the first point so that the closing side is walked too: 4 corners become 5 points
    // and 4 segments.
    if (poly->Flag70() == 1 && !pts.empty()) pts.push_back(pts.front());
    walk.Chain(Transformed(pts, m, geo::Origin3D), &ends);
    if (t != 0) {
      walk.Chain(Transformed(pts, m, up), nullptr);
      for (const auto& p : ends) walk.Line(geo::VectorAdd(p, up), p);
    }
  } else if (auto* pl = dynamic_cast<TLWPolyline_*>(&entity); pl && kind == ekLWPolyline) {
    if (pl->VirtualPoints().size() < 2) return;
    walk.Chain(Transformed(pl->VirtualPoints(), m, geo::Origin3D), &ends);
    if (t != 0) {
      walk.Chain(Transformed(pl->VirtualPoints(), m, up), nullptr);
      for (const auto& p : ends) walk.Line(geo::VectorAdd(p, up), p);
    }
  }
}

void InstallLinetypeExpansion() {
  // The lambda only turns the target reference into the pointer that BuildLinetypeEntities takes.
  TCAD_Entity::SetLinetypeExpander(
      [](TCAD_Entity& e, const TCAD_LType& lt, TCAD_EntityList& target) { BuildLinetypeEntities(e, lt, &target); });
}

}  // namespace velta::cad
