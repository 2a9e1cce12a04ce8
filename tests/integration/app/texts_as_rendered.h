// The texts of the fastening drawing as they come out in pixels: the drawing
// rendered off screen (EGL, software) through the camera of a view as it
// stands, once whole and then each text, each text's frame and leader, each
// symbol (arrow heads, chain lines, load arrows, the axis cross) and each
// body alone, with the depth of every pixel read back. The rules a reader
// relies on are checked on these pixels alone, not on how the drawing
// placed its texts:
//   - every text is wholly visible: none of its pixels lies behind anything
//     else drawn (the member, the plate, a profile, a face, another text);
//   - texts stay clear of each other: their glyphs at least a quarter of
//     the lower text's height apart (a word space), and at least
//     kLueckePx from another chain's frame;
//   - a text stays kLueckePx clear of every arrow, every other chain's
//     lines, the other texts' frames and the axis cross, as far as they are
//     seen (a line that runs behind a text's face is not); it may touch,
//     never overlap, its own arrows (a load's label its arrow, a chain's
//     text its arrow heads);
//   - the axis cross stays kKreuzLueckePx clear of every chain (its lines,
//     arrow heads and text frames);
//   - a text stands next to what it labels, or a leader joins the two:
//     a chain's text touches its chain, a load's label, an axis letter and
//     an anchor's number stand within twice their height of their symbol or
//     the anchor's axis; a leader runs from the text to its chain, symbol or
//     anchor without crossing another text.
// Shared by the tests of the design views on screen and of the report
// pictures.
#pragma once

#include <QLocale>
#include <QOpenGLContext>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/arrow.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/leader.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/headless/headless_context.h"
#include "cad/render/scene_renderer.h"
#include "geometry/utilities.h"
#include "platform/text.h"
#include "tests/integration/app/drawing_on_screen.h"

namespace velta::app::texts_as_rendered {

using drawing_on_screen::Px;

// The four languages (in the order of their index) with a region whose
// number format their users have.
struct Sprache {
  const char* code;
  QLocale locale;
};
inline const std::array<Sprache, 4> kSprachen{{{"de", QLocale(QLocale::German, QLocale::Germany)},
                                               {"en", QLocale(QLocale::English, QLocale::UnitedKingdom)},
                                               {"bg", QLocale(QLocale::Bulgarian, QLocale::Bulgaria)},
                                               {"da", QLocale(QLocale::Danish, QLocale::Denmark)}}};

// The least gap (pixels) between a text and a symbol or another frame.
inline constexpr double kLueckePx = 2;
// The least gap (pixels) between the axis cross and a chain.
inline constexpr double kKreuzLueckePx = 4;

// Pixels of one part rendered alone: the rectangle read back and the depth
// of each of its pixels (1 where the part left nothing).
struct Maske {
  int x0 = 0, y0 = 0, breite = 0, hoehe = 0;
  std::vector<float> tiefe;
  std::vector<std::pair<int, int>> pixel;  // (x, y) of the drawn pixels
  float At(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + breite || y >= y0 + hoehe) return 1;
    return tiefe[static_cast<size_t>(y - y0) * static_cast<size_t>(breite) + static_cast<size_t>(x - x0)];
  }
  bool Gesetzt(int x, int y) const { return At(x, y) < 1; }
  // The box of the drawn pixels (x0 > x1 when there are none).
  int bx0 = 1, by0 = 1, bx1 = 0, by1 = 0;
};

enum class Art { Text, Rahmen, Leader, Symbol, Koerper };

struct Teil {
  Art art = Art::Symbol;
  Maske sichtbar;  // its pixels where nothing stands in front (set after `maske`)
  std::string wo;
  int32_t konstruktion = 0;  // the id of the construction it stands in
  bool kette = false;        // a piece of a dimension chain
  std::vector<cad::TCAD_Entity*> entities;
  Maske maske;
  // Texts: the em height on screen (pixels), whether it is seen edge-on,
  // and the parts that belong to it.
  double hoehe = 0;
  bool flach = false;
  int rahmen = -1;
  std::vector<int> leader;
  // What a text labels: its symbol parts, or an anchor's axis on screen.
  std::vector<int> ziele;
  std::optional<Px> zielPunkt;
  double naheFaktor = 0;  // "next to": within this many heights; 0: touching (kLueckePx)
  // Parts a text is not held apart from (its own chain's lines, its own
  // axis cross), and those it may touch but not overlap (its own arrows).
  std::set<int> ohne, beruehren;
};

// The whole drawing as rendered, and what fails the rules.
struct Ergebnis {
  cad::headless::RgbaImage bild;
  // The same with the pixels of every part that fails a rule in red.
  cad::headless::RgbaImage markiert;
  int texte = 0;  // texts checked
  std::vector<std::string> fehler;
};

namespace detail {

using drawing_on_screen::Klartext;

// A mask of the given pixels (depth 0).
inline Maske AusPixeln(const std::vector<std::pair<int, int>>& pixel) {
  Maske m;
  if (pixel.empty()) return m;
  m.bx0 = m.by0 = 1 << 30;
  m.bx1 = m.by1 = -(1 << 30);
  for (const auto& [x, y] : pixel) {
    m.bx0 = std::min(m.bx0, x);
    m.by0 = std::min(m.by0, y);
    m.bx1 = std::max(m.bx1, x);
    m.by1 = std::max(m.by1, y);
  }
  m.x0 = m.bx0;
  m.y0 = m.by0;
  m.breite = m.bx1 - m.bx0 + 1;
  m.hoehe = m.by1 - m.by0 + 1;
  m.tiefe.assign(static_cast<size_t>(m.breite) * static_cast<size_t>(m.hoehe), 1.0f);
  for (const auto& [x, y] : pixel)
    m.tiefe[static_cast<size_t>(y - m.y0) * static_cast<size_t>(m.breite) + static_cast<size_t>(x - m.x0)] = 0;
  m.pixel = pixel;
  return m;
}

// Whether two masks come closer than `abstand` pixels (pixel centres).
inline bool Naeher(const Maske& a, const Maske& b, double abstand) {
  if (a.pixel.empty() || b.pixel.empty()) return false;
  const int r = static_cast<int>(std::ceil(abstand));
  if (a.bx0 > b.bx1 + r || b.bx0 > a.bx1 + r || a.by0 > b.by1 + r || b.by0 > a.by1 + r) return false;
  const Maske& klein = a.pixel.size() <= b.pixel.size() ? a : b;
  const Maske& gross = &klein == &a ? b : a;
  for (const auto& [x, y] : klein.pixel) {
    if (x < gross.bx0 - r || x > gross.bx1 + r || y < gross.by0 - r || y > gross.by1 + r) continue;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy < abstand * abstand && gross.Gesetzt(x + dx, y + dy)) return true;
  }
  return false;
}

// The least distance (pixels) from a mask's pixels to a point.
inline double Abstand(const Maske& m, const Px& p) {
  double best = 1e300;
  for (const auto& [x, y] : m.pixel) best = std::min(best, std::hypot(x + 0.5 - p.x, y + 0.5 - p.y));
  return best;
}

}  // namespace detail

// Renders the document through the camera of `ansicht` as it stands and
// checks every visible text against the rules above. `anker`: the anchors'
// axes (where the number i labels anker[i - 1]); the top of a shaft.
inline Ergebnis Pruefe(cad::TCAD_Document& doc, const cad::TCadViewCore& ansicht,
                       const std::vector<geo::TPoint3D>& anker) {
  Ergebnis erg;
  cad::TCadViewCore view;
  cad::CopyView(ansicht, view);
  const int w = view.ViewerWidth(), h = view.ViewerHeight();
  if (w < 1 || h < 1) {
    erg.fehler.push_back("the view has no size");
    return erg;
  }
  view.FrameReady();
  const drawing_on_screen::Projektion p = drawing_on_screen::ProjektionDerAnsicht(view);
  // The headless context cannot be made current over a window's context.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  cad::headless::HeadlessContext ctx(w, h);
  // The lights of the drawing hang on the document's view.
  const std::vector<cad::TGLLightSource*> lights = doc.View() ? doc.View()->LightSources() : ansicht.LightSources();

  // ---- the parts, from the drawing's constructions --------------------
  std::vector<Teil> teile;
  std::vector<cad::TCAD_Entity*> alle;
  std::map<int32_t, std::vector<int>> kettenLinien, kettenPfeile;  // by chain id
  std::map<int32_t, std::vector<int>> lastPfeile;                  // by load id
  std::vector<int> kettenTexte, lastTexte, ankerTexte, achsTexte;
  int achsenkreuz = -1;
  int32_t konstruktion = 0;
  const auto neu = [&](Art art, std::string wo, std::vector<cad::TCAD_Entity*> e) {
    Teil t;
    t.art = art;
    t.konstruktion = konstruktion;
    t.wo = std::move(wo);
    t.entities = std::move(e);
    teile.push_back(std::move(t));
    return static_cast<int>(teile.size()) - 1;
  };
  const auto textTeil = [&](cad::TMText_* t, const std::string& wo) {
    t->ForceRebuildExtents();
    const int i = neu(Art::Text, wo + " \"" + detail::Klartext(t->TextStr()) + "\"", {t});
    // The em height across the reading direction, and whether the text's
    // plane is seen edge-on (then it shows as a line, not as a text).
    geo::TPoint3D c{0, 0, 0};
    for (const geo::TPoint3D& q : t->ExtentPoints()) c = drawing_on_screen::Plus(c, q, 0.25);
    const double a = t->Angle() * std::numbers::pi / 180;
    geo::TPoint3D lesen, oben;
    geo::OcsToWcs(t->Extrusion(), {std::cos(a), std::sin(a), 0}, lesen);
    geo::OcsToWcs(t->Extrusion(), {-std::sin(a), std::cos(a), 0}, oben);
    const double th = t->TextHeight();
    const Px pc = p(c), pr = p(drawing_on_screen::Plus(c, lesen, th)), pu = p(drawing_on_screen::Plus(c, oben, th));
    const double rx = pr.x - pc.x, ry = pr.y - pc.y, ux = pu.x - pc.x, uy = pu.y - pc.y;
    const double rl = std::hypot(rx, ry), kreuz = std::fabs(rx * uy - ry * ux);
    teile[static_cast<size_t>(i)].hoehe = rl > 0 ? kreuz / rl : 0;
    teile[static_cast<size_t>(i)].flach = !(kreuz >= 0.2 * std::max(rl * rl, ux * ux + uy * uy));
    return i;
  };
  drawing_on_screen::Durchlaufe(doc.FloorList(), [&](cad::TUniversalCADObject* o) {
    if (o->TypID() != cad::kTypConstruction) return;
    cad::TCAD_EntityList* list = o->Entities();
    if (list == nullptr) return;
    const std::u16string name = o->Name();
    const int32_t id = o->ID();
    konstruktion = id;
    const std::string wo = platform::Utf16ToUtf8(name) + " " + std::to_string(id);
    std::vector<cad::TMText_*> texte;
    std::vector<cad::TCAD_Entity*> linien, pfeile, leader, sonst;
    for (int32_t i = 0; i < list->Count(); ++i) {
      cad::TCAD_Entity* e = list->GetEntity(i);
      if (e == nullptr || !e->Visibility()) continue;
      alle.push_back(e);
      if (auto* t = dynamic_cast<cad::TMText_*>(e)) {
        texte.push_back(t);
      } else if (dynamic_cast<cad::TLeader_*>(e) != nullptr) {
        leader.push_back(e);
      } else if (dynamic_cast<cad::TLine_*>(e) != nullptr) {
        linien.push_back(e);
      } else if (dynamic_cast<cad::TArrow_*>(e) != nullptr || dynamic_cast<cad::TRoundArrow_*>(e) != nullptr) {
        pfeile.push_back(e);
      } else {
        sonst.push_back(e);
      }
    }
    // The leaders of the construction; each belongs to the text nearest to
    // it (decided once they are rendered).
    for (cad::TCAD_Entity* l : leader) neu(Art::Leader, wo + " leader", {l});
    if (name == u"Masskette") {
      for (cad::TMText_* t : texte) {
        const int i = textTeil(t, wo);
        if (!linien.empty()) {
          teile[static_cast<size_t>(i)].rahmen = neu(Art::Rahmen, wo + " frame", linien);
          teile.back().kette = true;
        }
        kettenTexte.push_back(i);
      }
    } else if (name == u"Masskette_") {
      if (!linien.empty()) kettenLinien[-id].push_back(neu(Art::Symbol, wo + " lines", linien));
      for (cad::TCAD_Entity* e : pfeile) kettenPfeile[-id].push_back(neu(Art::Symbol, wo + " arrow head", {e}));
      for (int k : kettenLinien[-id]) teile[static_cast<size_t>(k)].kette = true;
      for (int k : kettenPfeile[-id]) teile[static_cast<size_t>(k)].kette = true;
    } else if (name == u"Koordinatensystem") {
      std::vector<cad::TCAD_Entity*> kreuz = pfeile;
      kreuz.insert(kreuz.end(), sonst.begin(), sonst.end());
      if (!kreuz.empty()) achsenkreuz = neu(Art::Symbol, wo + " axis cross", kreuz);
      for (cad::TMText_* t : texte) achsTexte.push_back(textTeil(t, wo));
    } else if (name == u"Duebel") {
      for (cad::TMText_* t : texte) {
        const int i = textTeil(t, wo + " number");
        ankerTexte.push_back(i);
      }
      if (!sonst.empty()) neu(Art::Koerper, wo + " anchors", sonst);
    } else if (name == u"Beton" || name == u"Ankerplatte" || name == u"Profil") {
      if (!sonst.empty()) neu(Art::Koerper, wo, sonst);
    } else if (id != 0 && !pfeile.empty()) {
      // A load symbol: its arrow and its label(s).
      for (cad::TCAD_Entity* e : pfeile) lastPfeile[id].push_back(neu(Art::Symbol, wo + " arrow", {e}));
      for (cad::TMText_* t : texte) {
        const int i = textTeil(t, wo);
        lastTexte.push_back(i);
      }
    }
  });
  // What each text labels.
  for (int i : kettenTexte) {
    Teil& t = teile[static_cast<size_t>(i)];
    const int32_t n = t.konstruktion;
    for (int k : kettenLinien[n]) {
      t.ziele.push_back(k);
      t.ohne.insert(k);
    }
    for (int k : kettenPfeile[n]) {
      t.ziele.push_back(k);
      t.beruehren.insert(k);
    }
    if (t.rahmen >= 0) t.ohne.insert(t.rahmen);
  }
  for (int i : lastTexte) {
    Teil& t = teile[static_cast<size_t>(i)];
    for (int k : lastPfeile[t.konstruktion]) {
      t.ziele.push_back(k);
      t.beruehren.insert(k);
    }
    t.naheFaktor = 2;
  }
  for (int i : achsTexte) {
    Teil& t = teile[static_cast<size_t>(i)];
    if (achsenkreuz >= 0) {
      t.ziele.push_back(achsenkreuz);
      t.ohne.insert(achsenkreuz);
    }
    t.naheFaktor = 2;
  }
  for (int i : ankerTexte) {
    Teil& t = teile[static_cast<size_t>(i)];
    const int nummer = std::atoi(detail::Klartext(static_cast<cad::TMText_*>(t.entities[0])->TextStr()).c_str());
    if (nummer >= 1 && static_cast<size_t>(nummer) <= anker.size())
      t.zielPunkt = p(anker[static_cast<size_t>(nummer - 1)]);
    else
      erg.fehler.push_back(t.wo + ": no anchor of that number");
    t.naheFaktor = 2;
  }

  // ---- rendering -------------------------------------------------------
  const auto lies = [&](int x0, int y0, int x1, int y1) {
    Maske m;
    m.x0 = std::clamp(x0, 0, w - 1);
    m.y0 = std::clamp(y0, 0, h - 1);
    m.breite = std::clamp(x1, 0, w - 1) - m.x0 + 1;
    m.hoehe = std::clamp(y1, 0, h - 1) - m.y0 + 1;
    m.tiefe = ctx.ReadDepth(m.x0, m.y0, m.breite, m.hoehe, h);
    m.bx0 = w;
    m.by0 = h;
    m.bx1 = m.by1 = -1;
    for (int y = 0; y < m.hoehe; ++y)
      for (int x = 0; x < m.breite; ++x)
        if (m.tiefe[static_cast<size_t>(y) * static_cast<size_t>(m.breite) + static_cast<size_t>(x)] < 1) {
          m.pixel.emplace_back(m.x0 + x, m.y0 + y);
          m.bx0 = std::min(m.bx0, m.x0 + x);
          m.by0 = std::min(m.by0, m.y0 + y);
          m.bx1 = std::max(m.bx1, m.x0 + x);
          m.by1 = std::max(m.by1, m.y0 + y);
        }
    return m;
  };
  cad::RenderViewFrame(ctx, doc, view, lights);
  erg.bild = ctx.ReadPixels(w, h);
  const Maske ganz = lies(0, 0, w - 1, h - 1);
  for (Teil& t : teile) {
    // Where on screen the part can be: its box projected, with a margin.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool ganzesBild = false;
    for (cad::TCAD_Entity* e : t.entities) {
      geo::TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
      if (!e->max_min_extents(emax, emin) || !(emin.x <= emax.x)) {
        ganzesBild = true;
        continue;
      }
      for (int k = 0; k < 8; ++k) {
        const Px q = p({(k & 1) ? emax.x : emin.x, (k & 2) ? emax.y : emin.y, (k & 4) ? emax.z : emin.z});
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) ganzesBild = true;
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
      }
    }
    if (ganzesBild || !(x0 <= x1)) x0 = y0 = 0, x1 = w, y1 = h;
    const std::set<cad::TCAD_Entity*> nur(t.entities.begin(), t.entities.end());
    for (cad::TCAD_Entity* e : alle) e->SetVisibility(nur.count(e) > 0);
    cad::RenderViewFrame(ctx, doc, view, lights);
    const auto rund = [](double v, double d) { return static_cast<int>(std::clamp(std::floor(v + d), -1e6, 1e6)); };
    t.maske = lies(rund(x0, -8), rund(y0, -8), rund(x1, 8), rund(y1, 8));
  }
  for (cad::TCAD_Entity* e : alle) e->SetVisibility(true);
  ctx.DoneCurrent();
  // What is seen of each part: its pixels where nothing stands in front.
  for (Teil& t : teile) {
    std::vector<std::pair<int, int>> gesehen;
    for (const auto& [x, y] : t.maske.pixel)
      if (!(ganz.At(x, y) < t.maske.At(x, y) - 1e-6f)) gesehen.emplace_back(x, y);
    t.sichtbar = detail::AusPixeln(gesehen);
  }

  // Each leader belongs to the text of its construction nearest to one of
  // its two ends (the pixels farthest apart).
  for (size_t l = 0; l < teile.size(); ++l) {
    const std::vector<std::pair<int, int>>& lp = teile[l].maske.pixel;
    if (teile[l].art != Art::Leader || lp.empty()) continue;
    std::pair<int, int> e0 = lp.front(), e1 = lp.front();
    double weit = -1;
    for (const auto& a : lp)
      for (const auto& b : lp) {
        const double d = std::hypot(a.first - b.first, a.second - b.second);
        if (d > weit) {
          weit = d;
          e0 = a;
          e1 = b;
        }
      }
    // Preferably a text whose target the leader's other end reaches.
    int best = -1;
    double bestAbstand = 1e300;
    for (const bool zielVerlangt : {true, false}) {
      for (size_t k = 0; k < teile.size(); ++k) {
        const Teil& t = teile[k];
        if (t.art != Art::Text || t.konstruktion != teile[l].konstruktion) continue;
        for (const auto& [e, anderes] : {std::pair{e0, e1}, std::pair{e1, e0}}) {
          if (zielVerlangt) {
            const Maske ende = detail::AusPixeln({anderes});
            bool trifft = t.zielPunkt && detail::Abstand(ende, *t.zielPunkt) <= std::max(3.0, 0.5 * t.hoehe);
            for (int z : t.ziele) trifft = trifft || detail::Naeher(ende, teile[static_cast<size_t>(z)].maske, 3);
            if (!trifft) continue;
          }
          const double a = detail::Abstand(t.maske, Px{e.first + 0.5, e.second + 0.5});
          if (a < bestAbstand) {
            bestAbstand = a;
            best = static_cast<int>(k);
          }
        }
      }
      if (best >= 0) break;
    }
    if (best >= 0) teile[static_cast<size_t>(best)].leader.push_back(static_cast<int>(l));
  }

  // ---- the rules -------------------------------------------------------
  std::set<size_t> falsch;
  const auto fehler = [&](std::string text, std::initializer_list<size_t> wer) {
    erg.fehler.push_back(std::move(text));
    falsch.insert(wer.begin(), wer.end());
  };
  const auto teil = [&](int i) -> const Teil& { return teile[static_cast<size_t>(i)]; };
  for (size_t i = 0; i < teile.size(); ++i) {
    const Teil& t = teile[i];
    if (t.art != Art::Text || t.flach || t.maske.pixel.empty()) continue;
    ++erg.texte;
    const std::string wo = t.wo + " (" + std::to_string(static_cast<int>(t.hoehe)) + " px high)";
    // Wholly visible: nothing drawn nearer on any of its pixels.
    int verdeckt = 0;
    std::set<std::string> von;
    for (const auto& [x, y] : t.maske.pixel) {
      const float eigen = t.maske.At(x, y), vorn = ganz.At(x, y);
      if (!(vorn < eigen - 1e-6f)) continue;
      ++verdeckt;
      if (von.size() > 3) continue;
      for (size_t k = 0; k < teile.size(); ++k)
        if (k != i && std::fabs(teile[k].maske.At(x, y) - vorn) <= 1e-6f) von.insert(teile[k].wo);
    }
    if (verdeckt > 0) {
      std::string wer;
      for (const std::string& s : von) wer += (wer.empty() ? "" : ", ") + s;
      fehler(wo + ": " + std::to_string(verdeckt) + " of " + std::to_string(t.maske.pixel.size()) +
                 " pixels lie behind " + (wer.empty() ? std::string("a face") : wer),
             {i});
    }
    // Clear of other texts, their frames and leaders, and of the symbols.
    for (size_t k = 0; k < teile.size(); ++k) {
      const Teil& o = teile[k];
      if (k == i || t.ohne.count(static_cast<int>(k)) > 0) continue;
      if (std::find(t.leader.begin(), t.leader.end(), static_cast<int>(k)) != t.leader.end()) continue;
      double luecke = 0;
      switch (o.art) {
        case Art::Text:
          if (o.flach || k < i) continue;  // each pair once
          luecke = std::max(kLueckePx, 0.25 * std::min(t.hoehe, o.hoehe));
          break;
        case Art::Rahmen:
        case Art::Symbol: luecke = t.beruehren.count(static_cast<int>(k)) > 0 ? 1 : kLueckePx; break;
        case Art::Leader: luecke = 1; break;
        case Art::Koerper: continue;
      }
      // Texts are held apart whole; a symbol, a frame or a leader as far as
      // it is seen.
      if (detail::Naeher(t.maske, o.art == Art::Text ? o.maske : o.sichtbar, luecke))
        fehler(wo + " and " + o.wo + " come closer than " + std::to_string(luecke) + " px", {i, k});
    }
    if (t.rahmen >= 0) {
      for (size_t k = 0; k < teile.size(); ++k) {
        const Teil& o = teile[k];
        if (o.art != Art::Rahmen || static_cast<int>(k) <= t.rahmen) continue;
        if (detail::Naeher(teil(t.rahmen).maske, o.maske, 1))
          fehler(teil(t.rahmen).wo + " and " + o.wo + " overlap", {static_cast<size_t>(t.rahmen), k});
      }
    }
    // Next to what it labels, or joined to it by a leader.
    const auto amZiel = [&](const Maske& m, double grenze) {
      if (t.zielPunkt) return detail::Abstand(m, *t.zielPunkt) <= grenze;
      for (int z : t.ziele)
        if (detail::Naeher(m, teil(z).maske, grenze)) return true;
      return false;
    };
    const bool zielBekannt = t.zielPunkt.has_value() || !t.ziele.empty();
    if (!zielBekannt) continue;
    Maske mitRahmen = t.maske;
    if (t.rahmen >= 0)
      for (const auto& px : teil(t.rahmen).maske.pixel) mitRahmen.pixel.push_back(px);
    const double nahe = t.naheFaktor > 0 ? t.naheFaktor * t.hoehe : kLueckePx + 1;
    if (amZiel(t.maske, nahe) || (t.rahmen >= 0 && amZiel(teil(t.rahmen).maske, nahe))) continue;
    // Along its leaders: every pixel reached from the text's own through
    // the leaders' pixels (gaps of a pixel bridged).
    std::set<std::pair<int, int>> weg;
    for (int l : t.leader)
      for (const auto& px : teil(l).maske.pixel) weg.insert(px);
    // A leader starts at the text's box: within half the text's height of
    // its glyphs (or at its frame).
    std::set<std::pair<int, int>> erreicht;
    std::deque<std::pair<int, int>> offen;
    const Maske beginn = detail::AusPixeln(mitRahmen.pixel);
    for (const auto& px : weg)
      if (detail::Naeher(beginn, detail::AusPixeln({px}), std::max(3.0, t.hoehe / 2)) && erreicht.insert(px).second)
        offen.push_back(px);
    while (!offen.empty()) {
      const auto [x, y] = offen.front();
      offen.pop_front();
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const std::pair<int, int> n{x + dx, y + dy};
          if (weg.count(n) > 0 && erreicht.insert(n).second) offen.push_back(n);
        }
    }
    const Maske ende = detail::AusPixeln({erreicht.begin(), erreicht.end()});
    const double beruehrt = t.zielPunkt ? std::max(3.0, 0.5 * t.hoehe) : 3.0;
    if (ende.pixel.empty() || !amZiel(ende, beruehrt)) {
      const double weit = t.zielPunkt ? detail::Abstand(t.maske, *t.zielPunkt) : -1;
      fehler(wo + " stands away from what it labels" +
                 (weit >= 0 ? " (" + std::to_string(static_cast<int>(weit)) + " px)" : std::string()) +
                 (t.leader.empty() ? " without a leader" : ", and its leader does not reach it"),
             {i});
    }
  }
  if (achsenkreuz >= 0) {
    for (size_t k = 0; k < teile.size(); ++k) {
      const Teil& o = teile[k];
      if (o.kette && detail::Naeher(teil(achsenkreuz).maske, o.maske, kKreuzLueckePx))
        fehler("the axis cross comes closer than " + std::to_string(kKreuzLueckePx) + " px to " + o.wo,
               {static_cast<size_t>(achsenkreuz), k});
    }
  }
  erg.markiert = erg.bild;
  for (size_t k : falsch)
    for (const auto& [x, y] : teile[k].maske.pixel) erg.markiert.Set(x, y, {255, 0, 0, 255});
  return erg;
}

}  // namespace velta::app::texts_as_rendered
