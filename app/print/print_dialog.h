// The program's own print dialog: printer, page range (all, current page or
// a page list), copies with collation, odd or even pages, background
// printing and, when allowed, printing to a file (the report as PDF or as the
// report archive). All texts come from the language library.
//
// The dialog only gathers the request; the print page prints it. Printers
// are handed in (the system's by default), so the dialog can be shown and
// tested without a print system. "Properties" sets up the chosen printer
// with Qt's page set-up (paper, orientation, margins and, for a CUPS printer,
// its page layout options); the request carries that printer.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPrinter;

namespace velta::app {

class TMessageService;

struct TPrinterEntry {
  QString name;
  QString driver;  // what the system reports as its make and model
  QString where;   // its location or device
  bool isDefault = false;
};

struct TPrintRequest {
  enum class Range { All, CurrentPage, Pages };
  enum class FileType { Pdf, Archive };
  QString printer;
  Range range = Range::All;
  std::vector<int> pages;  // the list for Range::Pages, the one page for CurrentPage
  int printWhat = 0;       // 0 all pages in range, 1 odd, 2 even
  int copies = 1;
  bool collate = false;
  bool background = false;
  bool toFile = false;
  FileType fileType = FileType::Pdf;
  QString fileName;
  // The printer as its properties set it up; null: the printer's defaults.
  std::shared_ptr<QPrinter> setup;
};

// The printers of the system.
std::vector<TPrinterEntry> SystemPrinters();

// The pages that a request prints of a report of `page_count` pages, in
// print order: those of its range that the report has, then those the
// odd/even choice keeps. Empty when the choice leaves no page.
std::vector<int> PagesOfRequest(const TPrintRequest& r, int page_count);

class TppPrintDialog2009 : public QDialog {
  Q_OBJECT

 public:
  TppPrintDialog2009(TMessageService& messages, std::vector<TPrinterEntry> printers, int currentPage,
                     bool allowPrintToFile, QWidget* parent = nullptr);

  void LanguageChanged();
  // Background printing is offered when enabled and ticked when active.
  void SetBackgroundPrinting(bool enabled, bool active);
  // The pages of the report: a choice that leaves none of them is refused
  // (0: not known, nothing checked).
  void SetPageCount(int count) { page_count_ = count; }
  const TPrintRequest& Request() const { return request_; }
  // Whether the properties changed a printer while the dialog was open.
  bool PrinterChanged() const { return printer_changed_; }

  // Shows the properties of a printer (Qt's page set-up by default); true
  // when confirmed. Tests put their own in.
  using PropertiesDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
  PropertiesDialog propertiesDialog;
  // The OK button's checks; true when the dialog closed with a request.
  bool TryAccept();

  QGroupBox* GroupBoxPrinter;
  QLabel* lblPrinterName;
  QComboBox* cbxPrinters;
  QPushButton* btnPrinterProperties;
  QLabel* lblPrinterType;
  QLabel* lblPrinterTypeDesc;
  QLabel* lblPrinterWhere;
  QLabel* lblPrinterWhereDesc;
  QLabel* lblNoPrintersInstalled;
  QGroupBox* GroupBoxPageRange;
  QRadioButton* rdbAll;
  QRadioButton* rdbCurrentPage;
  QRadioButton* rdbPages;
  QLineEdit* edtPageRange;
  QLabel* lblPageRangeDescription;
  QGroupBox* GroupBoxCopies;
  QLabel* lblNumberOfCopies;
  QSpinBox* edtCopies;
  QLabel* imgCollate;
  QCheckBox* cbxCollate;
  QCheckBox* cbxBackgroundPrinting;
  QLabel* lblPrintWhat;
  QComboBox* cbxPrintWhat;
  QWidget* pnlPrintToFile;
  QCheckBox* cbxPrintToFile;
  QLabel* lblPrintToFileType;
  QComboBox* cbxPrintToFileTypes;
  QLabel* lblPrintToFileWhere;
  QLineEdit* edtPrintToFileName;
  QPushButton* spbPrintToFile;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void accept() override;

 private:
  void Build(bool allowPrintToFile);
  void PrinterSelected(int index);
  void ShowProperties();
  std::shared_ptr<QPrinter> SetupOf(const QString& printer);
  void PrintToFileToggled(bool on);
  void BrowseFile();
  void ShowCollatePicture();

  TMessageService& messages_;
  std::vector<TPrinterEntry> printers_;
  int current_page_;
  int page_count_ = 0;
  bool allow_file_ = false;
  TPrintRequest request_;
  // Printers set up through their properties, by name.
  std::map<QString, std::shared_ptr<QPrinter>> setups_;
  bool printer_changed_ = false;
};

// Qt's page set-up dialog for the printer; true when confirmed.
bool RunPageSetup(QPrinter& printer, QWidget* parent);

}  // namespace velta::app
