// The project page: number, name, building part, location, date and notes of
// the project, and the three address blocks of the principal, the designer
// and the contractor, each of which can be filled from the address book or
// saved into it. The texts only describe the project: the backend stores them
// without recalculating. A field is written when it loses the focus.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <array>
#include <functional>

#include "app/main/page_helpers.h"
#include "app/widgets/dialog_kontakte.h"

namespace velta::app {

class TFormProjektinfo : public TInputPage {
  Q_OBJECT

 public:
  TFormProjektinfo(TPageContext ctx, QWidget* parent);

  void LoadParameters() override;
  void LadeSprachStrings() override;
  // Writes the field that has the focus (the window calls it before closing).
  void CommitFocused();

  // One address block: principal (0), designer (1), contractor (2).
  struct TBlock {
    TKRMXPBar* bar = nullptr;
    QWidget* panel = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnContacts = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtAnsprechpartner = nullptr;
    QPlainTextEdit* memAdresse = nullptr;
    QLineEdit* edtTelefon = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtEMail = nullptr;
    std::array<QLabel*, 6> labels{};
  };

  void btnContactsClick(int block);
  void btnAddClick(int block);
  // Runs the address-book dialog modally (tests replace it).
  std::function<int(TfrmKontakte&)> RunDialog;

  TKRMXPBar* xpbBauvorhaben;
  QLineEdit* edtProjektnummer;
  QLineEdit* edtProjekt;
  QLineEdit* edtBauteil;
  QLineEdit* edtOrt;
  QLineEdit* edtTermin;
  QPlainTextEdit* memBemerkungen;
  std::array<TBlock, 3> blocks;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLineEdit* NewLineEdit(const char* name, QWidget* parent);
  void BuildBlock(int i, const char* prefix, const char* barName);
  void Commit(QWidget* field);
  void BeforeCollapsedChange(TKRMXPBar* bar, bool collapsing);
  TKontakt BlockContact(int block) const;

  std::array<QLabel*, 6> project_labels_{};
  // The backend text of every field.
  std::vector<std::pair<QWidget*, design::TProjektText>> fields_;
};

}  // namespace velta::app
