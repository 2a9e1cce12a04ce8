/*
 * Builds and runs a fixed-size information dialog with two address groups, links, a licence entry
 * and a version line. The addresses are settled before any label is made, since each link label
 * takes its target from them and carries it as its tooltip. An event filter on the dialog turns
 * mouse events of those labels into hover colours and launches. Web, mail and support actions go
 * through one launcher function that a caller can replace. The support action first has the
 * caller's saver write a project copy, then hands it to the mail program.
 */
#include "app/widgets/dialog_info.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/widgets/colors.h"
#include "app/widgets/dialog_lizenz.h"
#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "design/services/shared_folders.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/mail.h"
#include "platform/registry_helpers.h"

namespace velta::app {

namespace {

constexpr uint32_t kLinkColour = 0x666666;
// Blue-green-red order, as BgrColor expects: 0x104CF9 gives red 0xF9 = 249, green 0x4C = 76, blue
// 0x10 = 16, the same colour as kBarColour. The grey above has three equal bytes, so the order
// makes no difference there.
constexpr uint32_t kLinkHoverColour = 0x104CF9;
constexpr std::u16string_view kMakerEMailValue = u"MakerEMail";

// Works on a copy of the widget's palette and sets it back, so the other roles keep their colours.
// WindowText is the role a QLabel draws its text with, and it is set here for the active, inactive
// and disabled states alike.
void SetColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

// A multi-line text that looks like a label: no frame, no scroll bars, no document margin. Being
// disabled it takes neither focus nor selection. A text higher than its grid cell is cut off with
// no sign of it, so longer addresses need a larger group height.
QPlainTextEdit* AddressMemo(const QString& text, QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  m->setPlainText(text);
  m->setReadOnly(true);
  m->setFrameShape(QFrame::NoFrame);
  m->setEnabled(false);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m->document()->setDocumentMargin(0);
  m->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  QPalette p = m->palette();
  // The edit is disabled, so its text is drawn from the Disabled group; without this entry the
  // style's pale disabled colour would show.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x33, 0x33, 0x33));
  p.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
  p.setColor(QPalette::Base, Qt::white);
  m->setPalette(p);
  return m;
}

// The maker's and the developer's logos: simple drawn marks.
QLabel* Logo(const QString& text, const QColor& colour, QWidget* parent) {
  QPixmap pm(120, 44);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // The mark spans 2 to 34 across and 6 to 38 down, which centres it in the height of 44; the text
  // starts at 40 and so keeps 6 pixels of distance.
  p.drawRoundedRect(QRectF(2, 6, 32, 32), 6, 6);
  // Text is drawn with the pen, which was switched off above to give the mark no outline.
  p.setPen(colour);
  QFont f = p.font();
  f.setBold(true);
  f.setItalic(true);
  f.setPixelSize(22);
  p.setFont(f);
  p.drawText(QRect(40, 0, 80, 44), Qt::AlignVCenter | Qt::AlignLeft, text);
  // The painter must let go of the pixmap before the label takes it.
  p.end();
  auto* l = new QLabel(parent);
  l->setPixmap(pm);
  return l;
}

// The dialog's font, not bold: the groups' bold captions must not reach the
// addresses and links inside them.
QFont NormalFont(const QWidget* w) {
  QFont f = w->font();
  f.setBold(false);
  return f;
}

}  // namespace

// Starts from built-in values; only the maker's mail address can be replaced, by a machine-wide
// registry value. A missing value, one that fails the pattern or a read that throws leaves the
// built-in address.
TInfoAddresses DefaultInfoAddresses() {
  TInfoAddresses a;
  // Sample values of the sample installation, not a real company.
  a.MakerAddress = QStringLiteral("SAMPLE Velta Maker Ltd\n\nSample Street 1\n12345 Sampletown\nSampleland");
  a.MakerEMail = QStringLiteral("support@velta.example");
  a.MakerWebsite = QStringLiteral("www.velta.example");
  a.DeveloperAddress =
      QStringLiteral("SAMPLE Software Developer Ltd\n\nExample Road 2\n54321 Exampleville\nSampleland");
  a.DeveloperEMail = QStringLiteral("info@developer.example");
  a.DeveloperWebsite = QStringLiteral("www.developer.example");
  try {
    std::u16string mail;
    if (platform::RegReadString(platform::RootKey::Machine, platform::kVeltaKey, kMakerEMailValue, mail)) {
      const QString m = QString::fromStdU16String(mail);
      // Only a plain address: it is handed to the mail program as an argument.
      static const QRegularExpression plain(QStringLiteral("^[^\\s@<>\"'-][^\\s@<>\"']*@[^\\s@<>\"']+$"));
      // The pattern refuses a leading "-", which the mail program could read as an option: "-x@y"
      // and "A <a@b>" both keep the default, "a@b" is taken.
      if (plain.match(m).hasMatch()) a.MakerEMail = m;
    }
  } catch (...) {
    // A value of another kind: the default stays.
  }
  return a;
}

QString ProgramVersion(const QString& programFile) {
  return QString::fromStdU16String(design::GetFileVersionString(programFile.toStdU16String()));
}

// The saver is optional: without it there is no support link. An empty launcher is replaced by a
// detached process start, so launcher_ can be called without a test later.
TFormInfo::TFormInfo(TMessageService& messages, const QString& programFile, ProjectSaver saveProject, QWidget* parent,
                     Launcher launcher)
    : QDialog(parent),
      messages_(messages),
      save_project_(std::move(saveProject)),
      launcher_(std::move(launcher)),
      addresses_(DefaultInfoAddresses()) {
  if (!launcher_) {
    launcher_ = [](const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); };
  }
  // The language is read at each click, not when this dialog is built. exec() blocks until the
  // licence dialog closes, so a local object is enough.
  ShowLicence = [this] {
    TfrmDialogLizenz dlg(platform::ReadLanguage(), this);
    dlg.exec();
  };
  setObjectName(QStringLiteral("FormInfo"));
  setFixedSize(506, 427);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(11, 8, 11, 0);
  v->setSpacing(8);
  QFont boldFont = font();
  boldFont.setBold(true);

  // ---- copyright ----
  grpCopyright = new QGroupBox(this);
  grpCopyright->setObjectName(QStringLiteral("grpCopyright"));
  grpCopyright->setFont(boldFont);
  // The fixed heights 205, 145 and 47 take 397 of the dialog's 427 pixels. The rest covers the top
  // margin, the gaps and the stretch, so a higher group needs a higher dialog.
  grpCopyright->setFixedHeight(205);
  {
    auto* g = new QGridLayout(grpCopyright);
    g->setContentsMargins(10, 8, 10, 8);
    auto* header = Logo(QStringLiteral("Velta"), BgrColor(kBarColour), grpCopyright);
    g->addWidget(header, 0, 0, 1, 2);
    memCopyrightAdresse = AddressMemo(addresses_.MakerAddress, grpCopyright);
    memCopyrightAdresse->setObjectName(QStringLiteral("memCopyrightAdresse"));
    memCopyrightAdresse->setFont(NormalFont(this));
    // The address spans rows 1 to 4 of the left column, beside up to four links on the right; the
    // logo and the bar at the bottom cover both columns.
    g->addWidget(memCopyrightAdresse, 1, 0, 4, 1);
    lblCopyrightMail =
        MailLabel(addresses_.MakerEMail, QStringLiteral("mailto:") + addresses_.MakerEMail, grpCopyright);
    lblCopyrightMail->setObjectName(QStringLiteral("lblCopyrightMail"));
    lblCopyrightWebsite = MailLabel(
        addresses_.MakerWebsite, QStringLiteral("http://") + addresses_.MakerWebsite + QLatin1Char('/'), grpCopyright);
    lblCopyrightWebsite->setObjectName(QStringLiteral("lblCopyrightWebsite"));
    g->addWidget(lblCopyrightMail, 1, 1);
    g->addWidget(lblCopyrightWebsite, 2, 1);
    if (save_project_) {
      lblProjektAnVelta = new TKRMLinkLabel(grpCopyright);
      lblProjektAnVelta->setObjectName(QStringLiteral("lblProjektAnVelta"));
      lblProjektAnVelta->setWordWrap(true);
      lblProjektAnVelta->setMinimumHeight(26);
      lblProjektAnVelta->setFont(NormalFont(this));
      lblProjektAnVelta->SetUnderlineOnHover(false);
      lblProjektAnVelta->SetHoverColor(BgrColor(kLinkHoverColour));
      connect(lblProjektAnVelta, &TKRMLinkLabel::Clicked, this, [this] { lblProjektAnVeltaClick(); });
      g->addWidget(lblProjektAnVelta, 3, 1);
    }
    lblLizenz = new TKRMLinkLabel(grpCopyright);
    lblLizenz->setObjectName(QStringLiteral("lblLizenz"));
    lblLizenz->setFont(NormalFont(this));
    lblLizenz->SetUnderlineOnHover(false);
    lblLizenz->SetHoverColor(BgrColor(kLinkHoverColour));
    connect(lblLizenz, &TKRMLinkLabel::Clicked, this, &TFormInfo::lblLizenzClick);
    g->addWidget(lblLizenz, 4, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    auto* footer = new QFrame(grpCopyright);
    footer->setFixedHeight(3);
    // A child widget paints its Window colour only with this set; otherwise the bar would be
    // invisible.
    footer->setAutoFillBackground(true);
    QPalette fp = footer->palette();
    fp.setColor(QPalette::Window, BgrColor(kBarColour));
    footer->setPalette(fp);
    g->addWidget(footer, 5, 0, 1, 2);
  }
  v->addWidget(grpCopyright);

  // ---- developer ----
  grpEntwicklung = new QGroupBox(this);
  grpEntwicklung->setObjectName(QStringLiteral("grpEntwicklung"));
  grpEntwicklung->setFont(boldFont);
  grpEntwicklung->setFixedHeight(145);
  {
    auto* g = new QGridLayout(grpEntwicklung);
    g->setContentsMargins(10, 8, 10, 8);
    memEntwicklungAdresse = AddressMemo(addresses_.DeveloperAddress, grpEntwicklung);
    memEntwicklungAdresse->setObjectName(QStringLiteral("memEntwicklungAdresse"));
    memEntwicklungAdresse->setFont(NormalFont(this));
    g->addWidget(memEntwicklungAdresse, 0, 0);
    lblEntwicklungMail =
        MailLabel(addresses_.DeveloperEMail, QStringLiteral("mailto:") + addresses_.DeveloperEMail, grpEntwicklung);
    lblEntwicklungMail->setObjectName(QStringLiteral("lblEntwicklungMail"));
    lblEntwicklungWebsite =
        MailLabel(addresses_.DeveloperWebsite,
                  QStringLiteral("http://") + addresses_.DeveloperWebsite + QLatin1Char('/'), grpEntwicklung);
    lblEntwicklungWebsite->setObjectName(QStringLiteral("lblEntwicklungWebsite"));
    g->addWidget(lblEntwicklungMail, 1, 0);
    g->addWidget(lblEntwicklungWebsite, 2, 0);
    g->addWidget(Logo(QStringLiteral("Dev"), QColor(60, 90, 140), grpEntwicklung), 0, 1, 3, 1,
                 Qt::AlignRight | Qt::AlignTop);
    g->setColumnStretch(0, 1);
  }
  v->addWidget(grpEntwicklung);
  v->addStretch(1);

  // ---- bottom panel ----
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(47);
  auto* bh = new QHBoxLayout(bottom);
  bh->setContentsMargins(0, 0, 0, 0);
  lblVersion = new QLabel(bottom);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  QFont vf = font();
  vf.setBold(true);
  vf.setPixelSize(12);
  lblVersion->setFont(vf);
  lblVersion->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  bh->addWidget(lblVersion, 1);
  btnSchliessen = new QPushButton(bottom);
  btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
  btnSchliessen->setMinimumSize(75, 25);
  btnSchliessen->setDefault(true);
  // exec() then returns 11, which differs from both Accepted (1) and Rejected (0); Escape still
  // gives Rejected.
  connect(btnSchliessen, &QPushButton::clicked, this, [this] { done(11); });
  bh->addWidget(btnSchliessen);
  v->addWidget(bottom);

  // FormCreate: every text at run time
  setWindowTitle(Txt(txt::kProgramInformation));
  grpCopyright->setTitle(QLatin1Char(' ') + Txt(txt::kCopyright) + QLatin1Char(' '));
  grpEntwicklung->setTitle(QLatin1Char(' ') + Txt(txt::kDevelopedBy) + QLatin1Char(' '));
  if (lblProjektAnVelta) lblProjektAnVelta->setText(Txt(txt::kGetSupport));
  lblLizenz->setText(Txt(txt::kViewLicenceTerms));
  btnSchliessen->setText(Txt(txt::kClose));
  // Kept as a member because SetProgramName writes the whole label anew and has no access to the
  // file name.
  version_ = ProgramVersion(programFile);
  lblVersion->setText(Txt(txt::kVersion) + QStringLiteral(": ") + version_);
}

// Colour and click handling come from eventFilter, which compares the label with four members. A
// further label made here must be stored in a member and added to that comparison, or it stays
// without hover and click.
QLabel* TFormInfo::MailLabel(const QString& text, const QString& target, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(NormalFont(this));
  l->setCursor(Qt::PointingHandCursor);
  // The link target is kept in the hint, as the label shows it.
  l->setToolTip(target);
  SetColour(l, BgrColor(kLinkColour));
  l->installEventFilter(this);
  return l;
}

bool TFormInfo::eventFilter(QObject* watched, QEvent* e) {
  auto* l = qobject_cast<QLabel*>(watched);
  if (l &&
      (l == lblCopyrightMail || l == lblCopyrightWebsite || l == lblEntwicklungMail || l == lblEntwicklungWebsite)) {
    // Enter and Leave are not consumed: they go on to the base class and the label still gets
    // them. Only a left-button release ends here, after the launch.
    if (e->type() == QEvent::Enter) SetColour(l, BgrColor(kLinkHoverColour));
    if (e->type() == QEvent::Leave) SetColour(l, BgrColor(kLinkColour));
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      lblClick(l);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Replaces the text set by the constructor, so a repeated call does not pile up names; "X" with
// version 1.2 puts "X, " before the version caption and ": 1.2" after it.
void TFormInfo::SetProgramName(const QString& name) {
  lblVersion->setText(name + QStringLiteral(", ") + Txt(txt::kVersion) + QStringLiteral(": ") + version_);
}

// Whatever the tooltip holds is what gets opened, such as "mailto:" plus the address, so changing
// a link's hint also changes its target.
void TFormInfo::lblClick(QLabel* label) {
  // Opened by the desktop's opener; a failure is not reported.
  launcher_(QStringLiteral("xdg-open"), {label->toolTip()});
}

void TFormInfo::lblLizenzClick() {
  if (ShowLicence) ShowLicence();
}

// Returns true once the launcher reports success, which says the mail program was started, not
// that a mail was sent. Without a saver it returns false and shows no message.
bool TFormInfo::lblProjektAnVeltaClick() {
  if (!save_project_) return false;
  bool ok = false;
  try {
    // The project copy goes into this run's private folder under a plain
    // file name; the folder is removed with its contents when the program
    // ends, so no copy of the project stays behind.
    QString name = Txt(txt::kProjectFileName);
    // The name comes from the interface texts, so a translation could be empty or hold characters
    // a plain file name cannot have; "Project" then takes its place and the file is Project.vpj.
    if (name.isEmpty() || !platform::IsPlainFileName(name.toStdU16String())) name = QStringLiteral("Project");
    const std::filesystem::path file =
        platform::RunPrivateFolder() / design::PathFromText((name + QStringLiteral(".vpj")).toStdU16String());
    // The copy must be complete before the launch, as the mail program gets only its path. A saver
    // that returns false skips the launch.
    if (save_project_(file)) {
      ok = launcher_(QStringLiteral("xdg-email"),
                     {QStringLiteral("--subject"), Txt(txt::kAnchorDesign), QStringLiteral("--attach"),
                      QString::fromStdU16String(file.u16string()), addresses_.MakerEMail});
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // A refused save, an exception and a failed launch all meet here, so the user sees one message
  // whichever step stopped.
  if (!ok) messages_.Error(this, Txt(txt::kProgramInformation), Txt(txt::kMailProgramNotStarted));
  return ok;
}

}  // namespace velta::app
