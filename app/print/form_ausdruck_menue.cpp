/*
 * Builds the print page's menu: a bar with five switches for the documents a PDF export appends,
 * and a bar with zoom, output and page navigation. Clicks go straight to the page, while a toggled
 * switch is written to the stored report switches and copied from there into the page's flags.
 * InitEdits and PageChanged bring the page's state back into the controls and have to run again
 * when that state changes. A flag, handlers_, tells the user's toggles from those the code causes.
 */
#include "app/print/form_ausdruck_menue.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLayout>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "Ausdruckbibliothek/SharedUnits/report_switches.h"
#include "app/print/form_ausdruck.h"
#include "app/print/print_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/xp_bar.h"

namespace velta::app {
namespace {

constexpr uint32_t kGrey = 0x6F6F6F;
constexpr int kDokumenteHoehe = 141;  // the client height of "Attach documents"

QToolButton* Button(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(32, 32);
  // SP_CustomBase stands for "no icon" here; the 100% button passes it because it shows text
  // instead.
  if (icon != QStyle::SP_CustomBase) b->setIcon(parent->style()->standardIcon(icon));
  b->setAutoRaise(true);
  return b;
}

TKRMXPBar* Bar(QWidget* parent, const char* name, int client_height) {
  auto* bar = new TKRMXPBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->SetRollStep(11);
  bar->SetRollDelay(1);
  bar->SetHeaderHeight(22);
  bar->SetClientHeight(client_height);
  TKRMXPBarColors c;
  c.BodyColor = c.BodyBorderColor = kGrey;
  c.GradientFrom = c.GradientTo = 0x333333;
  c.SeparatorColor = c.BorderColor = 0x333333;
  c.FontColor = 0xFFFFFF;
  bar->SetColors(c);
  return bar;
}

// The tag is the row's position in kRowNames. Every tag outside 0 to 3 reads the safety data
// switch, so a sixth row would need its own case here and in SetSwitch.
bool GetSwitch(int tag) {
  switch (tag) {
    case 0: return print::GetReportAddUnternehmensprofil();
    case 1: return print::GetReportAddKatalogseiten();
    case 2: return print::GetReportAddZulassung();
    case 3: return print::GetReportAddZertifikat();
    default: return print::GetReportAddSicherheitsdaten();
  }
}

void SetSwitch(int tag, bool v) {
  switch (tag) {
    case 0: print::SetReportAddUnternehmensprofil(v); break;
    case 1: print::SetReportAddKatalogseiten(v); break;
    case 2: print::SetReportAddZulassung(v); break;
    case 3: print::SetReportAddZertifikat(v); break;
    default: print::SetReportAddSicherheitsdaten(v); break;
  }
}

}  // namespace

// The check boxes stay unchecked here; Initialize loads their stored state. `ausdruck` may be
// null: the buttons then do nothing, the document rows stay hidden and the page field shows "0/0".
TFormAusdruckMenue::TFormAusdruckMenue(TFormAusdruck* ausdruck, QWidget* parent)
    : QWidget(parent), ausdruck_(ausdruck) {
  setObjectName(QStringLiteral("FormAusdruckMenue"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnlParent = new QWidget(this);
  pnlParent->setObjectName(QStringLiteral("pnlAusdruckMenue"));
  outer->addWidget(pnlParent);
  auto* v = new QVBoxLayout(pnlParent);
  v->setContentsMargins(10, 10, 10, 10);
  v->setSpacing(8);

  xpbDokumenteAnhaengen = Bar(pnlParent, "xpbDokumenteAnhaengen", kDokumenteHoehe);
  auto* docs = new QVBoxLayout(xpbDokumenteAnhaengen->Body());
  docs->setContentsMargins(8, 4, 8, 4);
  // The order here fixes the tags 0 to 4. GetSwitch, SetSwitch, the text ids in LadeSprachStrings
  // and the flags in RowDocumentExists follow the same order, so a change has to be made in all of
  // them.
  static const char* const kRowNames[5] = {"Unternehmensprofil", "Katalogseiten", "Zulassung", "Zertifikat",
                                           "Sicherheitsdaten"};
  for (int tag = 0; tag < 5; ++tag) {
    auto* row = new QWidget(xpbDokumenteAnhaengen->Body());
    row->setObjectName(QStringLiteral("pnl") + QString::fromLatin1(kRowNames[tag]));
    row->setFixedHeight(17);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("chk") + QString::fromLatin1(kRowNames[tag]));
    check->setProperty("tag", tag);
    auto* label = new QLabel(row);
    label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(kRowNames[tag]));
    label->setStyleSheet(QStringLiteral("color: white"));
    label->setBuddy(check);
    h->addWidget(check);
    h->addWidget(label, 1);
    docs->addWidget(row);
    rows[static_cast<size_t>(tag)] = row;
    checks[static_cast<size_t>(tag)] = check;
    labels[static_cast<size_t>(tag)] = label;
    connect(check, &QCheckBox::toggled, this, [this, tag](bool on) {
      // toggled is also emitted when setChecked changes a box from code, so only toggles made
      // while handlers_ is on are stored.
      if (handlers_) OnDruckOptionsCheck(tag, on);
    });
  }
  lblNurDateien = new QLabel(xpbDokumenteAnhaengen->Body());
  lblNurDateien->setObjectName(QStringLiteral("lblNurDateien"));
  lblNurDateien->setStyleSheet(QStringLiteral("color: white"));
  lblNurDateien->setWordWrap(true);
  lblNurDateien->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  docs->addSpacing(4);
  docs->addWidget(lblNurDateien);
  docs->addStretch(1);
  v->addWidget(xpbDokumenteAnhaengen);
  // The note wraps, so its height depends on the body's width; eventFilter refits the bar when
  // that width changes.
  xpbDokumenteAnhaengen->Body()->installEventFilter(this);

  xpbDruckvorschau = Bar(pnlParent, "xpbDruckvorschau", 144);
  auto* pv = new QVBoxLayout(xpbDruckvorschau->Body());
  pv->setContentsMargins(8, 4, 8, 4);
  pwbAnsicht = new QLabel(xpbDruckvorschau->Body());
  pwbAnsicht->setObjectName(QStringLiteral("pwbAnsicht"));
  pwbAnsicht->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
  pv->addWidget(pwbAnsicht);
  auto* ansicht = new QHBoxLayout;
  btnGesamteSeite = Button(pnlParent, "btnGesamteSeite", QStyle::SP_FileDialogContentsView);
  btnGesamteBreite = Button(pnlParent, "btnGesamteBreite", QStyle::SP_FileDialogListView);
  btn100Percent = Button(pnlParent, "btn100Percent", QStyle::SP_CustomBase);
  btn100Percent->setText(QStringLiteral("100%"));
  // The text button is as wide as its text needs.
  btn100Percent->setFixedWidth(std::max(32, btn100Percent->sizeHint().width()));
  btnSaveAsPDF = Button(pnlParent, "btnSaveAsPDF", QStyle::SP_DialogSaveButton);
  btnPrint = Button(pnlParent, "btnPrint", QStyle::SP_FileIcon);
  btnEMail = Button(pnlParent, "btnEMail", QStyle::SP_ArrowForward);
  for (auto* b : {btnGesamteSeite, btnGesamteBreite, btn100Percent}) ansicht->addWidget(b);
  ansicht->addStretch(1);
  for (auto* b : {btnSaveAsPDF, btnPrint, btnEMail}) ansicht->addWidget(b);
  // The buttons were created on pnlParent. Adding their row to the body's layout makes them
  // children of the body, so they belong to this bar from here on.
  pv->addLayout(ansicht);
  pwbSeite = new QLabel(xpbDruckvorschau->Body());
  pwbSeite->setObjectName(QStringLiteral("pwbSeite"));
  pwbSeite->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
  pv->addWidget(pwbSeite);
  auto* nav = new QHBoxLayout;
  btnFirstPage = Button(pnlParent, "btnFirstPage", QStyle::SP_MediaSkipBackward);
  btnPrevPage = Button(pnlParent, "btnPrevPage", QStyle::SP_MediaSeekBackward);
  btnNextPage = Button(pnlParent, "btnNextPage", QStyle::SP_MediaSeekForward);
  btnLastPage = Button(pnlParent, "btnLastPage", QStyle::SP_MediaSkipForward);
  edtPageNumber = new QLineEdit(pnlParent);
  edtPageNumber->setObjectName(QStringLiteral("edtPageNumber"));
  edtPageNumber->setAlignment(Qt::AlignCenter);
  QFont f(QStringLiteral("Segoe UI"));
  f.setPointSize(10);
  edtPageNumber->setFont(f);
  edtPageNumber->setText(QStringLiteral("0/0"));
  // QLineEdit has no signal for gaining focus, so eventFilter turns the focus events into
  // edtPageNumberEnter and edtPageNumberExit.
  edtPageNumber->installEventFilter(this);
  nav->addWidget(btnFirstPage);
  nav->addWidget(btnPrevPage);
  nav->addWidget(edtPageNumber, 1);
  nav->addWidget(btnNextPage);
  nav->addWidget(btnLastPage);
  pv->addLayout(nav);
  v->addWidget(xpbDruckvorschau);
  v->addStretch(1);

  // Takes only page methods without arguments or result. Print, SaveAsPDF and SendPdfViaEMail
  // return bool and are connected one by one below, with their result ignored.
  auto forward = [this](QToolButton* b, void (TFormAusdruck::*fn)()) {
    connect(b, &QToolButton::clicked, this, [this, fn] {
      if (ausdruck_) (ausdruck_->*fn)();
    });
  };
  forward(btnFirstPage, &TFormAusdruck::FirstPage);
  forward(btnPrevPage, &TFormAusdruck::PrevPage);
  forward(btnNextPage, &TFormAusdruck::NextPage);
  forward(btnLastPage, &TFormAusdruck::LastPage);
  forward(btnGesamteSeite, &TFormAusdruck::ZoomGanzeSeite);
  forward(btnGesamteBreite, &TFormAusdruck::ZoomeGesamteBreite);
  forward(btn100Percent, &TFormAusdruck::Zoom100Percent);
  connect(btnPrint, &QToolButton::clicked, this, [this] {
    if (ausdruck_) ausdruck_->Print();
  });
  connect(btnSaveAsPDF, &QToolButton::clicked, this, [this] {
    if (ausdruck_) ausdruck_->SaveAsPDF();
  });
  connect(btnEMail, &QToolButton::clicked, this, [this] {
    if (ausdruck_) ausdruck_->SendPdfViaEMail();
  });
  // Return leaves the focus in the field. Exit takes the typed number and jumps; Enter then opens
  // the field for editing again, showing the page the jump really ended on.
  connect(edtPageNumber, &QLineEdit::returnPressed, this, [this] {
    edtPageNumberExit();
    edtPageNumberEnter();
  });
  if (ausdruck_) ausdruck_->SetMenue(this);
  LadeSprachStrings();
  InitEdits();
}

void TFormAusdruckMenue::LadeSprachStrings() {
  xpbDokumenteAnhaengen->SetCaption(Txt(ptxt::kAttachDocuments));
  const int32_t ids[5] = {ptxt::kCompanyProfile, ptxt::kCatalogPages, ptxt::kApproval, ptxt::kCertificate,
                          ptxt::kSafetyDataSheet};
  for (size_t i = 0; i < 5; ++i) labels[i]->setText(Txt(ids[i]));
  lblNurDateien->setText(OwnText(TOwnText::AttachmentsNotPrinted));
  // New texts can wrap into more or fewer lines, so the bar is measured again after they are set.
  FitDocumentsBar();
  xpbDruckvorschau->SetCaption(Txt(ptxt::kPrintPreview) + QStringLiteral(" - ") + Txt(ptxt::kDesign));
  pwbAnsicht->setText(Txt(ptxt::kView));
  btnGesamteSeite->setToolTip(Txt(ptxt::kWholePage));
  btnGesamteBreite->setToolTip(Txt(ptxt::kWholeWidth));
  btn100Percent->setToolTip(Txt(ptxt::kOriginalSize));
  btnSaveAsPDF->setToolTip(Txt(ptxt::kSaveAsPdf));
  btnPrint->setToolTip(Txt(ptxt::kPrint));
  btnEMail->setToolTip(Txt(ptxt::kSendAsEMail));
  pwbSeite->setText(Txt(ptxt::kPage));
  btnFirstPage->setToolTip(Txt(ptxt::kFirstPage));
  btnPrevPage->setToolTip(Txt(ptxt::kPreviousPage));
  btnNextPage->setToolTip(Txt(ptxt::kNextPage));
  btnLastPage->setToolTip(Txt(ptxt::kLastPage));
}

// Disconnects nothing: the signals still arrive, and the toggled handler drops them while
// handlers_ is off.
void TFormAusdruckMenue::SetHandlers(bool attached) {
  handlers_ = attached;
  fScrollEnabled = attached;
}

// Hides all rows and the note and loads the stored switches into the boxes and the page. InitEdits
// has to follow to show the rows whose documents exist.
void TFormAusdruckMenue::Initialize() {
  for (auto* row : rows) row->setVisible(false);
  lblNurDateien->setVisible(false);
  // Must come before the setChecked calls; otherwise each box that changes would write its switch
  // back and copy all five into the page again.
  SetHandlers(false);
  for (int tag = 0; tag < 5; ++tag) checks[static_cast<size_t>(tag)]->setChecked(GetSwitch(tag));
  ReadSwitchesIntoPage();
  SetHandlers(true);
}

void TFormAusdruckMenue::ReadSwitchesIntoPage() {
  if (!ausdruck_) return;
  ausdruck_->AddUnternehmensprofil = print::GetReportAddUnternehmensprofil();
  ausdruck_->AddKatalogseiten = print::GetReportAddKatalogseiten();
  ausdruck_->AddZulassung = print::GetReportAddZulassung();
  ausdruck_->AddZertifikat = print::GetReportAddZertifikat();
  ausdruck_->AddSicherheitsdaten = print::GetReportAddSicherheitsdaten();
}

// The stored switch is written first, because the page's flags are then read back from the stored
// ones.
void TFormAusdruckMenue::OnDruckOptionsCheck(int tag, bool checked) {
  SetSwitch(tag, checked);
  ReadSwitchesIntoPage();
}

// Borrows the page's five flags for one search and puts them back, so the result doesn't depend on
// what the user has switched on. For tag 2 only AddZulassung is on during the search, and any
// document found counts. The flags must be restored because the next PDF export goes by them.
bool TFormAusdruckMenue::RowDocumentExists(int tag) const {
  if (!ausdruck_) return false;
  // The page's own search, asked with only this switch on.
  TFormAusdruck& page = *ausdruck_;
  const std::array<bool, 5> saved{page.AddUnternehmensprofil, page.AddKatalogseiten, page.AddZulassung,
                                  page.AddZertifikat, page.AddSicherheitsdaten};
  page.AddUnternehmensprofil = tag == 0;
  page.AddKatalogseiten = tag == 1;
  page.AddZulassung = tag == 2;
  page.AddZertifikat = tag == 3;
  page.AddSicherheitsdaten = tag == 4;
  const auto found = page.AttachmentsInOrder();
  page.AddUnternehmensprofil = saved[0];
  page.AddKatalogseiten = saved[1];
  page.AddZulassung = saved[2];
  page.AddZertifikat = saved[3];
  page.AddSicherheitsdaten = saved[4];
  // The company profile needs all three company documents.
  return tag == 0 ? found.size() == 3 : !found.empty();
}

// Reads the page's state only at the moment of the call. The zoom buttons are left alone and stay
// usable without a report. The print button is enabled with the others first and then disabled
// again if a run is under way, so that check has to stay behind the loop.
void TFormAusdruckMenue::InitEdits() {
  bool any_row = false;
  for (int tag = 0; tag < 5; ++tag) {
    const bool exists = RowDocumentExists(tag);
    rows[static_cast<size_t>(tag)]->setVisible(exists);
    any_row = any_row || exists;
  }
  lblNurDateien->setVisible(any_row);
  // Has to follow the visibility changes above, since hidden rows take no room in the layout.
  FitDocumentsBar();
  const bool report = ausdruck_ && ausdruck_->HasReport();
  for (auto* b : {btnPrint, btnSaveAsPDF, btnEMail, btnFirstPage, btnPrevPage, btnNextPage, btnLastPage}) {
    b->setEnabled(report);
  }
  // One print run at a time.
  if (ausdruck_ && ausdruck_->Printing()) btnPrint->setEnabled(false);
  edtPageNumber->setEnabled(report);
  PageChanged();
}

// Page 3 of 12 gives "3/12". This text doesn't parse as a number, so edtPageNumberExit keeps the
// current page if it finds it unchanged.
QString TFormAusdruckMenue::PageFieldText(int page, int count) {
  return QString::number(page) + QLatin1Char('/') + QString::number(count);
}

void TFormAusdruckMenue::PageChanged() {
  const int page = ausdruck_ ? ausdruck_->Currentpage() : 0;
  const int count = ausdruck_ ? ausdruck_->PageCount() : 0;
  page_tag_ = page;
  // While the field has the focus its text is left alone, so a page change doesn't overwrite what
  // is being typed; page_tag_ is updated all the same.
  if (!edtPageNumber->hasFocus()) edtPageNumber->setText(PageFieldText(page, count));
}

// Disabling the panel disables everything in it. Buttons that InitEdits disabled themselves stay
// disabled when the panel is enabled again.
void TFormAusdruckMenue::IsBusy(bool busy) { pnlParent->setEnabled(!busy); }

// Replaces "3/12" by a plain "3", selected so that typing overwrites it. handlers_ stays off until
// edtPageNumberExit turns it on, so the two belong together.
void TFormAusdruckMenue::edtPageNumberEnter() {
  SetHandlers(false);
  edtPageNumber->setText(QString::number(page_tag_));
  edtPageNumber->selectAll();
}

void TFormAusdruckMenue::edtPageNumberExit() {
  bool ok = false;
  const int typed = edtPageNumber->text().trimmed().toInt(&ok);
  // Empty, non-numeric, overflowing, zero or negative input leaves page_tag_ as it was: on page 3,
  // "0" or "abc" goes to page 3 again. There is no upper limit here, so the page reached is read
  // back after GotoPage.
  if (ok && typed > 0) page_tag_ = typed;
  if (ausdruck_) ausdruck_->GotoPage(page_tag_);
  page_tag_ = ausdruck_ ? ausdruck_->Currentpage() : page_tag_;
  edtPageNumber->setText(PageFieldText(page_tag_, ausdruck_ ? ausdruck_->PageCount() : 0));
  SetHandlers(true);
}

// The note keeps all its lines at the bar's width, and the bar grows to hold
// the shown rows and the note.
void TFormAusdruckMenue::FitDocumentsBar() {
  QWidget* body = xpbDokumenteAnhaengen->Body();
  QLayout* layout = body->layout();
  // Before the body has been laid out its width can be 0; the bar's own width then serves as an
  // estimate.
  const int width = body->width() > 0 ? body->width() : xpbDokumenteAnhaengen->width() - 8;
  // Drops the layout's cached sizes, so that rows just shown or hidden and new texts count.
  layout->invalidate();
  // With the wrapping note visible the height depends on the width; without it the plain minimum
  // height will do.
  const int needed = layout->hasHeightForWidth() && width > 0 ? layout->totalHeightForWidth(width)
                                                              : layout->totalMinimumSize().height();
  // Never lower than kDokumenteHoehe: a need of 120 gives 128 and so 141, a need of 150 gives 158.
  xpbDokumenteAnhaengen->SetClientHeight(std::max(kDokumenteHoehe, needed + 8));
}

bool TFormAusdruckMenue::eventFilter(QObject* watched, QEvent* e) {
  if (watched == xpbDokumenteAnhaengen->Body() && e->type() == QEvent::Resize) {
    const auto* r = static_cast<QResizeEvent*>(e);
    // Changes of height alone are ignored, because FitDocumentsBar sets the height itself and
    // could otherwise trigger itself again.
    if (r->size().width() != r->oldSize().width()) FitDocumentsBar();
  }
  if (watched == edtPageNumber) {
    if (e->type() == QEvent::FocusIn) edtPageNumberEnter();
    if (e->type() == QEvent::FocusOut) edtPageNumberExit();
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace velta::app
