// The scalar property kinds: text, fixed-width text, date, time, date-time,
// the integer kinds, the real kinds and Boolean, each as a full and a short class.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "objectstore/property.h"
#include "platform/number_format.h"

namespace velta::store {

// The value of any property as the kind families see it (used by AssignValue
// and the comparisons across classes).
enum class ValueFamily : uint8_t { None, Text, Integer, Real, Date, Time, DateTime, Cardinal, Boolean, Condition };
// Read family first: it decides which of the fields below holds the value, and the others keep
// their defaults. With family None an integer of 0 is only the default, not a stored zero. The
// text is held by value, so a view stays usable after the property it came from is gone.
struct ScalarView {
  ValueFamily family = ValueFamily::None;
  bool is_short = false;
  std::u16string text;
  // 64 bits wide so that the signed integer kinds and the top of Cardinal fit in one field;
  // 4294967295 would not fit int32_t.
  int64_t integer = 0;
  double real = 0.0;  // also dates, money in units, integers widened
  bool boolean = false;
};
// Fills the view for the scalar and condition kinds; family None otherwise.
ScalarView ViewOf(const TCustomPropertyObject* p);

// ---- text -------------------------------------------------------------------

class TPr_Text_Short : public TPropertyObject_Short {
 public:
  // A short object takes its definition through source, while the full class below brings its own
  // id and name. The kind is a parameter because TPr_CharN_Short builds on this class with other
  // kinds.
  TPr_Text_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkText);
  const std::u16string& Value_Text() const { return value_; }
  // Marks the property as changed even when v equals the stored text. A caller that wants to keep
  // an unchanged property unmarked has to compare first.
  void SetValue_Text(const std::u16string& v) {
    value_ = v;
    SetStatus_Changed(true);
  }
  int16_t ViewHeight() const { return view_height_; }
  void SetViewHeight(int16_t v) {
    view_height_ = v;
    SetStatus_Changed(true);
  }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  // WriteValue and ReadValue form a pair: for a given version the reader must take exactly the
  // bytes the writer put out, or whatever follows in the stream is read from the wrong place. A
  // new field needs both, and ValueSaveSize as well.
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // Counts one per UTF-16 unit plus 6, so a text of 10 units gives 16. The sum is made in 64 bits
  // before ClampSize narrows it, because adding in int32_t could overflow for a huge text.
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 6); }
  std::u16string value_;
  int16_t view_height_ = -1;
};

// Shares value_ with the text class, so Value_Text and Value_CharN answer the same string. What it
// adds is the character count, which travels through its own WriteValue, ReadValue and Assign.
class TPr_CharN_Short : public TPr_Text_Short {
 public:
  // The kind has no default here, unlike the text class, since no single width is the obvious one;
  // the caller must name it.
  TPr_CharN_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind);
  const std::u16string& Value_CharN() const { return value_; }
  void SetValue_CharN(const std::u16string& v);
  int32_t MaxCharCount() const { return char_count_; }
  void SetMaxCharCount(int32_t v);
  bool AssignValue(const TCustomPropertyObject* source) override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // Four more than the text class, the size of the int32_t char_count_. A value of 5 units gives
  // 15.
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 10); }
  // Has no initializer, so every constructor must set it before anything reads it.
  int32_t char_count_;
};

// Repeats the fields and the size formula of TPr_Text_Short, but the two have no text base in
// common. A change to the stored form or the size of one has to be made in the other by hand.
class TPr_Text : public TPropertyObject {
 public:
  TPr_Text(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind = pkText);
  const std::u16string& Value_Text() const { return value_; }
  void SetValue_Text(const std::u16string& v) {
    value_ = v;
    SetStatus_Changed(true);
  }
  int16_t ViewHeight() const { return view_height_; }
  void SetViewHeight(int16_t v) {
    view_height_ = v;
    SetStatus_Changed(true);
  }
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // The same count as in the short class; the full text class adds no limits, so nothing more is
  // needed for it.
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 6); }
  std::u16string value_;
  int16_t view_height_ = -1;
};

// One class for the seven widths (pkChar5 ... pkChar100).
class TPr_CharN : public TPr_Text {
 public:
  TPr_CharN(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind);
  const std::u16string& Value_CharN() const { return value_; }
  void SetValue_CharN(const std::u16string& v);
  int32_t MaxCharCount() const { return char_count_; }
  void SetMaxCharCount(int32_t v);
  bool AssignValue(const TCustomPropertyObject* source) override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // Must stay in step with the short fixed-width class, which also adds 10.
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 10); }
  int32_t char_count_;
};

// ---- numeric intermediates -------------------------------------------------------

class TPr_CustomNum_Short : public TPropertyObject_Short {
 public:
  using TPropertyObject_Short::TPropertyObject_Short;
  // While true, which is the start value, SetValue of the short classes tests against the linked
  // definition. Switching it sets no status bit, and the short numeric WriteValue stores only the
  // value, so the switch is not saved with it.
  bool ValueTest_BySourceProperty() const { return value_test_; }
  void SetValueTest_BySourceProperty(bool v) { value_test_ = v; }
  // The stored value as a double (money in units, dates as day counts).
  virtual double NumberAsDouble() const = 0;

 protected:
  bool value_test_ = true;
};
// The int32_t view of Byte, SmallInt and LongInt, so that callers can get and set a value without
// knowing its width. Cardinal stays on TPr_CustomNum_Short instead, because values above
// 2147483647 do not fit int32_t.
class TPr_CustomNumInteger_Short : public TPr_CustomNum_Short {
 public:
  using TPr_CustomNum_Short::TPr_CustomNum_Short;
  virtual int32_t GetValueAsInteger() const = 0;
  virtual bool SetValueWithInteger(int32_t v) = 0;
};
// The double view of Single, Double and Money. The date kinds are left on TPr_CustomNum_Short, so
// a cast to this class does not match a date, though NumberAsDouble works for both.
class TPr_CustomNumReal_Short : public TPr_CustomNum_Short {
 public:
  using TPr_CustomNum_Short::TPr_CustomNum_Short;
  virtual double GetValueAsDouble() const = 0;
  virtual bool SetValueWithDouble(double v) = 0;
};

// Adds what only a definition carries: unit, format and limits. The short numeric classes have
// none of these and rely on their linked definition for them.
class TPr_CustomNum : public TPropertyObject {
 public:
  using TPropertyObject::TPropertyObject;
  int32_t UnitDefID() const { return unit_def_id_; }
  // Sets the changed bit, so code that stores unit_def_id_ directly must decide for itself whether
  // the property counts as changed.
  void SetUnitDefID(int32_t v) {
    unit_def_id_ = v;
    SetStatus_Changed(true);
  }
  int32_t FormatDef() const { return format_def_; }
  void SetFormatDef(int32_t v) {
    format_def_ = v;
    SetStatus_Changed(true);
  }
  virtual double NumberAsDouble() const = 0;
  // The limits use the same scale as NumberAsDouble, money in units and dates in days, so the
  // three numbers can be compared with each other directly.
  virtual double MinAsDouble() const = 0;
  virtual double MaxAsDouble() const = 0;

 protected:
  int32_t unit_def_id_ = 0;
  int32_t format_def_ = 0;
};
class TPr_CustomNumInteger : public TPr_CustomNum {
 public:
  using TPr_CustomNum::TPr_CustomNum;
  virtual int32_t GetValueAsInteger() const = 0;
  virtual bool SetValueWithInteger(int32_t v) = 0;
  virtual int32_t GetMaxValueAsInteger() const = 0;
  virtual bool SetMaxValueWithInteger(int32_t v) = 0;
  virtual int32_t GetMinValueAsInteger() const = 0;
  virtual bool SetMinValueWithInteger(int32_t v) = 0;
  // Takes value and limits together so the caller need not find a workable order. Going from 0..10
  // to 100..200 by writing the minimum first would put 100 above the old maximum of 10.
  virtual bool SetAllValuesWithInteger(int32_t v, int32_t min_v, int32_t max_v) = 0;
};
class TPr_CustomNumReal : public TPr_CustomNum {
 public:
  using TPr_CustomNum::TPr_CustomNum;
  virtual double GetValueAsDouble() const = 0;
  virtual bool SetValueWithDouble(double v) = 0;
  virtual double GetMaxValueAsDouble() const = 0;
  virtual bool SetMaxValueWithDouble(double v) = 0;
  virtual double GetMinValueAsDouble() const = 0;
  virtual bool SetMinValueWithDouble(double v) = 0;
  // The real counterpart of SetAllValuesWithInteger. For money all three arguments are in units,
  // not in counts of 1/10000.
  virtual bool SetAllValuesWithDouble(double v, double min_v, double max_v) = 0;
};

// ---- numeric traits ------------------------------------------------------------------

enum class NumKind { Byte, SmallInt, LongInt, Cardinal, Single, Double, Money, Date, Time, DateTime };

// Declared without a body, so a NumKind that has no specialisation below fails to compile instead
// of picking up wrong sizes. A new kind must supply every member the generic classes use: the
// value type, kind, sizes, family, conversion, stream access, defaults and range test.
template <NumKind N>
struct NumTraits;

// ---- traits -------------------------------------------------------------------------

template <>
struct NumTraits<NumKind::Byte> {
  using Value = uint8_t;
  static constexpr TPropertyKind kKind = pkByte;
  // kShortSize is the bytes of one value. kFullSize covers value, minimum and maximum, so it is
  // three times as much: 3 here, 6 for SmallInt, 24 for Double.
  static constexpr int kShortSize = 1, kFullSize = 3;
  static constexpr ValueFamily kFamily = ValueFamily::Integer;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.U8(v); }
  static Value Read(platform::ByteReader& r) { return r.U8(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = 0, mx = 255; }
  // Takes a double so that a number can be judged before it is narrowed. Had 300 been turned into
  // uint8_t first, it would arrive as 44 and pass.
  static bool InTypeRange(double v) { return IsByteValue(v); }
};
template <>
struct NumTraits<NumKind::SmallInt> {
  using Value = int16_t;
  static constexpr TPropertyKind kKind = pkSmallInt;
  static constexpr int kShortSize = 2, kFullSize = 6;
  static constexpr ValueFamily kFamily = ValueFamily::Integer;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.I16(v); }
  static Value Read(platform::ByteReader& r) { return r.I16(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = -32768, mx = 32767; }
  static bool InTypeRange(double v) { return IsSmallIntValue(v); }
};
template <>
struct NumTraits<NumKind::LongInt> {
  using Value = int32_t;
  static constexpr TPropertyKind kKind = pkLongInt;
  static constexpr int kShortSize = 4, kFullSize = 12;
  static constexpr ValueFamily kFamily = ValueFamily::Integer;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.I32(v); }
  static Value Read(platform::ByteReader& r) { return r.I32(); }
  // The default minimum is one above the lowest int32_t, which makes the range symmetric. The
  // value -2147483648 fits the type but lies below this default range.
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = -2147483647, mx = 2147483647; }
  // Answers true without looking at the number, so it gives no protection to a caller that holds a
  // value wider than int32_t; that caller has to test before converting.
  static bool InTypeRange(double) { return true; }
};
template <>
struct NumTraits<NumKind::Cardinal> {
  using Value = uint32_t;
  static constexpr TPropertyKind kKind = pkCardinal;
  static constexpr int kShortSize = 4, kFullSize = 12;
  static constexpr ValueFamily kFamily = ValueFamily::Cardinal;
  // Exact for the whole range, since a double holds every 32-bit integer without rounding.
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.U32(v); }
  static Value Read(platform::ByteReader& r) { return r.U32(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = 0, mx = 4294967295u; }
  // Both bounds are included. A negative number is refused before it could wrap to a large
  // unsigned one, and NaN is refused too because both comparisons with it are false.
  static bool InTypeRange(double v) { return v >= 0 && v <= 4294967295.0; }
};
template <>
struct NumTraits<NumKind::Single> {
  using Value = float;
  static constexpr TPropertyKind kKind = pkSingle;
  static constexpr int kShortSize = 4, kFullSize = 12;
  static constexpr ValueFamily kFamily = ValueFamily::Real;
  // Widening keeps the float's rounding: 0.1f becomes about 0.1000000015, so it does not compare
  // equal to the Double value 0.1.
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.F32(v); }
  static Value Read(platform::ByteReader& r) { return r.F32(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = -3.3e37f, mx = 3.4e37f; }
  static bool InTypeRange(double v) { return IsSingleRange(v); }
};
template <>
struct NumTraits<NumKind::Double> {
  using Value = double;
  static constexpr TPropertyKind kKind = pkDouble;
  static constexpr int kShortSize = 8, kFullSize = 24;
  static constexpr ValueFamily kFamily = ValueFamily::Real;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.F64(v); }
  static Value Read(platform::ByteReader& r) { return r.F64(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) { v = 0, mn = -1.6e307, mx = 1.7e307; }
  static bool InTypeRange(double) { return true; }
};
template <>
struct NumTraits<NumKind::Money> {
  using Value = int64_t;  // counts of 1/10000
  static constexpr TPropertyKind kKind = pkMoney;
  static constexpr int kShortSize = 8, kFullSize = 24;
  static constexpr ValueFamily kFamily = ValueFamily::Real;
  // Turns counts into units: 12345 gives 1.2345. Counts beyond 2^53, about 900 billion units, can
  // lose their last digits as a double, while Write and Read keep the full int64_t. This is also
  // why money belongs to the Real family although it is stored as an integer.
  static double ToDouble(Value v) { return static_cast<double>(v) / 10000.0; }
  static void Write(platform::ByteWriter& w, Value v) { w.I64(v); }
  static Value Read(platform::ByteReader& r) { return r.I64(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) {
    // The limits are written as units times 10000. The product, 9.1e18, still fits int64_t, whose
    // top is about 9.22e18; a limit of 1000000000000000 units would overflow.
    v = 0, mn = -910000000000000LL * 10000, mx = 910000000000000LL * 10000;
  }
  static bool InTypeRange(double v) { return IsMoneyRange(v); }
};
template <>
struct NumTraits<NumKind::Date> {
  using Value = double;
  static constexpr TPropertyKind kKind = pkDate;
  static constexpr int kShortSize = 8, kFullSize = 24;
  static constexpr ValueFamily kFamily = ValueFamily::Date;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.F64(v); }
  static Value Read(platform::ByteReader& r) { return r.F64(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) {
    // Reads the clock, so the default value depends on the day on which this runs, while the
    // limits are fixed. Days count from 30 December 1899 as 0, which puts 1 January 2000 at 36526.
    v = platform::TodayDate(), mn = -53688.0, mx = 2958465.0;
  }
  static bool InTypeRange(double) { return true; }
};
template <>
struct NumTraits<NumKind::Time> {
  using Value = double;
  static constexpr TPropertyKind kKind = pkTime;
  static constexpr int kShortSize = 8, kFullSize = 24;
  static constexpr ValueFamily kFamily = ValueFamily::Time;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.F64(v); }
  static Value Read(platform::ByteReader& r) { return r.F64(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) {
    // Taking today's date from the current date and time leaves the fraction of the day: 18:00
    // gives 0.75. The rounding after it drops the part below a second.
    v = platform::NowDateTime() - platform::TodayDate();
    RoundTimeToSeconds(v);
    // The maximum stays just under 1.0, which would already be the next day. The last second,
    // 23:59:59, is about 0.99998843 and fits.
    mn = 0.0, mx = 0.99999999;
  }
  static bool InTypeRange(double) { return true; }
};
template <>
struct NumTraits<NumKind::DateTime> {
  using Value = double;
  static constexpr TPropertyKind kKind = pkDateTime;
  // 24 bytes for three doubles and one more, the size of date_time_typ_, which only this kind
  // uses.
  static constexpr int kShortSize = 8, kFullSize = 25;
  static constexpr ValueFamily kFamily = ValueFamily::DateTime;
  static double ToDouble(Value v) { return v; }
  static void Write(platform::ByteWriter& w, Value v) { w.F64(v); }
  static Value Read(platform::ByteReader& r) { return r.F64(); }
  static inline void Defaults(Value& v, Value& mn, Value& mx) {
    v = platform::NowDateTime();
    RoundDateTimeToSeconds(v);
    mn = -53688.0, mx = 2958465.0;
  }
  static bool InTypeRange(double) { return true; }
};

// ---- full numeric classes ------------------------------------------------------------

template <NumKind N, typename Base>
class TPr_NumFull : public Base {
 public:
  using Traits = NumTraits<N>;
  using V = typename Traits::Value;
  // Takes no kind, unlike the short class: N alone fixes it through Traits.
  TPr_NumFull(int32_t id, const std::u16string& name, TUniversalObject* parent);

  V Value() const { return value_; }
  V MinValue() const { return min_; }
  V MaxValue() const { return max_; }
  // Range-tested writes; False (and unchanged) when refused.
  bool SetValue(V v);
  bool SetMinValue(V v);
  bool SetMaxValue(V v);
  // Type range, max >= min, value within; stores all three.
  bool SetAllValues(V v, V min_v, V max_v);

  // All three conversions go through Traits, so for Money a stored 25000 is answered as 2.5, and
  // the limits come out in the same units.
  double NumberAsDouble() const override { return Traits::ToDouble(value_); }
  double MinAsDouble() const override { return Traits::ToDouble(min_); }
  double MaxAsDouble() const override { return Traits::ToDouble(max_); }
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;
  // Date-time only: 0..4 (see TPr_DateTime).
  int ValueKindCode() const;

  // Date-time only. What the value means: 0 date and time (a new property),
  // 1 date, 2 time of day, 3 date and time, 4 a date difference in days.
  // Modes 1 to 3 format the range warnings as dates and times, 0 and 4 as
  // plain numbers; only a difference is range-tested on writing its value.
  uint8_t DateTimeTyp() const requires(N == NumKind::DateTime) { return date_time_typ_; }
  // Stores the mode. A new date-time (mode 0) that becomes a difference first
  // takes the difference's start values, so that the point in time it held
  // does not stand as a count of days. The mode is no change of the value:
  // no status bit is set by it.
  void SetDateTimeTyp(uint8_t typ) requires(N == NumKind::DateTime);
  // A point in time: the whole date range (1 January 1753 to 31 December
  // 9999) and now, cut to whole seconds. Sets no status bit.
  void SetStartValuesDateTime() requires(N == NumKind::DateTime);
  // A difference: 0 to 50000 days, the value 0 and the unit definition 4
  // that marks it; only the unit write sets the status bit.
  void SetStartValuesDateDiff() requires(N == NumKind::DateTime);

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // The kind's three values plus 8, which matches the two int32_t fields of TPr_CustomNum. Byte
  // gives 11 and date-time 33. Keep it in step with WriteValue.
  int32_t ValueSaveSize() const override { return 8 + Traits::kFullSize; }
  // The braces only zero the three members, which leaves a range of 0 to 0. The usable limits of a
  // kind are the ones in Traits::Defaults.
  V value_{};
  V min_{};
  V max_{};

 public:
  // Public, so it can be written directly, but that skips the start values SetDateTimeTyp supplies
  // when a new date-time becomes a difference.
  uint8_t date_time_typ_ = 0;  // used by pkDateTime only
};

// ---- short numeric classes ------------------------------------------------------------

template <NumKind N, typename Base>
class TPr_NumShort : public Base {
 public:
  using Traits = NumTraits<N>;
  using V = typename Traits::Value;
  // A null source is accepted; CopyAs builds its copies that way. The kind defaults to the one of
  // the traits, and an object made with another kind is refused by CopyAs.
  TPr_NumShort(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = Traits::kKind);

  V Value() const { return value_; }
  // Range-tested against the linked definition when ValueTest_BySourceProperty.
  bool SetValue(V v);
  double NumberAsDouble() const override { return Traits::ToDouble(value_); }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;
  // Direct write without test or status (reader, copies).
  void SetRaw(V v) { value_ = v; }
  // Answers the number of bytes written, which equals kShortSize for each kind. No buffer length
  // is passed, so out must have room for 8 bytes, the widest value.
  int32_t FixedValueBytes(uint8_t* out) const override {
    std::memcpy(out, &value_, sizeof(V));  // as Traits::Write stores it
    return static_cast<int32_t>(sizeof(V));
  }
  std::unique_ptr<TPropertyObject_Short> CopyFixed(TUniversalObject* parent) const override {
    // The integer and real classes copy themselves; the date kinds read the
    // clock when made and are copied by the caller.
    if constexpr (N == NumKind::Cardinal) {
      // Inside the template this name means the present instantiation, here TPr_Cardinal_Short,
      // which has no further derived class to override CopyFixed.
      return CopyAs<TPr_NumShort>(parent);
    } else {
      // Null is an answer, not a failure: it tells the caller to make the copy by another way.
      return nullptr;
    }
  }

 protected:
  // The version is ignored, as one form of the value serves all versions. Only the value is
  // stored; the limits stay with the definition.
  void WriteValue(platform::ByteWriter& w, int) const override { Traits::Write(w, value_); }
  void ReadValue(platform::ByteReader& r, int) override { value_ = Traits::Read(r); }
  // Without the extra 8 of the full class, since a short object has no unit or format.
  int32_t ValueSaveSize() const override { return Traits::kShortSize; }
  // A copy of class Self (this most derived class) as CopyFixed answers it.
  template <typename Self>
  std::unique_ptr<TPropertyObject_Short> CopyAs(TUniversalObject* parent) const {
    // The copy below is built with the default kind, so an object of any other kind would change
    // its kind by being copied. Null is answered instead.
    if (this->kind_ != Traits::kKind) return nullptr;
    auto copy = std::make_unique<Self>(nullptr, parent);
    // Written straight into the member, which avoids both the range test and the changed mark of
    // SetValue; a value already held needs neither.
    copy->value_ = value_;
    copy->CopyCommonFields(*this);
    return copy;
  }
  V value_{};
};

// Integer and real conversions on top of the generic classes.
template <NumKind N>
class TPr_IntShort : public TPr_NumShort<N, TPr_CustomNumInteger_Short> {
 public:
  using TPr_NumShort<N, TPr_CustomNumInteger_Short>::TPr_NumShort;
  // Loses nothing for the kinds this is used with, as Byte, SmallInt and LongInt all fit int32_t.
  int32_t GetValueAsInteger() const override { return static_cast<int32_t>(this->value_); }
  bool SetValueWithInteger(int32_t v) override;
  // Overrides the generic version to name this class as Self. A copy made as plain TPr_NumShort
  // would lack SetValueWithInteger and could not be used as a TPr_CustomNumInteger_Short.
  std::unique_ptr<TPropertyObject_Short> CopyFixed(TUniversalObject* parent) const override {
    return this->template CopyAs<TPr_IntShort>(parent);
  }
};
template <NumKind N>
class TPr_RealShort : public TPr_NumShort<N, TPr_CustomNumReal_Short> {
 public:
  using TPr_NumShort<N, TPr_CustomNumReal_Short>::TPr_NumShort;
  double GetValueAsDouble() const override { return NumTraits<N>::ToDouble(this->value_); }
  bool SetValueWithDouble(double v) override;
  // Names this class as Self for the same reason as in TPr_IntShort, so the copy keeps the double
  // interface.
  std::unique_ptr<TPropertyObject_Short> CopyFixed(TUniversalObject* parent) const override {
    return this->template CopyAs<TPr_RealShort>(parent);
  }
};
template <NumKind N>
class TPr_IntFull : public TPr_NumFull<N, TPr_CustomNumInteger> {
 public:
  using TPr_NumFull<N, TPr_CustomNumInteger>::TPr_NumFull;
  int32_t GetValueAsInteger() const override { return static_cast<int32_t>(this->value_); }
  bool SetValueWithInteger(int32_t v) override;
  int32_t GetMaxValueAsInteger() const override { return static_cast<int32_t>(this->max_); }
  bool SetMaxValueWithInteger(int32_t v) override;
  int32_t GetMinValueAsInteger() const override { return static_cast<int32_t>(this->min_); }
  bool SetMinValueWithInteger(int32_t v) override;
  bool SetAllValuesWithInteger(int32_t v, int32_t min_v, int32_t max_v) override;
};
template <NumKind N>
class TPr_RealFull : public TPr_NumFull<N, TPr_CustomNumReal> {
 public:
  using TPr_NumFull<N, TPr_CustomNumReal>::TPr_NumFull;
  double GetValueAsDouble() const override { return NumTraits<N>::ToDouble(this->value_); }
  bool SetValueWithDouble(double v) override;
  // Limits are converted like the value: the default Money maximum, stored as 9.1e18 counts, is
  // answered as 910000000000000.
  double GetMaxValueAsDouble() const override { return NumTraits<N>::ToDouble(this->max_); }
  bool SetMaxValueWithDouble(double v) override;
  double GetMinValueAsDouble() const override { return NumTraits<N>::ToDouble(this->min_); }
  bool SetMinValueWithDouble(double v) override;
  bool SetAllValuesWithDouble(double v, double min_v, double max_v) override;
};

using TPr_Byte_Short = TPr_IntShort<NumKind::Byte>;
using TPr_SmallInt_Short = TPr_IntShort<NumKind::SmallInt>;
using TPr_LongInt_Short = TPr_IntShort<NumKind::LongInt>;
using TPr_Single_Short = TPr_RealShort<NumKind::Single>;
using TPr_Double_Short = TPr_RealShort<NumKind::Double>;
using TPr_Money_Short = TPr_RealShort<NumKind::Money>;
using TPr_Cardinal_Short = TPr_NumShort<NumKind::Cardinal, TPr_CustomNum_Short>;
using TPr_Date_Short = TPr_NumShort<NumKind::Date, TPr_CustomNum_Short>;
using TPr_Time_Short = TPr_NumShort<NumKind::Time, TPr_CustomNum_Short>;
using TPr_DateTime_Short = TPr_NumShort<NumKind::DateTime, TPr_CustomNum_Short>;

using TPr_Byte = TPr_IntFull<NumKind::Byte>;
using TPr_SmallInt = TPr_IntFull<NumKind::SmallInt>;
using TPr_LongInt = TPr_IntFull<NumKind::LongInt>;
using TPr_Single = TPr_RealFull<NumKind::Single>;
using TPr_Double = TPr_RealFull<NumKind::Double>;
using TPr_Money = TPr_RealFull<NumKind::Money>;
using TPr_Cardinal = TPr_NumFull<NumKind::Cardinal, TPr_CustomNum>;
using TPr_Date = TPr_NumFull<NumKind::Date, TPr_CustomNum>;
using TPr_Time = TPr_NumFull<NumKind::Time, TPr_CustomNum>;
using TPr_DateTime = TPr_NumFull<NumKind::DateTime, TPr_CustomNum>;

// ---- Boolean -----------------------------------------------------------------------

class TPr_Boolean_Short : public TPropertyObject_Short {
 public:
  TPr_Boolean_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkBoolean);
  bool Value_Boolean() const { return value_; }
  void SetValue_Boolean(bool v) {
    value_ = v;
    SetStatus_Changed(true);
  }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;
  // Direct write without status (reader).
  void SetRaw(bool v) { value_ = v; }
  // Writes a plain 1 or 0 instead of copying the bool's memory, so equal values give equal bytes
  // whatever the compiler's form of bool.
  int32_t FixedValueBytes(uint8_t* out) const override {
    out[0] = value_ ? 1 : 0;
    return 1;
  }
  // Follows the same steps and the same null rule as CopyAs, repeated here because this class does
  // not come from the numeric template.
  std::unique_ptr<TPropertyObject_Short> CopyFixed(TUniversalObject* parent) const override {
    if (kind_ != pkBoolean) return nullptr;
    auto copy = std::make_unique<TPr_Boolean_Short>(nullptr, parent);
    copy->value_ = value_;
    copy->CopyCommonFields(*this);
    return copy;
  }

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { w.Bool(value_); }
  // Any byte other than 0 reads as true, so 2 and 255 are both true.
  void ReadValue(platform::ByteReader& r, int) override { value_ = r.U8() != 0; }
  int32_t ValueSaveSize() const override { return 1; }
  bool value_ = false;
};

// Derives from TPropertyObject directly, not from TPr_CustomNum, so it has no unit, format or
// limits and its stored value is a single byte.
class TPr_Boolean : public TPropertyObject {
 public:
  TPr_Boolean(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind = pkBoolean);
  bool Value_Boolean() const { return value_; }
  void SetValue_Boolean(bool v) {
    value_ = v;
    SetStatus_Changed(true);
  }
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { w.Bool(value_); }
  void ReadValue(platform::ByteReader& r, int) override { value_ = r.U8() != 0; }
  int32_t ValueSaveSize() const override { return 1; }
  bool value_ = false;
};

// Factories of the scalar kinds (nil for other kinds).
std::unique_ptr<TPropertyObject_Short> CreateScalarShort(TPropertyKind kind, const TPropertyObject* source,
                                                         TUniversalObject* parent);
// The full form takes the id and name of a new definition where the short form takes a source to
// link to. The result is owned by the caller, who must test it for null before use because kinds
// outside this header are not made here.
std::unique_ptr<TPropertyObject> CreateScalarFull(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                  TUniversalObject* parent);

}  // namespace velta::store
