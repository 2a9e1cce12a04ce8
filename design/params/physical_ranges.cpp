#include "design/params/physical_ranges.h"

#include <cmath>
#include <cstdio>

namespace velta::design {

namespace {

std::string Zahl(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// "name = value unit is outside min < name <= max unit", or empty.
std::string Ausserhalb(const char* name, double v, double min, bool min_erlaubt, double max, const char* einheit) {
  const bool unten = min_erlaubt ? v >= min : v > min;
  if (std::isfinite(v) && unten && v <= max) return {};
  const std::string u = *einheit ? std::string(" ") + einheit : std::string();
  return std::string("the ") + name + " = " + Zahl(v) + u + " lies outside its physical range " + Zahl(min) + u +
         (min_erlaubt ? " <= " : " < ") + name + " <= " + Zahl(max) + u;
}

}  // namespace

std::string PhysikalischerBereichFehler(const DLLDatenstruktur::TGeometrie& g, const DLLDatenstruktur::TMaterial& m) {
  struct Wert {
    const char* name;
    double v;
    double min;
    bool min_erlaubt;
    double max;
    const char* einheit;
  };
  const Wert werte[] = {
      {"embedment depth hef", static_cast<double>(g.hef()), 0, true, kMaxLaenge, "mm"},
      {"largest embedment depth hefmax", static_cast<double>(g.hefmax()), 0, true, kMaxLaenge, "mm"},
      {"member thickness", static_cast<double>(g.Dicke()), 0, false, kMaxLaenge, "mm"},
      {"plate width", static_cast<double>(g.b()), 0, false, kMaxLaenge, "mm"},
      {"plate length", static_cast<double>(g.d()), 0, false, kMaxLaenge, "mm"},
      {"edge distance c1", static_cast<double>(g.c1()), 0, false, kMaxLaenge, "mm"},
      {"edge distance c2", static_cast<double>(g.c2()), 0, false, kMaxLaenge, "mm"},
      {"edge distance c3", static_cast<double>(g.c3()), 0, false, kMaxLaenge, "mm"},
      {"edge distance c4", static_cast<double>(g.c4()), 0, false, kMaxLaenge, "mm"},
      {"spacing b1", static_cast<double>(g.b1()), 0, true, kMaxLaenge, "mm"},
      {"spacing d1", static_cast<double>(g.d1()), 0, true, kMaxLaenge, "mm"},
      {"yield strength fyk", static_cast<double>(m.fyk()), 0, false, kMaxStreckgrenze, "N/mm2"},
      {"modulus of elasticity Eb", static_cast<double>(m.Eb()), 0, false, kMaxEModul, "N/mm2"},
      {"modulus of elasticity Es", static_cast<double>(m.Es()), 0, false, kMaxEModul, "N/mm2"},
      {"cube strength fck_cube", m.fck_cube(), 0, false, kMaxWuerfelfestigkeit, "N/mm2"},
  };
  for (const Wert& w : werte) {
    if (std::string f = Ausserhalb(w.name, w.v, w.min, w.min_erlaubt, w.max, w.einheit); !f.empty()) return f;
  }
  // A plate that the run designs gets its thickness from the run.
  if (!m.MitBemessungAP()) {
    if (std::string f = Ausserhalb("plate thickness", g.h(), 0, false, kMaxLaenge, "mm"); !f.empty()) return f;
  }
  return {};
}

}  // namespace velta::design
