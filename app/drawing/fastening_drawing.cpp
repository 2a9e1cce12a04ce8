#include "app/drawing/fastening_drawing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "cad/core/cad_camera.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/light_entity.h"
#include "cad/entities/arrow.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/leader.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/sphere.h"
#include "cad/entities/text.h"
#include "design/model/design_snapshot.h"
#include "geometry/utilities.h"
#include "platform/number_format.h"

namespace velta::app {

using geo::TPoint3D;

namespace {

constexpr TPoint3D kNormalePlan{0, 0, 1};
constexpr TPoint3D kNormaleVorn{0, -1, 0};
constexpr TPoint3D kNormaleHinten{0, 1, 0};

// Chains whose drawn length and stated value differ by no more than this are
// drawn to scale: inputs with one decimal carry rounding noise far below it.
constexpr double kMassstabToleranz = 1e-6;

// The deepest member drawn (mm).
constexpr double kTiefeGezeichnetMax = 750;

TPoint3D Add(const TPoint3D& a, const TPoint3D& b) { return geo::VectorAdd(a, b); }
TPoint3D Sub(const TPoint3D& a, const TPoint3D& b) { return geo::VectorSubtract(a, b); }
TPoint3D Mul(const TPoint3D& a, double f) { return geo::VectorScale(a, f); }

TPoint3D ToOcs(const TPoint3D& normale, const TPoint3D& p) {
  TPoint3D r;
  geo::PointWcsToOcs(p, normale, r);
  return r;
}

TPoint3D Dreh(const TPoint3D& mitte, const TPoint3D& p, double winkel) {
  TPoint3D r;
  geo::RotatePointXY(mitte, p, r, winkel);
  return r;
}

std::u16string Ascii(const char* b, const char* e) { return std::u16string(b, e); }

// The plane facing the viewer of a view (texts of the front views stand in it).
TPoint3D BlickNormale(TGrafikAnsicht a) {
  switch (a) {
    case TGrafikAnsicht::gaVorn: return kNormaleVorn;
    case TGrafikAnsicht::gaHinten: return kNormaleHinten;
    case TGrafikAnsicht::gaRechts: return {1, 0, 0};
    case TGrafikAnsicht::gaLinks: return {-1, 0, 0};
    default: return kNormalePlan;
  }
}

bool IstPlan(TGrafikAnsicht a) { return a == TGrafikAnsicht::ga3D || a == TGrafikAnsicht::gaOben; }

}  // namespace

std::u16string FormatGanzzahl(double v, char16_t tausender) {
  if (!std::isfinite(v)) return u"-";
  const double r = std::nearbyint(v);
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(r), std::chars_format::fixed, 0);
  const std::u16string ziffern = Ascii(buf.data(), res.ptr);
  std::u16string out;
  for (size_t i = 0; i < ziffern.size(); ++i) {
    if (i > 0 && (ziffern.size() - i) % 3 == 0) out += tausender;
    out += ziffern[i];
  }
  if (r < 0) out.insert(out.begin(), u'-');
  return out;
}

std::u16string FormatG4(double v, char16_t dezimalTrenner) {
  if (!std::isfinite(v)) return u"-";
  if (std::fabs(v) < 1e-4) {
    // Where "%.4g" would turn to the exponent form: four decimals, so that
    // a residue (1e-12) shows as 0.
    platform::UniFormatSettings fs;
    fs.DecimalSeparator = dezimalTrenner;
    return platform::FormatShown(v, 4, true, fs);
  }
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 4);
  std::u16string out = Ascii(buf.data(), res.ptr);
  std::replace(out.begin(), out.end(), u'.', dezimalTrenner);
  if (out == u"-0") out = u"0";
  return out;
}

char16_t TausenderTrenner(const platform::UniFormatSettings& fs) {
  const char16_t t = fs.ThousandSeparator;
  const bool liestSichAlsZahl = t == fs.DecimalSeparator || (t >= u'0' && t <= u'9') || t == u'-' || t == u'+';
  if (!liestSichAlsZahl) return t;
  return fs.DecimalSeparator == u'.' ? u',' : u'.';
}

std::u16string ZahlText(double v, TZahlForm form, const platform::UniFormatSettings& fs) {
  switch (form) {
    case TZahlForm::Ganzzahl: return FormatGanzzahl(v, TausenderTrenner(fs));
    case TZahlForm::Allgemein4: return FormatG4(v, fs.DecimalSeparator);
    case TZahlForm::Last: break;
  }
  if (!std::isfinite(v)) return u"-";
  return platform::FormatShown(v, 2, true, fs);
}

TZahlForm ZahlFormVon(int32_t id) {
  if (id == kIdPlattenDicke) return TZahlForm::Allgemein4;
  if (id >= kIdLastVxD && id <= kIdLastMzQ) return TZahlForm::Last;
  return TZahlForm::Ganzzahl;
}

// One dimension chain's geometry (see ZeichneMasskette).
struct FasteningDrawing::Kette {
  int32_t id = 0;
  TPoint3D a, b, d, n, a1, b1, a2, b2, t;
  double wert = 0, ueberstandA = 0, ueberstandB = 0;
  int32_t winkel = 0;
  double texthoehe = 0;
};

FasteningDrawing::FasteningDrawing(cad::TCAD_Document& doc, const design::DesignSnapshotSource& quelle)
    : FDoc(doc), FQuelle(&quelle), FWerte(quelle.Snapshot()), FFormat(platform::UniFormat()) {
  if (FDoc.FloorList() == nullptr) FDoc.OwnObjectTree();
  if (FDoc.CurrentFloor == nullptr) FDoc.New(true);
}

FasteningDrawing::FasteningDrawing(cad::TCAD_Document& doc, design::DesignSnapshot werte)
    : FDoc(doc), FWerte(std::move(werte)), FFormat(platform::UniFormat()) {
  if (FDoc.FloorList() == nullptr) FDoc.OwnObjectTree();
  if (FDoc.CurrentFloor == nullptr) FDoc.New(true);
}

design::DesignSnapshot FasteningDrawing::Aktuell() const { return FQuelle ? FQuelle->Snapshot() : FWerte; }

FasteningDrawing::~FasteningDrawing() = default;

void FasteningDrawing::SetZufall(std::uint32_t seed) { FZufall = std::make_unique<geo::SeededRandomSource>(seed); }

geo::RandomSource& FasteningDrawing::Zufall() { return FZufall ? *FZufall : geo::DefaultRandomSource(); }

void FasteningDrawing::LeseWerte() {
  if (FQuelle) FWerte = FQuelle->Snapshot();
  FAnkerplatteX = FWerte.AnkerplattenBreite();
  FAnkerplatteY = FWerte.AnkerplattenLaenge();
  const double t = FWerte.AnkerplattenDicke();
  FAnkerplatteZ = !(t > 3) ? 3 : (t >= 1000 ? 1000 : t);
  FMontageAbstand = FWerte.Abstandsmontage() ? FWerte.MontageAbstand() : 0;
  FLegendeSichtbar = false;
}

void FasteningDrawing::LeereEbene() {
  if (FDoc.CurrentFloor == nullptr) FDoc.New(true);
  if (cad::TUniversalCADList* l = FDoc.CurrentFloor->ChildList()) l->Clear();
  FDoc.CurrentGroup = nullptr;
  FDoc.CurrentConstruction = nullptr;
  FDoc.InvalidateDrawingLimits();
  FBeschriftungen.clear();
}

void FasteningDrawing::ZeichneAlles() {
  LeseWerte();
  LeereEbene();
  ZeichneLicht();
  ZeichneAnkerplatte(true);
  ZeichneBeton(true);
  ZeichneDuebel();
  ZeichneProfil();
  ZeichneLasten();
  ZeichneKoordinatensystem();
  Entwirren();
}

void FasteningDrawing::ZeichneFuerAusdruck(TGrafikModus m) {
  LeseWerte();
  LeereEbene();
  const bool geometrie = m == TGrafikModus::gmGeometrie;
  ZeichneLicht();
  ZeichneAnkerplatte(geometrie);
  ZeichneBeton(geometrie);
  ZeichneDuebel();
  ZeichneProfil();
  ZeichneKoordinatensystem();
  if (!geometrie) ZeichneLasten();
  Entwirren();
}

// ---- groups and constructions ---------------------------------------------

cad::TUniversalCADObject* FasteningDrawing::Gruppe(const std::u16string& name) {
  if (FDoc.CurrentFloor == nullptr) FDoc.New(true);
  cad::TUniversalCADObject* g = nullptr;
  if (cad::TUniversalCADList* tree = FDoc.FloorList()) {
    g = tree->SearchObjectByName(name, false, false);
    if (g != nullptr && g->TypID() != cad::kTypGroup) g = nullptr;
  }
  if (g == nullptr) g = FDoc.CurrentFloor->ChildList()->NewGroup(name);
  g->PrepareChildList();
  g->ChildList()->Clear();
  FDoc.CurrentGroup = g;
  FDoc.CurrentConstruction = nullptr;
  FDoc.InvalidateDrawingLimits();
  return g;
}

cad::TCAD_EntityList* FasteningDrawing::NeueKonstruktion(const std::u16string& name, int32_t id, bool fang) {
  cad::TUniversalCADObject* c = FDoc.CurrentGroup->ChildList()->NewConstruction(name);
  if (id != 0) c->SetID(id);
  c->ShellFang = fang;
  return c->Entities();
}

// ---- drawing helpers ------------------------------------------------------

void FasteningDrawing::ZeichneKoerper(cad::TCAD_EntityList& list, const geo::TPointList& punkte,
                                      const std::u16string& material, double hoehe) {
  if (punkte.empty()) return;
  cad::TLWPolyline_* p = list.AddLWPolyLine(4, 1, 0, kNormalePlan, hoehe, punkte, nullptr, 1, 0, 0);
  p->SetZQFlag(7);
  p->SetPrivateBrush(material);
}

cad::TCAD_Entity* FasteningDrawing::ZeichneFlaeche(cad::TCAD_EntityList& list, const TPoint3D& normale, int16_t farbe,
                                                   double hoehe, const geo::TPointList& punkte) {
  FDoc.CurrentColIndex = farbe;
  if (punkte.empty()) return nullptr;
  geo::TPointList p = punkte;
  if (!geo::PointsEqual(p.front(), p.back(), 1e-10)) p.push_back(p.front());
  const double elevation = p.front().z;
  for (TPoint3D& q : p) q.z = 0;
  return list.AddLWPolyLine(1, 1, 0, normale, hoehe, p, nullptr, 1, elevation, 1);
}

void FasteningDrawing::ZeichneRing(cad::TCAD_EntityList& list, const TPoint3D& mitte, const std::u16string& material,
                                   double radius, double wand) {
  cad::TCircle_* c = list.AddCircle(1, 1, 0, kNormalePlan, 20, radius - wand, mitte, radius);
  c->SetZQFlag(3);
  c->SetSegments(64);
  c->SetPrivateBrush(material);
}

// ---- lights and plate -----------------------------------------------------

void FasteningDrawing::ZeichneLicht() {
  Gruppe(u"Gruppe_Licht");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Licht", 0, false);
  cad::TLightValues v;
  v.LightStyle = cad::TLightStyle::lsSpot;
  v.Ambient = v.Diffuse = v.Specular = 0x00FFFFFF;
  v.ConstAttenuation = 1;
  v.LinearAttenuation = v.QuadraticAttenuation = 0;
  v.SpotCutOff = 60;
  v.SpotExponent = 0;
  v.Shining = true;
  v.SpotDirection = {1, -1, -1};
  cad::AddLight(*list, {-1000, 1000, 1000}, v);
  v.SpotDirection = {-1, -1, -1};
  cad::AddLight(*list, {1000, 1000, 1000}, v);
}

void FasteningDrawing::ZeichneAnkerplatte(bool mitMassketten) {
  Gruppe(u"Gruppe_Ankerplatte");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Ankerplatte", 0, false);
  ZeichneKoerper(*list, FWerte.AnkerplattenPunkte(), u"Metall", -FAnkerplatteZ);
  if (!mitMassketten) return;
  const double x = FAnkerplatteX, y = FAnkerplatteY, z = FAnkerplatteZ;
  if (IstPlan(FGrafikAnsicht)) {
    ZeichneMasskette(kIdPlattenBreite, {-x / 2, -y / 2, 0}, {x / 2, -y / 2, 0}, x, 75, 0, 0, 0, 32);
    ZeichneMasskette(kIdPlattenLaenge, {x / 2, y / 2, 0}, {x / 2, -y / 2, 0}, y, 75, 0, 0, 0, 32);
  }
  const TPoint3D a{x / 2, -y / 2, 0};
  const TPoint3D b{a.x, a.y, a.z - (z - 1)};
  if (FGrafikAnsicht == TGrafikAnsicht::ga3D)
    ZeichneMasskette(kIdPlattenDicke, a, b, FWerte.AnkerplattenDicke(), 50, -30, 0, 0, 32);
  else if (FGrafikAnsicht == TGrafikAnsicht::gaVorn)
    ZeichneMassketteVertikal(kIdPlattenDicke, a, b, FWerte.AnkerplattenDicke(), 50, 0, 0, 0, 32, 90);
}

// ---- concrete member ------------------------------------------------------

void FasteningDrawing::ZeichneBeton(bool mitMassketten) {
  const TPoint3D hoch{0, 0, 1};
  const TPoint3D vorn = Add(FWerte.DuebelVorn(), hoch), hinten = Add(FWerte.DuebelHinten(), hoch);
  const TPoint3D links = Add(FWerte.DuebelLinks(), hoch), rechts = Add(FWerte.DuebelRechts(), hoch);
  const double x = FAnkerplatteX, y = FAnkerplatteY;
  const bool randO = FWerte.RandOben(), randU = FWerte.RandUnten();
  const bool randL = FWerte.RandLinks(), randR = FWerte.RandRechts();
  const double yMax = randO ? std::min(hinten.y + FWerte.RandAbstandOben(), 750.0) : y / 2 + 150;
  const double yMin = randU ? std::max(vorn.y - FWerte.RandAbstandUnten(), -750.0) : -y / 2 - 150;
  const double xMin = randL ? std::max(links.x - FWerte.RandAbstandLinks(), -750.0) : -x / 2 - 150;
  const double xMax = randR ? std::min(rechts.x + FWerte.RandAbstandRechts(), 750.0) : x / 2 + 150;
  // A deep member is drawn broken off at 750 mm (its chain then marks the
  // depth not to scale): drawn whole, it would push the drawing's other
  // parts together into a strip of the view.
  const double h = std::clamp(FWerte.Betondicke(), 50.0, kTiefeGezeichnetMax);
  const double zTop = -(FAnkerplatteZ + FMontageAbstand);
  const TPoint3D c1{xMin, yMax, zTop}, c2{xMax, yMax, zTop}, c3{xMax, yMin, zTop}, c4{xMin, yMin, zTop};

  geo::TPointList umriss;
  auto seite = [&](bool rand, const TPoint3D& von, const TPoint3D& bis, const TPoint3D& aussen) {
    if (rand) {
      umriss.push_back(bis);
      return;
    }
    geo::TPointList rau;
    const double laenge = geo::Distance3D(von, bis);
    const double n = std::trunc(laenge / 40);
    const int32_t anzahl = std::isfinite(n) && n < 1e6 ? static_cast<int32_t>(n) : 0;
    geo::RoughEdgePoints(von, bis, aussen, 30, anzahl, 0, rau, Zufall());
    umriss.insert(umriss.end(), rau.begin(), rau.end());
  };
  if (randO) umriss.push_back(c1);
  seite(randO, c1, c2, {0, 1, 0});
  seite(randR, c2, c3, {1, 0, 0});
  seite(randU, c3, c4, {0, -1, 0});
  seite(randL, c4, c1, {-1, 0, 0});

  Gruppe(u"Gruppe_Beton");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Beton", 0, false);
  if (cad::TCAD_Entity* e = ZeichneFlaeche(*list, kNormalePlan, 7, -h, umriss)) {
    e->SetZQFlag(7);
    e->SetPrivateBrush(u"Beton");
  }
  if (!mitMassketten) return;
  if (IstPlan(FGrafikAnsicht)) {
    if (randO)
      ZeichneMasskette(kIdRandOben, hinten, {hinten.x, yMax, hinten.z}, FWerte.RandAbstandOben(), hinten.x - xMin + 75,
                       0, 0, hinten.x - xMin, 32);
    if (randU)
      ZeichneMasskette(kIdRandUnten, {vorn.x, yMin, vorn.z}, vorn, FWerte.RandAbstandUnten(), vorn.x - xMin + 75, 0,
                       vorn.x - xMin, 0, 32);
    if (randL)
      ZeichneMasskette(kIdRandLinks, links, {xMin, links.y, links.z}, FWerte.RandAbstandLinks(), yMax - links.y + 75, 0,
                       0, yMax - links.y, 32);
    if (randR)
      ZeichneMasskette(kIdRandRechts, {xMax, rechts.y, rechts.z}, rechts, FWerte.RandAbstandRechts(),
                       yMax - rechts.y + 75, 0, yMax - rechts.y, 0, 32);
  }
  const TPoint3D unten{c3.x, c3.y, c3.z - h};
  if (FGrafikAnsicht == TGrafikAnsicht::ga3D)
    ZeichneMasskette(kIdBetondicke, c3, unten, FWerte.Betondicke(), 50, -30, 0, 0, 32);
  else if (FGrafikAnsicht == TGrafikAnsicht::gaVorn)
    ZeichneMassketteVertikal(kIdBetondicke, c3, unten, FWerte.Betondicke(), 50, 0, 0, 0, 32, 0);
}

// ---- anchors --------------------------------------------------------------

void FasteningDrawing::ZeichneMutter(cad::TCAD_EntityList& list, const TPoint3D& p, const std::u16string& material,
                                     int32_t richtung, double d) {
  const double s = richtung >= 0 ? 1 : -1;
  cad::TCircle_* scheibe = list.AddCircle(1, 1, 0, kNormalePlan, s * d / 5, 0, p, d);
  scheibe->SetZQFlag(1);
  scheibe->SetPrivateBrush(material);
  cad::TCircle_* mutter = list.AddCircle(1, 1, 0, kNormalePlan, s * 3 * d / 4, 0, p, 0.9 * d);
  mutter->SetSegments(6);
  mutter->SetZQFlag(1);
  mutter->SetPrivateBrush(material);
}

void FasteningDrawing::ZeichneEinzelduebel(cad::TCAD_EntityList& list, const TPoint3D& p,
                                           const std::u16string& material, int32_t nummer, double d) {
  cad::TCircle_* schaft =
      list.AddCircle(1, 1, 0, kNormalePlan, -FAnkerplatteZ - 10 - FMontageAbstand, 0, {p.x, p.y, 10}, d / 2);
  schaft->SetZQFlag(1);
  schaft->SetSegments(64);
  schaft->SetPrivateBrush(material);

  FDoc.CurrentColIndex = 7;
  TPoint3D t = Add(p, {20, -20, 5});
  const std::u16string text = u"\\fArial|b0|i0|c0|p34;" + ZahlText(nummer, TZahlForm::Ganzzahl, FFormat);
  TPoint3D normale = kNormalePlan;
  double winkel = 0;
  // Top left of its point in the plan; facing the viewer in the 3D view, it
  // stands on the anchor's shaft (bottom centre), above the plate rather
  // than hanging down into it: where the anchors stand close together on
  // screen, each number stays at its own anchor.
  uint8_t anhang = 1;
  if (ZumBetrachterGewandt(normale, winkel)) {
    anhang = 8;
    t = {p.x, p.y, 12};
  }
  const TPoint3D q = ToOcs(normale, t);
  if (cad::TMText_* m =
          list.AddMText(1, 1, 0, normale, 0, winkel, q, q, text, u"", Texthoehe(20), 1000, 0, 0, 0, 0, anhang, 0, 0)) {
    m->EnableLightning(false);
    // On a white face a tenth of its height around its box and 2 mm behind
    // it (above the plate and the chains' lines in the plan), so that a line
    // passing behind the number does not run through its digits.
    m->ForceRebuildExtents();
    const std::vector<TPoint3D>& e = m->ExtentPoints();
    const TPoint3D achse{p.x, p.y, 10};
    TBeschriftung b{TBeschriftungArt::Anker, 0, m, &list, {}, {}, {achse}, {}, 2};
    if (e.size() == 4) {
      const double w = winkel * std::numbers::pi / 180, rand = m->TextHeight() / 10;
      TPoint3D ax, ay, mitte{0, 0, 0};
      geo::OcsToWcs(normale, {std::cos(w), std::sin(w), 0}, ax);
      geo::OcsToWcs(normale, {-std::sin(w), std::cos(w), 0}, ay);
      for (const TPoint3D& x : e) mitte = Add(mitte, Mul(x, 0.25));
      std::array<TPoint3D, 4> ecken;
      for (size_t i = 0; i < 4; ++i) {
        const TPoint3D d = Sub(e[i], mitte);
        ecken[i] = Add(Add(e[i], Mul(ax, geo::DotProduct(d, ax) < 0 ? -rand : rand)),
                       Mul(ay, geo::DotProduct(d, ay) < 0 ? -rand : rand));
      }
      b.rahmen.assign(ecken.begin(), ecken.end());
      if (cad::TSolid_* s = Grund(list, ecken, Mul(normale, -2), normale, 255)) b.mit.push_back(s);
    }
    FBeschriftungen.push_back(std::move(b));
    FDoc.CurrentColIndex = 7;
  }

  if (FWerte.Abstandsmontage()) {
    ZeichneMutter(list, Sub(p, {0, 0, FAnkerplatteZ}), material, -1, d);
    if (FWerte.Geklemmt()) ZeichneMutter(list, Sub(p, {0, 0, FMontageAbstand + FAnkerplatteZ}), material, 1, d);
  }
}

void FasteningDrawing::ZeichneLangloch(cad::TCAD_EntityList& list, const TPoint3D& p, bool vertikal, double d) {
  geo::TPointList pts{{-d, d / 2, 0}, {d, d / 2, 0}, {d, -d / 2, 0}, {-d, -d / 2, 0}};
  const geo::TBulgelist bulges{0, -1, 0, -1};
  for (TPoint3D& q : pts) {
    if (vertikal) q = Dreh(geo::Origin3D, q, 90);
    q = {q.x + p.x, q.y + p.y, 0};
  }
  FDoc.CurrentColIndex = 7;
  cad::TLWPolyline_* l = list.AddLWPolyLine(4, 1, 0, kNormalePlan, 1, pts, &bulges, 1, 0, 1);
  l->SetZQFlag(7);
  l->EnableLightning(false);
}

void FasteningDrawing::ZeichneDuebel() {
  Gruppe(u"Gruppe_Duebel");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Duebel", 0, false);
  const design::TDuebelLesen duebel = FWerte.Duebel();
  const bool gewaehlt = static_cast<bool>(duebel);
  const double d = gewaehlt ? duebel.d() : 10;
  const std::vector<design::TAnkerWerte>& anker = FWerte.Anker();
  const int32_t anzahl = static_cast<int32_t>(anker.size());
  std::vector<TPoint3D> pos;
  for (int32_t i = 0; i < anzahl; ++i) {
    const design::TDuebelPoint2D dp = anker[static_cast<size_t>(i)].Position;
    const TPoint3D p{dp.x, dp.y, 0};
    pos.push_back(p);
    if (gewaehlt) ZeichneEinzelduebel(*list, p, u"Metall_Duebel", i + 1, d);
    const design::TLanglochRichtung r = anker[static_cast<size_t>(i)].Langloch;
    if (r == design::lr_h || r == design::lr_v) ZeichneLangloch(*list, p, r == design::lr_v, d);
  }
  // The spacings are dimensioned in the plan only: seen from the front
  // their chains lie edge-on on the plate.
  if (!IstPlan(FGrafikAnsicht)) return;
  const double x = FAnkerplatteX, y = FAnkerplatteY;
  for (size_t c = 1; c < pos.size(); ++c) {
    const TPoint3D& p0 = pos[0];
    const TPoint3D& pc = pos[c];
    const TPoint3D& pv = pos[c - 1];
    if (pc.y == p0.y)
      ZeichneMasskette(kIdAchsAbstandX, {pc.x, p0.y, 1}, {pv.x, p0.y, 1}, pc.x - pv.x, y / 2 - p0.y + 75, 0, 0, 0, 26);
    if (pc.x == p0.x)
      ZeichneMasskette(kIdAchsAbstandY, {p0.x, pc.y, 1}, {p0.x, pv.y, 1}, pv.y - pc.y, p0.x + x / 2 + 75, 0, 0, 0, 26);
  }
}

// ---- profile --------------------------------------------------------------

void FasteningDrawing::ZeichneProfil() {
  const double b = FWerte.ProfilBreite() / 2, h = FWerte.ProfilHoehe() / 2, t = FWerte.ProfilDicke();
  geo::TPointList pts;
  switch (FWerte.ProfilTyp()) {
    case design::pf_I:
    case design::pf_IPE:
    case design::pf_IPEo:
    case design::pf_IPEv:
    case design::pf_HEA:
    case design::pf_HEB:
    case design::pf_HEM:
      pts = {{-b, h, 0},
             {b, h, 0},
             {b, h - t, 0},
             {t / 2, h - t, 0},
             {t / 4, h - 1.5 * t, 0},
             {t / 4, 1.5 * t - h, 0},
             {t / 2, t - h, 0},
             {b, t - h, 0},
             {b, -h, 0},
             {-b, -h, 0},
             {-b, t - h, 0},
             {-t / 2, t - h, 0},
             {-t / 4, 1.5 * t - h, 0},
             {-t / 4, h - 1.5 * t, 0},
             {-t / 2, h - t, 0},
             {-b, h - t, 0}};
      break;
    case design::pf_RohrKreis: pts = {{0, 0, 0}}; break;
    case design::pf_RohrQuadrat:
    case design::pf_RohrRechteck:
      pts = {{-b, h, 0},        {b, h, 0},         {b, -h, 0},        {-b, -h, 0},       {-b, h, 0},
             {t - b, h - t, 0}, {b - t, h - t, 0}, {b - t, t - h, 0}, {t - b, t - h, 0}, {t - b, h - t, 0}};
      break;
    case design::pf_StabFlach:
    case design::pf_StabVierkant: pts = {{-b, h, 0}, {b, h, 0}, {b, -h, 0}, {-b, -h, 0}}; break;
    default: break;
  }
  const double w = FWerte.ProfilWinkel(), px = FWerte.ProfilPositionX(), py = FWerte.ProfilPositionY();
  for (TPoint3D& p : pts) {
    p = Dreh(geo::Origin3D, p, w);
    p = {p.x + px, p.y + py, 0};
  }
  Gruppe(u"Gruppe_Profil");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Profil", 0, false);
  if (pts.size() == 1)
    ZeichneRing(*list, pts[0], u"Metall_Profil", b, t);
  else
    ZeichneKoerper(*list, pts, u"Metall_Profil", 20);
}

// ---- coordinate axes ------------------------------------------------------

void FasteningDrawing::ZeichneKoordinatensystem() {
  // Arrows 75 long, their letters 76 from the origin.
  const double groesse = 76 + 1.5 * Texthoehe(32);
  const TPoint3D o = AchsenkreuzUrsprung(
      {-FWerte.AnkerplattenBreite() / 2 - 134, -FWerte.AnkerplattenLaenge() / 2 - 134, 16}, groesse);
  Gruppe(u"Gruppe_Koordinatensystem");
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Koordinatensystem", 0, false);
  FDoc.CurrentColIndex = 7;
  cad::AddSphere(*list, 1, o, 4);
  using A = TGrafikAnsicht;
  struct Achse {
    TPoint3D richtung;
    int16_t farbe;
    const char16_t* text;
    uint8_t anhang;
    std::array<A, 5> ansichten;
    int zahl;
  };
  const Achse achsen[] = {
      {{1, 0, 0}, 1, u"\\fArial|b1;x", 4, {A::ga3D, A::gaOben, A::gaVorn, A::gaHinten}, 4},
      {{0, 1, 0}, 3, u"\\fArial|b1;y", 8, {A::ga3D, A::gaOben, A::gaRechts, A::gaLinks}, 4},
      {{0, 0, 1}, 5, u"\\fArial|b1;z", 5, {A::ga3D, A::gaVorn, A::gaHinten, A::gaRechts, A::gaLinks}, 5},
  };
  TPoint3D normale = BlickNormale(FGrafikAnsicht);
  double drehung = 0;
  ZumBetrachterGewandt(normale, drehung);
  for (const Achse& a : achsen) {
    if (std::find(a.ansichten.begin(), a.ansichten.begin() + a.zahl, FGrafikAnsicht) == a.ansichten.begin() + a.zahl)
      continue;
    FDoc.CurrentColIndex = a.farbe;
    list->AddArrow(1, 1, 0, a.richtung, 32, 3, 8, 16, 59, ToOcs(a.richtung, o));
    // Each letter stands clear of its arrow's tip.
    const double abstand = 76 + 0.6 * Texthoehe(32);
    const TPoint3D p = ToOcs(normale, Add(o, Mul(a.richtung, abstand)));
    if (cad::TMText_* m = list->AddMText(1, 1, 0, normale, 0, drehung, p, p, a.text, u"", Texthoehe(32), 1, 0, 0, 0, 0,
                                         a.anhang, 0, 0))
      m->EnableLightning(false);
  }
  FDoc.CurrentColIndex = 255;
}

// ---- the view the drawing is seen in ---------------------------------------

bool FasteningDrawing::Bildrichtung(const TPoint3D& v, TPoint3D& s) const {
  const cad::TCadViewCore* view = FDoc.View();
  if (view == nullptr) return false;
  const geo::Matrix m = view->GetCurrentOCS();
  const TPoint3D null = geo::TransformPointAffine(m, geo::Origin3D);
  // The orientation may carry the scene's scale: one unit per mm.
  const double einheit = geo::VectorLength(Sub(geo::TransformPointAffine(m, {1, 0, 0}), null));
  if (!(einheit > 0) || !std::isfinite(einheit)) return false;
  s = Mul(Sub(geo::TransformPointAffine(m, v), null), 1 / einheit);
  return true;
}

void FasteningDrawing::Aufrichten(const TPoint3D& normale, double& winkel, uint8_t& anhang) const {
  const double w = winkel * std::numbers::pi / 180;
  TPoint3D lesen, s;
  geo::OcsToWcs(normale, {std::cos(w), std::sin(w), 0}, lesen);
  if (!Bildrichtung(lesen, s) || !(std::hypot(s.x, s.y) > 1e-6)) return;
  // Upright: the reading direction within 90 degrees of up and to the
  // right, i.e. from left to right or from bottom to top.
  const double a = std::atan2(s.y, s.x) * 180 / std::numbers::pi;
  if (a > -45 && a <= 135) return;
  winkel += 180;
  if (winkel >= 360) winkel -= 360;
  // The attachment on the other side of the box: the turned text covers
  // the same box.
  anhang = static_cast<uint8_t>(10 - anhang);
}

bool FasteningDrawing::ZumBetrachterGewandt(TPoint3D& normale, double& winkel) const {
  if (FGrafikAnsicht != TGrafikAnsicht::ga3D) return false;
  TPoint3D ex, ey, ez;
  if (!Bildrichtung({1, 0, 0}, ex) || !Bildrichtung({0, 1, 0}, ey) || !Bildrichtung({0, 0, 1}, ez)) return false;
  // The world's directions of the screen's right and of the viewer (the
  // view turns without shearing: its inverse is its transpose).
  const TPoint3D rechts{ex.x, ey.x, ez.x};
  const TPoint3D n{ex.z, ey.z, ez.z};
  if (!(geo::VectorLength(n) > 0.5) || !(geo::VectorLength(rechts) > 0.5)) return false;
  normale = Mul(n, 1 / geo::VectorLength(n));
  TPoint3D r;
  geo::WcsToOcs(normale, rechts, r);
  winkel = std::atan2(r.y, r.x) * 180 / std::numbers::pi;
  return true;
}

bool FasteningDrawing::ZumBetrachter(const TPoint3D& normale) const {
  TPoint3D s;
  if (!Bildrichtung(normale, s)) return true;
  return s.z > -1e-6;
}

TPoint3D FasteningDrawing::AchsenkreuzUrsprung(const TPoint3D& o, double groesse) const {
  const cad::TCadViewCore* view = FDoc.View();
  TPoint3D ex;
  if (view == nullptr || !Bildrichtung({1, 0, 0}, ex)) return o;
  const geo::Matrix m = view->GetCurrentOCS();
  const TPoint3D null = geo::TransformPointAffine(m, geo::Origin3D);
  const double einheit = geo::VectorLength(Sub(geo::TransformPointAffine(m, {1, 0, 0}), null));
  struct Kasten {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void Dazu(const TPoint3D& q) {
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
    }
  };
  const auto bild = [&](const TPoint3D& p) { return Mul(Sub(geo::TransformPointAffine(m, p), null), 1 / einheit); };
  const auto ecken = [&](Kasten& k, const TPoint3D& emin, const TPoint3D& emax) {
    for (int c = 0; c < 8; ++c)
      k.Dazu(bild({(c & 1) ? emax.x : emin.x, (c & 2) ? emax.y : emin.y, (c & 4) ? emax.z : emin.z}));
  };
  // The pieces of the chains on screen (mm in the plane of the screen).
  std::vector<Kasten> ketten;
  const auto sammle = [&](auto& selbst, cad::TUniversalCADList* l) -> void {
    if (l == nullptr) return;
    for (int32_t i = 0; i < l->Count(); ++i) {
      cad::TUniversalCADObject* c = l->Items(i);
      if (c == nullptr) continue;
      const std::u16string& name = c->Name();
      cad::TCAD_EntityList* list = c->Entities();
      if (list != nullptr && name.rfind(u"Masskette", 0) == 0) {
        for (int32_t k = 0; k < list->Count(); ++k) {
          cad::TCAD_Entity* e = list->GetEntity(k);
          if (e == nullptr) continue;
          Kasten b;
          if (auto* linie = dynamic_cast<cad::TLine_*>(e)) {
            b.Dazu(bild(linie->P1()));
            b.Dazu(bild(linie->P2()));
          } else {
            TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
            if (!e->max_min_extents(emax, emin) || !(emin.x <= emax.x)) continue;
            ecken(b, emin, emax);
          }
          ketten.push_back(b);
        }
      }
      selbst(selbst, c->ChildList());
    }
  };
  sammle(sammle, FDoc.FloorList());
  // The cross around its origin, with a gap to the chains.
  constexpr double kLuecke = 25;
  const auto frei = [&](const TPoint3D& p) {
    Kasten k;
    ecken(k, Sub(p, {10, 10, 10}), Add(p, {groesse, groesse, groesse}));
    for (const Kasten& b : ketten)
      if (k.x0 < b.x1 + kLuecke && b.x0 < k.x1 + kLuecke && k.y0 < b.y1 + kLuecke && b.y0 < k.y1 + kLuecke)
        return false;
    return true;
  };
  if (frei(o)) return o;
  // Moved in the plan (so that it stays above the member) away from the
  // plate, by the least distance that clears every chain.
  TPoint3D best = o;
  double weg = std::numeric_limits<double>::infinity();
  for (const TPoint3D& r :
       {TPoint3D{-1, 0, 0}, TPoint3D{0, -1, 0}, TPoint3D{-std::numbers::sqrt2 / 2, -std::numbers::sqrt2 / 2, 0}}) {
    for (double a = 10; a < weg && a <= 5000; a += 10) {
      const TPoint3D p = Add(o, Mul(r, a));
      if (frei(p)) {
        weg = a;
        best = p;
        break;
      }
    }
  }
  return best;
}

// ---- dimension chains -----------------------------------------------------

std::u16string FasteningDrawing::Masstext(int32_t id, double wert, double laenge, bool& nichtMassstaeblich,
                                          const platform::UniFormatSettings& fs) {
  std::u16string text = ZahlText(wert, ZahlFormVon(id), fs);
  const double vergleich = id == kIdPlattenDicke ? wert - 1 : wert;
  nichtMassstaeblich = !(std::fabs(laenge - vergleich) <= kMassstabToleranz);
  if (nichtMassstaeblich) text += u'*';
  return text;
}

bool FasteningDrawing::KetteAufbauen(Kette& k, int32_t id, const TPoint3D& a, const TPoint3D& b, double wert,
                                     double abstand, int32_t winkel, double ueberstandA, double ueberstandB,
                                     int32_t texthoehe) {
  const double laenge = geo::Distance3D(a, b);
  // Coinciding points give no direction: no chain.
  if (!(laenge > 0) || !std::isfinite(laenge)) return false;
  k.id = id;
  k.a = a;
  k.b = b;
  k.wert = wert;
  k.winkel = winkel;
  k.ueberstandA = ueberstandA;
  k.ueberstandB = ueberstandB;
  k.texthoehe = Texthoehe(texthoehe);
  k.d = Mul(Sub(a, b), 1 / laenge);
  k.n = {k.d.y + k.d.z, k.d.x, 0};
  k.a1 = Add(a, Mul(k.n, abstand));
  k.b1 = Add(b, Mul(k.n, abstand));
  k.a2 = Add(a, Mul(k.n, abstand - 4));
  k.b2 = Add(b, Mul(k.n, abstand - 4));
  if (winkel != 0) {
    k.a1 = Dreh(a, k.a1, winkel);
    k.a2 = Dreh(a, k.a2, winkel);
    k.b1 = Dreh(b, k.b1, winkel);
    k.b2 = Dreh(b, k.b2, winkel);
  }
  FDoc.CurrentColIndex = 7;
  k.t = Add(geo::MidPoint(k.a2, k.b2), {0, 0, 2});
  return true;
}

void FasteningDrawing::KetteLinienUndPfeile(const Kette& k) {
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Masskette_", -k.id, true);
  auto linie = [&](const TPoint3D& p, const TPoint3D& q) {
    list->AddLine(1, 1, 0, kNormalePlan, 0, p, q)->EnableLightning(false);
  };
  linie(Add(k.a, Mul(k.n, k.ueberstandA)), k.a1);
  linie(Add(k.b, Mul(k.n, k.ueberstandB)), k.b1);
  linie(k.a2, k.b2);
  auto pfeil = [&](const TPoint3D& p, const TPoint3D& richtung) {
    if (cad::TArrow_* a = list->AddArrow(1, 1, 0, richtung, 16, 0, 4, 7, 0, ToOcs(richtung, p)))
      a->EnableLightning(false);
  };
  pfeil(Sub(k.a2, Mul(k.d, 7)), k.d);
  pfeil(Add(k.b2, Mul(k.d, 7)), Mul(k.d, -1));
  FDoc.CurrentColIndex = 255;
}

double FasteningDrawing::TextWinkel(const Kette& k) {
  double w = k.winkel != 0 ? k.winkel : geo::VectorAngleXY(k.d);
  if (w > 60 && w < 240) w += 180;
  return w;
}

cad::TSolid_* FasteningDrawing::Grund(cad::TCAD_EntityList& list, const std::array<TPoint3D, 4>& ecken,
                                      const TPoint3D& versatz, const TPoint3D& normale, int16_t farbe) {
  std::array<TPoint3D, 4> p;
  for (size_t i = 0; i < 4; ++i) p[i] = ToOcs(normale, Add(ecken[i], versatz));
  cad::TSolid_* s = list.AddSolid(1, 1, 0, p[0], p[1], p[2], p[3], normale, 0);
  if (s != nullptr) {
    s->SetColIndex(farbe);
    s->EnableLightning(false);
  }
  return s;
}

cad::TCAD_EntityList* FasteningDrawing::Editflaeche(const std::array<TPoint3D, 4>& ecken, const TPoint3D& versatz,
                                                    const TPoint3D& normale) {
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Masskette_Editflaeche", 0, false);
  Grund(*list, ecken, versatz, normale, 255);
  return list;
}

void FasteningDrawing::Rahmen(cad::TCAD_EntityList& list, const std::array<TPoint3D, 4>& ecken) {
  for (size_t i = 0; i < 4; ++i)
    list.AddLine(1, 1, 0, kNormalePlan, 0, ecken[i], ecken[(i + 1) % 4])->EnableLightning(false);
}

void FasteningDrawing::ZeichneMasstext(const Kette& k, const std::u16string& wertText) {
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Masskette", k.id, true);
  const std::u16string text = u"\\fArial|b1; " + wertText + u" ";
  double w = TextWinkel(k);
  uint8_t anhang = w >= 0 ? 5 : 4;
  // Flat in the plan, or in the 3D view facing the viewer.
  TPoint3D normale = kNormalePlan;
  if (ZumBetrachterGewandt(normale, w)) anhang = 5;
  Aufrichten(normale, w, anhang);
  const TPoint3D t = ToOcs(normale, k.t);
  cad::TMText_* m = list->AddMText(1, 1, 0, normale, 0, w, t, t, text, u"", k.texthoehe, 1, 0, 0, 0, 0, anhang, 0, 0);
  if (m != nullptr) m->EnableLightning(false);
  cad::TMText_* maske =
      list->AddMText(1, 1, 1, normale, 0, 0, t, t, text, u"", k.texthoehe, 1, 0, 0, 0, 0, anhang, 0, 0);
  if (maske == nullptr) return;
  maske->ForceRebuildExtents();
  const std::vector<TPoint3D>& e = maske->ExtentPoints();
  if (e.size() != 4) return;
  // The unturned box in the text's plane, 7 wider above and below, turned
  // with the text about its point.
  std::array<TPoint3D, 4> ecken{};
  const double oben[4] = {7, -7, -7, 7};
  for (size_t i = 0; i < 4; ++i) {
    TPoint3D o;
    geo::WcsToOcs(normale, e[i], o);
    o = Dreh(t, Add(o, {0, oben[i], 0}), w);
    geo::OcsToWcs(normale, o, ecken[i]);
  }
  Rahmen(*list, ecken);
  cad::TCAD_EntityList* flaeche = Editflaeche(ecken, Mul(normale, -0.5), normale);
  if (m != nullptr) MerkeKettentext(k, *m, *list, *flaeche, ecken);
}

void FasteningDrawing::ZeichneMasstextVertikal(const Kette& k, const std::u16string& wertText, int32_t textdrehung) {
  cad::TCAD_EntityList* list = NeueKonstruktion(u"Masskette", k.id, true);
  const std::u16string text = u"\\fArial|b1; " + wertText + u" ";
  double w = textdrehung + TextWinkel(k);
  TPoint3D t = k.t;
  uint8_t anhang;
  if (textdrehung != 0) {
    t.x += 15;
    anhang = 7;
  } else {
    anhang = w >= 0 ? 5 : 4;
  }
  Aufrichten(kNormaleVorn, w, anhang);
  const TPoint3D start = ToOcs(kNormaleVorn, Add(t, {0, -1, 0}));
  cad::TMText_* m =
      list->AddMText(1, 1, 0, kNormaleVorn, 0, w, start, start, text, u"", k.texthoehe, 1, 0, 0, 0, 0, anhang, 0, 0);
  if (m == nullptr) return;
  m->EnableLightning(false);
  m->ForceRebuildExtents();
  const std::vector<TPoint3D>& e = m->ExtentPoints();
  if (e.size() != 4) return;
  const std::array<TPoint3D, 4> ecken{Add(e[0], {-7, 0, 7}), Add(e[1], {-7, 0, -7}), Add(e[2], {7, 0, -7}),
                                      Add(e[3], {7, 0, 7})};
  Rahmen(*list, ecken);
  cad::TCAD_EntityList* flaeche = Editflaeche(ecken, {0, 0.5, 0}, kNormaleVorn);
  MerkeKettentext(k, *m, *list, *flaeche, ecken);
}

void FasteningDrawing::MerkeKettentext(const Kette& k, cad::TMText_& text, cad::TCAD_EntityList& list,
                                       cad::TCAD_EntityList& flaeche, const std::array<TPoint3D, 4>& rahmen) {
  // It moves with its list (text and frame) and its face, half a millimetre
  // behind it, and labels its dimension line.
  FBeschriftungen.push_back({TBeschriftungArt::Kette,
                             k.id,
                             &text,
                             &list,
                             {},
                             {&list, &flaeche},
                             {k.a2, k.b2},
                             std::vector<TPoint3D>(rahmen.begin(), rahmen.end()),
                             0.5});
}

void FasteningDrawing::ZeichneMasskette(int32_t id, const TPoint3D& a, const TPoint3D& b, double wert, double abstand,
                                        int32_t winkel, double ueberstandA, double ueberstandB, int32_t texthoehe) {
  Kette k;
  if (!KetteAufbauen(k, id, a, b, wert, abstand, winkel, ueberstandA, ueberstandB, texthoehe)) return;
  bool nicht = false;
  const std::u16string text = Masstext(id, wert, geo::Distance3D(a, b), nicht, FFormat);
  if (nicht) FLegendeSichtbar = true;
  ZeichneMasstext(k, text);
  KetteLinienUndPfeile(k);
}

void FasteningDrawing::ZeichneMassketteVertikal(int32_t id, const TPoint3D& a, const TPoint3D& b, double wert,
                                                double abstand, int32_t winkel, double ueberstandA, double ueberstandB,
                                                int32_t texthoehe, int32_t textdrehung) {
  Kette k;
  if (!KetteAufbauen(k, id, a, b, wert, abstand, winkel, ueberstandA, ueberstandB, texthoehe)) return;
  bool nicht = false;
  const std::u16string text = Masstext(id, wert, geo::Distance3D(a, b), nicht, FFormat);
  if (nicht) FLegendeSichtbar = true;
  ZeichneMasstextVertikal(k, text, textdrehung);
  KetteLinienUndPfeile(k);
}

// ---- load symbols ---------------------------------------------------------

void FasteningDrawing::ZeichneKraftpfeil(cad::TCAD_EntityList& list, const TPoint3D& p, const TPoint3D& richtung,
                                         double wert) {
  TPoint3D start = p, r = richtung;
  if (!(wert >= 0)) {
    start = Add(p, Mul(richtung, 75));
    r = Mul(richtung, -1);
  }
  if (cad::TArrow_* a = list.AddArrow(1, 1, 0, r, 32, 3, 8, 16, 59, ToOcs(r, start))) a->EnableLightning(false);
}

cad::TRoundArrow_* FasteningDrawing::ZeichneMomentpfeil(cad::TCAD_EntityList& list, const TPoint3D& p,
                                                        const TPoint3D& achse, double wert) {
  const TPoint3D ax = wert < 0 ? Mul(achse, -1) : achse;
  cad::TRoundArrow_* a = list.AddRoundArrow(1, 1, 0, ax, 48, -45, 225, 24, 1.75, 4.6, 16, ToOcs(ax, p));
  if (a != nullptr) a->EnableLightning(false);
  return a;
}

void FasteningDrawing::ZeichneLastText(cad::TCAD_EntityList& list, int32_t id, const TPoint3D& p, const TPoint3D& ebene,
                                       uint8_t anhang, double drehung, const std::u16string& text,
                                       const std::vector<TPoint3D>& ziel) {
  TPoint3D normale = ebene;
  ZumBetrachterGewandt(normale, drehung);
  const TPoint3D q = ToOcs(normale, p);
  Aufrichten(normale, drehung, anhang);
  cad::TMText_* m =
      list.AddMText(1, 1, 0, normale, 0, drehung, q, q, text, u"", Texthoehe(32), 1, 0, 0, 0, 0, anhang, 0, 0);
  if (m == nullptr) return;
  m->EnableLightning(false);
  FBeschriftungen.push_back({TBeschriftungArt::Last, id, m, &list, {}, {}, ziel, {}, 0});
  if (FDoc.CurrentColIndex != kFarbeLastVeraenderlich) return;
  // The light-blue label of a variable load on its dark face, 4 mm around
  // the text's box and a fifth of the text's height (at least 5 mm) behind
  // it, away from the viewer: half a millimetre was within the depth
  // buffer's step in the perspective, and the face covered the bold digits.
  m->ForceRebuildExtents();
  const std::vector<TPoint3D>& e = m->ExtentPoints();
  if (e.size() != 4) return;
  TPoint3D mitte{0, 0, 0};
  for (const TPoint3D& x : e) mitte = Add(mitte, Mul(x, 0.25));
  const auto rand = [&](double d, double n) { return std::fabs(n) > 0.5 ? 0.0 : (d < 0 ? -4.0 : 4.0); };
  std::array<TPoint3D, 4> ecken;
  for (size_t i = 0; i < 4; ++i) {
    const TPoint3D d = geo::VectorSubtract(e[i], mitte);
    ecken[i] = Add(e[i], {rand(d.x, normale.x), rand(d.y, normale.y), rand(d.z, normale.z)});
  }
  const double tiefe = std::max(5.0, Texthoehe(32) / 5);
  FBeschriftungen.back().flaecheHinten = tiefe;
  if (cad::TSolid_* s = Grund(list, ecken, Mul(normale, -tiefe), normale, kFarbeLastVeraenderlichGrund))
    FBeschriftungen.back().mit.push_back(s);
}

namespace {

enum class Ebene { Ansicht, Plan, VornHinten };
enum Sicht : uint8_t { sAlle, sPlan, sNichtOben, s3DVorn };

struct LastZeile {
  const char16_t* name;
  int32_t id;
  Sicht sicht;
  bool moment;
  TPoint3D richtung;
  // Points relative to (px + fx·hx, py + fy·hy): offsets and the factors.
  TPoint3D symbol;
  double symFx, symFy;
  TPoint3D label;
  double labFx, labFy;
  Ebene ebene;
  uint8_t anhang1, anhang2;  // second: the back label of a front/back pair
  double drehung;
};

constexpr TPoint3D X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// Design loads.
const LastZeile kBemessung[] = {
    {u"Last_Vxd", kIdLastVxD, sAlle, false, X, {275, 0, 25}, 1, 0, {305, -40, 25}, 1, 0, Ebene::Ansicht, 4, 0, -90},
    {u"Last_Vyd", kIdLastVyD, sPlan, false, Y, {0, -350, 25}, 0, -1, {-40, -320, 25}, 0, -1, Ebene::Plan, 6, 0, 0},
    {u"Last_Nd", kIdLastND, sNichtOben, false, Z, {0, 0, 325}, 0, 0, {-40, 0, 355}, 0, 0, Ebene::VornHinten, 6, 4, 0},
    {u"Last_Mxd", kIdLastMxD, sAlle, true, X, {225, 0, 25}, 1, 0, {225, -40, 25}, 1, 0, Ebene::Ansicht, 7, 0, -90},
    {u"Last_Myd", kIdLastMyD, sPlan, true, Y, {0, -225, 25}, 0, -1, {-40, -225, 25}, 0, -1, Ebene::Plan, 3, 0, 0},
    {u"Last_Mzd", kIdLastMzD, s3DVorn, true, Z, {0, 0, 275}, 0, 0, {-40, 0, 275}, 0, 0, Ebene::VornHinten, 9, 7, 0},
};

// Characteristic loads, permanent then variable.
const LastZeile kCharakteristisch[] = {
    {u"Last_Vxg", kIdLastVxG, sAlle, false, X, {300, -15, 25}, 1, 0, {330, -40, 25}, 1, 0, Ebene::Ansicht, 4, 0, -90},
    {u"Last_Vyg", kIdLastVyG, sPlan, false, Y, {-15, -375, 25}, 0, -1, {-40, -345, 25}, 0, -1, Ebene::Plan, 6, 0, 0},
    {u"Last_Ng", kIdLastNG, sNichtOben, false, Z, {-15, 0, 350}, 0, 0, {-40, 0, 380}, 0, 0, Ebene::VornHinten, 6, 4, 0},
    {u"Last_Mxg", kIdLastMxG, sAlle, true, X, {260, 0, 25}, 1, 0, {260, -40, 25}, 1, 0, Ebene::Ansicht, 7, 0, -90},
    {u"Last_Myg", kIdLastMyG, sPlan, true, Y, {0, -260, 25}, 0, -1, {-40, -260, 25}, 0, -1, Ebene::Plan, 3, 0, 0},
    {u"Last_Mzg", kIdLastMzG, sNichtOben, true, Z, {0, 0, 310}, 0, 0, {-40, 0, 310}, 0, 0, Ebene::VornHinten, 9, 7, 0},
    {u"Last_Vxq", kIdLastVxQ, sAlle, false, X, {300, 15, 25}, 1, 0, {330, 40, 25}, 1, 0, Ebene::Ansicht, 6, 0, -90},
    {u"Last_Vyq", kIdLastVyQ, sPlan, false, Y, {15, -375, 25}, 0, -1, {40, -345, 25}, 0, -1, Ebene::Plan, 4, 0, 0},
    {u"Last_Nq", kIdLastNQ, sNichtOben, false, Z, {15, 0, 350}, 0, 0, {40, 0, 380}, 0, 0, Ebene::VornHinten, 4, 6, 0},
    {u"Last_Mxq", kIdLastMxQ, sAlle, true, X, {200, 0, 25}, 1, 0, {200, -40, 25}, 1, 0, Ebene::Ansicht, 7, 0, -90},
    {u"Last_Myq", kIdLastMyQ, sPlan, true, Y, {0, -200, 25}, 0, -1, {-40, -200, 25}, 0, -1, Ebene::Plan, 3, 0, 0},
    {u"Last_Mzq", kIdLastMzQ, sNichtOben, true, Z, {0, 0, 250}, 0, 0, {-40, 0, 250}, 0, 0, Ebene::VornHinten, 9, 7, 0},
};

bool InAnsicht(Sicht s, TGrafikAnsicht a) {
  switch (s) {
    case sAlle: return true;
    case sPlan: return IstPlan(a);
    case sNichtOben: return a != TGrafikAnsicht::gaOben;
    case s3DVorn: return a == TGrafikAnsicht::ga3D || a == TGrafikAnsicht::gaVorn;
  }
  return false;
}

}  // namespace

bool FasteningDrawing::Editierbar(int32_t id) const {
  if (id == kIdPlattenDicke) return !Aktuell().BerechneAnkerplattenDicke();
  return (id >= kIdRandOben && id <= kIdAchsAbstandY) || (id >= kIdLastVxD && id <= kIdLastMzQ);
}

namespace {
bool IstMoment(int32_t id) {
  const int32_t k = id < kIdLastVxD ? -1 : (id - kIdLastVxD) % 6;
  return k >= 3;
}
}  // namespace

std::u16string FasteningDrawing::Einheit(int32_t id) {
  if (id >= kIdRandOben && id <= kIdAchsAbstandY) return u"mm";
  if (id >= kIdLastVxD && id <= kIdLastMzQ) return IstMoment(id) ? u"kNm" : u"kN";
  return u"";
}

double FasteningDrawing::AnzeigeWert(const design::DesignSnapshot& w, int32_t id) {
  switch (id) {
    case kIdRandOben: return w.RandAbstandOben();
    case kIdRandUnten: return w.RandAbstandUnten();
    case kIdRandLinks: return w.RandAbstandLinks();
    case kIdRandRechts: return w.RandAbstandRechts();
    case kIdBetondicke: return w.Betondicke();
    case kIdPlattenBreite: return w.AnkerplattenBreite();
    case kIdPlattenLaenge: return w.AnkerplattenLaenge();
    case kIdPlattenDicke: return w.AnkerplattenDicke();
    case kIdAchsAbstandX: return w.AchsAbstandX();
    case kIdAchsAbstandY: return w.AchsAbstandY();
    default: break;
  }
  if (id < kIdLastVxD || id > kIdLastMzQ) return std::nan("");
  return LastWert(w, id) / (IstMoment(id) ? 1000000.0 : 1000.0);
}

double FasteningDrawing::LastWert(const design::DesignSnapshot& w, int32_t id) {
  switch (id) {
    case kIdLastVxD: return w.LastVx_d();
    case kIdLastVyD: return w.LastVy_d();
    case kIdLastND: return w.LastN_d();
    case kIdLastMxD: return w.LastMx_d();
    case kIdLastMyD: return w.LastMy_d();
    case kIdLastMzD: return w.LastMz_d();
    case kIdLastVxG: return w.LastVx_g();
    case kIdLastVyG: return w.LastVy_g();
    case kIdLastNG: return w.LastN_g();
    case kIdLastMxG: return w.LastMx_g();
    case kIdLastMyG: return w.LastMy_g();
    case kIdLastMzG: return w.LastMz_g();
    case kIdLastVxQ: return w.LastVx_q();
    case kIdLastVyQ: return w.LastVy_q();
    case kIdLastNQ: return w.LastN_q();
    case kIdLastMxQ: return w.LastMx_q();
    case kIdLastMyQ: return w.LastMy_q();
    case kIdLastMzQ: return w.LastMz_q();
    default: return 0;
  }
}

namespace {

// The box of a node's entities (all levels below it); false when it has none.
bool Ausdehnung(cad::TUniversalCADObject* node, TPoint3D& emin, TPoint3D& emax) {
  if (node == nullptr) return false;
  emax = cad::kExtentsResetMax;
  emin = cad::kExtentsResetMin;
  node->UpdateLimits(emax, emin, true);
  return emin.x <= emax.x && emin.z <= emax.z;
}

// Labels and arrows stay this far (mm) from the member and its chains.
constexpr double kLastAbstand = 20;

}  // namespace

void FasteningDrawing::ZeichneLasten() {
  ZeichneLastsymbole(0);
  if (IstPlan(FGrafikAnsicht)) return;
  // In the front and side views the symbols beside the plate (+x) stand
  // over the member's side, and their labels run downwards: where the
  // member, its depth chain or its edge reaches them, they all move out
  // beyond it, so that no label lies on the member or on a chain.
  cad::TUniversalCADList* tree = FDoc.FloorList();
  TPoint3D bmin, bmax;
  if (tree == nullptr || !Ausdehnung(tree->SearchObjectByName(u"Gruppe_Beton", false, false), bmin, bmax)) return;
  const bool charakteristisch = FWerte.LastArt() == design::laCharakteristisch;
  double links = std::numeric_limits<double>::infinity();
  bool beruehrt = false;
  for (const LastZeile& z :
       charakteristisch ? std::span<const LastZeile>(kCharakteristisch) : std::span<const LastZeile>(kBemessung)) {
    if (z.symFx != 1 || !InAnsicht(z.sicht, FGrafikAnsicht)) continue;
    TPoint3D smin, smax;
    if (!Ausdehnung(tree->SearchObjectByID(z.id, false), smin, smax)) continue;
    links = std::min(links, smin.x);
    beruehrt = beruehrt || (smin.x < bmax.x + kLastAbstand && smax.x > bmin.x - kLastAbstand &&
                            smin.z < bmax.z + kLastAbstand && smax.z > bmin.z - kLastAbstand);
  }
  if (beruehrt && std::isfinite(links)) ZeichneLastsymbole(bmax.x + kLastAbstand - links);
}

void FasteningDrawing::ZeichneLastsymbole(double versatzX) {
  // The group is emptied: its labels go with it.
  std::erase_if(FBeschriftungen, [](const TBeschriftung& b) { return b.art == TBeschriftungArt::Last; });
  Gruppe(u"Gruppe_Lasten");
  const double px = FWerte.ProfilPositionX(), py = FWerte.ProfilPositionY();
  const double hx = FWerte.AnkerplattenBreite() / 2, hy = FWerte.AnkerplattenLaenge() / 2;
  const bool charakteristisch = FWerte.LastArt() == design::laCharakteristisch;
  FDoc.CurrentColIndex = 7;
  auto zeile = [&](const LastZeile& z) {
    if (!InAnsicht(z.sicht, FGrafikAnsicht)) return;
    const double wert = LastWert(z.id);
    FDoc.CurrentColIndex = (charakteristisch && z.id >= kIdLastVxQ) ? 161 : 7;
    cad::TCAD_EntityList* list = NeueKonstruktion(z.name, z.id, true);
    const TPoint3D basis{px + (z.symFx == 1 ? versatzX : 0), py, 0};
    const TPoint3D sp = Add(basis, {z.symbol.x + z.symFx * hx, z.symbol.y + z.symFy * hy, z.symbol.z});
    TPoint3D lp = Add(basis, {z.label.x + z.labFx * hx, z.label.y + z.labFy * hy, z.label.z});
    std::u16string text;
    // What the label labels: the force's arrow, the moment's circular arrow.
    std::vector<TPoint3D> ziel;
    if (z.moment) {
      if (cad::TRoundArrow_* a = ZeichneMomentpfeil(*list, sp, z.richtung, wert))
        for (double w = a->SchaftStartAngle(); w <= a->SchaftEndAngle(); w += 15) {
          const double bogen = w * std::numbers::pi / 180;
          ziel.push_back(
              geo::TransformPoint({a->Radius() * std::cos(bogen), a->Radius() * std::sin(bogen), 0}, a->GetOCS_WCS()));
        }
      text = u"\\fArial|b1;" + ZahlText(std::fabs(wert) / 1000000, TZahlForm::Last, FFormat) + u" \\fKartika|b0;kNm";
    } else {
      ZeichneKraftpfeil(*list, sp, z.richtung, wert);
      ziel = {sp, Add(sp, Mul(z.richtung, 75))};
      text = u"\\fArial|b1;" + ZahlText(std::fabs(wert) / 1000, TZahlForm::Last, FFormat) + u" \\fKartika|b0;kN";
    }
    switch (z.ebene) {
      case Ebene::Plan: ZeichneLastText(*list, z.id, lp, kNormalePlan, z.anhang1, z.drehung, text, ziel); break;
      case Ebene::VornHinten: {
        // Written once for the front and once for the back; where the view
        // is known, only the one that faces it (the other reads mirrored),
        // and in the 3D view once, facing the viewer.
        if (ZumBetrachter(kNormaleVorn))
          ZeichneLastText(*list, z.id, lp, kNormaleVorn, z.anhang1, z.drehung, text, ziel);
        TPoint3D gewandt;
        double w = 0;
        if (ZumBetrachter(kNormaleHinten) && !ZumBetrachterGewandt(gewandt, w))
          ZeichneLastText(*list, z.id, lp, kNormaleHinten, z.anhang2, z.drehung, text, ziel);
        break;
      }
      case Ebene::Ansicht: {
        const TPoint3D normale = BlickNormale(FGrafikAnsicht);
        if (!IstPlan(FGrafikAnsicht)) {
          // Below the symbol; a force label that runs upwards from its point
          // (attached middle right) starts above the arrow instead, so that
          // it neither crosses the arrow nor joins the label of the
          // permanent load below it (in these views both arrows coincide).
          const bool aufwaerts = !z.moment && z.anhang1 == 6;
          lp = Add(lp, z.moment ? TPoint3D{0, 0, -50} : TPoint3D{10, 0, aufwaerts ? 15.0 : -50.0});
        }
        uint8_t anhang = z.anhang1;
        TPoint3D gewandt;
        double w = 0;
        if (ZumBetrachterGewandt(gewandt, w)) {
          // Facing the viewer, the labels beside the plate read across the
          // symbols' row: the forces' to the right of their points, the
          // moments' to the left; one of each kind above, the other below.
          switch (z.id) {
            case kIdLastVxD:
            case kIdLastVxG: anhang = 1; break;
            case kIdLastVxQ: anhang = 7; break;
            case kIdLastMxD:
            case kIdLastMxG: anhang = 9; break;
            case kIdLastMxQ: anhang = 3; break;
            default: break;
          }
        }
        ZeichneLastText(*list, z.id, lp, normale, anhang, z.drehung, text, ziel);
        break;
      }
    }
  };
  if (charakteristisch)
    for (const LastZeile& z : kCharakteristisch) zeile(z);
  else
    for (const LastZeile& z : kBemessung) zeile(z);
  FDoc.CurrentColIndex = 255;
}

// ---- texts kept apart -------------------------------------------------------

namespace {

struct P2 {
  double x = 0, y = 0;
};
using Umriss = std::vector<P2>;

// The convex hull of points (a segment or a point stays as it is).
Umriss Huelle(std::vector<P2> pts) {
  std::sort(pts.begin(), pts.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  const auto kreuz = [](const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  Umriss h(2 * pts.size());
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

// Whether two convex outlines come closer than `abstand` (separating axes:
// the normals of both outlines' edges).
bool Nahe(const Umriss& a, const Umriss& b, double abstand) {
  if (a.empty() || b.empty()) return false;
  const auto trennt = [&](const Umriss& v) {
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
      const P2& p = v[i];
      const P2& q = v[(i + 1) % n];
      double nx = q.y - p.y, ny = p.x - q.x;
      const double l = std::hypot(nx, ny);
      if (!(l > 0)) continue;
      nx /= l;
      ny /= l;
      double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
      for (const P2& s : a) {
        amin = std::min(amin, s.x * nx + s.y * ny);
        amax = std::max(amax, s.x * nx + s.y * ny);
      }
      for (const P2& s : b) {
        bmin = std::min(bmin, s.x * nx + s.y * ny);
        bmax = std::max(bmax, s.x * nx + s.y * ny);
      }
      if (amax + abstand <= bmin || bmax + abstand <= amin) return true;
    }
    return false;
  };
  return !trennt(a) && !trennt(b);
}

// The distance between two convex outlines (0 where they overlap).
double Abstand(const Umriss& a, const Umriss& b) {
  if (a.empty() || b.empty()) return std::numeric_limits<double>::infinity();
  if (Nahe(a, b, 0)) return 0;
  const auto punktStrecke = [](const P2& p, const P2& s, const P2& t) {
    const double dx = t.x - s.x, dy = t.y - s.y, l = dx * dx + dy * dy;
    const double f = l > 0 ? std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / l, 0.0, 1.0) : 0;
    return std::hypot(p.x - s.x - f * dx, p.y - s.y - f * dy);
  };
  double best = std::numeric_limits<double>::infinity();
  for (const auto& [u, v] : {std::pair{&a, &b}, std::pair{&b, &a}})
    for (const P2& p : *u)
      for (size_t i = 0; i < v->size(); ++i) best = std::min(best, punktStrecke(p, (*v)[i], (*v)[(i + 1) % v->size()]));
  return best;
}

Umriss Verschoben(const Umriss& u, double dx, double dy) {
  Umriss r = u;
  for (P2& p : r) {
    p.x += dx;
    p.y += dy;
  }
  return r;
}

// Something drawn that may stand in front of a text: a line (the segment
// a..b) or a body's or an arrow's box (corners a and b).
struct Verdecker {
  bool strecke;
  TPoint3D a, b;
  Umriss umriss;                    // as seen
  const void* leiterVon = nullptr;  // the text whose leader it is
};

// A quadrilateral (a text's box or frame) with the view's line of sight at
// each corner (a unit vector towards the viewer) and the plane it lies in
// (its normal towards the viewer).
struct Sichtfeld {
  std::array<TPoint3D, 4> ecke, blick;
  TPoint3D mitte, normale;
  // The planes through each edge and its lines of sight (normals inwards):
  // what lies inside all four the viewer sees within the quadrilateral.
  std::array<TPoint3D, 4> seite;
};

bool Innen(const Sichtfeld& f, const TPoint3D& x) {
  for (size_t i = 0; i < 4; ++i)
    if (geo::DotProduct(f.seite[i], Sub(x, f.ecke[i])) < -1e-9) return false;
  return true;
}

// The part of the segment a..b inside the field: its two ends as
// parameters along it; false when it misses the field.
bool Kappen(const Sichtfeld& f, const TPoint3D& a, const TPoint3D& b, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const TPoint3D d = Sub(b, a);
  for (size_t i = 0; i < 4; ++i) {
    const double f0 = geo::DotProduct(f.seite[i], Sub(a, f.ecke[i])), fd = geo::DotProduct(f.seite[i], d);
    if (std::fabs(fd) < 1e-15) {
      if (f0 < 0) return false;
      continue;
    }
    const double t = -f0 / fd;
    if (fd > 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

// Where the ray p + t·r (0 <= t <= tmax) runs through the box lo..hi.
bool Durch(const TPoint3D& p, const TPoint3D& r, double tmax, const TPoint3D& lo, const TPoint3D& hi, double& ein,
           double& aus) {
  ein = 0;
  aus = tmax;
  const double pp[3] = {p.x, p.y, p.z}, rr[3] = {r.x, r.y, r.z};
  const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(rr[i]) < 1e-12) {
      if (pp[i] < l[i] || pp[i] > h[i]) return false;
      continue;
    }
    double t0 = (l[i] - pp[i]) / rr[i], t1 = (h[i] - pp[i]) / rr[i];
    if (t0 > t1) std::swap(t0, t1);
    ein = std::max(ein, t0);
    aus = std::min(aus, t1);
    if (ein > aus) return false;
  }
  return true;
}

// How far (mm, along the field's normal) the nearest part of `v` that the
// viewer sees within the field stands in front of the field's plane; -inf
// when no part of it is seen there.
double Vorn(const Sichtfeld& f, const Verdecker& v) {
  double best = -std::numeric_limits<double>::infinity();
  const auto nimm = [&](const TPoint3D& x) { best = std::max(best, geo::DotProduct(f.normale, Sub(x, f.mitte))); };
  const auto strecke = [&](const TPoint3D& a, const TPoint3D& b) {
    double t0 = 0, t1 = 0;
    if (!Kappen(f, a, b, t0, t1)) return;
    const TPoint3D d = Sub(b, a);
    nimm(Add(a, Mul(d, t0)));
    nimm(Add(a, Mul(d, t1)));
  };
  if (v.strecke) {
    strecke(v.a, v.b);
    return best;
  }
  // A box: the most forward point of its part inside the field is a corner
  // inside, an end of an edge cut by the field, or where a corner's line of
  // sight enters or leaves the box.
  std::array<TPoint3D, 8> k;
  for (int c = 0; c < 8; ++c)
    k[static_cast<size_t>(c)] = {(c & 1) ? v.b.x : v.a.x, (c & 2) ? v.b.y : v.a.y, (c & 4) ? v.b.z : v.a.z};
  for (const TPoint3D& x : k)
    if (Innen(f, x)) nimm(x);
  for (int c = 0; c < 8; ++c)
    for (int bit : {1, 2, 4})
      if ((c & bit) == 0) strecke(k[static_cast<size_t>(c)], k[static_cast<size_t>(c | bit)]);
  for (size_t i = 0; i < 4; ++i) {
    double ein = 0, aus = 0;
    if (Durch(f.ecke[i], f.blick[i], 1e7, v.a, v.b, ein, aus)) {
      nimm(Add(f.ecke[i], Mul(f.blick[i], ein)));
      nimm(Add(f.ecke[i], Mul(f.blick[i], aus)));
    }
  }
  return best;
}

// The point of the segment a..b nearest to p.
TPoint3D Naechster(const TPoint3D& a, const TPoint3D& b, const TPoint3D& p) {
  const TPoint3D d = Sub(b, a);
  const double l = geo::DotProduct(d, d);
  if (!(l > 0)) return a;
  return Add(a, Mul(d, std::clamp(geo::DotProduct(Sub(p, a), d) / l, 0.0, 1.0)));
}

}  // namespace

bool HuellenNahe(const std::vector<std::array<double, 2>>& a, const std::vector<std::array<double, 2>>& b,
                 double abstand) {
  const auto umriss = [](const std::vector<std::array<double, 2>>& v) {
    std::vector<P2> p;
    for (const auto& q : v) p.push_back({q[0], q[1]});
    return Huelle(std::move(p));
  };
  return Nahe(umriss(a), umriss(b), abstand);
}

void FasteningDrawing::Entwirren() {
  TPoint3D probe;
  if (FBeschriftungen.empty() || !Bildrichtung({1, 0, 0}, probe)) return;
  // Where the view has its size, its picture as it projects (perspective
  // included, in pixels); else the view's turn alone (mm).
  const cad::TCadViewCore& view = *FDoc.View();
  const int breite = view.ViewerWidth(), hoehe = view.ViewerHeight();
  const bool projektion = breite > 0 && hoehe > 0;
  const cad::GLMatrix16 mvp = projektion ? view.ModelViewProjection() : cad::GLMatrix16{};
  const geo::Matrix ocs = view.GetCurrentOCS();
  const auto bild = [&](const TPoint3D& p) {
    if (projektion) {
      const auto ndc = cad::TransformGL(mvp, geo::TransformPointAffine(p, ocs));
      return P2{(ndc[0] + 1) / 2 * breite, (ndc[1] + 1) / 2 * hoehe};
    }
    TPoint3D s;
    Bildrichtung(p, s);
    return P2{s.x, s.y};
  };
  // The line of sight at a point: a unit vector towards the viewer (to the
  // eye in the perspective), in the drawing's coordinates.
  TPoint3D ex, ey, ez;
  Bildrichtung({1, 0, 0}, ex);
  Bildrichtung({0, 1, 0}, ey);
  Bildrichtung({0, 0, 1}, ez);
  const TPoint3D parallel = geo::VectorNormalize({ex.z, ey.z, ez.z});
  const auto blick = [&](const TPoint3D& p) {
    if (!projektion) return parallel;
    const P2 q = bild(p);
    TPoint3D nah, fern, n;
    view.ScreenRay(q.x, hoehe - q.y, nah, fern);
    geo::InverseTransformPoint(ocs, nah, n);
    const TPoint3D d = Sub(n, p);
    const double l = geo::VectorLength(d);
    return l > 1e-9 && std::isfinite(l) ? Mul(d, 1 / l) : parallel;
  };
  const auto huelle = [&](const std::vector<TPoint3D>& pts) {
    std::vector<P2> b;
    for (const TPoint3D& q : pts) b.push_back(bild(q));
    return Huelle(std::move(b));
  };
  const auto kastenEcken = [](const TPoint3D& emin, const TPoint3D& emax) {
    std::vector<TPoint3D> k;
    for (int c = 0; c < 8; ++c)
      k.push_back({(c & 1) ? emax.x : emin.x, (c & 2) ? emax.y : emin.y, (c & 4) ? emax.z : emin.z});
    return k;
  };
  const auto kasten = [&](cad::TCAD_Entity& e) {
    TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
    if (!e.max_min_extents(emax, emin) || !(emin.x <= emax.x)) return Umriss{};
    return huelle(kastenEcken(emin, emax));
  };
  // What stays where it is: the chains' lines and arrow heads, the loads'
  // arrows and the axis cross; and what may stand in front of a text: the
  // bodies, the lines and the arrows.
  struct Hindernis {
    int32_t id;
    bool linie;  // a chain's line (not a leader)
    Umriss umriss;
  };
  std::vector<Hindernis> fest;
  std::vector<Verdecker> verdecker;
  const auto sammle = [&](auto& selbst, cad::TUniversalCADList* l) -> void {
    if (l == nullptr) return;
    for (int32_t i = 0; i < l->Count(); ++i) {
      cad::TUniversalCADObject* c = l->Items(i);
      if (c == nullptr) continue;
      cad::TCAD_EntityList* list = c->Entities();
      const std::u16string& name = c->Name();
      const bool kette = name == u"Masskette_";
      const bool last = c->ID() >= kIdLastVxD && c->ID() <= kIdLastMzQ;
      const bool achsen = name == u"Koordinatensystem";
      const bool koerper = name == u"Beton" || name == u"Ankerplatte" || name == u"Profil" || name == u"Duebel";
      if (list != nullptr) {
        for (int32_t k = 0; k < list->Count(); ++k) {
          cad::TCAD_Entity* e = list->GetEntity(k);
          if (e == nullptr || !e->Visibility()) continue;
          const bool pfeil =
              dynamic_cast<cad::TArrow_*>(e) != nullptr || dynamic_cast<cad::TRoundArrow_*>(e) != nullptr;
          if (auto* linie = dynamic_cast<cad::TLine_*>(e); linie != nullptr && kette) {
            Umriss u = Huelle({bild(linie->P1()), bild(linie->P2())});
            fest.push_back({c->ID(), true, u});
            verdecker.push_back({true, linie->P1(), linie->P2(), std::move(u)});
          } else if (pfeil && (kette || last || achsen)) {
            fest.push_back({c->ID(), false, kasten(*e)});
          } else if (auto* t = dynamic_cast<cad::TMText_*>(e); t != nullptr && achsen) {
            fest.push_back({0, false, kasten(*t)});
          }
          if ((koerper || pfeil || achsen) && dynamic_cast<cad::TMText_*>(e) == nullptr) {
            TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
            if (e->max_min_extents(emax, emin) && emin.x <= emax.x)
              verdecker.push_back({false, emin, emax, huelle(kastenEcken(emin, emax))});
          }
        }
      }
      selbst(selbst, c->ChildList());
    }
  };
  sammle(sammle, FDoc.FloorList());

  // The step towards the viewer after which nothing else drawn (what
  // `verdecker` holds, but the leaders of `eigner`) stands in front of any
  // part of the quadrilateral q, a text's box or face in the plane of
  // `normale`, nor within `rand` mm behind it.
  const auto nachVorn = [&](const std::array<TPoint3D, 4>& q, const TPoint3D& normale, double rand,
                            const TBeschriftung* eigner) {
    TPoint3D gesamt{0, 0, 0};
    for (int runde = 0; runde < 6; ++runde) {
      Sichtfeld f;
      f.mitte = {0, 0, 0};
      for (size_t i = 0; i < 4; ++i) {
        f.ecke[i] = Add(q[i], gesamt);
        f.blick[i] = blick(f.ecke[i]);
        f.mitte = Add(f.mitte, Mul(f.ecke[i], 0.25));
      }
      const TPoint3D zumBetrachter = blick(f.mitte);
      f.normale = geo::VectorNormalize(normale);
      if (geo::DotProduct(f.normale, zumBetrachter) < 0) f.normale = Mul(f.normale, -1);
      const double schraeg = geo::DotProduct(f.normale, zumBetrachter);
      // Seen edge-on, a text shows nothing to keep in front.
      if (!(schraeg > 0.05)) break;
      for (size_t i = 0; i < 4; ++i) {
        TPoint3D s = geo::CrossProduct(Sub(f.ecke[(i + 1) % 4], f.ecke[i]), f.blick[i]);
        if (geo::DotProduct(s, Sub(f.mitte, f.ecke[i])) < 0) s = Mul(s, -1);
        f.seite[i] = s;
      }
      std::vector<P2> feld;
      for (const TPoint3D& e : f.ecke) feld.push_back(bild(e));
      const Umriss feldUmriss = Huelle(std::move(feld));
      double vorn = -std::numeric_limits<double>::infinity();
      for (const Verdecker& v : verdecker) {
        if (v.leiterVon != nullptr && v.leiterVon == eigner) continue;
        if (!Nahe(feldUmriss, v.umriss, 1)) continue;
        vorn = std::max(vorn, Vorn(f, v));
      }
      if (!(vorn > -rand)) break;
      gesamt = Add(gesamt, Mul(zumBetrachter, (vorn + rand) / schraeg));
    }
    return gesamt;
  };
  // Moves a text with what moves with it.
  const auto bewege = [](TBeschriftung& b, const TPoint3D& weg) {
    if (weg.x == 0 && weg.y == 0 && weg.z == 0) return;
    // A chain's text moves with the lists that hold it and its frame.
    if (b.listen.empty()) b.text->Move_(weg);
    for (cad::TCAD_Entity* m : b.mit) m->Move_(weg);
    for (cad::TCAD_EntityList* l : b.listen)
      if (l != nullptr) l->Move_AllEntities(weg);
  };

  // The chains' texts first, then the anchors' numbers (tied to their
  // anchors on the plate), then the loads' labels: each keeps clear of what
  // stays and of the texts placed before.
  std::vector<TBeschriftung*> reihe;
  for (TBeschriftungArt art : {TBeschriftungArt::Kette, TBeschriftungArt::Anker, TBeschriftungArt::Last})
    for (TBeschriftung& b : FBeschriftungen)
      if (b.art == art) reihe.push_back(&b);
  std::vector<Umriss> gesetzt;
  // Where each text's box (or face) stands once placed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::array<TPoint3D, 4>> lage(reihe.size(),
                                            {TPoint3D{nan, nan, nan}, TPoint3D{}, TPoint3D{}, TPoint3D{}});
  // The anchors' axes on screen.
  std::vector<Umriss> andereAnker;
  for (const TBeschriftung* b : reihe)
    andereAnker.push_back(b->art == TBeschriftungArt::Anker && b->ziel.size() == 1 ? Umriss{bild(b->ziel[0])}
                                                                                   : Umriss{});
  for (size_t nr = 0; nr < reihe.size(); ++nr) {
    TBeschriftung* b = reihe[nr];
    const Umriss* eigenerAnker = &andereAnker[nr];
    cad::TMText_& t = *b->text;
    t.ForceRebuildExtents();
    const std::vector<TPoint3D>& e = t.ExtentPoints();
    if (e.size() != 4) continue;
    // What must stay clear and stand in front: the frame, or the text's box.
    const std::vector<TPoint3D> ecken = b->rahmen.size() == 4 ? b->rahmen : e;
    TPoint3D mitte{0, 0, 0};
    for (const TPoint3D& q : e) mitte = Add(mitte, Mul(q, 0.25));
    const auto umriss = [&](const TPoint3D& d) {
      std::vector<TPoint3D> v;
      for (const TPoint3D& q : ecken) v.push_back(Add(q, d));
      return huelle(v);
    };
    // How far it stands from what it labels is measured from its frame (a
    // chain's text touches its chain), else from the text's own box.
    const auto abstandsUmriss = [&](const TPoint3D& d) {
      if (b->art == TBeschriftungArt::Kette) return umriss(d);
      std::vector<TPoint3D> v;
      for (const TPoint3D& q : e) v.push_back(Add(q, d));
      return huelle(v);
    };
    const Umriss u = umriss({0, 0, 0});
    // The text's plane and its height as seen.
    TPoint3D tx, ty;
    geo::OcsToWcs(t.Extrusion(), {1, 0, 0}, tx);
    geo::OcsToWcs(t.Extrusion(), {0, 1, 0}, ty);
    const P2 c = bild(mitte), cx = bild(Add(mitte, tx)), cy = bild(Add(mitte, ty));
    const P2 sx{cx.x - c.x, cx.y - c.y}, sy{cy.x - c.x, cy.y - c.y};
    const double det = sx.x * sy.y - sy.x * sx.y;
    const double h = t.TextHeight() * std::max(std::hypot(sx.x, sx.y), std::hypot(sy.x, sy.y));
    const double luecke = 0.3 * h;
    const auto frei = [&](const Umriss& v) {
      // An anchor's number stands at no other anchor.
      if (b->art == TBeschriftungArt::Anker)
        for (const Umriss& a : andereAnker)
          if (&a != eigenerAnker && Nahe(v, a, luecke)) return false;
      for (const Hindernis& o : fest) {
        const bool eigen = b->id != 0 && std::abs(o.id) == std::abs(b->id);
        // A chain's text stands on its own line (on its mask); an anchor's
        // number on its face masks the lines passing behind it.
        if (o.linie && (eigen || b->art == TBeschriftungArt::Anker)) continue;
        if (Nahe(v, o.umriss, eigen ? 0.1 * h : luecke)) return false;
      }
      for (const Umriss& g : gesetzt)
        if (Nahe(v, g, luecke)) return false;
      return true;
    };
    const auto schritt3D = [&](double px, double py) {
      const double a = (px * sy.y - sy.x * py) / det, k = (sx.x * py - px * sx.y) / det;
      return Add(Mul(tx, a), Mul(ty, k));
    };
    // Towards the viewer until nothing else drawn stands in front of any
    // part of the text or of its own face: the step for the text moved by d.
    const double rand = b->flaecheHinten + 1;
    const auto anheben = [&](const TPoint3D& d) {
      std::array<TPoint3D, 4> q;
      for (size_t i = 0; i < 4; ++i) q[i] = Add(ecken[i], d);
      return nachVorn(q, t.Extrusion(), rand, b);
    };
    // What the text labels, on screen; the nearest point of it to a point.
    std::vector<P2> zielBild;
    for (const TPoint3D& q : b->ziel) zielBild.push_back(bild(q));
    const Umriss zielUmriss = Huelle(zielBild);
    const auto zielPunkt = [&](const TPoint3D& von) {
      TPoint3D best = b->ziel.empty() ? von : b->ziel.front();
      for (size_t i = 0; i + 1 < b->ziel.size(); ++i) {
        const TPoint3D q = Naechster(b->ziel[i], b->ziel[i + 1], von);
        if (geo::Distance3D(q, von) < geo::Distance3D(best, von)) best = q;
      }
      return best;
    };
    // A text no longer at what it labels gets a leader to it: a chain's text
    // that does not touch its chain, a load's label or an anchor's number
    // farther than one and a half of its heights from its symbol or anchor.
    const double schwelle = b->art == TBeschriftungArt::Kette ? 1.0 : 1.5 * h;
    // The leader of the text moved by `ganz`: from the point of its box
    // nearest to what it labels, or from another corner or the middle of
    // another side, whichever crosses no text placed before; false when
    // every one does.
    const auto leiter = [&](const TPoint3D& ganz, TPoint3D& an, TPoint3D& ziel) {
      std::vector<TPoint3D> anfaenge;
      const TPoint3D nah = zielPunkt(Add(mitte, ganz));
      TPoint3D naechst = Add(ecken[0], ganz);
      for (size_t i = 0; i < 4; ++i) {
        const TPoint3D q = Naechster(Add(ecken[i], ganz), Add(ecken[(i + 1) % 4], ganz), nah);
        if (geo::Distance3D(q, nah) < geo::Distance3D(naechst, nah)) naechst = q;
      }
      anfaenge.push_back(naechst);
      for (size_t i = 0; i < 4; ++i) {
        anfaenge.push_back(Add(ecken[i], ganz));
        anfaenge.push_back(Add(Mul(Add(ecken[i], ecken[(i + 1) % 4]), 0.5), ganz));
      }
      for (const TPoint3D& q : anfaenge) {
        const TPoint3D z = zielPunkt(q);
        const Umriss strich = Huelle({bild(q), bild(z)});
        bool kreuzt = false;
        for (const Umriss& g : gesetzt) kreuzt = kreuzt || Nahe(strich, g, 1);
        if (kreuzt) continue;
        an = q;
        ziel = z;
        return true;
      }
      an = anfaenge.front();
      ziel = zielPunkt(an);
      return false;
    };
    // The least step on screen that clears everything, and the step towards
    // the viewer at that place; where the text then stands away from what
    // it labels, only a place whose leader crosses no text.
    TPoint3D weg{0, 0, 0};
    bool mitLeiter = false;
    TPoint3D leiterAn, leiterZiel;
    const bool flachImBild = !(std::fabs(det) > 1e-9 && std::isfinite(det) && h > 0);
    // Only where no place has a leader that crosses no text, one that does.
    bool kreuzenErlaubt = false;
    const auto versuche = [&](double px, double py) {
      const TPoint3D d = (px != 0 || py != 0) ? schritt3D(px, py) : TPoint3D{0, 0, 0};
      if (!frei(Verschoben(u, px, py))) return false;
      const TPoint3D ganz = Add(d, anheben(d));
      const Umriss v = umriss(ganz);
      if (!frei(v)) return false;
      const bool fern = !b->ziel.empty() && b->liste != nullptr && !flachImBild &&
                        Abstand(abstandsUmriss(ganz), zielUmriss) > schwelle;
      if (fern && !leiter(ganz, leiterAn, leiterZiel) && !kreuzenErlaubt) return false;
      weg = ganz;
      mitLeiter = fern;
      return true;
    };
    bool gefunden = flachImBild;
    for (int runde = 0; runde < 2 && !gefunden; ++runde) {
      kreuzenErlaubt = runde == 1;
      gefunden = versuche(0, 0);
      // A chain's text first slides along its chain (a quarter of its
      // height at a time), as long as it stays over the chain.
      if (!gefunden && b->art == TBeschriftungArt::Kette && b->ziel.size() == 2) {
        const P2 za = zielBild[0], zb = zielBild[1];
        const double l = std::hypot(za.x - zb.x, za.y - zb.y);
        if (l > 1e-9) {
          const P2 r{(za.x - zb.x) / l, (za.y - zb.y) / l};
          for (int schritt = 1; schritt * 0.25 * h <= l / 2 && !gefunden; ++schritt)
            for (const double seite : {1.0, -1.0})
              if (!gefunden) gefunden = versuche(seite * r.x * schritt * 0.25 * h, seite * r.y * schritt * 0.25 * h);
        }
      }
      // Then a quarter of its height at a time in one of eight directions.
      for (int schritt = 1; schritt <= 48 && !gefunden; ++schritt) {
        for (int r = 0; r < 8 && !gefunden; ++r) {
          const double w = r * std::numbers::pi / 4;
          gefunden = versuche(std::cos(w) * schritt * 0.25 * h, std::sin(w) * schritt * 0.25 * h);
        }
      }
    }
    if (!gefunden) {
      // Nowhere clear: where it stands, in front of everything.
      weg = anheben({0, 0, 0});
      mitLeiter = !b->ziel.empty() && b->liste != nullptr && Abstand(abstandsUmriss(weg), zielUmriss) > schwelle;
      if (mitLeiter) leiter(weg, leiterAn, leiterZiel);
    }
    bewege(*b, weg);
    for (size_t i = 0; i < 4; ++i) lage[nr][i] = Add(ecken[i], weg);
    gesetzt.push_back(umriss(weg));
    if (!mitLeiter) continue;
    if (cad::TLeader_* leader = b->liste->AddLeader(1, 0, kNormalePlan)) {
      leader->SetArrowheadOn(0);
      leader->SetAnnotationHandle(u"00");
      leader->SetColIndex(t.ColIndex());
      leader->EnableLightning(false);
      leader->LeaderPoints = {leiterZiel, leiterAn};
      leader->NotifyChange(leader);
      // The texts placed after it keep clear of it, and every other text
      // stands in front of it.
      Umriss strich = Huelle({bild(leiterZiel), bild(leiterAn)});
      fest.push_back({0, false, strich});
      verdecker.push_back({true, leiterZiel, leiterAn, std::move(strich), b});
    }
  }
  // The texts placed before a leader come in front of it too: a leader runs
  // behind the texts (and their faces) it passes.
  for (size_t nr = 0; nr < reihe.size(); ++nr) {
    TBeschriftung& b = *reihe[nr];
    if (std::isnan(lage[nr][0].x)) continue;  // not placed
    const TPoint3D weg = nachVorn(lage[nr], b.text->Extrusion(), b.flaecheHinten + 1, &b);
    bewege(b, weg);
  }
  FDoc.InvalidateDrawingLimits();
}

}  // namespace velta::app
