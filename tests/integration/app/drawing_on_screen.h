// The fastening drawing as it comes onto a screen or a picture: each text
// with its height and reading direction in pixels, and whatever the axis
// cross covers of a dimension chain. Shared by the tests of the design view
// on a display and of the report pictures.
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
#include "cad/entities/arrow.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"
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

using Vieleck = std::vector<Px>;

// The convex hull of points (a segment or a point stays as it is).
inline Vieleck Huelle(std::vector<Px> pts) {
  std::sort(pts.begin(), pts.end(), [](const Px& a, const Px& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  const auto kreuz = [](const Px& o, const Px& a, const Px& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  Vieleck h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && kreuz(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && kreuz(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Whether two convex outlines come closer than `abstand` pixels (separating
// axes: the normals of both outlines' edges).
inline bool Ueberlappen(const Vieleck& a, const Vieleck& b, double abstand) {
  if (a.empty() || b.empty()) return false;
  const auto trennt = [&](const Vieleck& v) {
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
      const Px& p = v[i];
      const Px& q = v[(i + 1) % n];
      double nx = q.y - p.y, ny = p.x - q.x;
      const double l = std::hypot(nx, ny);
      if (!(l > 0)) continue;
      nx /= l;
      ny /= l;
      double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
      for (const Px& s : a) {
        amin = std::min(amin, s.x * nx + s.y * ny);
        amax = std::max(amax, s.x * nx + s.y * ny);
      }
      for (const Px& s : b) {
        bmin = std::min(bmin, s.x * nx + s.y * ny);
        bmax = std::max(bmax, s.x * nx + s.y * ny);
      }
      if (amax + abstand <= bmin || bmax + abstand <= amin) return true;
    }
    return false;
  };
  return !trennt(a) && !trennt(b);
}

// The outlines of a construction's visible entities on screen: a line as its
// segment, a text as its box, anything else as its box in the world.
inline std::vector<Vieleck> Umrisse(cad::TUniversalCADObject* c, const Projektion& p) {
  std::vector<Vieleck> r;
  cad::TCAD_EntityList* list = c->Entities();
  if (list == nullptr) return r;
  for (int32_t i = 0; i < list->Count(); ++i) {
    cad::TCAD_Entity* e = list->GetEntity(i);
    if (e == nullptr || !e->Visibility()) continue;
    std::vector<Px> pts;
    if (auto* l = dynamic_cast<cad::TLine_*>(e)) {
      pts = {p(l->P1()), p(l->P2())};
    } else if (auto* t = dynamic_cast<cad::TMText_*>(e)) {
      t->ForceRebuildExtents();
      for (const geo::TPoint3D& q : t->ExtentPoints()) pts.push_back(p(q));
    } else {
      geo::TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
      if (!e->max_min_extents(emax, emin) || !(emin.x <= emax.x)) continue;
      for (int k = 0; k < 8; ++k)
        pts.push_back(p({(k & 1) ? emax.x : emin.x, (k & 2) ? emax.y : emin.y, (k & 4) ? emax.z : emin.z}));
    }
    if (!pts.empty()) r.push_back(Huelle(std::move(pts)));
  }
  return r;
}

// The dimension chains' pieces (texts with their frames and faces, lines,
// arrow heads) that the axis cross covers or comes within `abstand` pixels
// of; empty when it clears them all.
inline std::vector<std::string> VomAchsenkreuzBedeckt(cad::TCAD_Document& doc, const Projektion& p, double abstand) {
  std::vector<Vieleck> kreuz;
  std::vector<std::pair<std::string, Vieleck>> ketten;
  Durchlaufe(doc.FloorList(), [&](cad::TUniversalCADObject* o) {
    if (o->TypID() != cad::kTypConstruction) return;
    const std::u16string name = o->Name();
    if (name == u"Koordinatensystem") {
      for (Vieleck& v : Umrisse(o, p)) kreuz.push_back(std::move(v));
    } else if (name == u"Masskette" || name == u"Masskette_" || name == u"Masskette_Editflaeche") {
      for (Vieleck& v : Umrisse(o, p))
        ketten.emplace_back(platform::Utf16ToUtf8(name) + " " + std::to_string(o->ID()), std::move(v));
    }
  });
  std::vector<std::string> r;
  for (const auto& [wo, v] : ketten)
    for (const Vieleck& k : kreuz)
      if (Ueberlappen(k, v, abstand)) {
        r.push_back(wo);
        break;
      }
  return r;
}

// What covers what on screen: every pair of visible texts, and every text
// with an arrow (load arrows, moment arrows, chains' arrow heads) or a
// chain's line, that come closer than `abstand` pixels. A chain's own text
// stands on its own line (on its mask), and a load's label beside its own
// arrow may touch it: those pairs count only when they overlap.
inline std::vector<std::string> Ueberdeckungen(cad::TCAD_Document& doc, const Projektion& p, double abstand) {
  enum Art { Text, Pfeil, Linie };
  struct Teil {
    Art art;
    int32_t id;
    std::string wo;
    Vieleck umriss;
  };
  std::vector<Teil> teile;
  Durchlaufe(doc.FloorList(), [&](cad::TUniversalCADObject* o) {
    if (o->TypID() != cad::kTypConstruction) return;
    cad::TCAD_EntityList* list = o->Entities();
    if (list == nullptr) return;
    const std::u16string name = o->Name();
    const std::string wo = platform::Utf16ToUtf8(name) + " " + std::to_string(o->ID());
    for (int32_t i = 0; i < list->Count(); ++i) {
      cad::TCAD_Entity* e = list->GetEntity(i);
      if (e == nullptr || !e->Visibility()) continue;
      if (auto* t = dynamic_cast<cad::TMText_*>(e)) {
        t->ForceRebuildExtents();
        std::vector<Px> pts;
        for (const geo::TPoint3D& q : t->ExtentPoints()) pts.push_back(p(q));
        if (pts.size() != 4) continue;
        // A text seen edge-on shows as a line, not as a text.
        const double flaeche =
            std::fabs((pts[1].x - pts[0].x) * (pts[3].y - pts[0].y) - (pts[3].x - pts[0].x) * (pts[1].y - pts[0].y));
        double seite = 0;
        for (size_t k = 0; k < 4; ++k)
          seite = std::max(seite, std::hypot(pts[(k + 1) % 4].x - pts[k].x, pts[(k + 1) % 4].y - pts[k].y));
        if (!(flaeche >= 0.05 * seite * seite)) continue;
        teile.push_back({Text, o->ID(), wo + " \"" + platform::Utf16ToUtf8(t->TextStr()) + "\"", Huelle(pts)});
      } else if (dynamic_cast<cad::TArrow_*>(e) != nullptr || dynamic_cast<cad::TRoundArrow_*>(e) != nullptr) {
        geo::TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
        if (!e->max_min_extents(emax, emin) || !(emin.x <= emax.x)) continue;
        std::vector<Px> pts;
        for (int k = 0; k < 8; ++k)
          pts.push_back(p({(k & 1) ? emax.x : emin.x, (k & 2) ? emax.y : emin.y, (k & 4) ? emax.z : emin.z}));
        teile.push_back({Pfeil, o->ID(), wo + " arrow", Huelle(pts)});
      } else if (auto* l = dynamic_cast<cad::TLine_*>(e); l != nullptr && name == u"Masskette_") {
        teile.push_back({Linie, o->ID(), wo + " line", Huelle({p(l->P1()), p(l->P2())})});
      }
    }
  });
  std::vector<std::string> r;
  for (size_t i = 0; i < teile.size(); ++i)
    for (size_t j = i + 1; j < teile.size(); ++j) {
      const Teil& a = teile[i];
      const Teil& b = teile[j];
      if (a.art != Text && b.art != Text) continue;
      const bool eigene = std::abs(a.id) == std::abs(b.id) && a.id != 0;
      if (eigene && (a.art == Linie || b.art == Linie || a.art == b.art)) continue;
      if (Ueberlappen(a.umriss, b.umriss, eigene ? 0 : abstand)) r.push_back(a.wo + " / " + b.wo);
    }
  return r;
}

}  // namespace velta::app::drawing_on_screen
