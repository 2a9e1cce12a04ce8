// Scanner of the formula markup: splits one formula string into left operand,
// operator and right operand. Applied again to each operand it yields the
// whole formula tree.
//
// Markup: "{" and "}" are the only special characters. An atom is text without
// braces; an infix node is "{A}op{B}"; a prefix node is a tag word followed by
// one group, "sqrt{A}". The outer braces of each operand are dropped.
#pragma once

#include <string>
#include <vector>

namespace velta::print {

// The prefix operator words, in the tree's order.
const std::vector<std::u16string>& DefaultFormelTags();

struct TFormelParser {
  int fBracesOpened = 0;
  int fPosition = 0;  // 1-based index of the character being scanned
  std::u16string fFormel;
  const std::vector<std::u16string>* fTags = nullptr;  // shared, not owned
  std::u16string fLeft;
  std::u16string fRight;
  std::u16string fOperator;
  std::u16string fTemp;  // characters before the first "{"

  void Parse(const std::u16string& formel, const std::vector<std::u16string>& tags);
  bool HasLeft() const { return !fLeft.empty(); }
  bool HasRight() const { return !fRight.empty(); }

 private:
  bool PrefixForm() const;
  bool IsTag(const std::u16string& word) const;
  void ScanPrefix();
  void ScanGroup();
  void ScanOperator();
};

}  // namespace velta::print
