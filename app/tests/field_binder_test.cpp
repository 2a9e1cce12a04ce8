// The field binder of the input pages against a small model: a table of
// fields shown with their unit, scale and decimals; a committed value written
// through the setter in the model's unit, followed by the page's step and one
// redraw; a text that is not a number refused at the field; check boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "app/tests/widget_test_application.h"
#include "app/widgets/field_binder.h"
#include "platform/number_format.h"

namespace velta::app {
namespace field_binder_test {
namespace {

// A design record as the backend holds it: lengths in mm, forces in N,
// moments in Nmm.
struct Modell {
  double abstand = 150;
  double kraft = 12500;
  double moment = 3000000;
  double winkel = 0;
  bool rand = true;
  std::vector<std::string> geschrieben;

  double Abstand() const { return abstand; }
  void SetAbstand(double v) {
    abstand = v;
    geschrieben.push_back("Abstand");
  }
  double Kraft() const { return kraft; }
  void SetKraft(double v) {
    kraft = v;
    geschrieben.push_back("Kraft");
  }
  double Moment() const { return moment; }
  void SetMoment(double v) {
    moment = v;
    geschrieben.push_back("Moment");
  }
  double Winkel() const { return winkel; }
  bool Rand() const { return rand; }
  void SetRand(bool v) {
    rand = v;
    geschrieben.push_back("Rand");
  }
};

constexpr TZahlZeile<Modell> kFelder[] = {
    {"edtAbstand", " mm", 2, true, 1.0, TUntergrenze::Eins, &Modell::Abstand, &Modell::SetAbstand, true},
    {"edtKraft", " kN", 2, false, 1000.0, TUntergrenze::Keine, &Modell::Kraft, &Modell::SetKraft, true},
    {"edtMoment", " kNm", 2, false, 1e6, TUntergrenze::Keine, &Modell::Moment, &Modell::SetMoment, false},
    {"edtWinkel", "°", 1, true, 1.0, TUntergrenze::Null, &Modell::Winkel, nullptr, true},
};

void EnsureBinderApplication() {
  platform::UniFormatSettings fs;
  fs.DecimalSeparator = u',';
  platform::UniFormat() = fs;
  EnsureWidgetTestApplication();
}

class FieldBinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.resize(300, 200);
    // The ranges of the model values (N, Nmm, mm), as the pages take them
    // from the input's range table.
    const TZahlBereich bereiche[] = {{QStringLiteral("c"), QString(), 0, false, 1e5},
                                     {QStringLiteral("N_d"), QString(), -1e8, true, 1e8},
                                     {QStringLiteral("M_x,d"), QString(), -1e11, true, 1e11},
                                     {}};
    for (size_t i = 0; i < std::size(kFelder); ++i) {
      const auto& z = kFelder[i];
      TZahlFeld f = Bind(modell, z);
      f.bereich = bereiche[i];
      f.danach = [this, name = std::string(z.name)] { danach.push_back(name); };
      edits.push_back(binder.Add(std::move(f), &page));
    }
    for (NumberEdit* e : edits) binder.Zeige(e);
    page.show();
  }
  void TearDown() override { platform::UniFormat() = platform::UniFormatSettings(); }

  // Types a text into an edit and commits it with Enter.
  static void Tippe(NumberEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  }

  struct Anwendung {
    Anwendung() { EnsureBinderApplication(); }
  } anwendung;
  Modell modell;
  QWidget page;
  int redraws = 0;
  int writes = 0;
  std::vector<std::string> danach;
  TFieldBinder binder{&page,
                      [this](const std::function<void()>& f) {
                        ++writes;
                        f();
                      },
                      [this] { ++redraws; }};
  std::vector<NumberEdit*> edits;
};

TEST_F(FieldBinderTest, EachRowBuildsItsEditAndShowsTheModelValueInItsUnit) {
  struct Case {
    const char* name;
    QString text;
    double value;
  };
  // 12500 N / 1000 = 12.5 kN (fixed two decimals); 3000000 Nmm / 1e6 = 3 kNm.
  const Case cases[] = {{"edtAbstand", QStringLiteral("150 mm"), 150},
                        {"edtKraft", QStringLiteral("12,50 kN"), 12.5},
                        {"edtMoment", QStringLiteral("3,00 kNm"), 3},
                        {"edtWinkel", QStringLiteral("0°"), 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    NumberEdit* e = page.findChild<NumberEdit*>(QString::fromLatin1(cases[i].name));
    ASSERT_EQ(e, edits[i]);
    EXPECT_EQ(e->text(), cases[i].text);
    EXPECT_DOUBLE_EQ(e->Value(), cases[i].value);
    // A lower bound refuses; the edit never raises a value to it.
    EXPECT_FALSE(e->MinimumActive());
  }
  // Showing reports nothing back.
  EXPECT_TRUE(modell.geschrieben.empty());
  EXPECT_EQ(redraws, 0);
}

TEST_F(FieldBinderTest, ACommittedValueIsWrittenInTheModelUnitThenFollowedAndRedrawnOnce) {
  struct Case {
    int field;
    QString typed;
    const char* setter;
    double Modell::*member;
    double held;
    QString shown;
    int redraws;
  };
  const Case cases[] = {
      // 7,25 kN typed -> 7.25 x 1000 = 7250 N
      {1, QStringLiteral("7,25"), "Kraft", &Modell::kraft, 7250, QStringLiteral("7,25 kN"), 1},
      // -1,5 kNm -> -1500000 Nmm; this row does not redraw
      {2, QStringLiteral("-1,5"), "Moment", &Modell::moment, -1500000, QStringLiteral("-1,50 kNm"), 0},
      // 1 mm: the page's lower bound itself
      {0, QStringLiteral("1"), "Abstand", &Modell::abstand, 1, QStringLiteral("1 mm"), 1},
      // 0,004 kN = 4 N is held as typed and shown at the field's two
      // decimals, as the zero they round it to
      {1, QStringLiteral("0,004"), "Kraft", &Modell::kraft, 4, QStringLiteral("0,00 kN"), 1},
      {0, QStringLiteral("212,5 mm"), "Abstand", &Modell::abstand, 212.5, QStringLiteral("212,5 mm"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    modell.geschrieben.clear();
    danach.clear();
    redraws = 0;
    writes = 0;
    Tippe(edits[static_cast<size_t>(c.field)], c.typed);
    EXPECT_EQ(modell.geschrieben, std::vector<std::string>{c.setter});
    EXPECT_DOUBLE_EQ(modell.*c.member, c.held);
    EXPECT_EQ(edits[static_cast<size_t>(c.field)]->text(), c.shown);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(danach, std::vector<std::string>{kFelder[c.field].name});
    EXPECT_EQ(redraws, c.redraws);
  }
}

TEST_F(FieldBinderTest, UnreadableTextIsRefusedAtTheFieldAndNeverWritten) {
  // "12.5" uses the other decimal separator; "abc" is no number at all.
  for (const QString& typed : {QStringLiteral("12.5"), QStringLiteral("abc")}) {
    SCOPED_TRACE(typed.toStdString());
    modell.geschrieben.clear();
    redraws = 0;
    Tippe(edits[1], typed);
    EXPECT_TRUE(edits[1]->Refused());
    EXPECT_TRUE(edits[1]->RefusalMessage().contains(QLatin1Char(',')));
    EXPECT_EQ(edits[1]->text(), typed);
    EXPECT_TRUE(modell.geschrieben.empty());
    EXPECT_EQ(redraws, 0);
    EXPECT_DOUBLE_EQ(modell.kraft, 12500);
  }
  // Showing the model's value again clears the refusal.
  binder.Zeige(edits[1]);
  EXPECT_FALSE(edits[1]->Refused());
  EXPECT_EQ(edits[1]->text(), QStringLiteral("12,50 kN"));
}

// Fields x bad values: a number that is not finite after scaling, or lies
// outside the field's range (or below the page's lower bound), is refused
// at the field: the typed text stays marked, the message names the field,
// its unit, the range and the value kept, and nothing is written or clamped.
TEST_F(FieldBinderTest, ValuesOutsideTheRangeAreRefusedWithFieldUnitAndRange) {
  struct Case {
    int field;
    QString typed;
    std::vector<QString> named;  // parts the message holds
  };
  const Case cases[] = {
      // 1e306 kN x 1000 is infinite; the kept value is 12,5 kN
      {1,
       QStringLiteral("1e306"),
       {QStringLiteral("N_d = 1E306 kN"), QStringLiteral("100000 kN"), QStringLiteral("12,5 kN")}},
      // 1e303 kNm x 1e6 is infinite: the message names Mx, not My
      {2, QStringLiteral("1e303"), {QStringLiteral("M_x,d = "), QStringLiteral("kNm"), QStringLiteral("3 kNm")}},
      {1, QStringLiteral("200000"), {QStringLiteral("N_d = 200000 kN"), QStringLiteral("≤ 100000 kN")}},
      {1, QStringLiteral("-100000,5"), {QStringLiteral("-100000 kN ≤ N_d")}},
      // below the page's lower bound 1 mm (the range itself starts above 0)
      {0,
       QStringLiteral("-5"),
       {QStringLiteral("c = -5 mm"), QStringLiteral("1 mm ≤ c ≤ 100000 mm"), QStringLiteral("150 mm")}},
      {0, QStringLiteral("0"), {QStringLiteral("c = 0 mm")}},
      {0, QStringLiteral("0,5"), {QStringLiteral("c = 0,5 mm")}},
      {0, QStringLiteral("1e300"), {QStringLiteral("c = 1E300 mm")}},
      // just beyond the bound: the value with the digits that show why
      {0,
       QStringLiteral("100000,00000000001"),
       {QStringLiteral("c = 100000,00000000001 mm"), QStringLiteral("≤ 100000 mm")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    NumberEdit* e = edits[static_cast<size_t>(c.field)];
    const double vorher[] = {modell.abstand, modell.kraft, modell.moment};
    modell.geschrieben.clear();
    redraws = 0;
    writes = 0;
    Tippe(e, c.typed);
    EXPECT_TRUE(e->Refused());
    EXPECT_EQ(e->text(), c.typed);
    for (const QString& part : c.named)
      EXPECT_TRUE(e->RefusalMessage().contains(part)) << e->RefusalMessage().toStdString();
    EXPECT_FALSE(e->RefusalMessage().contains(QStringLiteral("M_y"))) << e->RefusalMessage().toStdString();
    EXPECT_LT(e->RefusalMessage().size(), 400);
    EXPECT_TRUE(modell.geschrieben.empty());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(modell.abstand, vorher[0]);
    EXPECT_EQ(modell.kraft, vorher[1]);
    EXPECT_EQ(modell.moment, vorher[2]);
    // Escape gives the text up: the kept value shows again.
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->Refused());
  }
  // A field without a range still refuses what is not finite after scaling.
  TZahlFeld f = Bind(modell, kFelder[1]);
  f.name = "edtKraftOhneBereich";
  NumberEdit* ohne = binder.Add(std::move(f), &page);
  binder.Zeige(ohne);
  Tippe(ohne, QStringLiteral("1e306"));
  EXPECT_TRUE(ohne->Refused());
  EXPECT_TRUE(ohne->RefusalMessage().contains(QStringLiteral("edtKraftOhneBereich = 1E306 kN")))
      << ohne->RefusalMessage().toStdString();
  EXPECT_EQ(modell.kraft, 12500);
}

// A range that allows 0 beside its bounds (the stand-off e1: none, or at
// least 1 mm): 0 and the bounds are written, a value between 0 and the lower
// bound is refused with the range that names both.
TEST_F(FieldBinderTest, ZeroBesideTheRangeIsWrittenAndNamedInTheRange) {
  constexpr TZahlZeile<Modell> zeile{"edtStandoff",       " mm", 2, true, 1.0, TUntergrenze::Null, &Modell::Abstand,
                                     &Modell::SetAbstand, false};
  TZahlFeld f = Bind(modell, zeile);
  f.bereich = {QStringLiteral("e_1"), QString(), 1, true, 1e5, true};
  NumberEdit* e = binder.Add(std::move(f), &page);
  binder.Zeige(e);
  struct Case {
    QString typed;
    bool written;
    double value;
  };
  const Case cases[] = {{QStringLiteral("0"), true, 0},
                        {QStringLiteral("0,4"), false, 0},
                        {QStringLiteral("1"), true, 1},
                        {QStringLiteral("-1"), false, 1},
                        {QStringLiteral("100000"), true, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    Tippe(e, c.typed);
    EXPECT_EQ(e->Refused(), !c.written);
    EXPECT_EQ(modell.abstand, c.value);
    if (!c.written) {
      EXPECT_TRUE(e->RefusalMessage().contains(QStringLiteral("e_1 = 0 mm ∨ 1 mm ≤ e_1 ≤ 100000 mm")))
          << e->RefusalMessage().toStdString();
      QTest::keyClick(e, Qt::Key_Escape);
    }
  }
}

TEST_F(FieldBinderTest, ARefusedConfirmationPutsTheModelValueBack) {
  TZahlFeld f = Bind(modell, kFelder[1]);
  f.name = "edtKraft2";
  int asked = 0;
  bool answer = false;
  f.annehmen = [&](double v) {
    ++asked;
    EXPECT_DOUBLE_EQ(v, 4);
    return answer;
  };
  NumberEdit* e = binder.Add(std::move(f), &page);
  binder.Zeige(e);
  Tippe(e, QStringLiteral("4"));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(modell.geschrieben.empty());
  EXPECT_EQ(e->text(), QStringLiteral("12,50 kN"));
  EXPECT_EQ(redraws, 0);
  answer = true;
  Tippe(e, QStringLiteral("4"));
  EXPECT_EQ(modell.geschrieben, std::vector<std::string>{"Kraft"});
  EXPECT_DOUBLE_EQ(modell.kraft, 4000);
  EXPECT_EQ(redraws, 1);
}

TEST_F(FieldBinderTest, CheckBoxesShowWithoutEchoAndWriteOnClick) {
  const TSchalterZeile<Modell> zeile{"chkRand", &Modell::Rand, &Modell::SetRand, true};
  TSchalterFeld f = Bind(modell, zeile);
  int folgen = 0;
  f.danach = [&] { ++folgen; };
  QCheckBox* b = binder.Add(std::move(f), &page);
  EXPECT_EQ(b->objectName(), QStringLiteral("chkRand"));
  binder.Zeige(b);
  EXPECT_TRUE(b->isChecked());
  EXPECT_TRUE(modell.geschrieben.empty());

  b->click();
  EXPECT_FALSE(modell.rand);
  EXPECT_EQ(folgen, 1);
  EXPECT_EQ(redraws, 1);

  // A state set from code is written only when the page runs the click path.
  ZeigeSchalter(b, true);
  EXPECT_FALSE(modell.rand);
  binder.Geklickt(b);
  EXPECT_TRUE(modell.rand);
  EXPECT_EQ(folgen, 2);
  EXPECT_EQ(redraws, 2);
}

TEST_F(FieldBinderTest, AFailedWriteIsShownByThePageAndTheFollowUpStillRuns) {
  // The page's write function catches and shows the failure; the binder
  // still runs the page's reload and the redraw, as the pages did.
  TFieldBinder failing(
      &page, [](const std::function<void()>&) {}, [this] { ++redraws; });
  TZahlFeld f = Bind(modell, kFelder[0]);
  f.name = "edtAbstand2";
  int folgen = 0;
  f.danach = [&] { ++folgen; };
  NumberEdit* e = failing.Add(std::move(f), &page);
  Tippe(e, QStringLiteral("80"));
  EXPECT_DOUBLE_EQ(modell.abstand, 150);
  EXPECT_EQ(folgen, 1);
  EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace field_binder_test
}  // namespace velta::app
