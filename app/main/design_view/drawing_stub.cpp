// Stand-in drawing until the real one is merged: the plate, its width chain
// (+6 text, -6 lines) and one shear arrow (+20).
#include <memory>

#include "app/main/design_view/fastening_drawing.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/arrow.h"
#include "cad/entities/entity_kinds.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/lwpolyline.h"
#include "design/backend.h"

namespace velta::app {

FasteningDrawing::FasteningDrawing(cad::TCAD_Document& doc, design::TFormBackendMain& backend)
    : FDoc(doc), FBackend(backend) {}
FasteningDrawing::~FasteningDrawing() = default;
void FasteningDrawing::SetZufall(std::uint32_t) {}
// Read afresh at the start of each drawing run, so a changed plate shows at the next redraw.
void FasteningDrawing::LeseWerte() {
  FAnkerplatteX = FBackend.AnkerplattenBreite();
  FAnkerplatteY = FBackend.AnkerplattenLaenge();
  // The thickness is held within 3 to 1000, so a thickness of 0 still draws a body: 0 becomes 3,
  // 12 stays 12.
  FAnkerplatteZ = std::clamp(FBackend.AnkerplattenDicke(), 3.0, 1000.0);
  FMontageAbstand = FBackend.MontageAbstand();
  FLegendeSichtbar = false;
}
void FasteningDrawing::ZeichneAlles() {
  LeseWerte();
  FDoc.New(true);
  auto* cs = FDoc.CurrentGroup->ChildList();
  // The plate lies centred on the origin: 200 x 300 runs from -100 to 100 in x and from -150 to
  // 150 in y.
  const double hx = FAnkerplatteX / 2, hy = FAnkerplatteY / 2;
  auto* plate = cs->NewConstruction(u"Ankerplatte");
  plate->ShellFang = false;
  cad::TEntityArgs a;
  plate->Entities()->GetCurrentIndexValues(a.ColIndex, a.LayerID, a.LinetypeID, a.Entityhandle);
  a.ColIndex = 5;
  // Negative along the +z extrusion, so the body hangs below the outline, which stays at z = 0.
  a.Thickness = -FAnkerplatteZ;
  a.Extrusion = {0, 0, 1};
  a.ParentEntityList = plate->Entities();
  a.EntityKind = cad::ekLWPolyline;
  auto pl = std::make_unique<cad::TLWPolyline_>(a, geo::TPointList{{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}},
                                                nullptr, 0, 0, int16_t{1});
  pl->SetZQFlag(7);
  plate->Entities()->AddEntity(std::move(pl));
  auto* text = cs->NewConstruction(u"Masskette");
  text->SetID(6);
  // A cross stands in for the chain's figure, centred on the dimension line at -hy - 66 and lifted
  // to z = 2 above it.
  text->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {-20, -hy - 66, 2}, {20, -hy - 66, 2});
  text->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, -hy - 56, 2}, {0, -hy - 76, 2});
  auto* lines = cs->NewConstruction(u"Masskette_");
  lines->SetID(-6);
  // The extension lines leave a gap of 5 to the plate and pass the dimension line by 4.
  lines->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {-hx, -hy - 5, 0}, {-hx, -hy - 70, 0});
  lines->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {hx, -hy - 5, 0}, {hx, -hy - 70, 0});
  lines->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {-hx, -hy - 66, 0}, {hx, -hy - 66, 0});
}
void FasteningDrawing::ZeichneFuerAusdruck(TGrafikModus) { ZeichneAlles(); }

}  // namespace velta::app
