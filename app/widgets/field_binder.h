// The fields of an input page described as a table and bound in one place.
//
// A page lists its numeric fields (object name, unit, decimals, scale, lower
// bound, getter, setter, whether the design views redraw) and its check
// boxes (object name, getter, setter, redraw). The binder builds each widget
// from its row, shows the model's value in it without an echo, and on a
// commit or click runs the one write path:
//   check (model value = shown value x scale is finite and inside the
//   field's range) -> accept? -> write -> the page's own follow-up -> redraw.
// A number outside the range is refused at the field with a message that
// names the field, its unit and the range in the interface language; the
// field keeps the typed text marked and the model its value, which the
// message names. Nothing is clamped.
// The write itself goes through the page's write function, which shows a
// failure of the recalculation; the redraw runs once per commit.
//
// Numbers are shown and read by NumberEdit in the user's number format: a
// text that is not a number is refused at the field and never reaches the
// setter.
//
// The binder knows no backend: getters and setters are functions, and a row
// of member pointers of any model class becomes one through Bind().
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <functional>
#include <limits>
#include <vector>

#include "app/widgets/number_edit.h"

namespace velta::app {

// The page's lower bound of a numeric field, in shown units; it narrows the
// field's range (TZahlBereich). A value below it is refused, never raised.
enum class TUntergrenze {
  Keine,  // any value, negative ones too
  Null,   // 0 and above
  Eins,   // 1 and above
};

// The range of a field's model value (shown value x scale), and the name and
// unit its message gives the field. Unbounded by default; a value that is
// not finite after scaling is refused whatever the range.
struct TZahlBereich {
  QString name;     // the field's symbol ("h", "M_x,d"); empty: the object name
  QString einheit;  // the shown unit ("kN"); empty: the field's suffix
  double min = -std::numeric_limits<double>::infinity();
  bool minErlaubt = true;  // false: the value must be greater than min
  double max = std::numeric_limits<double>::infinity();
  bool nullErlaubt = false;  // 0 is allowed beside min..max (0: none)
};

// One numeric field. The model holds value x scale of what is shown (a
// force of 12.5 kN shown is 12500 N held: scale 1000).
struct TZahlFeld {
  const char* name = "";
  QString einheit;  // the suffix after the number (" mm"); empty for none
  int dezimalen = 2;
  bool kuerzen = true;  // trailing zeros of the decimals dropped
  double skala = 1.0;
  TUntergrenze untergrenze = TUntergrenze::Keine;
  TZahlBereich bereich;
  // The step of the shown value that the model carries (1: whole numbers),
  // 0 for none; a typed value is rounded to it when the field is left, and
  // the field's hint says so (NumberEdit::SetRaster, SetHint).
  double raster = 0;
  std::function<QString()> hinweis;
  std::function<double()> lies;
  // Empty: the field only shows the model's value.
  std::function<void(double)> schreib;
  // Asked before writing; false puts the model's value back into the field.
  std::function<bool(double)> annehmen;
  // The page's follow-up after the write (reloading what the write changed).
  std::function<void()> danach;
  bool neuzeichnen = true;
};

// One check box.
struct TSchalterFeld {
  const char* name = "";
  std::function<bool()> lies;
  std::function<void(bool)> schreib;
  std::function<void()> danach;
  bool neuzeichnen = true;
};

// A numeric field described by member pointers of a model, as the page
// tables write it.
template <class Model>
struct TZahlZeile {
  const char* name;
  const char* einheit;
  int dezimalen;
  bool kuerzen;
  double skala;
  TUntergrenze untergrenze;
  double (Model::*lies)() const;
  void (Model::*schreib)(double);  // nullptr: shown only
  bool neuzeichnen;
};

template <class Model>
struct TSchalterZeile {
  const char* name;
  bool (Model::*lies)() const;
  void (Model::*schreib)(bool);
  bool neuzeichnen;
};

template <class Model>
TZahlFeld Bind(Model& model, const TZahlZeile<Model>& z) {
  TZahlFeld f;
  f.name = z.name;
  f.einheit = QString::fromUtf8(z.einheit);
  f.dezimalen = z.dezimalen;
  f.kuerzen = z.kuerzen;
  f.skala = z.skala;
  f.untergrenze = z.untergrenze;
  f.lies = [&model, get = z.lies] { return (model.*get)(); };
  if (z.schreib) f.schreib = [&model, set = z.schreib](double v) { (model.*set)(v); };
  f.neuzeichnen = z.neuzeichnen;
  return f;
}

template <class Model>
TSchalterFeld Bind(Model& model, const TSchalterZeile<Model>& z) {
  TSchalterFeld f;
  f.name = z.name;
  f.lies = [&model, get = z.lies] { return (model.*get)(); };
  f.schreib = [&model, set = z.schreib](bool v) { (model.*set)(v); };
  f.neuzeichnen = z.neuzeichnen;
  return f;
}

// Sets an edit or a box from code without reporting a change.
void ZeigeWert(NumberEdit* edit, double value);
void ZeigeSchalter(QCheckBox* box, bool on);

// A symbol label right-aligned before its field: a letter with an optional
// subscript ("c" with "xp"), as rich text unless told otherwise.
QLabel* SymbolLabel(const QString& letter, const QString& sub, int minimumWidth, QWidget* parent,
                    Qt::TextFormat format = Qt::RichText);

class TFieldBinder {
 public:
  using WriteFn = std::function<void(const std::function<void()>&)>;

  // context: the page (connections end with it); write: runs a write and
  // shows its failure; redraw: both design views.
  TFieldBinder(QObject* context, WriteFn write, std::function<void()> redraw);
  ~TFieldBinder();
  TFieldBinder(const TFieldBinder&) = delete;
  TFieldBinder& operator=(const TFieldBinder&) = delete;

  // Builds the edit or box of a row (with its object name) under parent.
  NumberEdit* Add(TZahlFeld feld, QWidget* parent);
  QCheckBox* Add(TSchalterFeld feld, QWidget* parent);

  // Shows the model's value (scaled), without an echo.
  void Zeige(NumberEdit* edit) const;
  void Zeige(QCheckBox* box) const;
  // Runs the box's write path as a click does (for a state set from code).
  void Geklickt(QCheckBox* box);

  // Raises an edit below the minimum to it (without an echo).
  static void BegrenzeMinimum(NumberEdit* edit, double minimum = 1.0);

  // The message for a committed (shown) value that the row refuses: not
  // finite after scaling, or outside the range narrowed by the page's lower
  // bound; `held` is the model's value, which the message names as kept.
  // Empty when the value is taken.
  static QString Pruefe(const TZahlFeld& feld, double shown, double held);

 private:
  struct Zahl {
    NumberEdit* edit;
    TZahlFeld feld;
  };
  struct Schalter {
    QCheckBox* box;
    TSchalterFeld feld;
  };
  void Committed(const Zahl& z);
  const Zahl* Find(const NumberEdit* edit) const;
  const Schalter* Find(const QCheckBox* box) const;

  QObject* context_;
  WriteFn write_;
  std::function<void()> redraw_;
  // Rows are never removed, and the widgets live as long as the page.
  std::vector<Zahl> zahlen_;
  std::vector<Schalter> schalter_;
};

}  // namespace velta::app
