/*
 * Fills %g, %d and %s in a text from typed arguments without passing the text to printf.
 * TryFormatText first matches the number of placeholders to the arguments, then walks the text
 * once and takes the next argument at each placeholder; a wrong count or kind gives no result.
 * FormatText turns that missing result into an exception. Counting and filling share IsPlaceholder
 * and advance in the same way, which keeps the argument index in range.
 */
#include "design/services/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velta::design {

namespace {

bool IsPlaceholder(std::u16string_view text, size_t i) {
  // Needs i inside the text. The bound on i + 1 is tested before the next character is read, so a
  // closing percent sign is plain text.
  if (text[i] != u'%' || i + 1 >= text.size()) return false;
  const char16_t c = text[i + 1];
  return c == u'g' || c == u'd' || c == u's';
}

// Widens byte by byte, which is right for ASCII only; the callers pass digits and a minus sign.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The text of one argument for its placeholder; nothing when the kind does
// not fit.
std::optional<std::u16string> ArgText(char16_t placeholder, const TTextArg& a,
                                      const platform::UniFormatSettings& settings) {
  switch (placeholder) {
    case u'g':
      if (a.kind() == TTextArg::Kind::Number) return FormatZahl(a.number(), settings);
      if (a.kind() == TTextArg::Kind::Integer) return Ascii(std::to_string(a.integer()));
      return std::nullopt;
    case u'd':
      if (a.kind() == TTextArg::Kind::Integer) return Ascii(std::to_string(a.integer()));
      if (a.kind() == TTextArg::Kind::Number) {
        const double v = a.number();
        // The limit lies just below 2^63, about 9.22e18, beyond which the cast to int64_t is
        // undefined. 3.0 gives "3", while 1.5, NaN and infinity are refused.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18) {
          return Ascii(std::to_string(static_cast<int64_t>(v)));
        }
      }
      return std::nullopt;
    default:  // 's'
      if (a.kind() == TTextArg::Kind::Text) return a.text();
      return std::nullopt;
  }
}

}  // namespace

int32_t CountPlaceholders(std::u16string_view text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsPlaceholder(text, i)) {
      ++n;
      // Steps over the letter as well. In "%%g" the first sign is plain and the second starts a
      // placeholder, so the count is 1.
      ++i;
    }
  }
  return n;
}

std::optional<std::u16string> TryFormatText(std::u16string_view text, std::span<const TTextArg> args,
                                            const platform::UniFormatSettings& settings) {
  // Refuses too few and too many arguments alike, and guarantees that args[next++] below stays
  // within the span.
  if (static_cast<size_t>(CountPlaceholders(text)) != args.size()) return std::nullopt;
  std::u16string out;
  out.reserve(text.size() + 16 * args.size());
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsPlaceholder(text, i)) {
      auto piece = ArgText(text[i + 1], args[next++], settings);
      // One argument of the wrong kind discards the whole text; no partly filled result leaves the
      // function.
      if (!piece) return std::nullopt;
      out += *piece;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::u16string FormatText(std::u16string_view text, std::span<const TTextArg> args,
                          const platform::UniFormatSettings& settings) {
  if (auto s = TryFormatText(text, args, settings)) return std::move(*s);
  throw ETextFormatError("the text has " + std::to_string(CountPlaceholders(text)) + " placeholders for " +
                         std::to_string(args.size()) + " arguments, or a placeholder does not fit its argument");
}

std::u16string FormatText(std::u16string_view text, std::initializer_list<TTextArg> args,
                          const platform::UniFormatSettings& settings) {
  // The list's array lives until the caller's full expression ends, so the span stays valid during
  // the call, and the result owns its text.
  return FormatText(text, std::span<const TTextArg>(args.begin(), args.size()), settings);
}

std::u16string FormatZahl(double v, const platform::UniFormatSettings& settings) {
  return platform::FormatGeneral(v, settings);
}

}  // namespace velta::design
