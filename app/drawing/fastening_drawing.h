// The fastening drawing of the design view: turns a snapshot of the design
// (design_snapshot.h) into groups and constructions of a drawing document (lights, the
// anchor plate, the concrete member with its broken-off edges, the anchors
// with their numbers, nuts and slotted holes, the profile stub, the load
// symbols, the coordinate axes) and labels them with dimension chains of its
// own making.
//
// World coordinates in mm: the origin is the centre of the plate's top face,
// x along the plate width, y along its length, z upward. The plate occupies
// z from 0 down to -AnkerplatteZ(); with stand-off mounting the concrete
// surface lies MontageAbstand() further down.
//
// Every chain and load symbol that the user may edit is drawn into a
// construction whose id names the value (kIdRandOben .. kIdLastMzQ): +id holds
// the chain's text and frame (or the whole load symbol), -id the chain's
// lines and arrows, so the pick tool finds the text and the view can
// highlight the whole chain. No window system is involved: the drawing works
// on a document without a visible view (tests, report pictures).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/model/design_snapshot.h"
#include "geometry/curves.h"
#include "geometry/types.h"
#include "platform/number_format.h"

namespace velta::cad {
class TCAD_Document;
class TCAD_Entity;
class TCAD_EntityList;
class TMText_;
class TRoundArrow_;
class TSolid_;
class TUniversalCADObject;
}  // namespace velta::cad

namespace velta::app {

enum class TGrafikAnsicht { ga3D, gaOben, gaVorn, gaHinten, gaRechts, gaLinks };
enum class TGrafikModus { gmGeometrie, gmLast };

// Ids of the editable values (dimension chains 1..10, load symbols 20..37).
enum TGrafikWertId : int32_t {
  kIdRandOben = 1,
  kIdRandUnten = 2,
  kIdRandLinks = 3,
  kIdRandRechts = 4,
  kIdBetondicke = 5,
  kIdPlattenBreite = 6,
  kIdPlattenLaenge = 7,
  kIdPlattenDicke = 8,
  kIdAchsAbstandX = 9,
  kIdAchsAbstandY = 10,
  kIdLastVxD = 20,
  kIdLastVyD,
  kIdLastND,
  kIdLastMxD,
  kIdLastMyD,
  kIdLastMzD,
  kIdLastVxG = 26,
  kIdLastVyG,
  kIdLastNG,
  kIdLastMxG,
  kIdLastMyG,
  kIdLastMzG,
  kIdLastVxQ = 32,
  kIdLastVyQ,
  kIdLastNQ,
  kIdLastMxQ,
  kIdLastMyQ,
  kIdLastMzQ,
};

// Colour indices of the load symbols: the variable loads of the
// characteristic kind in light blue, as every load symbol's label of that
// kind. Light blue cannot stand out from a light ground (against white it
// reaches 2.5:1, against the light-grey concrete 1.5:1), so each of their
// labels lies on a face of the same hue, dark enough that the label reaches
// more than 3:1 against it wherever it is drawn.
inline constexpr int32_t kFarbeLastVeraenderlich = 161;
inline constexpr int32_t kFarbeLastVeraenderlichGrund = 167;

// Numbers as the view shows them, with the separators of the settings
// record: an integer rounded half to even with the thousands separator
// between its groups of three digits, and the general form with four
// significant digits ("%.4g") and the decimal separator; below 0.0001,
// where that form would turn to its exponent, four decimals. A value that
// rounds to zero (a residue such as -1e-12) shows as "0", never "-0".
std::u16string FormatGanzzahl(double v, char16_t tausender = u'.');
// The thousands separator of the settings, unless it would read as part of
// a number there (their decimal separator, a digit or a sign): then the
// other of "." and ",", so that "2.000" never reads as two.
char16_t TausenderTrenner(const platform::UniFormatSettings& fs);
std::u16string FormatG4(double v, char16_t dezimalTrenner = u',');

// The forms of the drawing's numbers: lengths as integers with thousands
// separators ("%.0n"), the plate thickness with four significant digits
// ("%.4g"), forces and moments as the input fields show them (two decimals,
// trailing zeros dropped: 1234.5 kN never reads as 1234 or 1.234e+03).
enum class TZahlForm { Ganzzahl, Allgemein4, Last };
// The one rule by which the drawing, the view's hints and the report's
// pictures write a number, in the user's number format `fs`.
std::u16string ZahlText(double v, TZahlForm form, const platform::UniFormatSettings& fs);
// The form of the value behind an id (the plate thickness, another length,
// a load).
TZahlForm ZahlFormVon(int32_t id);

// Whether the convex hulls of two sets of points in a plane (x, y) come
// closer than `abstand`.
bool HuellenNahe(const std::vector<std::array<double, 2>>& a, const std::vector<std::array<double, 2>>& b,
                 double abstand);

class FasteningDrawing {
 public:
  // Bound to a source (the backend): every rebuild and every value asked for
  // reads a new snapshot of the design as it stands then.
  FasteningDrawing(cad::TCAD_Document& doc, const design::DesignSnapshotSource& quelle);
  // Draws the one design given (report pictures, tests).
  FasteningDrawing(cad::TCAD_Document& doc, design::DesignSnapshot werte);
  ~FasteningDrawing();
  FasteningDrawing(const FasteningDrawing&) = delete;
  FasteningDrawing& operator=(const FasteningDrawing&) = delete;

  TGrafikAnsicht GrafikAnsicht() const { return FGrafikAnsicht; }
  // Only stores the direction; the view form sets the camera.
  void SetGrafikAnsicht(TGrafikAnsicht a) { FGrafikAnsicht = a; }
  // Fixes the random source of the rough outline (tests); without a call the
  // outline changes at every rebuild.
  void SetZufall(std::uint32_t seed);
  // The least height (mm) of every text of the drawing (dimension texts,
  // load labels, axis letters, anchor numbers); 0 keeps each text at its own
  // height. The view sets it from its pixel scale, so that every text keeps
  // a least height on screen.
  void SetMindestTexthoehe(double mm) { FMindestTexthoehe = std::isfinite(mm) && mm > 0 ? mm : 0; }
  double MindestTexthoehe() const { return FMindestTexthoehe; }
  // The number format of every number the drawing writes; by default the
  // settings of the thread that made the drawing. A drawing made on another
  // thread (a report picture) is given the user's format.
  void SetZahlenformat(const platform::UniFormatSettings& fs) { FFormat = fs; }
  const platform::UniFormatSettings& Zahlenformat() const { return FFormat; }

  // Rebuild step 1: a new snapshot from the source (if bound to one), then
  // plate width, length, drawn thickness (3..1000) and the stand-off
  // distance (0 without stand-off mounting) from it; clears the legend flag.
  void LeseWerte();
  // The screen's drawing: empties the current floor and draws every group in
  // order (light, plate, member, anchors, profile, loads, axes), all with
  // their dimension chains. Reads the values first.
  void ZeichneAlles();
  // A report picture: geometry with dimension chains, or the loads.
  void ZeichneFuerAusdruck(TGrafikModus m);

  // A chain was drawn not to scale since the last LeseWerte (the legend
  // "* ..." must show).
  bool LegendeSichtbar() const { return FLegendeSichtbar; }
  double AnkerplatteX() const { return FAnkerplatteX; }
  double AnkerplatteY() const { return FAnkerplatteY; }
  double AnkerplatteZ() const { return FAnkerplatteZ; }
  double MontageAbstand() const { return FMontageAbstand; }

  cad::TCAD_Document& Document() const { return FDoc; }
  // Whether the value behind an id may be edited in place: only the ids of
  // the value table, and the plate thickness not while the program computes
  // it.
  bool Editierbar(int32_t id) const;
  // The value behind an id as the view shows and edits it: lengths in mm,
  // forces in kN, moments in kNm; NaN for an id outside the value table.
  double AnzeigeWert(int32_t id) const { return AnzeigeWert(Aktuell(), id); }
  static double AnzeigeWert(const design::DesignSnapshot& werte, int32_t id);
  // Its unit: "mm", "kN" or "kNm" (empty outside the table).
  static std::u16string Einheit(int32_t id);
  // The design's value behind a load id (N or Nmm), 0 for another id.
  double LastWert(int32_t id) const { return LastWert(Aktuell(), id); }
  static double LastWert(const design::DesignSnapshot& werte, int32_t id);
  // The snapshot of the last rebuild.
  const design::DesignSnapshot& Werte() const { return FWerte; }

  // ---- the groups (each found by name or created, then emptied) ----
  void ZeichneLicht();
  void ZeichneAnkerplatte(bool mitMassketten);
  void ZeichneBeton(bool mitMassketten);
  void ZeichneDuebel();
  void ZeichneProfil();
  // The load symbols; in the front and side views those beside the plate
  // move out beyond the member and its chains where they would touch them.
  void ZeichneLasten();
  void ZeichneKoordinatensystem();

  // ---- dimension chains (into the current group) ----
  void ZeichneMasskette(int32_t id, const geo::TPoint3D& a, const geo::TPoint3D& b, double wert, double abstand,
                        int32_t winkel, double ueberstandA, double ueberstandB, int32_t texthoehe);
  void ZeichneMassketteVertikal(int32_t id, const geo::TPoint3D& a, const geo::TPoint3D& b, double wert, double abstand,
                                int32_t winkel, double ueberstandA, double ueberstandB, int32_t texthoehe,
                                int32_t textdrehung);

  // The text of a chain's value and whether it is drawn to scale: "%.4g"
  // for the plate thickness (its chain runs over the drawn thickness less 1,
  // so the length is compared with wert - 1), an integer with thousands
  // separators otherwise; a length that differs from the compared value by
  // more than 1e-6 mm appends "*". Coinciding end points draw no chain.
  static std::u16string Masstext(int32_t id, double wert, double laenge, bool& nichtMassstaeblich,
                                 const platform::UniFormatSettings& fs = platform::UniFormat());

 private:
  struct Kette;
  // The design as it stands now: a new snapshot from the source, else the
  // one given.
  design::DesignSnapshot Aktuell() const;
  void LeereEbene();
  cad::TUniversalCADObject* Gruppe(const std::u16string& name);
  cad::TCAD_EntityList* NeueKonstruktion(const std::u16string& name, int32_t id, bool fang);
  bool KetteAufbauen(Kette& k, int32_t id, const geo::TPoint3D& a, const geo::TPoint3D& b, double wert, double abstand,
                     int32_t winkel, double ueberstandA, double ueberstandB, int32_t texthoehe);
  static double TextWinkel(const Kette& k);
  void KetteLinienUndPfeile(const Kette& k);
  void ZeichneMasstext(const Kette& k, const std::u16string& wertText);
  void ZeichneMasstextVertikal(const Kette& k, const std::u16string& wertText, int32_t textdrehung);
  // A chain's text, drawn into `list` with its frame and its face in
  // `flaeche`, as one that Entwirren places.
  void MerkeKettentext(const Kette& k, cad::TMText_& text, cad::TCAD_EntityList& list, cad::TCAD_EntityList& flaeche,
                       const std::array<geo::TPoint3D, 4>& rahmen);
  void Rahmen(cad::TCAD_EntityList& list, const std::array<geo::TPoint3D, 4>& ecken);
  // A filled face through the corners moved by versatz, in the plane of
  // normale, of the colour index farbe, lighting off.
  cad::TSolid_* Grund(cad::TCAD_EntityList& list, const std::array<geo::TPoint3D, 4>& ecken,
                      const geo::TPoint3D& versatz, const geo::TPoint3D& normale, int16_t farbe);
  cad::TCAD_EntityList* Editflaeche(const std::array<geo::TPoint3D, 4>& ecken, const geo::TPoint3D& versatz,
                                    const geo::TPoint3D& normale);
  void ZeichneEinzelduebel(cad::TCAD_EntityList& list, const geo::TPoint3D& p, const std::u16string& material,
                           int32_t nummer, double d);
  void ZeichneMutter(cad::TCAD_EntityList& list, const geo::TPoint3D& p, const std::u16string& material,
                     int32_t richtung, double d);
  void ZeichneLangloch(cad::TCAD_EntityList& list, const geo::TPoint3D& p, bool vertikal, double d);
  void ZeichneKoerper(cad::TCAD_EntityList& list, const geo::TPointList& punkte, const std::u16string& material,
                      double hoehe);
  cad::TCAD_Entity* ZeichneFlaeche(cad::TCAD_EntityList& list, const geo::TPoint3D& normale, int16_t farbe,
                                   double hoehe, const geo::TPointList& punkte);
  void ZeichneRing(cad::TCAD_EntityList& list, const geo::TPoint3D& mitte, const std::u16string& material,
                   double radius, double wand);
  void ZeichneKraftpfeil(cad::TCAD_EntityList& list, const geo::TPoint3D& p, const geo::TPoint3D& richtung,
                         double wert);
  // The circular arrow, or null where none was added.
  cad::TRoundArrow_* ZeichneMomentpfeil(cad::TCAD_EntityList& list, const geo::TPoint3D& p, const geo::TPoint3D& achse,
                                        double wert);
  // A load's label at p; ziel: its symbol (see TBeschriftung::ziel).
  void ZeichneLastText(cad::TCAD_EntityList& list, int32_t id, const geo::TPoint3D& p, const geo::TPoint3D& normale,
                       uint8_t anhang, double drehung, const std::u16string& text,
                       const std::vector<geo::TPoint3D>& ziel);
  geo::RandomSource& Zufall();
  // Where the document has a view, drawn as the view is turned now: the
  // direction on screen of a world direction (x to the right, y upwards, z
  // towards the viewer, one unit per mm); false without a view.
  bool Bildrichtung(const geo::TPoint3D& v, geo::TPoint3D& s) const;
  // A text in the plane of `normale` at `winkel` degrees is turned half
  // round (its attachment with it, so that it keeps its box) where it would
  // read downwards or from right to left in the view.
  void Aufrichten(const geo::TPoint3D& normale, double& winkel, uint8_t& anhang) const;
  // Whether a text in the plane of `normale` faces the viewer (or the view
  // is unknown, or sees the plane edge-on): one seen from behind reads
  // mirrored.
  bool ZumBetrachter(const geo::TPoint3D& normale) const;
  double Texthoehe(double h) const { return std::max(h, FMindestTexthoehe); }
  // In the 3D view, where the document's view is known: the plane that
  // faces the viewer (its normal towards the viewer) and the angle in it at
  // which a text reads from left to right on screen. A text lying flat in
  // the plan is seen there at a slant, half its height and less.
  bool ZumBetrachterGewandt(geo::TPoint3D& normale, double& winkel) const;
  // The axis cross's origin: `o`, or where the cross clears every dimension
  // chain drawn so far in the view.
  geo::TPoint3D AchsenkreuzUrsprung(const geo::TPoint3D& o, double groesse) const;
  // The symbols, those beside the plate (+x) moved by versatzX.
  void ZeichneLastsymbole(double versatzX);
  // Where the view is known, places every chain text (with its frame and
  // edit face), anchor number (with its face) and load label (with its
  // face), in this order, as the view shows it: where it covers a text
  // placed before it, an arrow, a leader or a chain's line (an anchor's
  // number on its face may stand over a line, not at another anchor), it
  // moves by the least step that clears them all (a chain's text first
  // along its own chain); and where anything drawn (the member, the plate,
  // an anchor, a line, a leader) would stand in front of any part of it, it
  // comes towards the viewer until it stands wholly in front. A text that
  // no longer stands at what it labels gets a leader to it, which crosses
  // no text where a place allows.
  void Entwirren();

  // A text that Entwirren may move, with what moves with it and what it
  // labels.
  enum class TBeschriftungArt { Kette, Last, Anker };
  struct TBeschriftung {
    TBeschriftungArt art;
    int32_t id;
    cad::TMText_* text;
    cad::TCAD_EntityList* liste;                // the list that holds the text (and takes its leader)
    std::vector<cad::TCAD_Entity*> mit;         // entities moved with the text
    std::vector<cad::TCAD_EntityList*> listen;  // whole lists moved with it
    // What it labels, as a line through these points (one point: a point):
    // a chain's dimension line, a force's arrow, a moment's circular arrow,
    // an anchor's axis.
    std::vector<geo::TPoint3D> ziel;
    // The corners of its frame or face, where it has one (a chain's text,
    // an anchor's number).
    std::vector<geo::TPoint3D> rahmen;
    // How far (mm) its own face lies behind it: that face, too, must stand
    // in front of everything else.
    double flaecheHinten = 0;
  };
  std::vector<TBeschriftung> FBeschriftungen;

  cad::TCAD_Document& FDoc;
  const design::DesignSnapshotSource* FQuelle = nullptr;
  design::DesignSnapshot FWerte;
  TGrafikAnsicht FGrafikAnsicht = TGrafikAnsicht::ga3D;
  double FAnkerplatteX = 0, FAnkerplatteY = 0, FAnkerplatteZ = 3, FMontageAbstand = 0;
  bool FLegendeSichtbar = false;
  double FMindestTexthoehe = 0;
  platform::UniFormatSettings FFormat;
  std::unique_ptr<geo::RandomSource> FZufall;
};

}  // namespace velta::app
