/*
 * Turns table rows into widgets and carries values both ways between them and the model. Add
 * stores each row beside its widget and hooks up the callbacks: an edit asks Pruefe first and
 * reports its commit to Committed, a click on a box goes to Geklickt. Both write through write_,
 * then run the row's follow-up and redraw last. Zeige brings the model's value back with signals
 * blocked, so showing a value does not start another write.
 */
#include "app/widgets/field_binder.h"

#include <QSignalBlocker>
#include <cmath>
#include <utility>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "platform/number_format.h"

namespace velta::app {

void ZeigeWert(NumberEdit* edit, double value) {
  const QSignalBlocker block(edit);
  edit->SetValue(value);
}

void ZeigeSchalter(QCheckBox* box, bool on) {
  const QSignalBlocker block(box);
  box->setChecked(on);
}

QLabel* SymbolLabel(const QString& letter, const QString& sub, int minimumWidth, QWidget* parent,
                    Qt::TextFormat format) {
  auto* l = new QLabel(sub.isEmpty() ? letter : QStringLiteral("%1<sub>%2</sub>").arg(letter, sub), parent);
  l->setTextFormat(format);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (minimumWidth > 0) l->setMinimumWidth(minimumWidth);
  return l;
}

TFieldBinder::TFieldBinder(QObject* context, WriteFn write, std::function<void()> redraw)
    : context_(context), write_(std::move(write)), redraw_(std::move(redraw)) {}

TFieldBinder::~TFieldBinder() = default;

// Only the shown number is raised: signals are blocked, so the model keeps its own value until
// something writes it.
void TFieldBinder::BegrenzeMinimum(NumberEdit* edit, double minimum) {
  if (edit->Value() < minimum) ZeigeWert(edit, minimum);
}

NumberEdit* TFieldBinder::Add(TZahlFeld feld, QWidget* parent) {
  auto* e = new NumberEdit(parent);
  e->setObjectName(QString::fromLatin1(feld.name));
  e->SetDecimals(feld.dezimalen, feld.kuerzen);
  e->SetSuffix(feld.einheit);
  e->SetRaster(feld.raster);
  e->SetHint(feld.hinweis);
  e->setAccessibleName(feld.bereich.name.isEmpty() ? e->objectName() : feld.bereich.name);
  // Read before the row is moved into zahlen_, because feld.schreib cannot be relied on
  // afterwards. A row without a setter gets neither check nor connection.
  const bool writes = static_cast<bool>(feld.schreib);
  zahlen_.push_back({e, std::move(feld)});
  if (writes) {
    // The callbacks keep the index, not a reference: zahlen_ may move its rows when a later Add
    // makes it grow.
    const size_t i = zahlen_.size() - 1;
    e->SetValueCheck([this, i](double shown) {
      const TZahlFeld& f = zahlen_[i].feld;
      return Pruefe(f, shown, f.lies ? f.lies() : 0.0);
    });
    QObject::connect(e, &NumberEdit::ValueCommitted, context_, [this, i] { Committed(zahlen_[i]); });
  }
  return e;
}

QCheckBox* TFieldBinder::Add(TSchalterFeld feld, QWidget* parent) {
  auto* b = new QCheckBox(parent);
  b->setObjectName(QString::fromLatin1(feld.name));
  schalter_.push_back({b, std::move(feld)});
  // Unlike toggled, clicked is not emitted by setChecked, so code that sets the box starts no
  // write.
  QObject::connect(b, &QCheckBox::clicked, context_, [this, b] { Geklickt(b); });
  return b;
}

QString TFieldBinder::Pruefe(const TZahlFeld& f, double shown, double held) {
  TZahlBereich b = f.bereich;
  // The page's lower bound (shown units) narrows the range.
  if (f.untergrenze != TUntergrenze::Keine) {
    // The page's bound is in shown units: Eins at a scale of 1000 becomes 1000 in the model. It
    // replaces b.min only when it is higher, so a range that already excludes 0 stays that way
    // under Null.
    const double unten = (f.untergrenze == TUntergrenze::Eins ? 1.0 : 0.0) * f.skala;
    if (unten > b.min) {
      b.min = unten;
      b.minErlaubt = true;
    }
  }
  const double v = shown * f.skala;
  // With a lower bound of 1000 and a scale of 1000, 0.5 shown is 500 and refused, while 1 passes.
  // nullErlaubt lets an exact 0 through even outside the bounds.
  const bool unten_ok = b.minErlaubt ? v >= b.min : v > b.min;
  if (std::isfinite(v) && ((unten_ok && v <= b.max) || (b.nullErlaubt && v == 0))) return {};

  const QString name = b.name.isEmpty() ? QString::fromLatin1(f.name) : b.name;
  const QString unit = b.einheit.isEmpty() ? f.einheit.trimmed() : b.einheit;
  const auto mit = [&](double x) { return unit.isEmpty() ? FormatGeneral(x) : FormatGeneral(x) + u' ' + unit; };
  // The message speaks in shown units, so the bounds are divided by the scale again: 1000 to 5000
  // at scale 1000, named F in kN, reads "1 kN ≤ F ≤ 5 kN".
  QString bereich;
  const QString le = QStringLiteral(" ≤ ");
  if (b.nullErlaubt) bereich += name + QStringLiteral(" = ") + mit(0) + QStringLiteral(" ∨ ");
  if (std::isfinite(b.min)) bereich += mit(b.min / f.skala) + (b.minErlaubt ? le : QStringLiteral(" < "));
  bereich += name;
  if (std::isfinite(b.max)) bereich += le + mit(b.max / f.skala);
  if (!std::isfinite(b.min) && !std::isfinite(b.max)) bereich = QStringLiteral("−∞ < %1 < ∞").arg(name);
  QString text = Txt(txt::kValueOutsideRange);
  if (!text.contains(QLatin1String("%s"))) text = QStringLiteral("%s is outside the allowed range %s.");
  // The value with every digit it needs, so that one just beyond a bound
  // does not read as the bound.
  const QString wert = QString::fromStdU16String(platform::FormatGeneralExact(shown));
  text.replace(text.indexOf(QLatin1String("%s")), 2,
               name + QStringLiteral(" = ") + (unit.isEmpty() ? wert : wert + u' ' + unit));
  if (const qsizetype at = text.indexOf(QLatin1String("%s")); at >= 0) text.replace(at, 2, bereich);
  QString stays = Txt(txt::kValueStays);
  if (!stays.contains(QLatin1String("%s"))) stays = QStringLiteral("The value stays %s.");
  stays.replace(QLatin1String("%s"), mit(held / f.skala));
  return text + u'\n' + stays;
}

void TFieldBinder::Committed(const Zahl& z) {
  const TZahlFeld& f = z.feld;
  const double v = z.edit->Value();
  // annehmen gets the shown value, the setter the scaled one. After a refusal neither the
  // follow-up nor the redraw runs.
  if (f.annehmen && !f.annehmen(v)) {
    Zeige(z.edit);
    return;
  }
  write_([&] { f.schreib(v * f.skala); });
  if (f.danach) f.danach();
  if (f.neuzeichnen && redraw_) redraw_();
}

void TFieldBinder::Geklickt(QCheckBox* box) {
  // A box that this binder did not build has no row and is ignored.
  const Schalter* s = Find(box);
  if (!s) return;
  const bool on = box->isChecked();
  write_([&] { s->feld.schreib(on); });
  if (s->feld.danach) s->feld.danach();
  if (s->feld.neuzeichnen && redraw_) redraw_();
}

void TFieldBinder::Zeige(NumberEdit* edit) const {
  if (const Zahl* z = Find(edit)) ZeigeWert(edit, z->feld.lies() / z->feld.skala);
}

void TFieldBinder::Zeige(QCheckBox* box) const {
  if (const Schalter* s = Find(box)) ZeigeSchalter(box, s->feld.lies());
}

const TFieldBinder::Zahl* TFieldBinder::Find(const NumberEdit* edit) const {
  for (const Zahl& z : zahlen_) {
    if (z.edit == edit) return &z;
  }
  return nullptr;
}

const TFieldBinder::Schalter* TFieldBinder::Find(const QCheckBox* box) const {
  for (const Schalter& s : schalter_) {
    if (s.box == box) return &s;
  }
  return nullptr;
}

}  // namespace velta::app
