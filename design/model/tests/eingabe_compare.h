// Compares two input records value by value, for the save-and-reopen tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "design/model/eingabe.h"

namespace velta::design {

// Every short property of a, with the same id, kind and value in b, and no other.
inline void ExpectSameValues(const TEingabe& a, const TEingabe& b) {
  const store::TPropertyList_Short* pa = a.UniObject()->ShortProps();
  const store::TPropertyList_Short* pb = b.UniObject()->ShortProps();
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  ASSERT_EQ(pa->Count(), pb->Count());
  for (int32_t i = 0; i < pa->Count(); ++i) {
    const store::TPropertyObject_Short* x = pa->At(i);
    const store::TPropertyObject_Short* y = pb->At(i);
    EXPECT_EQ(x->ID(), y->ID());
    EXPECT_EQ(x->PropertyKind(), y->PropertyKind()) << x->ID();
    EXPECT_EQ(x->GetValueAsString(), y->GetValueAsString()) << x->ID();
    if (x->PropertyKind() == store::pkDouble) {
      double u = 0, v = 0;
      store::GetShortProp_Double(a.UniObject(), x->ID(), u);
      store::GetShortProp_Double(b.UniObject(), x->ID(), v);
      EXPECT_EQ(std::memcmp(&u, &v, sizeof u), 0) << x->ID();
    }
  }
}

}  // namespace velta::design
