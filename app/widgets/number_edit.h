// A validating numeric edit: shows its value with a unit suffix and a fixed or
// trimmed number of decimals in the user's locale, selects its whole text when
// entered, and reports a value when the user commits it (Enter or leaving the
// field). Text that is not a number is refused: the previous value returns.
// A value below an active minimum is raised to it on commit.
#pragma once

#include <QLineEdit>

namespace velta::app {

class NumberEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit NumberEdit(QWidget* parent = nullptr);

  void SetSuffix(const QString& suffix);
  void SetDecimals(int decimals, bool trimZeros = false);
  void SetMinimum(double minimum);
  void SetMinimumActive(bool active);
  bool MinimumActive() const { return min_active_; }

  double Value() const { return value_; }
  // Sets the value from code: shows it, reports nothing.
  void SetValue(double v);
  // The text shown for a value.
  QString Format(double v) const;
  // Parses a text as the user typed it (suffix, locale or "." separator);
  // false when it is no finite number.
  bool Parse(const QString& text, double& out) const;

 signals:
  // The user committed a value (after the minimum was applied), also when it
  // equals the previous one.
  void ValueCommitted(double value);

 protected:
  void focusInEvent(QFocusEvent* e) override;

 private:
  void Commit();

  QString suffix_;
  int decimals_ = 2;
  bool trim_ = false;
  double minimum_ = 0;
  bool min_active_ = false;
  double value_ = 0;
};

}  // namespace velta::app
