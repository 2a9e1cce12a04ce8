// A validating numeric edit: shows its value with a unit suffix and a fixed or
// trimmed number of decimals in the one number format of the user's settings
// (platform::UniFormat of the interface thread), selects its whole text when
// entered, and reports a value when the user commits it (Enter or leaving the
// field). A value below an active minimum is raised to it on commit.
//
// Text that is not a number in that format (also a number written with the
// other decimal separator) is refused where it was typed: the field keeps the
// text, turns red and shows a message under itself naming the text and the
// decimal separator to use; the stored value stays until a number is
// committed, the value is set from code, or Escape puts the stored value back.
// A number that the field's value check refuses (outside its range) is
// refused in the same way, with the check's message.
//
// A value that rounds to zero at the field's decimals shows as that zero
// ("0,00", trimmed "0"): never "-0" and never in the general form, so that a
// residue of a sum that cancels (4.66e-16 kNm) never reads as a number.
//
// A field with a step (SetRaster) takes only multiples of it: a committed
// number is rounded to the nearest multiple (a half to the even one) before
// the minimum and the value check, and shown so when the field is left; the
// field's hint (SetHint) says the rule. The hint is the field's tooltip
// while no refused text is shown.
//
// The message under the field keeps clear of the widget that has the focus
// (the next field, after Tab): it goes above or beside the field instead.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

class QLabel;

namespace velta::app {

class NumberEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit NumberEdit(QWidget* parent = nullptr);
  ~NumberEdit() override;

  void SetSuffix(const QString& suffix);
  void SetDecimals(int decimals, bool trimZeros = false);
  int Decimals() const { return decimals_; }
  bool TrimZeros() const { return trim_; }
  void SetMinimum(double minimum);
  void SetMinimumActive(bool active);
  bool MinimumActive() const { return min_active_; }
  // The step of the committed numbers; 0 (the default): none.
  void SetRaster(double step) { raster_ = step > 0 ? step : 0; }
  double Raster() const { return raster_; }
  // The hint, asked for in the current language whenever it is shown.
  void SetHint(std::function<QString()> hint) { hint_ = std::move(hint); }
  QString Hint() const { return hint_ ? hint_() : QString(); }
  bool HasHint() const { return static_cast<bool>(hint_); }

  double Value() const { return value_; }
  // Sets the value from code: shows it, reports nothing (a refused text goes).
  void SetValue(double v);
  // The text shown for a value.
  QString Format(double v) const;
  // Parses a text as the user typed it (with or without the suffix, in the
  // user's number format); false when it is no finite number.
  bool Parse(const QString& text, double& out) const;

  // Asked for every committed number (after the minimum): a non-empty
  // message refuses it as a text that is not a number is refused, with that
  // message. Empty: every finite number is taken.
  using ValueCheck = std::function<QString(double)>;
  void SetValueCheck(ValueCheck check) { check_ = std::move(check); }

  // Whether the field holds a text it refused, and the message shown for it.
  bool Refused() const { return !refusal_.isEmpty(); }
  const QString& RefusalMessage() const { return refusal_; }
  // The message under the field (null while none is shown).
  QLabel* MessageLabel() const { return message_; }

 signals:
  // The user committed a value (after the minimum was applied), also when it
  // equals the previous one.
  void ValueCommitted(double value);
  // The user committed a text that is not a number or that the value check
  // refused.
  void InputRefused(const QString& text);

 protected:
  bool event(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Commit();
  void Refuse(const QString& text, const QString& message);
  void ClearRefusal();
  void PlaceMessage();
  void WatchAncestors(bool on);

  QString suffix_;
  int decimals_ = 2;
  bool trim_ = false;
  double minimum_ = 0;
  bool min_active_ = false;
  double raster_ = 0;
  std::function<QString()> hint_;
  double value_ = 0;
  QString refusal_;
  QString refused_text_;
  QPointer<QLabel> message_;
  QMetaObject::Connection focus_watch_;  // while the message is shown
  ValueCheck check_;
};

}  // namespace velta::app
