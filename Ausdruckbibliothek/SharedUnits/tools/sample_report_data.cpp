/*
 * Fills the options, the static data and the pipe data of a TPrintDLL with fixed sample content,
 * so that equal arguments send equal calls. The static data takes the cover, header and footer
 * texts by key. The pipe data is built as a sequence: AddSubReport starts a block, and its texts,
 * fields and rows follow at once, since those calls do not name the sub-report they are meant for.
 * Moving a call to another block would therefore change what it belongs to.
 */
#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "Ausdruckbibliothek/SharedUnits/report_switches.h"
#include "Ausdruckbibliothek/SharedUnits/rtf_helper.h"

namespace velta::print::sample {

namespace {

// Turns each byte into one UTF-16 unit, which is right only for ASCII. Decimal numbers and the
// escaped RTF of the helper meet that; a UTF-8 umlaut would become two wrong characters, so such
// text is written as a u"" literal instead.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string N(int i) { return U(std::to_string(i)); }
// Asking for the text closes the RTF document, so this comes after the last step on the helper.
std::u16string Rtf(TRTFHelper& h) {
  const std::string s = h.Text();
  return U(s);
}

// A bar with a head at its right end. The head starts at x = 120, where the bar ends (10 + 110),
// and both are centred on y = 46: 40 + 12 / 2 and 34 + 24 / 2.
QImage AnchorPicture() {
  QImage image(140, 94, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setBrush(QColor(0x90, 0x90, 0x98));
  p.drawRect(10, 40, 110, 12);
  p.setBrush(QColor(0x50, 0x50, 0x58));
  p.drawRect(120, 34, 12, 24);
  return image;
}

// Braces group the operands, _ and ^ set an index or exponent, and "over" makes a fraction: the
// fourth entry reads β_N = N_Sd / N_Rd. Decimal numbers use a comma, as in the exponent 1,5.
// Between them the entries cover nested fractions, a root, a maximum and a comparison.
const char16_t* const kFormulas[] = {
    u"{{N}_{Rk,c}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,N}}over{{{A}^{0}}_{c,N}}}.{{{ψ}_{s,N}}.{{ψ}_{re,N}}}}}",
    u"{{{N}^{0}}_{Rk,c}}={{{k}_{1}}.{{sqrt{{f}_{ck,cube}}}.{{{h}_{ef}}^{1,5}}}}",
    u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}",
    u"{{β}_{N}}={{{N}_{Sd}}over{{N}_{Rd}}}",
    u"Max({{{β}_{N,s}};{{{β}_{N,p}};{{{β}_{N,c}};{{β}_{N,sp}}}}}",
    u"{{{β}_{N}}+{{β}_{V}}}<={1,2}",
    u"{{ψ}_{ec,N}}={{1}over{{1}+{{{2}.{{e}_{N}}}over{{s}_{cr,N}}}}}",
    u"({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}",
};

}  // namespace

// The formula count only changes the length of the verification part; with 0 that part is left out
// and all other blocks stay. The default of 24 runs three times through the eight formulas and
// makes six grouped sections, at i = 0, 4, 8, 12, 16 and 20.
void FillSampleReport(TPrintDLL& dll, int formulas) {
  TOptionList& o = dll.Options();
  o.SetAddUnternehmensprofil(false);
  o.SetAddKatalogseiten(true);
  o.SetAddZulassung(true);
  o.SetAddZertifikat(false);
  o.SetAddSicherheitsdaten(false);

  TStaticDataContainer& s = dll.StaticData();
  s.AddModule(u"Master");
  const std::pair<const char16_t*, const char16_t*> cover[] = {
      {u"Title_Ankerbemessung", u"Anchor design"},
      {u"Title_Duebel", u"SAMPLE bonded anchor M12"},
      {u"Title_ApplicationInfo", u"Velta 1.0"},
      {u"Title_Projektdaten", u"Project"},
      {u"Title_TerminLabel", u"Date"},
      {u"Title_Termin", u"14.12.2026"},
      {u"Title_ProjektNummerLabel", u"Project number"},
      {u"Title_ProjektNummer", u"P-2026-017"},
      {u"Title_ProjektLabel", u"Project"},
      {u"Title_Projekt", u"Sample hall, column base C4"},
      {u"Title_BemerkungenLabel", u"Remarks"},
      {u"Title_BemerkungenMemo", u"Sample project; every value is made up."},
      {u"Title_Bauherr", u"Client"},
      {u"Title_BauherrFirma", u"Sample Owner Ltd"},
      {u"Title_BauherrAdressMemo", u"Sample street 1\r\n12345 Sample town"},
      {u"Title_Planer", u"Designer"},
      {u"Title_PlanerFirma", u"Sample Engineers Ltd"},
      {u"Header_ProjektNummerLabel", u"Project number"},
      {u"Header_ProjektNummer", u"P-2026-017"},
      {u"Header_ProjektLabel", u"Project"},
      {u"Header_Projekt", u"Sample hall, column base C4"},
      {u"Header_Seite", u"Page"},
      {u"Header_Beschreibung", u"Fastening design (sample)"},
      {u"Footer_Velta", u"Velta sample edition"},
      {u"Footer_Adresse", u"Sample street 1"},
  };
  // The table holds text only, so the cover picture is added by a call of its own.
  for (const auto& [k, v] : cover) s.AddText(k, v);
  s.AddPicture(u"Title_DuebelBild", AnchorPicture());

  TPipeDataContainer& p = dll.PipeData();
  p.AddSubReport(u"Common", u"SubReport_Duebel");
  p.SetStaticPicture(u"Duebel_Bild", AnchorPicture());
  p.SetStaticText(u"Duebel_Titel", u"SAMPLE bonded anchor M12");
  p.SetStaticText(u"Duebel_TypLabel", u"Type");
  p.SetStaticText(u"Duebel_Typ", u"SAMPLE M12 x 160");
  p.SetStaticText(u"Duebel_ZulassungLabel", u"Approval");
  p.SetStaticText(u"Duebel_Zulassung", u"SAMPLE-0001");

  // The same heading sub-report is added anew before the input values, the loads and the
  // verifications, each time with its own H1_Text.
  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"Input values");
  p.AddSubReport(u"Common", u"SubReport_EingabewerteNeu");
  // The order of the fields is the order of the values in each AddValues row below. A field added
  // or moved here needs the same change in the rows.
  for (const char16_t* f : {u"EingabewerteNeu_Header", u"EingabewerteNeu_Label", u"EingabewerteNeu_Formelzeichen",
                            u"EingabewerteNeu_Wert", u"EingabewerteNeu_Einheit"})
    p.AddField(f, TFieldDataType::dtText);
  // Rows 0 to 8 carry the header Geometry, rows 9 to 17 Material, which gives two groups of nine.
  // The values run from 100,00 to 185,00 (100 + 17 * 5).
  for (int i = 0; i < 18; ++i) {
    // A fresh helper for each row, because the text of the previous one is already closed.
    TRTFHelper h;
    h.Init().Add(u"h").Sub(u"ef");
    p.AddValues({i < 9 ? u"Geometry" : u"Material", u"Value " + N(i), Rtf(h), N(100 + i * 5) + u",00", u"[mm]"});
  }

  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"Loads");
  p.AddSubReport(u"Common", u"SubReport_LastTabelle");
  for (int i = 1; i <= 5; ++i) p.SetStaticText(u"LastTabelle_Head" + N(i), u"Case " + N(i));
  for (const char16_t* f : {u"LastTabelle_Bezeichnung", u"LastTabelle_Einheit", u"LastTabelle_Text1",
                            u"LastTabelle_Text2", u"LastTabelle_Text3", u"LastTabelle_Text4", u"LastTabelle_Text5"})
    p.AddField(f, TFieldDataType::dtText);
  const char16_t* loads[] = {u"N", u"Vx", u"Vy", u"Mx", u"My", u"Mz"};
  // Seven values for seven fields: name, unit and five load cases. Row i = 2 gives 2,00, 4,50,
  // -7,25, 10,00 and -5,75, so the table holds both signs.
  for (int i = 0; i < 6; ++i)
    p.AddValues({loads[i], u"[kN]", N(i) + u",00", N(2 * i) + u",50", N(-3 * i - 1) + u",25", N(4 * i + 2) + u",00",
                 N(i - 7) + u",75"});

  p.AddSubReport(u"Common", u"SubReport_Schnittkraefte");
  p.SetStaticText(u"Schnittkraefte_AnkerHeader", u"Anchor");
  p.SetStaticText(u"Schnittkraefte_NormalKraftHeader", u"N [kN]");
  p.SetStaticText(u"Schnittkraefte_QuerkraftHeader", u"V [kN]");
  for (const char16_t* f : {u"Schnittkraefte_Anker", u"Schnittkraefte_Normalkraft", u"Schnittkraefte_Querkraft"})
    p.AddField(f, TFieldDataType::dtText);
  for (int i = 1; i <= 8; ++i) p.AddValues({N(i), N(10 + i) + u",40", N(3 + i) + u",10"});

  p.AddSubReport(u"Common", u"SubReport_H1");
  p.SetStaticText(u"H1_Text", u"Verifications");
  p.AddSubReport(u"Common", u"SubReport_NachweisTabelleNeu");
  p.SetStaticText(u"NachweisTabelleNeu_HeadBezeichnung", u"Failure");
  for (int i = 1; i <= 5; ++i) {
    TRTFHelper h;
    h.Init().Add(u"N").Super(u"h").Sub(u"Rk,s").AddSpace(u"[kN]");
    p.SetStaticText(u"NachweisTabelleNeu_HeadFormelbezeichnungRTF" + N(i), Rtf(h));
  }
  for (const char16_t* f : {u"NachweisTabelleNeu_Bezeichnung", u"NachweisTabelleNeu_Wert1", u"NachweisTabelleNeu_Wert2",
                            u"NachweisTabelleNeu_Wert3", u"NachweisTabelleNeu_Wert4", u"NachweisTabelleNeu_Wert5"})
    p.AddField(f, TFieldDataType::dtText);
  for (int i = 0; i < 6; ++i) p.AddValues({u"Mode " + N(i), u"1,00", u"2,00", u"3,00", u"4,00", u"5,00"});

  for (int i = 0; i < formulas; ++i) {
    // Sections 0, 4, 8 and so on keep heading and formula in one container; the others send the
    // two sub-reports loose, so both ways occur in one report.
    const bool grouped = i % 4 == 0;
    if (grouped) p.OpenContainer(u"Common");
    p.AddSubReport(u"Common", u"SubReport_H2");
    p.SetStaticText(u"H2_Text", u"Verification step " + N(i + 1));
    // Called once after the heading and again after the formula, so that both belong to the
    // container before it is closed. The next section must not start while it is open.
    if (grouped) p.AddToContainer(nullptr);
    p.AddSubReport(u"Common", u"SubReport_Formel");
    // The remainder starts the list again when more formulas are asked for than it has: i = 8 uses
    // the first one once more.
    p.SetFormel(u"Formel_Bild", kFormulas[i % std::size(kFormulas)]);
    if (grouped) {
      p.AddToContainer(nullptr);
      p.CloseContainer();
    }
  }

  p.AddSubReport(u"Common", u"SubReport_NachweisOk");
  p.SetStaticText(u"NachweisOK_Label", u"Verification fulfilled");
  p.AddSubReport(u"Common", u"SubReport_Hinweise");
  p.SetStaticText(u"Hinweise_Header", u"Notes");
  // The bullet is an ordinary field with its own value in each row, not part of the note's text.
  p.AddField(u"Hinweise_Aufzaehlungszeichen", TFieldDataType::dtText);
  p.AddField(u"Hinweise_Text", TFieldDataType::dtText);
  p.AddValues({u"\u2022", u"Sample report of the report library; it proves nothing."});
  p.AddValues({u"\u2022", u"The anchor named is a sample record, not a real product."});
}

}  // namespace velta::print::sample
