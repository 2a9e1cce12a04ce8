// The texts of the fastening drawing as a view shows them: how high each
// comes out on screen, and the least text height (mm) that keeps every one
// of them at a given height in pixels. The drawing works in millimetres;
// its texts keep a least height on screen only through the view's scale,
// which the view knows once it has zoomed.
#pragma once

namespace velta::cad {
class TCAD_Document;
class TCadViewCore;
}  // namespace velta::cad

namespace velta::app {

struct TTexteImBild {
  // Texts seen (visible, with a box).
  int anzahl = 0;
  // The least height on screen of any of them: view pixels across its
  // reading direction, for its em height (0 without texts).
  double kleinstePixel = 0;
  // The least text height (mm) at which each of them comes out at least
  // `pixel` high as the view stands (0 without texts).
  double noetigeHoehe = 0;
};

// The visible texts of a document's drawing in a view (perspective
// included), measured against `pixel`; a text whose plane the view sees
// edge-on (its box on screen less than a fifth of the square of its longer
// side) shows as a line and is left out. The view must have its viewport.
TTexteImBild TexteImBild(cad::TCAD_Document& doc, const cad::TCadViewCore& view, double pixel);

}  // namespace velta::app
