#include "app/widgets/number_edit.h"

#include <QLocale>
#include <QTimer>
#include <cmath>

namespace velta::app {

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::editingFinished, this, &NumberEdit::Commit);
  setText(Format(value_));
}

void NumberEdit::SetSuffix(const QString& suffix) {
  suffix_ = suffix;
  setText(Format(value_));
}

void NumberEdit::SetDecimals(int decimals, bool trimZeros) {
  decimals_ = decimals;
  trim_ = trimZeros;
  setText(Format(value_));
}

void NumberEdit::SetMinimum(double minimum) {
  minimum_ = minimum;
  min_active_ = true;
}

void NumberEdit::SetMinimumActive(bool active) { min_active_ = active; }

void NumberEdit::SetValue(double v) {
  value_ = v;
  setText(Format(v));
}

QString NumberEdit::Format(double v) const {
  QLocale loc;
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  QString s = loc.toString(v, 'f', decimals_);
  if (trim_ && decimals_ > 0) {
    const QString dp = loc.decimalPoint();
    if (s.contains(dp)) {
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(dp)) s.chop(dp.size());
    }
  }
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s + suffix_;
}

bool NumberEdit::Parse(const QString& text, double& out) const {
  QString t = text.trimmed();
  const QString sfx = suffix_.trimmed();
  if (!sfx.isEmpty() && t.endsWith(sfx)) t.chop(sfx.size());
  t = t.trimmed();
  if (t.isEmpty()) return false;
  QLocale loc;
  bool ok = false;
  double v = loc.toDouble(t, &ok);
  if (!ok) v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void NumberEdit::Commit() {
  double v = 0;
  if (!Parse(text(), v)) {
    setText(Format(value_));
    return;
  }
  if (min_active_ && v < minimum_) v = minimum_;
  value_ = v;
  setText(Format(v));
  emit ValueCommitted(v);
}

void NumberEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

}  // namespace velta::app
