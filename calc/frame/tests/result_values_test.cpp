// The value set of a design run: values found by id however many there are,
// set again in place, kept in the order they were first set.
#include "calc/frame/result_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace velta::calc {
namespace result_values_test {

TEST(ValueSet, ManyIdsFoundSetAgainAndKeptInOrder) {
  // Well beyond the first table: ids spread wide and packed close, negative ones too.
  ValueSet set;
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < 3000; ++k) ids.push_back(k % 3 == 0 ? -k : (k % 3 == 1 ? k * 65536 : 900000 + k));
  for (size_t k = 0; k < ids.size(); ++k) set.Set({ids[k], "value"}, static_cast<double>(k));
  for (size_t k = 0; k < ids.size(); k += 7) set.Set({ids[k], "value"}, -1.0 * static_cast<double>(k));
  ASSERT_EQ(set.Doubles().size(), ids.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(std::to_string(k));
    EXPECT_EQ(set.Doubles()[k].id, ids[k]);
    const double want = k % 7 == 0 ? -1.0 * static_cast<double>(k) : static_cast<double>(k);
    EXPECT_EQ(set.Get({ids[k], "value"}), want);
  }
  EXPECT_FALSE(set.Find({12345, "absent"}).has_value());
  EXPECT_THROW(set.Set({7, "the bad value"}, std::nan("")), ECalculationError);
}

TEST(ValueSet, ASetWithOneValueIsNotEmptyAndBoolsAreFoundByIdOnly) {
  // A set is written into the results unless it is empty: one value of
  // either kind makes it non-empty.
  ValueSet none;
  EXPECT_TRUE(none.Empty());
  ValueSet one_double;
  one_double.Set({1, "a"}, 0.0);
  EXPECT_FALSE(one_double.Empty());
  ValueSet one_bool;
  one_bool.SetBool({2, "b"}, false);
  EXPECT_FALSE(one_bool.Empty());

  ValueSet bools;
  bools.SetBool({10, "first"}, true);
  bools.SetBool({11, "second"}, false);
  bools.SetBool({10, "first"}, false);  // set again in place
  ASSERT_EQ(bools.Bools().size(), 2u);
  EXPECT_EQ(bools.FindBool({10, "first"}), std::optional<bool>(false));
  EXPECT_EQ(bools.FindBool({11, "second"}), std::optional<bool>(false));
  EXPECT_FALSE(bools.FindBool({12, "absent"}).has_value());
  EXPECT_FALSE(bools.GetBool({12, "absent"}));
  EXPECT_EQ(bools.Get({12, "absent"}), 0.0);  // an absent value reads 0
}

TEST(ValueSet, GrowingTheTableKeepsOnlyTheValuesThatWereSet) {
  // The 33rd value takes the table past its first size (32 values in 64
  // slots); id 0 was never set and must stay absent, then be added as any
  // other, also right after the next growth (65 values).
  for (int32_t count : {33, 65}) {
    SCOPED_TRACE(count);
    ValueSet set;
    for (int32_t id = 1; id <= count; ++id) set.Set({id, "value"}, id * 1.5);
    EXPECT_FALSE(set.Find({0, "zero"}).has_value());
    set.Set({0, "zero"}, 7.0);
    ASSERT_EQ(set.Doubles().size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(set.Doubles().back().id, 0);
    EXPECT_EQ(set.Get({0, "zero"}), 7.0);
    for (int32_t id = 1; id <= count; ++id) EXPECT_EQ(set.Get({id, "value"}), id * 1.5) << id;
  }
}

}  // namespace result_values_test
}  // namespace velta::calc
