// The aligned and the linear dimension: definition points, measurement,
// directions, fit and text placement, and the build of the block.
#include <algorithm>
#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/block_list.h"
#include "cad/entities/dimension.h"
#include "cad/entities/dimension_lines.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/insert.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/point.h"
#include "cad/entities/text.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

namespace {

using geo::TPoint3D;

// The linear dimension returns these two constants unchanged from DimensionLineDirection, which is
// why its callers can recognise the axis by comparing with a tolerance of 0.
constexpr TPoint3D kX{1, 0, 0};
constexpr TPoint3D kY{0, 1, 0};

// Turns counterclockwise in the XY plane and leaves z alone: (1,0) becomes (0,1). TurnMinus90 is
// the inverse, so (0,1) becomes (1,0).
TPoint3D Turn90(const TPoint3D& v) { return {-v.y, v.x, v.z}; }
TPoint3D TurnMinus90(const TPoint3D& v) { return {v.y, -v.x, v.z}; }
TPoint3D Scaled(const TPoint3D& v, double f) { return geo::VectorScale(v, f); }

// BuildDimension of the linear dimension uses the sign of z to learn on which side of the axis the
// extension lines run.
TPoint3D Cross(const TPoint3D& a, const TPoint3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// gap' of the offsets: DIMGAP when above 0, else twice its size.
double GapPrime(const TCAD_DimStyle& s) { return s.DIMGAP() > 0 ? s.DIMGAP() : 2 * std::fabs(s.DIMGAP()); }

}  // namespace

// --- fit and offsets on numbers ------------------------------------------------

TDimFit DimFit(const TCAD_DimStyle& s, bool linear, bool& breaks, double m, double w, double a) {
  // DIMGAP may be negative, which asks for a text frame (see AddTextFrame), so its size is used
  // here.
  const double g = std::fabs(s.DIMGAP()) * s.DIMSCALE();
  const double mx = std::max(w, a), mn = std::min(w, a);
  // DIMTAD 2 puts the text above the line for the linear dimension; for the aligned one it falls
  // through to the rules where the text breaks the line.
  const bool above = s.DIMTAD() == 1 || (linear && s.DIMTAD() == 2);
  // With DIMTIX 1 the text always stays inside, so the result is 0 or 1 and the high byte is never
  // set. Above the line, the linear dimension tests the arrow space alone and the aligned one the
  // text width alone.
  if (s.DIMTIX() == 1) {
    if (above) return m < (linear ? a : w) + 2 * g ? 1 : 0;
    breaks = true;
    return m < (linear ? 2 * a : w + a) + 2 * g ? 1 : 0;
  }
  // Text above the line shares the span with the arrowheads instead of standing between them, so
  // the larger of the two widths decides whether both fit, not their sum.
  if (above) {
    switch (s.DIMATFIT()) {
      // Text and arrowheads move out together. With w = 6, a = 4 and g = 1 the limit is 8, so m =
      // 7 gives 257 and m = 8 gives 0.
      case 0: return m < mx + 2 * g ? 257 : 0;
      // The arrowheads leave first and the text stays as long as even the smaller width fits. With
      // w = 6, a = 4 and g = 1, m = 7 gives 1 and m = 5 gives 257. Case 2 is the same with the
      // text leaving first.
      case 1: return m < mn + 2 * g ? 257 : m < mx + 2 * g ? 1 : 0;
      case 2: return m < mn + 2 * g ? 257 : m < mx + 2 * g ? 256 : 0;
      // The wider of the two leaves. With w = 6, a = 4 and g = 1, m = 7 lies between 6 and 8 and
      // gives 256: the text goes out and the arrowheads stay.
      case 3:
        if (w == a) return m < w + 2 * g ? 257 : 0;
        if (m < mn + 2 * g) return 257;
        if (m < mx + 2 * g) return a <= w ? 256 : 1;
        return 0;
      default: return 0;
    }
  }
  // From here on the text stands in the line, so breaks is set whatever the fit turns out to be,
  // and the text and the arrowheads need room side by side.
  breaks = true;
  const double n = w + a + 4 * g;
  switch (s.DIMATFIT()) {
    case 0: return m < n ? 257 : 0;
    case 1: return m < w + 2 * g ? 257 : m < n ? 1 : 0;
    case 2: return m < a + 2 * g ? 257 : m < n ? 256 : 0;
    case 3: {
      if (w == a) return m < n ? 257 : 0;
      if (!(m < n)) return 0;
      // Too narrow for both, with the arrow space at least as wide as the text. For w = 4, a = 6
      // and g = 1 the sum n is 14: m = 10 gives 256 because the arrowheads still fit, m = 7 gives
      // 1 because only the text fits, and m = 5 gives 257.
      if (w <= a) {
        if (m < a + 2 * g) return w + 2 * g <= m ? 1 : 257;
        return 256;
      }
      // The mirror of the branch above for text wider than the arrow space: the text is kept
      // inside when it fits, else the arrowheads are, else neither.
      if (m < w + 2 * g) return a + 2 * g <= m ? 256 : 257;
      return 1;
    }
    default: return 0;
  }
}

double DimAlong(const TCAD_DimStyle& s, bool& breaks, double m, double half_span, double w, const TDimArrowSpace& r,
                TDimFit f, double text_angle) {
  const double S = s.DIMSCALE();
  const double g = std::fabs(s.DIMGAP()) * S;
  // For text that runs beside an extension line. The centre lies half a text height plus the gap
  // from the chosen end, counted from P3: with DIMTXT 2.5, DIMGAP 0.625, scale 1 and m = 10 this
  // is 11.875 for P2 and 1.875 for P3. A text with its own angle is centred on the P3 end instead
  // and breaks the line.
  auto beside_ext = [&](bool at_p2) {
    if (text_angle != 0) {
      breaks = true;
      return 0.0;
    }
    const double off = (s.DIMTXT() / 2 + GapPrime(s)) * S;
    return at_p2 ? m + off : off;
  };
  if (!FitTextOutside(f)) {
    switch (s.DIMJUST()) {
      case 0: {
        double v = half_span;
        // When just one end has a head, the free room is not centred between the ends, so the text
        // moves half an arrow size toward the tick end. With half_span 5, DIMASZ 2 and a tick at
        // P3 the result is 4.
        if (r.Tick1 != r.Tick2) v += !r.Tick1 ? -s.DIMASZ() * S / 2 : s.DIMASZ() * S / 2;
        return v;
      }
      // Places the text next to the P2 end, behind the arrowhead and a gap, and falls back to the
      // middle when there is too little room. With m = 20, w = 6, r.Length = 4, gap 1 and DIMASZ 2
      // the limit is 12 and the result is 20 - (3 + 3) = 14; case 2 gives 6 for the P3 end.
      case 1: return m < w + r.Length + 2 * g ? m / 2 : m - (w / 2 + (std::fabs(s.DIMGAP()) + s.DIMASZ()) * S);
      case 2: return m < w + r.Length + 2 * g ? m / 2 : w / 2 + (std::fabs(s.DIMGAP()) + s.DIMASZ()) * S;
      case 3: return beside_ext(true);
      case 4: return beside_ext(false);
      default: return 0;
    }
  }
  // How far the text centre lies beyond an end of the line: half the text width plus what stands
  // between. That is one arrow size while the arrowheads are inside, two when they are outside and
  // at least one end has a head, and just the gap when both ends are ticks.
  double mag;
  if (!FitArrowsOutside(f)) {
    mag = w / 2 + std::fabs(s.DIMGAP() + s.DIMASZ()) * S;
  } else if (!r.Tick1 || !r.Tick2) {
    mag = w / 2 + std::fabs(2 * s.DIMASZ() + s.DIMGAP()) * S;
  } else {
    mag = w / 2 + std::fabs(s.DIMGAP()) * S;
  }
  // Along counts from the P3 end toward P2, so a negative value lies beyond P3 and one above m
  // lies beyond P2. Centred text that must go outside therefore ends up past P3.
  switch (s.DIMJUST()) {
    case 0:
    case 2: return -mag;
    case 1: return m + mag;
    case 3: return beside_ext(true);
    case 4: return beside_ext(false);
    default: return 0;
  }
}

double DimAcross(const TCAD_DimStyle& s, bool& breaks, double line_angle_deg, double text_angle) {
  // Text beside an extension line gets its whole offset from DimAlong; breaks is left as it was.
  if (s.DIMJUST() == 3 || s.DIMJUST() == 4) return 0;
  const double S = s.DIMSCALE();
  double v;
  if (s.DIMTAD() == 1) {
    v = (s.DIMTXT() / 2 + GapPrime(s)) * S;
    if (line_angle_deg >= 90 && line_angle_deg <= 270) v = -v;
  } else {
    // DIMTVP is a share of the text height: 0.5 with DIMTXT 2.5 and scale 1 gives 1.25. Below 0.7
    // of a height the text is too close to let the line pass, so the line is broken.
    v = s.DIMTVP() * s.DIMTXT() * S;
    if (std::fabs(s.DIMTVP()) < 0.7) breaks = true;
  }
  // A text with its own angle overrides the placement above: it is centred on the line, and the
  // line is broken for it.
  if (text_angle != 0) {
    v = 0;
    breaks = true;
  }
  return v;
}

// --- the shared two-point dimension --------------------------------------------

TDimensionTwoPoint_::TDimensionTwoPoint_(const TEntityArgs& a) : TDimension_(a) { FDimensionType = 0; }

// This setter and the two below it ignore a value equal to the old one within 1e-10, so setting
// the same point again does not reach Changed().
void TDimensionTwoPoint_::SetCloneInsertionPoint(const TPoint3D& v) {
  if (geo::PointsEqual(v, FCloneInsertionPoint, 1e-10)) return;
  FCloneInsertionPoint = v;
  Changed();
}

void TDimensionTwoPoint_::SetP2(const TPoint3D& v) {
  if (geo::PointsEqual(v, FP2, 1e-10)) return;
  FP2 = v;
  Changed();
}

void TDimensionTwoPoint_::SetP3(const TPoint3D& v) {
  if (geo::PointsEqual(v, FP3, 1e-10)) return;
  FP3 = v;
  Changed();
}

// Points from the P3 definition point toward the dimension line, so its sign depends on the side
// the line lies on. When LineDefPoint falls on P3 that vector has no length, and the dimension
// line's direction turned by 90 degrees stands in for it.
TPoint3D TDimensionTwoPoint_::ExtensionLineDirection() const {
  if (geo::PointsEqual(Flinedefpt, FP3, 1e-10)) return Turn90(DimensionLineDirection());
  return geo::VectorNormalize(geo::VectorSubtract(Flinedefpt, FP3));
}

// Tick1 and the first head belong to the P2 end, Tick2 and the second to the P3 end.
TDimArrowSpace TDimensionTwoPoint_::CalcArrowSpace(const TCAD_DimStyle& s) const {
  TDimArrowSpace r;
  const double asz = s.DIMASZ() * s.DIMSCALE();
  r.Length = 2 * asz;
  // A tick size other than 0 takes precedence over the arrow blocks: both ends count as ticks, yet
  // Length keeps the room of two arrowheads.
  if (s.DIMTSZ() != 0) {
    r.Tick1 = r.Tick2 = true;
    return r;
  }
  r.Length = 0;
  bool first, second;
  // Each end has its own block only when DIMSAH is 1; otherwise DIMBLK serves both. With DIMASZ
  // 2.5, scale 1 and "_OBLIQUE" as DIMBLK1 beside an ordinary DIMBLK2, Length is 2.5 and only
  // Tick1 is set.
  if (s.DIMSAH() == 1) {
    first = ArrowTakesSpace(s.DIMBLK1());
    second = ArrowTakesSpace(s.DIMBLK2());
  } else {
    first = second = ArrowTakesSpace(s.DIMBLK());
  }
  r.Tick1 = !first;
  r.Tick2 = !second;
  if (first) r.Length += asz;
  if (second) r.Length += asz;
  return r;
}

TDimTextOffsets TDimensionTwoPoint_::CalcTextOffsets(const TCAD_DimStyle& s, bool& breaks, double w,
                                                     const TDimArrowSpace& r, TDimFit f) const {
  // Both steps may set breaks but neither clears it, so a break already asked for by CalcFit
  // survives.
  TDimTextOffsets o;
  o.Along = TextOffsetAlong(s, breaks, w, r, f);
  o.Across = TextOffsetAcross(s, breaks, r, f);
  return o;
}

void TDimensionTwoPoint_::BuildTextFramePoints(const TCAD_DimStyle& s, double w) {
  // The corners are laid out around the origin, from top left counterclockwise, and turned to the
  // text direction. BuildDimension shifts them to the text centre later, once it is known. With w
  // = 10, DIMTXT 2.5, DIMGAP 0.5 and scale 1 they lie at x = ±5.5 and y = ±1.75 before the turn.
  FTextFramePoints.clear();
  const double g = std::fabs(s.DIMGAP() * s.DIMSCALE());
  const double h = s.DIMTXT() * s.DIMSCALE();
  FTextFramePoints = {
      {-w / 2 - g, h / 2 + g, 0}, {-w / 2 - g, -h / 2 - g, 0}, {w / 2 + g, -h / 2 - g, 0}, {w / 2 + g, h / 2 + g, 0}};
  const double ang = geo::VectorAngleXY(TextDirection(s));
  for (TPoint3D& p : FTextFramePoints) {
    TPoint3D r;
    geo::RotatePointXY(geo::Origin3D, p, r, ang);
    p = r;
  }
}

// Projects the corners on the dimension line and returns the length they cover there. For a text
// of 10 by 2.5 with gap 0.5, turned square to the line, this is 3.5; the callers take off both
// gaps and get 2.5 as the effective width. A shift of the frame does not alter the result.
double TDimensionTwoPoint_::TextFrameLength() const {
  if (FTextFramePoints.empty()) return 0;
  const TPoint3D d = DimensionLineDirection();
  double lo = 0, hi = 0;
  for (size_t i = 0; i < FTextFramePoints.size(); ++i) {
    const double t = geo::DotProduct(FTextFramePoints[i], d);
    lo = i == 0 ? t : std::min(lo, t);
    hi = i == 0 ? t : std::max(hi, t);
  }
  return hi - lo;
}

// Null when no block can be bound. BuildDimension tests this once before it starts; the Add...
// helpers and MakeText use the list without a test, so they must not be called outside a build.
TCAD_EntityList* TDimensionTwoPoint_::Target() {
  TCAD_Block* b = Block();
  return b ? &b->EntityList() : nullptr;
}

// Accepts null so that the result of an add call can be passed straight in. The layer and the
// lighting option come from the dimension, and the colour from the style entry for the piece.
void TDimensionTwoPoint_::Finish(TCAD_Entity* e, int16_t color) {
  if (e == nullptr) return;
  e->SetColIndex(color);
  e->SetLayerID(FLayerID);
  e->SetLineTypeScale(1.0);
  e->EnableLightning(!HasOption(eoNoLightning));
}

// The text is created at the old text point because its width must be known before the new place
// can be computed; BuildDimension moves it afterwards with SetP1.
TMText_* TDimensionTwoPoint_::MakeText(const TCAD_DimStyle& s, const std::u16string& str, const TPoint3D& dir) {
  TCAD_EntityList* l = Target();
  const double angle = geo::VectorAngleXY(dir);
  TMText_* t = l->AddMText(1, 1.0, 0, geo::ZAxis3D, 0, angle, Ftextmidpt, Ftextmidpt, str, u"",
                           s.DIMTXT() * s.DIMSCALE(), 1, 0, 0, 1.0, 0, 5, 0, 2);
  if (t == nullptr) return nullptr;
  Finish(t, s.DIMCLRT());
  t->NotifyChange(t);
  return t;
}

void TDimensionTwoPoint_::AddDefinitionPoints(const TCAD_DimStyle& s) {
  TCAD_EntityList* l = Target();
  Finish(l->AddPoint(1.0, 0, geo::ZAxis3D, 0, 0, FP2), s.DIMCLRE());
  Finish(l->AddPoint(1.0, 0, geo::ZAxis3D, 0, 0, FP3), s.DIMCLRE());
}

// Each line runs from DIMEXE beyond the dimension line back to DIMEXO short of the definition
// point. With P3 at (0,0), the dimension line at y = 10, DIMEXE 1.2, DIMEXO 0.6 and scale 1 it
// goes from y = 11.2 to y = 0.6.
void TDimensionTwoPoint_::AddExtensionLines(const TCAD_DimStyle& s) {
  TCAD_EntityList* l = Target();
  const TPoint3D e = ExtensionLineDirection();
  const TPoint3D o = Scaled(e, s.DIMEXO() * s.DIMSCALE());
  const TPoint3D x = Scaled(e, s.DIMEXE() * s.DIMSCALE());
  // DIMSE1 switches off the line at P3, DIMSE2 the one at P2.
  if (s.DIMSE1() != 1) {
    Finish(l->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, geo::VectorAdd(EndB(), x), geo::VectorAdd(FP3, o)), s.DIMCLRE());
  }
  if (s.DIMSE2() != 1) {
    Finish(l->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, geo::VectorAdd(EndA(), x), geo::VectorAdd(FP2, o)), s.DIMCLRE());
  }
}

void TDimensionTwoPoint_::AddTextFrame(const TCAD_DimStyle& s) {
  // A negative DIMGAP is the request for a frame. The corners must already be shifted to the text
  // centre when this runs, as they are drawn as they stand.
  if (!(s.DIMGAP() < 0) || FTextFramePoints.size() != 4) return;
  Finish(Target()->AddLWPolyLine(1, 1.0, 0, geo::ZAxis3D, 0, FTextFramePoints, nullptr, 1, 0, 0), s.DIMCLRE());
}

namespace {

// What the dimension-line module needs from a dimension and its style.
TDimLineInput LineInput(const TCAD_DimStyle& s, const TPoint3D& a, const TPoint3D& b, const TPoint3D& d,
                        const TPoint3D& e) {
  // Sizes are handed over unscaled with DIMSCALE next to them. The text, fit and offset fields are
  // not filled here; AddDimensionLine sets them, while AddArrowheads needs only Flip in addition.
  TDimLineInput in;
  in.A = a;
  in.B = b;
  in.d = d;
  in.e = e;
  in.DIMSCALE = s.DIMSCALE();
  in.DIMASZ = s.DIMASZ();
  in.DIMDLE = s.DIMDLE();
  in.DIMTSZ = s.DIMTSZ();
  in.DIMEXE = s.DIMEXE();
  in.DIMGAP = s.DIMGAP();
  in.DIMEXO = s.DIMEXO();
  in.DIMJUST = s.DIMJUST();
  in.DIMTOFL = s.DIMTOFL();
  in.DIMSAH = s.DIMSAH();
  in.DIMSD1 = s.DIMSD1();
  in.DIMSD2 = s.DIMSD2();
  in.DIMCLRD = s.DIMCLRD();
  in.DIMCLRE = s.DIMCLRE();
  in.DIMTAD = s.DIMTAD();
  in.DIMTMOVE = s.DIMTMOVE();
  in.DIMBLK = s.DIMBLK();
  in.DIMBLK1 = s.DIMBLK1();
  in.DIMBLK2 = s.DIMBLK2();
  // Taken from the direction passed in and not from the dimension's own DimensionLineAngle, which
  // is in radians for the linear class and follows the axis rather than the pieces.
  in.DimensionLineAngle = geo::VectorAngleXY(d);
  return in;
}

}  // namespace

// The pieces run along the direction from A toward B, so that the ends are
// treated alike for both classes; the linear dimension's axis may point the
// other way.
static TPoint3D PieceDirection(const TDimensionTwoPoint_& dim) {
  const TPoint3D ab = geo::VectorSubtract(dim.EndB(), dim.EndA());
  // With both ends in one place there is no direction to normalise, so the dimension's own axis is
  // used. Otherwise a linear dimension with P2 at x = 10 and P3 at x = 0 gets (-1,0) here although
  // its axis is (1,0).
  if (geo::VectorLength(ab) <= 1e-10) return dim.DimensionLineDirection();
  return geo::VectorNormalize(ab);
}

void TDimensionTwoPoint_::AddArrowheads(const TCAD_DimStyle& s, bool flip) {
  TDimLineInput in = LineInput(s, EndA(), EndB(), PieceDirection(*this), ExtensionLineDirection());
  in.Flip = flip;
  std::vector<TDimPiece> pieces;
  // The namespace is needed: the plain name would find this member function. The call only
  // computes pieces; the loop below turns them into entities of the block.
  cad::AddArrowheads(in, pieces);
  TCAD_EntityList* l = Target();
  TCAD_DocumentBase* doc = Document();
  for (const TDimPiece& p : pieces) {
    switch (p.kind) {
      case TDimPiece::Kind::Line:
        Finish(l->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, p.points[0], p.points[1]), p.color);
        break;
      case TDimPiece::Kind::Solid:
        Finish(l->AddSolid(1, 1.0, 0, p.points[0], p.points[1], p.points[2], p.points[3], geo::ZAxis3D, 0), p.color);
        break;
      case TDimPiece::Kind::Insert: {
        TEntityArgs args;
        args.ParentEntityList = l;
        args.EntityKind = ekInsert;
        args.ColIndex = p.color;
        args.LayerID = FLayerID;
        // The style refers to arrow blocks by handle but an insert wants a name, so it is looked
        // up in the document's block list. Without a document or a block list the name stays
        // empty.
        const std::u16string name =
            doc && doc->Blockliste() ? doc->Blockliste()->GetBlockNameByHandle(p.block_handle) : std::u16string();
        auto ins = std::make_unique<TInsert_>(args, p.points[0], TPoint3D{p.scale, p.scale, p.scale}, p.rotation, 0, 0,
                                              0, 1, 1, name);
        // The list takes ownership in the next step, which leaves ins empty, so the pointer for
        // Finish is taken beforehand.
        TInsert_* raw = ins.get();
        l->AddEntity(std::move(ins));
        Finish(raw, p.color);
        break;
      }
    }
  }
}

void TDimensionTwoPoint_::AddDimensionLine(const TCAD_DimStyle& s, const TDimTextOffsets& off, double w, bool breaks,
                                           const TDimArrowSpace& r, TDimFit f) {
  TDimLineInput in = LineInput(s, EndA(), EndB(), PieceDirection(*this), ExtensionLineDirection());
  in.TextWidth = w;
  in.Along = off.Along;
  in.Across = off.Across;
  in.Measurement = ActualMeasurement();
  in.TextMidPoint = Ftextmidpt;
  // By now BuildDimension has shifted the corners to the text centre, so the line can be cut
  // against the frame's final place.
  if (FTextFramePoints.size() == 4) {
    for (size_t i = 0; i < 4; ++i) in.TextFrame[i] = FTextFramePoints[i];
  }
  in.T1 = r.Tick1;
  in.T2 = r.Tick2;
  in.ArrowsOutside = FitArrowsOutside(f);
  in.TextOutside = FitTextOutside(f);
  in.TextBreaksLine = breaks;
  in.Linear = IsLinear();
  in.Mirrored = LineMirrored();
  std::vector<TDimPiece> pieces;
  cad::AddDimensionLine(in, pieces);
  TCAD_EntityList* l = Target();
  // The kind of a piece is not looked at here; each one is drawn as a line between its first two
  // points.
  for (const TDimPiece& p : pieces) Finish(l->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, p.points[0], p.points[1]), p.color);
}

void TDimensionTwoPoint_::CalcExtents() {
  FMaxExtent = kExtentsResetMax;
  FMinExtent = kExtentsResetMin;
  TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  TCAD_Block* b = Block();
  if (b != nullptr && b->EntityList().Count() > 0) {
    // The extents stay marked dirty when the list cannot give any, so they are not taken for valid
    // while they hold only the reset values.
    if (!b->EntityList().max_min_extents(emax, emin)) {
      SetOption(eoExtentsDirty, true);
      return;
    }
  } else {
    // Without entities in the block the definition points, the text point and the text frame stand
    // in for the drawing.
    for (const TPoint3D& p : {FP2, FP3, Flinedefpt, Ftextmidpt}) {
      geo::MaxPoint3D(emax, p);
      geo::MinPoint3D(emin, p);
    }
    for (const TPoint3D& p : FTextFramePoints) {
      geo::MaxPoint3D(emax, p);
      geo::MinPoint3D(emin, p);
    }
  }
  // The box is transformed by its corners and boxed again, because a turned box no longer lies
  // along the axes. The result may be larger than the drawing itself.
  geo::TPointList corners;
  geo::TransformedCubeCornerPoints(emin, emax, GetOCS_WCS(), corners);
  for (const TPoint3D& c : corners) {
    geo::MaxPoint3D(FMaxExtent, c);
    geo::MinPoint3D(FMinExtent, c);
  }
  SetOption(eoExtentsDirty, false);
}

void TDimensionTwoPoint_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X - w, p.Y - w}, {p.X + w, p.Y + w})) return;
  // The dimension counts as hit as soon as the pick square touches it, whether or not a snap point
  // is found below.
  result.EList.push_back(this);
  if (!SnapModeOn(osInsertion) || !fci.map_fn) return;
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  for (const TPoint3D& q : {Flinedefpt, Ftextmidpt, FP2, FP3}) {
    if (Check_closest_vertex(fci.map_fn(q, &m), p, result, osInsertion, geo::TransformPoint(q, world))) {
      result.Entity = this;
    }
  }
}

// The offset comes in world coordinates, but the definition points are stored in the dimension's
// own system set by the extrusion, while the text point is kept in world coordinates. So the
// points get the converted offset v and the text gets d itself.
void TDimensionTwoPoint_::Move_(const TPoint3D& d) {
  TPoint3D o;
  geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(d, geo::Origin3D), o);
  TPoint3D zero;
  geo::WcsToOcsGL(FExtrusion, geo::Origin3D, zero);
  // Subtracting the converted origin leaves the pure direction part, so the points move by the
  // offset alone.
  const TPoint3D v = geo::VectorSubtract(o, zero);
  FP2 = geo::VectorAdd(FP2, v);
  FP3 = geo::VectorAdd(FP3, v);
  Flinedefpt = geo::VectorAdd(Flinedefpt, v);
  Ftextmidpt = geo::VectorAdd(Ftextmidpt, d);
  // The block holds finished entities at the old place, so it has to be filled again after a move.
  DimOptions |= doDimensionDirty;
  Changed();
}

// --- aligned --------------------------------------------------------------------

TDimensionAligned_::TDimensionAligned_(const TEntityArgs& a) : TDimensionTwoPoint_(a) {}

double TDimensionAligned_::ActualMeasurement() const { return geo::Distance3D(FP2, FP3); }

// Carries the step from P3 to LineDefPoint over to P2, which keeps the dimension line parallel to
// P2-P3: (0,0), (10,0) and a LineDefPoint of (10,5) give (0,5).
TPoint3D TDimensionAligned_::EndA() const { return geo::VectorAdd(geo::VectorSubtract(Flinedefpt, FP3), FP2); }

TPoint3D TDimensionAligned_::DimensionLineDirection() const {
  // Coincident points give no direction, so the x axis is used instead of normalising a vector
  // without length.
  if (geo::PointsEqual(FP2, FP3, 1e-10)) return kX;
  return geo::VectorNormalize(geo::VectorSubtract(FP3, FP2));
}

TPoint3D TDimensionAligned_::TextDirection(const TCAD_DimStyle& s) const {
  // The text's own angle is in radians and takes precedence over the style; it also skips the turn
  // that keeps text readable.
  if (FTextAngle != 0) return {std::cos(FTextAngle), std::sin(FTextAngle), 0};
  TPoint3D d = (s.DIMJUST() == 3 || s.DIMJUST() == 4) ? ExtensionLineDirection() : DimensionLineDirection();
  const double a = geo::VectorAngleXY(d);
  // Never upside down.
  if (a >= 90 && a <= 270) d = geo::VectorScale(d, -1);
  return d;
}

// Must stay in degrees, because DimAcross compares it with 90 and 270.
double TDimensionAligned_::DimensionLineAngle() const { return geo::VectorAngleXY(DimensionLineDirection()); }

TDimFit TDimensionAligned_::CalcFit(const TCAD_DimStyle& s, bool& breaks, double w, double arrow_space) const {
  return DimFit(s, false, breaks, ActualMeasurement(), w, arrow_space);
}

double TDimensionAligned_::TextOffsetAlong(const TCAD_DimStyle& s, bool& breaks, double w, const TDimArrowSpace& r,
                                           TDimFit f) const {
  return DimAlong(s, breaks, ActualMeasurement(), geo::Distance3D(FP2, FP3) / 2, w, r, f, FTextAngle);
}

double TDimensionAligned_::TextOffsetAcross(const TCAD_DimStyle& s, bool& breaks, const TDimArrowSpace&,
                                            TDimFit) const {
  return DimAcross(s, breaks, DimensionLineAngle(), FTextAngle);
}

// Text comes first because its width decides the fit, the fit decides the offsets, and these give
// the text centre that the frame and the dimension line depend on.
void TDimensionAligned_::BuildDimension() {
  TCAD_EntityList* l = Target();
  if (l == nullptr) {
    // Without a block there is nothing to fill; the flag is cleared all the same, so the build is
    // not tried again until something marks the dimension dirty.
    DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
    return;
  }
  l->BeginWrite();
  try {
    // Emptied before the style is looked up, so a dimension without a style ends with an empty
    // block and not with its old drawing.
    l->Clear();
    const TCAD_DimStyle* sp = GetDimStyle();
    FTextFramePoints.clear();
    if (sp != nullptr) {
      const TCAD_DimStyle& s = *sp;
      bool breaks = false;
      const TPoint3D D = TextDirection(s);
      const double M = ActualMeasurement();
      std::u16string str;
      FormatMeasurement(s, str, M);
      TMText_* text = MakeText(s, str, D);
      double W = text ? TextWidth(*text) : 0;
      BuildTextFramePoints(s, W);
      // For turned text the fit needs the room it takes along the dimension line, not its own
      // width, so the frame is projected and both gaps are taken off.
      if (FTextAngle != 0) W = TextFrameLength() - 2 * std::fabs(s.DIMGAP() * s.DIMSCALE());
      const TDimArrowSpace R = CalcArrowSpace(s);
      const TDimFit F = CalcFit(s, breaks, W, R.Length);
      const TDimTextOffsets off = CalcTextOffsets(s, breaks, W, R, F);
      const TPoint3D E = ExtensionLineDirection();
      // E may point up or down depending on the side of the dimension line; the sign makes a
      // positive Across point toward larger y when E has a y part.
      const TPoint3D across = Scaled(E, E.y > 0 ? off.Across : -off.Across);
      const TPoint3D T =
          geo::VectorAdd(geo::PointPlusScaledVector(EndB(), DimensionLineDirection(), -off.Along), across);
      // T is in the dimension's own system, which the generated entities use, while the stored
      // text point is in world coordinates. With P2 (0,0), P3 (10,0), LineDefPoint (10,5), Along 5
      // and Across 1.875, T is (5, 6.875).
      geo::OcsToWcs(FExtrusion, T, Ftextmidpt);
      if (text != nullptr) {
        text->SetP1(T);
        text->ForceRebuildExtents();
      }
      // Has to happen before AddDimensionLine and AddTextFrame, which both read the corners at
      // their final place.
      for (TPoint3D& p : FTextFramePoints) p = geo::VectorAdd(p, T);
      AddDefinitionPoints(s);
      AddExtensionLines(s);
      AddArrowheads(s, FitArrowsOutside(F));
      AddDimensionLine(s, off, W, breaks, R, F);
      AddTextFrame(s);
    }
  } catch (...) {
    // A failed build also clears the flag and closes the write section before the exception goes
    // on, so the list does not stay open and the same failure is not repeated until the next
    // change.
    DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
    l->EndWrite();
    throw;
  }
  DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
  l->EndWrite();
}

// --- linear ---------------------------------------------------------------------

TDimensionLinear_::TDimensionLinear_(const TEntityArgs& a) : TDimensionTwoPoint_(a) {}

// With P2 (0,0) and P3 (10,4), a LineDefPoint at y = 7 lies above both and gives a horizontal
// dimension; at y = 2 it lies between them and gives a vertical one.
bool TDimensionLinear_::IsHorizontal() const {
  const double y = Flinedefpt.y;
  return (y < FP2.y - 1e-8 && y < FP3.y - 1e-8) || (y > FP2.y + 1e-8 && y > FP3.y + 1e-8);
}

TPoint3D TDimensionLinear_::DimensionLineDirection() const {
  if (geo::PointsEqual(FP2, FP3, 1e-10)) return kX;
  return IsHorizontal() ? kX : kY;
}

double TDimensionLinear_::ActualMeasurement() const {
  const bool along_x = geo::PointsEqual(DimensionLineDirection(), kX, 0);
  // q is P2 moved along the axis to the position of P3, so only that share of the distance counts:
  // (0,0) and (10,4) measure 10 horizontally and 4 vertically.
  const TPoint3D q = along_x ? TPoint3D{FP3.x, FP2.y, 0} : TPoint3D{FP2.x, FP3.y, 0};
  return geo::Distance3D(FP2, q);
}

// Keeps the line's level and moves only along the axis, by the difference between P2 and P3. With
// P2 (0,0), P3 (10,4) and LineDefPoint (10,7) the end is (0,7).
TPoint3D TDimensionLinear_::EndA() const {
  TPoint3D a = Flinedefpt;
  if (IsHorizontal()) {
    a.x = Flinedefpt.x - FP3.x + FP2.x;
  } else {
    a.y = Flinedefpt.y - FP3.y + FP2.y;
  }
  return a;
}

// True when P2 lies further along the axis than P3, so that going from A to B runs against the
// axis.
bool TDimensionLinear_::LineMirrored() const {
  const TPoint3D d = DimensionLineDirection();
  return d.x != 0 ? FP2.x > FP3.x : FP2.y > FP3.y;
}

TPoint3D TDimensionLinear_::TextDirection(const TCAD_DimStyle& s) const {
  if (FTextAngle != 0) return {std::cos(FTextAngle), std::sin(FTextAngle), 0};
  return (s.DIMJUST() == 3 || s.DIMJUST() == 4) ? ExtensionLineDirection() : DimensionLineDirection();
}

double TDimensionLinear_::DimensionLineAngle() const {
  return geo::VectorAngleXY(DimensionLineDirection()) * geo::Pi / 180;
}

TDimFit TDimensionLinear_::CalcFit(const TCAD_DimStyle& s, bool& breaks, double w, double arrow_space) const {
  return DimFit(s, true, breaks, ActualMeasurement(), w, arrow_space);
}

double TDimensionLinear_::TextOffsetAlong(const TCAD_DimStyle& s, bool& breaks, double w, const TDimArrowSpace& r,
                                          TDimFit f) const {
  // Measured from the P3 end toward the P2 end along the pieces' direction,
  // so the text lands where the aligned rules put it.
  const TPoint3D q = IsHorizontal() ? TPoint3D{FP2.x, FP3.y, 0} : TPoint3D{FP3.x, FP2.y, 0};
  // q is P3 moved along the axis to the position of P2, so half_span is half the measured length
  // and not half the slanted distance between the points.
  return DimAlong(s, breaks, ActualMeasurement(), geo::Distance3D(FP3, q) / 2, w, r, f, FTextAngle);
}

double TDimensionLinear_::TextOffsetAcross(const TCAD_DimStyle& s, bool& breaks, const TDimArrowSpace&, TDimFit) const {
  const double S = s.DIMSCALE();
  const bool vertical = !IsHorizontal();
  const bool along_y = geo::PointsEqual(DimensionLineDirection(), kY, 0);
  double v;
  if (s.DIMJUST() == 3 || s.DIMJUST() == 4) {
    if (FTextAngle != 0) {
      breaks = true;
      return 0;
    }
    // Horizontal dimension with text along the extension line: with DIMTXT 2.5, DIMGAP 0.5 and
    // scale 1 this is 4.5 for DIMTAD 0 and 3 for other values. For a vertical one the minus below
    // and the minus in the return cancel out when the axis is y.
    if (!vertical) {
      v = (s.DIMTXT() + (s.DIMTAD() == 0 ? 4 : 1) * std::fabs(s.DIMGAP())) * S;
    } else {
      v = -(s.DIMTXT() + std::fabs(s.DIMGAP())) * S;
    }
    return along_y ? -v : v;
  }
  if (s.DIMTAD() == 1 || s.DIMTAD() == 2) {
    // Above the line: the up side of the text, for both orientations.
    v = (s.DIMTXT() / 2 + GapPrime(s)) * S;
    // A vertical dimension with DIMTIH 1 keeps its text on the line in spite of DIMTAD 1; with
    // DIMTAD 2 the text stays off the line.
    if (vertical && s.DIMTIH() == 1 && s.DIMTAD() != 2) {
      v = 0;
      if (std::fabs(s.DIMTVP()) < 0.7) breaks = true;
    }
  } else {
    v = s.DIMTVP() * s.DIMTXT() * S;
    if (std::fabs(s.DIMTVP()) < 0.7) breaks = true;
    if (along_y) v = -v;
  }
  if (FTextAngle != 0) {
    v = 0;
    breaks = true;
  }
  return v;
}

void TDimensionLinear_::BuildDimension() {
  TCAD_EntityList* l = Target();
  if (l == nullptr) {
    DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
    return;
  }
  l->BeginWrite();
  try {
    l->Clear();
    const TCAD_DimStyle* sp = GetDimStyle();
    FTextFramePoints.clear();
    if (sp != nullptr) {
      const TCAD_DimStyle& s = *sp;
      bool breaks = false;
      const double M = ActualMeasurement();
      std::u16string str;
      // DIMLFAC changes only the number shown: M = 10 with a factor of 25.4 prints 254, while the
      // fit and the offsets go on using the unscaled 10.
      FormatMeasurement(s, str, M * s.DIMLFAC());
      TPoint3D D = TextDirection(s);
      const TDimArrowSpace R = CalcArrowSpace(s);
      const double A = R.Length;
      const double g0 = std::fabs(s.DIMGAP());
      const bool horizontal = IsHorizontal();
      const bool just34 = s.DIMJUST() == 3 || s.DIMJUST() == 4;
      // True when LineDefPoint lies left or right of both points; several of the text turns below
      // depend on it.
      const bool def_outside =
          (Flinedefpt.x < FP2.x && Flinedefpt.x < FP3.x) || (Flinedefpt.x > FP2.x && Flinedefpt.x > FP3.x);
      std::vector<TMText_*> texts;
      // One text, or two for a value with a line break "\X" in it.
      auto make = [&](bool split) {
        // The text may be made more than once while its direction is being settled. Each try
        // empties the list, so the pointers of the previous try are dropped with it.
        l->Clear();
        texts.clear();
        // Only the first break counts, and the 2 skips the two characters of the marker itself.
        // With split off, the marker is not looked for and the value stays one text.
        const size_t at = split ? str.find(u"\\X") : std::u16string::npos;
        if (at == std::u16string::npos) {
          texts.push_back(MakeText(s, str, D));
        } else {
          texts.push_back(MakeText(s, str.substr(0, at), D));
          texts.push_back(MakeText(s, str.substr(at + 2), D));
        }
      };
      // Needs a preceding make. With two texts, the second one is what gets measured.
      auto last = [&]() -> TMText_& { return *texts.back(); };
      double W = 0;
      // Values outside 0 to 3 are treated like 0.
      const int16_t tad = s.DIMTAD() >= 0 && s.DIMTAD() <= 3 ? s.DIMTAD() : 0;
      if (tad == 0) {
        D = just34 && horizontal ? kY : kX;
        make(true);
        if (horizontal) {
          // W is the room along the dimension line, so it is the width when the text runs with the
          // line and the ascent when it stands across it.
          W = just34 ? TextAscent(last()) : TextWidth(last());
        } else {
          W = just34 ? TextWidth(last()) : TextAscent(last());
          // On a vertical dimension the upright text does not fit between the arrowheads here, so
          // for these DIMTMOVE and DIMTIH pairs it is turned to run along the line and measured by
          // its width.
          if (M < W + A + 2 * g0 && !just34 &&
              ((s.DIMTMOVE() == 0 && s.DIMTIH() == 1) || (s.DIMTMOVE() == 2 && s.DIMTIH() == 0))) {
            D = Turn90(D);
            make(true);
            W = TextWidth(last());
          }
        }
        if (s.DIMTIH() == 0 && s.DIMTOH() == 0 && W + A + 2 * g0 < M && def_outside && s.DIMJUST() < 3) {
          D = Turn90(D);
          make(false);
          W = TextWidth(last());
        }
      } else if (str.find(u"\\X") != std::u16string::npos) {
        make(true);
        W = TextWidth(last());
      } else {
        // Drops the signs so that the text reads to the right or upward: (-1,0) becomes (1,0).
        D = {std::fabs(D.x), std::fabs(D.y), std::fabs(D.z)};
        make(false);
        W = TextWidth(last());
        if (s.DIMTIH() == 1 && s.DIMTOH() == 1 && W + A + 2 * g0 < M && def_outside && s.DIMJUST() < 3) {
          D = TurnMinus90(D);
          make(false);
          W = TextAscent(last());
        }
        // The test for the y direction keeps a text already turned by the step above from being
        // turned a second time.
        if (tad != 2 && s.DIMTMOVE() == 2 && s.DIMTIH() == 1 && s.DIMJUST() < 3 && geo::PointsEqual(D, kY, 1e-10)) {
          D = TurnMinus90(D);
          make(false);
          W = TextAscent(last());
        }
      }
      BuildTextFramePoints(s, W);
      if (FTextAngle != 0) W = TextFrameLength() - 2 * std::fabs(s.DIMGAP() * s.DIMSCALE());
      // For text along the extension lines the fit uses the other dimension of the text: the width
      // if W holds the ascent, else the ascent. The offsets still get W.
      double w_fit = W;
      if (s.DIMJUST() > 2) {
        const double asc = TextAscent(last());
        w_fit = asc == W ? TextWidth(last()) : asc;
      }
      const TDimFit F = CalcFit(s, breaks, w_fit, A);
      const TDimTextOffsets off = CalcTextOffsets(s, breaks, W, R, F);
      const TPoint3D E = ExtensionLineDirection();
      const TPoint3D axis = DimensionLineDirection();
      // E points from P3 toward the dimension line, so its side varies. When E lies clockwise of
      // the axis, as (0,-1) does for (1,0), the cross product is +z and the offset is reversed; a
      // positive Across then points up for a horizontal line.
      TPoint3D across = Scaled(E, off.Across);
      if (!just34) {
        // The up side of the text: the axis turned by +90 degrees.
        across = geo::PointsEqual(Cross(E, axis), geo::ZAxis3D, 1e-10) ? Scaled(E, -off.Across) : across;
      }
      TPoint3D T = geo::VectorAdd(geo::PointPlusScaledVector(EndB(), PieceDirection(*this), -off.Along), across);
      // With this bit set the stored text point is the base and Along is not used. It is converted
      // to the dimension's own system and not written back, so repeated builds do not move the
      // text by Across each time.
      if ((FDimensionType & 128) != 0) {
        TPoint3D user;
        geo::WcsToOcsGL(FExtrusion, Ftextmidpt, user);
        T = geo::VectorAdd(user, across);
      } else {
        geo::OcsToWcs(FExtrusion, T, Ftextmidpt);
      }
      for (TPoint3D& p : FTextFramePoints) p = geo::VectorAdd(p, T);
      // The second text of a broken value goes this far below the first, seen along the text
      // direction: 5 units for DIMTXT 3 at scale 1.
      const double step = 5.0 / 3.0 * s.DIMTXT() * s.DIMSCALE();
      for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) continue;
        texts[i]->SetP1(i == 0 ? T : geo::PolarPointDeg(T, step * static_cast<double>(i), geo::VectorAngleXY(D) + 270));
      }
      if (!texts.empty() && texts.back() != nullptr) texts.back()->ForceRebuildExtents();
      AddDefinitionPoints(s);
      AddExtensionLines(s);
      AddArrowheads(s, FitArrowsOutside(F));
      AddDimensionLine(s, off, W, breaks, R, F);
      AddTextFrame(s);
    }
  } catch (...) {
    // The same ending as in the aligned build: flag cleared and write section closed before the
    // exception goes on.
    DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
    l->EndWrite();
    throw;
  }
  DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
  l->EndWrite();
}

// --- add operations ---------------------------------------------------------------

namespace {

// Makes a dimension with the list's current colour, layer, line type and handle. The points p1 and
// p2 become P2 and P3, and the text point starts at the origin until a build places it. The list
// owns the result; the returned pointer is for access only.
template <typename T>
T* AddDimension(TCAD_EntityList& list, const TPoint3D& line_def, const TPoint3D& p1, const TPoint3D& p2) {
  int16_t col;
  int32_t layer, ltype;
  std::u16string handle;
  list.BeginWrite();
  list.GetCurrentIndexValues(col, layer, ltype, handle);
  TEntityArgs a;
  a.LineWidth = 1;
  a.LineTypeScale = 1.0;
  a.Visibility = true;
  a.Extrusion = geo::ZAxis3D;
  a.ColIndex = col;
  a.LayerID = layer;
  a.LinetypeID = ltype;
  a.ParentEntityList = &list;
  a.EntityKind = ekDimension;
  a.Entityhandle = handle;
  auto dim = std::make_unique<T>(a);
  dim->SetLineDefPoint(line_def);
  dim->SetP2(p1);
  dim->SetP3(p2);
  dim->SetTextMidPoint(geo::Origin3D);
  // Runs once the points are set and before the list takes the dimension over.
  dim->NotifyChange(dim.get());
  T* raw = dim.get();
  list.AddEntity(std::move(dim));
  list.EndWrite();
  return raw;
}

}  // namespace

TDimensionAligned_* TCAD_EntityList::AddDimensionAligned(const TPoint3D& line_def, const TPoint3D& p1,
                                                         const TPoint3D& p2) {
  return AddDimension<TDimensionAligned_>(*this, line_def, p1, p2);
}

TDimensionLinear_* TCAD_EntityList::AddDimensionLinear(const TPoint3D& line_def, const TPoint3D& p1,
                                                       const TPoint3D& p2) {
  TDimensionLinear_* d = AddDimension<TDimensionLinear_>(*this, line_def, p1, p2);
  d->AngleLines = 0;
  return d;
}

}  // namespace velta::cad
