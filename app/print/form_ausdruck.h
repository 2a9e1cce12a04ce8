// The print page: the report of the current design in a page preview, with
// page navigation, zoom, printing (through the program's print dialog),
// saving as PDF (with the maker's documents appended on request) and sending
// the PDF by e-mail.
//
// The page owns the client of the report library and the archive of the last
// successful build. A build that fails clears the preview and leaves print,
// PDF and e-mail disabled until a build succeeds, so nothing of an earlier
// design can be output.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/print/print_dialog.h"
#include "report/format/archive.h"
#include "report/page_pictures.h"

namespace velta::print {
class TPrintDLL;
}
namespace velta::report {
class ReportPreview;
}
namespace velta::design {
class DesignSnapshotSource;
}

namespace velta::app {

class TMessageService;
class TFormAusdruckMenue;
class TFormDruckStatus;
class TPrintJob;

class TFormAusdruck : public QWidget {
  Q_OBJECT

 public:
  // Fills the option-less containers of one report (static values of
  // "Master", sections of "Common").
  using ReportContent = std::function<void(print::TPrintDLL&)>;
  // The printers the print dialog offers.
  using PrinterSource = std::function<std::vector<TPrinterEntry>()>;

  // design: where the chosen anchor and article for the attached documents
  // are read (the backend); may be null (no documents then). dll_path: the
  // report library.
  TFormAusdruck(TMessageService& messages, const design::DesignSnapshotSource* design,
                const std::filesystem::path& dll_path, QWidget* parent = nullptr);
  ~TFormAusdruck() override;

  void SetMenue(TFormAusdruckMenue* menue) { menue_ = menue; }
  void SetReportContent(ReportContent content) { content_ = std::move(content); }
  // A note for the user on the report being built (a picture left out of it
  // for its cost), told once the build is over, each text once.
  void Note(const QString& text);
  void SetPrinterSource(PrinterSource source) { printers_ = std::move(source); }

  bool LibraryReady() const;
  // The client of the report library; null while it is not ready.
  print::TPrintDLL* PrintDLL() const { return LibraryReady() ? FPrintDLL.get() : nullptr; }
  // Rebuilds and shows the report; false when the build failed.
  bool Aktualisieren();
  // The page was left: the report, its archive and the preview's pages go
  // (opening the page builds the report anew). A print run under way keeps
  // the pages it prints.
  void Verlassen();
  // Unloads the report library with what it keeps of the last report; the
  // next report loads it again.
  void BibliothekFreigeben();
  // A report of the last build is shown (print, PDF and e-mail allowed).
  bool HasReport() const { return archive_ != nullptr; }
  const report::Archive* Archive() const { return archive_.get(); }

  void NextPage();
  void PrevPage();
  void FirstPage();
  void LastPage();
  void GotoPage(int page);
  void ZoomGanzeSeite();
  void ZoomeGesamteBreite();
  void Zoom100Percent();
  int Currentpage() const;
  int PageCount() const;

  // The print dialog, then the request; false when cancelled or failed (or
  // while a run is still printing).
  bool Print();
  // Prints as asked: the pages of the range that the odd/even choice keeps.
  // A choice that leaves no page says so and prints nothing. Into a file at
  // once: the archive or PDF as built when that is all pages in order, else
  // of those pages only. On a printer through a print run on a worker thread
  // with its status window, which can cancel it. In the foreground the
  // window is modal and this returns when the run is over (true when
  // printed); in the background the program stays usable and this returns
  // once the run has started. Every print says at its end which pages went
  // where (and a cancelled run which pages still reached the printer).
  bool PrintRequest(const TPrintRequest& request);
  // A print run is under way (printing is offered again when it is over).
  bool Printing() const { return job_ != nullptr; }
  TPrintJob* PrintJob() const { return job_.get(); }
  TFormDruckStatus* PrintStatus() const;
  // The choice of the last print dialog, offered again by the next one.
  bool BackgroundPrinting() const { return background_printing_; }
  // Handed to every print run (see TPrintJob::beforePage); for tests.
  std::function<void(int done)> beforePrintPage;
  bool SaveAsPDF();
  bool SendPdfViaEMail();
  // Writes the shown report as PDF; throws on failure (nothing written).
  void ExportPDF(const std::filesystem::path& file);
  // The documents a PDF export appends now, in their fixed order (only those
  // that exist and whose switch is on).
  std::vector<std::filesystem::path> AttachmentsInOrder() const;

  // Keys and wheel turns the main window passes on; true when handled.
  bool FormKeyDown(int key);
  bool FormMouseWheel(bool down);

  // The maker's company documents in the shared "Dokumente" folder.
  static std::filesystem::path GetUnternehmensprofilDokument();
  static std::filesystem::path GetZertifikatDokument();
  static std::filesystem::path GetZertifikatIQNetDokument();
  // The plain file name of exported reports ("Anchor design").
  static std::u16string ReportFileBaseName();

  bool AddUnternehmensprofil = false;
  bool AddKatalogseiten = false;
  bool AddZulassung = false;
  bool AddZertifikat = false;
  bool AddSicherheitsdaten = false;

  QWidget* pnlParent;
  report::ReportPreview* ppViewer1;

 signals:
  void PageChanged(int page);
  // A print run on a printer is over.
  void PrintFinished(bool printed);

 private:
  bool CreateReport(std::vector<uint8_t>& bytes);
  void ShowArchive(std::shared_ptr<const report::Archive> archive);
  void ClearReport();
  // Writes the given pages as PDF with the documents the switches append.
  void ExportPDF(const report::Archive& pages, const std::filesystem::path& file);
  void PrintRunOver(int outcome);

  TMessageService& messages_;
  const design::DesignSnapshotSource* design_;
  // The report library is loaded when a report is first asked for: its
  // memory serves only the printout, and loading it while the program
  // starts would hold up the window.
  print::TPrintDLL& Bibliothek() const;
  std::filesystem::path dll_path_;
  QFont formula_font_;
  mutable std::unique_ptr<print::TPrintDLL> FPrintDLL;
  std::shared_ptr<const report::Archive> archive_;
  // Its pictures, decoded once for the preview, the print runs and the PDF
  // exports within the total of the pages' pictures.
  std::shared_ptr<const report::PagePictures> pictures_;
  std::vector<uint8_t> FStream;
  ReportContent content_;
  QStringList notes_;
  PrinterSource printers_;
  TFormAusdruckMenue* menue_ = nullptr;
  QString save_folder_;
  std::unique_ptr<TPrintJob> job_;
  QPointer<TFormDruckStatus> status_;
  bool background_printing_ = false;
  // The printer and the report's page count of the run under way.
  QString job_printer_;
  int job_report_pages_ = 0;
};

}  // namespace velta::app
