// The print page: the report of the current design in a page preview, with
// page navigation, zoom, printing (through the program's print dialog),
// saving as PDF (with the maker's documents appended on request) and sending
// the PDF by e-mail.
//
// The page owns the client of the report library and the archive of the last
// successful build. The report is built beside the window (report_build.h):
// its content, its pages and their pictures on a thread of the build's own,
// while the window keeps answering behind the build's modal window, which
// shows its progress and can cancel it. A build that fails or is cancelled
// clears the preview and leaves print, PDF and e-mail disabled until a build
// succeeds, so nothing of an earlier design can be output; the report
// library's client goes with what such a build left in its containers.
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
class TFormBerichtStatus;
class TFormDruckStatus;
class TPrintJob;
class TReportBuild;

class TFormAusdruck : public QWidget {
  Q_OBJECT

 public:
  // Fills the option-less containers of one report (static values of
  // "Master", sections of "Common"); runs on the build's thread.
  using ReportContent = std::function<void(print::TPrintDLL&)>;
  // Called on the window's thread when a report is asked for: takes what the
  // report shows now (a snapshot of the design) and returns the content,
  // which then runs on the build's thread; `build` carries its calls back to
  // the window's thread, its steps and its Cancel.
  using ReportSource = std::function<ReportContent(print::TPrintDLL&, TReportBuild& build)>;
  // The printers the print dialog offers.
  using PrinterSource = std::function<std::vector<TPrinterEntry>()>;

  // design: where the chosen anchor and article for the attached documents
  // are read (the backend); may be null (no documents then). dll_path: the
  // report library.
  TFormAusdruck(TMessageService& messages, const design::DesignSnapshotSource* design,
                const std::filesystem::path& dll_path, QWidget* parent = nullptr);
  ~TFormAusdruck() override;

  void SetMenue(TFormAusdruckMenue* menue) { menue_ = menue; }
  // The content or the source of the next reports (the last one set counts).
  void SetReportContent(ReportContent content) {
    content_ = std::move(content);
    source_ = nullptr;
  }
  void SetReportSource(ReportSource source) {
    source_ = std::move(source);
    content_ = nullptr;
  }
  // A note for the user on the report being built (a picture left out of it
  // for its cost), told once the build is over, each text once.
  void Note(const QString& text);
  void SetPrinterSource(PrinterSource source) { printers_ = std::move(source); }

  bool LibraryReady() const;
  // The client of the report library; null while it is not ready.
  print::TPrintDLL* PrintDLL() const { return LibraryReady() ? FPrintDLL.get() : nullptr; }
  // Rebuilds and shows the report, handling the window's events while it is
  // built; false when the build failed or was cancelled (or a build is under
  // way already).
  bool Aktualisieren();
  // A report is being built.
  bool Building() const { return building_; }
  // The window of the build under way; null when none is.
  TFormBerichtStatus* BuildStatus() const { return build_status_; }
  // Called on the window's thread as each build starts, with its window (for
  // tests that look at a build under way).
  std::function<void(TFormBerichtStatus&)> buildStarted;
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
  void ShowArchive(std::shared_ptr<const report::Archive> archive,
                   std::shared_ptr<const report::PagePictures> pictures);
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
  ReportSource source_;
  bool building_ = false;
  TFormBerichtStatus* build_status_ = nullptr;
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
