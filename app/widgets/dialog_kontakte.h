// The address-book dialog: the contacts of "Contacts.json" in a list sorted by
// display name, the shown contact's fields beside it, add and delete. OK
// saves the whole list, Cancel drops every change made since it opened.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <filesystem>
#include <memory>

#include "app/widgets/kontakte.h"
#include "app/widgets/message_service.h"
#include "app/widgets/xp_bar.h"

namespace velta::app {

class TfrmKontakte : public QDialog {
  Q_OBJECT

 public:
  // file: the address book (default: the user's "Contacts.json").
  explicit TfrmKontakte(TMessageService& messages, QWidget* parent = nullptr,
                        std::filesystem::path file = ContactsFile());

  // Appends the contact (a copy), rebuilds the list and shows it.
  void AddContact(const TKontakt& contact);
  // The contact shown (nullptr when none).
  const TKontakt* CurrentContact() const { return current_; }
  TKontaktListe& Liste() { return liste_; }
  // The message shown when the file was cut or not read (empty otherwise).
  static QString LoadProblemText(TKontaktLoad loaded, const std::filesystem::path& file);

  void btnAddContactClick();
  void btnDeleteContactClick();
  // Saves and closes; stays open when the file cannot be written.
  void btnOKClick();

  QLabel* lblCaption;
  QListWidget* lvContacts;
  QToolButton* btnAddContact;
  QToolButton* btnDeleteContact;
  TKRMXPBar* xpDetails;
  QLineEdit* edtFirma;
  QLineEdit* edtAnsprechpartner;
  QPlainTextEdit* mmoAdresse;
  QLineEdit* edtTelefon;
  QLineEdit* edtFax;
  QLineEdit* edtEMail;
  QComboBox* cmbAnzeigeName;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LadeSprachStrings();
  void FillList(const TKontakt* select);
  void ShowContact(TKontakt* k);
  void StoreField(QWidget* field);
  void RebuildNames();
  void NameChanged(const QString& text);

  TMessageService& messages_;
  std::filesystem::path file_;
  TKontaktListe liste_;
  TKontakt* current_ = nullptr;
  bool showing_ = false;
  std::array<QLabel*, 7> labels_{};
};

}  // namespace velta::app
