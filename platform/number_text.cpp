/*
 * Turns a floating-point value into its general text form by letting std::to_chars round it in
 * scientific notation and then laying the digits out again. The public functions share one
 * template and differ in the value's type and the number of significant digits they ask for. No
 * state is kept between calls.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace velta::platform {

namespace {

template <typename T>
std::string Format(T value, int significant = 15) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero compares equal to zero, so it loses its sign here.
  if (value == 0) return "0";
  // `significant` digits, correctly rounded: d.dddddddddddddde[+-]x
  char buf[128];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out = "-";
    sci.remove_prefix(1);
  }
  const size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  int exp = 0;
  std::string_view e = sci.substr(epos + 1);
  // std::from_chars accepts a leading minus but no plus.
  if (!e.empty() && e.front() == '+') e.remove_prefix(1);
  std::from_chars(e.data(), e.data() + e.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // The exponent is read after rounding: 999999999999999.9 rounds to 1.00000000000000e+15 and
  // shows as "1E15".
  if (exp >= 15 || exp < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exp);
    return out;
  }
  if (exp >= 0) {
    const size_t int_len = static_cast<size_t>(exp) + 1;
    // 1200 has digits "12" and exponent 3, so two zeros fill it up to four integer digits.
    if (digits.size() <= int_len) {
      out += digits + std::string(int_len - digits.size(), '0');
    } else {
      out += digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  } else {
    out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  return out;
}

}  // namespace

std::string FormatGeneralNumber(double value) { return Format(value); }

std::string FormatGeneralNumberExact(double value) {
  // The digits of the shortest form that reads back as the value.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  int digits = 0;
  for (char c : sci.substr(0, sci.find('e'))) digits += c >= '0' && c <= '9';
  // The sum 0.1 + 0.2 needs 17 digits and shows as "0.30000000000000004"; 0.1 needs one and gets
  // the usual 15.
  return Format(value, digits > 15 ? digits : 15);
}
std::string FormatGeneralNumber(long double value) { return Format(value); }

}  // namespace velta::platform
