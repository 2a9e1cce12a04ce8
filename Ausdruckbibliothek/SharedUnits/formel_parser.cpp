/*
 * Splits one level of brace markup into an operator and up to two operand strings, leaving nested
 * braces inside the operands for a later parse. The scan methods hand over to one another along a
 * shared position that counts from 1, and the number of open braces tells where a group ends. For
 * example, {a}over{b} gives a, over and b, while sqrt{a} gives sqrt with a on the left.
 */
#include "formel_parser.h"

namespace velta::print {

const std::vector<std::u16string>& DefaultFormelTags() {
  // Static, because Parse stores a pointer to its list and the parser objects live on after the
  // call.
  static const std::vector<std::u16string> tags = {
      u"abs", u"(",  u")",  u"add", u"nroot", u"over", u"ortho", u"parallel", u"slash", u"sum", u"sqrt",
      u"to",  u"+-", u"-+", u"+",   u"-",     u"[",    u"]",     u"Min(",     u"Max(",  u",",   u";"};
  return tags;
}

namespace {
char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}
}  // namespace

void TFormelParser::Parse(const std::u16string& formel, const std::vector<std::u16string>& tags) {
  fFormel = formel;
  fTags = &tags;
  fTemp.clear();
  fLeft.clear();
  fRight.clear();
  fOperator.clear();
  fPosition = 0;
  fBracesOpened = 0;
  ScanPrefix();
  // An atom, an unknown prefix word and a lone group end with their whole
  // text as operator.
  if (!fFormel.empty() && fOperator.empty()) fOperator = fFormel;
}

bool TFormelParser::PrefixForm() const { return fFormel.empty() || fFormel.front() != u'{'; }

bool TFormelParser::IsTag(const std::u16string& word) const {
  if (!fTags) return false;
  for (const auto& t : *fTags)
    if (EqualNoCase(t, word)) return true;
  return false;
}

void TFormelParser::ScanPrefix() {
  for (;;) {
    ++fPosition;
    if (fPosition > static_cast<int>(fFormel.size())) return;
    const char16_t c = fFormel[fPosition - 1];
    if (c == u'{') {
      ++fBracesOpened;
      ScanGroup();
      return;
    }
    if (c == u'}') return;
    fTemp.push_back(c);
  }
}

void TFormelParser::ScanGroup() {
  const bool prefix = PrefixForm();
  const int length = static_cast<int>(fFormel.size());
  for (;;) {
    ++fPosition;
    if (fPosition > length) return;
    const char16_t c = fFormel[fPosition - 1];
    if (prefix) {
      if (!IsTag(fTemp)) return;
      fOperator = fTemp;
    }
    if (c == u'{')
      ++fBracesOpened;
    else if (c == u'}')
      --fBracesOpened;
    if (fPosition == length) return;  // the last group's closing brace is not kept
    // Inner braces are copied with the text: {{a}over{b}}+{c} has {a}over{b} as its left side. The
    // brace that brings the count to 0 is dropped.
    if (fBracesOpened != 0) {
      if (fOperator.empty() || prefix)
        fLeft.push_back(c);
      else
        fRight.push_back(c);
      continue;
    }
    ScanOperator();
    return;
  }
}

void TFormelParser::ScanOperator() {
  for (;;) {
    ++fPosition;
    if (fPosition > static_cast<int>(fFormel.size())) return;
    const char16_t c = fFormel[fPosition - 1];
    const char16_t p = fFormel[fPosition - 2];
    if (c != u'{' && c != u'}') {
      fOperator.push_back(c);
      continue;
    }
    // A brace directly after another one ends the scan, so {a}{b} yields no operator and Parse
    // uses the whole text instead.
    if (c == u'{' && p != u'{' && p != u'}') {
      ++fBracesOpened;
      ScanGroup();
    }
    return;
  }
}

}  // namespace velta::print
