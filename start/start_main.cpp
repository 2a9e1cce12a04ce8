/*
 * Builds the start window, which starts the design program and the updater from the install folder
 * and opens the change-log, contacts and information dialogs. Clicks arrive as button and link
 * signals or through eventFilter; program starts then go through StartProgram and launcher_,
 * dialogs through RunDialog. The widgets come first, then the language binding, then the texts,
 * because LadeSprachStrings writes into widgets that must already exist. A later language change
 * takes the path through SpracheSelect, which switches the binding and has LadeSprachStrings write
 * the texts again.
 */
#include "start/start_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "app/widgets/colors.h"
#include "app/widgets/dialog_info.h"
#include "app/widgets/dialog_kontakte.h"
#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/qt_translations.h"
#include "app/widgets/top_bar.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/window_effects.h"
#include "app/widgets/window_identity.h"
#include "design/services/registry_helpers.h"
#include "design/services/shared_folders.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/registry_helpers.h"
#include "start/changelog.h"

namespace velta::start {

using app::Txt;
namespace txt = app::txt;

namespace {

// The picture of the design module's tile: an anchor plate with four anchors
// on a concrete block.
QPixmap ModulePicture(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(app::BgrColor(app::kBarColour));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Shapes are placed as fractions of the size and later ones cover earlier ones. At 200 x 150 the
  // block starts at y 67.5 and the plate at y 57.
  const QRectF block(w * 0.12, h * 0.45, w * 0.76, h * 0.32);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(205, 205, 200));
  p.drawRect(block);
  const QRectF plate(w * 0.3, h * 0.38, w * 0.4, h * 0.07);
  p.setBrush(QColor(150, 160, 175));
  p.drawRect(plate);
  p.setBrush(QColor(120, 120, 120));
  for (double x : {0.36, 0.64}) {
    // The anchors keep a width of 6 pixels at any size. At a height of 150 they run from y 45 to
    // 96, so from above the plate, through it and into the block.
    p.drawRect(QRectF(w * x - 3, h * 0.30, 6, h * 0.34));
  }
  // Ends at 0.1 + 0.28 = 0.38 of the height, exactly where the plate begins; move one and the
  // other has to follow.
  const QRectF column(w * 0.45, h * 0.1, w * 0.1, h * 0.28);
  p.setBrush(QColor(170, 178, 190));
  p.drawRect(column);
  return pm;
}

}  // namespace

TfrmVeltaStartMain::TfrmVeltaStartMain(app::TMessageService& messages, Launcher launcher, QWidget* parent)
    : QMainWindow(parent), messages_(messages), launcher_(std::move(launcher)) {
  // An empty launcher is replaced by one that starts a detached process. Its bool becomes the
  // result of StartProgram, so an exception from the start ends here as false.
  if (!launcher_) {
    launcher_ = [](const std::filesystem::path& program, const QStringList& args) {
      std::vector<std::string> a;
      for (const QString& s : args) a.push_back(s.toStdString());
      try {
        platform::StartDetachedProcess(program, a);
        return true;
      } catch (const std::exception&) {
        return false;  // a start that fails otherwise is not reported
      }
    };
  }
  // The dialogs handed to RunDialog live on the stack of the click handlers, so whatever is set
  // here must be done with the reference when it returns.
  RunDialog = [](QDialog& d) { return d.exec(); };
  setObjectName(QStringLiteral("frmVeltaStartMain"));
  setFixedSize(669, 402);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  app::TStayingHints::Install();

  auto* central = new QWidget(this);
  central->setAutoFillBackground(true);
  setCentralWidget(central);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  lblCaption = new QLabel(central);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  QFont cf = lblCaption->font();
  cf.setPixelSize(19);
  lblCaption->setFont(cf);
  lblCaption->setContentsMargins(11, 11, 11, 11);
  v->addWidget(lblCaption);

  pnlMenue = app::NewTopBar(central, 56, false);
  auto* tools = new QHBoxLayout(pnlMenue);
  tools->setContentsMargins(6, 6, 6, 6);
  using S = QStyle;
  // The call fills in the button members through their addresses, so nothing may use them before
  // this point. The returned imgLogo is what eventFilter compares its clicks with.
  imgLogo = app::FillTopBarRow(
      tools, pnlMenue,
      {{{&btnBeenden, "btnBeenden", S::SP_DialogCloseButton}},
       {{&btnChangelog, "btnChangelog", S::SP_FileDialogInfoView}, {&btnUpdate, "btnUpdate", S::SP_BrowserReload}},
       {{&btnContacts, "btnContacts", S::SP_FileDialogContentsView}},
       {{&btnEinstellungen, "btnEinstellungen", S::SP_FileDialogDetailedView},
        {&btnInformationen, "btnInformationen", S::SP_MessageBoxInformation}}},
      &btnSprache, this);
  btnEinstellungen->setVisible(false);
  v->addWidget(pnlMenue);
  auto* line = new QWidget(central);
  line->setObjectName(QStringLiteral("pnlLogoLinie"));
  line->setFixedHeight(2);
  line->setAutoFillBackground(true);
  QPalette lp = line->palette();
  lp.setColor(QPalette::Window, app::BgrColor(app::kBarColour).darker(130));
  line->setPalette(lp);
  v->addWidget(line);

  auto* area = new QWidget(central);
  auto* av = new QVBoxLayout(area);
  av->setContentsMargins(11, 8, 11, 11);
  xpModule = new app::TKRMXPBar(area);
  xpModule->setObjectName(QStringLiteral("xpModule"));
  xpModule->SetShowRollButton(false);
  xpModule->SetFading(false);
  // Refuses each collapse or expansion, so the module tile stays in view. The answer goes back
  // through the pointer, which needs a direct call: a queued connection would write it too late.
  connect(xpModule, &app::TKRMXPBar::CollapsedChanging, this, [](bool, bool* allow) { *allow = false; });
  auto* modules = new QHBoxLayout(xpModule->Body());
  modules->setContentsMargins(8, 8, 8, 8);
  pnlDuebel = new QWidget(xpModule->Body());
  pnlDuebel->setObjectName(QStringLiteral("pnlDuebel"));
  pnlDuebel->setFixedSize(200, 196);
  pnlDuebel->setAutoFillBackground(true);
  QPalette tp = pnlDuebel->palette();
  tp.setColor(QPalette::Window, app::BgrColor(app::kBarColour));
  tp.setColor(QPalette::WindowText, Qt::white);
  pnlDuebel->setPalette(tp);
  auto* tile = new QVBoxLayout(pnlDuebel);
  tile->setContentsMargins(0, 0, 0, 6);
  imgDuebel = new QLabel(pnlDuebel);
  imgDuebel->setObjectName(QStringLiteral("imgDuebel"));
  // The tile is 196 high; less this picture's 150 and the bottom margin of 6, 40 pixels remain for
  // the spacing and the label.
  imgDuebel->setPixmap(ModulePicture(200, 150));
  imgDuebel->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so eventFilter turns the mouse release on the picture into one.
  imgDuebel->installEventFilter(this);
  tile->addWidget(imgDuebel);
  lblDuebel = new app::TKRMLinkLabel(pnlDuebel);
  lblDuebel->setObjectName(QStringLiteral("lblDuebel"));
  lblDuebel->setAlignment(Qt::AlignCenter);
  lblDuebel->setWordWrap(true);
  lblDuebel->setContentsMargins(4, 0, 4, 0);
  QFont lf = lblDuebel->font();
  lf.setBold(true);
  lf.setPixelSize(13);
  lblDuebel->setFont(lf);
  lblDuebel->SetFontColor(QColor(255, 235, 225));
  lblDuebel->SetUnderlineOnHover(false);
  lblDuebel->SetHoverColor(Qt::white);
  tile->addWidget(lblDuebel);
  modules->addWidget(pnlDuebel);
  modules->addStretch(1);
  // Has to hold the tile and the layout's margins: 196 + 8 + 8 = 212, which leaves 12 pixels to
  // spare.
  xpModule->SetClientHeight(224);
  av->addWidget(xpModule);
  av->addStretch(1);
  v->addWidget(area, 1);

  connect(btnBeenden, &QToolButton::clicked, this, &TfrmVeltaStartMain::btnBeendenClick);
  connect(btnChangelog, &QToolButton::clicked, this, &TfrmVeltaStartMain::btnChangelogClick);
  connect(btnUpdate, &QToolButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnContacts, &QToolButton::clicked, this, &TfrmVeltaStartMain::btnContactsClick);
  connect(btnInformationen, &QToolButton::clicked, this, &TfrmVeltaStartMain::imgLogoClick);
  connect(btnSprache, &QToolButton::clicked, this, &TfrmVeltaStartMain::btnSpracheClick);
  connect(lblDuebel, &app::TKRMLinkLabel::Clicked, this, [this] { imgDuebelClick(); });

  // FormCreate
  // 1. the language binding with the stored language
  sprache_ = std::make_unique<design::TSprachBibliothek>();
  // Registers a plain pointer; sprache_ keeps the ownership, and the destructor takes the pointer
  // back.
  design::SetSprachBibliothek(sprache_.get());
  language_ = platform::ReadLanguage();
  sprache_->SetSprache(language_);
  app::ApplyQtTranslations(language_);
  ShowLanguageIcon(language_);
  // 2. the language picker under its button
  FormSprache = new app::TFormSprache(btnSprache, design::IsSupervisorMode(), language_);
  // Set only after the picker was made with the stored language, so making it cannot run
  // SpracheSelect and write the setting again.
  FormSprache->OnSelect = [this](int i) { SpracheSelect(i); };
  // 3.-5.
  LadeSprachStrings();
  app::SetAppUserModelID(QString::fromLatin1(app::kVeltastartAppId), this);
  // Follows LadeSprachStrings because windowTitle() is set there. The quotes keep a program path
  // with spaces together as one argument.
  app::SetRelaunchProperties(QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'),
                             windowTitle(), this);
}

// The body runs before the members are destroyed, so the registered pointer is cleared while the
// binding still exists. The comparison leaves alone a binding that someone else has registered
// since.
TfrmVeltaStartMain::~TfrmVeltaStartMain() {
  // The language binding goes with the window (it unloads the library).
  if (design::GetSprachBibliothek() == sprache_.get()) design::SetSprachBibliothek(nullptr);
}

void TfrmVeltaStartMain::ShowLanguageIcon(int index) { btnSprache->setIcon(app::LanguageFlag(index)); }

// Runs at construction and after each language choice, so a text that depends on the language
// belongs here, not in the constructor.
void TfrmVeltaStartMain::LadeSprachStrings() {
  const QString title = Txt(txt::kVeltaDesignSoftware);
  setWindowTitle(title);
  app::SetRelaunchProperties(QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'), title,
                             this);
  btnBeenden->setToolTip(Txt(txt::kExitProgram));
  btnChangelog->setToolTip(Txt(txt::kChangelog));
  btnUpdate->setToolTip(Txt(txt::kUpdate));
  btnContacts->setToolTip(Txt(txt::kContacts));
  btnInformationen->setToolTip(Txt(txt::kProgramInformation));
  btnSprache->setToolTip(Txt(txt::kChooseLanguage));
  lblCaption->setText(title);
  xpModule->SetCaption(Txt(txt::kModules));
  lblDuebel->setText(Txt(txt::kAnchorDesign));
  // The screen tip of the design module.
  tip_header_ = Txt(txt::kAnchorDesign);
  tip_description_ = Txt(txt::kModuleDescription1) + QStringLiteral("\r\n\r\n") + Txt(txt::kModuleDescription2);
  const auto program = platform::folders::InstallDir() / "Veltaplan";
  tip_footer_ =
      Txt(txt::kVersion) + QLatin1Char(' ') + app::ProgramVersion(QString::fromStdU16String(program.u16string()));
  QString description = tip_description_.toHtmlEscaped();
  // Must come after the escaping, which would otherwise turn the tags into visible text.
  // "A\r\n\r\nB" becomes "A<br><br>B".
  description.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  // One arg call with three texts fills the places in a single pass, so a "%2" inside a translated
  // text is not taken for a place.
  const QString tip =
      QStringLiteral(
          "<div style='width:300px'><b>%1</b><p>%2</p><hr><p style='font-weight:bold; color:#4c4c4c'>%3</p></div>")
          .arg(tip_header_.toHtmlEscaped(), description, tip_footer_.toHtmlEscaped());
  imgDuebel->setToolTip(tip);
  lblDuebel->setToolTip(tip);
}

void TfrmVeltaStartMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Only a show asked for by the program waits, not one from the window system, such as a restore.
  // The wait blocks the window's thread for 100 ms.
  if (!e->spontaneous()) QThread::msleep(100);
}

bool TfrmVeltaStartMain::eventFilter(QObject* watched, QEvent* e) {
  // The type is tested before the cast, since only then is the event a QMouseEvent. Returning true
  // below ends the handling of the event.
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (watched == imgDuebel) {
      imgDuebelClick();
      return true;
    }
    if (watched == imgLogo) {
      imgLogoClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TfrmVeltaStartMain::btnBeendenClick() { close(); }

bool TfrmVeltaStartMain::StartProgram(const char* file) {
  const auto path = platform::folders::InstallDir() / file;
  std::error_code ec;
  // The error_code form does not throw: a path that cannot be examined counts as not found, just
  // like a folder of that name.
  if (!std::filesystem::is_regular_file(path, ec)) {
    QString text = Txt(txt::kFileNotFound);
    // A plain text replacement, not printf formatting, so other percent signs in the translated
    // text do no harm.
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(path.u16string()));
    messages_.Error(this, Txt(txt::kVeltaDesignSoftware), text);
    return false;
  }
  return launcher_(path, {});
}

bool TfrmVeltaStartMain::imgDuebelClick() { return StartProgram("Veltaplan"); }

bool TfrmVeltaStartMain::btnUpdateClick() { return StartProgram("Veltaupdate"); }

void TfrmVeltaStartMain::btnChangelogClick() {
  // Takes the stored language, not language_; the two can differ when SpracheSelect could not
  // write its choice.
  TfrmChangelog dlg(platform::ReadLanguage(), this);
  RunDialog(dlg);
}

void TfrmVeltaStartMain::btnContactsClick() {
  app::TfrmKontakte dlg(messages_, this);
  RunDialog(dlg);
}

void TfrmVeltaStartMain::imgLogoClick() {
  app::TFormInfo info(messages_, QCoreApplication::applicationFilePath(), {}, this);
  info.SetProgramName(Txt(txt::kVeltaDesignSoftware));
  RunDialog(info);
}

void TfrmVeltaStartMain::btnSpracheClick() { FormSprache->DropDown(); }

// The binding is switched before the texts are loaded, and the message below is fetched after the
// switch too.
void TfrmVeltaStartMain::SpracheSelect(int index) {
  language_ = index;
  ShowLanguageIcon(index);
  sprache_->SetSprache(index);
  app::ApplyQtTranslations(index);
  // A failed write is reported but undoes nothing: the window goes on in the chosen language, and
  // LadeSprachStrings still runs.
  try {
    platform::WriteLanguage(index);
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(txt::kVeltaDesignSoftware), QString::fromUtf8(e.what()));
  }
  LadeSprachStrings();
}

}  // namespace velta::start
