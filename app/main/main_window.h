// The main window of the design program: the tool bar with the project
// commands and the language button, the seven-page tab bar with back and next
// navigation, the input column, the design views with their 2D/3D switch, the
// sliding anchor panel, the fade-in, key preview and wheel routing. It owns
// the calculation backend and the language binding, and is the one place
// that reacts to the backend's events (through the bridge).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <memory>

#include "Ausdruckbibliothek/SharedUnits/report_content.h"
#include "app/design_view/form_grafik.h"
#include "app/main/backend_bridge.h"
#include "app/main/catalogue_pictures.h"
#include "app/widgets/dialog_sprache.h"
#include "app/widgets/message_service.h"
#include "design/model/backend.h"
#include "design/services/language_binding.h"

namespace velta::app {

class TFormGeometrie;
class TFormBelastungen;
class TFormMaterialien;
class TFormProfil;
class TFormProjektinfo;
class TFormInfo;
class TInputPage;
class TFormDuebelAuswahl;
class TFormProduktAuswahl;
class TFormErgebnisse;
class TFormAusdruck;
class TFormAusdruckMenue;
class TAusdruckGrafiken;

// Page indexes of the tab bar and the page list.
enum TPage { pgProjektinfo, pgMaterialien, pgGeometrie, pgProfil, pgBelastungen, pgErgebnisse, pgAusdruck };

class TFormDuebelbemessung : public QMainWindow {
  Q_OBJECT

 public:
  // args: the command line without the program (the first names a project).
  TFormDuebelbemessung(TMessageService& messages, const QStringList& args, QWidget* parent = nullptr);
  ~TFormDuebelbemessung() override;

  void LoadAllParameters();
  void LadeSprachStrings();
  void UpdateCaption();

  // Commands (each returns whether it went through).
  bool btnNeuClick();
  bool btnOeffnenClick();
  bool btnSpeichernClick();
  bool btnSpeichernUnterClick();
  void btnZurueckClick();
  void btnWeiterClick();
  void SpracheSelect(int index);
  void GrafikSwitchButtonClick();
  void btnDuebelSlideClick();
  void ErgebnisseErgebnisSelected();
  // The unsaved-changes question; false when the action must stop.
  bool FormCloseQuery();

  void SetAusdruckVisible(bool visible);
  void SetAnsicht3D();
  void SetAnsicht2D();
  // Selects a tab; a hidden tab cannot be selected.
  void SelectTab(int index);

  // The program's start picture, shown while the window was built: it fades
  // out as the window fades in and is closed when the window is opaque.
  void UebernimmStartbild(QWidget* bild);

  // One tick of the timers (the timers call them; tests call them directly).
  void TimerSlideTick();
  void TimerBlendTick();
  // The design view under a screen point while the views are shown.
  TFormGrafik* WheelTarget(const QPoint& globalPos) const;

  design::TFormBackendMain& Backend() const { return *backend_; }
  design::TSprachBibliothek& Sprache() const { return *sprache_; }
  TBackendBridge& Bridge() const { return *bridge_; }
  const QString& ProjectFileName() const { return project_file_name_; }
  int DuebelPanelWidth() const;
  int DuebelPanelOpenWidth() const { return pnl_duebel_width_; }
  bool Blending() const { return timer_blend_.isActive(); }
  bool Sliding() const { return timer_slide_.isActive(); }
  // What the utilisation panel under the anchor list shows.
  QString Summary() const;

  TFormGeometrie* Geometrie() const { return geometrie_; }
  TFormBelastungen* Belastungen() const { return belastungen_; }
  TFormMaterialien* Materialien() const { return materialien_; }
  TFormProfil* Profil() const { return profil_; }
  TFormProjektinfo* Projektinfo() const { return projektinfo_; }
  // The about box with the project sender of this window (shown modally by
  // the Information button).
  std::unique_ptr<TFormInfo> CreateInfo();
  void btnInformationenClick();
  void btnSpracheClick();
  TFormDuebelAuswahl* DuebelAuswahl() const { return duebel_auswahl_; }
  TFormProduktAuswahl* ProduktAuswahl() const { return produkt_auswahl_; }
  TFormErgebnisse* Ergebnisse() const { return ergebnisse_; }
  TFormAusdruck* Ausdruck() const { return ausdruck_; }
  TFormAusdruckMenue* AusdruckMenue() const { return ausdruck_menue_; }
  // The report's drawings (their off-screen context), and the timer that
  // releases it when no report has been built for a while.
  TAusdruckGrafiken& AusdruckGrafiken() const { return *ausdruck_grafiken_; }
  TKatalogBilder& KatalogBilder() const { return *katalog_bilder_; }
  QTimer& AusdruckFreigabe() { return ausdruck_freigabe_; }
  TFormGrafik* GrafikTop() const { return grafik_top_; }
  TFormGrafik* GrafikBottom() const { return grafik_bottom_; }

  QTabBar* tbbTableiste;
  QStackedWidget* pglEingabe;
  QToolButton* btnBeenden;
  QToolButton* btnNeu;
  QToolButton* btnOeffnen;
  QToolButton* btnSpeichern;
  QToolButton* btnSpeichernUnter;
  QToolButton* btnEinstellungen;
  QToolButton* btnInformationen;
  QToolButton* btnSprache;
  QPushButton* btnZurueck;
  QPushButton* btnWeiter;
  QPushButton* btnZurueckTab;
  QPushButton* btnWeiterTab;
  QLabel* lblPosition;
  QWidget* pnlMenue;
  QWidget* pnlEingabe;
  QWidget* pnlGrafik;
  QWidget* pnlGrafikTop;
  QWidget* pnlGrafikBottom;
  QSplitter* splGrafik;
  QWidget* pnlDuebel;
  QToolButton* btnDuebelSlide;
  QWidget* pnlErgebnisse;
  QWidget* pnlAusdruck;
  QToolButton* FGrafikSwitchButton;
  TFormSprache* FormSprache;

 signals:
  // The window has faded in: it is opaque and its views are shown.
  void Eingeblendet();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up change the
  // page; true when the key was one of them.
  bool PageKey(const QKeyEvent& k);
  void showEvent(QShowEvent* e) override;
  // Hiding the shown window blends it out first.
  void setVisible(bool visible) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildWindow();
  void LoadForms();
  void BackendNotifyChange();
  void ChangeBemessung();
  void TabChanged(int index);
  void PageChanging(int index);
  void FocusToInput();
  bool Save(const QString& file);
  // Before a save: true when no field holds a refused text, or the user
  // dropped each one.
  bool RefusedTextsDropped();
  void AfterProjectLoaded();
  void LoadCommandLineProject();
  QString ProjectFilter() const;
  void ShowLanguageIcon(int index);
  void Highlight(QPushButton* b, bool on);
  void SetOpacity(double opacity);
  // Shows the views' first frames in their place while they are hidden,
  // until they are shown or the area takes another size.
  void ZeigeErsteBilder();
  void VergissErsteBilder();
  void ApplyTabStyle();
  void TabBarChanged();
  void FitDuebelPanel();

  TMessageService& messages_;
  std::unique_ptr<design::TFormBackendMain> backend_;
  // Reads the catalogue's pictures for the anchor list and the product
  // choice beside the window, as long as the catalogue stands.
  std::unique_ptr<TKatalogBilder> katalog_bilder_;
  // Renders the report's drawings, all through one off-screen context kept
  // with the window.
  std::unique_ptr<TAusdruckGrafiken> ausdruck_grafiken_;
  // Releases that context when no report has been built for a while.
  QTimer ausdruck_freigabe_;
  // The report's drawings of the last report, for the next one of the same
  // design.
  print::ReportDrawingCache ausdruck_zeichnungen_;
  std::unique_ptr<design::TSprachBibliothek> sprache_;
  TBackendBridge* bridge_ = nullptr;
  QString project_file_name_;
  QString last_folder_;
  int pnl_duebel_width_ = 236;
  int slide_tag_ = 1;
  int slide_timer_tag_ = 0;
  int alpha_ = 255;
  bool shown_once_ = false;
  QPointer<QWidget> start_bild_;
  // Where the views' area was when a page without it was shown.
  QRect grafik_ort_;
  // The size of the views' area its pictures were made for (invalid: none shown).
  QSize erste_bilder_groesse_;
  bool destroying_ = false;
  QSplitter* spl_main_ = nullptr;
  QWidget* duebel_host_ = nullptr;
  TFormDuebelAuswahl* duebel_auswahl_ = nullptr;
  TFormProduktAuswahl* produkt_auswahl_ = nullptr;
  TFormErgebnisse* ergebnisse_ = nullptr;
  QTimer timer_blend_;
  QTimer timer_slide_;
  TFormGrafik* grafik_top_ = nullptr;
  TFormGrafik* grafik_bottom_ = nullptr;
  TFormGeometrie* geometrie_ = nullptr;
  TFormBelastungen* belastungen_ = nullptr;
  TFormMaterialien* materialien_ = nullptr;
  TFormProfil* profil_ = nullptr;
  TFormProjektinfo* projektinfo_ = nullptr;
  std::array<TInputPage*, 5> pages_{};
  TFormAusdruck* ausdruck_ = nullptr;
  TFormAusdruckMenue* ausdruck_menue_ = nullptr;
};

}  // namespace velta::app
