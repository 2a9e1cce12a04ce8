/*
 * Answers the report options from a private copy of the list last assigned. A getter reads one
 * property of the first object and falls back to its default when the object or the property is
 * missing.
 */
#include "Ausdruckbibliothek/library/option_list_reader.h"

namespace velta::print {

void TOptionListReader::Assign(const store::TUniversalList& list) {
  auto copy = std::make_unique<store::TUniversalList>();
  copy->Assign(&list, false, true, 0, false);
  uni_list_ = std::move(copy);
  // Points into the list owned by uni_list_, so it must be set anew whenever that list is
  // replaced. An empty list gives null, and the getters then return defaults.
  uni_object_ = uni_list_->Count() > 0 ? uni_list_->At(0) : nullptr;
}

bool TOptionListReader::Bool(int32_t id) const {
  bool v = false;
  if (!uni_object_ || !store::GetShortProp_Boolean(uni_object_, id, v)) return false;
  return v;
}

int32_t TOptionListReader::GetStartPageNumber() const {
  int32_t v = 1;
  if (!uni_object_ || !store::GetShortProp_LongInt(uni_object_, kOptStartPageNumber, v)) return 1;
  return v;
}

platform::UniFormatSettings TOptionListReader::GetFormat() const {
  platform::UniFormatSettings fs;
  if (!uni_object_) return fs;
  int32_t separator = 0;
  // Only a character that cannot be taken for a digit, a sign or a blank.
  if (store::GetShortProp_LongInt(uni_object_, kOptDecimalSeparator, separator) && separator > 32 &&
      separator < 0xFFFF && separator != u'+' && separator != u'-' && (separator < u'0' || separator > u'9')) {
    // A code of 44 sets a comma; 48 to 57, the digits, keep the default. The upper bound makes the
    // cast lossless.
    fs.DecimalSeparator = static_cast<char16_t>(separator);
  }
  std::u16string date;
  if (store::GetShortProp_Text(uni_object_, kOptShortDateFormat, date) && !date.empty() && date.size() <= 64) {
    fs.ShortDateFormat = date;
  }
  return fs;
}

}  // namespace velta::print
