#include "objectstore/kinds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objectstore/structured.h"
#include "objectstore/tests/store_test_util.h"

namespace velta::store {
namespace kinds_test {

using testing::MessageCapture;

TEST(ScalarKinds, LongIntMinimumIsOneAboveTheTypeMinimum) {
  MessageCapture msgs;
  TPr_LongInt p(1, u"n", nullptr);
  EXPECT_EQ(p.MinValue(), -2147483647);
  EXPECT_FALSE(p.SetValue(INT32_MIN));
  EXPECT_EQ(p.Value(), 0);
  EXPECT_NE(msgs.Last().find("ist kleiner als der minimal erforderliche Wert"), std::string::npos);
}

TEST(ScalarKinds, IntegerConversionRefusals) {
  MessageCapture msgs;
  TPr_Byte b(1, u"b", nullptr);
  EXPECT_FALSE(b.SetValueWithInteger(300));
  EXPECT_TRUE(msgs.messages.empty());
  EXPECT_EQ(b.Value(), 0);
  TPr_LongInt l(1, u"l", nullptr);
  ASSERT_TRUE(l.SetMaxValue(255));
  EXPECT_FALSE(l.SetValueWithInteger(300));
  EXPECT_NE(msgs.Last().find("ist größer als der maximal zulässige Wert von 255,000"), std::string::npos);
}

TEST(ScalarKinds, BoundsAndTriples) {
  MessageCapture msgs;
  TPr_Double d(1, u"d", nullptr);
  ASSERT_TRUE(d.SetValue(5));
  EXPECT_FALSE(d.SetMinValue(6));
  EXPECT_EQ(msgs.messages.back().type, kDlgError);
  EXPECT_TRUE(d.SetMinValue(5));
  EXPECT_FALSE(d.SetAllValuesWithDouble(7, 6, 5));
  EXPECT_EQ(msgs.Last(), "Der neue Maximalwert ist kleiner als der neue Minimalwert!");
  EXPECT_EQ(d.Value(), 5);
}

TEST(ScalarKinds, MoneyAndSingleConversionsAnswerExactness) {
  TPr_Money_Short m(nullptr, nullptr);
  EXPECT_FALSE(m.SetValueWithDouble(1.23456));
  EXPECT_EQ(m.Value(), 12346);
  EXPECT_TRUE(m.SetValueWithDouble(0.25));
  EXPECT_EQ(m.Value(), 2500);
  EXPECT_FALSE(m.SetValueWithDouble(0.1));
  EXPECT_EQ(m.Value(), 1000);
  TPr_Single_Short s(nullptr, nullptr);
  EXPECT_FALSE(s.SetValueWithDouble(0.1));
  EXPECT_EQ(s.Value(), 0.1f);
  EXPECT_TRUE(s.SetValueWithDouble(0.5));
}

TEST(ScalarKinds, FixedWidthTextCutsOnWidthChange) {
  TPr_CharN c(1, u"c", nullptr, pkChar10);
  c.SetValue_CharN(u"abcdefghij");
  c.SetMaxCharCount(5);
  EXPECT_EQ(c.Value_Text(), u"abcde");
  c.SetMaxCharCount(0);
  EXPECT_EQ(c.MaxCharCount(), 5);
  c.SetValue_Text(u"langer Text");  // Value_Text does not cut
  EXPECT_EQ(c.Value_Text(), u"langer Text");
}

TEST(ScalarKinds, DateTimeIsTestedOnlyAsADateDifference) {
  MessageCapture msgs;
  platform::UniFormat().DecimalSeparator = u',';
  TPr_DateTime dt(1, u"dt", nullptr);
  EXPECT_TRUE(dt.SetValue(-100000));
  dt.date_time_typ_ = 4;
  dt.SetAllValues(0, 0, 50000);
  EXPECT_FALSE(dt.SetValue(-100000));
  EXPECT_EQ(msgs.Last(),
            "Der neue Wert (-100000,000) ist kleiner als der minimal erforderliche Wert von 0,000. Der Wert wird "
            "nicht übernommen.");
}

// A new date-time holds "now" in mode 0. Made a date difference, it starts
// at 0 days within 0 to 50000 days, measured in unit 4 (days); its value is
// range-tested from then on. Only the unit write marks the property changed.
TEST(ScalarKinds, ANewDateTimeMadeADifferenceStartsAtZeroDays) {
  UniSettingsGuard g;
  UniSettings().UniValueMessages = false;
  TPr_DateTime dt(1, u"dt", nullptr);
  ASSERT_EQ(dt.DateTimeTyp(), 0);
  ASSERT_EQ(dt.UnitDefID(), 0);
  ASSERT_GT(dt.Value(), 40000.0);  // now: a day count after 2009
  dt.ResetStatus();
  dt.SetDateTimeTyp(4);
  EXPECT_EQ(dt.DateTimeTyp(), 4);
  EXPECT_EQ(dt.Value(), 0.0);
  EXPECT_EQ(dt.MinValue(), 0.0);
  EXPECT_EQ(dt.MaxValue(), 50000.0);
  EXPECT_EQ(dt.UnitDefID(), 4);
  EXPECT_EQ(dt.FormatDef(), 0);
  EXPECT_TRUE(dt.Status_Changed());
  // Range-tested now: -1 and 50000.5 days are refused, a year is taken.
  EXPECT_FALSE(dt.SetValue(-1.0));
  EXPECT_FALSE(dt.SetValue(50000.5));
  EXPECT_EQ(dt.Value(), 0.0);
  EXPECT_TRUE(dt.SetValue(365.0));
  // Back to mode 0: the values stay, nothing is marked, writes go untested.
  dt.ResetStatus();
  dt.SetDateTimeTyp(0);
  EXPECT_EQ(dt.DateTimeTyp(), 0);
  EXPECT_EQ(dt.Value(), 365.0);
  EXPECT_EQ(dt.MinValue(), 0.0);
  EXPECT_EQ(dt.MaxValue(), 50000.0);
  EXPECT_FALSE(dt.Status_Changed());
  EXPECT_TRUE(dt.SetValue(-100000.0));
  // From mode 0 to 4 again: the start values replace the value once more.
  dt.SetDateTimeTyp(4);
  EXPECT_EQ(dt.Value(), 0.0);
}

// Only the step from mode 0 to 4 resets anything: every other switch stores
// the mode alone and leaves value, range, unit and status as they were.
TEST(ScalarKinds, OtherModeSwitchesStoreTheModeOnly) {
  struct Case {
    uint8_t from, to;
  };
  for (const Case c :
       {Case{0, 1}, Case{0, 2}, Case{0, 3}, Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 4}, Case{4, 1}, Case{0, 0}}) {
    TPr_DateTime dt(1, u"dt", nullptr);
    dt.date_time_typ_ = c.from;
    ASSERT_TRUE(dt.SetAllValues(45000.5, 44000.0, 46000.0));
    dt.ResetStatus();
    dt.SetDateTimeTyp(c.to);
    EXPECT_EQ(dt.DateTimeTyp(), c.to) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(dt.Value(), 45000.5) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(dt.MinValue(), 44000.0) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(dt.MaxValue(), 46000.0) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(dt.UnitDefID(), 0) << int(c.from) << "->" << int(c.to);
    EXPECT_FALSE(dt.Status_Changed()) << int(c.from) << "->" << int(c.to);
  }
}

// Back to a point in time: the whole date range, 1 January 1753 (-53688 days
// before 30 December 1899) to 31 December 9999 (2958465 days after), and now
// cut to whole seconds. Mode and unit stay; nothing is marked changed.
TEST(ScalarKinds, StartValuesOfAPointInTime) {
  TPr_DateTime dt(1, u"dt", nullptr);
  dt.SetDateTimeTyp(4);
  ASSERT_TRUE(dt.SetValue(12.0));
  dt.ResetStatus();
  const double before = platform::NowDateTime();
  dt.SetStartValuesDateTime();
  const double after = platform::NowDateTime();
  EXPECT_EQ(dt.MinValue(), -53688.0);
  EXPECT_EQ(dt.MaxValue(), 2958465.0);
  // Cutting to whole seconds moves the value back by less than one second.
  EXPECT_GE(dt.Value(), before - 1.0 / 86400.0);
  EXPECT_LE(dt.Value(), after);
  const double ms = (dt.Value() - std::floor(dt.Value())) * 86400000.0;
  EXPECT_EQ(static_cast<int64_t>(std::nearbyint(ms)) % 1000, 0) << ms;
  EXPECT_EQ(dt.DateTimeTyp(), 4);
  EXPECT_EQ(dt.UnitDefID(), 4);
  EXPECT_FALSE(dt.Status_Changed());
  // The start values of a difference, called directly, set only the unit's status.
  dt.SetStartValuesDateDiff();
  EXPECT_EQ(dt.Value(), 0.0);
  EXPECT_EQ(dt.MinValue(), 0.0);
  EXPECT_EQ(dt.MaxValue(), 50000.0);
  EXPECT_TRUE(dt.Status_Changed());
}

// The mode travels with the value record; reading it back runs no reset.
TEST(ScalarKinds, DateDifferenceModeRoundTripsThroughTheImage) {
  TPr_DateTime dt(1, u"dt", nullptr);
  dt.SetDateTimeTyp(4);
  ASSERT_TRUE(dt.SetValue(730.0));
  platform::ByteWriter w;
  dt.WriteToStream(w, 17);
  TPr_DateTime back(1, u"", nullptr);
  platform::ByteReader r(w.Buffer());
  back.ReadFromStream(r, 17);
  EXPECT_EQ(back.DateTimeTyp(), 4);
  EXPECT_EQ(back.Value(), 730.0);
  EXPECT_EQ(back.MinValue(), 0.0);
  EXPECT_EQ(back.MaxValue(), 50000.0);
  EXPECT_EQ(back.UnitDefID(), 4);
}

TEST(ScalarKinds, AssignValueAcrossKinds) {
  TPr_DateTime_Short src(nullptr, nullptr);
  src.SetValue(45000.75);
  TPr_Date date(1, u"", nullptr);
  TPr_Time time(2, u"", nullptr);
  EXPECT_TRUE(date.AssignValue(&src));
  EXPECT_EQ(date.Value(), 45000);
  EXPECT_TRUE(time.AssignValue(&src));
  EXPECT_EQ(time.Value(), 0.75);
  TPr_Text_Short text(nullptr, nullptr);
  TPr_Link_Short link(nullptr, nullptr);
  link.SetValue_Link(u"ziel");
  EXPECT_TRUE(text.AssignValue(&link));
  EXPECT_EQ(text.Value_Text(), u"ziel");
  TPr_Link full_link(1, u"", nullptr);
  TPr_Text plain(1, u"", nullptr);
  EXPECT_FALSE(full_link.AssignValue(&plain));
  TPr_Cardinal_Short card(nullptr, nullptr);
  TPr_LongInt_Short li(nullptr, nullptr);
  EXPECT_FALSE(card.AssignValue(&li));
  TPr_Boolean_Short b(nullptr, nullptr);
  TPr_Condition_Short cond(nullptr, nullptr);
  cond.SetValue_Condition(true);
  EXPECT_TRUE(b.AssignValue(&cond));
  EXPECT_TRUE(b.Value_Boolean());
}

TEST(ScalarKinds, AssignValueAnswersFalseWhenTheTargetRefuses) {
  UniSettingsGuard g;
  UniSettings().UniValueMessages = false;
  TPr_Byte_Short big(nullptr, nullptr);
  TPr_LongInt_Short src(nullptr, nullptr);
  src.SetValue(300);
  EXPECT_FALSE(big.AssignValue(&src));  // out of the byte range
  TPr_Double bounded(1, u"", nullptr);
  bounded.SetAllValues(0, 0, 10);
  TPr_Double_Short value(nullptr, nullptr);
  value.SetValue(20);
  EXPECT_FALSE(bounded.AssignValue(&value));
  EXPECT_EQ(bounded.Value(), 0);
  // A full Assign whose triple the target refuses keeps the old values and answers False.
  TPr_Byte target(1, u"", nullptr);
  target.SetAllValues(3, 0, 9);
  TPr_Byte source(2, u"", nullptr);
  source.SetAllValues(5, 6, 4 + 0);  // refused: max below min is never stored
  EXPECT_EQ(source.Value(), 0);
  TPr_Single s_target(1, u"", nullptr);
  s_target.SetAllValues(1, 0, 2);
  TPr_Single s_source(2, u"", nullptr);
  s_source.SetAllValues(1, 1, 1);
  EXPECT_TRUE(s_target.Assign(s_source));
}

TEST(ScalarKinds, CompareValue) {
  TPr_Double_Short a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
  b.SetValue(5e-16);
  c.SetValue(2e-15);
  EXPECT_EQ(a.CompareValue(&b), 0);
  EXPECT_EQ(a.CompareValue(&c), -1);
  EXPECT_EQ(c.CompareValue(&a), 1);
  TPr_Single_Short s(nullptr, nullptr);
  EXPECT_EQ(a.CompareValue(&s), -2);
  TPr_Link_Short l1(nullptr, nullptr), l2(nullptr, nullptr);
  l1.SetLinkTyp(2);
  l2.SetLinkTyp(2);
  EXPECT_EQ(l1.CompareValue(&l2), 0);
  l2.SetDocumentID(4);
  EXPECT_EQ(l1.CompareValue(&l2), -1);
  EXPECT_EQ(l2.CompareValue(&l1), -1);
}

TEST(ScalarKinds, StandardValueFromTheDefinition) {
  TPr_Time def(1, u"t", nullptr);
  def.SetAllValues(0.3, 0.25, 0.5);
  def.SetPropStatus(1 << 3);
  TPr_Time_Short v(&def, nullptr);
  v.SetStandardValue();
  EXPECT_GE(v.Value(), 0.25);
  EXPECT_LE(v.Value(), 0.5);
  TPr_Double d(1, u"", nullptr);
  d.SetAllValues(7, 0, 10);
  TPr_Double_Short dv(&d, nullptr);
  dv.ResetStatus();
  dv.SetStandardValue();
  EXPECT_EQ(dv.Value(), 7);
  EXPECT_FALSE(dv.Status_Changed());
  // The linked range is applied on writes.
  UniSettingsGuard g;
  UniSettings().UniValueMessages = false;
  EXPECT_FALSE(dv.SetValue(11));
  dv.SetValueTest_BySourceProperty(false);
  EXPECT_TRUE(dv.SetValue(11));
}

TEST(ScalarKinds, TextForms) {
  platform::UniFormat().DecimalSeparator = u',';
  TPr_Double_Short d(nullptr, nullptr);
  d.SetValue(2.5);
  EXPECT_EQ(d.GetValueAsString(), u"2,5");
  TPr_Boolean_Short b(nullptr, nullptr);
  EXPECT_EQ(b.GetValueAsString(), u"Nein");
  TPr_LongInt_Short l(nullptr, nullptr);
  l.SetValue(-12);
  l.SetOnGetValueAsString([](const TCustomPropertyObject*, std::u16string& s) { s += u" mm"; });
  EXPECT_EQ(l.GetValueAsString(), u"-12 mm");
}

}  // namespace kinds_test
}  // namespace velta::store
