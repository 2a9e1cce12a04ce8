// The computations of the anchor-plate library on plain values: the anchor
// forces of one load combination (shear shares, torsion, lever-arm moments,
// tension from the plate model or a simple share), the centroids of the
// tension forces and the required plate thickness. The library's entry reads
// these values from the parameter list and writes the results back.
//
// Units are those of the parameter list: mm, N, Nmm, N/mm². The plate model
// itself works in cm, kN and kNm; the conversions happen here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/types.h"

namespace velta::calc {

// A computation that cannot give a usable result (no contour for the plate
// form, loads that no state of the plate model balances, a value that is not
// a finite number, a square root of a negative value). what() names the
// reason.
class EPlateCalcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The loads of one combination: N (positive = tension), Qy, Qz in N; Mx, My,
// Mz in Nmm.
struct CombinationLoads {
  double N = 0, Qy = 0, Qz = 0, Mx = 0, My = 0, Mz = 0;
};

// What the plate library reads of one run besides the loads.
struct PlateRunInput {
  int32_t Typ = 1;                                         // geometry type code
  double b = 0, d = 0;                                     // plate dimensions, mm
  int32_t c1 = 10000, c2 = 10000, c3 = 10000, c4 = 10000;  // edge distances, 10000 = none
  int32_t ey = 0, ez = 0;                                  // load point, mm
  geo::TPoint2D SchwerpunktGerundet;                       // anchor centroid rounded to whole mm
  double Durchmesser = 0;                                  // anchor diameter, mm
  double Einspannstelle = 0;                               // clamping point below the surface, multiple of d
  int32_t e1 = 0;                                          // stand-off of the shear load, mm
  double alphaM = 1;                                       // degree of restraint
  bool Klemmung = false;                                   // plate clamped: no lever arm
  double EsdurchEb = 7;                                    // Es / Eb
  bool LastAufGruppe = true;                               // shear acts on the group
  std::vector<geo::TPoint2D> Anker;                        // anchor positions, mm, in anchor order
};

// Which anchors take the direct shear of one combination, and among how many
// it is shared.
struct ShearSharing {
  std::vector<bool> valid_y, valid_z;
  int32_t count_y = 1, count_z = 1;
};

// The values of one anchor for one combination (N, Nmm).
struct AnchorForces {
  double Kraft = 0, QuerKraft = 0, Moment = 0;
  double QuerKraft_y = 0, QuerKraft_z = 0, Torsion_y = 0, Torsion_z = 0;
  double Moment_Vy = 0, Moment_Vz = 0;
};

struct CombinationResult {
  std::vector<AnchorForces> anker;
  double DRes = 0;                 // compression resultant, N, <= 0
  geo::TPoint3D Druckschwerpunkt;  // centroid of the compression zone, cm
};

// Mean position of the anchors; (0, 0) without anchors.
geo::TPoint2D Duebelschwerpunkt(const std::vector<geo::TPoint2D>& anker);
// Polar moment of the anchor positions about their mean, mm².
double PolaresMoment(const std::vector<geo::TPoint2D>& anker);
// Lever arm of the shear, mm.
double Hebelarm(const PlateRunInput& in);

// The plate contour for the geometry code, in cm, and the load point (mm)
// moved to the centre of a clipped rectangle; `mitte`, when given, receives
// the contour's centre from which the moved load point is measured (cm; the
// origin for the other forms, which are centred on it). Throws
// EPlateCalcError for a code without a contour.
geo::TPointList AnkerplattenKontur(const PlateRunInput& in, double& ey, double& ez, geo::TPoint3D* mitte = nullptr);

// All values of one combination. The tension comes from the plate model's
// state in equilibrium with the loads (TAP::Gleichgewicht): the state of its
// passes when it is, else the one the model goes on to. Throws
// EPlateCalcError (or another exception) when the combination cannot be
// computed.
void BerechneDuebelkraefte(const PlateRunInput& in, const CombinationLoads& loads, const ShearSharing& sharing,
                           CombinationResult& out);

// Centroid of the tension forces, (0, 0) when their sum is within 1e-8 of 0.
geo::TPoint2D SchwerpunktZugkraft(const std::vector<geo::TPoint2D>& anker, const std::vector<double>& kraft);
// Mean position of the anchors with a tension force; (0, 0) when there is none.
geo::TPoint2D SchwerpunktZugduebel(const std::vector<geo::TPoint2D>& anker, const std::vector<double>& kraft);

// The thickness checks of one combination.
struct ThicknessInput {
  double b = 0, d = 0;     // plate, mm
  double fyk = 0;          // yield strength of the plate steel, N/mm²
  double Durchmesser = 0;  // anchor diameter, mm
  // Profile outline on the load point, mm.
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::vector<geo::TPoint2D> Anker;  // mm
};
struct ThicknessCombination {
  std::vector<double> Kraft;       // tension per anchor, N
  geo::TPoint3D Druckschwerpunkt;  // cm
  double DRes = 0;                 // N, <= 0
  double N = 0;                    // normal force of the combination, N
};
// Raises max_h (whole mm) and sets massgebend (1 bending, 2 second check,
// 3 shear bearing) for every check that needs more. max_querkraft is the
// largest resultant shear of any anchor in any combination. Throws
// EPlateCalcError for a square root of a negative value or a result that is
// not a finite number.
void BerechneAnkerplattendicke(const ThicknessInput& in, const ThicknessCombination& comb, double max_querkraft,
                               int32_t& max_h, uint8_t& massgebend);

}  // namespace velta::calc
