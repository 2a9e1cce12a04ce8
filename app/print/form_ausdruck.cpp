/*
 * Builds the printable report of the current design, shows it in a preview and hands it on as a
 * PDF, a mail attachment, a file or a print run. Aktualisieren drives the print library through
 * its steps and keeps the result in three forms: the raw bytes in FStream, the pages read from
 * them in archive_ and the decoded pictures in pictures_. Saving, mailing and printing start from
 * archive_ and do nothing while it is empty. building_ bars a build within a build, and job_ bars
 * a second print run beside the first.
 */
#include "app/print/form_ausdruck.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <span>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/report_switches.h"
#include "app/print/form_ausdruck_menue.h"
#include "app/print/page_range.h"
#include "app/print/pdf_utils.h"
#include "app/print/print_job.h"
#include "app/print/print_status_window.h"
#include "app/print/print_text_ids.h"
#include "app/print/report_build.h"
#include "app/print/report_build_window.h"
#include "app/print/report_pdf.h"
#include "app/widgets/message_service.h"
#include "app/widgets/ui_texts.h"
#include "design/model/catalogue.h"
#include "design/model/design_snapshot.h"
#include "design/services/language_binding.h"
#include "design/services/shared_folders.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/mail.h"
#include "report/preview/report_preview.h"

namespace velta::app {
namespace {

// Without a language binding the answer is false, so the documents fall back to their English
// versions, as they do for each language number other than 0.
bool German() {
  const design::TSprachBibliothek* binding = design::GetSprachBibliothek();
  return binding && binding->GetSprache() == 0;
}

std::filesystem::path Dokument(const char* name) {
  return platform::folders::Shared(platform::SharedFolder::Dokumente) / name;
}

void AddFound(std::vector<std::filesystem::path>& out, const std::u16string& found) {
  if (!found.empty()) out.push_back(design::PathFromText(found));
}

}  // namespace

TFormAusdruck::TFormAusdruck(TMessageService& messages, const design::DesignSnapshotSource* design,
                             const std::filesystem::path& dll_path, QWidget* parent)
    : QWidget(parent), messages_(messages), design_(design), dll_path_(dll_path), printers_(&SystemPrinters) {
  setObjectName(QStringLiteral("FormAusdruck"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnlParent = new QWidget(this);
  pnlParent->setObjectName(QStringLiteral("pnlAusdruckParent"));
  pnlParent->setAutoFillBackground(true);
  QPalette pal = pnlParent->palette();
  pal.setColor(QPalette::Window, QColor(0x6F, 0x6F, 0x6F));
  pnlParent->setPalette(pal);
  auto* inner = new QVBoxLayout(pnlParent);
  inner->setContentsMargins(0, 0, 0, 0);
  ppViewer1 = new report::ReportPreview(pnlParent);
  ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
  inner->addWidget(ppViewer1);
  layout->addWidget(pnlParent);
  connect(ppViewer1, &report::ReportPreview::pageChanged, this, [this](int page) {
    if (menue_) menue_->PageChanged();
    emit PageChanged(page);
  });

  // The formula font: Arial 8 pt.
  formula_font_ = font();
  formula_font_.setFamily(QStringLiteral("Arial"));
  formula_font_.setPointSize(8);
}

// A run still printing is cancelled; its worker stops after the page at hand.
TFormAusdruck::~TFormAusdruck() = default;

// The library object is made at the first call, even from a const method such as LibraryReady, and
// lives until BibliothekFreigeben; the next call then makes a fresh one.
print::TPrintDLL& TFormAusdruck::Bibliothek() const {
  if (!FPrintDLL) FPrintDLL = std::make_unique<print::TPrintDLL>(dll_path_, formula_font_);
  return *FPrintDLL;
}

bool TFormAusdruck::LibraryReady() const { return Bibliothek().IsReady(); }

void TFormAusdruck::BibliothekFreigeben() { FPrintDLL.reset(); }

// The same remark is kept once, however often a build raises it, so the closing message does not
// repeat itself.
void TFormAusdruck::Note(const QString& text) {
  if (!text.isEmpty() && !notes_.contains(text)) notes_ << text;
}

bool TFormAusdruck::Aktualisieren() {
  // The build's events are handled while it runs: a rebuild asked for from
  // one of them waits for the next opening.
  if (building_) return false;
  building_ = true;
  if (menue_) menue_->IsBusy(true);
  bool ok = false;
  bool cancelled = false;
  QString error;
  notes_.clear();
  FStream.clear();
  std::vector<uint8_t> bytes;
  std::shared_ptr<const report::Archive> archive;
  std::shared_ptr<const report::PagePictures> pictures;
  if (LibraryReady()) {
    print::TPrintDLL& dll = *FPrintDLL;
    auto& options = dll.Options();
    // The library object outlives a successful build, so the switches are set again each time to
    // replace those of the last report.
    options.SetAddUnternehmensprofil(print::GetReportAddUnternehmensprofil());
    options.SetAddKatalogseiten(print::GetReportAddKatalogseiten());
    options.SetAddZulassung(print::GetReportAddZulassung());
    options.SetAddZertifikat(print::GetReportAddZertifikat());
    options.SetAddSicherheitsdaten(print::GetReportAddSicherheitsdaten());
    TReportBuild build;
    // The window's cancel request goes to build, and build's progress goes to the window.
    // build_status_ points at this local object and is therefore reset before the block ends.
    TFormBerichtStatus status(window());
    connect(&build, &TReportBuild::ProgressChanged, &status, &TFormBerichtStatus::SetProgress);
    connect(&status, &TFormBerichtStatus::CancelRequested, &build, &TReportBuild::Cancel);
    build_status_ = &status;
    if (isVisible()) status.show();
    if (buildStarted) buildStarted(status);
    try {
      // What the report shows, taken now on the window's thread.
      const ReportContent content = source_ ? source_(dll, build) : content_;
      build.Run([&](TReportBuild& b) {
        if (content) content(dll);
        // The report library lays out the pages; the first result other
        // than 0 ends the build.
        b.Checkpoint();
        b.Progress(0, 0);
        // The || stops at the first call that fails, so a later step is not run on a library that
        // is only half prepared.
        if (dll.SetOptions() != 0 || dll.AssignStaticValues() != 0 || dll.CreatePipelines() != 0) return;
        b.Checkpoint();
        if (dll.GetReport(bytes) != 0) return;
        b.Checkpoint();
        auto pages = std::make_shared<const report::Archive>(report::ReadArchive(bytes));
        // A report without pages counts as failed: ok is still false, so the preview is cleared
        // instead of showing nothing as a success.
        if (pages->pages.empty()) return;
        // Its pictures, decoded once for the preview, the print runs and the
        // PDF exports within the total of the pages' pictures.
        pictures = std::make_shared<const report::PagePictures>(*pages);
        // Moved only now, because the pictures are made from *pages above. The move passes on the
        // pointer; the archive itself stays where it is.
        archive = std::move(pages);
        ok = true;
      });
      cancelled = build.Cancelled();
      error = build.Error();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    build_status_ = nullptr;
    status.BuildOver();
    // A cancel that comes after the last step still counts: the finished report is thrown away.
    ok = ok && !cancelled;
  }
  if (ok) {
    FStream = std::move(bytes);
    ShowArchive(std::move(archive), std::move(pictures));
  } else {
    // A failed build must not leave an earlier design's report to print,
    // nor what it filled into the library's containers for the next one.
    ClearReport();
    BibliothekFreigeben();
  }
  // The messages below wait until building_ is cleared and the menu is free again. ShowArchive has
  // added its own note by now, so one message names everything the report leaves out.
  building_ = false;
  if (menue_) {
    menue_->IsBusy(false);
    menue_->InitEdits();
  }
  ppViewer1->setVisible(true);
  if (!error.isEmpty()) messages_.Error(this, Txt(ptxt::kPrintPreview), error);
  // What the report shown leaves out, and why.
  if (ok && !notes_.isEmpty()) messages_.Information(this, Txt(ptxt::kPrintPreview), notes_.join(QLatin1Char('\n')));
  notes_.clear();
  return ok;
}

void TFormAusdruck::ShowArchive(std::shared_ptr<const report::Archive> archive,
                                std::shared_ptr<const report::PagePictures> pictures) {
  archive_ = std::move(archive);
  pictures_ = std::move(pictures);
  // The report's own pictures left out for their cost are named once it is
  // built (the report keeps their places empty).
  if (!pictures_->refused().empty()) {
    Note(OwnText(TOwnText::ReportPicturesLeftOut)
             .arg(FormatWhole(static_cast<int64_t>(pictures_->refused().size())),
                  FormatMillions(pictures_->work(), false)));
  }
  ppViewer1->setArchive(archive_, pictures_);
  ppViewer1->firstPage();
}

// With archive_ empty, saving, mailing and printing return false until a new report is built.
void TFormAusdruck::ClearReport() {
  archive_.reset();
  pictures_.reset();
  // Its memory goes too, not only its bytes.
  std::vector<uint8_t>().swap(FStream);
  ppViewer1->setArchive(nullptr);
}

void TFormAusdruck::Verlassen() { ClearReport(); }

void TFormAusdruck::NextPage() { ppViewer1->nextPage(); }
void TFormAusdruck::PrevPage() { ppViewer1->previousPage(); }
void TFormAusdruck::FirstPage() { ppViewer1->firstPage(); }
void TFormAusdruck::LastPage() { ppViewer1->lastPage(); }
void TFormAusdruck::GotoPage(int page) { ppViewer1->goToPage(page); }
void TFormAusdruck::ZoomGanzeSeite() { ppViewer1->setZoom(report::ReportPreview::Zoom::WholePage); }
void TFormAusdruck::ZoomeGesamteBreite() { ppViewer1->setZoom(report::ReportPreview::Zoom::PageWidth); }
void TFormAusdruck::Zoom100Percent() { ppViewer1->setZoom(report::ReportPreview::Zoom::Percent100); }
int TFormAusdruck::Currentpage() const { return ppViewer1->currentPage(); }
int TFormAusdruck::PageCount() const { return ppViewer1->pageCount(); }

bool TFormAusdruck::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_PageUp: PrevPage(); return true;
    case Qt::Key_PageDown: NextPage(); return true;
    case Qt::Key_End: LastPage(); return true;
    case Qt::Key_Home: FirstPage(); return true;
    default: return false;
  }
}

// Scrolling is refused only when a menu is attached and its ScrollEnabled is false; the result
// tells the caller whether the wheel was used here.
bool TFormAusdruck::FormMouseWheel(bool down) {
  if (menue_ && !menue_->ScrollEnabled()) return false;
  ppViewer1->wheelStep(down);
  return true;
}

// ---- documents ----------------------------------------------------------------------------

std::filesystem::path TFormAusdruck::GetUnternehmensprofilDokument() {
  return Dokument(German() ? "Unternehmensprofil_Velta_deu.pdf" : "Unternehmensprofil_Velta_eng.pdf");
}
std::filesystem::path TFormAusdruck::GetZertifikatDokument() {
  return Dokument(German() ? "Zertifikat_Velta_ISO9001-2008_deu.pdf" : "Zertifikat_Velta_ISO9001-2008_eng.pdf");
}
std::filesystem::path TFormAusdruck::GetZertifikatIQNetDokument() {
  return Dokument("Zertifikat_Velta_ISO9001-2008_IQNet_eng.pdf");
}

// The name ends up in paths: as a proposal for saving, as the mail attachment and as a temporary
// file. It is tested together with the extension because that is how it is used. An empty or
// unusable text gives the fixed English name instead.
std::u16string TFormAusdruck::ReportFileBaseName() {
  const std::u16string name = Txt(ptxt::kAnchorDesignFile).toStdU16String();
  // The text comes from the language tables: only a plain name.
  return !name.empty() && platform::IsPlainFileName(name + u".pdf") ? name : u"Anchor design";
}

// One switch brings in three documents: the company profile and both certificates. The rest depend
// on the design: the catalogue pages need produkt, the other three documents need duebel, and
// without design_ only the first group remains.
std::vector<std::filesystem::path> TFormAusdruck::AttachmentsInOrder() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  if (AddUnternehmensprofil) {
    for (const auto& doc : {GetUnternehmensprofilDokument(), GetZertifikatDokument(), GetZertifikatIQNetDokument()}) {
      // This overload gives false instead of throwing, so a document that is missing or cannot be
      // looked up is left out without a message.
      if (std::filesystem::is_regular_file(doc, ec)) out.push_back(doc);
    }
  }
  if (!design_) return out;
  // One snapshot serves both reads, so produkt and duebel belong to the same state of the design.
  const design::DesignSnapshot werte = design_->Snapshot();
  const design::TDuebelLesen duebel = werte.Duebel();
  const design::TProduktLesen produkt = werte.Produkt();
  if (AddKatalogseiten && produkt) AddFound(out, design::FindDocument(produkt.Katalog()));
  if (duebel) {
    if (AddZulassung) AddFound(out, design::FindDocument(duebel.GetStringMultilang(design::DuebelId::Zulassungsdatei)));
    if (AddZertifikat) {
      AddFound(out, design::FindDocument(duebel.GetStringMultilang(design::DuebelId::Konformitaetszertifikat)));
    }
    if (AddSicherheitsdaten) {
      AddFound(out, design::FindDocument(duebel.GetStringMultilang(design::DuebelId::Sicherheitsbestimmungen)));
    }
  }
  return out;
}

// ---- output -------------------------------------------------------------------------------

void TFormAusdruck::ExportPDF(const std::filesystem::path& file) {
  if (!archive_) throw PdfError("there is no report to export");
  ExportPDF(*archive_, file);
}

void TFormAusdruck::ExportPDF(const report::Archive& pages, const std::filesystem::path& file) {
  // merge follows the switches and not the files found: with only AddZulassung set and no document
  // for it, the list is empty and merge is still true. With all switches off no search is made.
  const bool merge = AddUnternehmensprofil || AddKatalogseiten || AddZulassung || AddZertifikat || AddSicherheitsdaten;
  // The pages are this report's (all or some of them): they draw its
  // pictures as decoded for the preview.
  ExportReportPdf(pages, merge, merge ? AttachmentsInOrder() : std::vector<std::filesystem::path>{}, file,
                  ReportFileBaseName() + u"_Temp.pdf", Txt(ptxt::kAnchorDesignFile), pictures_);
}

// Returns true once the PDF is written, whether or not a viewer opens. A dialog that gives no name
// ends with false and no message.
bool TFormAusdruck::SaveAsPDF() {
  if (!archive_) return false;
  // The report's file name is proposed, in the folder of the last saved
  // report or else the user's documents folder.
  QString folder = save_folder_;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  const QString proposal =
      QDir(folder).filePath(QString::fromStdU16String(ReportFileBaseName()) + QStringLiteral(".pdf"));
  const QString name = messages_.SaveFileName(this, proposal, QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
  bool ok = false;
  if (!name.isEmpty()) {
    // The next save starts in this folder with an empty name.
    save_folder_ = QFileInfo(name).absolutePath();
    try {
      ExportPDF(name.toStdString());
      ok = true;
    } catch (const std::exception& e) {
      messages_.Error(this, Txt(ptxt::kSaveAsPdf), QString::fromUtf8(e.what()));
    }
    if (ok && QFileInfo::exists(name)) {
      try {
        platform::OpenDocument(name.toStdString());
      } catch (const std::exception&) {
        // Without a viewer the file is still saved.
      }
    }
  }
  return ok;
}

// Writing the PDF and starting the mail have their own try blocks, so each failure gets its own
// message. True means that the hand-over raised no error, not that the mail was sent.
bool TFormAusdruck::SendPdfViaEMail() {
  if (!archive_) return false;
  std::filesystem::path file;
  try {
    file = platform::RunPrivateFolder() / std::filesystem::path(ReportFileBaseName() + u".pdf");
    ExportPDF(file);
  } catch (const std::exception& e) {
    // The report could not be written: that is no fault of the mail program.
    messages_.Error(this, Txt(ptxt::kSendAsEMail), QString::fromUtf8(e.what()));
    return false;
  }
  try {
    platform::SendMailWithAttachment(Txt(ptxt::kMailSubject).toStdU16String(), file);
    return true;
  } catch (const std::exception& e) {
    // The same plain message as the about box gives for the same cause; the
    // helper's own words go to the log for whoever looks into it.
    qWarning("mail hand-over: %s", e.what());
    messages_.Error(this, Txt(ptxt::kSendAsEMail), Txt(ptxt::kMailProgramNotStarted));
    return false;
  }
}

// No dialog opens without a report or while a run is still going. Only an accepted dialog changes
// background_printing_, which the next dialog then proposes.
bool TFormAusdruck::Print() {
  if (!archive_ || job_) return false;
  TppPrintDialog2009 dialog(messages_, printers_ ? printers_() : std::vector<TPrinterEntry>{}, Currentpage(), true,
                            window());
  dialog.SetPageCount(static_cast<int>(archive_->pages.size()));
  dialog.SetBackgroundPrinting(true, background_printing_);
  if (dialog.exec() != QDialog::Accepted) return false;
  background_printing_ = dialog.Request().background;
  return PrintRequest(dialog.Request());
}

// Carries out a request whether or not the dialog came before it, which is why the checks of Print
// are repeated. True means written for a file, started for a background run and printed for a
// foreground run.
bool TFormAusdruck::PrintRequest(const TPrintRequest& request) {
  if (!archive_ || job_) return false;
  const int count = static_cast<int>(archive_->pages.size());
  const std::vector<int> pages = PagesOfRequest(request, count);
  if (pages.empty()) {
    messages_.Error(this, Txt(ptxt::kDialogCaption), OwnText(TOwnText::NothingToPrint).arg(FormatWhole(count)));
    return false;
  }
  const QString chosen_pages = QString::fromStdU16String(PageRangeText(pages));
  if (request.toFile) {
    try {
      const std::filesystem::path file = request.fileName.toStdString();
      // The file gets the chosen pages, as a printer would; all pages in
      // their order are the report as built.
      bool whole = static_cast<int>(pages.size()) == count;
      // Equal length is not enough for the whole report: of five pages, the choice 2, 1, 3, 4, 5
      // has the right count but fails at i = 0, since 2 is not 1.
      for (size_t i = 0; whole && i < pages.size(); ++i) whole = pages[i] == static_cast<int>(i) + 1;
      std::shared_ptr<const report::Archive> chosen = archive_;
      if (!whole) {
        auto part = std::make_shared<report::Archive>();
        // The part takes over all fonts and pictures, not only those its pages use. Page numbers
        // count from 1 and the vector from 0, so page 3 is element 2.
        part->fonts = archive_->fonts;
        part->pictures = archive_->pictures;
        for (int p : pages) part->pages.push_back(archive_->pages[static_cast<size_t>(p - 1)]);
        chosen = std::move(part);
      }
      if (request.fileType == TPrintRequest::FileType::Archive) {
        // The whole report is written as the bytes the library delivered; only a selection has to
        // be put together as a new archive.
        const std::vector<uint8_t> bytes = whole ? FStream : report::WriteArchive(*chosen);
        platform::RemoveStaleTemporaries(file);
        platform::WriteFileAtomic(file, std::span<const uint8_t>(bytes.data(), bytes.size()));
      } else {
        ExportPDF(*chosen, file);
      }
      messages_.Information(this, Txt(ptxt::kDialogCaption),
                            OwnText(TOwnText::WrittenToFile)
                                .arg(request.fileName, chosen_pages, FormatWhole(static_cast<int64_t>(pages.size())),
                                     FormatWhole(count)));
      return true;
    } catch (const std::exception& e) {
      messages_.Error(this, Txt(ptxt::kDialogCaption), QString::fromUtf8(e.what()));
      return false;
    }
  }

  std::shared_ptr<QPrinter> printer = request.setup;
  // A printer that comes with the request keeps its own page settings; only a new one gets its
  // name and full page here. Copies, collation and document name are set on both.
  if (!printer) {
    printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(request.printer);
    printer->setFullPage(true);
  }
  printer->setCopyCount(request.copies);
  printer->setCollateCopies(request.collate);
  printer->setDocName(Txt(ptxt::kAnchorDesignFile));
  job_ = std::make_unique<TPrintJob>(archive_, pages, printer, nullptr, pictures_);
  // The printer's name and the page count are kept for the closing message, because the report on
  // show may have been rebuilt or cleared by the time the run ends.
  job_printer_ = request.printer.isEmpty() ? printer->printerName() : request.printer;
  job_report_pages_ = count;
  job_->beforePage = beforePrintPage;
  status_ = new TFormDruckStatus(Txt(ptxt::kAnchorDesignFile), request.printer, static_cast<int>(pages.size()),
                                 request.background, window());
  status_->setAttribute(Qt::WA_DeleteOnClose);
  connect(job_.get(), &TPrintJob::Progress, status_, &TFormDruckStatus::SetProgress);
  connect(status_, &TFormDruckStatus::CancelRequested, job_.get(), &TPrintJob::Cancel);
  // The connections stand before Start, so no signal of the run is missed. The outcome travels as
  // an int and is turned back in PrintRunOver.
  connect(job_.get(), &TPrintJob::Finished, this,
          [this](TPrintJob::Outcome outcome) { PrintRunOver(static_cast<int>(outcome)); });
  if (menue_) menue_->InitEdits();
  status_->show();
  job_->Start();
  if (request.background) return true;
  // In the foreground the program waits for the run, drawing itself.
  bool printed = false;
  QEventLoop wait;
  connect(this, &TFormAusdruck::PrintFinished, &wait, [&](bool ok) {
    printed = ok;
    wait.quit();
  });
  // PrintRunOver empties job_, so a run that is already over must not be waited for: its
  // PrintFinished has been emitted, and nothing would end the loop.
  if (job_) wait.exec();
  return printed;
}

TFormDruckStatus* TFormAusdruck::PrintStatus() const { return status_.data(); }

// The order matters: the pages are read from job_ before it is given up, job_ is empty before the
// menu is refreshed, and PrintFinished comes last, so a foreground wait ends only after the
// closing message.
void TFormAusdruck::PrintRunOver(int outcome) {
  const auto o = static_cast<TPrintJob::Outcome>(outcome);
  const std::vector<int> handed_over = job_ ? job_->PagesHandedOver() : std::vector<int>{};
  if (status_) status_->RunOver();  // closes and deletes itself
  status_ = nullptr;
  // Deleted once this signal is done with it.
  if (job_) job_.release()->deleteLater();
  if (menue_) menue_->InitEdits();
  // What reached the printer, said once the run is over (one pass over the
  // placeholders: a printer or file name may hold a "%").
  const QString pages_text = QString::fromStdU16String(PageRangeText(handed_over));
  if (o == TPrintJob::Outcome::Failed) {
    messages_.Error(this, Txt(ptxt::kDialogCaption), Txt(ptxt::kPrinterSetupProblem));
  } else if (o == TPrintJob::Outcome::Printed) {
    messages_.Information(this, Txt(ptxt::kDialogCaption),
                          OwnText(TOwnText::PrintedOnPrinter)
                              .arg(job_printer_, pages_text, FormatWhole(static_cast<int64_t>(handed_over.size())),
                                   FormatWhole(job_report_pages_)));
  } else if (handed_over.empty()) {
    messages_.Information(this, Txt(ptxt::kDialogCaption), OwnText(TOwnText::PrintCancelledNothing));
  } else {
    messages_.Information(this, Txt(ptxt::kDialogCaption),
                          OwnText(TOwnText::PrintCancelled)
                              .arg(job_printer_, pages_text, FormatWhole(static_cast<int64_t>(handed_over.size())),
                                   FormatWhole(job_report_pages_)));
  }
  // Only a run with the outcome Printed reports true; a cancelled one reports false even when some
  // pages reached the printer.
  emit PrintFinished(o == TPrintJob::Outcome::Printed);
}

}  // namespace velta::app
