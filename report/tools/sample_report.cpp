/*
 * Builds a demonstration report in memory from two JSON templates, and the layout options that go
 * with it. The master template gets its cover and header texts first; then Builder clones section
 * templates one after another into its detail band, and each clone is filled with texts, table
 * columns or a drawn picture before the next is placed. Texts, numbers and pictures are constants
 * or follow from loop indices, so equal templates and sizes give equal content. The pictures are
 * drawn with QPainter and fonts, so a QGuiApplication must exist before the report is built.
 */
#include "report/tools/sample_report.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>
#include <stdexcept>
#include <string>

#include "report/pipeline.h"
#include "report/template_loader.h"

namespace velta::report::sample {
namespace {

// Widens byte by byte, which is right for ASCII only; it serves for the section and component
// names.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// QString::number ignores the user's locale, so the decimal sign is a point and the "largest" hook
// can read the numbers back.
std::u16string Num(double v, int decimals) { return QString::number(v, 'f', decimals).toStdU16String(); }

// The outermost brace stays open: each text appended to this header has to end with the "}" that
// closes it.
const std::u16string kRtfHeader =
    u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
    u"{\\f1\\fswiss\\fprq2\\fcharset161 Arial;}}\\fs16\\f0 ";

// A formula picture as the report would get one: text on white at 300 dpi.
PicturePtr FormulaPicture(int i) {
  // 300 dots per inch as dots per metre, 11811 once cut to an integer. The widths run from 900 to
  // 1620 pixels, about 76 to 137 mm at this resolution, and repeat after seven pictures; the
  // number in the text still makes each one different.
  const double dpm = 300 / 0.0254;
  const int width = 900 + (i % 7) * 120;
  QImage image(width, 90, QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(dpm));
  image.setDotsPerMeterY(static_cast<int>(dpm));
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(38);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(Qt::black);
    const QString text = QStringLiteral("N%1  =  %2 \u00b7 %3 / \u03b3  =  %4 kN")
                             .arg(i + 1)
                             .arg(1.25 + i * 0.05, 0, 'f', 2)
                             .arg(17.5 + i, 0, 'f', 1)
                             .arg((1.25 + i * 0.05) * (17.5 + i) / 1.5, 0, 'f', 2);
    p.drawText(QPointF(10, 60), text);
    p.drawLine(QPointF(10, 75), QPointF(width - 10, 75));
  }
  return PictureFromImage(image);
}

PicturePtr AnchorPicture() {
  QImage image(600, 250, QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(150 / 0.0254));
  image.setDotsPerMeterY(static_cast<int>(150 / 0.0254));
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x90, 0x90, 0x98));
  p.setPen(Qt::black);
  p.drawRect(40, 110, 460, 30);
  // Slanted hatching over the bar: 18 strokes from x = 60 to 468, each leaning 12 pixels to the
  // right, so the last ends at 480, inside the bar's right edge at 500.
  for (int x = 60; x < 480; x += 24) p.drawLine(x, 110, x + 12, 140);
  p.setBrush(QColor(0x50, 0x50, 0x58));
  p.drawRect(500, 95, 40, 60);
  return PictureFromImage(image);
}

PicturePtr LogoPicture() {
  QImage image(1200, 145, QImage::Format_RGB32);
  image.fill(QColor(0x3C, 0x5A, 0x78));
  QPainter p(&image);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(70);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QPointF(80, 100), QStringLiteral("VELTA  SAMPLE"));
  return PictureFromImage(image);
}

// Holds references only, so both templates must outlive it. Set writes into the report of a placed
// clone, which therefore has to be separate from the section template that later clones are taken
// from.
class Builder {
 public:
  Builder(ReportTemplate& main, ReportTemplate& sections) : main_(main), sections_(sections) {}

  // A clone of a section template placed below the last section of `band`.
  Component& Place(const char* section, Band& band) {
    Component* t = FindComponentByName(sections_, U(section));
    if (!t || t->kind != ComponentKind::SubReport) throw std::runtime_error(std::string("no section ") + section);
    Component clone = CloneComponent(*t);
    // The running number keeps names distinct across all bands, which matters because the next
    // section refers to this one by name: after "SubReport_H1_1" comes "SubReport_Tabelle_2" with
    // shiftRelativeTo "SubReport_H1_1". The last name must be read before the clone is added, or
    // the clone would refer to itself.
    clone.name = U(section) + u"_" + Num(++count_, 0);
    clone.rect.top = 0;
    clone.shiftRelativeTo = band.components.empty() ? u"" : band.components.back().name;
    band.components.push_back(std::move(clone));
    // Use the reference before the next Place into the same band, since adding a component may
    // move the others.
    return band.components.back();
  }

  static void Set(Component& section, const char* user_name, std::u16string text) {
    // A user name the section does not have is passed over without an error.
    Component* c = FindComponentByUserName(*section.report, U(user_name));
    if (c) c->text = std::move(text);
  }

  Band& Detail() { return *main_.detail; }

 private:
  ReportTemplate& main_;
  ReportTemplate& sections_;
  int count_ = 0;
};

}  // namespace

ReportTemplate BuildSampleReport(const std::filesystem::path& folder, const SampleSize& size) {
  ReportTemplate main = LoadTemplateFile(folder / "sample_report.json");
  ReportTemplate sections = LoadTemplateFile(folder / "sample_sections.json");

  // The names set here must exist in the master template, because the results are used without a
  // check.
  FindComponentByName(main, u"Title_Logo")->picture = LogoPicture();
  FindComponentByName(main, u"Title_DuebelBild")->picture = AnchorPicture();
  FindComponentByName(main, u"Title_Termin")->text = u"14.12.2024";
  FindComponentByName(main, u"Title_ProjektNummer")->text = u"P-2024-017";
  FindComponentByName(main, u"Title_Projekt")->text = u"Sample hall, column base C4";
  FindComponentByName(main, u"Title_BemerkungenMemo")->text =
      u"Sample report of the report engine. Every value is made up; the anchors named are sample "
      u"records, not real products.\nSecond line of the remarks.";
  FindComponentByName(main, u"Title_PlanerFirma")->text = u"Sample Engineers Ltd";
  FindComponentByName(main, u"Title_PlanerAdressMemo")->text = u"Sample street 1\n12345 Sample town";
  FindComponentByName(main, u"Header_ProjektNummer")->text = u"P-2024-017";
  FindComponentByName(main, u"Header_Projekt")->text = u"Sample hall, column base C4";

  Builder b(main, sections);
  Band& detail = b.Detail();
  int formula = 0;
  for (int t = 0; t < size.tables; ++t) {
    Component& h1 = b.Place("SubReport_H1", detail);
    Builder::Set(h1, "H1_Text", u"Verification " + Num(t + 1, 0) + u": loads and resistances");

    Component& table = b.Place("SubReport_Tabelle", detail);
    Builder::Set(table, "Tabelle_HeadBezeichnung", u"Anchor");
    Builder::Set(table, "Tabelle_Head1", kRtfHeader + u"N{\\super\\up5 h}{\\sub\\dn2 Rk,s} [kN]}");
    Builder::Set(table, "Tabelle_Head2", kRtfHeader + u"{\\f0 \\uc1\\u947?}{\\sub\\dn2 Ms} [-]}");
    Builder::Set(table, "Tabelle_Head3", kRtfHeader + u"A{\\sub\\dn2 s} [mm\u00b2]}");
    auto pipe = std::make_shared<TablePipeline>();
    std::vector<std::u16string> names, v1, v2, v3, notes;
    for (int r = 0; r < size.rowsPerTable; ++r) {
      names.push_back(u"Anchor " + Num(r + 1, 0));
      // The remainders keep the values in fixed ranges that vary by row and table: 10 to below 35
      // here, -5 to below 12 for v2, and 0 to below 30 for v3.
      v1.push_back(Num(10.0 + std::fmod(r * 7.3 + t, 25.0), 2));
      v2.push_back(Num(-5.0 + std::fmod(r * 3.1 + t * 2, 17.0), 2));
      v3.push_back(Num(std::fmod(r * 11.7 + t * 5, 30.0), 2));
      // Rows 5, 14, 23 and so on carry a note; the others get an empty string, so that all five
      // columns keep the same length.
      notes.push_back(r % 9 == 4 ? u"Edge distance below the characteristic value: reduced resistance" : u"");
    }
    pipe->setColumn(u"Bezeichnung", names);
    pipe->setColumn(u"Wert1", v1);
    pipe->setColumn(u"Wert2", v2);
    pipe->setColumn(u"Wert3", v3);
    pipe->setColumn(u"Bemerkung", notes);
    table.report->pipeline = pipe;

    // Shares the formulas still left among the tables still left. Seven formulas over three tables
    // give 7/3 = 2, 5/2 = 2 and 3/1 = 3: the last table takes the rest, so none is lost to the
    // integer division.
    const int per_table = (size.formulas - formula) / std::max(1, size.tables - t);
    for (int f = 0; f < per_table; ++f, ++formula) {
      Component& fc = b.Place("SubReport_Formel", detail);
      FindComponentByUserName(*fc.report, u"Formel_Bild")->picture = FormulaPicture(formula);
    }
  }

  // A heading, a short table and a formula kept together on one page.
  Component& container = b.Place("SubReport_Container", detail);
  // The next two sections go into the container's own detail band, not the report's, and are
  // chained to each other there.
  Band& inner = *container.report->detail;
  Component& h1 = b.Place("SubReport_H1", inner);
  Builder::Set(h1, "H1_Text", u"Kept together: verdict");
  Component& formula_section = b.Place("SubReport_Formel", inner);
  // Index 999 prints as N1000, which differs from the formulas above as long as size.formulas is
  // below 1000.
  FindComponentByUserName(*formula_section.report, u"Formel_Bild")->picture = FormulaPicture(999);

  Component& notes = b.Place("SubReport_Hinweise", detail);
  Builder::Set(notes, "Hinweise_Header", u"Notes");
  auto pipe = std::make_shared<TablePipeline>();
  pipe->setColumn(u"Bullet", {u"\u2022", u"\u2022", u"\u2022"});
  pipe->setColumn(u"Text", {u"The design follows the sample rules of this demonstration; it proves nothing.",
                            u"Long note: " + std::u16string(40, u'x') +
                                u" and a few more words that make this note wrap over more than one line "
                                u"of the memo, so that the band grows with it.",
                            u"\u03b2 = 1.5, A = 84.3 mm\u00b2"});
  notes.report->pipeline = pipe;
  return main;
}

LayoutOptions SampleLayoutOptions() {
  LayoutOptions o;
  o.printDate = 45640;  // 14 December 2024
  o.hooks[u"heading"] = [](BandEvent& e) {
    if (!e.subreport || e.subreport->keepTogether) return;
    const ReportTemplate& m = e.mainReport;
    const int32_t space = m.paperHeight - e.reportTop;
    // With no space below and a footer of 10000, the limit is 60000: on a page 297000 high, a
    // heading at 240000 has 57000 left and is out of space, while one at 237000 has exactly 60000
    // and stays.
    const int32_t limit = 50000 + (m.detail ? m.detail->spaceBelow : 0) + (m.pageFooter ? m.pageFooter->height : 0);
    e.outOfSpace = space < limit;
  };
  o.hooks[u"largest"] = [](BandEvent& e) {
    const char16_t* names[] = {u"Tabelle_Wert1", u"Tabelle_Wert2", u"Tabelle_Wert3"};
    Component* best = nullptr;
    double largest = -1;
    for (const char16_t* n : names) {
      Component* c = e.findByUserName(n);
      // A band without all three value cells is left as it is.
      if (!c) return;
      bool ok = false;
      const double v = std::fabs(QString::fromStdU16String(e.displayText(*c)).toDouble(&ok));
      // Sizes are compared without sign, and text that is not a number is skipped. Starting from
      // -1 lets a zero win, and on a tie the first cell keeps its place: 10.00, -5.00 and 0.00 set
      // the first one bold.
      if (ok && v > largest) {
        largest = v;
        best = c;
      }
    }
    if (best) best->font.bold = true;
  };
  return o;
}

}  // namespace velta::report::sample
