// Texts of the user interface: every caption, hint and message comes from the
// language library by number at run time, through the program's registered
// language binding.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "imaging/picture_decoder.h"

namespace velta::app {

// The text of a number in the current language (empty without a binding).
QString Txt(int32_t id);
QString Q(const std::u16string& s);
std::u16string U16(const QString& s);

// The index of the interface language (0 German, 1 English, 2 Bulgarian,
// 3 Danish); English without a binding.
int InterfaceLanguage();

// The few messages of the program that the language library has no text
// for, in the four interface languages.
enum class TOwnText {
  DecimalSeparator,      // "Decimal separator: %1"
  LoadsClearedQuestion,  // switching to characteristic loads sets the loads to 0
  // The change log %1 nests deeper than %2 elements or %3 tables.
  ChangelogRefused,
  // The address book %1 holds more than %2 contacts; %3 and %4 name the
  // dialog's OK and Cancel buttons.
  ContactsCut,
  // The address book %1 is larger than %2 MB; %3 and %4 as above.
  ContactsTooLarge,
  // The licence terms %1 are larger than %2 MB or cannot be read.
  LicenceUnreadable,
  // The change log %1 has more than %2 elements, %3 table cells or %4 style
  // selectors, too many fonts, or a word that cannot be broken of more than
  // %5 characters.
  ChangelogTooLarge,
  // The licence terms %1 have more than %2 paragraphs, %3 style runs or %4
  // style runs in one paragraph, too many fonts, or a word that cannot be
  // broken of more than %5 characters.
  LicenceTooLarge,
  // The page choice leaves no page of the report (of %1 pages) to print.
  NothingToPrint,
  // Printed on the printer %1: pages %2 (%3 of %4 pages).
  PrintedOnPrinter,
  // Written to the file %1: pages %2 (%3 of %4 pages).
  WrittenToFile,
  // Printing cancelled; pages that still reached the printer %1: %2 (%3 of
  // %4 pages).
  PrintCancelled,
  // Printing cancelled before any page reached the printer.
  PrintCancelledNothing,
  // The attached documents go into PDF files and e-mails, not to a printer.
  AttachmentsNotPrinted,
  // The change log %1 has more than %2 pictures or %3 links, or more text
  // and changes of script, direction or format than the window lays out in
  // time.
  ChangelogTooCostly,
  // The change log %1 took more than %2 s of processor time to lay out.
  ChangelogTooSlow,
  // Laying out the change log %1 needs more than %2 MB of memory.
  ChangelogTooMuchMemory,
  // The change log %1 could not be laid out: its layout stopped before its end.
  ChangelogLayoutFailed,
  // The picture %1 is not shown: its %2 x %3 pixels would take more than
  // the %4 MB it may take.
  PictureTooLarge,
  // The picture %1 is not shown: it has more than %2 scans.
  PictureTooManyScans,
  // The picture %1 is not shown: its decoding was stopped after %2 s of
  // processor time, far more than its work takes (the decoder's net).
  PictureTooSlow,
  // The picture %1 is not shown: decoding it would take more than the %2
  // million units of work left of the %3 million for the page's pictures.
  PicturesOutOfWork,
  // %1 more pictures are not shown.
  MorePicturesRefused,
  // The picture %1 is not shown: its %2 x %3 pixels would take more than the
  // %4 MB left of the %5 MB for the page's pictures.
  PicturesOutOfRoom,
  // The picture %1 is not shown: decoding it would take %2 million units of
  // work, more than the %3 million a picture may take.
  PictureTooMuchWork,
  // %1 pictures of the report are left out: they pass their bounds or the %2
  // million units of work that the pages' pictures may take together.
  ReportPicturesLeftOut,
  // The picture %1 is not shown: its file of %2 MB is larger than the %3 MB
  // its reader reads.
  PictureFileTooLarge,
  // The change log %1 is not shown: matching its style rules against its
  // elements would take %2 million units of work, more than the %3 million
  // the window allows.
  ChangelogTooMuchStyle,
  // Reading the change log %1 …
  ChangelogReading,
};
QString OwnText(TOwnText id);

// Why a picture is not shown, in the interface language, naming it: its
// decode passed one of its bounds (imaging::TDecodedPicture::Refused). Empty
// for a picture that was not refused.
QString PictureRefusal(const QString& name, const imaging::TDecodedPicture& picture);

// Numbers in the one format of the user's settings (platform::UniFormat of
// the interface thread): "%.1f" and friends.
QString FormatFixed(double v, int decimals);
// "%g"-like: at most 15 significant digits, no trailing zeros.
QString FormatGeneral(double v);
// A whole number with the thousands separator of the user's format
// ("4.096"), or the other one where that separator would read as part of the
// number.
QString FormatWhole(int64_t v);
// Bytes as megabytes of 2^20 bytes, to a tenth, rounded half to even ("64",
// "0,5", "1.024,5"); a size past the bound `past` (when given) at least a
// tenth above it, so that it never reads as the bound ("64,1" for a byte
// over 64 MB).
QString FormatMegabytes(uint64_t bytes, uint64_t past = 0);
// Millions of a count, whole, in the same format: rounded up (a count past a
// bound never reads as the bound) or, for a bound, down.
QString FormatMillions(uint64_t count, bool up = true);

}  // namespace velta::app
