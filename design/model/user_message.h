// Failures told to the user: a text in the interface language that says what
// happened and what the user can do, and apart from it the technical details
// (file formats, streams, values and their ids), which the message shows on
// request and which help the maker's support. Both go out in the store's
// error mode (a message, or an exception carrying both).
//
// The texts come from the language library through the registered binding.
// Without a text (no binding, or a library that lacks the number) the
// details stand alone, so that nothing is lost.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "design/services/text_format.h"
#include "objectstore/settings.h"

namespace velta::design {

// The text of a number with its placeholders filled in the user's number
// format; empty when the language library has no text for it. A translation
// whose placeholders do not fit keeps its words and has the arguments after
// it in brackets.
std::u16string Meldungstext(int32_t id, std::initializer_list<TTextArg> args = {});

// Reports a failure in the store's error mode: `text` for the user,
// `details` apart; an empty text leaves the details as the message.
template <typename E = store::EUniListError>
void MeldeFehler(const std::u16string& text, const std::u16string& details) {
  if (text.empty()) {
    store::ReportUniError<E>(details);
  } else {
    store::ReportUniError<E>(text, details);
  }
}

}  // namespace velta::design
