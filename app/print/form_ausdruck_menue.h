// The side panel of the print page: a bar with one switch per document kind
// that a PDF export appends (rows shown only when the document exists, with
// the note that a printer gets the report alone), and a
// bar with zoom, print, PDF and e-mail buttons and the page navigation with a
// page field. The page field shows "page/count" for any count; while it has
// the focus it holds the page alone, and leaving it goes to the typed page.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <array>

namespace velta::app {

class TFormAusdruck;
class TKRMXPBar;
class TPanelWithBevel;

class TFormAusdruckMenue : public QWidget {
  Q_OBJECT

 public:
  TFormAusdruckMenue(TFormAusdruck* ausdruck, QWidget* parent = nullptr);

  // Hides the document rows and loads the switches.
  void Initialize();
  // Shows the rows whose documents exist, the page field and which outputs
  // are allowed (only with a report).
  void InitEdits();
  void PageChanged();
  void IsBusy(bool busy);
  bool ScrollEnabled() const { return fScrollEnabled; }
  void LadeSprachStrings();
  // The page field's text for a page of a report ("3/12").
  static QString PageFieldText(int page, int count);

  QWidget* pnlParent;
  TKRMXPBar* xpbDokumenteAnhaengen;
  TKRMXPBar* xpbDruckvorschau;
  // In the order company profile, catalogue pages, approval, certificate,
  // safety data sheet (their tags 0..4).
  std::array<QWidget*, 5> rows{};
  std::array<QCheckBox*, 5> checks{};
  std::array<QLabel*, 5> labels{};
  // Under the rows: attached documents go into PDF files and e-mails only,
  // never to a printer (shown while any row is).
  QLabel* lblNurDateien;
  QLabel* pwbAnsicht;
  QLabel* pwbSeite;
  QToolButton* btnGesamteSeite;
  QToolButton* btnGesamteBreite;
  QToolButton* btn100Percent;
  QToolButton* btnSaveAsPDF;
  QToolButton* btnPrint;
  QToolButton* btnEMail;
  QToolButton* btnFirstPage;
  QToolButton* btnPrevPage;
  QToolButton* btnNextPage;
  QToolButton* btnLastPage;
  QLineEdit* edtPageNumber;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnDruckOptionsCheck(int tag, bool checked);
  void ReadSwitchesIntoPage();
  void SetHandlers(bool attached);
  void edtPageNumberEnter();
  void edtPageNumberExit();
  bool RowDocumentExists(int tag) const;
  void FitDocumentsBar();

  TFormAusdruck* ausdruck_;
  bool fScrollEnabled = true;
  bool handlers_ = true;
  int page_tag_ = 0;
};

}  // namespace velta::app
