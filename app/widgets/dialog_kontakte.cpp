/*
 * Edits an address book held in memory by liste_: the list widget shows one row per contact, and
 * each row carries the address of its entry. Picking a row runs ShowContact, which sets current_
 * and fills the form; edits go back through StoreField and NameChanged straight into *current_.
 * FillList rebuilds the rows after every load, add or delete, because the addresses in them have
 * to match liste_. The flag showing_ and the signal blockers keep the program's own filling of
 * widgets from being taken for user input. The disk is touched twice: read at the end of the
 * constructor, written in btnOKClick.
 */
#include "app/widgets/dialog_kontakte.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/widgets/colors.h"
#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/memo_limits.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

namespace {
// Item data under this role is the contact's address as a void*; it does not own the contact.
constexpr int kPointerRole = Qt::UserRole + 1;
}  // namespace

TfrmKontakte::TfrmKontakte(TMessageService& messages, QWidget* parent, std::filesystem::path file)
    : QDialog(parent), messages_(messages), file_(std::move(file)) {
  setObjectName(QStringLiteral("frmKontakte"));
  resize(609, 367);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(11, 11, 11, 11);
  lblCaption = new QLabel(this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  QFont big = lblCaption->font();
  big.setPixelSize(16);
  lblCaption->setFont(big);
  v->addWidget(lblCaption);

  auto* h = new QHBoxLayout;
  v->addLayout(h, 1);
  auto* left = new QVBoxLayout;
  lvContacts = new QListWidget(this);
  lvContacts->setObjectName(QStringLiteral("lvContacts"));
  lvContacts->setFixedWidth(170);
  lvContacts->setSortingEnabled(true);
  lvContacts->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(lvContacts, 1);
  auto* buttons = new QHBoxLayout;
  btnAddContact = new QToolButton(this);
  btnAddContact->setObjectName(QStringLiteral("btnAddContact"));
  btnAddContact->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  btnDeleteContact = new QToolButton(this);
  btnDeleteContact->setObjectName(QStringLiteral("btnDeleteContact"));
  btnDeleteContact->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  buttons->addWidget(btnAddContact);
  buttons->addWidget(btnDeleteContact);
  buttons->addStretch(1);
  left->addLayout(buttons);
  h->addLayout(left);

  xpDetails = new TKRMXPBar(this);
  xpDetails->setObjectName(QStringLiteral("xpDetails"));
  TKRMXPBarColors dark;
  // These greys and the white have three equal bytes, so they look the same whether read as RGB or
  // BGR.
  dark.BodyColor = dark.BodyBorderColor = 0x6F6F6F;
  dark.GradientFrom = dark.GradientTo = 0x333333;
  dark.BorderColor = dark.SeparatorColor = 0x333333;
  dark.FontColor = 0xFFFFFF;
  xpDetails->SetColors(dark);
  xpDetails->SetHeaderHeight(22);
  xpDetails->SetShowRollButton(false);
  xpDetails->SetFading(false);
  // Answers every request to collapse or expand with no, so the details stay as they are.
  connect(xpDetails, &TKRMXPBar::CollapsedChanging, this, [](bool, bool* allow) { *allow = false; });
  auto* body = xpDetails->Body();
  auto* g = new QGridLayout(body);
  g->setContentsMargins(4, 4, 4, 4);
  g->setVerticalSpacing(4);
  edtFirma = new QLineEdit(body);
  edtFirma->setObjectName(QStringLiteral("edtFirma"));
  edtAnsprechpartner = new QLineEdit(body);
  edtAnsprechpartner->setObjectName(QStringLiteral("edtAnsprechpartner"));
  mmoAdresse = new QPlainTextEdit(body);
  mmoAdresse->setObjectName(QStringLiteral("mmoAdresse"));
  mmoAdresse->setFixedHeight(65);
  mmoAdresse->document()->setDocumentMargin(1);
  // Tab moves to the next field instead of putting a tab character into the address.
  mmoAdresse->setTabChangesFocus(true);
  LimitMemo(mmoAdresse, 4);
  edtTelefon = new QLineEdit(body);
  edtTelefon->setObjectName(QStringLiteral("edtTelefon"));
  edtFax = new QLineEdit(body);
  edtFax->setObjectName(QStringLiteral("edtFax"));
  edtEMail = new QLineEdit(body);
  edtEMail->setObjectName(QStringLiteral("edtEMail"));
  cmbAnzeigeName = new QComboBox(body);
  cmbAnzeigeName->setObjectName(QStringLiteral("cmbAnzeigeName"));
  cmbAnzeigeName->setEditable(true);
  cmbAnzeigeName->setInsertPolicy(QComboBox::NoInsert);
  // The order here decides which label text belongs to which field: LadeSprachStrings fills
  // labels_ by the same index, so both arrays must change together.
  QWidget* fields[7] = {edtFirma, edtAnsprechpartner, mmoAdresse, edtTelefon, edtFax, edtEMail, cmbAnzeigeName};
  for (int i = 0; i < 7; ++i) {
    auto* l = new QLabel(body);
    l->setFixedWidth(100);
    l->setAlignment(Qt::AlignRight | (i == 2 ? Qt::AlignTop : Qt::AlignVCenter));
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, BgrColor(0xE0E0E0));
    l->setPalette(lp);
    labels_[static_cast<size_t>(i)] = l;
    // The seventh field goes to row 7 and leaves row 6 empty; that row's minimum height of 10 sets
    // the display name apart from the other fields.
    const int row = i < 6 ? i : 7;
    g->addWidget(l, row, 0);
    g->addWidget(fields[i], row, 1);
    // The filter compares against mmoAdresse and the name box's editor, so it is installed only
    // after all the fields exist.
    fields[i]->installEventFilter(this);
  }
  cmbAnzeigeName->lineEdit()->installEventFilter(this);
  g->setRowMinimumHeight(6, 10);
  xpDetails->SetClientHeight(260);
  h->addWidget(xpDetails, 1, Qt::AlignTop);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setMinimumSize(75, 25);
  // Without auto-default, Return in the dialog does not press this button.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setMinimumSize(75, 25);
  btnCancel->setAutoDefault(false);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  v->addLayout(bottom);

  connect(btnAddContact, &QToolButton::clicked, this, &TfrmKontakte::btnAddContactClick);
  connect(btnDeleteContact, &QToolButton::clicked, this, &TfrmKontakte::btnDeleteContactClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmKontakte::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvContacts, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    ShowContact(item ? static_cast<TKontakt*>(item->data(kPointerRole).value<void*>()) : nullptr);
  });
  // The address memo is not in this loop because QPlainTextEdit has no editingFinished;
  // eventFilter stores it when it loses focus.
  for (auto* e : {edtFirma, edtAnsprechpartner, edtTelefon, edtFax, edtEMail}) {
    connect(e, &QLineEdit::editingFinished, this, [this, e] { StoreField(e); });
  }
  connect(cmbAnzeigeName, &QComboBox::currentTextChanged, this, &TfrmKontakte::NameChanged);

  LadeSprachStrings();
  const TKontaktLoad loaded = liste_.LoadFromFile(file_);
  // Fills the rows without selecting one. The selection that follows runs with signals on again,
  // so currentItemChanged shows the first contact in sort order.
  FillList(nullptr);
  if (lvContacts->count() > 0) lvContacts->setCurrentRow(0);
  const QString problem = LoadProblemText(loaded, file_);
  // The dialog is not on screen during its constructor, so the message belongs to the parent
  // window.
  if (!problem.isEmpty()) messages_.Error(parentWidget(), Txt(txt::kContacts), problem);
}

QString TfrmKontakte::LoadProblemText(TKontaktLoad loaded, const std::filesystem::path& file) {
  const QString name = QString::fromStdU16String(file.u16string());
  // The buttons as the dialog shows them, without their mnemonic marks.
  const auto knopf = [](int32_t id) {
    QString t = Txt(id);
    return t.remove(QLatin1Char('&'));
  };
  switch (loaded) {
    case TKontaktLoad::Cut:
      // In one pass: a "%2" in the file's name stays as it is.
      return OwnText(TOwnText::ContactsCut).arg(name, FormatWhole(kMaxKontakte), knopf(txt::kOK), knopf(txt::kCancel));
    case TKontaktLoad::TooLarge:
      // Shifting by 20 turns bytes into whole megabytes, for example 2097152 into 2.
      return OwnText(TOwnText::ContactsTooLarge)
          .arg(name, FormatWhole(kMaxKontakteFileBytes >> 20), knopf(txt::kOK), knopf(txt::kCancel));
    default: return {};
  }
}

void TfrmKontakte::LadeSprachStrings() {
  setWindowTitle(Txt(txt::kContacts));
  lblCaption->setText(Txt(txt::kContacts));
  btnAddContact->setToolTip(Txt(txt::kAddNewContact));
  btnDeleteContact->setToolTip(Txt(txt::kDeleteContact));
  xpDetails->SetCaption(Txt(txt::kDetails));
  const int32_t ids[7] = {txt::kCompany, txt::kContactPerson, txt::kAddress, txt::kPhone,
                          txt::kFax,     txt::kEMail,         txt::kViewAs};
  for (int i = 0; i < 7; ++i) labels_[static_cast<size_t>(i)]->setText(Txt(ids[i]));
  btnOK->setText(Txt(txt::kOK));
  btnCancel->setText(Txt(txt::kCancel));
}

// Matches select by address, so it must point into liste_, not to a copy. A select that is not
// found falls back to the first row; nullptr selects nothing and leaves an empty, disabled form.
// Signals are blocked during the rebuild, so ShowContact is called by hand at the end.
void TfrmKontakte::FillList(const TKontakt* select) {
  const QSignalBlocker block(lvContacts);
  lvContacts->clear();
  QListWidgetItem* chosen = nullptr;
  for (int i = 0; i < liste_.Count(); ++i) {
    auto* item = new QListWidgetItem(Q(liste_[i].AnzeigeName));
    item->setData(kPointerRole, QVariant::fromValue(static_cast<void*>(&liste_[i])));
    lvContacts->addItem(item);
    if (&liste_[i] == select) chosen = item;
  }
  if (!chosen && select && lvContacts->count() > 0) chosen = lvContacts->item(0);
  if (chosen) {
    lvContacts->setCurrentItem(chosen);
    lvContacts->scrollToItem(chosen);
  }
  ShowContact(chosen ? static_cast<TKontakt*>(chosen->data(kPointerRole).value<void*>()) : nullptr);
}

// Takes nullptr for "no contact": the fields are then emptied and disabled. Disabling a focused
// field moves the focus away and can trigger a store; showing_ makes StoreField ignore it while
// the form is half filled.
void TfrmKontakte::ShowContact(TKontakt* k) {
  showing_ = true;
  current_ = k;
  const bool on = k != nullptr;
  edtFirma->setText(on ? Q(k->Firma) : QString());
  edtAnsprechpartner->setText(on ? Q(k->Ansprechpartner) : QString());
  mmoAdresse->setPlainText(on ? Q(FromStoredLines(k->Adresse)) : QString());
  edtTelefon->setText(on ? Q(k->Telefon) : QString());
  edtFax->setText(on ? Q(k->Fax) : QString());
  edtEMail->setText(on ? Q(k->EMail) : QString());
  for (QWidget* w : std::initializer_list<QWidget*>{edtFirma, edtAnsprechpartner, mmoAdresse, edtTelefon, edtFax,
                                                    edtEMail, cmbAnzeigeName}) {
    w->setEnabled(on);
  }
  RebuildNames();
  showing_ = false;
}

void TfrmKontakte::RebuildNames() {
  // ShowContact calls this with showing_ already true, so the former value is put back rather than
  // false.
  const bool was = showing_;
  showing_ = true;
  const QSignalBlocker block(cmbAnzeigeName);
  cmbAnzeigeName->clear();
  if (current_) {
    for (const auto& n : current_->GetPossibleAnzeigeNamen()) cmbAnzeigeName->addItem(Q(n));
    // Adding the first item to an empty box puts that item's text into the editor, so the
    // contact's own name is set last.
    cmbAnzeigeName->setEditText(Q(current_->AnzeigeName));
  }
  showing_ = was;
}

// Runs on each change of the text, so the name is stored while typing. The list is sorted and the
// new text can move the row; signals are blocked so that this cannot refill the form in the middle
// of typing.
void TfrmKontakte::NameChanged(const QString& text) {
  if (showing_ || !current_) return;
  current_->AnzeigeName = U16(text);
  if (auto* item = lvContacts->currentItem()) {
    const QSignalBlocker block(lvContacts);
    item->setText(text);
  }
}

// Writes into current_, so it must run while current_ is still the contact the field shows. A null
// or unknown field, the name box's editor included, finds no target and changes nothing.
void TfrmKontakte::StoreField(QWidget* field) {
  if (!current_ || showing_) return;
  std::u16string* target = nullptr;
  std::u16string value;
  if (field == mmoAdresse) {
    target = &current_->Adresse;
    value = ToStoredLines(U16(mmoAdresse->toPlainText()));
  } else if (auto* e = qobject_cast<QLineEdit*>(field)) {
    value = U16(e->text());
    if (e == edtFirma) target = &current_->Firma;
    if (e == edtAnsprechpartner) target = &current_->Ansprechpartner;
    if (e == edtTelefon) target = &current_->Telefon;
    if (e == edtFax) target = &current_->Fax;
    if (e == edtEMail) target = &current_->EMail;
  }
  // Return stores a field and the loss of focus may store it again; the second call finds equal
  // text and stops here, without another rebuild of the names.
  if (!target || *target == value) return;
  *target = value;
  if (field == edtFirma || field == edtAnsprechpartner) RebuildNames();
}

bool TfrmKontakte::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  // The memo is left out so that Return can start a new address line.
  if (e->type() == QEvent::KeyPress && watched != mmoAdresse) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Return moves on to the next field and does not close the dialog.
      if (auto* le = qobject_cast<QLineEdit*>(watched)) emit le->editingFinished();
      focusNextChild();
      return true;
    }
  }
  if (watched == mmoAdresse) {
    if (e->type() == QEvent::FocusIn) mmoAdresse->selectAll();
    if (e->type() == QEvent::FocusOut) {
      StoreField(mmoAdresse);
      mmoAdresse->verticalScrollBar()->setValue(0);
    }
  }
  if ((watched == cmbAnzeigeName || watched == cmbAnzeigeName->lineEdit()) && e->type() == QEvent::FocusOut) {
    // NameChanged has already stored the typed name, so the rebuild brings it back along with
    // fresh suggestions.
    RebuildNames();
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmKontakte::AddContact(const TKontakt& contact) {
  TKontakt* k = liste_.Add(contact);
  // Needs the pointer returned by Add, since the caller's contact has a different address and
  // would match no row.
  FillList(k);
}

void TfrmKontakte::btnAddContactClick() {
  TKontakt k;
  k.AnzeigeName = U16(Txt(txt::kNewContact));
  AddContact(k);
}

void TfrmKontakte::btnDeleteContactClick() {
  QListWidgetItem* item = lvContacts->currentItem();
  if (!item) return;
  auto* k = static_cast<TKontakt*>(item->data(kPointerRole).value<void*>());
  // Cleared before the entry goes, so that no store or name change can write through a pointer to
  // a removed contact.
  current_ = nullptr;
  liste_.Remove(k);
  FillList(nullptr);
  if (lvContacts->count() > 0) lvContacts->setCurrentRow(0);
}

void TfrmKontakte::btnOKClick() {
  // The field being edited keeps its text.
  if (QWidget* f = QApplication::focusWidget()) {
    // A shortcut can press OK without moving the focus, so the field's text may not be stored yet.
    // The name box needs nothing here, as NameChanged keeps it current.
    if (f == mmoAdresse || qobject_cast<QLineEdit*>(f)) StoreField(f == cmbAnzeigeName->lineEdit() ? nullptr : f);
  }
  // A failed save returns before accept, so the edits stay in liste_ and OK can be tried again.
  try {
    liste_.SaveToFile(file_);
  } catch (const std::exception& e) {
    messages_.Error(this, Txt(txt::kContacts), QString::fromUtf8(e.what()));
    return;
  }
  accept();
}

}  // namespace velta::app
