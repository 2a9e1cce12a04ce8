/*
 * Builds the sentence shown for a picture the report leaves out, from a table of translated
 * templates and the figures held in the decoded picture. Refusals not caused by the report's total
 * go straight to PictureRefusal; the others pick a template by fault and fill its places.
 */
#include "app/print/report_picture_texts.h"

#include <array>

#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

namespace {

// The values are row numbers of the table in Text, so both must keep the same order.
enum class TText { OutOfWork, OutOfRoom };

QString Text(TText id) {
  // German, English, Bulgarian, Danish.
  static const std::array<std::array<const char*, 4>, 2> texts = {{
      {"Das Bild „%1“ wird nicht angezeigt: sein Dekodieren bräuchte %2 Millionen Arbeitseinheiten, mehr als die %3 "
       "Millionen, die von den %4 Millionen für die Bilder des Berichts übrig sind.",
       "The picture \"%1\" is not shown: decoding it would take %2 million units of work, more than the %3 million "
       "left of the %4 million for the report's pictures.",
       "Изображението „%1“ не се показва: декодирането му би изисквало %2 милиона единици работа, повече от %3 "
       "милиона, останали от %4 милиона за изображенията на отчета.",
       "Billedet \"%1\" vises ikke: afkodningen af det ville kræve %2 millioner arbejdsenheder, mere end de %3 "
       "millioner, der er tilbage af de %4 millioner til rapportens billeder."},
      {"Das Bild „%1“ wird nicht angezeigt: seine %2 × %3 Pixel bräuchten mehr als die %4 MB, die von den %5 MB für "
       "die Bilder des Berichts übrig sind.",
       "The picture \"%1\" is not shown: its %2 × %3 pixels would take more than the %4 MB left of the %5 MB for the "
       "report's pictures.",
       "Изображението „%1“ не се показва: неговите %2 × %3 пиксела биха заели повече от %4 MB, останали от %5 MB "
       "за изображенията на отчета.",
       "Billedet \"%1\" vises ikke: dets %2 × %3 pixel ville fylde mere end de %4 MB, der er tilbage af de %5 MB "
       "til rapportens billeder."},
  }};
  // InterfaceLanguage() picks the column and must stay within 0 to 3, as the index is not checked.
  return QString::fromUtf8(texts[static_cast<size_t>(id)][static_cast<size_t>(InterfaceLanguage())]);
}

}  // namespace

QString ReportPictureRefusal(const QString& name, const imaging::TDecodedPicture& picture) {
  if (!print::RefusedForReportTotal(picture)) return PictureRefusal(name, picture);
  // Every fault other than TooLarge that counts against the total gets the work sentence below.
  if (picture.fault == imaging::TPictureFault::TooLarge) {
    // One arg call fills all places in a single pass, so a picture named "a%2.png" keeps its "%2";
    // chained calls would replace it with the width.
    return Text(TText::OutOfRoom)
        .arg(name, FormatWhole(picture.size.width()), FormatWhole(picture.size.height()),
             FormatMegabytes(picture.limits.maxBytes), FormatMegabytes(print::kReportPicturesBytes));
  }
  // limits.maxWork is what was left for this picture, kReportPicturesWork the whole total.
  return Text(TText::OutOfWork)
      .arg(name, FormatMillions(picture.work), FormatMillions(picture.limits.maxWork, false),
           FormatMillions(print::kReportPicturesWork, false));
}

}  // namespace velta::app
