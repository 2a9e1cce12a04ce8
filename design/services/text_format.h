// Filling the placeholders of a text that people read. A text that came from
// the language library or a file is never handed to printf: only the
// placeholders "%g" (a number in the general format), "%d" (a whole number)
// and "%s" (a text) are replaced, in order, by the given arguments, and the
// number of placeholders must match the number of arguments. Every other
// character, "%" included, stays as it stands.
//
// Numbers use the store's number formatting with an explicit settings record
// (decimal separator), never the C locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/number_format.h"

namespace velta::design {

// One argument of a text: a number, a whole number or a text.
class TTextArg {
 public:
  enum class Kind : uint8_t { Number, Integer, Text };

  TTextArg(double v) : kind_(Kind::Number), number_(v) {}                 // NOLINT: implicit on purpose
  TTextArg(int32_t v) : kind_(Kind::Integer), integer_(v) {}              // NOLINT
  TTextArg(int64_t v) : kind_(Kind::Integer), integer_(v) {}              // NOLINT
  TTextArg(std::u16string v) : kind_(Kind::Text), text_(std::move(v)) {}  // NOLINT
  TTextArg(const char16_t* v) : kind_(Kind::Text), text_(v) {}            // NOLINT

  Kind kind() const { return kind_; }
  double number() const { return number_; }
  int64_t integer() const { return integer_; }
  const std::u16string& text() const { return text_; }

 private:
  Kind kind_;
  double number_ = 0.0;
  int64_t integer_ = 0;
  std::u16string text_;
};

// A text whose placeholders do not fit its arguments (count or kind).
class ETextFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The number of placeholders ("%g", "%d", "%s") in a text.
int32_t CountPlaceholders(std::u16string_view text);

// Fills the placeholders in order. "%g" takes a number or a whole number,
// "%d" a whole number (or a number that is whole and fits 64 bits), "%s" a
// text. Throws ETextFormatError when the counts differ or a kind does not fit.
std::u16string FormatText(std::u16string_view text, std::span<const TTextArg> args,
                          const platform::UniFormatSettings& settings = platform::UniFormat());
std::u16string FormatText(std::u16string_view text, std::initializer_list<TTextArg> args,
                          const platform::UniFormatSettings& settings = platform::UniFormat());

// The same without an exception: nothing when the arguments do not fit.
std::optional<std::u16string> TryFormatText(std::u16string_view text, std::span<const TTextArg> args,
                                            const platform::UniFormatSettings& settings = platform::UniFormat());

// A number in the general format of the settings (the form "%g" gives).
std::u16string FormatZahl(double v, const platform::UniFormatSettings& settings = platform::UniFormat());

}  // namespace velta::design
