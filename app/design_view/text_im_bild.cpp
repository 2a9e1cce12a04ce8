/*
 * Measures how tall the drawing's texts come out on screen and derives the text height in
 * millimetres that would bring each up to a wanted pixel height. A recursive walk over the floor
 * tree hands every visible object to a lambda, which picks out its texts. Each text is projected
 * as three points, its box's middle and one text height along and across the reading direction,
 * and the result struct gathers the extremes.
 */
#include "app/design_view/text_im_bild.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cad/core/cad_camera.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "geometry/utilities.h"

namespace velta::app {

namespace {

// Below this height for its length a text is seen edge-on.
constexpr double kKante = 0.2;

struct Punkt {
  double x, y;
};

// Calls f on an object before its children; a deleted or hidden object is skipped with its whole
// subtree.
template <typename F>
void Durchlaufe(cad::TUniversalCADList* l, const F& f) {
  if (l == nullptr) return;
  for (int32_t i = 0; i < l->Count(); ++i) {
    cad::TUniversalCADObject* o = l->Items(i);
    if (o == nullptr || o->Status_Deleted() || !o->Visible()) continue;
    f(o);
    Durchlaufe(o->ChildList(), f);
  }
}

}  // namespace

TTexteImBild TexteImBild(cad::TCAD_Document& doc, const cad::TCadViewCore& view, double pixel) {
  TTexteImBild r;
  const double w = view.ViewerWidth(), h = view.ViewerHeight();
  if (!(w > 0 && h > 0)) return r;
  const cad::GLMatrix16 mvp = view.ModelViewProjection();
  const geo::Matrix ocs = view.GetCurrentOCS();
  // Maps normalised coordinates from -1..1 to 0..w and 0..h; only differences between points are
  // used later, so the origin does not matter.
  const auto bild = [&](const geo::TPoint3D& p) {
    const auto ndc = cad::TransformGL(mvp, geo::TransformPointAffine(p, ocs));
    return Punkt{(ndc[0] + 1) / 2 * w, (ndc[1] + 1) / 2 * h};
  };
  r.kleinstePixel = 1e300;
  Durchlaufe(doc.FloorList(), [&](cad::TUniversalCADObject* o) {
    cad::TCAD_EntityList* list = o->Entities();
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
      auto* t = dynamic_cast<cad::TMText_*>(list->GetEntity(i));
      if (t == nullptr || !t->Visibility() || !(t->TextHeight() > 0)) continue;
      if (t->ExtentPoints().size() != 4) t->ForceRebuildExtents();
      const std::vector<geo::TPoint3D>& e = t->ExtentPoints();
      if (e.size() != 4) continue;
      geo::TPoint3D c{0, 0, 0};
      for (const geo::TPoint3D& q : e) c = geo::VectorAdd(c, geo::VectorScale(q, 0.25));
      // The reading direction and the glyphs' up: the text's angle in the
      // plane of its normal.
      const double a = t->Angle() * std::numbers::pi / 180;
      geo::TPoint3D lesen, oben;
      geo::OcsToWcs(t->Extrusion(), {std::cos(a), std::sin(a), 0}, lesen);
      geo::OcsToWcs(t->Extrusion(), {-std::sin(a), std::cos(a), 0}, oben);
      const double th = t->TextHeight();
      const Punkt pc = bild(c), pr = bild(geo::VectorAdd(c, geo::VectorScale(lesen, th))),
                  pu = bild(geo::VectorAdd(c, geo::VectorScale(oben, th)));
      const double rx = pr.x - pc.x, ry = pr.y - pc.y, ux = pu.x - pc.x, uy = pu.y - pc.y;
      const double rl = std::hypot(rx, ry), ul = std::hypot(ux, uy);
      // The area spanned by the two projected steps; divided by the reading step's length it gives
      // the height across the text, even when skewed: steps (10, 0) and (3, 8) give 80 / 10 = 8
      // pixels.
      const double flaeche = std::fabs(rx * uy - ry * ux);
      // A text whose plane the view sees edge-on shows as a line, not as
      // a text (the plan's texts in the front view).
      if (!std::isfinite(flaeche) || !(flaeche >= kKante * std::max(rl * rl, ul * ul)) || !(rl > 0)) continue;
      // Across the reading direction.
      const double hoch = flaeche / rl;
      ++r.anzahl;
      r.kleinstePixel = std::min(r.kleinstePixel, hoch);
      // Scales in proportion: a 20 mm text seen 8 pixels high needs 12 * 20 / 8 = 30 mm for 12
      // pixels.
      if (hoch > 0) r.noetigeHoehe = std::max(r.noetigeHoehe, pixel * th / hoch);
    }
  });
  // Without a counted text the 1e300 start value would otherwise be returned.
  if (r.anzahl == 0) r.kleinstePixel = 0;
  return r;
}

}  // namespace velta::app
