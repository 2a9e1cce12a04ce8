/*
 * Edits the project's descriptive texts and its three address blocks. The list fields_ pairs each
 * input widget with its backend text: LoadParameters runs through it to fill the widgets, and
 * Commit searches it to write one widget back. Writing is driven by the event filter when a field
 * loses the focus, so a change made from code, such as a contact taken from the address book, has
 * to call Commit itself. The address blocks are built alike by BuildBlock and work as an
 * accordion, apart from the project data above them.
 */
#include "app/main/form_projektinfo.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/memo_limits.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

namespace {

// Limits handed to LimitMemo: the notes get a line limit only, the addresses a character limit as
// well.
constexpr int kNotesLines = 10;
constexpr int kAddressLines = 4;
constexpr int kAddressChars = 100;

QLabel* NewLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setWordWrap(false);
  return l;
}

}  // namespace

TFormProjektinfo::TFormProjektinfo(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  // Both address-book buttons run their dialog through this member, so replacing it covers
  // choosing and saving a contact.
  RunDialog = [](TfrmKontakte& d) { return d.exec(); };
  xpbBauvorhaben = AddBar("xpbBauvorhaben");
  {
    auto* body = xpbBauvorhaben->Body();
    auto* g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(3);
    edtProjektnummer = NewLineEdit("edtProjektnummer", body);
    edtProjekt = NewLineEdit("edtProjekt", body);
    edtBauteil = NewLineEdit("edtBauteil", body);
    edtOrt = NewLineEdit("edtOrt", body);
    edtTermin = NewLineEdit("edtTermin", body);
    memBemerkungen = new QPlainTextEdit(body);
    memBemerkungen->setObjectName(QStringLiteral("memBemerkungen"));
    memBemerkungen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memBemerkungen->document()->setDocumentMargin(1);
    memBemerkungen->setFixedHeight(80);
    // Tab leads on to the next field (Enter makes the line break).
    memBemerkungen->setTabChangesFocus(true);
    memBemerkungen->installEventFilter(this);
    LimitMemo(memBemerkungen, kNotesLines);
    // Row i joins w[i], ids[i] and label i, so these two arrays and the caption list in
    // LadeSprachStrings must keep one order. Row 5, the notes, has its label at the top beside the
    // taller edit.
    QWidget* w[6] = {edtProjektnummer, edtProjekt, edtBauteil, edtOrt, edtTermin, memBemerkungen};
    const design::TProjektText ids[6] = {design::Projekt_Nummer, design::Projekt_Name,   design::Projekt_Objekt,
                                         design::Projekt_Ort,    design::Projekt_Termin, design::Projekt_Bemerkungen};
    for (int i = 0; i < 6; ++i) {
      project_labels_[static_cast<size_t>(i)] = NewLabel(body);
      g->addWidget(project_labels_[static_cast<size_t>(i)], i, 0, i == 5 ? Qt::AlignTop : Qt::Alignment());
      g->addWidget(w[i], i, 1);
      fields_.emplace_back(w[i], ids[i]);
    }
    g->setColumnStretch(1, 1);
  }
  BuildBlock(0, "Bauherr", "xpbBauherr");
  BuildBlock(1, "Planer", "xpbPlaner");
  BuildBlock(2, "Firma", "xpbFirma");
  // At start only the principal's block is open.
  for (int i = 1; i < 3; ++i) {
    blocks[static_cast<size_t>(i)].bar->SetFading(false);
    blocks[static_cast<size_t>(i)].bar->SetCollapsed(true);
    blocks[static_cast<size_t>(i)].bar->SetFading(true);
    // BeforeCollapsedChange does nothing when a bar closes, so the panel has to be hidden here by
    // hand.
    blocks[static_cast<size_t>(i)].panel->setVisible(false);
  }
}

// The event filter installed here is what stores the text on leaving the field; a line edit made
// without it would be filled by LoadParameters but not written back.
QLineEdit* TFormProjektinfo::NewLineEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->installEventFilter(this);
  return e;
}

// The index selects the block and its backend texts, the prefix only forms object names: "Planer"
// gives pnlPlaner, btnPlanerAdd and edtPlanerName.
void TFormProjektinfo::BuildBlock(int i, const char* prefix, const char* barName) {
  TBlock& b = blocks[static_cast<size_t>(i)];
  const QString p = QString::fromLatin1(prefix);
  b.bar = AddBar(barName);
  auto* body = b.bar->Body();
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  b.panel = new QWidget(body);
  b.panel->setObjectName(QStringLiteral("pnl") + p);
  v->addWidget(b.panel);
  auto* g = new QGridLayout(b.panel);
  g->setContentsMargins(2, 2, 2, 2);
  g->setVerticalSpacing(3);
  auto* row = new QHBoxLayout;
  b.btnAdd = new QToolButton(b.panel);
  b.btnAdd->setObjectName(QStringLiteral("btn") + p + QStringLiteral("Add"));
  b.btnAdd->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  b.btnContacts = new QToolButton(b.panel);
  b.btnContacts->setObjectName(QStringLiteral("btn") + p + QStringLiteral("Contacts"));
  b.btnContacts->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  for (auto* btn : {b.btnAdd, b.btnContacts}) {
    btn->setAutoRaise(true);
    // The buttons take the focus by Tab but not by a mouse click, so a clicked button can find a
    // field still being edited and not yet stored.
    btn->setFocusPolicy(Qt::TabFocus);
    btn->installEventFilter(this);
  }
  row->addStretch(1);
  row->addWidget(b.btnAdd);
  row->addWidget(b.btnContacts);
  g->addLayout(row, 0, 0, 1, 2);
  // The returned byte array lives until the end of the calling statement, which is long enough
  // because NewLineEdit turns the name into a QString of its own.
  auto name = [&](const char* field) { return (QStringLiteral("edt") + p + QString::fromLatin1(field)).toLatin1(); };
  b.edtName = NewLineEdit(name("Name").constData(), b.panel);
  b.edtAnsprechpartner = NewLineEdit(name("Ansprechpartner").constData(), b.panel);
  b.memAdresse = new QPlainTextEdit(b.panel);
  b.memAdresse->setObjectName(QStringLiteral("mem") + p + QStringLiteral("Adresse"));
  b.memAdresse->setFixedHeight(62);
  b.memAdresse->setTabChangesFocus(true);
  b.memAdresse->document()->setDocumentMargin(1);
  b.memAdresse->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  b.memAdresse->installEventFilter(this);
  LimitMemo(b.memAdresse, kAddressLines, kAddressChars);
  b.edtTelefon = NewLineEdit(name("Telefon").constData(), b.panel);
  b.edtFax = NewLineEdit(name("Fax").constData(), b.panel);
  b.edtEMail = NewLineEdit(name("EMail").constData(), b.panel);
  // The order must match both the backend's text values and the captions in LadeSprachStrings. For
  // the designer, i = 1, the address at k = 2 gets Bauherr_Name + 6 + 2.
  QWidget* w[6] = {b.edtName, b.edtAnsprechpartner, b.memAdresse, b.edtTelefon, b.edtFax, b.edtEMail};
  // The six texts of a block follow each other in the backend.
  const int first = design::Bauherr_Name + 6 * i;
  for (int k = 0; k < 6; ++k) {
    b.labels[static_cast<size_t>(k)] = NewLabel(b.panel);
    g->addWidget(b.labels[static_cast<size_t>(k)], k + 1, 0, k == 2 ? Qt::AlignTop : Qt::Alignment());
    g->addWidget(w[k], k + 1, 1);
    fields_.emplace_back(w[k], static_cast<design::TProjektText>(first + k));
  }
  g->setColumnStretch(1, 1);
  connect(b.btnContacts, &QToolButton::clicked, this, [this, i] { btnContactsClick(i); });
  connect(b.btnAdd, &QToolButton::clicked, this, [this, i] { btnAddClick(i); });
  TKRMXPBar* bar = b.bar;
  // The signal carries only the direction, so the lambda adds which bar it came from.
  connect(bar, &TKRMXPBar::BeforeCollapsedChange, this,
          [this, bar](bool collapsing) { BeforeCollapsedChange(bar, collapsing); });
}

void TFormProjektinfo::BeforeCollapsedChange(TKRMXPBar* bar, bool collapsing) {
  // A closing bar needs no work. Should closing the other bars below signal here again, this
  // return also ends the recursion.
  if (collapsing) return;
  // Accordion: before one address block opens, the others close; only the
  // opening block's panel is shown.
  for (auto& b : blocks) {
    if (b.bar != bar) b.bar->SetCollapsed(true);
    b.panel->setVisible(b.bar == bar);
  }
}

void TFormProjektinfo::LoadParameters() {
  for (const auto& [w, id] : fields_) {
    const QString text = Q(FromStoredLines(backend_.ProjektText(id)));
    // Loading must not look like input, so the widget's signals are held back while its text is
    // replaced.
    const QSignalBlocker block(w);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(text);
      // Puts the caret at the start so that a text longer than the field shows its beginning.
      e->setCursorPosition(0);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->setPlainText(text);
    }
  }
}

void TFormProjektinfo::LadeSprachStrings() {
  xpbBauvorhaben->SetCaption(Txt(txt::kProjectData));
  const int32_t project[6] = {txt::kProjectNumber, txt::kProject, txt::kPart, txt::kLocation, txt::kDate, txt::kNotes};
  for (int i = 0; i < 6; ++i) project_labels_[static_cast<size_t>(i)]->setText(Txt(project[i]));
  // Indexed like the BuildBlock calls in the constructor: 0 principal, 1 designer, 2 contractor.
  const int32_t bars[3] = {txt::kPrincipal, txt::kDesigner, txt::kContractor};
  const int32_t labels[6] = {txt::kCompany, txt::kContactPerson, txt::kAddress, txt::kPhone, txt::kFax, txt::kEMail};
  for (int i = 0; i < 3; ++i) {
    TBlock& b = blocks[static_cast<size_t>(i)];
    b.bar->SetCaption(Txt(bars[i]));
    for (int k = 0; k < 6; ++k) b.labels[static_cast<size_t>(k)]->setText(Txt(labels[k]));
    b.btnContacts->setToolTip(Txt(txt::kSelectContact));
    b.btnAdd->setToolTip(Txt(txt::kSaveThisContact));
  }
}

// Finds the widget's backend text and writes what the widget shows, changed or not. A widget that
// is not in fields_, such as a button, is ignored, so callers may pass whatever has the focus.
// Only memo texts are converted to stored lines, since a line edit holds a single line.
void TFormProjektinfo::Commit(QWidget* field) {
  for (const auto& [w, id] : fields_) {
    if (w != field) continue;
    std::u16string text;
    if (auto* e = qobject_cast<QLineEdit*>(w)) text = U16(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) text = ToStoredLines(U16(m->toPlainText()));
    Write([&] { backend_.SetProjektText(id, text); });
    return;
  }
}

void TFormProjektinfo::CommitFocused() {
  // Qt's focusWidget gives the page's last focused child even if the focus has since moved
  // elsewhere, so a field may be written twice with the same text. It is null if no child has had
  // the focus.
  if (QWidget* f = focusWidget()) Commit(f);
}

bool TFormProjektinfo::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    if (auto* le = qobject_cast<QLineEdit*>(watched)) {
      // The whole text selected with the caret at the start: a long text
      // shows its beginning.
      le->setSelection(static_cast<int>(le->text().size()), -static_cast<int>(le->text().size()));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(watched)) {
      m->selectAll();
    } else if (auto* b = qobject_cast<QToolButton*>(watched)) {
      // A keyboard user never lands on a hidden button.
      for (auto& block : blocks) {
        if (block.btnAdd == b || block.btnContacts == b) block.bar->SetCollapsed(false);
      }
    }
  } else if (e->type() == QEvent::FocusOut) {
    if (auto* le = qobject_cast<QLineEdit*>(watched)) {
      le->setCursorPosition(0);
      Commit(le);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(watched)) {
      Commit(m);
      m->verticalScrollBar()->setValue(0);
    }
  }
  // The event is passed on in every case, as the edits need their focus events to show caret and
  // selection.
  return TInputPage::eventFilter(watched, e);
}

// Reads the widgets and not the backend, so text typed but not yet stored is included. The address
// is put into its stored form, which btnContactsClick converts back.
TKontakt TFormProjektinfo::BlockContact(int i) const {
  const TBlock& b = blocks[static_cast<size_t>(i)];
  TKontakt k;
  k.Firma = U16(b.edtName->text());
  k.Ansprechpartner = U16(b.edtAnsprechpartner->text());
  k.Adresse = ToStoredLines(U16(b.memAdresse->toPlainText()));
  k.Telefon = U16(b.edtTelefon->text());
  k.Fax = U16(b.edtFax->text());
  k.EMail = U16(b.edtEMail->text());
  return k;
}

void TFormProjektinfo::btnContactsClick(int i) {
  TBlock& b = blocks[static_cast<size_t>(i)];
  TfrmKontakte dlg(ctx_.messages, window());
  if (RunDialog(dlg) != QDialog::Accepted) return;
  const TKontakt* k = dlg.CurrentContact();
  // Accepting the dialog without a current contact leaves the block as it was.
  if (!k) return;
  b.edtName->setText(Q(k->Firma));
  b.edtAnsprechpartner->setText(Q(k->Ansprechpartner));
  b.memAdresse->setPlainText(Q(FromStoredLines(k->Adresse)));
  b.edtTelefon->setText(Q(k->Telefon));
  b.edtFax->setText(Q(k->Fax));
  b.edtEMail->setText(Q(k->EMail));
  // Setting a text from code moves no focus, so the event filter does not store it. All six fields
  // are written, including those the contact leaves empty, so nothing of the previous address
  // remains.
  for (QWidget* w : std::initializer_list<QWidget*>{b.edtName, b.edtAnsprechpartner, b.memAdresse, b.edtTelefon,
                                                    b.edtFax, b.edtEMail}) {
    Commit(w);
  }
}

void TFormProjektinfo::btnAddClick(int i) {
  TKontakt k = BlockContact(i);
  const auto names = k.GetPossibleAnzeigeNamen();
  // Takes the last of the possible display names, or the caption for a new contact if the block
  // yields none.
  k.AnzeigeName = names.empty() ? U16(Txt(txt::kNewContact)) : names.back();
  TfrmKontakte dlg(ctx_.messages, window());
  dlg.AddContact(k);
  // The result is not needed: nothing flows from this dialog back into the page.
  RunDialog(dlg);
}

}  // namespace velta::app
