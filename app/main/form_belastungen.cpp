#include "app/main/form_belastungen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <cmath>

#include "language/text_ids.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

using design::TFormBackendMain;

namespace {

using DoubleGet = double (TFormBackendMain::*)() const;
using DoubleSet = void (TFormBackendMain::*)(double);

constexpr DoubleGet kGetD[6] = {&TFormBackendMain::LastN_d, &TFormBackendMain::LastVx_d,
                                &TFormBackendMain::LastVy_d, &TFormBackendMain::LastMx_d,
                                &TFormBackendMain::LastMy_d, &TFormBackendMain::LastMz_d};
constexpr DoubleSet kSetD[6] = {&TFormBackendMain::SetLastN_d, &TFormBackendMain::SetLastVx_d,
                                &TFormBackendMain::SetLastVy_d, &TFormBackendMain::SetLastMx_d,
                                &TFormBackendMain::SetLastMy_d, &TFormBackendMain::SetLastMz_d};
constexpr DoubleGet kGetG[6] = {&TFormBackendMain::LastN_g, &TFormBackendMain::LastVx_g,
                                &TFormBackendMain::LastVy_g, &TFormBackendMain::LastMx_g,
                                &TFormBackendMain::LastMy_g, &TFormBackendMain::LastMz_g};
constexpr DoubleSet kSetG[6] = {&TFormBackendMain::SetLastN_g, &TFormBackendMain::SetLastVx_g,
                                &TFormBackendMain::SetLastVy_g, &TFormBackendMain::SetLastMx_g,
                                &TFormBackendMain::SetLastMy_g, &TFormBackendMain::SetLastMz_g};
constexpr DoubleGet kGetQ[6] = {&TFormBackendMain::LastN_q, &TFormBackendMain::LastVx_q,
                                &TFormBackendMain::LastVy_q, &TFormBackendMain::LastMx_q,
                                &TFormBackendMain::LastMy_q, &TFormBackendMain::LastMz_q};
constexpr DoubleSet kSetQ[6] = {&TFormBackendMain::SetLastN_q, &TFormBackendMain::SetLastVx_q,
                                &TFormBackendMain::SetLastVy_q, &TFormBackendMain::SetLastMx_q,
                                &TFormBackendMain::SetLastMy_q, &TFormBackendMain::SetLastMz_q};
constexpr const char* kNamesD[6] = {"edtNormalkraftD", "edtQuerkraftXD", "edtQuerkraftYD",
                                    "edtDrehmomentXD", "edtDrehmomentYD", "edtDrehmomentZD"};
constexpr const char* kNamesG[6] = {"edtNormalkraftG", "edtQuerkraftXG", "edtQuerkraftYG",
                                    "edtDrehmomentXG", "edtDrehmomentYG", "edtDrehmomentZG"};
constexpr const char* kNamesQ[6] = {"edtNormalkraftQ", "edtQuerkraftXQ", "edtQuerkraftYQ",
                                    "edtDrehmomentXQ", "edtDrehmomentYQ", "edtDrehmomentZQ"};
constexpr const char* kNamesD_[6] = {"edtNormalkraftD_", "edtQuerkraftXD_", "edtQuerkraftYD_",
                                     "edtMomentXD_", "edtMomentYD_", "edtMomentZD_"};
constexpr const char* kLetter[6] = {"N", "V", "V", "M", "M", "M"};
constexpr const char* kAxis[6] = {"", "x", "y", "x", "y", "z"};

// Forces are shown in kN, moments in kNm.
double Scale(int k) { return k < 3 ? 1000.0 : 1000000.0; }

QLabel* Symbol(int k, const char* sub, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("%1<sub>%2%3</sub>")
                           .arg(QLatin1String(kLetter[k]), QLatin1String(kAxis[k]), QLatin1String(sub)),
                       parent);
  l->setTextFormat(Qt::RichText);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(26);
  return l;
}

void SetEditValue(NumberEdit* e, double v) {
  const QSignalBlocker block(e);
  e->SetValue(v);
}

void SetChecked(QCheckBox* b, bool v) {
  const QSignalBlocker block(b);
  b->setChecked(v);
}

QWidget* Row(QCheckBox* box, QLabel* label, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(box, 0, Qt::AlignTop);
  h->addWidget(label, 1);
  return w;
}

}  // namespace

TFormBelastungen::TFormBelastungen(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  // ---- loads ----
  xpbBelastungen = AddBar("xpbBelastungen");
  {
    auto* body = xpbBelastungen->Body();
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    cmbLastArt = new QComboBox(body);
    cmbLastArt->setObjectName(QStringLiteral("cmbLastArt"));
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
      if (k == 0 || k == 1 || k == 3) gd->addWidget(lblDesignHeading[k == 0 ? 0 : (k == 1 ? 1 : 2)], row++, 0, 1, 2);
      edtD[k] = NewEdit(kNamesD[k], k < 3 ? QStringLiteral(" kN") : QStringLiteral(" kNm"), 2, false,
                        pnlBemessungslasten);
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
      lblCharHeading[h]->setFixedHeight(QFontMetrics(f).height() + 4);
    }
    pnlBemessungslasten_ = new QWidget(both);
    pnlBemessungslasten_->setObjectName(QStringLiteral("pnlBemessungslasten_"));
    auto* gr = new QGridLayout(pnlBemessungslasten_);
    gr->setContentsMargins(0, 0, 0, 0);
    gr->setVerticalSpacing(3);
    gr->setHorizontalSpacing(3);
    row = 0;
    for (int k = 0; k < 6; ++k) {
      if (k == 0 || k == 1 || k == 3) {
        gc->addWidget(lblCharHeading[k == 0 ? 0 : (k == 1 ? 1 : 2)], row, 0, 1, 4);
        // An empty heading of the same height keeps the rows of both panels level.
        auto* spacer = new QLabel(pnlBemessungslasten_);
        spacer->setFixedHeight(lblCharHeading[0]->height());
        gr->addWidget(spacer, row, 0);
        ++row;
      }
      edtG[k] = NewEdit(kNamesG[k], QString(), 2, false, pnlCharakteristischeLasten);
      edtQ[k] = NewEdit(kNamesQ[k], QString(), 2, false, pnlCharakteristischeLasten);
      edtD_[k] = NewEdit(kNamesD_[k], QString(), 2, false, pnlBemessungslasten_);
      edtD_[k]->setEnabled(false);
      for (auto* e : {edtG[k], edtQ[k], edtD_[k]}) e->setFixedHeight(22);
      gc->addWidget(Symbol(k, "g", pnlCharakteristischeLasten), row, 0);
      gc->addWidget(edtG[k], row, 1);
      gc->addWidget(Symbol(k, "q", pnlCharakteristischeLasten), row, 2);
      gc->addWidget(edtQ[k], row, 3);
      gr->addWidget(Symbol(k, "d", pnlBemessungslasten_), row, 0);
      gr->addWidget(edtD_[k], row, 1);
      ++row;
    }
    auto gamma = [&](const char* name, const char* sub) {
      auto* e = NewEdit(name, QString(), 2, false, pnlBemessungslasten_);
      e->setFocusPolicy(Qt::ClickFocus);
      e->setFixedHeight(22);
      auto* l = new QLabel(QStringLiteral("γ<sub>%1</sub>").arg(QLatin1String(sub)), pnlBemessungslasten_);
      l->setTextFormat(Qt::RichText);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      gr->addWidget(l, row, 0);
      gr->addWidget(e, row++, 1);
      return e;
    };
    edtgamma_g = gamma("edtgamma_g", "g");
    edtgamma_q = gamma("edtgamma_q", "q");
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
  connect(cmbLastArt, &QComboBox::activated, this, [this](int i) {
    // Choosing the kind that is already set changes nothing (the backend
    // would clear the loads again).
    if (i == static_cast<int>(backend_.LastArt())) return;
    if (!LoadsMayBeCleared(i)) {
      const QSignalBlocker block(cmbLastArt);
      cmbLastArt->setCurrentIndex(static_cast<int>(backend_.LastArt()));
      return;
    }
    Write([&] { backend_.SetLastArt(static_cast<design::TLastArt>(i)); });
    xpbBelastungen->setUpdatesEnabled(false);
    LadeLasten();
    xpbBelastungen->setUpdatesEnabled(true);
    xpbBelastungen->repaint();
    Redraw();
  });
  for (int k = 0; k < 6; ++k) {
    connect(edtD[k], &NumberEdit::ValueCommitted, this, [this, k](double v) {
      Write([&] { (backend_.*kSetD[k])(v * Scale(k)); });
      Redraw();
    });
    auto characteristic = [this, k](NumberEdit* e, DoubleSet set) {
      connect(e, &NumberEdit::ValueCommitted, this, [this, k, set](double v) {
        Write([&] { (backend_.*set)(v * Scale(k)); });
        SetEditValue(edtD_[k], (backend_.*kGetD[k])() / Scale(k));
        Redraw();
      });
    };
    characteristic(edtG[k], kSetG[k]);
    characteristic(edtQ[k], kSetQ[k]);
  }
  connect(edtgamma_g, &NumberEdit::ValueCommitted, this, [this] { GammaCommitted(true); });
  connect(edtgamma_q, &NumberEdit::ValueCommitted, this, [this] { GammaCommitted(false); });

  // ---- shear conditions ----
  xpbQuerkraftbedingungen = AddBar("xpbQuerkraftbedingungen");
  {
    auto* body = xpbQuerkraftbedingungen->Body();
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);
    auto box = [&](const char* name, QCheckBox*& b, TClickLabel*& l, const char* lname) {
      b = new QCheckBox(body);
      b->setObjectName(QString::fromLatin1(name));
      l = new TClickLabel(b, body);
      l->setObjectName(QString::fromLatin1(lname));
      v->addWidget(Row(b, l, body));
    };
    box("chkKeineAbstandsmontage", chkKeineAbstandsmontage, lblKeineAbstandsmontage, "lblKeineAbstandsmontage");
    box("chkAnkerplatteAmDuebel", chkAnkerplatteAmDuebel, lblAnkerplatteAmDuebel, "lblAnkerplatteAmDuebel");
    box("chkDurchgangslochOkay", chkDurchgangslochOkay, lblDurchgangslochOkay, "lblDurchgangslochOkay");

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
    edtAbstand = NewEdit("edtAbstand", QStringLiteral(" mm"), 2, true, pnlAbstandsmontage);
    edtAbstand->SetMinimum(0);
    TrackBar_Einspanngrad = new QSlider(Qt::Horizontal, pnlAbstandsmontage);
    TrackBar_Einspanngrad->setObjectName(QStringLiteral("TrackBar_Einspanngrad"));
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
    chkGeklemmt = new QCheckBox(pnlGeklemmtUnterfuettert);
    chkGeklemmt->setObjectName(QStringLiteral("chkGeklemmt"));
    lblGeklemmt = new TClickLabel(chkGeklemmt, pnlGeklemmtUnterfuettert);
    chkUnterfuettert = new QCheckBox(pnlGeklemmtUnterfuettert);
    chkUnterfuettert->setObjectName(QStringLiteral("chkUnterfuettert"));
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
  connect(chkKeineAbstandsmontage, &QCheckBox::clicked, this, [this](bool on) {
    Write([&] { backend_.SetAbstandsmontage(!on); });
    LadeAbstandsmontage();
    Redraw();
  });
  connect(chkAnkerplatteAmDuebel, &QCheckBox::clicked, this,
          [this](bool on) { Write([&] { backend_.SetAnkerplatteAmDuebel(on); }); });
  connect(chkDurchgangslochOkay, &QCheckBox::clicked, this,
          [this](bool on) { Write([&] { backend_.SetDurchgangslochOkay(on); }); });
  connect(edtAbstand, &NumberEdit::ValueCommitted, this, [this](double v) {
    Write([&] { backend_.SetMontageAbstand(v); });
    LadeAbstandsmontage();
    xpbQuerkraftbedingungen->repaint();
    Redraw();
  });
  connect(TrackBar_Einspanngrad, &QSlider::valueChanged, this, [this](int position) {
    ShowAlphaM(position);
    Write([&] { backend_.SetEinspanngrad(position / 10.0 + 1.0); });
  });
  connect(chkGeklemmt, &QCheckBox::clicked, this, [this](bool on) {
    Write([&] { backend_.SetGeklemmt(on); });
    Redraw();
  });
  connect(chkUnterfuettert, &QCheckBox::clicked, this, [this](bool on) {
    Write([&] { backend_.SetUnterfuettert(on); });
    LadeAbstandsmontage();
    Redraw();
  });
}

// Characteristic loads start from zero: every load typed so far is set to 0.
// With any load entered the user is asked first.
bool TFormBelastungen::LoadsMayBeCleared(int lastArt) {
  if (lastArt != static_cast<int>(design::laCharakteristisch)) return true;
  bool any = false;
  for (int k = 0; k < 6; ++k) {
    any = any || (backend_.*kGetD[k])() != 0 || (backend_.*kGetG[k])() != 0 || (backend_.*kGetQ[k])() != 0;
  }
  if (!any) return true;
  return ctx_.messages.Question(window(), Txt(text::kCharacteristicLoads) + QLatin1Char('?'),
                                OwnText(TOwnText::LoadsClearedQuestion), false) == Answer::Yes;
}

void TFormBelastungen::ShowAlphaM(int position) {
  lblAlphaM->setText(QStringLiteral("αM = ") + FormatFixed(position / 10.0 + 1.0, 1));
}

void TFormBelastungen::GammaCommitted(bool permanent) {
  NumberEdit* e = permanent ? edtgamma_g : edtgamma_q;
  const double stored = permanent ? backend_.gamma_g() : backend_.gamma_q();
  if (e->Value() == stored) return;
  const auto answer = ctx_.messages.Question(window(), Txt(text::kChangeFactorCaption) + QLatin1Char('?'),
                                             Txt(text::kChangeFactorQuestion), false);
  if (answer == Answer::Yes) {
    const double v = e->Value();
    Write([&] {
      if (permanent) {
        backend_.Setgamma_g(v);
      } else {
        backend_.Setgamma_q(v);
      }
    });
    LadeLasten();
  } else {
    SetEditValue(e, stored);
  }
}

void TFormBelastungen::LadeLasten() {
  const bool design = cmbLastArt->currentIndex() == 0;
  pnlBemessungslasten->setVisible(design);
  pnlCharakteristischeLasten->setVisible(!design);
  pnlBemessungslasten_->setVisible(!design);
  if (design) {
  for (int k = 0; k < 6; ++k) SetEditValue(edtD[k], (backend_.*kGetD[k])() / Scale(k));
  } else {
    for (int k = 0; k < 6; ++k) {
      SetEditValue(edtG[k], (backend_.*kGetG[k])() / Scale(k));
      SetEditValue(edtQ[k], (backend_.*kGetQ[k])() / Scale(k));
      SetEditValue(edtD_[k], (backend_.*kGetD[k])() / Scale(k));
    }
    SetEditValue(edtgamma_g, backend_.gamma_g());
    SetEditValue(edtgamma_q, backend_.gamma_q());
  }
}

void TFormBelastungen::LadeAbstandsmontage() {
  const bool standoff = backend_.Abstandsmontage();
  pnlAbstandsmontage->setVisible(standoff);
  if (standoff) {
    SetEditValue(edtAbstand, backend_.MontageAbstand());
    const bool relined = backend_.Unterfuettert();
    TrackBar_Einspanngrad->setEnabled(!relined);
    lblAlphaM->setEnabled(!relined);
    const double pos = std::nearbyint((backend_.Einspanngrad() - 1.0) * 10.0);
    const int position = std::isfinite(pos) ? static_cast<int>(std::clamp(pos, 0.0, 10.0)) : 0;
    {
      const QSignalBlocker block(TrackBar_Einspanngrad);
      TrackBar_Einspanngrad->setValue(position);
    }
    ShowAlphaM(position);
    const bool lever = backend_.MontageAbstand() > 0;
    pnlGeklemmtUnterfuettert->setVisible(lever);
    if (lever) {
      chkGeklemmt->setEnabled(!relined);
      lblGeklemmt->setEnabled(!relined);
      SetChecked(chkGeklemmt, backend_.Geklemmt());
      SetChecked(chkUnterfuettert, backend_.Unterfuettert());
      xpbQuerkraftbedingungen->SetClientHeight(247);
    } else {
      xpbQuerkraftbedingungen->SetClientHeight(224);
    }
  } else {
    xpbQuerkraftbedingungen->SetClientHeight(105);
  }
  xpbQuerkraftbedingungen->repaint();
}

void TFormBelastungen::LoadParameters() {
  {
    const QSignalBlocker block(cmbLastArt);
    cmbLastArt->setCurrentIndex(static_cast<int>(backend_.LastArt()));
  }
  LadeLasten();
  SetChecked(chkKeineAbstandsmontage, !backend_.Abstandsmontage());
  SetChecked(chkAnkerplatteAmDuebel, backend_.AnkerplatteAmDuebel());
  SetChecked(chkDurchgangslochOkay, backend_.DurchgangslochOkay());
  LadeAbstandsmontage();
}

void TFormBelastungen::LadeSprachStrings() {
  xpbBelastungen->SetCaption(Txt(text::kTabLoads));
  xpbQuerkraftbedingungen->SetCaption(Txt(text::kShearForceConditions));
  cmbLastArt->setItemText(0, Txt(text::kDesignLoads));
  cmbLastArt->setItemText(1, Txt(text::kCharacteristicLoads));
  const int32_t headings[3] = {text::kNormalForces, text::kShearForces, text::kMoments};
  const char* units[3] = {" [kN]", " [kN]", " [kNm]"};
  for (int h = 0; h < 3; ++h) {
    lblDesignHeading[h]->setText(Txt(headings[h]));
    lblCharHeading[h]->setText(Txt(headings[h]) + QLatin1String(units[h]));
  }
  lblKeineAbstandsmontage->setText(Txt(text::kFixedDirectly));
  const QString hint = ZweiZeilig(Txt(text::kFixedDirectlyHint));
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
