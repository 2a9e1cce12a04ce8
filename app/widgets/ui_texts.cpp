/*
 * Supplies the widgets' texts in the interface language and writes numbers for them in the user's
 * number format. Texts come from two sources: the language library, asked by a numeric id, and a
 * built-in table whose column InterfaceLanguage picks. Numbers go through the platform's formatter
 * or are put together here from its separators. PictureRefusal joins both halves: it chooses a
 * table text by the picture's fault and fills its placeholders with formatted sizes, counts and
 * times. The language is asked for on each call, so a change shows in the next text built, while a
 * text already handed out stays as it was.
 */
#include "app/widgets/ui_texts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "design/services/language_binding.h"
#include "platform/number_format.h"

namespace velta::app {

// Gives an empty string while no language library is set, so a caller may ask before it exists but
// must ask again later to get the real text.
QString Txt(int32_t id) {
  const auto* binding = design::GetSprachBibliothek();
  return binding ? QString::fromStdU16String(binding->Get(id)) : QString();
}

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// The result is an index from 0 to 3 whatever the library reports, and OwnText relies on that for
// its column. Without a library, or with an index outside the range such as 7 or -1, it is 1, the
// English column.
int InterfaceLanguage() {
  const auto* binding = design::GetSprachBibliothek();
  const int language = binding ? binding->GetSprache() : 1;
  return language >= 0 && language <= 3 ? language : 1;
}

// The row is the numeric value of the id, so the rows must stand in the order of the TOwnText
// enumerators; a row inserted in one place only shifts the texts after it. A new text needs its
// row, its enumerator and a larger array size: a row too many does not compile, but a missing one
// leaves null pointers that read as empty texts. The placeholders must mean the same in all four
// languages, since the caller fills them without knowing which was picked. A number may occur
// twice in a text, as %2 does in the address book one, and both places get the same value.
QString OwnText(TOwnText id) {
  // German, English, Bulgarian, Danish.
  static const std::array<std::array<const char*, 4>, 29> texts = {{
      {"Dezimaltrennzeichen: „%1“", "Decimal separator: \"%1\"", "Десетичен разделител: „%1“", "Decimaltegn: \"%1\""},
      {"Beim Wechsel zu charakteristischen Lasten werden alle eingegebenen Lasten auf 0 gesetzt. "
       "Möchten Sie trotzdem wechseln?",
       "Switching to characteristic loads sets all loads entered to 0. Would you like to switch anyway?",
       "При преминаване към характеристични натоварвания всички въведени натоварвания се нулират. "
       "Желаете ли да преминете въпреки това?",
       "Ved skift til karakteristiske laster sættes alle indtastede laster til 0. Vil du skifte alligevel?"},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: sein HTML ist tiefer als %2 Elemente oder %3 Tabellen "
       "verschachtelt.",
       "The change log \"%1\" is not shown: its HTML nests deeper than %2 elements or %3 tables.",
       "Списъкът с промени „%1“ не се показва: неговият HTML е вложен по-дълбоко от %2 елемента или %3 таблици.",
       "Ændringsloggen \"%1\" vises ikke: dens HTML er indlejret dybere end %2 elementer eller %3 tabeller."},
      {"Das Adressbuch „%1“ enthält mehr als %2 Kontakte. Nur die ersten %2 werden angezeigt; %3 speichert nur "
       "diese, %4 lässt die Datei unverändert.",
       "The address book \"%1\" holds more than %2 contacts. Only the first %2 are shown; %3 saves only these, "
       "%4 leaves the file as it is.",
       "Адресната книга „%1“ съдържа повече от %2 контакта. Показани са само първите %2; %3 запазва само тях, "
       "%4 оставя файла непроменен.",
       "Adressebogen \"%1\" indeholder mere end %2 kontakter. Kun de første %2 vises; %3 gemmer kun disse, "
       "%4 lader filen være uændret."},
      {"Das Adressbuch „%1“ ist größer als %2 MB und wurde nicht gelesen. %3 ersetzt es durch die angezeigten "
       "Kontakte, %4 lässt die Datei unverändert.",
       "The address book \"%1\" is larger than %2 MB and was not read. %3 replaces it with the contacts shown, "
       "%4 leaves the file as it is.",
       "Адресната книга „%1“ е по-голяма от %2 MB и не беше прочетена. %3 я заменя с показаните контакти, "
       "%4 оставя файла непроменен.",
       "Adressebogen \"%1\" er større end %2 MB og blev ikke læst. %3 erstatter den med de viste kontakter, "
       "%4 lader filen være uændret."},
      {"Die Lizenzbedingungen „%1“ werden nicht angezeigt: die Datei ist größer als %2 MB oder nicht lesbar.",
       "The licence terms \"%1\" are not shown: the file is larger than %2 MB or cannot be read.",
       "Лицензионните условия „%1“ не се показват: файлът е по-голям от %2 MB или не може да бъде прочетен.",
       "Licensbetingelserne \"%1\" vises ikke: filen er større end %2 MB eller kan ikke læses."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: es hat mehr als %2 Elemente, %3 Tabellenzellen oder %4 "
       "Stilselektoren, zu viele Schriften oder ein nicht umbrechbares Wort mit mehr als %5 Zeichen.",
       "The change log \"%1\" is not shown: it has more than %2 elements, %3 table cells or %4 style selectors, too "
       "many fonts, or a word that cannot be broken of more than %5 characters.",
       "Списъкът с промени „%1“ не се показва: той има повече от %2 елемента, %3 клетки на таблици или %4 селектора "
       "за стил, твърде много шрифтове или неделима дума с повече от %5 знака.",
       "Ændringsloggen \"%1\" vises ikke: den har mere end %2 elementer, %3 tabelceller eller %4 stilselektorer, for "
       "mange skrifttyper eller et udeleligt ord på mere end %5 tegn."},
      {"Die Lizenzbedingungen „%1“ werden nicht angezeigt: sie haben mehr als %2 Absätze, %3 Formatwechsel oder %4 "
       "Formatwechsel in einem Absatz, zu viele Schriften oder ein nicht umbrechbares Wort mit mehr als %5 Zeichen.",
       "The licence terms \"%1\" are not shown: they have more than %2 paragraphs, %3 style runs or %4 style runs "
       "in one paragraph, too many fonts, or a word that cannot be broken of more than %5 characters.",
       "Лицензионните условия „%1“ не се показват: те имат повече от %2 абзаца, %3 смени на формата или %4 смени на "
       "формата в един абзац, твърде много шрифтове или неделима дума с повече от %5 знака.",
       "Licensbetingelserne \"%1\" vises ikke: de har mere end %2 afsnit, %3 formatskift eller %4 formatskift i ét "
       "afsnit, for mange skrifttyper eller et udeleligt ord på mere end %5 tegn."},
      {"Die Seitenauswahl lässt keine Seite des Berichts übrig (er hat %1 Seiten). Es wurde nichts gedruckt.",
       "The page choice leaves no page of the report (it has %1 pages). Nothing was printed.",
       "Изборът на страници не оставя нито една страница от отчета (той има %1 страници). Нищо не е отпечатано.",
       "Sidevalget efterlader ingen side af rapporten (den har %1 sider). Der blev ikke udskrevet noget."},
      {"Auf „%1“ gedruckt: Seiten %2 (%3 von %4 Seiten).", "Printed on \"%1\": pages %2 (%3 of %4 pages).",
       "Отпечатано на „%1“: страници %2 (%3 от %4 страници).", "Udskrevet på \"%1\": sider %2 (%3 af %4 sider)."},
      {"In „%1“ geschrieben: Seiten %2 (%3 von %4 Seiten).", "Written to \"%1\": pages %2 (%3 of %4 pages).",
       "Записано в „%1“: страници %2 (%3 от %4 страници).", "Skrevet til \"%1\": sider %2 (%3 af %4 sider)."},
      {"Drucken abgebrochen. An „%1“ gingen die Seiten %2 (%3 von %4 Seiten).",
       "Printing cancelled. Pages that reached \"%1\": %2 (%3 of %4 pages).",
       "Печатът е прекъснат. Към „%1“ бяха изпратени страници %2 (%3 от %4 страници).",
       "Udskrivningen blev annulleret. Sider sendt til \"%1\": %2 (%3 af %4 sider)."},
      {"Drucken abgebrochen, bevor eine Seite den Drucker erreichte. Es wurde nichts gedruckt.",
       "Printing cancelled before any page reached the printer. Nothing was printed.",
       "Печатът е прекъснат, преди страница да достигне принтера. Нищо не е отпечатано.",
       "Udskrivningen blev annulleret, før en side nåede printeren. Der blev ikke udskrevet noget."},
      {"Angehängte Dokumente kommen nur in PDF-Dateien und E-Mails, nicht auf den Drucker.",
       "Attached documents go into PDF files and e-mails only, not to the printer.",
       "Приложените документи влизат само в PDF файлове и имейли, не и при печат на принтер.",
       "Vedhæftede dokumenter kommer kun med i PDF-filer og e-mails, ikke på printeren."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: es hat mehr als %2 Bilder oder %3 Verweise oder mehr Text, "
       "Wechsel von "
       "Schrift, Richtung oder Format, kombinierende Zeichen, Bilder in einem Absatz oder Tabellen in Tabellen, als "
       "das Fenster rechtzeitig darstellen kann.",
       "The change log \"%1\" is not shown: it has more than %2 pictures or %3 links, or more text, changes of script, "
       "direction "
       "or format, combining marks, pictures in one paragraph or tables in tables than the window can lay out in "
       "time.",
       "Списъкът с промени „%1“ не се показва: той има повече от %2 изображения или %3 връзки или повече текст, смени "
       "на "
       "писменост, посока или формат, комбиниращи знаци, изображения в един абзац или таблици в таблици, отколкото "
       "прозорецът може да покаже навреме.",
       "Ændringsloggen \"%1\" vises ikke: den har mere end %2 billeder eller %3 links eller mere tekst, skift af "
       "skrift, retning "
       "eller format, kombinerende tegn, billeder i ét afsnit eller tabeller i tabeller, end vinduet kan vise i "
       "tide."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: die Zeit ist abgelaufen, seine Darstellung hätte mehr "
       "als %2 s Rechenzeit gebraucht.",
       "The change log \"%1\" is not shown: the time ran out, laying it out would have taken more than %2 s of "
       "processor time.",
       "Списъкът с промени „%1“ не се показва: времето изтече, подреждането му би отнело повече от %2 s "
       "процесорно време.",
       "Ændringsloggen \"%1\" vises ikke: tiden løb ud, opsætningen af den ville have taget mere end %2 s "
       "processortid."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: seine Darstellung bräuchte mehr als %2 MB Arbeitsspeicher.",
       "The change log \"%1\" is not shown: laying it out needs more than %2 MB of memory.",
       "Списъкът с промени „%1“ не се показва: подреждането му изисква повече от %2 MB памет.",
       "Ændringsloggen \"%1\" vises ikke: opsætningen af den kræver mere end %2 MB hukommelse."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: seine Darstellung brach vor ihrem Ende ab.",
       "The change log \"%1\" is not shown: laying it out stopped before its end.",
       "Списъкът с промени „%1“ не се показва: подреждането му спря преди края си.",
       "Ændringsloggen \"%1\" vises ikke: opsætningen af den stoppede før sin afslutning."},
      {"Das Bild „%1“ wird nicht angezeigt: seine %2 × %3 Pixel bräuchten mehr als die %4 MB, die es belegen darf.",
       "The picture \"%1\" is not shown: its %2 × %3 pixels would take more than the %4 MB it may take.",
       "Изображението „%1“ не се показва: неговите %2 × %3 пиксела биха заели повече от позволените %4 MB.",
       "Billedet \"%1\" vises ikke: dets %2 × %3 pixel ville fylde mere end de %4 MB, det må fylde."},
      {"Das Bild „%1“ wird nicht angezeigt: es hat mehr als %2 Scans (Durchgänge über das ganze Bild).",
       "The picture \"%1\" is not shown: it has more than %2 scans (passes over the whole picture).",
       "Изображението „%1“ не се показва: то има повече от %2 сканирания (преминавания през цялото изображение).",
       "Billedet \"%1\" vises ikke: det har mere end %2 scanninger (gennemløb af hele billedet)."},
      {"Das Bild „%1“ wird nicht angezeigt: sein Dekodieren wurde nach %2 s Rechenzeit abgebrochen, weit mehr, als "
       "seine Arbeit braucht.",
       "The picture \"%1\" is not shown: its decoding was stopped after %2 s of processor time, far more than its "
       "work takes.",
       "Изображението „%1“ не се показва: декодирането му беше спряно след %2 s процесорно време, много повече, "
       "отколкото изисква работата му.",
       "Billedet \"%1\" vises ikke: afkodningen af det blev stoppet efter %2 s processortid, langt mere end dets "
       "arbejde kræver."},
      {"Das Bild „%1“ wird nicht angezeigt: sein Dekodieren bräuchte mehr als die %2 Millionen Arbeitseinheiten, die "
       "von den %3 Millionen für die Bilder der Seite übrig sind.",
       "The picture \"%1\" is not shown: decoding it would take more than the %2 million units of work left of the "
       "%3 million for the page's pictures.",
       "Изображението „%1“ не се показва: декодирането му би изисквало повече от %2 милиона единици работа, "
       "останали от %3 милиона за изображенията на страницата.",
       "Billedet \"%1\" vises ikke: afkodningen af det ville kræve mere end de %2 millioner arbejdsenheder, der er "
       "tilbage af de %3 millioner til sidens billeder."},
      {"%1 weitere Bilder werden nicht angezeigt.", "%1 more pictures are not shown.",
       "Още %1 изображения не се показват.", "%1 billeder mere vises ikke."},
      {"Das Bild „%1“ wird nicht angezeigt: seine %2 × %3 Pixel bräuchten mehr als die %4 MB, die von den %5 MB für "
       "die Bilder der Seite übrig sind.",
       "The picture \"%1\" is not shown: its %2 × %3 pixels would take more than the %4 MB left of the %5 MB for the "
       "page's pictures.",
       "Изображението „%1“ не се показва: неговите %2 × %3 пиксела биха заели повече от %4 MB, останали от %5 MB "
       "за изображенията на страницата.",
       "Billedet \"%1\" vises ikke: dets %2 × %3 pixel ville fylde mere end de %4 MB, der er tilbage af de %5 MB "
       "til sidens billeder."},
      {"Das Bild „%1“ wird nicht angezeigt: sein Dekodieren bräuchte %2 Millionen Arbeitseinheiten, mehr als die %3 "
       "Millionen, die ein Bild brauchen darf.",
       "The picture \"%1\" is not shown: decoding it would take %2 million units of work, more than the %3 million "
       "a picture may take.",
       "Изображението „%1“ не се показва: декодирането му би изисквало %2 милиона единици работа, повече от "
       "позволените за едно изображение %3 милиона.",
       "Billedet \"%1\" vises ikke: afkodningen af det ville kræve %2 millioner arbejdsenheder, mere end de %3 "
       "millioner, et billede må kræve."},
      {"%1 Bilder des Berichts werden ausgelassen: sie überschreiten ihre Grenzen oder die %2 Millionen "
       "Arbeitseinheiten, die die Bilder der Seiten zusammen brauchen dürfen.",
       "%1 pictures of the report are left out: they pass their bounds or the %2 million units of work that the "
       "pages' pictures may take together.",
       "%1 изображения от отчета са пропуснати: те надхвърлят своите граници или %2 милиона единици работа, които "
       "изображенията на страниците могат да заемат заедно.",
       "%1 billeder i rapporten er udeladt: de overskrider deres grænser eller de %2 millioner arbejdsenheder, som "
       "sidernes billeder må bruge tilsammen."},
      {"Das Bild „%1“ wird nicht angezeigt: seine Datei ist mit %2 MB größer als die %3 MB, die gelesen werden.",
       "The picture \"%1\" is not shown: its file of %2 MB is larger than the %3 MB that are read.",
       "Изображението „%1“ не се показва: файлът му от %2 MB е по-голям от %3 MB, които се четат.",
       "Billedet \"%1\" vises ikke: dets fil på %2 MB er større end de %3 MB, der læses."},
      {"Das Änderungsprotokoll „%1“ wird nicht angezeigt: seine Stilregeln mit seinen Elementen abzugleichen "
       "bräuchte %2 Millionen Arbeitseinheiten, mehr als die %3 Millionen, die das Fenster zulässt.",
       "The change log \"%1\" is not shown: matching its style rules against its elements would take %2 million "
       "units of work, more than the %3 million the window allows.",
       "Списъкът с промени „%1“ не се показва: съпоставянето на стиловите му правила с елементите му би отнело %2 "
       "милиона единици работа, повече от позволените от прозореца %3 милиона.",
       "Ændringsloggen \"%1\" vises ikke: at matche dens stilregler med dens elementer ville kræve %2 millioner "
       "arbejdsenheder, mere end de %3 millioner, vinduet tillader."},
      {"Das Änderungsprotokoll „%1“ wird gelesen …", "Reading the change log \"%1\" …",
       "Списъкът с промени „%1“ се зарежда …", "Ændringsloggen \"%1\" indlæses …"},
  }};
  // Neither index is checked here: the column is kept in range by InterfaceLanguage, the row only
  // by passing a real enumerator. The literals are read as UTF-8, so the source must be saved and
  // compiled as such, or the umlauts and the Cyrillic texts come out garbled.
  return QString::fromUtf8(texts[static_cast<size_t>(id)][static_cast<size_t>(InterfaceLanguage())]);
}

// The platform qualifier matters in this wrapper and the next: without it the name would find the
// wrapper itself, not the formatter that does the work.
QString FormatFixed(double v, int decimals) { return QString::fromStdU16String(platform::FormatFixed(v, decimals)); }

QString FormatGeneral(double v) { return QString::fromStdU16String(platform::FormatGeneral(v)); }

// Groups the digits in threes from the right with the user's thousand separator and puts a minus
// in front of a negative number. With "." as the separator, 1234567 becomes "1.234.567" and -1000
// becomes "-1.000"; 999 has no separator.
QString FormatWhole(int64_t v) {
  const platform::UniFormatSettings& fs = platform::UniFormat();
  char16_t t = fs.ThousandSeparator;
  // A thousand separator that equals the decimal one, or is a digit or a sign, would make the
  // number read as another one. It is replaced by a comma when the decimal separator is a point,
  // and by a point otherwise: with a comma for both, 1234 shows as "1.234" and not as "1,234",
  // which would read as a fraction.
  if (t == fs.DecimalSeparator || (t >= u'0' && t <= u'9') || t == u'-' || t == u'+') {
    t = fs.DecimalSeparator == u'.' ? u',' : u'.';
  }
  // The sign is taken off in unsigned arithmetic because the smallest int64_t has no positive
  // counterpart in its own type. Negating it there would overflow, whereas the unsigned negation
  // gives its magnitude, 9223372036854775808.
  const QString digits = QString::number(v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  QString out;
  for (qsizetype k = 0; k < digits.size(); ++k) {
    // A separator goes before a digit when the number of digits still to come, this one included,
    // is a multiple of three. For the 7 digits of 1234567 that holds at k = 1 (6 left) and k = 4
    // (3 left). The test k > 0 keeps a number of 3 or 6 digits from starting with a separator.
    if (k > 0 && (digits.size() - k) % 3 == 0) out += QChar(t);
    out += digits[k];
  }
  return v < 0 ? QStringLiteral("-") + out : out;
}

// Whole millions, rounded up or down as asked. Rounding a count up and its bound down keeps a
// small excess visible: 50'000'001 against a bound of 50'000'000 reads as 51 against 50, where
// rounding both down would show 50 twice.
QString FormatMillions(uint64_t count, bool up) {
  // Rounding up looks at the remainder instead of adding 999'999 first, which could wrap around
  // for a count near the top of the type. An exact multiple stays as it is: 2'000'000 gives 2,
  // 2'000'001 gives 3 and 0 gives 0.
  const uint64_t millions = up ? count / 1'000'000 + (count % 1'000'000 != 0 ? 1 : 0) : count / 1'000'000;
  return FormatWhole(static_cast<int64_t>(std::min<uint64_t>(millions, INT64_MAX)));
}

namespace {

// Tenths of megabytes of 2^20 bytes, rounded half to even.
uint64_t MegabyteTenths(uint64_t bytes) {
  constexpr uint64_t kMegabyte = uint64_t{1} << 20;
  // The size is capped before it is multiplied, so that the product cannot wrap around and turn a
  // huge size into a small one.
  const uint64_t scaled = std::min<uint64_t>(bytes, UINT64_MAX / 10) * 10;
  const uint64_t tenths = scaled / kMegabyte, rest = scaled % kMegabyte;
  // Integer arithmetic keeps the ties exact. 262144 bytes are 0.25 MB: 2 tenths with a rest of
  // exactly half, and as 2 is even it stays 0.2. 786432 bytes are 0.75 MB: 7 tenths with the same
  // rest, and as 7 is odd it becomes 0.8.
  return tenths + (rest * 2 > kMegabyte || (rest * 2 == kMegabyte && tenths % 2 == 1) ? 1 : 0);
}

}  // namespace

QString FormatMegabytes(uint64_t bytes, uint64_t past) {
  // With a bound in past, a size above it shows at least one tenth more than the bound does. For a
  // bound of 10485760 bytes (10 MB) and a size one byte larger, both round to 100 tenths; the size
  // is raised to 101 and reads as 10.1 beside 10. A past of 0 turns this off, and a size that does
  // not exceed the bound is only rounded.
  uint64_t tenths = MegabyteTenths(bytes);
  // A size past a bound reads past it.
  if (past > 0 && bytes > past) tenths = std::max(tenths, MegabyteTenths(past) + 1);
  // The whole ones grouped as every whole number is.
  QString out = FormatWhole(static_cast<int64_t>(tenths / 10));
  // A zero tenth is dropped together with its separator: 25 tenths show as 2.5, or "2,5" with a
  // decimal comma, but 20 tenths as "2".
  if (tenths % 10 != 0) out += QChar(platform::UniFormat().DecimalSeparator) + QString::number(tenths % 10);
  return out;
}

// Turns the fault of a refused picture into the message for the user, naming the picture and the
// limit it met. The figures come from the picture's own record, so its size, work and limits must
// be filled in for the fault it carries.
QString PictureRefusal(const QString& name, const imaging::TDecodedPicture& picture) {
  switch (picture.fault) {
    case imaging::TPictureFault::TooLarge:
      // Name and figures go in with one arg call, here and in the cases below, which fills the
      // placeholders in a single pass. With chained calls a picture name containing "%2" would
      // have that part replaced by a figure. This form takes strings only, so the numbers are
      // formatted first.
      return OwnText(TOwnText::PictureTooLarge)
          .arg(name, FormatWhole(picture.size.width()), FormatWhole(picture.size.height()),
               FormatMegabytes(picture.limits.maxBytes));
    case imaging::TPictureFault::TooManyScans:
      return OwnText(TOwnText::PictureTooManyScans).arg(name, FormatWhole(picture.limits.maxScans));
    case imaging::TPictureFault::TooMuchWork:
      // The limit is explicitly rounded down, so the message never states a higher allowance than
      // the one that applies.
      return OwnText(TOwnText::PictureTooMuchWork)
          .arg(name, FormatMillions(picture.work), FormatMillions(picture.limits.maxWork, false));
    case imaging::TPictureFault::FileTooLarge:
      // The bound is passed along with the file's size, so the two figures in the sentence cannot
      // come out equal when the file is only a few bytes too large.
      return OwnText(TOwnText::PictureFileTooLarge)
          .arg(name, FormatMegabytes(picture.fileBytes, picture.maxFileBytes), FormatMegabytes(picture.maxFileBytes));
    // The duration is converted to seconds as a floating-point number, which keeps its fraction.
    // Multiplying by 10, rounding and dividing again leaves one decimal: 2.34 s goes through 23.4
    // and 23 to 2.3.
    case imaging::TPictureFault::TooSlow:
      // The net's time, to a tenth of a second.
      return OwnText(TOwnText::PictureTooSlow)
          .arg(name, FormatGeneral(std::nearbyint(std::chrono::duration<double>(picture.net).count() * 10) / 10));
    // A fault value without a case above gives an empty string, so a caller can take an empty
    // result as having no message to show. A new fault needs its own case here, or its picture is
    // refused without a word.
    default: return {};
  }
}

}  // namespace velta::app
