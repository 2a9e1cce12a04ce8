// Geometry of an anchor group for the verifications: edge distances of the
// loaded anchors, near edges, the largest spacing, projected concrete areas
// on the 0.01 mm grid, the shear towards an edge and the force centroids.
// Everything works on a plain copy of the group (positions, forces of the
// load combinations, edges), so the same code serves both design libraries.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/region.h"

namespace velta::calc {

// Largest 32-bit signed integer: "no edge" or "no selected anchor".
inline constexpr int32_t kMaxInt = 2147483647;
// Edge distances above this value mean that there is no edge on that side.
inline constexpr int32_t kNoEdgeAbove = 9999;
// Load combinations carried per anchor.
inline constexpr int kMaxCombinations = 3;

// Edge indices. kEdgeNone stands for no particular edge.
enum Edge : int { kEdgeLeft = 0, kEdgeRight = 1, kEdgeBottom = 2, kEdgeTop = 3, kEdgeNone = 4 };

struct Point2 {
  double x = 0;
  double y = 0;
  bool operator==(const Point2&) const = default;
};

// Forces of one anchor in one load combination (N).
struct AnchorLoads {
  double n = 0;   // tension
  double v = 0;   // resultant shear
  double vy = 0;  // direct shear share along x
  double vz = 0;  // direct shear share along y
  double ty = 0;  // torsion share along x
  double tz = 0;  // torsion share along y
};

struct AnchorData {
  Point2 pos;                                     // mm
  std::array<AnchorLoads, kMaxCombinations> f{};  // combinations 0..2
  // Whether the anchor pattern admits the anchor for the edges left, right,
  // bottom, top (the fixed pattern table; loads ignored).
  std::array<bool, 4> admitted{true, true, true, true};
};

// Indices of the spacings in GroupData::spacings.
enum Spacing : int { kB1 = 0, kB4, kB5, kD1, kD4, kD5 };

struct GroupData {
  // Ordered: the first anchor is the top-left one, the last the bottom-right.
  std::vector<AnchorData> anchors;
  int32_t typ = 0;                                               // geometry type code
  int32_t b1 = 0, d1 = 0;                                        // for the edge-area special cases
  std::array<int32_t, 6> spacings{};                             // b1, b4, b5, d1, d4, d5 (mm)
  std::array<bool, 6> spacingValid{};                            // whether the pattern has that spacing
  bool singleAnchor = false;                                     // pattern of one anchor
  std::array<int32_t, 4> c{kMaxInt, kMaxInt, kMaxInt, kMaxInt};  // c1..c4
  int32_t dicke = 0;                                             // member thickness (mm)
  uint32_t langloch = 0;                                         // slotted-hole flags

  // Anchor n (1-based) has its horizontal slot at bit 2n-2, vertical at 2n-1.
  bool SlotH(int n) const { return ((langloch >> ((2 * n - 2) & 31)) & 1u) != 0; }
  bool SlotV(int n) const { return ((langloch >> ((2 * n - 1) & 31)) & 1u) != 0; }
};

// Shear share of anchor a in combination i along x (direct + torsion).
inline double ShearY(const AnchorData& a, int i) { return a.f[i].vy + a.f[i].ty; }
inline double ShearZ(const AnchorData& a, int i) { return a.f[i].vz + a.f[i].tz; }

// The projected-area computations work on the 0.01 mm grid; every corner is
// rounded on its own, half to even. A value that is not finite or lies off
// the 32-bit grid is a calculation error.
int32_t GridCoordOutside(double hundredthsOfMm);
inline int32_t GridCoord(double hundredthsOfMm) {
  // std::nearbyint without the library call: below 2^52, adding and taking
  // away 2^52 rounds to an integer in the current rounding mode (half to even
  // in the default one); larger values are integral already.
  constexpr double kTwo52 = 4503599627370496.0;
  const double v = hundredthsOfMm;
  double r = v;
  if (std::fabs(v) < kTwo52) r = v >= 0 ? (v + kTwo52) - kTwo52 : (v - kTwo52) + kTwo52;
  if (r >= -2147483648.0 && r < 2147483648.0) return static_cast<int32_t>(r);
  return GridCoordOutside(hundredthsOfMm);  // raises
}

// Area of a grid region in cm².
double RegionAreaCm2(const platform::RectRegion& r);

// Projected cone area A_c,N (cm²) of the anchors with tension > 0 in
// combination i, with squares of side s.
double CalcAcN(const GroupData& g, int i, double s);
// The same over the anchors with resultant shear > 0.
double CalcAcNPryout(const GroupData& g, int i, double s);
// Projected area of anchor a for the single-anchor pry-out: its square less
// the strips towards its neighbours in the same row or column, cut at the
// edges (cm²).
double CalcAcNSingleAnchor(const GroupData& g, size_t a, double s);
// Extents (largest minus smallest x and y) of the anchors with resultant
// shear != 0; (0, 0) when there is none.
Point2 AusdehnungQuerkraftDuebel(const GroupData& g, int i);
// Projected edge area A_c,V (cm²) for edge k with the (possibly reduced)
// edge distance c1 and the distances cL, cR, cB, cT to the four edges.
double CalcAcV(const GroupData& g, int i, int k, double c1, int32_t cL, int32_t cR, int32_t cB, int32_t cT);

struct NearEdges {
  int count = 0;
  int32_t cmax = 0;
};
// Edges at a distance <= limit from the anchors with tension > 0.
NearEdges AnzahlNaheRaender(const GroupData& g, int i, double limit);
// Edges at a distance < limit from the anchors with resultant shear > 0.
NearEdges AnzahlNaheRaenderQuer(const GroupData& g, int i, double limit);

// Smallest distance to edge k over the anchors with tension != 0; kMaxInt
// when the edge is absent or no anchor is selected.
int32_t RandabstandN(const GroupData& g, int i, int k);
// The same over the anchors that load edge k in shear.
int32_t RandabstandV(const GroupData& g, int i, int k);
// Distance from the anchors that load edge k in shear to the edge `side` at
// its side. The side edge bounds the failure cone of edge k whether or not
// any anchor loads it, so only an absent side edge (or no anchor loading
// edge k) gives kMaxInt.
int32_t SeitenabstandV(const GroupData& g, int i, int side, int k);
// Whether anchor a loads edge k in shear (pointing at it or parallel to it).
bool BelastetRand(const GroupData& g, int k, size_t a, int i);

struct EdgeShear {
  double v = 0;      // resultant towards the edge (N)
  double alpha = 0;  // angle in degrees, 0..180, 0 = straight at the edge
};
EdgeShear QuerlastZumRand(const GroupData& g, int i, int k);

struct ShearAction {
  double fy = 0, fz = 0;  // components of the resultant towards the edge
  double px = 0, py = 0;  // its point of action
};
ShearAction QuerlastAngriffspunkt(const GroupData& g, int i, int k);
// Mean position of the anchors with resultant shear != 0 admitted for edge k.
Point2 SchwerpunktQuerkraftDuebel(const GroupData& g, int i, int k);
// Eccentricity factor psi_ec,V for edge k with edge distance c1.
double PsiecV(const GroupData& g, int i, int k, double c1);

// Largest anchor tension over the first `combinations` combinations, >= 0.
double MaxZugkraft(const GroupData& g, int combinations);
// Largest absolute anchor shear over the first `combinations` combinations.
double MaxQuerkraft(const GroupData& g, int combinations);

// Sum of the anchor tensions of combination i.
double SummeZugkraft(const GroupData& g, int i);
// Tension-weighted centroid; (0, 0) when the tension sum is about zero.
Point2 SchwerpunktZugkraft(const GroupData& g, int i);
// Mean position of the anchors with tension > 0; (0, 0) when there is none.
Point2 SchwerpunktZugduebel(const GroupData& g, int i);

// Largest spacing of the pattern strictly below the limit, else the limit.
double MaxAchsAbstand(const GroupData& g, double limit);

// Edge distance c' of the concrete edge check for an edge at distance c with
// the side distances side1 and side2: in a narrow thin member (both sides and
// the member thickness below 1.5 c) the largest of max(side)/1.5, h/1.5 and
// the largest spacing below s_cr,N / 3, rounded half to even; else c. A single
// anchor has no spacing, and c' never exceeds c.
double ReducedEdgeDistance(const GroupData& g, int32_t c, double side1, double side2, double scrn);
// Whether any anchor carries a torsion share in combination i.
bool HatTorsion(const GroupData& g, int i);

// Remembers projected areas of one design run: the same anchor selection
// with the same square side always gives the same area, and the checks ask
// for it again for every combination and for the decisive one once more.
class AreaCache {
 public:
  double CalcAcN(const GroupData& g, int i, double s);
  double CalcAcNPryout(const GroupData& g, int i, double s);
  double CalcAcNSingleAnchor(const GroupData& g, size_t a, double s);

 private:
  // A cached area: its kind, its square side and its anchor selection, a
  // bit per anchor in `words` words of pool_ from `first` on (any number of
  // anchors; the words are written once, when the area is first computed).
  struct Entry {
    uint32_t kind;
    uint32_t words;
    size_t first;
    double s;
    double area;
  };
  // The single-anchor areas for one square side, by anchor.
  struct Singles {
    double s;
    std::vector<double> area;
    std::vector<bool> known;
  };
  template <typename Select, typename Compute>
  double Lookup(uint32_t kind, const GroupData& g, int i, double s, Select select, Compute compute);
  std::vector<Entry> entries_;
  std::vector<uint64_t> pool_;
  // The selection of the lookup under way; its storage is reused.
  std::vector<uint64_t> selection_;
  // The single-anchor areas, one set per square side asked (the sides
  // differ between combinations near narrow edges).
  std::vector<Singles> singles_;
};

}  // namespace velta::calc
