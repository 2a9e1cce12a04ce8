/*
 * Implements the scalar values of the store's properties: texts, numbers, dates, times and truth
 * values, each in a full form and in a short form that can take its start value from a full one.
 * Values cross between classes through ViewOf, which reduces a property to a family and a plain
 * value; AssignValue then accepts or refuses by family. Numbers set by callers pass the limit
 * tests in SetValue, while loading fills the fields directly. The factories near the end choose
 * the class for a kind, and ReadFixedScalar is a shorter loading path for short values of fixed
 * width.
 */
#include "objectstore/kinds.h"

#include <cmath>
#include <limits>

#include "objectstore/structured.h"
#include "platform/number_format.h"
#include "platform/numeric.h"

namespace velta::store {

namespace {

template <NumKind N>
typename NumTraits<N>::Value FromDouble(double v) {
  using V = typename NumTraits<N>::Value;
  if constexpr (N == NumKind::Money) {
    // Money is held as a whole number of ten-thousandths, so 12.34 becomes 123400. Ties go to the
    // even neighbour: 2.5 counts become 2 and 3.5 counts become 4.
    return static_cast<V>(platform::RoundHalfEven(v * 10000.0));
  } else if constexpr (std::is_floating_point_v<V>) {
    return static_cast<V>(v);
  } else {
    // The step through 64 bits lets an unsigned 32-bit value such as 3000000000 pass, which would
    // not fit a signed 32-bit integer.
    return static_cast<V>(static_cast<int64_t>(v));
  }
}

// Value kind code of the range warnings: 1 date, 2 time, date-time its mode, else 0.
template <NumKind N>
int KindCode(int date_time_typ) {
  if constexpr (N == NumKind::Date)
    return 1;
  else if constexpr (N == NumKind::Time)
    return 2;
  else if constexpr (N == NumKind::DateTime)
    return date_time_typ;
  else
    return 0;
}

std::u16string NumberText(NumKind n, double v) {
  switch (n) {
    case NumKind::Byte:
    case NumKind::SmallInt:
    case NumKind::LongInt:
    // A double holds all 32-bit integers exactly, so no digit is lost on the way through it.
    case NumKind::Cardinal: return U16Int(static_cast<int64_t>(v));
    case NumKind::Date: return platform::FormatDate(v);
    case NumKind::Time: return platform::FormatTime(v);
    case NumKind::DateTime: return platform::FormatDateTime(v);
    default: return platform::FormatGeneral(v);
  }
}

bool IsTextFamily(const ScalarView& v) { return v.family == ValueFamily::Text; }

}  // namespace

// ---- ViewOf ----------------------------------------------------------------------------

ScalarView ViewOf(const TCustomPropertyObject* p) {
  // Reads full and short properties alike into one plain record, so the AssignValue functions need
  // not know the class of their source. A null property gives the untouched default record. A
  // property of a class not listed below keeps the default family and has just is_short filled in.
  ScalarView v;
  if (!p) return v;
  v.is_short = p->IsShort();
  // The fixed-length text classes derive from the text classes, so this branch and the next cover
  // them too.
  if (auto* t = dynamic_cast<const TPr_Text_Short*>(p)) {
    v.family = ValueFamily::Text;
    v.text = t->Value_Text();
  } else if (auto* tf = dynamic_cast<const TPr_Text*>(p)) {
    v.family = ValueFamily::Text;
    v.text = tf->Value_Text();
  } else if (auto* b = dynamic_cast<const TPr_Boolean_Short*>(p)) {
    v.family = ValueFamily::Boolean;
    v.boolean = b->Value_Boolean();
  } else if (auto* bf = dynamic_cast<const TPr_Boolean*>(p)) {
    v.family = ValueFamily::Boolean;
    v.boolean = bf->Value_Boolean();
  } else if (auto* c = dynamic_cast<const TPr_Condition_Short*>(p)) {
    v.family = ValueFamily::Condition;
    v.boolean = c->Value_Condition();
  } else if (auto* cf = dynamic_cast<const TPr_Condition*>(p)) {
    v.family = ValueFamily::Condition;
    v.boolean = cf->Value_Condition();
  } else if (auto* ns = dynamic_cast<const TPr_CustomNum_Short*>(p)) {
    // The integer and real base classes are asked first; the dates are told apart by kind. What
    // remains is the cardinal, which has a family of its own: its number stands in real, and
    // integer is not filled.
    v.real = ns->NumberAsDouble();
    if (dynamic_cast<const TPr_CustomNumInteger_Short*>(p))
      v.family = ValueFamily::Integer;
    else if (dynamic_cast<const TPr_CustomNumReal_Short*>(p))
      v.family = ValueFamily::Real;
    else if (p->PropertyKind() == pkDate)
      v.family = ValueFamily::Date;
    else if (p->PropertyKind() == pkTime)
      v.family = ValueFamily::Time;
    else if (p->PropertyKind() == pkDateTime)
      v.family = ValueFamily::DateTime;
    else
      v.family = ValueFamily::Cardinal;
  } else if (auto* nf = dynamic_cast<const TPr_CustomNum*>(p)) {
    // The full classes are a separate tree from the short ones, so the same decision is made again
    // on their own base classes.
    v.real = nf->NumberAsDouble();
    if (dynamic_cast<const TPr_CustomNumInteger*>(p))
      v.family = ValueFamily::Integer;
    else if (dynamic_cast<const TPr_CustomNumReal*>(p))
      v.family = ValueFamily::Real;
    else if (p->PropertyKind() == pkDate)
      v.family = ValueFamily::Date;
    else if (p->PropertyKind() == pkTime)
      v.family = ValueFamily::Time;
    else if (p->PropertyKind() == pkDateTime)
      v.family = ValueFamily::DateTime;
    else
      v.family = ValueFamily::Cardinal;
  }
  // Only the integer kinds carry an integer; a real value read from a file may
  // lie far outside any integer range.
  if (v.family == ValueFamily::Integer) v.integer = static_cast<int64_t>(v.real);
  return v;
}

// ---- text ------------------------------------------------------------------------------

TPr_Text_Short::TPr_Text_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}

// The view height is written without a version test although ReadValue has one: CheckSaveVersion
// admits no version below 15 for saving, and the field exists in all versions above 10.
void TPr_Text_Short::WriteValue(platform::ByteWriter& w, int version) const {
  WriteStringField(w, value_, version);
  w.I16(view_height_);
}
void TPr_Text_Short::ReadValue(platform::ByteReader& r, int version) {
  value_ = ReadStringField(r, version);
  // Images up to version 10 have no view height; reading one there would take bytes of the next
  // field, so -1 is set instead.
  view_height_ = version > 10 ? r.I16() : int16_t{-1};
}

// The result -2 means not comparable and must be kept apart from the ordering results.
// Fixed-length texts are text properties as well, so they compare with plain ones.
int TPr_Text_Short::CompareValue(const TCustomPropertyObject* other) const {
  auto* o = dynamic_cast<const TPr_Text_Short*>(other);
  if (!o) return -2;
  return CompareTextCase(value_, o->value_);
}

// Accepts texts alone, full or short; a number is refused and not turned into text. On refusal the
// value stays as it was.
bool TPr_Text_Short::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView v = ViewOf(source);
  if (!IsTextFamily(v)) return false;
  SetValue_Text(v.text);
  return true;
}

std::u16string TPr_Text_Short::GetValueAsString() const {
  std::u16string s = value_;
  // The hook gets a copy, so whatever it makes of the text for display does not reach value_.
  DoGetValueAsString(s);
  return s;
}

// A missing source, or one that is no text, leaves the current value standing. Text and view
// height are taken over together.
void TPr_Text_Short::SetStandardValue() {
  if (auto* src = dynamic_cast<const TPr_Text*>(source_)) {
    value_ = src->Value_Text();
    view_height_ = src->ViewHeight();
  }
}

bool TPr_Text_Short::Assign(const TPropertyObject_Short& source) {
  // A source of another class makes this reference cast throw std::bad_cast, before any field has
  // changed.
  const auto& s = dynamic_cast<const TPr_Text_Short&>(source);
  value_ = s.value_;
  view_height_ = s.view_height_;
  AssignBase(source);
  return true;
}

TPr_CharN_Short::TPr_CharN_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPr_Text_Short(source, parent, kind), char_count_(GetCharNLength(kind)) {}

// Cuts the text to the first char_count_ UTF-16 units: with a limit of 5, "Schrank" becomes
// "Schra". A negative limit means no cut, and the sign is tested before the cast to size_t.
void TPr_CharN_Short::SetValue_CharN(const std::u16string& v) {
  SetValue_Text(char_count_ >= 0 && v.size() > static_cast<size_t>(char_count_) ? v.substr(0, char_count_) : v);
}
void TPr_CharN_Short::SetMaxCharCount(int32_t v) {
  if (v <= 0) return;
  char_count_ = v;
  SetStatus_Changed(true);
  // Setting the present text again applies the new limit at once, so a text that is now too long
  // is cut here and not at the next change. Limits of zero or below were ignored above.
  SetValue_CharN(value_);
}
// Overrides the plain text version so that a longer source text goes through the cut of
// SetValue_CharN.
bool TPr_CharN_Short::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView v = ViewOf(source);
  if (!IsTextFamily(v)) return false;
  SetValue_CharN(v.text);
  return true;
}
bool TPr_CharN_Short::Assign(const TPropertyObject_Short& source) {
  const auto& s = dynamic_cast<const TPr_CharN_Short&>(source);
  // The limit comes over together with the text. The base function copies the source text without
  // cutting it, so keeping the old limit could leave a text longer than its own limit.
  char_count_ = s.char_count_;
  return TPr_Text_Short::Assign(source);
}
void TPr_CharN_Short::WriteValue(platform::ByteWriter& w, int version) const {
  TPr_Text_Short::WriteValue(w, version);
  // The limit follows the text fields and exists for versions above 15. A list saved as version 15
  // loses it, and ReadValue then keeps the length that the constructor derived from the kind.
  if (version > 15) w.I32(char_count_);
}
void TPr_CharN_Short::ReadValue(platform::ByteReader& r, int version) {
  TPr_Text_Short::ReadValue(r, version);
  if (version > 15) char_count_ = r.I32();
}

TPr_Text::TPr_Text(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject(id, name, parent, kind) {}

void TPr_Text::WriteValue(platform::ByteWriter& w, int version) const {
  WriteStringField(w, value_, version);
  w.I16(view_height_);
}
void TPr_Text::ReadValue(platform::ByteReader& r, int version) {
  value_ = ReadStringField(r, version);
  // The same rule as for the short text: up to version 10 there is no such field to read.
  view_height_ = version > 10 ? r.I16() : int16_t{-1};
}
bool TPr_Text::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView v = ViewOf(source);
  if (!IsTextFamily(v)) return false;
  SetValue_Text(v.text);
  return true;
}
std::u16string TPr_Text::GetValueAsString() const {
  std::u16string s = value_;
  DoGetValueAsString(s);
  return s;
}
bool TPr_Text::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_Text&>(source);
  value_ = s.value_;
  view_height_ = s.view_height_;
  // The base part is copied last and decides the result; text and view height have been taken over
  // by then whatever it returns.
  return TPropertyObject::Assign(source);
}

TPr_CharN::TPr_CharN(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind)
    : TPr_Text(id, name, parent, kind), char_count_(GetCharNLength(kind)) {}

// The same cut as in TPr_CharN_Short. The full and the short class share no code for it, so a
// change to the rule has to be made in both.
void TPr_CharN::SetValue_CharN(const std::u16string& v) {
  SetValue_Text(char_count_ >= 0 && v.size() > static_cast<size_t>(char_count_) ? v.substr(0, char_count_) : v);
}
void TPr_CharN::SetMaxCharCount(int32_t v) {
  // A limit of zero or below is ignored without a message, and the old limit stays.
  if (v <= 0) return;
  char_count_ = v;
  SetStatus_Changed(true);
  SetValue_CharN(value_);
}
bool TPr_CharN::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView v = ViewOf(source);
  if (!IsTextFamily(v)) return false;
  SetValue_CharN(v.text);
  return true;
}
bool TPr_CharN::Assign(const TPropertyObject& source) {
  char_count_ = dynamic_cast<const TPr_CharN&>(source).char_count_;
  return TPr_Text::Assign(source);
}
void TPr_CharN::WriteValue(platform::ByteWriter& w, int version) const {
  TPr_Text::WriteValue(w, version);
  if (version > 15) w.I32(char_count_);
}
void TPr_CharN::ReadValue(platform::ByteReader& r, int version) {
  TPr_Text::ReadValue(r, version);
  // The presence test must match the one in WriteValue exactly; otherwise the reader falls out of
  // step with all fields that follow.
  if (version > 15) char_count_ = r.I32();
}

// ---- full numeric ------------------------------------------------------------------------

template <NumKind N, typename Base>
TPr_NumFull<N, Base>::TPr_NumFull(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : Base(id, name, parent, Traits::kKind) {
  // One call fills the value and both limits, so a new property does not exist with a value but
  // unset limits.
  Traits::Defaults(value_, min_, max_);
}

template <NumKind N, typename Base>
int TPr_NumFull<N, Base>::ValueKindCode() const {
  return KindCode<N>(date_time_typ_);
}

// Tests against the own limits and then stores. A refusal returns false and leaves value and
// changed status as they were.
template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::SetValue(V v) {
  // A date-time is tested in mode 4 alone; in its other modes a value outside min_ and max_ is
  // stored as well. All other kinds are tested each time.
  const bool tested = N != NumKind::DateTime || date_time_typ_ == 4;
  if (tested) {
    const int code = N == NumKind::DateTime ? 4 : ValueKindCode();
    if (!CheckMinValue(code, Traits::ToDouble(v), Traits::ToDouble(min_))) return false;
    if (!CheckMaxValue(code, Traits::ToDouble(v), Traits::ToDouble(max_))) return false;
  }
  value_ = v;
  this->SetStatus_Changed(true);
  return true;
}

template <NumKind N, typename Base>
void TPr_NumFull<N, Base>::SetDateTimeTyp(uint8_t typ) requires(N == NumKind::DateTime) {
  // The explicit instantiations below make some compilers (clang 14) compile
  // the date-time members for every kind despite their constraint, so their
  // bodies say again that they hold only for a date-time.
  if constexpr (N == NumKind::DateTime) {
    // The step from mode 0 to mode 4 replaces value and limits by the start values of a
    // difference. Any other step, such as 1 to 4, keeps them. The old mode is needed for this
    // test, so it is overwritten afterwards.
    if (date_time_typ_ == 0 && typ == 4) SetStartValuesDateDiff();
    date_time_typ_ = typ;
  }
}

template <NumKind N, typename Base>
void TPr_NumFull<N, Base>::SetStartValuesDateTime() requires(N == NumKind::DateTime) {
  if constexpr (N == NumKind::DateTime) {
    min_ = -53688.0;
    max_ = 2958465.0;
    // The fields are written directly, without the limit test and the changed mark of SetValue.
    // The clock reading is then rounded to seconds in place.
    value_ = platform::NowDateTime();
    RoundDateTimeToSeconds(value_);
  }
}

template <NumKind N, typename Base>
void TPr_NumFull<N, Base>::SetStartValuesDateDiff() requires(N == NumKind::DateTime) {
  if constexpr (N == NumKind::DateTime) {
    // Value and limits are replaced together, because a value left over from the clock could lie
    // outside the new range.
    min_ = 0.0;
    max_ = 50000.0;
    value_ = 0.0;
    this->SetUnitDefID(4);
  }
}

// Keeps the rule that the minimum is not above the value: with a value of 10, a new minimum of 10
// is taken and 12 is refused. To move a range upwards, a caller sets the value first or uses
// SetAllValues.
template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::SetMinValue(V v) {
  if (Traits::ToDouble(v) <= Traits::ToDouble(value_)) {
    min_ = v;
    this->SetStatus_Changed(true);
    return true;
  }
  // The message depends on this setting, so the returned false is the dependable sign of a
  // refusal.
  if (UniSettings().UniValueMessages) {
    ShowUniMessage(U16("Der neue Minimalwert ist größer als der aktuelle Wert. Bitte ändern Sie zuerst den "
                       "aktuellen Wert, bevor der Minimalwert auf den gewünschten Wert gesetzt werden kann."),
                   kDlgError, kBtnOk);
  }
  return false;
}

// The counterpart of SetMinValue: with a value of 10, a new maximum of 10 is taken and 8 is
// refused.
template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::SetMaxValue(V v) {
  if (Traits::ToDouble(v) >= Traits::ToDouble(value_)) {
    max_ = v;
    this->SetStatus_Changed(true);
    return true;
  }
  if (UniSettings().UniValueMessages) {
    ShowUniMessage(U16("Der neue Maximalwert ist kleiner als der aktuelle Wert. Bitte ändern Sie zuerst den "
                       "aktuellen Wert, bevor der Maximalwert auf den gewünschten Wert gesetzt werden kann."),
                   kDlgError, kBtnOk);
  }
  return false;
}

// Moves value and limits in one step and tests the new value against the new limits. A property
// with 10 in 0 to 20 can thus go to 50 in 40 to 60, although SetValue(50) would fail on the old
// maximum.
template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::SetAllValues(V v, V min_v, V max_v) {
  const double dv = Traits::ToDouble(v), dmin = Traits::ToDouble(min_v), dmax = Traits::ToDouble(max_v);
  if (dmax < dmin) {
    if (UniSettings().UniValueMessages) {
      ShowUniMessage(U16("Der neue Maximalwert ist kleiner als der neue Minimalwert!"), kDlgError, kBtnOk);
    }
    return false;
  }
  // Unlike SetValue, this tests a date-time in all its modes. All tests come before the first
  // assignment, so a refusal leaves the three fields together as they were.
  const int code = ValueKindCode();
  if (!CheckMinValue(code, dv, dmin) || !CheckMaxValue(code, dv, dmax)) return false;
  value_ = v;
  min_ = min_v;
  max_ = max_v;
  this->SetStatus_Changed(true);
  return true;
}

namespace {

// The value of another scalar property taken over by a numeric one, by the
// same rules for the full and the short classes: dates, times and date-times
// among themselves, integers from integers, reals from integers and reals.
template <NumKind N, typename IntClass, typename RealClass, typename Self>
bool AssignNumberFrom(Self* self, const TCustomPropertyObject* source) {
  const ScalarView s = ViewOf(source);
  if constexpr (N == NumKind::Date) {
    if (s.family != ValueFamily::Date && s.family != ValueFamily::DateTime) return false;
    // The whole part is the day, so a date-time of 45000.75 gives the date 45000.
    return self->SetValue(std::trunc(s.real));
  } else if constexpr (N == NumKind::Time) {
    if (s.family != ValueFamily::Time && s.family != ValueFamily::DateTime) return false;
    // From a date-time just the fraction of the day is kept: 45000.75 gives 0.75. A plain time is
    // passed on unchanged.
    return self->SetValue(s.family == ValueFamily::DateTime ? s.real - std::trunc(s.real) : s.real);
  } else if constexpr (N == NumKind::DateTime) {
    if (s.family != ValueFamily::Date && s.family != ValueFamily::Time && s.family != ValueFamily::DateTime)
      return false;
    return self->SetValue(s.real);
  } else if constexpr (N == NumKind::Cardinal) {
    // A cardinal takes over no value by this route, whatever the source.
    return false;
  } else if constexpr (NumTraits<N>::kFamily == ValueFamily::Integer) {
    if (s.family != ValueFamily::Integer) return false;
    // The narrowing loses nothing: the integer family covers the byte, 16-bit and 32-bit signed
    // kinds, and the cardinal has a family of its own. The setter still tests whether the number
    // fits the target kind.
    return static_cast<IntClass*>(self)->SetValueWithInteger(static_cast<int32_t>(s.integer));
  } else {
    if (s.family != ValueFamily::Integer && s.family != ValueFamily::Real) return false;
    // False can also mean that the value was stored in rounded form; see SetValueWithDouble.
    return static_cast<RealClass*>(self)->SetValueWithDouble(s.real);
  }
}

}  // namespace

template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::AssignValue(const TCustomPropertyObject* source) {
  return AssignNumberFrom<N, TPr_IntFull<N>, TPr_RealFull<N>>(this, source);
}

template <NumKind N, typename Base>
std::u16string TPr_NumFull<N, Base>::GetValueAsString() const {
  std::u16string s = NumberText(N, Traits::ToDouble(value_));
  this->DoGetValueAsString(s);
  return s;
}

template <NumKind N, typename Base>
bool TPr_NumFull<N, Base>::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_NumFull&>(source);
  bool ok = true;
  // For these kinds the three source numbers must fit the stored type before they are handed to
  // SetAllValues.
  if constexpr (N == NumKind::Byte || N == NumKind::SmallInt || N == NumKind::Single || N == NumKind::Money) {
    ok = Traits::InTypeRange(Traits::ToDouble(s.value_)) && Traits::InTypeRange(Traits::ToDouble(s.min_)) &&
         Traits::InTypeRange(Traits::ToDouble(s.max_));
  }
  if (ok) ok = SetAllValues(s.value_, s.min_, s.max_);
  // From here on the fields are copied even if the numbers were refused. A false result therefore
  // says that value and limits were not taken over, not that the property is unchanged.
  if constexpr (N == NumKind::DateTime) date_time_typ_ = s.date_time_typ_;
  this->format_def_ = s.format_def_;
  this->unit_def_id_ = s.unit_def_id_;
  TPropertyObject::Assign(source);
  return ok;
}

// ReadValue expects exactly this order: unit, format, value, minimum, maximum and, for a
// date-time, the mode.
template <NumKind N, typename Base>
void TPr_NumFull<N, Base>::WriteValue(platform::ByteWriter& w, int) const {
  w.I32(this->unit_def_id_);
  w.I32(this->format_def_);
  Traits::Write(w, value_);
  Traits::Write(w, min_);
  Traits::Write(w, max_);
  if constexpr (N == NumKind::DateTime) w.U8(date_time_typ_);
}

template <NumKind N, typename Base>
void TPr_NumFull<N, Base>::ReadValue(platform::ByteReader& r, int version) {
  this->unit_def_id_ = r.I32();
  this->format_def_ = r.I32();
  // Value and limits are taken as stored, without the tests of SetValue, so a loaded value may lie
  // outside its limits.
  value_ = Traits::Read(r);
  min_ = Traits::Read(r);
  max_ = Traits::Read(r);
  if constexpr (N == NumKind::DateTime) {
    if (version > 10) {
      date_time_typ_ = r.U8();
    } else {
      const int32_t t = r.I32();
      // Up to version 10 the mode took four bytes. A number that does not fit into one byte, such
      // as 300, becomes mode 0 instead of being cut to 44.
      date_time_typ_ = t >= 0 && t <= 255 ? static_cast<uint8_t>(t) : 0;
    }
  }
}

template <NumKind N>
bool TPr_IntFull<N>::SetValueWithInteger(int32_t v) {
  // The range test must come before the cast: 300 cast to a byte would become 44 and could then
  // pass the limits.
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetValue(static_cast<typename NumTraits<N>::Value>(v));
  // The result of SetValue is not used; the stored value is compared instead. The answer is thus
  // whether the property now holds v, which is also true if v was refused but already stood there.
  return static_cast<int64_t>(this->value_) == v;
}
template <NumKind N>
bool TPr_IntFull<N>::SetMaxValueWithInteger(int32_t v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetMaxValue(static_cast<typename NumTraits<N>::Value>(v));
  // Tells whether the maximum now is v. SetMaxValue may have refused it because the current value
  // is larger.
  return static_cast<int64_t>(this->max_) == v;
}
template <NumKind N>
bool TPr_IntFull<N>::SetMinValueWithInteger(int32_t v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetMinValue(static_cast<typename NumTraits<N>::Value>(v));
  // The same check for the minimum, which SetMinValue refuses when it is above the current value.
  return static_cast<int64_t>(this->min_) == v;
}
template <NumKind N>
bool TPr_IntFull<N>::SetAllValuesWithInteger(int32_t v, int32_t mn, int32_t mx) {
  using T = NumTraits<N>;
  // All three numbers are tested before one of them is cast, so no wrapped number reaches the
  // comparison of the limits.
  if (!T::InTypeRange(v) || !T::InTypeRange(mn) || !T::InTypeRange(mx)) return false;
  return this->SetAllValues(static_cast<typename T::Value>(v), static_cast<typename T::Value>(mn),
                            static_cast<typename T::Value>(mx));
}

template <NumKind N>
bool TPr_RealFull<N>::SetValueWithDouble(double v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  const auto stored = FromDouble<N>(v);
  if (!this->SetValue(stored)) return false;
  // False here does not mean refused: the value is stored, but not exactly. For a Single, 0.5
  // comes back as 0.5 and gives true, while 0.1 is stored as the nearest float, differs from the
  // double 0.1 and gives false.
  if constexpr (N == NumKind::Money)
    return static_cast<long double>(stored) == static_cast<long double>(v) * 10000.0L;
  else
    return static_cast<double>(stored) == v;
}
template <NumKind N>
bool TPr_RealFull<N>::SetMaxValueWithDouble(double v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetMaxValue(FromDouble<N>(v));
  // Compares the limit now held with the wanted one, so false covers both a refusal and a rounding
  // on storing.
  return NumTraits<N>::ToDouble(this->max_) == v;
}
template <NumKind N>
bool TPr_RealFull<N>::SetMinValueWithDouble(double v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetMinValue(FromDouble<N>(v));
  // As for the maximum, a rounded minimum is kept although the answer is false.
  return NumTraits<N>::ToDouble(this->min_) == v;
}
template <NumKind N>
bool TPr_RealFull<N>::SetAllValuesWithDouble(double v, double mn, double mx) {
  using T = NumTraits<N>;
  if (!T::InTypeRange(v) || !T::InTypeRange(mn) || !T::InTypeRange(mx)) return false;
  // Each number is rounded to its stored form first, and SetAllValues then compares these stored
  // forms. The result tells whether they were accepted and says nothing about rounding.
  return this->SetAllValues(FromDouble<N>(v), FromDouble<N>(mn), FromDouble<N>(mx));
}

// ---- short numeric -------------------------------------------------------------------------

template <NumKind N, typename Base>
TPr_NumShort<N, Base>::TPr_NumShort(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : Base(source, parent, kind) {
  // The number of bytes that the value takes in memory, which for these kinds also has to agree
  // with the widths in ReadFixedScalar.
  this->fixed_width_ = sizeof(V);
  if constexpr (N == NumKind::Date || N == NumKind::Time || N == NumKind::DateTime) {
    typename Traits::Value mn, mx;
    // The two limits are dropped: a short property holds none and asks its full twin for them in
    // SetValue.
    Traits::Defaults(value_, mn, mx);
  }
}

template <NumKind N, typename Base>
bool TPr_NumShort<N, Base>::SetValue(V v) {
  const TPr_CustomNum* twin = dynamic_cast<const TPr_CustomNum*>(this->source_);
  // The limits belong to the twin, so without one, with a twin of another kind or with value_test_
  // off, the value is stored untested. Properties made by ReadFixedScalar have no source and fall
  // under this.
  if (this->value_test_ && twin && twin->PropertyKind() == Traits::kKind) {
    int code = KindCode<N>(0);
    // The mode also stands in the twin. It goes into the limit check as the kind code; unlike in
    // the full class, it does not switch the test off.
    if constexpr (N == NumKind::DateTime) code = static_cast<const TPr_DateTime*>(twin)->date_time_typ_;
    const double dv = Traits::ToDouble(v);
    if (!CheckMinValue(code, dv, twin->MinAsDouble())) return false;
    if (!CheckMaxValue(code, dv, twin->MaxAsDouble())) return false;
  }
  value_ = v;
  this->SetStatus_Changed(true);
  return true;
}

template <NumKind N, typename Base>
int TPr_NumShort<N, Base>::CompareValue(const TCustomPropertyObject* other) const {
  auto* o = dynamic_cast<const TPr_NumShort*>(other);
  // Properties of different kinds are not comparable, even if both hold numbers, and give -2.
  if (!o || o->PropertyKind() != this->PropertyKind()) return -2;
  return CompareFloat(Traits::ToDouble(value_), Traits::ToDouble(o->value_));
}

template <NumKind N, typename Base>
bool TPr_NumShort<N, Base>::AssignValue(const TCustomPropertyObject* source) {
  return AssignNumberFrom<N, TPr_IntShort<N>, TPr_RealShort<N>>(this, source);
}

template <NumKind N, typename Base>
std::u16string TPr_NumShort<N, Base>::GetValueAsString() const {
  std::u16string s = NumberText(N, Traits::ToDouble(value_));
  this->DoGetValueAsString(s);
  return s;
}

template <NumKind N, typename Base>
void TPr_NumShort<N, Base>::SetStandardValue() {
  const TPr_CustomNum* twin = dynamic_cast<const TPr_CustomNum*>(this->source_);
  // Without a twin of the same kind the value stays as the constructor or an earlier call left it.
  if (!twin || twin->PropertyKind() != Traits::kKind) return;
  if constexpr (N == NumKind::Date || N == NumKind::Time || N == NumKind::DateTime) {
    // With this bit set in the twin the start value comes from the clock and not from the value
    // stored in the twin.
    if (twin->GetPropStatusBit(3)) {
      double v;
      if constexpr (N == NumKind::Date) {
        v = platform::TodayDate();
      } else if constexpr (N == NumKind::Time) {
        // Now minus today leaves the fraction of the day, the form in which a time is held: 18:00
        // is 0.75.
        v = platform::NowDateTime() - platform::TodayDate();
      } else {
        const int typ = static_cast<const TPr_DateTime*>(twin)->date_time_typ_;
        // Mode 1 takes the day alone, mode 2 the time alone, and any other mode both.
        v = typ == 1   ? platform::TodayDate()
            : typ == 2 ? platform::NowDateTime() - platform::TodayDate()
                       : platform::NowDateTime();
        if (typ != 1 && typ != 2) RoundDateTimeToSeconds(v);
      }
      // A clock value outside the twin's limits is moved to the nearer limit and not refused,
      // because a new property needs some start value. With a maximum of 0.5, a reading of 0.75
      // becomes 0.5.
      if (v > twin->MaxAsDouble())
        v = twin->MaxAsDouble();
      else if (v < twin->MinAsDouble())
        v = twin->MinAsDouble();
      // Rounding a time comes after the limiting, so it also applies to a value taken from a
      // limit.
      if constexpr (N == NumKind::Time) RoundTimeToSeconds(v);
      // Stored directly: SetValue would test the limits again and mark the property as changed.
      value_ = v;
      return;
    }
  }
  value_ = FromDouble<N>(twin->NumberAsDouble());
  // Replaces the value just set by the twin's own count. A double holds whole numbers exactly up
  // to 2 to the 53rd, so a large amount could lose its last digits on the way through
  // NumberAsDouble.
  if constexpr (N == NumKind::Money) value_ = static_cast<const TPr_Money*>(twin)->Value();
}

template <NumKind N, typename Base>
bool TPr_NumShort<N, Base>::Assign(const TPropertyObject_Short& source) {
  // The value is copied without a limit test. A source of another class throws std::bad_cast here,
  // before anything has changed.
  value_ = dynamic_cast<const TPr_NumShort&>(source).value_;
  this->AssignBase(source);
  return true;
}

template <NumKind N>
bool TPr_IntShort<N>::SetValueWithInteger(int32_t v) {
  // As in the full class, the range is tested before the cast, and the answer is whether the
  // property holds v afterwards.
  if (!NumTraits<N>::InTypeRange(v)) return false;
  this->SetValue(static_cast<typename NumTraits<N>::Value>(v));
  return static_cast<int64_t>(this->value_) == v;
}

template <NumKind N>
bool TPr_RealShort<N>::SetValueWithDouble(double v) {
  if (!NumTraits<N>::InTypeRange(v)) return false;
  const auto stored = FromDouble<N>(v);
  // A refusal by the twin's limits ends here with nothing stored; a false from the comparison
  // below comes after storing.
  if (!this->SetValue(stored)) return false;
  // Exact test in extended precision: 0.1 is not exactly 1000 counts.
  if constexpr (N == NumKind::Money)
    return static_cast<long double>(stored) == static_cast<long double>(v) * 10000.0L;
  else
    return static_cast<double>(stored) == v;
}

// The template bodies stand in this .cpp, so other units can link just the combinations listed
// here. A new number kind needs a line in each group that applies to it, with the base class that
// ViewOf uses to find its family.
template class TPr_NumFull<NumKind::Cardinal, TPr_CustomNum>;
template class TPr_NumFull<NumKind::Date, TPr_CustomNum>;
template class TPr_NumFull<NumKind::Time, TPr_CustomNum>;
template class TPr_NumFull<NumKind::DateTime, TPr_CustomNum>;
template class TPr_NumFull<NumKind::Byte, TPr_CustomNumInteger>;
template class TPr_NumFull<NumKind::SmallInt, TPr_CustomNumInteger>;
template class TPr_NumFull<NumKind::LongInt, TPr_CustomNumInteger>;
template class TPr_NumFull<NumKind::Single, TPr_CustomNumReal>;
template class TPr_NumFull<NumKind::Double, TPr_CustomNumReal>;
template class TPr_NumFull<NumKind::Money, TPr_CustomNumReal>;
// The setters for plain integers and doubles exist for the integer and real kinds; cardinals and
// dates stop at TPr_NumFull.
template class TPr_IntFull<NumKind::Byte>;
template class TPr_IntFull<NumKind::SmallInt>;
template class TPr_IntFull<NumKind::LongInt>;
template class TPr_RealFull<NumKind::Single>;
template class TPr_RealFull<NumKind::Double>;
template class TPr_RealFull<NumKind::Money>;
template class TPr_NumShort<NumKind::Cardinal, TPr_CustomNum_Short>;
template class TPr_NumShort<NumKind::Date, TPr_CustomNum_Short>;
template class TPr_NumShort<NumKind::Time, TPr_CustomNum_Short>;
template class TPr_NumShort<NumKind::DateTime, TPr_CustomNum_Short>;
template class TPr_NumShort<NumKind::Byte, TPr_CustomNumInteger_Short>;
template class TPr_NumShort<NumKind::SmallInt, TPr_CustomNumInteger_Short>;
template class TPr_NumShort<NumKind::LongInt, TPr_CustomNumInteger_Short>;
template class TPr_NumShort<NumKind::Single, TPr_CustomNumReal_Short>;
template class TPr_NumShort<NumKind::Double, TPr_CustomNumReal_Short>;
template class TPr_NumShort<NumKind::Money, TPr_CustomNumReal_Short>;
template class TPr_IntShort<NumKind::Byte>;
template class TPr_IntShort<NumKind::SmallInt>;
template class TPr_IntShort<NumKind::LongInt>;
template class TPr_RealShort<NumKind::Single>;
template class TPr_RealShort<NumKind::Double>;
template class TPr_RealShort<NumKind::Money>;

// ---- Boolean -----------------------------------------------------------------------------

TPr_Boolean_Short::TPr_Boolean_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {
  // A truth value takes one byte in the image, as in ReadFixedScalar.
  fixed_width_ = 1;
}

// False sorts before true; -2 means that the other property is no short truth value.
int TPr_Boolean_Short::CompareValue(const TCustomPropertyObject* other) const {
  auto* o = dynamic_cast<const TPr_Boolean_Short*>(other);
  if (!o) return -2;
  if (o->value_ == value_) return 0;
  return value_ ? 1 : -1;
}
bool TPr_Boolean_Short::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView s = ViewOf(source);
  // Conditions are accepted beside truth values, since ViewOf puts the state of both into boolean.
  // Numbers are refused, even 0 and 1.
  if (s.family != ValueFamily::Boolean && s.family != ValueFamily::Condition) return false;
  SetValue_Boolean(s.boolean);
  return true;
}
std::u16string TPr_Boolean_Short::GetValueAsString() const {
  std::u16string s = BoolToJaNein(value_);
  DoGetValueAsString(s);
  return s;
}
void TPr_Boolean_Short::SetStandardValue() {
  // Just a full truth value serves as source here; with anything else the value stays.
  if (auto* b = dynamic_cast<const TPr_Boolean*>(source_)) value_ = b->Value_Boolean();
}
bool TPr_Boolean_Short::Assign(const TPropertyObject_Short& source) {
  value_ = dynamic_cast<const TPr_Boolean_Short&>(source).value_;
  AssignBase(source);
  return true;
}

TPr_Boolean::TPr_Boolean(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject(id, name, parent, kind) {}
bool TPr_Boolean::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView s = ViewOf(source);
  // The same rule as for the short class, so full and short truth values can be assigned to each
  // other.
  if (s.family != ValueFamily::Boolean && s.family != ValueFamily::Condition) return false;
  SetValue_Boolean(s.boolean);
  return true;
}
std::u16string TPr_Boolean::GetValueAsString() const {
  std::u16string s = BoolToJaNein(value_);
  DoGetValueAsString(s);
  return s;
}
bool TPr_Boolean::Assign(const TPropertyObject& source) {
  value_ = dynamic_cast<const TPr_Boolean&>(source).value_;
  return TPropertyObject::Assign(source);
}

// ---- factories ----------------------------------------------------------------------------

namespace {

// A short property of kind K read from the fixed fields, its flag byte of no
// source values and its value of sizeof(V) bytes.
template <typename T, typename V>
std::unique_ptr<TPropertyObject_Short> MakeFixed(TUniversalObject* parent, const uint8_t* value) {
  // The property gets no source, so the value set below has no limits to be tested against.
  auto p = std::make_unique<T>(nullptr, parent);
  V v;
  // The bytes lie anywhere in the image, so they are copied and not read through a cast pointer,
  // which could be misaligned. V must have the width that ReadFixedScalar counted for the kind.
  std::memcpy(&v, value, sizeof v);
  p->SetRaw(v);
  return p;
}

}  // namespace

// Reads a short property in one step when its length is known from the kind. A null result means
// that it was not taken; the reader then stands where it stood before, so the general reader can
// start from the same place.
std::unique_ptr<TPropertyObject_Short> TPropertyObject_Short::ReadFixedScalar(TPropertyKind kind,
                                                                              TUniversalObject* parent,
                                                                              platform::ByteReader& r) {
  // The date and time kinds are left to the general reader: their
  // constructors read the clock for a default that the value overwrites.
  size_t width;
  switch (kind) {
    case pkByte:
    case pkBoolean: width = 1; break;
    case pkSmallInt: width = 2; break;
    case pkLongInt:
    case pkCardinal:
    case pkSingle: width = 4; break;
    case pkDouble:
    case pkMoney: width = 8; break;
    default: return nullptr;
  }
  // Common fields, one flag byte and the value: a pkLongInt takes kCommonFixedSize + 1 + 4 bytes.
  const size_t size = kCommonFixedSize + 1 + width;
  // Data that is too short is also left to the general reader, with nothing consumed.
  if (r.Remaining() < size) return nullptr;
  const uint8_t* b = r.Bytes(size).data();
  // The flag must be looked at before the value: with source values present, the bytes behind it
  // are not the value. Bytes has already moved the reader, hence the step back.
  if (b[kCommonFixedSize] != 0) {
    r.Seek(r.Position() - size);  // source values follow: the general reader takes it
    return nullptr;
  }
  const uint8_t* value = b + kCommonFixedSize + 1;
  std::unique_ptr<TPropertyObject_Short> p;
  switch (kind) {
    case pkByte: p = MakeFixed<TPr_Byte_Short, uint8_t>(parent, value); break;
    case pkSmallInt: p = MakeFixed<TPr_SmallInt_Short, int16_t>(parent, value); break;
    case pkLongInt: p = MakeFixed<TPr_LongInt_Short, int32_t>(parent, value); break;
    case pkCardinal: p = MakeFixed<TPr_Cardinal_Short, uint32_t>(parent, value); break;
    case pkSingle: p = MakeFixed<TPr_Single_Short, float>(parent, value); break;
    case pkDouble: p = MakeFixed<TPr_Double_Short, double>(parent, value); break;
    case pkMoney: p = MakeFixed<TPr_Money_Short, int64_t>(parent, value); break;
    // Reached for pkBoolean alone, as the first switch has returned for all kinds that neither
    // switch names.
    default: {
      auto b1 = std::make_unique<TPr_Boolean_Short>(nullptr, parent);
      // Any byte other than 0 counts as true. The byte is compared and not copied into a bool,
      // which may hold no other pattern than those of true and false.
      b1->SetRaw(value[0] != 0);
      p = std::move(b1);
      break;
    }
  }
  // The common fields stand at the start of the same block, before the flag and the value.
  p->LoadCommonFixed(b);
  return p;
}

// Gives null for a kind that is not a scalar handled here, conditions included, so a caller has to
// test the result before using it.
std::unique_ptr<TPropertyObject_Short> CreateScalarShort(TPropertyKind kind, const TPropertyObject* source,
                                                         TUniversalObject* parent) {
  switch (kind) {
    case pkText: return std::make_unique<TPr_Text_Short>(source, parent, kind);
    case pkChar5:
    case pkChar10:
    case pkChar20:
    case pkChar35:
    case pkChar50:
    case pkChar75:
    // All fixed-length kinds share one class; the kind is passed on because the constructor
    // derives the character limit from it.
    case pkChar100: return std::make_unique<TPr_CharN_Short>(source, parent, kind);
    case pkDate: return std::make_unique<TPr_Date_Short>(source, parent);
    case pkTime: return std::make_unique<TPr_Time_Short>(source, parent);
    case pkDateTime: return std::make_unique<TPr_DateTime_Short>(source, parent);
    case pkByte: return std::make_unique<TPr_Byte_Short>(source, parent);
    case pkSmallInt: return std::make_unique<TPr_SmallInt_Short>(source, parent);
    case pkLongInt: return std::make_unique<TPr_LongInt_Short>(source, parent);
    case pkCardinal: return std::make_unique<TPr_Cardinal_Short>(source, parent);
    case pkSingle: return std::make_unique<TPr_Single_Short>(source, parent);
    case pkDouble: return std::make_unique<TPr_Double_Short>(source, parent);
    case pkMoney: return std::make_unique<TPr_Money_Short>(source, parent);
    case pkBoolean: return std::make_unique<TPr_Boolean_Short>(source, parent);
    default: return nullptr;
  }
}

// The full counterpart of CreateScalarShort with the same set of kinds. A kind added to one has to
// be added to the other, or a full property could exist without a short form.
std::unique_ptr<TPropertyObject> CreateScalarFull(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                  TUniversalObject* parent) {
  switch (kind) {
    case pkText: return std::make_unique<TPr_Text>(id, name, parent);
    case pkChar5:
    case pkChar10:
    case pkChar20:
    case pkChar35:
    case pkChar50:
    case pkChar75:
    case pkChar100: return std::make_unique<TPr_CharN>(id, name, parent, kind);
    case pkDate: return std::make_unique<TPr_Date>(id, name, parent);
    case pkTime: return std::make_unique<TPr_Time>(id, name, parent);
    case pkDateTime: return std::make_unique<TPr_DateTime>(id, name, parent);
    case pkByte: return std::make_unique<TPr_Byte>(id, name, parent);
    case pkSmallInt: return std::make_unique<TPr_SmallInt>(id, name, parent);
    case pkLongInt: return std::make_unique<TPr_LongInt>(id, name, parent);
    case pkCardinal: return std::make_unique<TPr_Cardinal>(id, name, parent);
    case pkSingle: return std::make_unique<TPr_Single>(id, name, parent);
    case pkDouble: return std::make_unique<TPr_Double>(id, name, parent);
    case pkMoney: return std::make_unique<TPr_Money>(id, name, parent);
    case pkBoolean: return std::make_unique<TPr_Boolean>(id, name, parent);
    default: return nullptr;
  }
}

}  // namespace velta::store
