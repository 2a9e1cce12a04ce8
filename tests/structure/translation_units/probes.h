// The probe library: four pairs of files, each pair a way in which a file
// that shared one translation unit with the file before it would compute
// something else than it says, with no warning. The library compiles every
// file on its own, so each computes what its own text says; the values are
// in translation_units_test.cpp.
#pragma once

namespace velta::tu_probe {

// Seen by the constant and alias probes from within their own namespaces.
inline constexpr double kTolerance = 1e-9;
using Real = double;

// A function of the same name with external linkage and no declaration in a
// header, which would be the better overload for a later file's call of the
// one declared here.
namespace overload {
int Scale(double x);
int First();
double Value();
}  // namespace overload

// A helper in an anonymous namespace, which a header read after it would
// find and call.
namespace header {
int First();
double Value();
}  // namespace header

// A constant written in the form of a declaration, which would hide the one
// of the enclosing namespace.
namespace constant {
double First();
double Value();
}  // namespace constant

// A type alias in a named namespace, which would hide the one of the
// enclosing namespace.
namespace alias {
double First();
double Value();
}  // namespace alias

}  // namespace velta::tu_probe
