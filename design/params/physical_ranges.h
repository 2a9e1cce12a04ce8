// The physical limits of the design values, shared by the project input's
// range table (design/model/input_ranges.h) and by the calculation libraries,
// which check a parameter list against them before they design anything: a
// library may be called by any program, and a plate 0 mm thick or a yield
// strength of -355 N/mm² must never come out as "verified".
//
// Units as in the parameter list and the input record: mm, N, Nmm, N/mm².
#pragma once

#include <string>

#include "design/params/param_list.h"

namespace velta::design {

// No length of a fastening (member, plate, edge distance, spacing, embedment,
// profile) exceeds 100 m.
inline constexpr double kMaxLaenge = 100000.0;
// No fastening carries more than 100 MN or 100 MNm (in N and Nmm).
inline constexpr double kMaxKraft = 1.0e8;
inline constexpr double kMaxMoment = 1.0e11;
// Yield strength of steel, N/mm²: no structural or fastener steel exceeds it.
inline constexpr double kMaxStreckgrenze = 2000.0;
// Modulus of elasticity of concrete or steel, N/mm².
inline constexpr double kMaxEModul = 1.0e6;
// Cube strength of concrete, N/mm² (above every strength class of EN 206).
inline constexpr double kMaxWuerfelfestigkeit = 200.0;

// The first geometry or material value of the parameter list that lies
// outside its physical range, as a message naming it, its value and the
// range; empty when every value is in range. Checked in this order: the
// embedment depths hef and hefmax, member thickness, plate width and
// length, edge distances, spacings, yield strength, moduli of elasticity,
// cube strength of the concrete, and the plate thickness (only when the
// run does not design the plate).
std::string PhysikalischerBereichFehler(const DLLDatenstruktur::TGeometrie& geometrie,
                                        const DLLDatenstruktur::TMaterial& material);

}  // namespace velta::design
