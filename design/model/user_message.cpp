/*
 * Turns a numbered library text and its arguments into one message; an empty result is what makes
 * MeldeFehler report the details alone.
 */
#include "design/model/user_message.h"

#include <vector>

#include "design/model/display_texts.h"

namespace velta::design {

std::u16string Meldungstext(int32_t id, std::initializer_list<TTextArg> args) {
  const std::u16string text = TToStr::Text(id);
  if (text.empty()) return {};
  const std::vector<TTextArg> werte(args);
  if (auto t = TryFormatText(text, werte)) return std::move(*t);
  std::u16string out = text;
  // The first argument opens the bracket and later ones follow a semicolon: texts a and b append "
  // (a; b)".
  for (size_t i = 0; i < werte.size(); ++i) {
    out += i == 0 ? u" (" : u"; ";
    const TTextArg& a = werte[i];
    out += a.kind() == TTextArg::Kind::Text      ? a.text()
           : a.kind() == TTextArg::Kind::Integer ? FormatZahl(static_cast<double>(a.integer()))
                                                 : FormatZahl(a.number());
  }
  if (!werte.empty()) out += u")";
  return out;
}

}  // namespace velta::design
