/*
 * Builds the input page for the loads and the shear conditions and keeps it in step with the
 * backend. Constant tables tie a field's name to its unit, scale, lower bound and backend
 * accessors; the constructor turns them into widgets and adds callbacks for the values that depend
 * on one another. LoadParameters fills the page from the backend, and LadeLasten and
 * LadeAbstandsmontage decide which panels apply and refresh them, both then and after an edit. The
 * load kind is taken from the combo box while the values come from the backend, so the two must
 * agree before LadeLasten runs. Captions are set apart from values, in LadeSprachStrings.
 */
#include "app/main/form_belastungen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <cmath>

#include "app/widgets/ui_texts.h"
#include "language/text_ids.h"

namespace velta::app {

using design::TFormBackendMain;

namespace {

using B = TFormBackendMain;
using Zahl = TZahlZeile<B>;
using Schalter = TSchalterZeile<B>;
// The lower bounds used by the tables: none for loads and factors, zero for the stand-off
// distance.
constexpr auto kFrei = TUntergrenze::Keine;
constexpr auto kNull = TUntergrenze::Null;
// Forces are shown in kN, moments in kNm; the backend holds N and Nmm.
constexpr double kN = 1000.0, kNm = 1000000.0;

// N, Vx, Vy, Mx, My, Mz: design values (" kN", " kNm", two fixed decimals),
// permanent and variable values (the unit stands in the heading),
// and the design values derived from them (shown only). Loads may be
// negative.
constexpr Zahl kD[6] = {{"edtNormalkraftD", " kN", 2, false, kN, kFrei, &B::LastN_d, &B::SetLastN_d, true},
                        {"edtQuerkraftXD", " kN", 2, false, kN, kFrei, &B::LastVx_d, &B::SetLastVx_d, true},
                        {"edtQuerkraftYD", " kN", 2, false, kN, kFrei, &B::LastVy_d, &B::SetLastVy_d, true},
                        {"edtDrehmomentXD", " kNm", 2, false, kNm, kFrei, &B::LastMx_d, &B::SetLastMx_d, true},
                        {"edtDrehmomentYD", " kNm", 2, false, kNm, kFrei, &B::LastMy_d, &B::SetLastMy_d, true},
                        {"edtDrehmomentZD", " kNm", 2, false, kNm, kFrei, &B::LastMz_d, &B::SetLastMz_d, true}};
constexpr Zahl kG[6] = {{"edtNormalkraftG", "", 2, false, kN, kFrei, &B::LastN_g, &B::SetLastN_g, true},
                        {"edtQuerkraftXG", "", 2, false, kN, kFrei, &B::LastVx_g, &B::SetLastVx_g, true},
                        {"edtQuerkraftYG", "", 2, false, kN, kFrei, &B::LastVy_g, &B::SetLastVy_g, true},
                        {"edtDrehmomentXG", "", 2, false, kNm, kFrei, &B::LastMx_g, &B::SetLastMx_g, true},
                        {"edtDrehmomentYG", "", 2, false, kNm, kFrei, &B::LastMy_g, &B::SetLastMy_g, true},
                        {"edtDrehmomentZG", "", 2, false, kNm, kFrei, &B::LastMz_g, &B::SetLastMz_g, true}};
constexpr Zahl kQ[6] = {{"edtNormalkraftQ", "", 2, false, kN, kFrei, &B::LastN_q, &B::SetLastN_q, true},
                        {"edtQuerkraftXQ", "", 2, false, kN, kFrei, &B::LastVx_q, &B::SetLastVx_q, true},
                        {"edtQuerkraftYQ", "", 2, false, kN, kFrei, &B::LastVy_q, &B::SetLastVy_q, true},
                        {"edtDrehmomentXQ", "", 2, false, kNm, kFrei, &B::LastMx_q, &B::SetLastMx_q, true},
                        {"edtDrehmomentYQ", "", 2, false, kNm, kFrei, &B::LastMy_q, &B::SetLastMy_q, true},
                        {"edtDrehmomentZQ", "", 2, false, kNm, kFrei, &B::LastMz_q, &B::SetLastMz_q, true}};
// These read the same backend values as kD but have no setter, since the backend derives them from
// the permanent and variable loads and the factors.
constexpr Zahl kD_[6] = {{"edtNormalkraftD_", "", 2, false, kN, kFrei, &B::LastN_d, nullptr, false},
                         {"edtQuerkraftXD_", "", 2, false, kN, kFrei, &B::LastVx_d, nullptr, false},
                         {"edtQuerkraftYD_", "", 2, false, kN, kFrei, &B::LastVy_d, nullptr, false},
                         {"edtMomentXD_", "", 2, false, kNm, kFrei, &B::LastMx_d, nullptr, false},
                         {"edtMomentYD_", "", 2, false, kNm, kFrei, &B::LastMy_d, nullptr, false},
                         {"edtMomentZD_", "", 2, false, kNm, kFrei, &B::LastMz_d, nullptr, false}};
// The factors are written after a question and reload the loads.
constexpr Zahl kGammaG{"edtgamma_g", "", 2, false, 1.0, kFrei, &B::gamma_g, &B::Setgamma_g, false};
constexpr Zahl kGammaQ{"edtgamma_q", "", 2, false, 1.0, kFrei, &B::gamma_q, &B::Setgamma_q, false};
constexpr Zahl kAbstand{"edtAbstand", " mm", 2, true, 1.0, kNull, &B::MontageAbstand, &B::SetMontageAbstand, true};
constexpr Schalter kAnkerplatteAmDuebel{"chkAnkerplatteAmDuebel", &B::AnkerplatteAmDuebel, &B::SetAnkerplatteAmDuebel,
                                        false};
constexpr Schalter kDurchgangslochOkay{"chkDurchgangslochOkay", &B::DurchgangslochOkay, &B::SetDurchgangslochOkay,
                                       false};
constexpr Schalter kGeklemmt{"chkGeklemmt", &B::Geklemmt, &B::SetGeklemmt, true};
constexpr Schalter kUnterfuettert{"chkUnterfuettert", &B::Unterfuettert, &B::SetUnterfuettert, true};

// Index k means the same load here, in the four tables above and in the widget arrays: N, Vx, Vy,
// Mx, My, Mz. A change of order has to be made in all of them. The normal force has no axis, hence
// the empty first entry of kAxis.
constexpr const char* kLetter[6] = {"N", "V", "V", "M", "M", "M"};
constexpr const char* kAxis[6] = {"", "x", "y", "x", "y", "z"};

// The axis and the kind of load together form the subscript: k = 4 with "g" gives M with the
// subscript "yg", k = 0 with "d" gives N with "d".
QLabel* Symbol(int k, const char* sub, QWidget* parent) {
  return SymbolLabel(QLatin1String(kLetter[k]), QLatin1String(kAxis[k]) + QLatin1String(sub), 26, parent);
}

// The box is aligned to the top so that it stays beside the first line of a label that takes
// several; the label gets the spare width.
QWidget* Row(QCheckBox* box, QLabel* label, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(box, 0, Qt::AlignTop);
  h->addWidget(label, 1);
  return w;
}

}  // namespace

// Creates the widgets and their connections and leaves the language texts to LadeSprachStrings and
// the loading of values to LoadParameters. Within it the order counts: a check box must exist
// before the label that is tied to it, and the headings must have their height before the second
// panel copies it.
TFormBelastungen::TFormBelastungen(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  // ---- loads ----
  xpbBelastungen = AddBar("xpbBelastungen");
  {
    auto* body = xpbBelastungen->Body();
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    cmbLastArt = new QComboBox(body);
    cmbLastArt->setObjectName(QStringLiteral("cmbLastArt"));
    // Two empty entries hold the places for LadeSprachStrings, because setItemText does nothing
    // for an index without an item. Their order is fixed: the index is cast to TLastArt and back,
    // and index 0 stands for the design loads.
    cmbLastArt->addItems({QString(), QString()});
    v->addWidget(cmbLastArt);

    pnlBemessungslasten = new QWidget(body);
    pnlBemessungslasten->setObjectName(QStringLiteral("pnlBemessungslasten"));
    auto* gd = new QGridLayout(pnlBemessungslasten);
    gd->setContentsMargins(0, 0, 0, 0);
    gd->setVerticalSpacing(3);
    for (int h = 0; h < 3; ++h) {
      lblDesignHeading[h] = new QLabel(pnlBemessungslasten);
      QFont f = lblDesignHeading[h]->font();
      f.setBold(true);
      lblDesignHeading[h]->setFont(f);
    }
    int row = 0;
    for (int k = 0; k < 6; ++k) {
      // A heading goes before N, before Vx and before Mx, so the six loads take nine rows:
      // headings in rows 0, 2 and 5, N in row 1, the shears in rows 3 and 4, the moments in rows 6
      // to 8.
      if (k == 0 || k == 1 || k == 3) gd->addWidget(lblDesignHeading[k == 0 ? 0 : (k == 1 ? 1 : 2)], row++, 0, 1, 2);
      edtD[k] = AddFeld(kD[k], pnlBemessungslasten);
      gd->addWidget(Symbol(k, "d", pnlBemessungslasten), row, 0);
      gd->addWidget(edtD[k], row++, 1);
    }
    gd->setColumnStretch(1, 1);
    v->addWidget(pnlBemessungslasten);

    auto* both = new QWidget(body);
    auto* hb = new QHBoxLayout(both);
    hb->setContentsMargins(0, 0, 0, 0);
    pnlCharakteristischeLasten = new QWidget(both);
    pnlCharakteristischeLasten->setObjectName(QStringLiteral("pnlCharakteristischeLasten"));
    auto* gc = new QGridLayout(pnlCharakteristischeLasten);
    gc->setContentsMargins(0, 0, 0, 0);
    gc->setVerticalSpacing(3);
    gc->setHorizontalSpacing(3);
    for (int h = 0; h < 3; ++h) {
      lblCharHeading[h] = new QLabel(pnlCharakteristischeLasten);
      QFont f = lblCharHeading[h]->font();
      f.setBold(true);
      lblCharHeading[h]->setFont(f);
      // The fixed height takes effect on the widget's size at once, so height() can be read for
      // the neighbouring panel below, before any layout has run.
      lblCharHeading[h]->setFixedHeight(QFontMetrics(f).height() + 4);
    }
    pnlBemessungslasten_ = new QWidget(both);
    pnlBemessungslasten_->setObjectName(QStringLiteral("pnlBemessungslasten_"));
    auto* gr = new QGridLayout(pnlBemessungslasten_);
    gr->setContentsMargins(0, 0, 0, 0);
    gr->setVerticalSpacing(3);
    gr->setHorizontalSpacing(3);
    // From here on row counts for both grids together; a load's inputs and its derived design
    // value get the same row number in the two panels.
    row = 0;
    for (int k = 0; k < 6; ++k) {
      if (k == 0 || k == 1 || k == 3) {
        gc->addWidget(lblCharHeading[k == 0 ? 0 : (k == 1 ? 1 : 2)], row, 0, 1, 4);
        // A heading of the same height keeps the rows of both panels level:
        // above the first rows it names the combination whose design values
        // are shown, empty above the others.
        auto* spacer = new QLabel(pnlBemessungslasten_);
        spacer->setFixedHeight(lblCharHeading[0]->height());
        if (k == 0) {
          spacer->setObjectName(QStringLiteral("lblKombination1"));
          spacer->setFont(lblCharHeading[0]->font());
          lblKombination1 = spacer;
        }
        gr->addWidget(spacer, row, 0, 1, 2);
        ++row;
      }
      // A changed permanent or variable load shows the design value the
      // backend derived from it.
      const auto abgeleitet = [this, k] { felder_.Zeige(edtD_[k]); };
      // The callback holds this and k, not a pointer to the field, because edtD_[k] is created
      // after the two inputs that refresh it.
      edtG[k] = AddFeld(kG[k], pnlCharakteristischeLasten, abgeleitet);
      edtQ[k] = AddFeld(kQ[k], pnlCharakteristischeLasten, abgeleitet);
      edtD_[k] = AddFeld(kD_[k], pnlBemessungslasten_);
      edtD_[k]->setEnabled(false);
      // One height for the three fields of a row, again to keep the two separate grids level.
      for (auto* e : {edtG[k], edtQ[k], edtD_[k]}) e->setFixedHeight(22);
      gc->addWidget(Symbol(k, "g", pnlCharakteristischeLasten), row, 0);
      gc->addWidget(edtG[k], row, 1);
      gc->addWidget(Symbol(k, "q", pnlCharakteristischeLasten), row, 2);
      gc->addWidget(edtQ[k], row, 3);
      gr->addWidget(Symbol(k, "d", pnlBemessungslasten_), row, 0);
      gr->addWidget(edtD_[k], row, 1);
      ++row;
    }
    // Adds a factor field by hand instead of through AddFeld, because it needs a condition for
    // accepting a value: annehmen compares the new value with the stored one and asks the user.
    // Once a factor has changed, danach reloads the loads, since the derived design values depend
    // on it. The lambda also advances row, which it holds by reference.
    auto gamma = [&](const Zahl& z, const char* sub) {
      TZahlFeld f = Bind(backend_, z);
      FeldBereich(z.name, f.bereich);
      f.annehmen = [this, get = z.lies](double v) { return FactorMayChange(v, (backend_.*get)()); };
      f.danach = [this] { LadeLasten(); };
      auto* e = felder_.Add(std::move(f), pnlBemessungslasten_);
      e->setFixedHeight(22);
      gr->addWidget(SymbolLabel(QStringLiteral("γ"), QLatin1String(sub), 0, pnlBemessungslasten_), row, 0);
      gr->addWidget(e, row++, 1);
      return e;
    };
    // The loads have used rows 0 to 8, so the factors land in rows 9 and 10 in the order of these
    // two calls, and row 11 is left to take the stretch.
    edtgamma_g = gamma(kGammaG, "g");
    edtgamma_q = gamma(kGammaQ, "q");
    gc->setColumnStretch(1, 1);
    gc->setColumnStretch(3, 1);
    gr->setColumnStretch(1, 1);
    // Both grids keep their rows at the top, so the rows stay level.
    gc->setRowStretch(row, 1);
    gr->setRowStretch(row, 1);
    hb->addWidget(pnlCharakteristischeLasten, 2);
    hb->addWidget(pnlBemessungslasten_, 1);
    v->addWidget(both);
    v->addStretch(1);
  }
  // activated comes from a choice by the user and not from setCurrentIndex, so loading the page
  // does not run this. It also comes when the current entry is chosen again, which is why the
  // first check is needed.
  connect(cmbLastArt, &QComboBox::activated, this, [this](int i) {
    // Choosing the kind that is already set changes nothing (the backend
    // would clear the loads again).
    if (i == static_cast<int>(backend_.LastArt())) return;
    // By now the combo box already shows the new kind. If the user declines, it is set back to the
    // backend's kind, or the page would show one kind while the design holds the other.
    if (!LoadsMayBeCleared(i)) {
      const QSignalBlocker block(cmbLastArt);
      cmbLastArt->setCurrentIndex(static_cast<int>(backend_.LastArt()));
      return;
    }
    // The backend has to change first: LadeLasten picks the panels by the combo box but reads the
    // values from the backend. Updates are held back meanwhile so that the exchange of the panels
    // appears as one step.
    Write([&] { backend_.SetLastArt(static_cast<design::TLastArt>(i)); });
    xpbBelastungen->setUpdatesEnabled(false);
    LadeLasten();
    xpbBelastungen->setUpdatesEnabled(true);
    xpbBelastungen->repaint();
    Redraw();
  });

  // ---- shear conditions ----
  xpbQuerkraftbedingungen = AddBar("xpbQuerkraftbedingungen");
  {
    auto* body = xpbQuerkraftbedingungen->Body();
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);
    // b and l are references to the page's members. The box is stored in b first, because the
    // label is constructed with it and Row needs both.
    auto box = [&](TSchalterFeld f, QCheckBox*& b, TClickLabel*& l, const char* lname,
                   std::function<void()> danach = {}) {
      b = AddFeld(std::move(f), body, std::move(danach));
      l = new TClickLabel(b, body);
      l->setObjectName(QString::fromLatin1(lname));
      v->addWidget(Row(b, l, body));
    };
    // The box says "fixed directly": the opposite of a stand-off.
    TSchalterFeld direkt;
    direkt.name = "chkKeineAbstandsmontage";
    // Reading and writing both negate: a ticked box writes false to Abstandsmontage, and a stored
    // false shows as ticked. Negating in one direction alone would flip the setting with every
    // load and edit.
    direkt.lies = [this] { return !backend_.Abstandsmontage(); };
    direkt.schreib = [this](bool on) { backend_.SetAbstandsmontage(!on); };
    box(std::move(direkt), chkKeineAbstandsmontage, lblKeineAbstandsmontage, "lblKeineAbstandsmontage",
        [this] { LadeAbstandsmontage(); });
    box(Bind(backend_, kAnkerplatteAmDuebel), chkAnkerplatteAmDuebel, lblAnkerplatteAmDuebel, "lblAnkerplatteAmDuebel");
    box(Bind(backend_, kDurchgangslochOkay), chkDurchgangslochOkay, lblDurchgangslochOkay, "lblDurchgangslochOkay");

    pnlAbstandsmontage = new QWidget(body);
    pnlAbstandsmontage->setObjectName(QStringLiteral("pnlAbstandsmontage"));
    auto* g = new QGridLayout(pnlAbstandsmontage);
    g->setContentsMargins(0, 4, 0, 0);
    g->setVerticalSpacing(3);
    lblAbstandsmontage = new QLabel(pnlAbstandsmontage);
    QFont bold = lblAbstandsmontage->font();
    bold.setBold(true);
    lblAbstandsmontage->setFont(bold);
    lblAbstand = new QLabel(pnlAbstandsmontage);
    // The distance decides whether the clamped and relined boxes are shown, so the whole stand-off
    // part is loaded again after an edit.
    edtAbstand = AddFeld(kAbstand, pnlAbstandsmontage, [this] {
      LadeAbstandsmontage();
      xpbQuerkraftbedingungen->repaint();
    });
    TrackBar_Einspanngrad = new QSlider(Qt::Horizontal, pnlAbstandsmontage);
    TrackBar_Einspanngrad->setObjectName(QStringLiteral("TrackBar_Einspanngrad"));
    // The slider has whole positions, so the restraint factor from 1.0 to 2.0 is mapped to tenths:
    // position 0 is 1.0, 5 is 1.5, 10 is 2.0.
    TrackBar_Einspanngrad->setRange(0, 10);
    TrackBar_Einspanngrad->setPageStep(1);
    TrackBar_Einspanngrad->setTickPosition(QSlider::TicksBelow);
    lblFreiDrehbar = new QLabel(pnlAbstandsmontage);
    lblVollEingespannt = new QLabel(pnlAbstandsmontage);
    lblVollEingespannt->setAlignment(Qt::AlignRight);
    lblEinspanngrad = new QLabel(pnlAbstandsmontage);
    lblAlphaM = new QLabel(pnlAbstandsmontage);
    lblAlphaM->setObjectName(QStringLiteral("lblAlphaM"));
    g->addWidget(lblAbstandsmontage, 0, 0, 1, 2);
    g->addWidget(lblAbstand, 1, 0);
    g->addWidget(edtAbstand, 1, 1);
    g->addWidget(TrackBar_Einspanngrad, 2, 0, 1, 2);
    g->addWidget(lblFreiDrehbar, 3, 0);
    g->addWidget(lblVollEingespannt, 3, 1);
    g->addWidget(lblEinspanngrad, 4, 0);
    g->addWidget(lblAlphaM, 4, 1);
    pnlGeklemmtUnterfuettert = new QWidget(pnlAbstandsmontage);
    pnlGeklemmtUnterfuettert->setObjectName(QStringLiteral("pnlGeklemmtUnterfuettert"));
    auto* h = new QHBoxLayout(pnlGeklemmtUnterfuettert);
    h->setContentsMargins(0, 0, 0, 0);
    chkGeklemmt = AddFeld(kGeklemmt, pnlGeklemmtUnterfuettert);
    lblGeklemmt = new TClickLabel(chkGeklemmt, pnlGeklemmtUnterfuettert);
    chkUnterfuettert = AddFeld(kUnterfuettert, pnlGeklemmtUnterfuettert, [this] { LadeAbstandsmontage(); });
    lblUnterfuettert = new TClickLabel(chkUnterfuettert, pnlGeklemmtUnterfuettert);
    h->addWidget(chkGeklemmt);
    h->addWidget(lblGeklemmt, 1);
    h->addWidget(chkUnterfuettert);
    h->addWidget(lblUnterfuettert, 1);
    g->addWidget(pnlGeklemmtUnterfuettert, 5, 0, 1, 2);
    g->setColumnStretch(1, 1);
    v->addWidget(pnlAbstandsmontage);
    v->addStretch(1);
  }
  // valueChanged comes from setValue as well as from the user, so code that merely shows a stored
  // value must block the slider's signals, as LadeAbstandsmontage does.
  connect(TrackBar_Einspanngrad, &QSlider::valueChanged, this, [this](int position) {
    ShowAlphaM(position);
    Write([&] { backend_.SetEinspanngrad(position / 10.0 + 1.0); });
  });
}

// Characteristic loads start from zero: every load typed so far is set to 0.
// With any load entered the user is asked first.
bool TFormBelastungen::LoadsMayBeCleared(int lastArt) {
  // The switch to characteristic loads is the one that needs consent; the way back to design loads
  // passes without a question.
  if (lastArt != static_cast<int>(design::laCharakteristisch)) return true;
  bool any = false;
  for (int k = 0; k < 6; ++k) {
    // The values are tested one by one, so loads of opposite sign cannot cancel out. They are
    // compared unscaled in N and Nmm: a force of 3 N, shown with two decimals as 0.00 kN, still
    // counts as entered.
    any = any || (backend_.*kD[k].lies)() != 0 || (backend_.*kG[k].lies)() != 0 || (backend_.*kQ[k].lies)() != 0;
  }
  if (!any) return true;
  return ctx_.messages.Question(window(), Txt(text::kCharacteristicLoads) + QLatin1Char('?'),
                                OwnText(TOwnText::LoadsClearedQuestion), false) == Answer::Yes;
}

// Uses the same formula as the slider's write to the backend, so label and stored value agree
// after a move: position 7 shows 1.7. A change to the mapping must be made in both places and in
// the inverse in LadeAbstandsmontage.
void TFormBelastungen::ShowAlphaM(int position) {
  lblAlphaM->setText(QStringLiteral("αM = ") + FormatFixed(position / 10.0 + 1.0, 1));
}

// A changed partial factor is written only when the user confirms it; an
// unchanged one asks nothing.
bool TFormBelastungen::FactorMayChange(double value, double stored) {
  // False here means that there is nothing to write. The comparison is exact, so the smallest
  // difference from the stored factor leads to the question.
  if (value == stored) return false;
  const auto answer = ctx_.messages.Question(window(), Txt(text::kChangeFactorCaption) + QLatin1Char('?'),
                                             Txt(text::kChangeFactorQuestion), false);
  return answer == Answer::Yes;
}

// Shows the panels of the kind selected in the combo box and refreshes their fields. Fields of the
// hidden kind keep their old contents, which does no harm as long as every change of kind passes
// through here. The combo box must be set beforehand.
void TFormBelastungen::LadeLasten() {
  const bool design = cmbLastArt->currentIndex() == 0;
  pnlBemessungslasten->setVisible(design);
  pnlCharakteristischeLasten->setVisible(!design);
  pnlBemessungslasten_->setVisible(!design);
  if (design) {
    for (int k = 0; k < 6; ++k) felder_.Zeige(edtD[k]);
  } else {
    for (int k = 0; k < 6; ++k) {
      felder_.Zeige(edtG[k]);
      felder_.Zeige(edtQ[k]);
      felder_.Zeige(edtD_[k]);
    }
    felder_.Zeige(edtgamma_g);
    felder_.Zeige(edtgamma_q);
  }
}

// Brings the stand-off part in line with the backend. The bar has three heights: 105 without a
// stand-off, 224 with a stand-off whose distance is 0, and 247 when the distance is above 0 and
// the row of clamped and relined boxes is added.
void TFormBelastungen::LadeAbstandsmontage() {
  const bool standoff = backend_.Abstandsmontage();
  pnlAbstandsmontage->setVisible(standoff);
  if (standoff) {
    felder_.Zeige(edtAbstand);
    const bool relined = backend_.Unterfuettert();
    // A relined plate leaves the restraint without a choice: the slider, its value and, below, the
    // clamped box are greyed. The relined box itself stays usable so that the setting can be taken
    // back.
    TrackBar_Einspanngrad->setEnabled(!relined);
    lblAlphaM->setEnabled(!relined);
    // The inverse of the slider's mapping. Rounding is needed because 1.2 - 1.0, times 10, comes
    // out just below 2 as a double and would be cut to 1.
    const double pos = std::nearbyint((backend_.Einspanngrad() - 1.0) * 10.0);
    // A factor outside the scale goes to the nearer end: 3.0 gives 20 and then 10. NaN and
    // infinity become 0, because converting NaN to int is undefined.
    const int position = std::isfinite(pos) ? static_cast<int>(std::clamp(pos, 0.0, 10.0)) : 0;
    {
      // Without the block, setValue would write the rounded position back to the backend: a stored
      // 1.26 is shown at position 3 and would turn into 1.3 merely by being loaded.
      const QSignalBlocker block(TrackBar_Einspanngrad);
      TrackBar_Einspanngrad->setValue(position);
    }
    ShowAlphaM(position);
    const bool lever = backend_.MontageAbstand() > 0;
    pnlGeklemmtUnterfuettert->setVisible(lever);
    if (lever) {
      chkGeklemmt->setEnabled(!relined);
      lblGeklemmt->setEnabled(!relined);
      felder_.Zeige(chkGeklemmt);
      felder_.Zeige(chkUnterfuettert);
      xpbQuerkraftbedingungen->SetClientHeight(247);
    } else {
      xpbQuerkraftbedingungen->SetClientHeight(224);
    }
  } else {
    xpbQuerkraftbedingungen->SetClientHeight(105);
  }
  xpbQuerkraftbedingungen->repaint();
}

// The combo box comes first because LadeLasten goes by its index. The box for direct fixing is
// shown here on its own, as LadeAbstandsmontage reads the stand-off setting but does not refresh
// that box.
void TFormBelastungen::LoadParameters() {
  {
    const QSignalBlocker block(cmbLastArt);
    cmbLastArt->setCurrentIndex(static_cast<int>(backend_.LastArt()));
  }
  LadeLasten();
  felder_.Zeige(chkKeineAbstandsmontage);
  felder_.Zeige(chkAnkerplatteAmDuebel);
  felder_.Zeige(chkDurchgangslochOkay);
  LadeAbstandsmontage();
}

void TFormBelastungen::LadeSprachStrings() {
  xpbBelastungen->SetCaption(Txt(text::kTabLoads));
  xpbQuerkraftbedingungen->SetCaption(Txt(text::kShearForceConditions));
  // The texts of the existing entries are replaced rather than the entries themselves, so the
  // selected kind survives a change of language.
  cmbLastArt->setItemText(0, Txt(text::kDesignLoads));
  cmbLastArt->setItemText(1, Txt(text::kCharacteristicLoads));
  const int32_t headings[3] = {text::kNormalForces, text::kShearForces, text::kMoments};
  // Units are added to the headings of the characteristic loads alone; the design load fields
  // carry theirs as a suffix behind the number.
  const char* units[3] = {" [kN]", " [kN]", " [kNm]"};
  for (int h = 0; h < 3; ++h) {
    lblDesignHeading[h]->setText(Txt(headings[h]));
    lblCharHeading[h]->setText(Txt(headings[h]) + QLatin1String(units[h]));
  }
  // The derived design values are those of combination 1; the design also
  // takes combinations 2 and 3 (a shear that shows 0 here may come from one
  // of them).
  // The short name: the column is narrow (the Danish name of combination 1
  // is a long word); the hint names it in full.
  lblKombination1->setText(Txt(text::kLastkombination1Kurz));
  const QString kombination = ZweiZeilig(Txt(text::kLastkombination1Hinweis));
  lblKombination1->setToolTip(kombination);
  for (auto* e : edtD_) e->setToolTip(kombination);
  lblKeineAbstandsmontage->setText(Txt(text::kFixedDirectly));
  const QString hint = ZweiZeilig(Txt(text::kFixedDirectlyHint));
  // Label and box are separate widgets, so both get the hint; otherwise it would appear over one
  // of them and not the other.
  lblKeineAbstandsmontage->setToolTip(hint);
  chkKeineAbstandsmontage->setToolTip(hint);
  lblAnkerplatteAmDuebel->setText(Txt(text::kPlateInContact));
  lblAnkerplatteAmDuebel->setToolTip(ZweiZeilig(Txt(text::kPlateInContact)));
  chkAnkerplatteAmDuebel->setToolTip(ZweiZeilig(Txt(text::kPlateInContact)));
  lblDurchgangslochOkay->setText(Txt(text::kClearanceHoleOkay));
  lblDurchgangslochOkay->setToolTip(ZweiZeilig(Txt(text::kClearanceHoleOkay)));
  chkDurchgangslochOkay->setToolTip(ZweiZeilig(Txt(text::kClearanceHoleOkay)));
  lblAbstandsmontage->setText(Txt(text::kStandOff));
  lblAbstand->setText(Txt(text::kSpacing));
  lblEinspanngrad->setText(Txt(text::kDegreeOfRestraint));
  lblFreiDrehbar->setText(Txt(text::kNoRestraint));
  lblVollEingespannt->setText(Txt(text::kFullRestraint));
  lblGeklemmt->setText(Txt(text::kClamped));
  lblUnterfuettert->setText(Txt(text::kRelined));
}

}  // namespace velta::app
