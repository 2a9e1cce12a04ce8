// The load labels of the fastening drawing as a report picture shows them:
// each label's rectangle in the picture's pixels, and whether its glyphs,
// its number above all, stand out from its ground. Shared by the tests of
// the design view and of the stored pictures.
#pragma once

#include <QSize>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/design_view/form_grafik.h"
#include "app/design_view/grafik_ausdruck.h"
#include "app/drawing/fastening_drawing.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "cad/headless/rgba_image.h"
#include "cad/render/scene_renderer.h"
#include "platform/text.h"
#include "tests/integration/app/drawing_on_screen.h"

namespace velta::app::load_labels {

struct Rechteck {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // pixels, inclusive, y downwards
  int Breite() const { return x1 - x0 + 1; }
  int Hoehe() const { return y1 - y0 + 1; }
};

struct Beschriftung {
  int32_t id = 0;
  std::string text;  // without format codes
  Rechteck rechteck;
};

using drawing_on_screen::Klartext;

// The loads' picture of a design as the report draws it (seed 7), and the
// rectangle of every visible text of each load symbol in it.
inline std::vector<Beschriftung> LastBeschriftungen(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht,
                                                    QSize size, cad::headless::RgbaImage& bild) {
  const std::unique_ptr<cad::TCAD_Document> doc = AusdruckDokument(werte, ansicht, TGrafikModus::gmLast, size, 7u);
  const double zoom = AusdruckZoom(ansicht);
  bild = cad::RenderPicture(*doc, size.width(), size.height(), zoom);
  // The picture's camera.
  cad::TCadViewCore view;
  cad::PictureView(*doc->View(), view, size.width(), size.height(), zoom);
  view.FrameReady();
  const drawing_on_screen::Projektion p = drawing_on_screen::ProjektionDerAnsicht(view);
  std::vector<Beschriftung> r;
  drawing_on_screen::Durchlaufe(doc->FloorList(), [&](cad::TUniversalCADObject* o) {
    if (o->TypID() != cad::kTypConstruction || o->ID() < kIdLastVxD || o->ID() > kIdLastMzQ) return;
    for (int32_t i = 0; i < o->Entities()->Count(); ++i) {
      auto* t = dynamic_cast<cad::TMText_*>(o->Entities()->GetEntity(i));
      if (t == nullptr || !t->Visibility()) continue;
      t->ForceRebuildExtents();
      double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
      for (const geo::TPoint3D& q : t->ExtentPoints()) {
        const drawing_on_screen::Px px = p(q);
        x0 = std::min(x0, px.x);
        y0 = std::min(y0, px.y);
        x1 = std::max(x1, px.x);
        y1 = std::max(y1, px.y);
      }
      if (!(x1 > x0)) continue;
      Beschriftung b;
      b.id = o->ID();
      b.text = Klartext(t->TextStr());
      b.rechteck = {static_cast<int>(std::ceil(x0)), static_cast<int>(std::ceil(y0)), static_cast<int>(std::floor(x1)),
                    static_cast<int>(std::floor(y1))};
      r.push_back(b);
    }
  });
  return r;
}

// WCAG 2 contrast ratio of two colours.
inline double Kontrast(const cad::headless::Rgba& a, const cad::headless::Rgba& b) {
  const auto kanal = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto lum = [&](const cad::headless::Rgba& c) {
    return 0.2126 * kanal(c.r) + 0.7152 * kanal(c.g) + 0.0722 * kanal(c.b);
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The labels that cannot be read in the picture, each with what fails:
// within the label's own rectangle, its ground is the commonest colour (in
// steps of 16 per channel); a twentieth of the rectangle must stand out from
// it by 3:1 or more (the glyphs), and so must a hundredth of the first
// quarter, where the number stands, so that a label of which only the unit
// shows fails.
inline std::vector<std::string> Unleserlich(const cad::headless::RgbaImage& bild,
                                            const std::vector<Beschriftung>& labels) {
  std::vector<std::string> fehler;
  for (const Beschriftung& l : labels) {
    Rechteck r = l.rechteck;
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, bild.Width() - 1);
    r.y1 = std::min(r.y1, bild.Height() - 1);
    const std::string wer = "\"" + l.text + "\" (" + std::to_string(l.id) + ")";
    if (r.Breite() < 6 || r.Hoehe() < 3) {
      fehler.push_back(wer + " has no room in the picture");
      continue;
    }
    const auto stufe = [](const cad::headless::Rgba& c) { return (c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16); };
    std::map<int, int> anzahl;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) ++anzahl[stufe(bild.At(x, y))];
    const int haeufigst =
        std::max_element(anzahl.begin(), anzahl.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double gr = 0, gg = 0, gb = 0;
    int n = 0;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) {
        const cad::headless::Rgba c = bild.At(x, y);
        if (stufe(c) != haeufigst) continue;
        gr += c.r;
        gg += c.g;
        gb += c.b;
        ++n;
      }
    const cad::headless::Rgba grund{static_cast<uint8_t>(gr / n), static_cast<uint8_t>(gg / n),
                                    static_cast<uint8_t>(gb / n), 255};
    int glyphen = 0, zahl = 0;
    const int zahlEnde = r.x0 + r.Breite() / 4;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        if (Kontrast(bild.At(x, y), grund) >= 3.0) {
          ++glyphen;
          zahl += x <= zahlEnde;
        }
    const int flaeche = r.Breite() * r.Hoehe();
    if (glyphen < flaeche / 20 || zahl < std::max(1, flaeche / 4 / 25)) {
      fehler.push_back(wer + " on ground (" + std::to_string(grund.r) + ", " + std::to_string(grund.g) + ", " +
                       std::to_string(grund.b) + "): " + std::to_string(glyphen) + " of " + std::to_string(flaeche) +
                       " pixels stand out by 3:1, " + std::to_string(zahl) + " where its number stands");
    }
  }
  return fehler;
}

}  // namespace velta::app::load_labels
