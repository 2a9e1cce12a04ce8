// The side bar of the results page: for the current anchor the fitting
// articles and, for bonded anchors, the anchor rods; the key values and
// pictures of the chosen ones; the anchor's documents; and an own copy of
// the utilisation panel. Choosing an article or a rod makes it the backend's
// current one (which recalculates) and, once that event has finished, asks
// for the matching results row to be refreshed (AuswahlGeaendert). The
// article and rod pictures are read beside the window (catalogue_pictures.h):
// the picture area holds a placeholder until both have arrived.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/main/catalogue_pictures.h"
#include "app/main/page_helpers.h"
#include "app/main/sortable_list.h"
#include "app/main/utilisation_panel.h"
#include "app/widgets/xp_bar.h"
#include "design/model/backend.h"

namespace velta::app {

enum class TDuebelDetailTyp { ddtMetall, ddtChemischKartusche, ddtChemischPatrone };

class TFormProduktAuswahl : public QWidget {
  Q_OBJECT

 public:
  TFormProduktAuswahl(TPageContext ctx, QWidget* parent = nullptr);

  void Aktualisieren();
  void LadeSprachStrings();

  TDuebelDetailTyp DetailTyp() const { return detail_typ_; }
  TfrmBemessung* Bemessung() const { return bemessung_; }
  design::TProduktLesen ProduktOf(const QTreeWidgetItem* item) const;
  design::TZubehoerteilLesen StangeOf(const QTreeWidgetItem* item) const;
  // Opens a document file; the default opens it with the desktop's viewer
  // (never through a shell). Returns false when it could not be started.
  void SetDocumentOpener(std::function<bool(const QString&)> opener) { open_document_ = std::move(opener); }
  // Chooses a documents menu entry as the user does.
  void OpenDocument(const QString& path);

  // The height of the rod picture when both share the area at the same
  // width; 0 without a rod picture, the whole area without an article
  // picture.
  static int RodPictureHeight(int area, QSize article, QSize rod);
  // The usable length of a rod as shown: tfix when above 0; else from
  // L = length - projection: L - result hef without errors, L - the fixed
  // depth with errors and a fixed depth, else the range from L - largest to
  // L - smallest depth.
  struct TStangenNutzLaenge {
    int tfix = 0, laenge = 0, ueberstand = 0;
    bool fehlerfrei = true;
    double hef = 0;
    bool fest = false;
    double fest_hef = 0;
    double hef_min = 0, hef_max = 0;
  };
  static QString NutzLaengeText(const TStangenNutzLaenge& s);

  TKRMXPBar* xpbErgebnisse;
  TKRMXPBar* xpbProdukte;
  QWidget* pnlHinweisAnkerwahl;
  QLabel* lblHinweisAnkerwahl;
  QWidget* pnlProdukteBildMerge;
  QLabel* imgProdukt1;
  QLabel* imgProdukt2;
  QPushButton* btnZubehoer;
  QPushButton* btnDokumente;
  QMenu* pmDokumente;
  QWidget* pnlProdukt1;
  TSortableList* vstProdukt1;
  QWidget* pnlProdukt2;
  TSortableList* vstProdukt2;
  QLabel *lblDurchmesser, *lblDurchmesserWert, *lblAnkerLaenge, *lblAnkerLaengeWert, *lblNutzLaenge, *lblNutzLaengeWert,
      *lblBestellnummer, *lblBestellnummerWert;
  QLabel *lblStangenLaenge, *lblStangenLaengeWert, *lblStangenNutzLaenge, *lblStangenNutzLaengeWert,
      *lblStangenBestellnummer, *lblStangenBestellnummerWert;

 signals:
  // Posted after an article or rod choice has been processed.
  void AuswahlGeaendert();

 private:
  void DetailTexte();
  void FuelleListen();
  void ZeigeWerte();
  void BaueDokumente();
  void ZeigeBilder();
  // Lays out and shows the two pictures (an empty name: none).
  void Anordnen(const TKatalogBild& article, const TKatalogBild& rod, bool rod_named);
  // A picture the reader handed over: shown once both are there.
  void BildGelesen(const std::u16string& name, const TKatalogBildPtr& bild);
  void Gewaehlt(const std::function<void()>& waehle);
  void Melde();
  void LadeBemessung();

  TPageContext ctx_;
  design::TFormBackendMain& backend_;
  TfrmBemessung* bemessung_ = nullptr;
  TDuebelDetailTyp detail_typ_ = TDuebelDetailTyp::ddtMetall;
  std::vector<design::TProduktLesen> produkte_;
  std::vector<design::TZubehoerteilLesen> stangen_;
  std::function<bool(const QString&)> open_document_;
  // The pictures the area waits for, and those handed over for it so far.
  std::u16string article_name_, rod_name_;
  TKatalogBildPtr article_bild_, rod_bild_;
};

}  // namespace velta::app
