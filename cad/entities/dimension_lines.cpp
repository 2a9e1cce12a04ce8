/*
 * Turns the measured ends, text placement and DIM settings of one dimension into line, solid and
 * insert pieces appended to the caller's vector. The gap that the text occupies on the dimension
 * line is worked out first, and the line routine then picks its end points from that gap, the
 * arrow length and the tick flags. Arrowheads are produced by a separate call that shares the
 * input but no state with the line, so the two must agree on arrow length, DIMASZ times DIMSCALE.
 * Nothing already in the vector is read or removed.
 */
#include "cad/entities/dimension_lines.h"

#include <cmath>

#include "geometry/intersections.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {

using geo::TPoint3D;

TPoint3D Add(const TPoint3D& p, const TPoint3D& v, double f = 1) { return geo::PointPlusScaledVector(p, v, f); }

// Keeps a reference to the caller's vector, so it must not outlive that vector. Lines take the
// stored colour unless a call passes its own, as the extension-line pieces do with DIMCLRE.
struct Out {
  std::vector<TDimPiece>& pieces;
  int16_t color;
  void Line(const TPoint3D& p, const TPoint3D& q, int16_t c) {
    TDimPiece x;
    x.points = {p, q};
    x.color = c;
    pieces.push_back(x);
  }
  void Line(const TPoint3D& p, const TPoint3D& q) { Line(p, q, color); }
};

}  // namespace

// Starts with a gap of TextWidth centred Along back from B. With A at 0, B at 100, Along 50 and
// TextWidth 20, the centre is 50, f is 40 and e is 60. Only a text that breaks the line has this
// replaced by the real crossings with its frame.
void DimensionTextGap(const TDimLineInput& in, TPoint3D& f, TPoint3D& e) {
  const TPoint3D c = Add(in.B, in.d, -in.Along);
  f = Add(c, in.d, -in.TextWidth / 2);
  e = Add(c, in.d, in.TextWidth / 2);
  if (!in.TextBreaksLine) return;
  TPoint3D a = in.A, b = in.B;
  // An outside text lies beyond A or B, where the segment A to B cannot meet its frame, so the
  // cutting line is lengthened at both ends. Twice the measurement plus the distance to the text
  // reaches past it.
  if (in.TextOutside) {
    const TPoint3D end = in.DIMJUST == 1 ? in.A : in.B;
    double l = 2 * (in.Measurement + geo::Distance3D(in.TextMidPoint, end));
    // The linear dimension cuts on the unlimited line.
    if (in.Linear) l = 1e6 * (l + 1);
    a = Add(in.A, in.d, -l);
    b = Add(in.B, in.d, l);
  }
  const auto& k = in.TextFrame;
  auto cross = [&](int i, int j, TPoint3D& x) { return geo::LineLineIntersection(a, b, k[i], k[j], 1e-10, true, x); };
  TPoint3D p30, p12, p01, p23;
  TPoint3D first, second;
  // A line through the frame leaves by the edge opposite the one it entered. Edges 3-0 and 1-2 are
  // tried first, then 0-1 and 2-3; both edges of a pair must be hit, so a line clipping just a
  // corner keeps the plain gap.
  if (cross(3, 0, p30) && cross(1, 2, p12)) {
    first = p30, second = p12;
  } else if (cross(0, 1, p01) && cross(2, 3, p23)) {
    first = p01, second = p23;
  } else {
    return;  // no pair of opposite edges crossed: the unbroken gap
  }
  // The crossings come in corner order, which depends on how the text is turned. Sorting by
  // distance from A keeps f the nearer point, as callers expect.
  if (geo::Distance3D(second, in.A) < geo::Distance3D(first, in.A)) std::swap(first, second);
  f = first;
  e = second;
}

void AddArrowheads(const TDimLineInput& in, std::vector<TDimPiece>& out) {
  const double S = in.DIMSCALE;
  const TPoint3D a = geo::VectorScale(in.d, in.DIMASZ * S);
  Out o{out, in.DIMCLRD};
  for (int end = 0; end < 2; ++end) {
    const bool at_a = end == 0;
    if (at_a ? in.DIMSD1 == 1 : in.DIMSD2 == 1) continue;
    const TPoint3D p = at_a ? in.A : in.B;
    // Ticks take precedence over arrow blocks. The stroke runs through p along d plus e, so with
    // DIMTSZ 2 and scale 1 it goes from (-1, -1) to (1, 1) around p in those axes.
    if (in.DIMTSZ != 0) {
      const double h = in.DIMTSZ * S / 2;
      const TPoint3D u = geo::VectorAdd(geo::VectorScale(in.e, h), geo::VectorScale(in.d, h));
      o.Line(geo::VectorSubtract(p, u), geo::VectorAdd(p, u));
      continue;
    }
    const std::u16string& blk = in.DIMSAH == 1 ? (at_a ? in.DIMBLK1 : in.DIMBLK2) : in.DIMBLK;
    // The handle "00" means that no block is set, and the end falls through to the filled triangle
    // below.
    if (blk != u"00") {
      TDimPiece x;
      x.kind = TDimPiece::Kind::Insert;
      x.points = {p};
      x.color = in.DIMCLRD;
      x.block_handle = blk;
      x.scale = in.DIMASZ * S;
      const double alpha = in.DimensionLineAngle * geo::Pi / 180;
      // Exactly one of the two ends gets the half turn, whatever Flip is, so the two inserts
      // always point in opposite directions.
      const bool turned = at_a ? !in.Flip : in.Flip;
      x.rotation = turned ? alpha + geo::Pi : alpha;
      out.push_back(x);
      continue;
    }
    const bool outward = in.Flip;
    // g is the middle of the arrow's base, one arrow length from the tip p: outside the measured
    // span when flipped, inside it otherwise.
    const TPoint3D g = at_a ? (outward ? geo::VectorSubtract(p, a) : geo::VectorAdd(p, a))
                            : (outward ? geo::VectorAdd(p, a) : geo::VectorSubtract(p, a));
    const TPoint3D w = geo::VectorScale(in.e, in.DIMASZ * S / 6);
    TDimPiece x;
    x.kind = TDimPiece::Kind::Solid;
    // The tip is given twice because a solid has four corners; this makes it a triangle. The half
    // width is a sixth of the length, so an arrow 6 long is 2 wide.
    x.points = {geo::VectorSubtract(g, w), geo::VectorAdd(g, w), p, p};
    x.color = in.DIMCLRD;
    out.push_back(x);
  }
}

void AddDimensionLine(const TDimLineInput& in, std::vector<TDimPiece>& out) {
  const double S = in.DIMSCALE;
  const TPoint3D A = in.A, B = in.B, d = in.d;
  const TPoint3D a = geo::VectorScale(d, in.DIMASZ * S);
  const TPoint3D t = geo::VectorScale(d, in.DIMDLE * S);
  const bool T1 = in.T1, T2 = in.T2, AO = in.ArrowsOutside, TO = in.TextOutside, BR = in.TextBreaksLine;
  const bool SD1 = in.DIMSD1 == 1, SD2 = in.DIMSD2 == 1;
  const bool one_suppressed = SD1 != SD2;
  auto plus = [](const TPoint3D& p, const TPoint3D& v) { return geo::VectorAdd(p, v); };
  auto minus = [](const TPoint3D& p, const TPoint3D& v) { return geo::VectorSubtract(p, v); };
  TPoint3D F, E;
  DimensionTextGap(in, F, E);
  Out o{out, in.DIMCLRD};

  // The line here ignores text and arrows outside. It stops at the base of an arrow but runs right
  // to the end point at a tick.
  if (in.DIMJUST == 3 || in.DIMJUST == 4) {
    if (T1 && T2) {
      o.Line(A, B);
    } else if (!T1 && !T2) {
      o.Line(minus(B, a), plus(A, a));
    } else if (T1) {
      o.Line(minus(B, a), A);
    } else {
      o.Line(B, plus(A, a));
    }
    const TPoint3D P = in.DIMJUST == 3 ? A : B;
    const bool above = in.DIMTAD == 1 || in.DIMTAD == 2;
    if (in.Linear && in.DIMJUST == 4 && in.Mirrored && !above) {
      o.Line(Add(B, in.e, -in.DIMEXE), Add(B, in.e, -(in.TextWidth / 2 + in.Across)), in.DIMCLRE);
    } else if (in.Linear && in.DIMTAD == 0) {
      o.Line(P, Add(P, in.e, in.DIMEXE), in.DIMCLRE);
    } else {
      o.Line(Add(P, in.e, in.TextWidth / 2 + in.Across), Add(P, in.e, in.DIMEXE), in.DIMCLRE);
    }
  } else if (TO) {
    TPoint3D J = A, K = B;
    if (AO) {
      J = minus(A, T1 ? t : a);
      K = plus(B, T2 ? t : a);
    }
    // Text above the line in a linear dimension needs a different allowance. With TextWidth 10,
    // DIMASZ 2.5, DIMGAP 0.625 and scale 1, v is 16.5625 long here and 13.75 otherwise.
    const bool linear_above = in.Linear && in.DIMTMOVE == 0 && in.DIMJUST == 1 && (in.DIMTAD == 1 || in.DIMTAD == 2);
    const TPoint3D v = geo::VectorScale(
        d, in.TextWidth + (linear_above ? (in.DIMASZ + 6.5 * in.DIMGAP) * S : (2 * in.DIMGAP + in.DIMASZ) * S));
    if (in.DIMJUST == 1) {
      J = minus(J, v);
    } else {
      K = plus(K, v);
    }
    if (!AO) {
      if (BR) {
        if (in.DIMJUST == 1) {
          o.Line(A, E);
        } else {
          o.Line(B, F);
        }
      } else {
        o.Line(A, J);
        o.Line(K, B);
      }
      const TPoint3D PA = T1 ? A : plus(A, a);
      if (!SD1) {
        const TPoint3D PB = SD2 ? E : (T2 ? B : minus(B, a));
        o.Line(PA, PB);
      } else if (!SD2) {
        o.Line(T2 ? B : minus(B, a), F);
      }
    } else {
      if (in.DIMTOFL == 1 || one_suppressed) o.Line(B, A);
      // Take B at 100 and a text spanning 110 to 130 beyond it: a broken line stops at F, 110,
      // while an unbroken one runs along the text to E, 130.
      const TPoint3D O = BR ? F : E, Q = BR ? E : F;
      const bool just1 = in.DIMJUST == 1;
      if (one_suppressed) {
        if (SD2) {
          if (T1) {
            if (just1) {
              o.Line(Q, A);
            } else {
              o.Line(minus(A, a), A);
              o.Line(O, B);
            }
          } else if (just1) {
            o.Line(Q, minus(A, a));
          } else {
            // J already lies one arrow length beyond A, so this tail covers the second length:
            // with A at 0 and arrows of 2.5 it runs from -5 to -2.5.
            o.Line(minus(J, a), J);
            o.Line(O, B);
          }
        } else {
          if (T2) {
            if (just1) {
              o.Line(plus(B, a), B);
              o.Line(O, A);
            } else {
              o.Line(O, B);
            }
          } else if (just1) {
            o.Line(plus(K, a), K);
            o.Line(O, A);
          } else {
            o.Line(O, plus(B, a));
          }
        }
      } else if (!SD1 && !SD2) {
        if (T1 && T2) {
          if (just1) {
            o.Line(minus(K, t), B);
            o.Line(Q, A);
          } else {
            o.Line(plus(A, t), A);
            o.Line(O, B);
          }
        } else if (!T1 && !T2) {
          if (just1) {
            o.Line(plus(K, a), K);
            o.Line(Q, minus(A, a));
          } else {
            o.Line(minus(J, a), J);
            o.Line(O, plus(B, a));
          }
        } else if (T1) {
          if (just1) {
            o.Line(plus(K, a), K);
            o.Line(Q, A);
          } else {
            o.Line(minus(A, a), A);
            o.Line(O, plus(B, a));
          }
        } else {
          if (just1) {
            o.Line(plus(K, a), K);
            o.Line(Q, minus(A, a));
          } else {
            o.Line(minus(J, a), J);
            o.Line(O, B);
          }
        }
      }
    }
  } else if (!AO) {
    // With A at 0, B at 100, arrows of 2.5 and a gap from 40 to 60, a broken line gives 2.5 to 40
    // and 60 to 97.5. Unbroken with the B half suppressed, it runs from 2.5 to 60, so it still
    // passes the whole text.
    const TPoint3D PA = T1 ? A : plus(A, a);
    if (BR) {
      if (!SD1) o.Line(F, PA);
      if (!SD2) o.Line(T2 ? B : minus(B, a), E);
    } else if (!SD1) {
      o.Line(SD2 ? E : (T2 ? B : minus(B, a)), PA);
    } else if (!SD2) {
      o.Line(T2 ? B : minus(B, a), F);
    }
  } else {
    // Outside arrows leave the span between the ends empty unless DIMTOFL asks for a line.
    // Suppressing exactly one side also forces it.
    if (in.DIMTOFL == 1 || one_suppressed) {
      if (BR) {
        o.Line(F, A);
        o.Line(B, E);
      } else {
        o.Line(B, A);
      }
    }
    // The piece outside each end: a tick end gets the stub inside, an
    // arrow end the tail beyond its outside arrow. Each end follows its own
    // flag, the same way in all four combinations.
    if (!SD1) {
      if (T1) {
        o.Line(plus(A, a), A);
      } else {
        o.Line(minus(A, geo::VectorScale(a, 2)), minus(A, a));
      }
    }
    if (!SD2) {
      if (T2) {
        o.Line(minus(B, a), B);
      } else {
        o.Line(plus(B, geo::VectorScale(a, 2)), plus(B, a));
      }
    }
  }
  if (in.DIMDLE != 0) {
    // The linear dimension lengthens by DIMEXO there.
    const double by = in.Linear ? in.DIMEXO * S : in.DIMDLE;
    // Coinciding ends give no direction to normalise, so the stored line direction is used
    // instead.
    const TPoint3D n = geo::PointsEqual(A, B, 1e-10) ? d : geo::VectorNormalize(geo::VectorSubtract(B, A));
    o.Line(Add(B, n, by), B);
    o.Line(Add(A, n, -by), A);
  }
}

}  // namespace velta::cad
