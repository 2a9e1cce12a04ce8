// The fastening drawing as it comes onto a screen or a picture: each text
// with its height and reading direction in pixels. Shared by the tests of
// the design view on a display and of the report pictures.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "cad/core/cad_camera.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "geometry/utilities.h"
#include "platform/text.h"

namespace velta::app::drawing_on_screen {

struct Px {
  double x = 0, y = 0;  // pixels, y downwards
};
// A world point (mm) to its pixel.
using Projektion = std::function<Px(const geo::TPoint3D&)>;

struct TextAufSchirm {
  std::string wo;           // construction and text, for messages
  int32_t id = 0;           // the construction's id
  double hoehe = 0;         // the em height across the reading direction, pixels
  double winkel = 0;        // reading direction on screen, degrees counterclockwise from rightwards
  bool gespiegelt = false;  // seen from behind: the glyphs' up is clockwise from the reading direction
};

// A world point to its pixel in a view as it stands (device pixels, y
// downwards), to fractions of a pixel.
inline Projektion ProjektionDerAnsicht(const cad::TCadViewCore& view) {
  const cad::GLMatrix16 mvp = view.ModelViewProjection();
  const geo::Matrix ocs = view.GetCurrentOCS();
  const double w = view.ViewerWidth(), h = view.ViewerHeight();
  return [mvp, ocs, w, h](const geo::TPoint3D& p) {
    const auto ndc = cad::TransformGL(mvp, geo::TransformPointAffine(p, ocs));
    return Px{(ndc[0] + 1) / 2 * w, h - (ndc[1] + 1) / 2 * h};
  };
}

template <typename F>
void Durchlaufe(cad::TUniversalCADList* l, const F& f) {
  if (l == nullptr) return;
  for (int32_t i = 0; i < l->Count(); ++i) {
    cad::TUniversalCADObject* o = l->Items(i);
    if (o == nullptr || !o->Visible()) continue;
    f(o);
    Durchlaufe(o->ChildList(), f);
  }
}

inline geo::TPoint3D Plus(const geo::TPoint3D& a, const geo::TPoint3D& b, double f) {
  return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}

// Every visible text of the drawing that is not seen edge-on (its box on
// screen at least a fifth of the square of its longer side): its reading direction and the glyphs'
// up turned by its angle in the plane of its normal, at the middle of its box.
inline std::vector<TextAufSchirm> TexteAufSchirm(cad::TCAD_Document& doc, const Projektion& p) {
  std::vector<TextAufSchirm> r;
  Durchlaufe(doc.FloorList(), [&](cad::TUniversalCADObject* o) {
    cad::TCAD_EntityList* list = o->Entities();
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
      auto* t = dynamic_cast<cad::TMText_*>(list->GetEntity(i));
      if (t == nullptr || !t->Visibility()) continue;
      t->ForceRebuildExtents();
      const std::vector<geo::TPoint3D>& e = t->ExtentPoints();
      if (e.size() != 4) continue;
      geo::TPoint3D c{0, 0, 0};
      for (const geo::TPoint3D& q : e) c = Plus(c, q, 0.25);
      const double a = t->Angle() * std::numbers::pi / 180;
      geo::TPoint3D lesen, oben;
      geo::OcsToWcs(t->Extrusion(), {std::cos(a), std::sin(a), 0}, lesen);
      geo::OcsToWcs(t->Extrusion(), {-std::sin(a), std::cos(a), 0}, oben);
      const double h = t->TextHeight();
      const Px pc = p(c), pr = p(Plus(c, lesen, h)), pu = p(Plus(c, oben, h));
      // y upwards from here on.
      const double rx = pr.x - pc.x, ry = pc.y - pr.y, ux = pu.x - pc.x, uy = pc.y - pu.y;
      const double rl = std::hypot(rx, ry);
      TextAufSchirm s;
      s.wo = platform::Utf16ToUtf8(o->Name()) + " \"" + platform::Utf16ToUtf8(t->TextStr()) + "\"";
      s.id = o->ID();
      const double kreuz = rx * uy - ry * ux;
      // A text whose plane is seen edge-on shows as a line, not as a text.
      if (!(std::fabs(kreuz) >= 0.2 * std::max(rl * rl, ux * ux + uy * uy)) || !(rl > 0)) continue;
      s.hoehe = rl > 0 ? std::fabs(kreuz) / rl : 0;
      s.winkel = std::atan2(ry, rx) * 180 / std::numbers::pi;
      s.gespiegelt = kreuz < 0;
      r.push_back(s);
    }
  });
  return r;
}

// Upright: read from left to right or from bottom to top (the reading
// direction within 90 degrees of up and to the right: rather rightwards
// than downwards, rather upwards than leftwards), and not mirrored. The
// drawing decides on the view's directions without its perspective, which
// turns a text near the view's edge by a few degrees: 10 are allowed.
inline bool Aufrecht(const TextAufSchirm& t) { return !t.gespiegelt && t.winkel > -55 && t.winkel < 145; }

// A text of the drawing without its format codes ("\fArial|b1;") and the
// blanks around it.
inline std::string Klartext(const std::u16string& t) {
  std::u16string r;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\\' && i + 1 < t.size() && t[i + 1] == u'f') {
      const size_t ende = t.find(u';', i);
      if (ende == std::u16string::npos) break;
      i = ende;
      continue;
    }
    r += t[i];
  }
  while (!r.empty() && r.back() == u' ') r.pop_back();
  while (!r.empty() && r.front() == u' ') r.erase(r.begin());
  return platform::Utf16ToUtf8(r);
}

}  // namespace velta::app::drawing_on_screen
