#include "app/main/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>

#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"
#include "app/design_view/grafik_ausdruck.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/form_materialien.h"
#include "app/main/form_profil.h"
#include "app/main/form_projektinfo.h"
#include "app/main/product_choice.h"
#include "app/main/results_table.h"
#include "app/print/form_ausdruck.h"
#include "app/print/form_ausdruck_menue.h"
#include "app/print/report_build.h"
#include "app/print/report_picture_texts.h"
#include "app/widgets/colors.h"
#include "app/widgets/dialog_info.h"
#include "app/widgets/dialog_sprache.h"
#include "app/widgets/qt_translations.h"
#include "app/widgets/top_bar.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/window_effects.h"
#include "app/widgets/window_identity.h"
#include "design/model/display_texts.h"
#include "design/services/registry_helpers.h"
#include "design/services/shared_folders.h"
#include "language/text_ids.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "report/preview/report_preview.h"

namespace velta::app {

namespace {

constexpr int kTabCount = 7;
// The window's least size; on a lower work area it starts maximised.
constexpr int kMindestBreite = 1024;
constexpr int kMindestHoehe = 768;
constexpr int kMinDuebelWidth = 8;
// How long the report's drawing context is kept after the last report.
constexpr int kAusdruckFreigabeMs = 120000;
// The fresh memory the views' first pictures take per pixel: the
// multisampled target (four samples of colour and of depth and stencil,
// 32 bytes), the resolved frame and its copies on the way to the window
// (20), and the renderer's working memory for the drawing's triangles,
// which grows with the area they cover (56 with the sample installation's
// drawing, measured: 108 in all).
constexpr std::size_t kErsteBilderBytesJePixel = 112;
constexpr std::size_t kErsteBilderBytesHoechstens = std::size_t{256} << 20;

// The picture of the 2D/3D switch.
QIcon SwitchIcon(bool to2D) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(BgrColor(kBarColour), 1.5));
  p.drawRoundedRect(QRectF(1, 1, 22, 22), 3, 3);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(10);
  p.setFont(f);
  p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, to2D ? QStringLiteral("2D") : QStringLiteral("3D"));
  return QIcon(pm);
}

}  // namespace

TFormDuebelbemessung::TFormDuebelbemessung(TMessageService& messages, const QStringList& args, QWidget* parent)
    : QMainWindow(parent), messages_(messages) {
  setObjectName(QStringLiteral("FormDuebelbemessung"));
  // Errors of the object store (a project file that cannot be read or
  // written, a damaged catalogue) are shown as messages; their technical
  // details, where they have any, apart.
  store::UniSettings().UniErrorsAsMessages = true;
  store::UniSettings().UniMessageHook = [this](const std::u16string& msg, int type, int buttons, int) {
    if (buttons == store::kBtnYesNo) {
      return messages_.Question(this, Txt(text::kAnchorDesign), Q(msg), false) == Answer::Yes ? store::kResultYes : 7;
    }
    (void)type;
    messages_.Error(this, Txt(text::kAnchorDesign), Q(msg));
    return 1;
  };
  store::UniSettings().UniDetailedMessageHook = [this](const std::u16string& msg, const std::u16string& details, int,
                                                       int) {
    messages_.Error(this, Txt(text::kAnchorDesign), Q(msg), Q(details));
    return 1;
  };

  BuildWindow();
  // 1. fit to the screen's work area
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const int work = screen->availableGeometry().height();
    setMinimumHeight(std::min(kMindestHoehe, work));
    if (work < kMindestHoehe) setWindowState(windowState() | Qt::WindowMaximized);
  }
  // 2. hints stay until the mouse leaves their control
  TStayingHints::Install();
  // 3. the project named on the command line
  if (!args.isEmpty()) project_file_name_ = args.first();
  // 4. the language binding with the stored language, before the backend:
  // what loading the catalogue has to tell is told in the user's language
  const int language = platform::ReadLanguage();
  sprache_ = std::make_unique<design::TSprachBibliothek>();
  design::SetSprachBibliothek(sprache_.get());
  sprache_->SetSprache(language);
  ApplyQtTranslations(language);
  ShowLanguageIcon(language);
  // 5. the backend and its one subscriber
  backend_ = std::make_unique<design::TFormBackendMain>();
  bridge_ = new TBackendBridge(*backend_, this);
  connect(bridge_, &TBackendBridge::NotifyChange, this, &TFormDuebelbemessung::BackendNotifyChange);
  // 6. the printout tab is hidden
  SetAusdruckVisible(false);
  // 7. the language picker under its button
  FormSprache = new TFormSprache(btnSprache, design::IsSupervisorMode(), language);
  FormSprache->OnSelect = [this](int i) { SpracheSelect(i); };
  // 8. the module forms
  LoadForms();
  // 10. one 3D view
  SetAnsicht3D();
  // 11.-13.
  LadeSprachStrings();
  FitDuebelPanel();
  LoadAllParameters();
  ChangeBemessung();
  // 16. window identity
  SetAppUserModelID(QString::fromLatin1(kVeltaplanAppId), this);
  SetRelaunchProperties(QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'), windowTitle(),
                        this);
  // 17. the project of the command line
  if (!args.isEmpty()) LoadCommandLineProject();

  // The design views' OpenGL areas are made now, hidden, so that the window
  // is made for OpenGL from the start: the toolkit would otherwise make the
  // window anew (a new native window, unmapped and mapped again) when it
  // first receives one. The views show them once the window has faded in.
  grafik_top_->ErstelleAnsicht();
  grafik_bottom_->ErstelleAnsicht();

  qApp->installEventFilter(this);
  timer_blend_.setInterval(21);
  timer_slide_.setInterval(21);
  connect(&timer_blend_, &QTimer::timeout, this, &TFormDuebelbemessung::TimerBlendTick);
  connect(&timer_slide_, &QTimer::timeout, this, &TFormDuebelbemessung::TimerSlideTick);
}

TFormDuebelbemessung::~TFormDuebelbemessung() {
  destroying_ = true;
  qApp->removeEventFilter(this);
  timer_blend_.stop();
  timer_slide_.stop();
  store::UniSettings().UniMessageHook = nullptr;
  store::UniSettings().UniDetailedMessageHook = nullptr;
  // The pages and the bridge go before the backend they use.
  delete centralWidget();
  delete bridge_;
  bridge_ = nullptr;
  if (design::GetSprachBibliothek() == sprache_.get()) design::SetSprachBibliothek(nullptr);
}

void TFormDuebelbemessung::BuildWindow() {
  resize(1016, 741);
  setMinimumWidth(kMindestBreite);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  setCentralWidget(central);

  // ---- top bar ----
  pnlMenue = NewTopBar(central, 86, true);
  auto* mv = new QVBoxLayout(pnlMenue);
  mv->setContentsMargins(6, 4, 6, 0);
  mv->setSpacing(2);
  auto* tools = new QHBoxLayout;
  using S = QStyle;
  FillTopBarRow(tools, pnlMenue,
                {{{&btnBeenden, "btnBeenden", S::SP_DialogCloseButton}},
                 {{&btnNeu, "btnNeu", S::SP_FileIcon},
                  {&btnOeffnen, "btnOeffnen", S::SP_DialogOpenButton},
                  {&btnSpeichern, "btnSpeichern", S::SP_DialogSaveButton},
                  {&btnSpeichernUnter, "btnSpeichernUnter", S::SP_DriveFDIcon}},
                 {{&btnEinstellungen, "btnEinstellungen", S::SP_FileDialogDetailedView},
                  {&btnInformationen, "btnInformationen", S::SP_MessageBoxInformation}}},
                &btnSprache, this);
  btnEinstellungen->setVisible(false);
  mv->addLayout(tools);

  tbbTableiste = new QTabBar(pnlMenue);
  tbbTableiste->setObjectName(QStringLiteral("tbbTableiste"));
  tbbTableiste->setDrawBase(false);
  tbbTableiste->setExpanding(false);
  tbbTableiste->setElideMode(Qt::ElideNone);
  tbbTableiste->setUsesScrollButtons(false);
  tbbTableiste->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  tbbTableiste->setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < kTabCount; ++i) tbbTableiste->addTab(QString());
  auto* tabs = new QHBoxLayout;
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->addWidget(tbbTableiste);
  tabs->addStretch(1);
  mv->addStretch(1);
  mv->addLayout(tabs);
  v->addWidget(pnlMenue);

  // ---- below the bar ----
  spl_main_ = new QSplitter(Qt::Horizontal, central);
  spl_main_->setObjectName(QStringLiteral("Splitter"));
  spl_main_->setChildrenCollapsible(false);
  spl_main_->setHandleWidth(3);
  v->addWidget(spl_main_, 1);

  pnlEingabe = new QWidget(spl_main_);
  pnlEingabe->setObjectName(QStringLiteral("pnlEingabe"));
  pnlEingabe->setMinimumWidth(276);
  pnlEingabe->setMaximumWidth(504);
  auto* ev = new QVBoxLayout(pnlEingabe);
  ev->setContentsMargins(0, 0, 0, 0);
  ev->setSpacing(0);
  pglEingabe = new QStackedWidget(pnlEingabe);
  pglEingabe->setObjectName(QStringLiteral("pglEingabe"));
  ev->addWidget(pglEingabe, 1);
  auto* pnlNavigation = new QWidget(pnlEingabe);
  pnlNavigation->setObjectName(QStringLiteral("pnlNavigation"));
  pnlNavigation->setFixedHeight(38);
  auto* nav = new QHBoxLayout(pnlNavigation);
  nav->setContentsMargins(4, 3, 4, 3);
  btnZurueck = new QPushButton(pnlNavigation);
  btnZurueck->setObjectName(QStringLiteral("btnZurueck"));
  btnZurueck->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  btnZurueck->setMinimumWidth(85);
  btnZurueck->setFocusPolicy(Qt::NoFocus);
  btnZurueck->setEnabled(false);
  btnWeiter = new QPushButton(pnlNavigation);
  btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
  btnWeiter->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  btnWeiter->setLayoutDirection(Qt::RightToLeft);
  btnWeiter->setMinimumWidth(85);
  btnWeiter->setFocusPolicy(Qt::NoFocus);
  lblPosition = new QLabel(pnlNavigation);
  lblPosition->setObjectName(QStringLiteral("lblPosition"));
  lblPosition->setAlignment(Qt::AlignCenter);
  btnZurueckTab = new QPushButton(pnlNavigation);
  btnZurueckTab->setObjectName(QStringLiteral("btnZurueckTab"));
  btnWeiterTab = new QPushButton(pnlNavigation);
  btnWeiterTab->setObjectName(QStringLiteral("btnWeiterTab"));
  for (auto* b : {btnZurueckTab, btnWeiterTab}) {
    b->setFixedSize(0, 0);
    b->setFlat(true);
    b->installEventFilter(this);
  }
  nav->addWidget(btnZurueckTab);
  nav->addWidget(btnZurueck);
  nav->addWidget(lblPosition, 1);
  nav->addWidget(btnWeiter);
  nav->addWidget(btnWeiterTab);
  ev->addWidget(pnlNavigation);

  pnlGrafik = new QWidget(spl_main_);
  pnlGrafik->setObjectName(QStringLiteral("pnlGrafik"));
  auto* gv = new QVBoxLayout(pnlGrafik);
  gv->setContentsMargins(0, 0, 0, 0);
  splGrafik = new QSplitter(Qt::Vertical, pnlGrafik);
  splGrafik->setObjectName(QStringLiteral("splGrafik"));
  splGrafik->setHandleWidth(3);
  splGrafik->setChildrenCollapsible(false);
  gv->addWidget(splGrafik);
  pnlGrafikTop = new QWidget(splGrafik);
  pnlGrafikTop->setObjectName(QStringLiteral("pnlGrafikTop"));
  pnlGrafikTop->setMinimumHeight(200);
  pnlGrafikBottom = new QWidget(splGrafik);
  pnlGrafikBottom->setObjectName(QStringLiteral("pnlGrafikBottom"));
  pnlGrafikBottom->setMinimumHeight(100);
  splGrafik->addWidget(pnlGrafikTop);
  splGrafik->addWidget(pnlGrafikBottom);

  pnlDuebel = new QWidget(spl_main_);
  pnlDuebel->setObjectName(QStringLiteral("pnlDuebel"));
  pnlDuebel->setMinimumWidth(kMinDuebelWidth);
  pnlDuebel->setMaximumWidth(504);
  pnlDuebel->setAutoFillBackground(true);
  QPalette dp = pnlDuebel->palette();
  dp.setColor(QPalette::Window, QColor(244, 244, 244));
  pnlDuebel->setPalette(dp);
  pnlDuebel->installEventFilter(this);
  auto* dh = new QHBoxLayout(pnlDuebel);
  dh->setContentsMargins(0, 0, 0, 0);
  dh->setSpacing(0);
  btnDuebelSlide = new QToolButton(pnlDuebel);
  btnDuebelSlide->setObjectName(QStringLiteral("btnDuebelSlide"));
  btnDuebelSlide->setFixedWidth(kMinDuebelWidth);
  btnDuebelSlide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  btnDuebelSlide->setArrowType(Qt::RightArrow);
  btnDuebelSlide->setAutoRaise(true);
  btnDuebelSlide->setFocusPolicy(Qt::NoFocus);
  dh->addWidget(btnDuebelSlide);
  // The anchor list (made with the other module forms).
  duebel_host_ = new QWidget(pnlDuebel);
  duebel_host_->setObjectName(QStringLiteral("pnlDuebelAuswahl"));
  auto* dv = new QVBoxLayout(duebel_host_);
  dv->setContentsMargins(0, 0, 0, 0);
  dh->addWidget(duebel_host_, 1);

  pnlErgebnisse = new QWidget(spl_main_);
  pnlErgebnisse->setObjectName(QStringLiteral("pnlErgebnisse"));
  pnlErgebnisse->setVisible(false);
  pnlAusdruck = new QWidget(spl_main_);
  pnlAusdruck->setObjectName(QStringLiteral("pnlAusdruck"));
  pnlAusdruck->setVisible(false);
  spl_main_->addWidget(pnlEingabe);
  spl_main_->addWidget(pnlGrafik);
  spl_main_->addWidget(pnlDuebel);
  spl_main_->addWidget(pnlErgebnisse);
  spl_main_->addWidget(pnlAusdruck);
  spl_main_->setStretchFactor(0, 0);
  spl_main_->setStretchFactor(1, 1);
  spl_main_->setStretchFactor(2, 0);
  spl_main_->setStretchFactor(3, 1);
  spl_main_->setStretchFactor(4, 1);
  spl_main_->setSizes({300, 480, 236, 0, 0});

  connect(btnBeenden, &QToolButton::clicked, this, [this] {
    FocusToInput();
    close();
  });
  connect(btnNeu, &QToolButton::clicked, this, [this] { btnNeuClick(); });
  connect(btnOeffnen, &QToolButton::clicked, this, [this] { btnOeffnenClick(); });
  connect(btnSpeichern, &QToolButton::clicked, this, [this] { btnSpeichernClick(); });
  connect(btnSpeichernUnter, &QToolButton::clicked, this, [this] { btnSpeichernUnterClick(); });
  connect(btnInformationen, &QToolButton::clicked, this, &TFormDuebelbemessung::btnInformationenClick);
  connect(btnSprache, &QToolButton::clicked, this, &TFormDuebelbemessung::btnSpracheClick);
  connect(btnZurueck, &QPushButton::clicked, this, &TFormDuebelbemessung::btnZurueckClick);
  connect(btnWeiter, &QPushButton::clicked, this, &TFormDuebelbemessung::btnWeiterClick);
  connect(btnZurueckTab, &QPushButton::clicked, this, &TFormDuebelbemessung::btnZurueckClick);
  connect(btnWeiterTab, &QPushButton::clicked, this, &TFormDuebelbemessung::btnWeiterClick);
  connect(tbbTableiste, &QTabBar::currentChanged, this, &TFormDuebelbemessung::TabChanged);
  connect(btnDuebelSlide, &QToolButton::clicked, this, &TFormDuebelbemessung::btnDuebelSlideClick);
}

void TFormDuebelbemessung::LoadForms() {
  grafik_top_ = new TFormGrafik(*backend_, pnlGrafikTop);
  grafik_top_->setObjectName(QStringLiteral("FormGrafikTop"));
  auto* tl = new QVBoxLayout(pnlGrafikTop);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(grafik_top_);
  grafik_bottom_ = new TFormGrafik(*backend_, pnlGrafikBottom);
  grafik_bottom_->setObjectName(QStringLiteral("FormGrafikBottom"));
  auto* bl = new QVBoxLayout(pnlGrafikBottom);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(grafik_bottom_);

  katalog_bilder_ = std::make_unique<TKatalogBilder>();
  TPageContext ctx{*backend_, messages_,
                   [this] {
                     grafik_top_->Aktualisieren(false);
                     grafik_bottom_->Aktualisieren(false);
                   },
                   katalog_bilder_.get()};
  duebel_auswahl_ = new TFormDuebelAuswahl(ctx, duebel_host_);
  duebel_host_->layout()->addWidget(duebel_auswahl_);
  // Every recalculation reloads the utilisation panel under the list.
  connect(bridge_, &TBackendBridge::ChangeBemessung, duebel_auswahl_->Bemessung(),
          &TfrmBemessung::LadeBemessungsergebnis);
  auto page = [this](const char* name) {
    auto* scroll = new QScrollArea(pglEingabe);
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page itself takes no focus (it could not show it): Tab goes from
    // field to field.
    scroll->setFocusPolicy(Qt::NoFocus);
    pglEingabe->addWidget(scroll);
    return scroll;
  };
  auto* pgProjektinfoPage = page("pgProjektinfo");
  auto* pgMaterialienPage = page("pgMaterialien");
  auto* pgGeometriePage = page("pgGeometrie");
  auto* pgProfilPage = page("pgProfil");
  auto* pgBelastungenPage = page("pgBelastungen");
  auto* pgErgebnissePage = page("pgErgebnisse");
  // The print page: the preview on the right, its side panel as the page.
  ausdruck_ =
      new TFormAusdruck(messages_, backend_.get(), design::PathFromText(design::GetPrintDLLPath()), pnlAusdruck);
  auto* al = new QVBoxLayout(pnlAusdruck);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(ausdruck_);
  // The report of the current design, its drawings rendered off screen from
  // the same snapshot as its numbers, all through one off-screen context kept
  // with the window. A drawing that cannot be made leaves its slot empty
  // (logged by the report).
  ausdruck_grafiken_ = std::make_unique<TAusdruckGrafiken>();
  // The context and its buffers serve only the report: they are made when a
  // report is asked for that needs new drawings (in the background, while
  // the report's other content is built) and released when no report has
  // been built for a while.
  ausdruck_freigabe_.setSingleShot(true);
  ausdruck_freigabe_.setInterval(kAusdruckFreigabeMs);
  connect(&ausdruck_freigabe_, &QTimer::timeout, this, [this] {
    // Not while a report is being built with them: after the next while.
    if (ausdruck_->Building()) {
      ausdruck_freigabe_.start();
      return;
    }
    ausdruck_grafiken_->Freigeben();
    ausdruck_->BibliothekFreigeben();
    // What the context, its buffers, the library and the reports' builds
    // took lies free in the heaps now (those of the threads that made them
    // too): it goes back to the system.
    platform::ReturnFreeMemory();
  });
  // The report is filled on the build's thread (report_build.h) from a
  // snapshot taken here; its drawings are made on the window's thread.
  ausdruck_->SetReportSource([this](print::TPrintDLL& dll, TReportBuild& build) -> TFormAusdruck::ReportContent {
    auto werte = std::make_shared<const design::DesignSnapshot>(backend_->Snapshot());
    if (!ausdruck_zeichnungen_.Holds(*werte, platform::UniFormat())) {
      ausdruck_grafiken_->Vorbereiten(print::LargestDrawingSize(dll));
    }
    ausdruck_freigabe_.start();
    // The pictures' numbers in the user's format, on whichever thread they
    // are drawn.
    const platform::UniFormatSettings format = platform::UniFormat();
    // The places of catalogue pictures: the article picture on the title
    // page and in the anchor section, and one for each accessory.
    const int places = 2 + static_cast<int>(werte->ProduktZubehoer().size());
    return [this, werte, format, places, &build](print::TPrintDLL& dll) {
      const print::DrawingRenderer zeichnungen = [this, &werte, &format, &build](int ansicht, int modus,
                                                                                 QSize size) -> print::ReportDrawing {
        print::ReportDrawing out;
        build.OnWindowThread([&] {
          try {
            bool nicht_massstaeblich = false;
            QImage bild =
                ausdruck_grafiken_->Bild(*werte, static_cast<TGrafikAnsicht>(ansicht), static_cast<TGrafikModus>(modus),
                                         size, std::nullopt, format, &nicht_massstaeblich);
            out = {std::move(bild), nicht_massstaeblich};
          } catch (const std::exception& e) {
            qWarning("report drawing: %s", e.what());
          }
        });
        return out;
      };
      // The report's catalogue pictures: each file decoded once for the
      // report, all within one total.
      print::ReportPictures bilder;
      int done = 0;
      print::ReportContext ctx;
      ctx.format = format;
      ctx.drawings = &ausdruck_zeichnungen_;
      ctx.pictures = &bilder;
      ctx.log = [](const std::u16string& line) {
        qWarning("%s", QString::fromStdU16String(line).toUtf8().constData());
      };
      ctx.beforePicture = [&] {
        build.Checkpoint();
        build.Progress(done++, places);
      };
      // A catalogue picture left out for its cost is named to the user, with
      // the reason, once the report is shown.
      ctx.refusedPicture = [this, &build](const std::u16string& name, const imaging::TDecodedPicture& picture) {
        build.OnWindowThread([&] { ausdruck_->Note(ReportPictureRefusal(Q(name), picture)); });
      };
      print::FillMaster(dll, *werte, zeichnungen, ctx);
      print::FillCommon(dll, *werte, zeichnungen, ctx);
    };
  });
  ausdruck_menue_ = new TFormAusdruckMenue(ausdruck_, nullptr);
  page("pgAusdruck")->setWidget(ausdruck_menue_);
  projektinfo_ = new TFormProjektinfo(ctx, nullptr);
  pgProjektinfoPage->setWidget(projektinfo_);
  materialien_ = new TFormMaterialien(ctx, nullptr);
  pgMaterialienPage->setWidget(materialien_);
  geometrie_ = new TFormGeometrie(ctx, nullptr);
  pgGeometriePage->setWidget(geometrie_);
  profil_ = new TFormProfil(ctx, nullptr);
  pgProfilPage->setWidget(profil_);
  belastungen_ = new TFormBelastungen(ctx, nullptr);
  pgBelastungenPage->setWidget(belastungen_);
  pages_ = {projektinfo_, materialien_, geometrie_, profil_, belastungen_};
  // The design views edit values in place through the pages' edits.
  for (auto* v : {grafik_top_, grafik_bottom_}) {
    v->Eingabefeld = [this](int32_t id) -> NumberEdit* {
      const TGrafikWert* w = GrafikWert(id);
      if (w == nullptr) return nullptr;
      QWidget* page = id <= 10 ? static_cast<QWidget*>(geometrie_) : static_cast<QWidget*>(belastungen_);
      return page->findChild<NumberEdit*>(QString::fromLatin1(w->eingabefeld));
    };
  }
  produkt_auswahl_ = new TFormProduktAuswahl(ctx, nullptr);
  pgErgebnissePage->setWidget(produkt_auswahl_);
  ergebnisse_ = new TFormErgebnisse(ctx, *duebel_auswahl_, *produkt_auswahl_, pnlErgebnisse);
  auto* rl = new QVBoxLayout(pnlErgebnisse);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(ergebnisse_);
  connect(ergebnisse_, &TFormErgebnisse::ErgebnisSelected, this, &TFormDuebelbemessung::ErgebnisseErgebnisSelected);
  // A choice on the product page refreshes its results row once the choice
  // has been processed (the page posts it).
  connect(produkt_auswahl_, &TFormProduktAuswahl::AuswahlGeaendert, ergebnisse_,
          &TFormErgebnisse::BemessungAktualisiert);

  // 9. the 2D/3D switch in the top-left corner of the top view
  auto* FGrafikSwitchPanel = new QWidget(pnlGrafikTop);
  FGrafikSwitchPanel->setObjectName(QStringLiteral("FGrafikSwitchPanel"));
  FGrafikSwitchPanel->setGeometry(8, 8, 29, 28);
  FGrafikSwitchPanel->setAutoFillBackground(true);
  QPalette sp = FGrafikSwitchPanel->palette();
  sp.setColor(QPalette::Window, Qt::white);
  FGrafikSwitchPanel->setPalette(sp);
  FGrafikSwitchButton = new QToolButton(FGrafikSwitchPanel);
  FGrafikSwitchButton->setObjectName(QStringLiteral("FGrafikSwitchButton"));
  FGrafikSwitchButton->setGeometry(0, 0, 29, 28);
  FGrafikSwitchButton->setAutoRaise(true);
  FGrafikSwitchButton->setIconSize(QSize(24, 24));
  FGrafikSwitchButton->setCursor(Qt::PointingHandCursor);
  FGrafikSwitchButton->setFocusPolicy(Qt::NoFocus);
  FGrafikSwitchPanel->raise();
  connect(FGrafikSwitchButton, &QToolButton::clicked, this, &TFormDuebelbemessung::GrafikSwitchButtonClick);

  // From the last field of a page Tab goes to Next, then Back, then to the
  // anchor panel's filter and list, and round to the page's first field.
  QWidget::setTabOrder(btnWeiterTab, btnZurueckTab);
}

// ---- captions and texts ----------------------------------------------------------------------

void TFormDuebelbemessung::UpdateCaption() {
  const QString name = project_file_name_.isEmpty() ? Txt(text::kUnnamed) : QFileInfo(project_file_name_).fileName();
  setWindowTitle(Txt(text::kAnchorDesign) + QStringLiteral(" - ") + name);
  SetRelaunchProperties(QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'), windowTitle(),
                        this);
}

void TFormDuebelbemessung::LadeSprachStrings() {
  UpdateCaption();
  btnBeenden->setToolTip(Txt(text::kExitProgram));
  btnNeu->setToolTip(Txt(text::kNewProject));
  btnOeffnen->setToolTip(Txt(text::kOpenProject));
  btnSpeichern->setToolTip(Txt(text::kSaveProject));
  btnSpeichernUnter->setToolTip(Txt(text::kSaveProjectAs));
  btnInformationen->setToolTip(Txt(text::kProgramInformation));
  btnSprache->setToolTip(Txt(text::kChooseLanguage));
  btnZurueck->setText(Txt(text::kBack));
  btnWeiter->setText(Txt(text::kNext));
  const int32_t tabs[kTabCount] = {text::kTabProject, text::kTabMaterial, text::kTabGeometry, text::kTabProfile,
                                   text::kTabLoads,   text::kTabResults,  text::kTabPrintout};
  for (int i = 0; i < kTabCount; ++i) tbbTableiste->setTabText(i, Txt(tabs[i]));
  ApplyTabStyle();
  lblPosition->setText(tbbTableiste->tabText(tbbTableiste->currentIndex()));
  grafik_top_->LadeSprachStrings();
  grafik_bottom_->LadeSprachStrings();
  duebel_auswahl_->LadeSprachStrings();
  for (auto* p : pages_) p->LadeSprachStrings();
  ergebnisse_->LadeSprachStrings();
  produkt_auswahl_->LadeSprachStrings();
  if (ausdruck_menue_) ausdruck_menue_->LadeSprachStrings();
  // The report follows the language while it is shown.
  if (ausdruck_ && tbbTableiste->currentIndex() == pgAusdruck && pnlAusdruck->isVisible()) ausdruck_->Aktualisieren();
  FGrafikSwitchButton->setToolTip(grafik_top_->GrafikAnsicht() != TGrafikAnsicht::ga3D ? Txt(text::kChangeTo3D)
                                                                                       : Txt(text::kChangeTo2D));
  ChangeBemessung();
}

// The anchor panel opens at least as wide as its list needs to show every
// column whole in any of the languages (at most its largest width), so that
// a later change of language never has to widen it. Called once, before the
// window is first shown; from then on only the user's splitter and the slide
// change the panel's width.
void TFormDuebelbemessung::FitDuebelPanel() {
  const int wanted =
      std::min(duebel_auswahl_->PreferredWidthForEveryLanguage() + kMinDuebelWidth, pnlDuebel->maximumWidth());
  if (wanted <= pnl_duebel_width_) return;
  pnl_duebel_width_ = wanted;
  // The splitter has not laid out its sizes yet: the design views give up
  // the width, the input column keeps its own.
  spl_main_->setSizes({300, std::max(480 + 236 - wanted, 100), wanted, 0, 0});
}

void TFormDuebelbemessung::LoadAllParameters() {
  duebel_auswahl_->LoadParameters();
  projektinfo_->LoadParameters();
  materialien_->LoadParameters();
  geometrie_->LoadParameters();
  profil_->LoadParameters();
  belastungen_->LoadParameters();
}

// The tabs are 85 px wide, or as wide as the widest caption in bold (the
// selected tab's font), so that no caption is cut in any language.
void TFormDuebelbemessung::ApplyTabStyle() {
  QFont bold = tbbTableiste->font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  int width = 85;
  for (int i = 0; i < tbbTableiste->count(); ++i) {
    width = std::max(width, fm.horizontalAdvance(tbbTableiste->tabText(i)) + 8);
  }
  const QColor c = BgrColor(kBarColour);
  tbbTableiste->setStyleSheet(
      QStringLiteral("QTabBar::tab { background: %1; color: white; min-width: %3px; padding: 4px 6px;"
                     " border: 1px solid rgba(255,255,255,90); border-bottom: none;"
                     " border-top-left-radius: 4px; border-top-right-radius: 4px; margin-right: 2px; }"
                     "QTabBar::tab:selected { font-weight: bold; background: %2; }"
                     "QTabBar::tab:hover { background: %2; }")
          .arg(c.name(), c.lighter(115).name())
          .arg(width));
  TabBarChanged();
}

void TFormDuebelbemessung::ShowLanguageIcon(int index) { btnSprache->setIcon(LanguageFlag(index)); }

void TFormDuebelbemessung::btnSpracheClick() {
  // Not while the picker's hiding timer runs: the click that just closed the
  // picker does not open it again.
  FormSprache->DropDown();
}

std::unique_ptr<TFormInfo> TFormDuebelbemessung::CreateInfo() {
  auto saver = [this](const std::filesystem::path& file) {
    std::vector<uint8_t> image;
    if (!backend_->ProjektListe().SaveTo_ExternMemoryStream(image, true, u"", 0)) return false;
    platform::WriteFileAtomicWithMode(file, image, 0600);
    return true;
  };
  auto info = std::make_unique<TFormInfo>(messages_, QCoreApplication::applicationFilePath(), saver, this);
  info->SetProgramName(Txt(text::kAnchorDesign));
  return info;
}

void TFormDuebelbemessung::btnInformationenClick() {
  auto info = CreateInfo();
  info->exec();
}

void TFormDuebelbemessung::SpracheSelect(int index) {
  ShowLanguageIcon(index);
  sprache_->SetSprache(index);
  // The file and print dialogs and the message boxes' buttons follow.
  ApplyQtTranslations(index);
  try {
    platform::WriteLanguage(index);
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  LadeSprachStrings();
}

// ---- backend events -------------------------------------------------------------------------

void TFormDuebelbemessung::BackendNotifyChange() {
  SetAusdruckVisible(false);
  if (backend_->BerechneAnkerplattenDicke()) geometrie_->ZeigeAnkerplattenDicke(backend_->AnkerplattenDicke());
}

QString TFormDuebelbemessung::Summary() const {
  return duebel_auswahl_ ? duebel_auswahl_->Bemessung()->Text() : QString();
}

// The result event once by hand (at start): the utilisation panel loads the
// first result.
void TFormDuebelbemessung::ChangeBemessung() {
  if (duebel_auswahl_) duebel_auswahl_->Bemessung()->LadeBemessungsergebnis();
}

// ---- project commands ----------------------------------------------------------------------

void TFormDuebelbemessung::FocusToInput() {
  // The focused edit commits its value when it loses the focus.
  pnlEingabe->setFocus(Qt::OtherFocusReason);
}

QString TFormDuebelbemessung::ProjectFilter() const {
  return QStringLiteral("%1 (*.%2)").arg(Txt(text::kAnchorDesign), QStringLiteral("vpj"));
}

bool TFormDuebelbemessung::FormCloseQuery() {
  if (!backend_->Geaendert()) return true;
  const Answer a =
      messages_.Question(this, Txt(text::kSaveProject) + QLatin1Char('?'), Txt(text::kSaveChangesQuestion), true);
  if (a == Answer::Cancel) return false;
  if (a == Answer::No) return true;
  // Yes: only a project that was really saved lets the action go on; a
  // cancelled or failed save keeps the window and the project as they are.
  return btnSpeichernClick() && !backend_->Geaendert();
}

void TFormDuebelbemessung::AfterProjectLoaded() {
  SelectTab(pgProjektinfo);
  LoadAllParameters();
  for (auto* v : {grafik_top_, grafik_bottom_}) {
    v->Aktualisieren(false);
    v->ViewReset();
  }
}

bool TFormDuebelbemessung::btnNeuClick() {
  FocusToInput();
  if (!FormCloseQuery()) return false;
  project_file_name_.clear();
  UpdateCaption();
  try {
    backend_->ProjektNeu();
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  AfterProjectLoaded();
  return true;
}

bool TFormDuebelbemessung::btnOeffnenClick() {
  FocusToInput();
  if (!FormCloseQuery()) return false;
  QString folder = last_folder_;
  if (folder.isEmpty() && !project_file_name_.isEmpty()) folder = QFileInfo(project_file_name_).absolutePath();
  const QString file = messages_.OpenFileName(this, folder, ProjectFilter());
  if (file.isEmpty()) return false;
  last_folder_ = QFileInfo(file).absolutePath();
  bool ok = false;
  try {
    ok = backend_->ProjektOeffnen(std::filesystem::path(file.toStdString()));
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  // A file that could not be read leaves the previous project and its file
  // name, so that the next Save cannot overwrite the unreadable file.
  if (!ok) return false;
  project_file_name_ = file;
  UpdateCaption();
  AfterProjectLoaded();
  return true;
}

void TFormDuebelbemessung::LoadCommandLineProject() {
  if (!QFileInfo(project_file_name_).isFile()) return;  // the name stays: Save writes to it
  bool ok = false;
  try {
    ok = backend_->ProjektOeffnen(std::filesystem::path(project_file_name_.toStdString()));
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  if (!ok) {
    // An existing file that cannot be read must not be overwritten by the
    // start project on the next Save.
    project_file_name_.clear();
    UpdateCaption();
    return;
  }
  UpdateCaption();
  AfterProjectLoaded();
}

bool TFormDuebelbemessung::Save(const QString& file) {
  bool ok = false;
  try {
    ok = backend_->ProjektSpeichern(std::filesystem::path(file.toStdString()));
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  return ok;
}

// A field that holds a text it refused would be saved with its old value
// without a word: ask, field by field, whether to drop the text (the field
// then shows the value that is saved). No stops the save and puts the focus
// in that field.
bool TFormDuebelbemessung::RefusedTextsDropped() {
  for (NumberEdit* e : findChildren<NumberEdit*>()) {
    if (!e->Refused()) continue;
    QString q = Txt(text::kVerworfenenTextVerwerfen);
    if (q.count(QLatin1String("%s")) != 3) {
      q = QStringLiteral(
          "The field %s holds the text \"%s\", which was not accepted. Drop this text and save with "
          "the value %s?");
    }
    const QString name = e->accessibleName().isEmpty() ? e->objectName() : e->accessibleName();
    for (const QString& arg : {name, e->text().trimmed(), e->Format(e->Value())}) {
      q.replace(q.indexOf(QLatin1String("%s")), 2, arg);
    }
    if (messages_.Question(this, Txt(text::kAnchorDesign), q, false) != Answer::Yes) {
      e->setFocus(Qt::OtherFocusReason);
      return false;
    }
    e->SetValue(e->Value());
  }
  return true;
}

bool TFormDuebelbemessung::btnSpeichernClick() {
  if (project_file_name_.isEmpty()) return btnSpeichernUnterClick();
  FocusToInput();
  if (!RefusedTextsDropped()) return false;
  return Save(project_file_name_);
}

bool TFormDuebelbemessung::btnSpeichernUnterClick() {
  FocusToInput();
  if (!RefusedTextsDropped()) return false;
  QString proposal;
  if (!project_file_name_.isEmpty()) {
    const QFileInfo info(project_file_name_);
    proposal = (last_folder_.isEmpty() ? info.absolutePath() : last_folder_) + QLatin1Char('/') + info.fileName();
  } else {
    proposal = last_folder_;
  }
  const QString file = messages_.SaveFileName(this, proposal, ProjectFilter(), QStringLiteral("vpj"));
  if (file.isEmpty()) return false;
  last_folder_ = QFileInfo(file).absolutePath();
  project_file_name_ = file;
  UpdateCaption();
  return Save(file);
}

// ---- tabs and pages ------------------------------------------------------------------------

void TFormDuebelbemessung::SetAusdruckVisible(bool visible) {
  if (tbbTableiste->isTabVisible(pgAusdruck) == visible) return;
  tbbTableiste->setTabVisible(pgAusdruck, visible);
  TabBarChanged();
}

// The tab bar does not tell the top bar's layout when a tab is shown or hidden
// or when its style sheet takes effect, so the layout would keep the width it
// learned before: a tab shown later would lie outside the bar, undrawn and
// unclickable, and a size learned before the style sheet was applied would cut
// the bar after its first tab. The bar is polished now and the layout asks it
// for its size again.
void TFormDuebelbemessung::TabBarChanged() {
  tbbTableiste->ensurePolished();
  tbbTableiste->updateGeometry();
}

void TFormDuebelbemessung::SelectTab(int index) {
  if (index < 0 || index >= tbbTableiste->count() || !tbbTableiste->isTabVisible(index)) return;
  if (index == tbbTableiste->currentIndex()) {
    TabChanged(index);
    return;
  }
  tbbTableiste->setCurrentIndex(index);
}

void TFormDuebelbemessung::TabChanged(int index) {
  if (index < 0) return;
  const bool back = index > 0;
  const bool next = index < tbbTableiste->count() - 1;
  btnZurueck->setEnabled(back);
  btnZurueckTab->setEnabled(back);
  btnWeiter->setEnabled(next);
  btnWeiterTab->setEnabled(next);
  lblPosition->setText(tbbTableiste->tabText(index));
  PageChanging(index);
  pglEingabe->setCurrentIndex(index);
  if (index == pgErgebnisse) {
    // A library failure during the multiple design leaves the table empty
    // and the redesign mark set, so that the next visit tries again.
    try {
      ergebnisse_->Aktualisieren();
    } catch (const std::exception& e) {
      messages_.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
    }
  }
  if (index == pgAusdruck && ausdruck_) {
    ausdruck_menue_->Initialize();
    ausdruck_->Aktualisieren();
  }
}

void TFormDuebelbemessung::PageChanging(int index) {
  if (index == pgErgebnisse || index == pgAusdruck) {
    if (pnlGrafik->isVisible()) grafik_ort_ = pnlGrafik->geometry();
  } else if (pnlGrafik->isHidden() && grafik_ort_.isValid()) {
    // The splitter leaves a hidden panel at its least width: the views'
    // area takes its place again before it is shown, so that the views do
    // not make their frame buffers anew for a moment at that width.
    pnlGrafik->setGeometry(grafik_ort_);
  }
  if (index == pgErgebnisse) {
    for (auto* w : {pnlGrafik, pnlDuebel, pnlAusdruck}) w->setVisible(false);
    produkt_auswahl_->Aktualisieren();
    // The table's own refresh shows it again.
    ergebnisse_->pnlParent->setVisible(false);
    pnlErgebnisse->setVisible(true);
    pnlErgebnisse->repaint();
  } else if (index == pgAusdruck) {
    for (auto* w : {pnlGrafik, pnlDuebel, pnlErgebnisse}) w->setVisible(false);
    pnlAusdruck->setVisible(true);
    pnlAusdruck->repaint();
  } else {
    pnlErgebnisse->setVisible(false);
    pnlAusdruck->setVisible(false);
    pnlDuebel->setVisible(true);
    pnlGrafik->setVisible(true);
  }
  if (index != pgAusdruck && ausdruck_ && ausdruck_->HasReport()) {
    // The printout was left: its report and preview serve nothing until it
    // is opened again, which builds the report anew. The memory they and
    // the build took goes back to the system; the drawings' context stays
    // for the next opening until it is released.
    ausdruck_->Verlassen();
    platform::ReturnFreeMemory();
  }
}

void TFormDuebelbemessung::btnZurueckClick() {
  btnZurueckTab->setFocus();
  SelectTab(tbbTableiste->currentIndex() - 1);
}

void TFormDuebelbemessung::btnWeiterClick() {
  btnWeiterTab->setFocus();
  SelectTab(tbbTableiste->currentIndex() + 1);
}

// Ctrl+Tab and Ctrl+Page Down select the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up the previous one, as Qt's tab widgets do: round from the last
// page to the first and back, over hidden pages. The focus goes to the first
// control of the new page.
bool TFormDuebelbemessung::PageKey(const QKeyEvent& k) {
  if (!(k.modifiers() & Qt::ControlModifier) || (k.modifiers() & Qt::AltModifier)) return false;
  int step = 0;
  switch (k.key()) {
    case Qt::Key_Tab: step = (k.modifiers() & Qt::ShiftModifier) ? -1 : 1; break;
    case Qt::Key_Backtab: step = -1; break;
    case Qt::Key_PageDown: step = 1; break;
    case Qt::Key_PageUp: step = -1; break;
    default: return false;
  }
  const int count = tbbTableiste->count();
  int index = tbbTableiste->currentIndex();
  for (int pass = 0; pass < count; ++pass) {
    index = (index + step + count) % count;
    if (tbbTableiste->isTabVisible(index) && tbbTableiste->isTabEnabled(index)) break;
  }
  if (index == tbbTableiste->currentIndex()) return true;
  SelectTab(index);
  QWidget* page = pglEingabe->currentWidget();
  QWidget* w = page;
  for (int guard = 0; page && guard < 10000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == page) break;
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      break;
    }
  }
  return true;
}

void TFormDuebelbemessung::ErgebnisseErgebnisSelected() { SetAusdruckVisible(backend_->FehlerListe().Count() == 0); }

// ---- 2D and 3D -----------------------------------------------------------------------------

void TFormDuebelbemessung::SetAnsicht3D() {
  FGrafikSwitchButton->setIcon(SwitchIcon(true));
  FGrafikSwitchButton->setToolTip(Txt(text::kChangeTo2D));
  pnlGrafikBottom->setVisible(false);
  grafik_top_->SetGrafikAnsicht(TGrafikAnsicht::ga3D);
  grafik_top_->Aktualisieren(true);
  grafik_top_->ZoomVoll();
}

void TFormDuebelbemessung::SetAnsicht2D() {
  FGrafikSwitchButton->setIcon(SwitchIcon(false));
  FGrafikSwitchButton->setToolTip(Txt(text::kChangeTo3D));
  pnlGrafikBottom->setVisible(true);
  const int half = std::max(splGrafik->height() / 2, 1);
  splGrafik->setSizes({half, half});
  grafik_top_->SetGrafikAnsicht(TGrafikAnsicht::gaOben);
  grafik_bottom_->SetGrafikAnsicht(TGrafikAnsicht::gaVorn);
  grafik_top_->Aktualisieren(true);
  grafik_bottom_->Aktualisieren(true);
}

void TFormDuebelbemessung::GrafikSwitchButtonClick() {
  if (grafik_top_->GrafikAnsicht() != TGrafikAnsicht::ga3D) {
    SetAnsicht3D();
  } else {
    SetAnsicht2D();
  }
}

TFormGrafik* TFormDuebelbemessung::WheelTarget(const QPoint& globalPos) const {
  if (!pnlGrafik->isVisible()) return nullptr;
  for (auto* panel : {pnlGrafikTop, pnlGrafikBottom}) {
    if (!panel->isVisible()) continue;
    const QPoint p = panel->mapFromGlobal(globalPos);
    if (p.x() >= 0 && p.x() <= panel->width() && p.y() >= 0 && p.y() <= panel->height()) {
      return panel == pnlGrafikTop ? grafik_top_ : grafik_bottom_;
    }
  }
  return nullptr;
}

// ---- anchor panel slide --------------------------------------------------------------------

int TFormDuebelbemessung::DuebelPanelWidth() const { return pnlDuebel->width(); }

void TFormDuebelbemessung::btnDuebelSlideClick() {
  slide_tag_ = -slide_tag_;
  btnDuebelSlide->setArrowType(slide_tag_ < 0 ? Qt::LeftArrow : Qt::RightArrow);
  timer_slide_.start();
}

void TFormDuebelbemessung::TimerSlideTick() {
  timer_slide_.stop();
  slide_timer_tag_ = 1;
  const int full = std::max(pnl_duebel_width_, kMinDuebelWidth);
  const int width = std::clamp(pnlDuebel->width() + (slide_tag_ * full) / 4, kMinDuebelWidth, full);
  QList<int> sizes = spl_main_->sizes();
  const int delta = width - sizes[2];
  sizes[2] = width;
  sizes[1] = std::max(sizes[1] - delta, 0);
  spl_main_->setSizes(sizes);
  pnlDuebel->resize(width, pnlDuebel->height());
  slide_timer_tag_ = 0;
  if (width > kMinDuebelWidth && width < full) timer_slide_.start();
}

// ---- fade-in -------------------------------------------------------------------------------

void TFormDuebelbemessung::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_once_) return;
  shown_once_ = true;
  alpha_ = 0;
  SetOpacity(0.0);
  // The layouts that showing the controls has asked for (their sizes for
  // the screen's fonts and style) are settled before the first picture, so
  // that nothing in it moves afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  grafik_top_->ZoomVoll();
  grafik_bottom_->ZoomVoll();
  // The views are hidden while the window fades in. Their area keeps its
  // place, so that the side panels do not widen meanwhile and the views
  // appear at the size they keep. It shows the views' first frames,
  // drawn off the window as the views will draw them, so that the window
  // never shows an empty area where the drawing belongs.
  ZeigeErsteBilder();
  splGrafik->setVisible(false);
  timer_blend_.start();
}

void TFormDuebelbemessung::UebernimmStartbild(QWidget* bild) { start_bild_ = bild; }

void TFormDuebelbemessung::ZeigeErsteBilder() {
  // The pictures' buffers and the renderer's working memory are tens of
  // megabytes of fresh memory, whose pages would be faulted in one by one
  // while they are drawn: made ready at once, and given back when they are
  // done.
  std::size_t pixel = 0;
  for (TFormGrafik* g : {grafik_top_, grafik_bottom_}) {
    const QSize s = g->ErstesBildPixel();
    if (!s.isEmpty()) pixel += static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height());
  }
  platform::HeapReserve speicher(std::min(pixel * kErsteBilderBytesJePixel, kErsteBilderBytesHoechstens));
  bool bilder = false;
  for (TFormGrafik* g : {grafik_top_, grafik_bottom_}) bilder = !g->ErstesBild().isNull() || bilder;
  VergissBildKontext();
  if (!bilder) return;
  // The views' area as it will look, with the buttons and notes over the
  // views, in place of the hidden splitter.
  QPixmap bild(pnlGrafik->size());
  bild.fill(pnlGrafik->palette().color(QPalette::Window));
  {
    QPainter p(&bild);
    p.drawPixmap(splGrafik->pos(), splGrafik->grab());
  }
  QPalette pal = pnlGrafik->palette();
  pal.setBrush(QPalette::Window, QBrush(bild));
  pnlGrafik->setPalette(pal);
  pnlGrafik->setAutoFillBackground(true);
  erste_bilder_groesse_ = pnlGrafik->size();
  pnlGrafik->installEventFilter(this);
}

void TFormDuebelbemessung::VergissErsteBilder() {
  if (!erste_bilder_groesse_.isValid()) return;
  erste_bilder_groesse_ = QSize();
  pnlGrafik->removeEventFilter(this);
  pnlGrafik->setAutoFillBackground(false);
  pnlGrafik->setPalette(QPalette());
}

void TFormDuebelbemessung::setVisible(bool visible) {
  if (!visible && isVisible() && shown_once_ && !destroying_) {
    timer_blend_.stop();
    // A window closed while it fades in takes the start picture with it.
    if (start_bild_ != nullptr) start_bild_->close();
    start_bild_ = nullptr;
    FadeOutWindow(this, kFadeOutMs);
    QMainWindow::setVisible(false);
    RestoreWindowOpacity(this);
    return;
  }
  QMainWindow::setVisible(visible);
}

void TFormDuebelbemessung::SetOpacity(double opacity) {
  // Platforms without window opacity (offscreen) show the window at once.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) setWindowOpacity(opacity);
}

void TFormDuebelbemessung::TimerBlendTick() {
  timer_blend_.stop();
  alpha_ = std::min(alpha_ + 32, 255);
  SetOpacity(alpha_ / 255.0);
  // The start picture fades out as the window fades in.
  if (start_bild_ != nullptr) start_bild_->setWindowOpacity(1.0 - alpha_ / 255.0);
  if (alpha_ < 255) {
    timer_blend_.start();
  } else {
    SetOpacity(1.0);
    splGrafik->setVisible(true);
    // The views stand in for their pictures now.
    VergissErsteBilder();
    // It goes under the opaque window.
    if (start_bild_ != nullptr) start_bild_->close();
    start_bild_ = nullptr;
    emit Eingeblendet();
  }
}

// ---- closing, keys, wheel ------------------------------------------------------------------

void TFormDuebelbemessung::closeEvent(QCloseEvent* e) {
  // The close box does not move the focus as Exit does: the field being
  // edited writes its text before the question, so it is neither lost nor
  // left out of the save.
  projektinfo_->CommitFocused();
  FocusToInput();
  if (FormCloseQuery()) {
    e->accept();
  } else {
    e->ignore();
  }
}

void TFormDuebelbemessung::Highlight(QPushButton* b, bool on) {
  b->setStyleSheet(on ? QStringLiteral("QPushButton { background: #a0a0a0; }") : QString());
}

bool TFormDuebelbemessung::eventFilter(QObject* watched, QEvent* e) {
  if (destroying_) return false;
  if (watched == pnlGrafik && e->type() == QEvent::Resize) {
    // The window took another size while fading in (a window manager
    // maximising it): the pictures no longer fit; the views are drawn at
    // their new size when they are shown.
    if (pnlGrafik->size() != erste_bilder_groesse_) VergissErsteBilder();
    return false;
  }
  if (watched == pnlDuebel && e->type() == QEvent::Resize) {
    // A width set by the user (not by a slide step) is the open width.
    if (slide_timer_tag_ == 0 && !timer_slide_.isActive() && pnlDuebel->width() >= 9) {
      pnl_duebel_width_ = pnlDuebel->width();
      slide_tag_ = 1;
      btnDuebelSlide->setArrowType(Qt::RightArrow);
    }
    return false;
  }
  if ((watched == btnZurueckTab || watched == btnWeiterTab) &&
      (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
    Highlight(watched == btnZurueckTab ? btnZurueck : btnWeiter, e->type() == QEvent::FocusIn);
    return false;
  }
  if (watched->objectName() == QLatin1String("imgLogo") && e->type() == QEvent::MouseButtonRelease) {
    btnInformationen->click();
    return true;
  }
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    QWidget* focus = QApplication::focusWidget();
    // Each key once, at the focused control (at the window while nothing
    // has the focus).
    if (watched != (focus ? focus : static_cast<QWidget*>(this))) return false;
    if (PageKey(*k)) return true;
    const bool textual = qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                         qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractItemView*>(focus);
    const int key = k->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) && !textual &&
        k->modifiers() == Qt::NoModifier) {
      focusNextPrevChild(key != Qt::Key_Up);
      return true;
    }
    if (key == Qt::Key_S && (k->modifiers() & Qt::ControlModifier)) {
      btnSpeichern->click();
      return true;
    }
    // Page keys page through the report while the print page is active
    // (not while the page field is edited).
    if (ausdruck_ && tbbTableiste->currentIndex() == pgAusdruck && focus != ausdruck_menue_->edtPageNumber &&
        k->modifiers() == Qt::NoModifier && focus != ausdruck_->ppViewer1) {
      return ausdruck_->FormKeyDown(key);
    }
    return false;
  }
  if (e->type() == QEvent::Wheel) {
    auto* we = static_cast<QWheelEvent*>(e);
    if (TFormGrafik* view = WheelTarget(we->globalPosition().toPoint())) {
      view->MouseWheel(we->angleDelta().y(), view->mapFromGlobal(we->globalPosition().toPoint()));
      return true;
    }
    // The wheel over the print page turns the report (the preview handles
    // its own wheel events).
    if (ausdruck_ && pnlAusdruck->isVisible() && we->angleDelta().y() != 0 && watched != ausdruck_->ppViewer1 &&
        watched != ausdruck_->ppViewer1->viewport() && pnlAusdruck->isAncestorOf(w)) {
      return ausdruck_->FormMouseWheel(we->angleDelta().y() < 0);
    }
  }
  return false;
}

}  // namespace velta::app
