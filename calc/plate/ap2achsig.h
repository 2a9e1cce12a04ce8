// Two-axis plate model: the tension forces of the anchors of a rigid anchor
// plate under a normal force and two bending moments, on concrete that takes
// no tension. The neutral axis of the cracked section is found by iteration.
//
// Units inside the model: lengths and coordinates in cm, forces in kN, moments
// in kNm, areas in cm², second moments in cm⁴; the eccentricity (Ausmitte)
// alone is in mm. Angles in degrees.
//
// N acts at the load point: the contour's centre (Konturmitte, the origin
// unless set) moved by the eccentricity. The moments about a centroid count
// N's lever from that centroid to the load point; the centroids of the
// sections (the whole contour and every anchor, or the compression zone and
// every anchor) lie at the contour's centre only when the anchors stand
// symmetric about it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace velta::calc {

// The uncracked section (whole contour) and the cracked one (compression zone).
enum class TZustand { Zustand1, Zustand2 };

struct TDuebelrec {
  geo::TPoint3D Position;  // cm, z = 0
  double Kraft = 0;        // tension force, kN
  double Durchmesser = 0;  // cm
};
using TDuebelreclist = std::vector<TDuebelrec>;

class TAP {
 public:
  TAP();

  // Contour (closed polygon, counter-clockwise, last point repeats the first).
  void ClearPoints();
  void AddPoint(double x, double y);
  int32_t PointCount() const;
  // Leaves p unchanged for an index out of range.
  void Point(int32_t index, geo::TPoint3D& p) const;

  void ClearDuebel();
  void AddDuebel(double posx, double posy, double durchmesser);
  int32_t DuebelCount() const;

  double N() const { return fn; }
  void SetN(double v);
  double My() const { return fMy; }
  void SetMy(double v);
  double Mz() const { return fMz; }
  void SetMz(double v);
  double EsdurchEb() const { return FEsEb; }
  void SetEsdurchEb(double v);
  // The load point's offset from the contour's centre: (0, ey, ez), mm.
  const geo::TPoint3D& Ausmitte() const { return FAusmitte; }
  void SetAusmitte(const geo::TPoint3D& v);
  // The centre of the contour, cm: the point from which Ausmitte is measured.
  const geo::TPoint3D& Konturmitte() const { return FKonturmitte; }
  void SetKonturmitte(const geo::TPoint3D& v);
  // Where N acts, cm: Konturmitte + Ausmitte / 10.
  geo::TPoint3D Lastpunkt() const;
  double Winkel() const { return FWinkel; }
  void SetWinkel(double v);
  const geo::TPoint3D& P2d() const { return FPoint; }
  void SetP2d(const geo::TPoint3D& v);

  // Compression zone polygon; the zero point for an index out of range.
  int32_t InPointsCount() const;
  geo::TPoint3D InPoints(int32_t index) const;
  const std::vector<geo::TPoint3D>& OutPointList() const { return FOutPoints; }

  // Uncracked section (whole contour and all anchors). MyI and MzI are the
  // moments about its centroid S with N at the load point P:
  // My + 0.01 N (P.y - S.y) and Mz - 0.01 N (P.x - S.x).
  double A() const;
  geo::TPoint3D Schwerpunkt() const;
  double MyI() const;
  double MzI() const;
  double Iy() const;
  double Iz() const;
  double Iyz() const;
  double xi() const;
  double eta() const;
  double Bx() const;
  double By() const;

  // Compression zone with all anchors, about the origin.
  double InFlaeche() const;
  geo::TPoint3D InSchwerpunkt() const;
  double InIy() const;
  double InIz() const;
  double InIyz() const;

  // Cracked section.
  double AII() const;
  geo::TPoint3D SII() const;
  double IyII() const;
  double IzII() const;
  double IyzII() const;
  double xiII() const;
  double etaII() const;
  double BxII() const;
  double ByII() const;
  double MyII() const;
  double MzII() const;
  double y0II() const;
  double z0II() const;

  // Neutral-axis parameters of the cracked section: the crossings with the
  // global x and y axes, the direction, and the point from which a pass
  // starts (for Zustand1 the centroid of the uncracked section).
  double u0II() const;
  double v0II() const;
  double w0II() const;
  geo::TPoint3D StartPoint(TZustand z) const;

  // Splits the contour at the axis through P2d with the direction Winkel.
  void CalcPoints();
  // Anchor forces for the current axis. Zustand1 gives the forces of the
  // uncracked section in one step.
  void CalcDuebelkraefte(TZustand z);
  // The whole iteration: 0 when it settled, -1 when not. For Zustand1 one
  // computation of the uncracked section, always 0.
  int32_t iterate(TZustand z);
  // Sum of the anchor forces minus N (kN), positive when the concrete is pressed.
  double GetresD() const;

  // True when a stress of the last CalcDuebelkraefte was not a finite number
  // (the force then reads 0 and must not be taken as a result).
  bool HadNonFiniteStress() const { return FNonFinite; }
  // The largest change of an anchor force in the last pass of iterate, kN.
  double LetzteAenderung() const { return FDelta; }

  // The stress of the last CalcDuebelkraefte as a plane in the plate's frame:
  // sigma(x, y) = c0 + c1 x + c2 y, kN/cm², tension positive.
  struct TSpannungsebene {
    double c0 = 0, c1 = 0, c2 = 0;
  };
  const TSpannungsebene& Spannungsebene() const { return FEbene; }
  // Makes the plane the state: the anchor forces max(0, a_i sigma_i), the
  // compression zone where sigma <= 0 (cut off exactly at the zero line; the
  // rest of the contour is the tension zone) and the axis along the zero line
  // with the compression on its left (left as it was when the plane is flat).
  void SetSpannungsebene(const TSpannungsebene& e);

  // How far the state of the last force computation lies from equilibrium.
  // The section of that state is the contact area where its stress plane
  // presses (cut off exactly at the plane's zero line) with every anchor, as
  // in the passes. Its resultants are compared with the loads: N at the load
  // point (taken from Konturmitte and Ausmitte, not from a centroid), My and
  // Mz.
  // Independently of the plane, the anchors' tension forces (with the
  // anchors' own bending, n d⁴/64 times the plane's slope) leave the
  // compression resultant D = Σ Kraft - N to balance the loads: it must act
  // inside the contact area (without a compression, the anchors must balance
  // the moments alone).
  struct TGleichgewicht {
    double dN = 0;         // resultant of the section minus N, kN
    double dMy = 0;        // its moment My minus MyI, kNm
    double dMz = 0;        // its moment Mz minus MzI, kNm
    double dKraft = 0;     // largest difference of a Kraft from the plane's force, kN
    double D = 0;          // compression resultant, kN, positive when pressed
    geo::TPoint3D DPunkt;  // where D must act (cm); the centroid S when D = 0
    // D times the distance of that point outside the contact area; without a
    // compression the moment the anchors leave unbalanced. kNcm.
    double DMomentAussen = 0;
    bool ok = false;
  };
  // Tolerance of the check: a force of 1 N, a moment of 1 N at the largest
  // distance of a contour point or an anchor from the centroid S.
  static constexpr double kGleichgewichtKraft = 0.001;  // kN
  TGleichgewicht Gleichgewicht() const;
  // Goes on from the state of the last force computation (from the uncracked
  // section's stress when it has none) until the state is in equilibrium:
  // each step is a pass (the stress that balances the loads on the section
  // of the current compression zone), shortened where the whole pass would
  // raise the section's energy, whose least value is the one state in
  // equilibrium. The forces, the compression zone and the axis are then
  // those of that state. True when the check holds at the end.
  bool SucheGleichgewicht();

  TDuebelreclist Duebelreclist;

 private:
  struct Section {
    double A = 0;
    geo::TPoint3D S;
    double Iy = 0, Iz = 0, Iyz = 0, xi = 0, eta = 0, Bx = 0, By = 0;
  };
  struct Cracked {
    double InFlaeche = 0;
    geo::TPoint3D InSchwerpunkt;
    double InIy = 0, InIz = 0, InIyz = 0;
    Section II;
    double MyII = 0, MzII = 0, y0 = 0, z0 = 0;
  };
  const Section& Uncracked() const;
  const Cracked& CrackedValues() const;
  void Invalidate();
  void InvalidateSection();
  double AnchorArea(const TDuebelrec& d) const;
  // The section of a stress plane: its compression zone (closed) and the
  // stiffness K = ∫ f f^T over the zone plus the anchors, f = (1, x, y).
  struct Ebenenschnitt {
    std::vector<geo::TPoint3D> zone;
    std::array<std::array<double, 3>, 3> k{};
  };
  Ebenenschnitt SchnittDerEbene(const TSpannungsebene& e) const;
  // The loads as resultants of the section: N, ∫ sigma x, ∫ sigma y (kN, kNcm),
  // with N at the load point.
  std::array<double, 3> Lastvektor() const;
  // Largest distance of a contour point or an anchor from S, at least 1 cm.
  double Schnittgroesse() const;

  double FWinkel = 0;
  geo::TPoint3D FPoint;
  std::vector<geo::TPoint3D> FInPoints;
  std::vector<geo::TPoint3D> FOutPoints;
  std::vector<geo::TPoint3D> FPoints;
  double fn = 0;
  double fMy = 0;
  double fMz = 0;
  double FEsEb = 7.0;
  geo::TPoint3D FAusmitte;
  geo::TPoint3D FKonturmitte;
  bool FNonFinite = false;
  double FDelta = 0;
  TSpannungsebene FEbene;
  bool FEbeneGueltig = false;  // FEbene comes from a force computation and is finite

  // Cached derived values. The uncracked section depends on the contour, the
  // anchors and n only; the cracked values also on the compression zone, the
  // loads and the axis, and are dropped by every setter and by CalcPoints.
  mutable bool FUncrackedValid = false;
  mutable bool FCrackedValid = false;
  mutable Section FUncracked;
  struct AnchorSums {
    double a = 0, ax = 0, ay = 0, axx = 0, ayy = 0, axy = 0, own = 0;
  };
  mutable AnchorSums FAnchorSums;  // valid with FUncrackedValid
  mutable Cracked FCracked;
  // Workspace of CalcPoints.
  std::vector<geo::TPoint3D> FWork;
};

}  // namespace velta::calc
