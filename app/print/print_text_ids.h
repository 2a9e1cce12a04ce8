// Numbers of the language texts that the print page, its side panel and the
// print dialog ask for.
#pragma once

#include <cstdint>

namespace velta::app::ptxt {

// Print page and side panel.
inline constexpr int32_t kPreparingPreview = 20000601;
// Being inline, each constant is one entity shared by all sources that include this header.
inline constexpr int32_t kPage = 20000602;
inline constexpr int32_t kView = 20000603;
inline constexpr int32_t kAnchorDesignFile = 20000611;  // file names of the exported report
inline constexpr int32_t kWholePage = 20000612;
inline constexpr int32_t kWholeWidth = 20000613;
inline constexpr int32_t kOriginalSize = 20000614;
inline constexpr int32_t kSaveAsPdf = 20000615;
inline constexpr int32_t kPrint = 20000616;
inline constexpr int32_t kSendAsEMail = 20000617;
inline constexpr int32_t kFirstPage = 20000618;
inline constexpr int32_t kPreviousPage = 20000619;
inline constexpr int32_t kNextPage = 20000620;
inline constexpr int32_t kLastPage = 20000621;
// Also the title of the window shown while a report is built.
inline constexpr int32_t kPrintPreview = 20000651;
// Each number is written out rather than counted up, so the order of the lines carries no meaning:
// an entry can be moved or added without shifting its neighbours.
inline constexpr int32_t kDesign = 20000717;
inline constexpr int32_t kAttachDocuments = 20000689;
inline constexpr int32_t kCompanyProfile = 20000690;
inline constexpr int32_t kCatalogPages = 20000691;
inline constexpr int32_t kApproval = 20000692;
inline constexpr int32_t kCertificate = 20000693;
inline constexpr int32_t kSafetyDataSheet = 20000694;
inline constexpr int32_t kMailSubject = 20000339;
inline constexpr int32_t kMailProgramNotStarted = 20000431;

// Print dialog.
inline constexpr int32_t kAll = 20000003;
inline constexpr int32_t kCopies = 20000007;
inline constexpr int32_t kNoPrinters = 20000008;
// With kAll and kPages, this matches the three choices of TPrintRequest::Range.
inline constexpr int32_t kCurrentPage = 20000009;
inline constexpr int32_t kPageRangeNote = 20000011;
inline constexpr int32_t kPageRange = 20000019;
inline constexpr int32_t kPages = 20000020;
inline constexpr int32_t kDialogCaption = 20000021;
inline constexpr int32_t kPrinter = 20000024;
inline constexpr int32_t kPrintToFile = 20000025;
inline constexpr int32_t kNoPagesEntered = 20000031;
inline constexpr int32_t kNoFileName = 20000032;
inline constexpr int32_t kName = 20000105;
inline constexpr int32_t kType = 20000106;
inline constexpr int32_t kWhere = 20000107;
inline constexpr int32_t kProperties = 20000108;
inline constexpr int32_t kNumberOfCopies = 20000109;
inline constexpr int32_t kCollate = 20000110;
inline constexpr int32_t kPrintWhat = 20000111;
// This text and the next two follow the values of TPrintRequest::printWhat: 0 for the whole range,
// 1 for odd and 2 for even pages.
inline constexpr int32_t kAllPagesInRange = 20000112;
inline constexpr int32_t kOddPages = 20000113;
inline constexpr int32_t kEvenPages = 20000114;
inline constexpr int32_t kPrinterSetupProblem = 20000115;
inline constexpr int32_t kPrintInBackground = 20000164;

// The window of a print run.
inline constexpr int32_t kPrinting = 20000023;
// The placeholders are replaced by exact, case-sensitive match in TFormDruckStatus::StatusText; a
// name changed on one side only would show up unreplaced in the window.
inline constexpr int32_t kPrintingPageOf = 20000027;  // <page>, <pagecount>, <documentname>, <printername>
// Caption of the button that cancels a print run; the window of a report build takes kCancel
// instead, so the two can be worded differently.
inline constexpr int32_t kCancelPrinting = 20000005;
inline constexpr int32_t kOk = 20000541;
// Used outside the print run too: it labels the button of the report build's window.
inline constexpr int32_t kCancel = 20000542;

}  // namespace velta::app::ptxt
